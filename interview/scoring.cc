/*
 * Adds up the answers, sorts the total into a band by ascending upper limits, and gives the
 * console sentence for each band.
 */
#include "interview/scoring.h"

#include <cstdint>
#include <limits>

std::int32_t total_score(const answer_list& answers) {
  // Ten 32-bit values cannot overflow 64 bits.
  std::int64_t sum = 0;
  for (std::int32_t answer : answers) sum += answer;
  constexpr std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t highest = std::numeric_limits<std::int32_t>::max();
  // Clamps instead of wrapping: ten answers of 2147483647 add up to 21474836470 and give
  // 2147483647, which still classifies as out_of_range.
  if (sum < lowest) return static_cast<std::int32_t>(lowest);
  if (sum > highest) return static_cast<std::int32_t>(highest);
  return static_cast<std::int32_t>(sum);
}

// There is no lower limit, so 0 or a negative total is also well. The tests must stay in ascending
// order, since each relies on the ones before it.
score_band classify_total(std::int32_t total) {
  // The published primary-care cut-off: a total of 20 is already mild.
  if (total <= 19) return score_band::well;
  if (total <= 24) return score_band::mild;
  if (total <= 29) return score_band::moderate;
  if (total <= 50) return score_band::severe;
  return score_band::out_of_range;
}

std::string_view band_message(score_band band) {
  switch (band) {
    case score_band::well:
      return "\n The client is likley to be WELL\n";
    case score_band::mild:
      return "\n The client is likely to have a MILD MENTAL DISORDER\n";
    case score_band::moderate:
      return "\n The client is likely to have MODERATE MENTAL DISORDER\n";
    case score_band::severe:
      return "\n The client is likley  to have a SEVERE MENTAL DISORDER\n";
    case score_band::out_of_range:
      break;
  }
  return "\n There is an error, please start this assesment\n";
}
