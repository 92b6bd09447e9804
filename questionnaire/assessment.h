// The data of one assessment, shared by the interview and the record file.
#ifndef K10_QUESTIONNAIRE_ASSESSMENT_H_
#define K10_QUESTIONNAIRE_ASSESSMENT_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

constexpr int item_count = 10;

// The longest first name, last name or date that a run accepts, in characters
// (Unicode code points).
constexpr std::size_t max_detail_size = 200;

using answer_list = std::array<std::int32_t, item_count>;

// A detail is one word: what a person types up to a blank or the end of the
// line, and what a record holds up to the layout's next blank or line end.
// The interview, the record reader and the fuzzers all part words here.
constexpr bool is_line_end(char c) { return c == '\n' || c == '\r'; }
constexpr bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }
constexpr bool ends_word(char c) { return is_blank(c) || is_line_end(c); }

struct assessment {
  std::string first_name;
  std::string last_name;
  std::string todays_date;
  answer_list answers{};  // slot n - 1 holds the answer to item n
  std::int32_t total = 0;
};

// Closes both the console thank-you line and the record, inside parentheses.
constexpr std::string_view closing_credit =
    "Kessler Psychological Distress Scale, k10 console edition";

#endif  // K10_QUESTIONNAIRE_ASSESSMENT_H_
