/*
 * Turns figures that are already worked out into the English sentences of a report: the rule for a
 * significant change, the caseload's lists and notes, a client's episodes of care and how the
 * dates were read. The functions read their arguments and the shared constants and keep no state,
 * so they can be called in any order. Limits are put into the wording from the same values that
 * the caller's data holds, so a changed setting changes the sentence with it. Two local helpers
 * phrase counts and periods for the rest, and several functions return an empty string when there
 * is nothing to tell. The one piece of arithmetic is the sharing out of whole percents.
 */
#include "report/views/sentences.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>

#include "questionnaire/decimal.h"
#include "report/views/attention.h"
#include "report/views/safe_text.h"

// The points come from significant_points() in both cases; points_given decides only which reason
// is told for them.
std::string change_rule_text(const change_rule& rule) {
  const std::string points = std::to_string(significant_points(rule));
  if (rule.points_given) {
    return "A change of " + points +
           " points or more from the first total is significant, as --change-points gives.";
  }
  // %g drops trailing zeros, where std::to_string would write six decimals. It gives six
  // significant digits at most, so the number, the comma and the year fit in 32 characters.
  char sd[32];
  std::snprintf(sd, sizeof sd, "%g, %d", national_start_sd, national_start_sd_year);
  return "A change of " + points +
         " points or more from the first total is significant: half the national standard "
         "deviation of first totals (" +
         sd + "), the effect-size rule of the PMHC minimum data set.";
}

// Whole percents that add up to 100, by largest remainder: each share is rounded down, then the
// points left over go one each to the largest remainders. Counts of 1, 2 and 4 give 14, 28 and 57
// with remainders 2, 4 and 1 of 7; the one point left goes to the second, for 14, 29 and 57.
// Shares keep the order of the counts.
std::vector<std::uint64_t> percent_shares(const std::vector<std::uint64_t>& counts) {
  std::uint64_t sum = 0;
  for (const std::uint64_t count : counts) sum += count;
  std::vector<std::uint64_t> shares(counts.size(), 0);
  // With no counts, or only zeros, the shares stay zero and do not add up to 100. Going on would
  // divide by zero.
  if (sum == 0) return shares;
  std::vector<std::uint64_t> remainders(counts.size());
  std::uint64_t given = 0;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    // Counts are of records, far below 2^57, so 100 times one cannot overflow.
    shares[i] = counts[i] * 100 / sum;
    // Every remainder is over the same sum, so they compare as integers, with no fractions to
    // round.
    remainders[i] = counts[i] * 100 % sum;
    given += shares[i];
  }
  std::vector<std::size_t> order(counts.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Stable, so that equal remainders favour the earlier count: 1, 1 and 1 give 34, 33 and 33 on
  // every run. A count of zero has remainder zero and gets no point, as more counts have a
  // remainder than there are points left.
  std::stable_sort(order.begin(), order.end(), [&remainders](std::size_t a, std::size_t b) {
    return remainders[a] > remainders[b];
  });
  // Fewer points are left over than there are counts.
  for (std::size_t k = 0; given < 100; ++k, ++given) ++shares[order[k]];
  return shares;
}

// Each share stands at the same place as its class in by_class.
std::vector<std::uint64_t> outcome_shares(const service_summary& summary) {
  return percent_shares({summary.by_class.begin(), summary.by_class.end()});
}

std::string no_records_yet_text(std::string_view folder) {
  if (folder.empty()) return "No assessments yet.";
  return "No assessments yet in " + std::string(folder) + ".";
}

// The name order leaves the switch for the last return, which also gives every path a value. The
// views are of string literals, so they stay valid after the call.
std::string_view sort_text(caseload_order order) {
  switch (order) {
    case caseload_order::latest:
      return "by latest total, highest first";
    case caseload_order::change:
      return "by change, the largest rise first";
    case caseload_order::seen:
      return "by days since the latest assessment, most first";
    case caseload_order::name:
      break;
  }
  return "by name";
}

namespace {

// Only 1 takes the singular, so zero reads "0 clients". Callers whose verb must agree pass it
// along with the noun, as in "record has" and "records have".
std::string counted(std::uint64_t count, std::string_view one, std::string_view more) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : more);
}

// "from 2026-01-01 to 2026-12-31", "from 2026-01-01 on", "up to 2026-12-31".
std::string period_text(const std::optional<calendar_day>& from,
                        const std::optional<calendar_day>& to) {
  // Both ends must be tested first, or a closed period would be told as an open one. With neither
  // end the text is empty.
  if (from && to) return "from " + from->iso() + " to " + to->iso();
  if (from) return "from " + from->iso() + " on";
  if (to) return "up to " + to->iso();
  return std::string();
}

}  // namespace

