// The client's details as the interview reads them: the names, each a visible
// word stored in normalisation form C, and the date, a day of the calendar
// that has happened.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "interview/interview.h"
#include "tests/names_table.h"
#include "text/unicode.h"

namespace {

TEST(Interview, DetailsAreCheckedAndAskedAgain) {
  const std::string first = "Please enter the clients FIRST NAME \n";
  const std::string last = "Please Enter the clients LAST NAME \n";
  const std::string date = "Please enter TODAY'S DATE \n";
  const std::string too_long = "\n Please enter one word of at most 200 characters\n";
  const std::string not_a_date = "\n Please enter the date as one word, such as 13/12/2026\n";
  const std::string word200(200, 'x');
  const std::string word201(201, 'x');
  const std::string digits201(201, '1');
  const struct {
    std::string input;
    assessment details;
    std::string dialogue;
  } cases[] = {
      {"Ann Lee 13/12/2026\n", {"Ann", "Lee", "13/12/2026"}, first + last + date},
      // The rest of a rejected line goes with it.
      {"Mary Ann\nvan der Berg\n13/12/2026\n",
       {"Mary", "Ann", "13/12/2026"},
       first + last + date + not_a_date + date},
      {"Ann Lee 13 Dec 2026\n2026-12-13\n",
       {"Ann", "Lee", "2026-12-13"},
       first + last + date + not_a_date + date},
      {word201 + " Lee 1/1/1\nAnn\nLee\n13.12.26\n",
       {"Ann", "Lee", "13.12.26"},
       first + too_long + first + last + date},
      {"Ann " + word201 + "\n" + word200 + " 1/1/1",
       {"Ann", word200, "1/1/1"},
       first + last + too_long + last + date},
      {"Ann Lee " + digits201 + "\n1/1/1",
       {"Ann", "Lee", "1/1/1"},
       first + last + date + too_long + date},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.input);
    std::ostringstream out;
    assessment got;
    EXPECT_TRUE(read_client_details(in, out, &got)) << c.input.substr(0, 40);
    EXPECT_EQ(got.first_name, c.details.first_name);
    EXPECT_EQ(got.last_name, c.details.last_name);
    EXPECT_EQ(got.todays_date, c.details.todays_date);
    EXPECT_EQ(out.str(), c.dialogue) << c.input.substr(0, 40);
  }
}

// Three groups of digits with one separator, naming a day of the calendar in
// at least one reading: year first when the first group has four digits,
// otherwise day first or month first.
TEST(Interview, ADateNamesADayOfTheCalendar) {
  const struct {
    const char* word;
    bool valid;
  } cases[] = {
      {"13/12/2026", true},
      {"12/13/2026", true},
      {"2026-12-13", true},
      {"13.12.26", true},
      {"29.02.24", true},
      {"1/2/3", true},
      {"1/1/1", true},
      {"31/01/2026", true},
      {"30/04/2026", true},
      {"29/02/2000", true},  // a leap year, though divisible by 100
      {"28/02/2026", true},
      {"2099-12-31", true},
      {"1900-01-01", true},
      {"31/02/2026", false},
      {"13/13/2026", false},
      {"99/99/9999", false},
      {"0.0.0", false},
      {"2026-02-30", false},
      {"29/02/2026", false},  // a common year
      {"29/02/1900", false},  // divisible by 100, not by 400
      {"31/04/2026", false},
      {"32/01/2026", false},
      {"1/1/123", false},  // a three-digit year
      {"1/1/1899", false},
      {"1/1/2100", false},
      {"2026-1-123", false},
      {"0000/9999/0", false},
      {"1/1", false},
      {"1/1/1/1", false},
      {"13/12-2026", false},
      {"13//2026", false},
      {"/1/1", false},
      {"1/1/", false},
      {"12345/1/1", false},
      {"1/1/12345", false},
      {"a/b/c", false},
      {"13/12/2026x", false},
      {"13_12_2026", false},
      {"+1/1/1", false},
      {"1/-1/1", false},
      {"13\xef\xbc\x8f"
       "12\xef\xbc\x8f"
       "2026",
       false},  // fullwidth solidus
  };
  for (const auto& c : cases) {
    std::istringstream in(std::string("Ann Lee ") + c.word + "\n9/9/9\n");
    std::ostringstream out;
    assessment got;
    // On the last day the calendar knows, no date is yet to come.
    EXPECT_TRUE(read_client_details(in, out, &got, calendar_day{2099, 12, 31})) << c.word;
    EXPECT_EQ(got.todays_date, c.valid ? c.word : "9/9/9") << c.word;
  }
}

