// The sentences every format shares: headings, rules and notes of the
// caseload and of a history, said once so that text and HTML agree. The words
// of each concept they name come from its table (change.h, scoring.h,
// attention.h, episodes.h, voided.h, dates.h).
#ifndef K10_REPORT_VIEWS_SENTENCES_H_
#define K10_REPORT_VIEWS_SENTENCES_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "questionnaire/change.h"
#include "report/model/options.h"
#include "report/views/rows.h"

// Of a folder that holds no record file yet: "No assessments yet in FOLDER.",
// `folder` as the format shows it; "No assessments yet." when it is empty.
std::string no_records_yet_text(std::string_view folder);

// The order of the list of every client, in words: "by name", ...
std::string_view sort_text(caseload_order order);

// Whom to call, in a sentence: the reasons and the order.
std::string attention_rule_text(const caseload& caseload);

// The lists' heading: "Call: 9 of 150 clients; lost to follow-up while
// distressed: 22; to review for closure: 18; ended well: 28", never "none"
// while some client could not be judged.
std::string attention_heading(const caseload& caseload);

// The headings of the lists of clients who have gone while distressed:
// "Lost to follow-up while distressed: 2 clients not seen for more than 90
// days and up to 365, ..." and "To review for closure: 1 client ...".
std::string lost_rule_text(const caseload& caseload);
std::string closure_rule_text(const caseload& caseload);

// What the heading leaves out or could not judge, in sentences: clients whose
// days rest on an undecided order of dates, clients with no days, records with
// no name, assessments after --as-of; empty when nothing.
std::string attention_notes(const caseload& caseload);

// The heading of the clients listed as ended: "Ended well: 22 clients not
// seen for more than 90 days, with a latest total under 20".
std::string ended_rule_text(const caseload& caseload);

// When some client has had more than one episode of care, a sentence that
// says the list shows the current one's; empty otherwise.
std::string current_episode_note(const caseload& caseload);

// The outcomes' heading: "of 3 episodes of care with two assessments or
// more", with the period they ended in.
std::string outcomes_text(const caseload& caseload);

// The episodes no change could judge, in a sentence: "21 episodes of care
// have one assessment, so no change could judge them: 10 of them severe.";
// empty when none.
std::string unjudged_text(const caseload& caseload);

// Whole percents of the counts' sum that add up to exactly 100: each share
// rounded down, then the points left over, one each, to the largest
// remainders, ties to the earlier count. All 0 when the sum is 0.
std::vector<std::uint64_t> percent_shares(const std::vector<std::uint64_t>& counts);

// The summary's share of each class, in the order of change_class_table.
std::vector<std::uint64_t> outcome_shares(const service_summary& summary);

// What a history's heading counts: "6 assessments, 05/10/2025 to 10/11/2025",
// or with several episodes the current one's first: "3 in this episode,
// 05/10/2025 to 10/11/2025; 6 in 2 episodes since 03/03/2025". Each date
// as `date` shows it.
std::string history_count_text(const client_history& history,
                               const std::function<std::string(std::string_view)>& date);

// A history's episodes, in a sentence; empty with one episode.
std::string episodes_note(const client_history& history);

// One episode's outcome: "first total 34, latest total 15, change -19:
// significant improvement", or "first total 34; one assessment, so no change
// yet".
std::string episode_outcome(const client_history& history, const episode_span& episode);

// After "No records for NAME in FILE": the period asked for, and how many of
// the client's records lie outside it; empty without a period.
std::string outside_period_text(const client_history& history);

// The rule a change is classified by, in a sentence.
std::string change_rule_text(const change_rule& rule);

// Why some dates stay text, in a sentence; empty when every date reads as a
// day. `text_only`: no date read as a day; `unread`: how many did not, among
// others that did; the two endings say what that does.
std::string dates_note(const dates_told& dates, bool text_only, std::size_t unread,
                       std::string_view when_text, std::string_view when_unread);
// The same, for a client's history.
std::string dates_note(const client_history& history);

#endif  // K10_REPORT_VIEWS_SENTENCES_H_