std::string attention_rule_text(const caseload& caseload) {
  return "Call the clients in care, seen within " + std::to_string(caseload.not_seen_days) +
         " days of " + caseload.as_of.iso() + ", whose latest total is " +
         std::to_string(attention_total) + " or more, whose current episode of care shows a " +
         std::string(change_class_name(change_class::deterioration)) +
         ", who rose significantly since the assessment before, who came back in a new episode "
         "at " +
         std::to_string(lapse_total) + " or more after one that ended under " +
         std::to_string(lapse_total) +
         " or significantly above where it ended, or whose latest K6 is " +
         std::to_string(k6_serious_distress) +
         " or more; the highest latest total first, then the largest rise, then the fewest days "
         "since seen.";
}

// A line such as "Call: 2 of 40 clients; lost to follow-up while distressed: 1; to review for
// closure: 0; ended well: 5". Records with no name are taken off the clients, so unnamed must not
// exceed the number of rows: the difference is unsigned and would wrap.
std::string attention_heading(const caseload& caseload) {
  const std::uint64_t clients = caseload.rows.size() - caseload.unnamed;
  const std::size_t flagged = caseload.call.size();
  // "none" only when every client could be judged.
  std::string text =
      "Call: " +
      (flagged == 0 && caseload.not_judged == 0 ? std::string("none") : std::to_string(flagged)) +
      " of " + counted(clients, "client", "clients");
  text += "; lost to follow-up while distressed: " + std::to_string(caseload.lost.size());
  text += "; to review for closure: " + std::to_string(caseload.closure.size());
  text += "; ended well: " + std::to_string(caseload.ended);
  if (caseload.not_judged > 0) {
    text += "; " + std::to_string(caseload.not_judged) + " not judged by date";
  }
  return text;
}

// The limits adjoin those of closure_rule_text: with 90 and 365 days, say, day 365 still counts as
// lost and day 366 as due for closure. Both use lapse_total, and ended_rule_text takes the totals
// under it.
std::string lost_rule_text(const caseload& caseload) {
  return "Lost to follow-up while distressed: " +
         counted(caseload.lost.size(), "client", "clients") + " not seen for more than " +
         std::to_string(caseload.not_seen_days) + " days and up to " +
         std::to_string(caseload.closure_after_days) + ", with a latest total of " +
         std::to_string(lapse_total) + " or more; the most recently seen first";
}

std::string closure_rule_text(const caseload& caseload) {
  return "To review for closure: " + counted(caseload.closure.size(), "client", "clients") +
         " not seen for more than " + std::to_string(caseload.closure_after_days) +
         " days, with a latest total of " + std::to_string(lapse_total) +
         " or more; the most recently seen first";
}

// One sentence for each count above zero, in a fixed order; empty when all four are zero.
std::string attention_notes(const caseload& caseload) {
  std::string notes;
  // Puts the space before a sentence, not after it, so the notes neither begin nor end with one.
  const auto add = [&notes](const std::string& sentence) {
    if (!notes.empty()) notes += " ";
    notes += sentence;
  };
  if (caseload.after_as_of > 0) {
    add("As of " + caseload.as_of.iso() + ": " +
        counted(caseload.after_as_of, "assessment dated after it is",
                "assessments dated after it are") +
        " left out, as with --to.");
  }
  if (caseload.days_undecided > 0) {
    add("For " + counted(caseload.days_undecided, "client", "clients") +
        " the days since the latest assessment depend on whether the dates are read day first "
        "or month first, which they cannot decide: counted from the later reading (\"" +
        std::string(dates_both_ways) + "\"); --dates dmy or --dates mdy decides it.");
  }
  if (caseload.not_judged > 0) {
    add(counted(caseload.not_judged, "client has", "clients have") +
        " no date that reads as a day, so whether they were seen lately could not be judged.");
  }
  if (caseload.unnamed > 0) {
    add(counted(caseload.unnamed, "record has", "records have") +
        " no name: each is listed on its own, outside attention and the outcomes.");
  }
  return notes;
}

std::string ended_rule_text(const caseload& caseload) {
  return "Ended well: " + counted(caseload.ended, "client", "clients") +
         " not seen for more than " + std::to_string(caseload.not_seen_days) +
         " days, with a latest total under " + std::to_string(lapse_total);
}

// While every row is in its first episode, the current episode is the whole history and the note
// would explain nothing.
std::string current_episode_note(const caseload& caseload) {
  const bool several = std::any_of(caseload.rows.begin(), caseload.rows.end(),
                                   [](const client_row& row) { return row.episode > 1; });
  if (!several) return std::string();
  return "Assessments, first, latest and change are those of each client's current episode of "
         "care: an assessment more than " +
         std::to_string(caseload.episode_gap) + " days after the previous one starts a new one.";
}

// A fragment, in lower case and with no full stop, for the caller to set in a line of its own.
std::string outcomes_text(const caseload& caseload) {
  const std::uint64_t episodes = caseload.summary.followed;
  std::string text = episodes == 0 ? "no episode of care has two assessments or more"
                                   : "of " + counted(episodes, "episode", "episodes") +
                                         " of care with two assessments or more";
  if (caseload.from || caseload.to) {
    text += ", of those whose latest assessment is " + period_text(caseload.from, caseload.to);
  }
  return text;
}

