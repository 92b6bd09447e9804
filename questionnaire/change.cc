/*
 * Classifies a change in total against a rule's threshold, which itself counts in either
 * direction.
 */
#include "questionnaire/change.h"

#include <cmath>

change_class classify_change(std::int64_t change, const change_rule& rule) {
  // A fall in the total is an improvement.
  const double fall = -static_cast<double>(change);
  if (fall >= rule.points) return change_class::improvement;
  if (-fall >= rule.points) return change_class::deterioration;
  return change_class::no_change;
}

std::int64_t significant_points(const change_rule& rule) {
  // Rounds up because 4 points would fall short of 4.373; 5 is enough.
  return static_cast<std::int64_t>(std::ceil(rule.points));
}
