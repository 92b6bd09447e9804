/*
 * Adds up the answers and finds the band of the total by walking band_table, which also supplies
 * the texts shown for a band.
 */
#include "questionnaire/scoring.h"

#include <cstdint>
#include <limits>

std::int32_t total_score(const answer_list& answers) {
  // Ten 32-bit values cannot overflow 64 bits.
  std::int64_t sum = 0;
  for (std::int32_t answer : answers) sum += answer;
  constexpr std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t highest = std::numeric_limits<std::int32_t>::max();
  if (sum < lowest) return static_cast<std::int32_t>(lowest);
  if (sum > highest) return static_cast<std::int32_t>(highest);
  return static_cast<std::int32_t>(sum);
}

// The first row whose `highest` is not below the total wins, so the rows must stay in ascending
// order: 20 passes 19 and stops at 24, mild. The last row takes every total above 50.
score_band classify_total(std::int32_t total) {
  for (const band_row& row : band_table) {
    if (total <= row.highest) return row.band;
  }
  return score_band::out_of_range;
}

// The reference points into the constant table, so it stays valid.
const band_row& band_of(score_band band) {
  for (const band_row& row : band_table) {
    if (row.band == band) return row;
  }
  return band_table.back();
}

std::string_view band_message(score_band band) { return band_of(band).message; }

std::string_view band_name(score_band band) { return band_of(band).name; }

static_assert(highest_total == 50, "the band shown for a total beyond the scale names its end");

std::string_view shown_band(score_band band) { return band_of(band).shown; }
