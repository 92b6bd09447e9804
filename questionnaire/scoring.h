// The K10 scoring rule: the total of the ten answers, its band, and the texts
// under which total and band are shown on the console and in the record.
#ifndef K10_QUESTIONNAIRE_SCORING_H_
#define K10_QUESTIONNAIRE_SCORING_H_

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "questionnaire/assessment.h"

enum class score_band : std::uint8_t { well, mild, moderate, severe, out_of_range };

// One row of the band table: the band, the highest total in it, its words in
// reports and the message that the console and the record show. `name` is the
// code CSV and JSON carry; `shown` the word of a column and a sentence, which
// names a total ten answers cannot give by the scale's end. Every stored
// record holds a band message: before mending one, list its old text in
// record/record_layout.cc so that stored records still read.
struct band_row {
  score_band band;
  std::int32_t highest;
  std::string_view name;
  std::string_view shown;
  std::string_view message;
};

// The published primary-care cut-off, in band order: a total of 20 is already
// mild, and a total above 50 cannot come from ten answers of 1 to 5.
constexpr std::array<band_row, 5> band_table{{
    {score_band::well, 19, "well", "well", "\n The client is likley to be WELL\n"},
    {score_band::mild, 24, "mild", "mild",
     "\n The client is likely to have a MILD MENTAL DISORDER\n"},
    {score_band::moderate, 29, "moderate", "moderate",
     "\n The client is likely to have MODERATE MENTAL DISORDER\n"},
    {score_band::severe, 50, "severe", "severe",
     "\n The client is likley  to have a SEVERE MENTAL DISORDER\n"},
    {score_band::out_of_range, std::numeric_limits<std::int32_t>::max(), "out_of_range", "over 50",
     "\n There is an error, please start this assesment\n"},
}};

// The lowest and highest total that ten answers of 1 to 5 give.
constexpr std::int32_t lowest_total = 10;
constexpr std::int32_t highest_total = 50;

// Written right before the total; the total follows with no blank. Part of
// every stored record (record/record_layout.h): stored files depend on it.
constexpr std::string_view total_label = "\n\n the total score is ...";

// The sum of the answers, saturated to the 32-bit range so that any answers give
// one defined total.
std::int32_t total_score(const answer_list& answers);

score_band classify_total(std::int32_t total);

const band_row& band_of(score_band band);
std::string_view band_message(score_band band);
std::string_view band_name(score_band band);
// A band as a report shows it: its name, and "over 50" for a total that ten
// answers cannot give.
std::string_view shown_band(score_band band);

// The K6, the six-item short form inside the K10: items 2, 4, 5, 8, 9 and 10,
// each answer counted from 0 to 4, so 0 to 24. None when one of those answers
// lies outside 1 to 5, as in some older records.
constexpr std::array<int, 6> k6_items{2, 4, 5, 8, 9, 10};
constexpr int k6_serious_distress = 13;  // a K6 of 13 or more marks serious distress
// Inline, as the caseload takes it of every record.
inline std::optional<int> k6_score(const answer_list& answers) {
  int sum = 0;
  for (int item : k6_items) {
    const std::int32_t answer = answers[static_cast<std::size_t>(item - 1)];
    if (answer < 1 || answer > 5) return std::nullopt;
    sum += answer - 1;
  }
  return sum;
}

#endif  // K10_QUESTIONNAIRE_SCORING_H_