// A date after tomorrow has not happened yet: refused, and asked again. A
// date that is today or earlier in either reading is taken.
TEST(Interview, ADateAfterTomorrowIsRefused) {
  const std::string refusal =
      "\n That date is later than today; please enter today's date\nPlease enter TODAY'S DATE \n";
  const struct {
    calendar_day today;
    const char* word;
    bool taken;
  } cases[] = {
      {{2026, 12, 14}, "14/12/2026", true},
      {{2026, 12, 14}, "15/12/2026", true},  // tomorrow, for a clock a time zone behind
      {{2026, 12, 14}, "16/12/2026", false},
      {{2026, 12, 14}, "14/12/2062", false},
      {{2026, 12, 14}, "12/16/2026", false},  // month first only
      {{2026, 12, 14}, "2027-01-01", false},
      {{2026, 3, 5}, "04/03/2026", true},  // 4 March, though 3 April is to come
      {{2026, 12, 31}, "1/1/27", true},
      {{2026, 12, 31}, "2/1/27", false},  // 2 January or 1 February
      {{2024, 2, 28}, "29/02/2024", true},
      {{2024, 2, 28}, "2024-03-01", false},  // the day after tomorrow, in a leap year
  };
  for (const auto& c : cases) {
    std::istringstream in(std::string("Ann Lee ") + c.word + "\n1/1/2000\n");
    std::ostringstream out;
    assessment got;
    EXPECT_TRUE(read_client_details(in, out, &got, c.today)) << c.word;
    EXPECT_EQ(got.todays_date, c.taken ? c.word : "1/1/2000") << c.word;
    EXPECT_EQ(out.str().find(refusal) != std::string::npos, !c.taken) << c.word << out.str();
  }
}

// A name is what a reader will see: no control, space, separator or invisible
// character, and stored in normalisation form C.
TEST(Interview, NamesAreVisibleAndNormalised) {
  const std::string first = "Please enter the clients FIRST NAME \n";
  const std::string not_visible =
      "\n Please enter the name without spaces, control or invisible characters\n";
  const std::string too_long = "\n Please enter one word of at most 200 characters\n";
  std::string e_acute200;
  for (int i = 0; i < 200; ++i) e_acute200 += "\xc3\xa9";
  std::string bold_a201;  // U+1D400, a letter of four bytes
  for (int i = 0; i < 201; ++i) bold_a201 += "\xf0\x9d\x90\x80";
  // Typed decomposed: 400 code points that are 200 characters once stored.
  std::string e_acute200_decomposed;
  for (int i = 0; i < 200; ++i) e_acute200_decomposed += "e\xcc\x81";
  const struct {
    const char* what;
    std::string name;
    std::string stored;  // empty: refused with `refusal`
    std::string refusal;
  } cases[] = {
      {"plain", "Ann", "Ann", ""},
      {"composed", "Zo\xc3\xab", "Zo\xc3\xab", ""},
      {"decomposed, stored composed", "Zoe\xcc\x88", "Zo\xc3\xab", ""},
      {"a zero-width joiner",
       "a\xe2\x80\x8d"
       "b",
       "a\xe2\x80\x8d"
       "b",
       ""},
      {"a zero-width non-joiner",
       "a\xe2\x80\x8c"
       "b",
       "a\xe2\x80\x8c"
       "b",
       ""},
      {"200 characters of two bytes", e_acute200, e_acute200, ""},
      {"200 bytes", std::string(200, 'x'), std::string(200, 'x'), ""},
      {"201 characters of two bytes", e_acute200 + "\xc3\xa9", "", too_long},
      {"201 characters of four bytes", bold_a201, "", too_long},
      {"200 characters typed decomposed", e_acute200_decomposed, e_acute200, ""},
      {"201 characters typed decomposed", e_acute200_decomposed + "e\xcc\x81", "", too_long},
      {"201 bytes", std::string(201, 'x'), "", too_long},
      {"not UTF-8", "Ann\xff", "", not_visible},
      {"not UTF-8 and too long", std::string(201, '\xff'), "", too_long},
  };
  for (const auto& c : cases) {
    for (bool as_last_name : {false, true}) {
      const std::string input = as_last_name ? "Ann " + c.name + " 1/1/1\nLee 1/1/1\n"
                                             : c.name + " Lee 1/1/1\nAnn Lee 1/1/1\n";
      std::istringstream in(input);
      std::ostringstream out;
      assessment got;
      EXPECT_TRUE(read_client_details(in, out, &got)) << c.what;
      const std::string& stored = as_last_name ? got.last_name : got.first_name;
      if (c.refusal.empty()) {
        EXPECT_EQ(stored, c.stored) << c.what;
        EXPECT_EQ(out.str().find("\n Please"), std::string::npos) << c.what;
      } else {
        EXPECT_EQ(stored, as_last_name ? "Lee" : "Ann") << c.what;
        EXPECT_NE(out.str().find(c.refusal), std::string::npos) << c.what << ": " << out.str();
      }
    }
  }
  // Every name of the table that every build reads alike, typed here.
  std::ifstream names(K10_FIXTURES "/names.txt");
  for (const name_case& c : read_names_table(names)) {
    // After an empty line, where a byte-order mark is no longer the input's own.
    std::istringstream in("\n" + c.name + " Lee 1/1/1\nAnn Lee 1/1/1\n");
    std::ostringstream out;
    assessment got;
    EXPECT_TRUE(read_client_details(in, out, &got)) << c.what;
    std::string composed;
    ASSERT_TRUE(to_nfc(c.name, &composed)) << c.what;
    EXPECT_EQ(got.first_name, c.accepted ? composed : "Ann") << c.what;
    EXPECT_EQ(out.str().find(not_visible) != std::string::npos, !c.accepted) << c.what;
  }
  // A byte-order mark at the very start of the input, as Notepad saves it.
  std::istringstream in(
      "\xef\xbb\xbf"
      "Ann Lee 1/1/1\n");
  std::ostringstream out;
  assessment got;
  EXPECT_TRUE(read_client_details(in, out, &got));
  EXPECT_EQ(got.first_name, "Ann");
}

}  // namespace
