#include "report/html/html_page.h"

#include <algorithm>
#include <cstdio>

#include "questionnaire/scoring.h"
#include "report/html/style_sheet.h"
#include "report/views/rows.h"
#include "report/views/safe_text.h"
#include "text/unicode.h"
#include "text/utf8.h"

namespace {

// Text in a CSS string: every character but a letter, a digit or a blank as
// an escape, so that no name can end the string or the style around it.
std::string css_string(std::string_view text) {
  const std::string shown = printable(text);
  std::string css = "\"";
  for (std::size_t at = 0; at < shown.size();) {
    std::uint32_t code_point = 0;
    const std::size_t length = utf8_sequence(shown, at, &code_point);
    at += length == 0 ? 1 : length;
    const bool plain = (code_point >= 'a' && code_point <= 'z') ||
                       (code_point >= 'A' && code_point <= 'Z') ||
                       (code_point >= '0' && code_point <= '9') || code_point == ' ';
    if (plain) {
      css.push_back(static_cast<char>(code_point));
    } else {
      // A blank after an escape ends it and is not shown: one goes after every
      // escape, so that a blank of the text that follows is kept.
      char escape[16];
      std::snprintf(escape, sizeof escape, "\\%06X ", static_cast<unsigned>(code_point));
      css += escape;
    }
  }
  return css + "\"";
}

// The widest the title at the top of a printed page may be, in screen cells.
constexpr std::size_t page_header_cells = 70;

// Printable text cut to at most `cells` screen cells with an ellipsis, each
// character kept whole with the marks that follow it.
std::string cut_to_cells(std::string_view text, std::size_t cells) {
  const std::string shown = printable(text);
  if (cell_width(shown) <= cells) return shown;
  std::size_t width = 0;
  std::size_t end = 0;
  for (std::size_t at = 0; at < shown.size();) {
    std::uint32_t code_point = 0;
    const std::size_t length = std::max<std::size_t>(1, utf8_sequence(shown, at, &code_point));
    const std::size_t next = cell_width(std::string_view(shown).substr(at, length));
    if (next > 0 && width + next > cells - 1) break;
    width += next;
    at += length;
    end = at;
  }
  return shown.substr(0, end) + "\u2026";
}

constexpr std::string_view about_totals =
    R"(The K10 total is the sum of ten answers from 1 (none of the time) to 5 (all of
the time), so 10 to 50. The bands follow the cut-offs used in Australian primary care: under 20
likely to be well, 20&ndash;24 a likely mild disorder, 25&ndash;29 moderate, 30&ndash;50 severe
(Andrews G, Slade T. Interpreting scores on the Kessler Psychological Distress Scale (K10).
Aust N Z J Public Health 2001;25:494&ndash;497). The band shown is the one recorded at the
assessment; a total over 50 cannot come from ten answers and marks an entry to check.
)";

constexpr std::string_view about_k6 =
    R"(The K6 is the six-item short form inside the K10 (items 2, 4, 5, 8, 9 and 10), each
answer counted from 0 to 4, so 0 to 24; 13 or more (in bold) marks serious psychological distress
(Kessler RC et al. Screening for serious mental illness in the general population. Arch Gen
Psychiatry 2003;60:184&ndash;189). A dash stands for a K6 that an older record cannot give.
)";

constexpr std::string_view about_questionnaire =
    R"(The questionnaire: Kessler RC et al. Short screening scales to monitor population prevalences
and trends in non-specific psychological distress. Psychol Med 2002;32:959&ndash;976.)";

}  // namespace

// The head of a page: its title, and on every printed page the title at the
// top, a long one cut short, and "page N of M" at the foot.
std::string page_start(std::string_view title) {
  std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  page += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  page.append("<title>")
      .append(html_escaped(title))
      .append("</title>\n")
      .append("<style>\n")
      .append(page_style_sheet())
      .append("</style>\n");
  page += "<style>\n@page {\n  @top-left { content: " +
          css_string(cut_to_cells(title, page_header_cells)) +
          "; font-size: 8pt; color: #444; }\n"
          "  @bottom-right { content: \"page \" counter(page) \" of \" counter(pages); "
          "font-size: 8pt; color: #444; }\n}\n</style>\n";
  page.append("</head>\n<body>\n");
  return page;
}

std::string isolated(std::string_view text) { return "<bdi>" + html_escaped(text) + "</bdi>"; }

std::string format_number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

std::string cell(std::string_view html, bool number) {
  return std::string(number ? "<td class=\"number\">" : "<td>") + std::string(html) + "</td>";
}

std::string k6_cell(std::optional<int> k6) {
  if (k6 && *k6 >= k6_serious_distress) {
    return "<td class=\"number serious\">" + k6_text(k6) + "</td>";
  }
  return cell(k6_text(k6), true);
}

std::string band_cell(score_band band) {
  return "<td class=\"band\">" + std::string(shown_band(band)) + "</td>";
}

std::string name_class(std::string_view first, std::string_view last) {
  constexpr std::size_t longest_whole = 24;
  for (const std::string_view names : {first, last}) {
    std::size_t run = 0;
    for (const char c : names) {
      if (c == ' ') {
        run = 0;
      } else if ((static_cast<unsigned char>(c) & 0xc0) != 0x80 && ++run > longest_whole) {
        return "name long";
      }
    }
  }
  return "name";
}

std::string labelled(std::string cell, std::string_view label) {
  return cell.insert(3, " data-label=\"" + std::string(label) + "\"");
}

std::string name_cell(std::string_view name) {
  return "<td class=\"" + name_class(name) + "\">" + isolated(name) + "</td>";
}

std::string date_cell(std::string_view date, bool unread) {
  std::string html = "<td class=\"date\">" + isolated(date);
  if (unread) html += "<br><span class=\"note\">" + std::string(unread_date.sentence) + "</span>";
  return html + "</td>";
}

std::string change_cell(const std::optional<std::int64_t>& change) {
  return cell(change ? signed_change(*change) : std::string(), true);
}

std::string notes(bool with_k6) {
  std::string text = "<footer>\n<h2>About the scores</h2>\n<p class=\"note\">";
  text.append(about_totals);
  if (with_k6) text.append(about_k6);
  return text.append(about_questionnaire).append("</p>\n</footer>\n");
}
