// Whether a client's total has changed by more than chance: the change from a
// first assessment to a later one, classified as Australian primary mental
// health care classifies it (the PMHC minimum data set): the effect size, the
// fall in the total divided by the national standard deviation of first
// totals, is 0.5 or more for a significant improvement and -0.5 or less for a
// significant deterioration. A service that uses another rule, such as a
// reliable change index, gives its threshold in points instead.
#ifndef K10_QUESTIONNAIRE_CHANGE_H_
#define K10_QUESTIONNAIRE_CHANGE_H_

#include <cstdint>
#include <string_view>

enum class change_class { improvement, no_change, deterioration };

// The national standard deviation of K10 totals at the start of an episode,
// as published for 2025.
constexpr double national_start_sd = 8.746;
constexpr int national_start_sd_year = 2025;
constexpr double significant_effect_size = 0.5;

// How far a total must move to be a significant change.
struct change_rule {
  // The smallest change that counts, in points: half the national SD (4.373,
  // so 5 whole points) unless a service gives its own.
  double points = significant_effect_size * national_start_sd;
  bool points_given = false;  // a service's own threshold, as whole points
};

// `change`: the later total less the first one.
change_class classify_change(std::int64_t change, const change_rule& rule);

// The smallest whole-number change that counts under `rule`.
std::int64_t significant_points(const change_rule& rule);

// "significant improvement", "no significant change", "significant deterioration".
std::string_view change_class_name(change_class kind);

#endif  // K10_QUESTIONNAIRE_CHANGE_H_
