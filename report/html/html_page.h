// The frame of every HTML page (its head, with the style sheet and the title
// at the top of each printed page, and its foot), the cells its tables share,
// and the notes on what the scores mean.
#ifndef K10_REPORT_HTML_HTML_PAGE_H_
#define K10_REPORT_HTML_HTML_PAGE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "questionnaire/scoring.h"

// The head of a page and the start of its body.
std::string page_start(std::string_view title);

constexpr std::string_view page_end = "</body>\n</html>\n";

// Stored text as it is shown on a page, isolated so that a name written right
// to left cannot reorder the text around it.
std::string isolated(std::string_view text);

// A number for an attribute, to a tenth.
std::string format_number(double value);

// A cell of `html`, aligned to the right when it is a number.
std::string cell(std::string_view html, bool number = false);
// A K6; one that marks serious psychological distress stands out.
std::string k6_cell(std::optional<int> k6);
std::string band_cell(score_band band);
std::string name_cell(std::string_view name);

// The class of a cell of names: "name", which keeps each word whole, or
// "name long" when a word of them is longer than a line can be expected to
// hold (more than 24 characters), which may then break anywhere.
std::string name_class(std::string_view first, std::string_view last = {});

// The same cell with `label` as its data-label, which a phone's card shows
// before it: `cell` is "<td...".
std::string labelled(std::string cell, std::string_view label);
// A date as written; one that was not read as a day says so.
std::string date_cell(std::string_view date, bool unread);
std::string change_cell(const std::optional<std::int64_t>& change);

// What the scores mean, as far as the page shows them: with the K6 or without.
std::string notes(bool with_k6);

#endif  // K10_REPORT_HTML_HTML_PAGE_H_
