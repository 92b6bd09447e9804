/*
 * Holds the fixed wording of the ten items as one constant table, in which catalogue_item finds a
 * row by item number. The legends are named constants, some shared by several rows; the questions
 * stand in the rows themselves. A console question may break its sentence over lines, while the
 * record question keeps it on one.
 */
#include "questionnaire/item_catalogue.h"

namespace {

// The legends differ in small ways between items and between console and record;
// every difference is part of the questionnaire's text.
constexpr std::string_view console_legend_item1 =
    "\n[1. None of the time]   [2. A little of the time]   [3. Some of the time]\n[4.Most of the "
    "time ]   [5. All of the time]\n";
// Items 2 to 10 share this on the console; item 1's differs only by a line end in front.
constexpr std::string_view console_legend_other =
    "[1. None of the time]   [2. A little of the time]   [3. Some of the time]\n[4.Most of the "
    "time ]   [5. All of the time]\n";
// Item 1 alone: a line end and a blank in front, and a brace in "{4.". record_cursor::expect
// forgives changed blanks and CR LF but not a changed bracket, so stored records need this one
// kept.
constexpr std::string_view record_legend_item1 =
    "\n [1. None of the time]   [2. A little of the time]   [3. Some of the time]   {4.Most of the "
    "time ]   [5. All of the time]\n";
// Item 2 alone: item 1's opening, but "[4." with a square bracket.
constexpr std::string_view record_legend_item2 =
    "\n [1. None of the time]   [2. A little of the time]   [3. Some of the time]   [4.Most of the "
    "time ]   [5. All of the time]\n";
// For items 3, 4 and 6 to 10: no line end in front, square brackets throughout.
constexpr std::string_view record_legend_other =
    "[1. None of the time]   [2. A little of the time]   [3. Some of the time]   [4.Most of the "
    "time ]   [5. All of the time]\n";
// Item 5 alone: opens like record_legend_other but has the brace of item 1.
constexpr std::string_view record_legend_item5 =
    "[1. None of the time]   [2. A little of the time]   [3. Some of the time]   {4.Most of the "
    "time ]   [5. All of the time]\n";

}  // namespace

// Rows must stay in item order with none left out, since catalogue_item goes by position and does
// not look at the number field. The views point into string literals, which last for the whole
// run. The labels differ in their blanks: five for item 1, four for items 2 to 9, three for item
// 10.
const std::array<question_item, item_count> item_catalogue = {{
    {1,
     "\n Q1: During the last 30 days, about how often did you feel tired out for no \ngood reason? "
     "\n",
     console_legend_item1,
     "\n Q1: During the last 30 days, about how often did you feel tired out for no good reason? "
     "\n",
     record_legend_item1, "Q1 Answer:     "},
    {2, "\n Q2: During the last 30 days, about how often did you feel nervous? \n",
     console_legend_other,
     "\n Q2: During the last 30 days, about how often did you feel nervous? \n",
     record_legend_item2, "Q2 Answer:    "},
    {3,
     "\n Q3: During the last 30 days, about how often did you feel so nervous that \nnothing could "
     "calm you down? \n",
     console_legend_other,
     "\n Q3: During the last 30 days, about how often did you feel so nervous that nothing could "
     "calm you down? \n",
     record_legend_other, "Q3 Answer:    "},
    {4, "\n Q4: During the last 30 days, about how often did you feel hopless? \n",
     console_legend_other,
     "\n Q4: During the last 30 days, about how often did you feel hopless? \n",
     record_legend_other, "Q4 Answer:    "},
    {5, "\n Q5: During the last 30 days, about how often did you feel restless or fidgety? \n",
     console_legend_other,
     "\n Q5: During the last 30 days, about how often did you feel restless or fidgety? \n",
     record_legend_item5, "Q5 Answer:    "},
    {6,
     "\n Q6: During the last 30 days, about how often did you feel so restless you \n\n could not "
     "sit still? \n",
     console_legend_other,
     "\n Q6: During the last 30 days, about how often did you feel so restless you could not sit "
     "still? \n",
     record_legend_other, "Q6 Answer:    "},
    {7, "\n Q7: During the last 30 days, about how often did you feel depressed? \n",
     console_legend_other,
     "\n Q7: During the last 30 days, about how often did you feel depressed? \n",
     record_legend_other, "Q7 Answer:    "},
    {8,
     "\n Q8: During the last 30 days, how often did you feel that everything was \nan effort? \n",
     console_legend_other,
     "\n Q8: During the last 30 days, how often did you feel that everything was an effort? \n",
     record_legend_other, "Q8 Answer:    "},
    {9,
     "\n Q9: During the last 30 days, about how often did you feel so sad that \nnothing could "
     "cheer you up? \n",
     console_legend_other,
     "\n Q9: During the last 30 days, about how often did you feel so sad that nothing could cheer "
     "you up? \n",
     record_legend_other, "Q9 Answer:    "},
    {10, "\n Q10:During the last 30 days, about how often did you feel worthless? \n",
     console_legend_other,
     "\n Q10:During the last 30 days, about how often did you feel worthless? \n",
     record_legend_other, "Q10 Answer:   "},
}};

// Item 10 reads row 9. at() checks the range: 0 becomes -1, a huge unsigned index, and throws
// std::out_of_range, as does 11.
const question_item& catalogue_item(int number) { return item_catalogue.at(number - 1); }
