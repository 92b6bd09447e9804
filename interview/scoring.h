// The K10 scoring rule: the total of the ten answers, its band, and the texts
// under which total and band are shown on the console and in the record.
#ifndef K10_INTERVIEW_SCORING_H_
#define K10_INTERVIEW_SCORING_H_

#include <cstdint>
#include <string_view>

#include "interview/assessment.h"

enum class score_band { well, mild, moderate, severe, out_of_range };

// Written right before the total; the total follows with no blank.
constexpr std::string_view total_label = "\n\n the total score is ...";

// The sum of the answers, saturated to the 32-bit range so that any answers give
// one defined total.
std::int32_t total_score(const answer_list& answers);

// 19 or less is well, 20 to 24 mild, 25 to 29 moderate, 30 to 50 severe, above 50 out_of_range.
score_band classify_total(std::int32_t total);

std::string_view band_message(score_band band);

#endif  // K10_INTERVIEW_SCORING_H_