// A single episode is called severe only if it is; for several, the number of severe ones is told
// even when it is zero.
std::string unjudged_text(const caseload& caseload) {
  const service_summary& summary = caseload.summary;
  if (summary.single == 0) return std::string();
  if (summary.single == 1) {
    return std::string("1 episode of care has one assessment, so no change could judge it") +
           (summary.single_severe == 1 ? "; it is severe." : ".");
  }
  return std::to_string(summary.single) +
         " episodes of care have one assessment, so no change could judge them: " +
         std::to_string(summary.single_severe) + " of them severe.";
}

// Reads like "3 in this episode, 2026-04-01 to 2026-05-20; 8 in 2 episodes since 2025-01-10", or
// "1 assessment, 2026-04-01" for a lone record. `date` turns a date as the record has it into the
// form to show. The history must have at least one row, as first and latest index into its rows.
std::string history_count_text(const client_history& history,
                               const std::function<std::string(std::string_view)>& date) {
  const auto date_of = [&history, &date](std::size_t row) {
    return date(history.rows[row].record->fields.todays_date);
  };
  const std::size_t all = history.rows.size();
  const std::size_t episodes = history.episodes.size();
  // The last span is the current episode. It is read only when there are several, so an empty list
  // of episodes is no problem here.
  const std::size_t current = episodes > 1 ? history.episodes.back().count : all;
  std::string text = episodes > 1 ? std::to_string(current) + " in this episode"
                                  : counted(all, "assessment", "assessments");
  text += ", " + date_of(history.first);
  // Compares rows, not dates: two assessments on one day show that date twice.
  if (history.latest != history.first) text += " to " + date_of(history.latest);
  if (episodes > 1) {
    const std::string since = date_of(history.episodes.front().first);
    text += "; " + std::to_string(all) + " in " + counted(episodes, "episode", "episodes") +
            " since " + since;
  }
  return text;
}

std::string episodes_note(const client_history& history) {
  if (history.episodes.size() < 2) return std::string();
  return counted(history.episodes.size(), "episode", "episodes") +
         " of care: an assessment more than " + std::to_string(history.episode_gap) +
         " days after the previous one starts a new episode, and the outcome is the current "
         "episode's.";
}

// The change and its class are read from the episode's latest row, which must hold both, measured
// from the episode's first. Totals of 30 and then 22 read "first total 30, latest total 22, change
// -8: " and the class.
std::string episode_outcome(const client_history& history, const episode_span& episode) {
  const assessment_row& first = history.rows[episode.first];
  const assessment_row& latest = history.rows[episode.latest];
  std::string text = "first total " + std::to_string(first.record->fields.total);
  // An episode of one assessment must return here, before the optional change and class are
  // dereferenced.
  if (episode.first == episode.latest) return text + "; one assessment, so no change yet";
  return text + ", latest total " + std::to_string(latest.record->fields.total) + ", change " +
         signed_change(*latest.change_from_first) + ": " +
         std::string(change_class_name(*latest.class_from_first));
}

// Begins with a space, so that it can follow other words directly, and is empty when no period was
// asked for, whatever outside_period holds.
std::string outside_period_text(const client_history& history) {
  if (!history.from && !history.to) return std::string();
  std::string text = " " + period_text(history.from, history.to);
  if (history.outside_period > 0) {
    text += "; " + counted(history.outside_period, "record lies", "records lie") +
            " outside that period";
  }
  return text;
}

// `when_text` goes into the middle of a sentence and brings its own leading space; `when_unread`
// ends one and comes without a full stop.
std::string dates_note(const dates_told& dates, bool text_only, std::size_t unread,
                       std::string_view when_text, std::string_view when_unread) {
  // Undecided dates matter here only when they are shown as text. This comes before the unread
  // count, since no order of reading was settled that the later sentence could name.
  if (dates.undecided && text_only) {
    return "The dates are shown as written" + std::string(when_text) +
           ": they read day first and month first alike, and nothing in the file tells which; "
           "give --dates dmy or --dates mdy.";
  }
  if (unread == 0) return std::string();
  const bool one = unread == 1;
  // The reason given for the order goes by precedence: --dates first, then the desk's format, and
  // the file's own dates when neither flag is set.
  return std::to_string(unread) + (one ? " date does " : " dates do ") +
         std::string(unread_date.sentence) + ", read " +
         (dates.order == date_order::month_first ? "month first" : "day first") +
         (dates.order_given     ? " (as --dates gives)"
          : dates.order_of_desk ? " (as this desk's date format has them)"
                                : " (as the file's dates show)") +
         ": " + std::string(when_unread) + ".";
}

// Fills in the wording for one client's history, where dates that could not order the rows leave
// them in file order.
std::string dates_note(const client_history& history) {
  const bool one = history.dates_unread == 1;
  // The sentence is built as a temporary and passed as a view; it lives until the call returns,
  // and the result is a string of its own.
  return dates_note(history.dates, !history.by_date, history.dates_unread, " and in file order",
                    std::string(one ? "it stays" : "they stay") + " where the file has " +
                        (one ? "it" : "them") + ", off the time line, with no change taken");
}
