#include "report/views/safe_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SafeText, ColumnsAreTheCellsATerminalGives) {
  EXPECT_EQ(display_width(printable("Zo\xc3\xab\xe2\x82\xac")), 4u);
  // Columns line up by the cells a terminal gives: two for each of these.
  EXPECT_EQ(display_width(printable("\xe7\x8e\x8b\xe5\xb0\x8f\xe6\x98\x8e")), 6u);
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

TEST(SafeText, ChangesShowTheirDirection) {
  EXPECT_EQ(signed_change(5), "+5");
  EXPECT_EQ(signed_change(1), "+1");
  EXPECT_EQ(signed_change(0), "0");
  EXPECT_EQ(signed_change(-10), "-10");
}

}  // namespace
