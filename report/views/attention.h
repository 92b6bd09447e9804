// Why a client of the caseload needs attention: the reasons, their words in
// every format, and the order of the attention list.
#ifndef K10_REPORT_VIEWS_ATTENTION_H_
#define K10_REPORT_VIEWS_ATTENTION_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "questionnaire/change.h"
#include "questionnaire/scoring.h"

struct client_row;

// Why a client needs attention, as flags of client_row::attention. The
// first five are reasons to call a client in care; the last two name the
// lists of those who have gone.
enum attention_reason : unsigned {
  severe_latest = 1,  // the latest total is 30 or more
  deteriorated = 2,   // a significant deterioration in the current episode
  not_seen = 4,       // no assessment for more than the days allowed, while distressed
  rose = 8,           // a significant rise since the previous assessment
  returned = 16,      // back in a new episode, distressed or higher than the last ended
  k6_serious = 32,    // the latest K6 is 13 or more
  closure = 64,       // no assessment for more than --closure-after days, while distressed
};
constexpr std::int32_t attention_total = 30;
// A client not seen for long needs attention only with a latest total of
// this or more; under it, the client is listed as ended. A return counts
// when the new episode starts at it or more after one that ended under it.
constexpr std::int32_t lapse_total = 20;

// Reasons that put a client in care on the list to call.
constexpr unsigned call_reasons = severe_latest | deteriorated | rose | returned | k6_serious;

// The words of a reason, the one place every report takes them from: the
// code CSV and JSON carry (a blank between reasons) and the words of the
// lists (a "; " between). What the client's row knows follows the words:
// "not seen for 120 days", "rose 8 since 16/10/2026", "back after 566 days
// at 28; ended at 14", "K6 15, 13 or more".
struct attention_words {
  attention_reason reason;
  std::string_view code;
  std::string_view sentence;
};

static_assert(attention_total == 30, "the words of severe_latest name attention_total");
static_assert(k6_serious_distress == 13, "the words of k6_serious name k6_serious_distress");
constexpr std::array<attention_words, 7> attention_table{{
    {severe_latest, "latest_30_or_more", "latest total 30 or more"},
    {deteriorated, words_of(change_class::deterioration).code,
     words_of(change_class::deterioration).sentence},
    {rose, "rise_since_previous", "rose"},
    {returned, "return", "back after"},
    {k6_serious, "k6_13_or_more", "K6"},
    {not_seen, "not_seen", "not seen for"},
    {closure, "review_for_closure", "not seen for"},
}};

// Said of a client whose days rest on an order of dates nothing decides.
constexpr std::string_view dates_both_ways = "dates read both ways";

// Why a client needs attention, in words, "; " between reasons, and
// dates_both_ways when the days rest on it.
std::string attention_text(const client_row& client);
void append_attention_text(std::string* out, const client_row& client);

// The reasons as CSV and JSON carry them, a blank between.
std::string attention_codes(unsigned attention);
void append_attention_codes(std::string* out, unsigned attention);

#endif  // K10_REPORT_VIEWS_ATTENTION_H_
