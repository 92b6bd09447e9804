// The word tables themselves: codes a program can take as they are, one
// entry each; column words that fit the narrow columns of text; and no two
// entries of a table with the same words. That every format shows them is
// words_test.cc's.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string_view>

#include "report/views/renderer.h"

namespace {

bool is_code(std::string_view code) {
  if (code.empty()) return false;
  for (char c : code) {
    if (!(std::islower(static_cast<unsigned char>(c)) ||
          std::isdigit(static_cast<unsigned char>(c)) || c == '_')) {
      return false;
    }
  }
  return true;
}

TEST(Words, EveryTableHasCodesAProgramTakesAndWordsThatFit) {
  std::set<std::string_view> codes, columns, sentences;
  for (const change_class_words& words : change_class_table) {
    EXPECT_TRUE(is_code(words.code)) << words.code;
    EXPECT_LE(words.column.size(), 9u) << words.column;  // the outcome column of text
    codes.insert(words.code);
    columns.insert(words.column);
    sentences.insert(words.sentence);
  }
  EXPECT_EQ(codes.size(), change_class_count);
  EXPECT_EQ(columns.size(), change_class_count);
  EXPECT_EQ(sentences.size(), change_class_count);
  std::set<std::string_view> bands, shown;
  for (const band_row& band : band_table) {
    EXPECT_TRUE(is_code(band.name)) << band.name;
    EXPECT_LE(band.shown.size(), 8u) << band.shown;  // the band column of text
    bands.insert(band.name);
    shown.insert(band.shown);
  }
  EXPECT_EQ(bands.size(), band_table.size());
  EXPECT_EQ(shown.size(), band_table.size());
  std::set<std::string_view> reasons;
  for (const attention_words& words : attention_table) {
    EXPECT_TRUE(is_code(words.code)) << words.code;
    reasons.insert(words.code);
  }
  EXPECT_EQ(reasons.size(), attention_table.size());
  std::set<std::string_view> parts;
  for (const void_words& words : void_table) {
    EXPECT_TRUE(is_code(words.code)) << words.code;
    parts.insert(words.code);
  }
  EXPECT_EQ(parts.size(), void_table.size());
  EXPECT_TRUE(is_code(episode_table.code));
  EXPECT_LE(unread_date.column.size(), 13u);  // the outcome column of a history of several files
}

}  // namespace
