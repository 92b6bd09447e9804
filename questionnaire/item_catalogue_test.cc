#include "questionnaire/item_catalogue.h"

#include <gtest/gtest.h>

namespace {

TEST(ItemCatalogue, TenItemsNumberedInOrder) {
  ASSERT_EQ(item_catalogue.size(), 10u);
  int expected = 1;
  for (const question_item& item : item_catalogue) {
    EXPECT_EQ(item.number, expected);
    EXPECT_EQ(&catalogue_item(expected), &item);
    ++expected;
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
