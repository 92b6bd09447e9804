#include "questionnaire/item_catalogue.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

// The words of a text, one blank between each.
std::string words_of(std::string_view text) {
  std::string words;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\n' || c == '\t';
    if (blank && (words.empty() || words.back() == ' ')) continue;
    words.push_back(blank ? ' ' : c);
  }
  if (!words.empty() && words.back() == ' ') words.pop_back();
  return words;
}

// The console and the record word an item alike, whatever their line breaks,
// and item n is found as item n.
TEST(ItemCatalogue, ConsoleAndRecordAskTheSameQuestion) {
  for (int number = 1; number <= item_count; ++number) {
    const question_item& item = catalogue_item(number);
    EXPECT_EQ(item.number, number);
    EXPECT_EQ(words_of(item.console_question), words_of(item.record_question)) << number;
    EXPECT_EQ(words_of(item.console_question).rfind("Q" + std::to_string(number) + ":", 0), 0u)
        << number;
  }
}

TEST(ItemCatalogue, TextsEndWithALineEndButLabelsWithABlank) {
  for (const question_item& item : item_catalogue) {
    for (std::string_view text :
         {item.console_question, item.console_legend, item.record_question, item.record_legend}) {
      ASSERT_FALSE(text.empty());
      EXPECT_EQ(text.back(), '\n') << "item " << item.number << ": " << text;
    }
    ASSERT_FALSE(item.record_answer_label.empty());
    EXPECT_EQ(item.record_answer_label.back(), ' ') << "item " << item.number;
  }
}

}  // namespace
