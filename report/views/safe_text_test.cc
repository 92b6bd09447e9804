#include "report/views/safe_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/unicode.h"

namespace {

TEST(SafeText, ColumnsAreTheCellsATerminalGives) {
  EXPECT_EQ(display_width(printable("Zo\xc3\xab\xe2\x82\xac")), 4u);
  // Columns line up by the cells a terminal gives: two for each of these.
  EXPECT_EQ(display_width(printable("\xe7\x8e\x8b\xe5\xb0\x8f\xe6\x98\x8e")), 6u);
  // And so does a text made printable for a row, with its width.
  for (const std::string_view text :
       {"Zo\xc3\xab\xe2\x82\xac", "\xe7\x8e\x8b\xe5\xb0\x8f\xe6\x98\x8e", "Ann\x1b[1m", "Lee"}) {
    std::string room;
    std::size_t width = 0;
    EXPECT_EQ(printable_in(text, &room, &width), printable(text));
    EXPECT_EQ(width, display_width(printable(text))) << text;
  }
}

TEST(SafeText, HtmlShowsMarkupAsText) {
  EXPECT_EQ(html_escaped("<script>alert(1)</script>"), "&lt;script&gt;alert(1)&lt;/script&gt;");
  EXPECT_EQ(html_escaped("\"><img/src=x/onerror=alert('x')>&"),
            "&quot;&gt;&lt;img/src=x/onerror=alert(&#39;x&#39;)&gt;&amp;");
  EXPECT_EQ(html_escaped("\x1b[1m\xff"), "?[1m?");
}

// A spreadsheet runs a cell that starts with any of = + - @ or a tab or CR.
TEST(SafeText, CsvCellsThatLookLikeFormulasStayText) {
  const struct {
    std::string text;
    std::string cell;
  } cases[] = {
      {"Ann", "Ann"},
      {"=cmd", "'=cmd"},
      {"+1", "'+1"},
      {"-dash", "'-dash"},
      {"@at", "'@at"},
      {"\tx", "'\tx"},
      {"\rx", "\"'\rx\""},
      {"a=b", "a=b"},
      {"Smith,Jr", "\"Smith,Jr\""},
      {"\"Q\"", "\"\"\"Q\"\"\""},
      {"Lee;Smith", "\"Lee;Smith\""},  // LibreOffice splits on semicolons too
      {"a\"b\"c", "\"a\"\"b\"\"c\""},
  };
  for (const auto& c : cases) {
    std::string out;
    append_csv_text(&out, c.text);
    EXPECT_EQ(out, c.cell) << c.text;
  }
}

// A program that reads the CSV gets each text back by taking one leading '
// off a cell that begins with one: k10 put every such mark there.
TEST(SafeText, CsvCellsGiveBackTheTextByOneLeadingQuoteOff) {
  const struct {
    std::string text;
    std::string cell;
  } cases[] = {
      {"=Ruth", "'=Ruth"},
      {"+61", "'+61"},
      {"-x", "'-x"},
      {"@y", "'@y"},
      {"'=x", "''=x"},  // typed with the apostrophe
      {"'plain", "''plain"},
      {"'", "''"},
      {"'a,b", "\"''a,b\""},
      {"0042", "0042"},
      {"O'Brien", "O'Brien"},
      {"Ruth", "Ruth"},
      {"", ""},
  };
  for (const auto& c : cases) {
    std::string cell;
    append_csv_text(&cell, c.text);
    EXPECT_EQ(cell, c.cell) << c.text;
    // The cell as a CSV reader gives it: unquoted, each doubled quote once.
    std::string read;
    const bool quoted = !cell.empty() && cell.front() == '"';
    for (std::size_t at = quoted ? 1 : 0; at < cell.size() - (quoted ? 1 : 0); ++at) {
      read.push_back(cell[at]);
      if (cell[at] == '"') ++at;
    }
    if (!read.empty() && read.front() == '\'') read.erase(0, 1);
    EXPECT_EQ(read, c.text) << c.cell;
  }
}

// Texts are looked at eight bytes at a time: each byte that matters, at each
// place in a long text, is found as in a short one.
TEST(SafeText, EveryPlaceInATextOfAnyLengthIsLookedAt) {
  for (std::size_t size = 1; size <= 19; ++size) {
    for (std::size_t at = 0; at < size; ++at) {
      for (int byte = 0; byte < 256; ++byte) {
        std::string text(size, 'a');
        text[at] = static_cast<char>(byte);
        const std::string where =
            std::to_string(size) + " " + std::to_string(at) + " " + std::to_string(byte);
        std::string room;
        ASSERT_EQ(printable_in(text, &room), printable(text)) << where;
        std::size_t width = 0;
        ASSERT_EQ(printable_in(text, &room, &width), printable(text)) << where;
        ASSERT_EQ(width, display_width(printable(text))) << where;
        ASSERT_EQ(display_width(text), byte < 0x80 ? size : cell_width(text)) << where;
        const char c = static_cast<char>(byte);
        const bool quoted = c == ',' || c == ';' || c == '"' || c == '\r' || c == '\n';
        std::string cell;
        append_csv_text(&cell, text);
        ASSERT_EQ(cell.front() == '"', quoted) << where;
      }
    }
  }
}

TEST(SafeText, NumbersAreWrittenInPlace) {
  const struct {
    std::int64_t value;
    bool plus;
    std::string_view text;
  } cases[] = {{0, false, "0"},
               {0, true, "0"},
               {7, true, "+7"},
               {-12, true, "-12"},
               {123456789012, false, "123456789012"}};
  for (const auto& c : cases) EXPECT_EQ(number_text(c.value, c.plus).view(), c.text);
  EXPECT_EQ(number_text(std::optional<std::int64_t>()).view(), "");
  EXPECT_EQ(number_text(std::optional<std::int64_t>(-3)).view(), "-3");
  EXPECT_EQ(number_text(std::optional<std::int64_t>(4), true).view(), "+4");
}

TEST(SafeText, ChangesShowTheirDirection) {
  EXPECT_EQ(signed_change(5), "+5");
  EXPECT_EQ(signed_change(1), "+1");
  EXPECT_EQ(signed_change(0), "0");
  EXPECT_EQ(signed_change(-10), "-10");
}

}  // namespace
