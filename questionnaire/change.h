// Whether a client's total has changed by more than chance: the change from a
// first assessment to a later one, classified as Australian primary mental
// health care classifies it (the PMHC minimum data set): the effect size, the
// fall in the total divided by the national standard deviation of first
// totals, is 0.5 or more for a significant improvement and -0.5 or less for a
// significant deterioration. A service that uses another rule, such as a
// reliable change index, gives its threshold in points instead.
#ifndef K10_QUESTIONNAIRE_CHANGE_H_
#define K10_QUESTIONNAIRE_CHANGE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

enum class change_class : std::uint8_t { improvement, no_change, deterioration };

// The words of an outcome, the one place every report takes them from: the
// code CSV and JSON carry, the word of a narrow column and of the service
// summary's lines, and the name a sentence gives it.
struct change_class_words {
  change_class kind;
  std::string_view code;
  std::string_view column;
  std::string_view sentence;
};

// In the order of change_class, so that counts by class are arrays indexed by
// it, and summaries list the classes in this order.
constexpr std::array<change_class_words, 3> change_class_table{{
    {change_class::improvement, "improvement", "improved", "significant improvement"},
    {change_class::no_change, "no_change", "no change", "no significant change"},
    {change_class::deterioration, "deterioration", "worse", "significant deterioration"},
}};
constexpr std::size_t change_class_count = change_class_table.size();

constexpr std::size_t class_index(change_class kind) { return static_cast<std::size_t>(kind); }

constexpr const change_class_words& words_of(change_class kind) {
  return change_class_table[class_index(kind)];
}

static_assert(words_of(change_class::improvement).kind == change_class::improvement &&
                  words_of(change_class::no_change).kind == change_class::no_change &&
                  words_of(change_class::deterioration).kind == change_class::deterioration,
              "the outcome table is in the order of change_class");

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

// The name of a class in a sentence: "significant improvement", ...
constexpr std::string_view change_class_name(change_class kind) { return words_of(kind).sentence; }

#endif  // K10_QUESTIONNAIRE_CHANGE_H_
