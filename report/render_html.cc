// The report as one self-contained HTML page, to open offline and print: a
// client's history with a chart of the totals and the answers to each
// question, or the caseload.
#include <algorithm>
#include <cstdio>

#include "interview/item_catalogue.h"
#include "report/renderer.h"
#include "report/safe_text.h"

namespace {

// Printed on A4 or Letter, portrait: the narrower of the two, less the margins,
// is the width of everything on the page.
constexpr std::string_view style = R"(<style>
body { font-family: "DejaVu Sans", Arial, Helvetica, sans-serif; color: #111; margin: 24px auto;
  max-width: 180mm; font-size: 11pt; line-height: 1.35; }
h1 { font-size: 16pt; margin: 0 0 2px; }
h2 { font-size: 12pt; margin: 18px 0 6px; }
p.meta { margin: 0 0 10px; color: #444; }
svg.chart { width: 100%; height: auto; display: block; break-inside: avoid; }
svg.chart text { font-size: 11px; fill: #222; }
svg.chart .zone-label { font-size: 11px; fill: #333; }
svg.chart .axis { stroke: #444; stroke-width: 1; }
svg.chart .line { fill: none; stroke: #123f7a; stroke-width: 2; }
svg.chart .point { fill: #123f7a; }
table { border-collapse: collapse; width: 100%; font-size: 10pt; break-inside: auto; }
th, td { border: 1px solid #bbb; padding: 2px 5px; text-align: left; vertical-align: top; }
td.number, th.number { text-align: right; }
table.items { table-layout: fixed; font-size: 9pt; }
table.items th:first-child { width: 40%; }
table.items th.number { font-size: 8pt; }
table.items td.number, table.items th.number { text-align: center; }
tr { break-inside: avoid; }
td.serious { font-weight: bold; }
.note { font-size: 9pt; color: #333; }
@page { size: portrait; margin: 12mm; }
@media print {
  body { margin: 0; max-width: none; font-size: 10pt; }
  table { font-size: 8.5pt; }
  table.items { font-size: 8pt; }
  table.items th.number { font-size: 7pt; }
  .chart-section { break-after: auto; }
}
</style>
)";

// The shade of each band's zone on the chart, in band order.
constexpr std::string_view zone_colours[] = {"#e3f1e3", "#fbf3d5", "#fbe3cc", "#f6d2d2"};

std::string page_start(std::string_view title) {
  std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  page.append("<title>").append(title).append("</title>\n").append(style);
  page.append("</head>\n<body>\n");
  return page;
}

constexpr std::string_view page_end = "</body>\n</html>\n";

std::string band_range(const band_row& row, std::int32_t lowest) {
  if (lowest <= lowest_total) return "under " + std::to_string(row.highest + 1);
  return std::to_string(lowest) + "\u2013" + std::to_string(std::min(row.highest, highest_total));
}

std::string format_number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// The totals in the order of the rows on the scale of the questionnaire, over
// the zones of the bands.
std::string chart(const std::vector<assessment_row>& rows) {
  constexpr double width = 720, height = 330;
  constexpr double left = 44, right = 590, top = 14, bottom = 280;
  const auto y = [](double total) {
    const double clamped = std::clamp(total, double{lowest_total}, double{highest_total});
    return bottom - (clamped - lowest_total) / (highest_total - lowest_total) * (bottom - top);
  };
  const std::size_t count = rows.size();
  const auto x = [count](std::size_t i) {
    if (count < 2) return (left + right) / 2;
    return left + 24 +
           (right - left - 48) * static_cast<double>(i) / static_cast<double>(count - 1);
  };

  std::string svg = "<svg class=\"chart\" viewBox=\"0 0 " + format_number(width) + " " +
                    format_number(height) +
                    "\" xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" "
                    "aria-label=\"Totals by assessment\">\n";
  // Zones run from half a point below a band's lowest total to half a point
  // above its highest, so that every whole total lies inside one zone.
  std::int32_t lowest = lowest_total;
  std::size_t zone = 0;
  for (const band_row& row : band_table) {
    if (lowest > highest_total) break;
    const double from = lowest <= lowest_total ? lowest_total : lowest - 0.5;
    const double to = row.highest >= highest_total ? highest_total : row.highest + 0.5;
    svg += "<rect class=\"zone zone-" + std::string(row.name) + "\" x=\"" + format_number(left) +
           "\" y=\"" + format_number(y(to)) + "\" width=\"" + format_number(right - left) +
           "\" height=\"" + format_number(y(from) - y(to)) + "\" fill=\"" +
           std::string(zone_colours[zone % std::size(zone_colours)]) + "\"/>\n";
    svg += "<text class=\"zone-label\" x=\"" + format_number(right + 8) + "\" y=\"" +
           format_number((y(from) + y(to)) / 2 + 4) + "\">" + std::string(row.name) + " (" +
           band_range(row, lowest) + ")</text>\n";
    lowest = row.highest + 1;
    ++zone;
  }
  for (std::int32_t mark = lowest_total; mark <= highest_total; mark += 5) {
    svg += "<text x=\"" + format_number(left - 6) + "\" y=\"" + format_number(y(mark) + 4) +
           "\" text-anchor=\"end\">" + std::to_string(mark) + "</text>\n";
  }
  svg += "<line class=\"axis\" x1=\"" + format_number(left) + "\" y1=\"" + format_number(top) +
         "\" x2=\"" + format_number(left) + "\" y2=\"" + format_number(bottom) + "\"/>\n";
  svg += "<line class=\"axis\" x1=\"" + format_number(left) + "\" y1=\"" + format_number(bottom) +
         "\" x2=\"" + format_number(right) + "\" y2=\"" + format_number(bottom) + "\"/>\n";

  if (count > 1) {
    svg += "<polyline class=\"line\" points=\"";
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) svg += ' ';
      svg += format_number(x(i)) + "," + format_number(y(rows[i].record->fields.total));
    }
    svg += "\"/>\n";
  }
  for (std::size_t i = 0; i < count; ++i) {
    const assessment& fields = rows[i].record->fields;
    const std::string date = html_escaped(fields.todays_date);
    const std::string total = std::to_string(fields.total);
    const double px = x(i);
    const double py = y(fields.total);
    svg += "<circle class=\"point\" cx=\"" + format_number(px) + "\" cy=\"" + format_number(py) +
           "\" r=\"4.5\"><title>" + date + ": " + total + "</title></circle>\n";
    svg += "<text class=\"point-total\" x=\"" + format_number(px) + "\" y=\"" +
           format_number(py - 9) + "\" text-anchor=\"middle\">" + total + "</text>\n";
    svg += "<text class=\"point-date\" x=\"" + format_number(px) + "\" y=\"" +
           format_number(bottom + 16 + (count > 6 ? 14.0 * static_cast<double>(i % 2) : 0)) +
           "\" text-anchor=\"middle\">" + date + "</text>\n";
  }
  svg += "</svg>\n";
  return svg;
}

std::string cell(std::string_view text, bool number = false) {
  return std::string(number ? "<td class=\"number\">" : "<td>") + std::string(text) + "</td>";
}

// A K6 that marks serious psychological distress stands out.
std::string k6_cell(std::optional<int> k6) {
  if (k6 && *k6 >= k6_serious_distress)
    return "<td class=\"number serious\">" + k6_text(k6) + "</td>";
  return cell(k6_text(k6), true);
}

// A date that may break after its separators in a narrow column.
std::string breakable_date(std::string_view date) {
  std::string text;
  for (char c : html_escaped(date)) {
    text.push_back(c);
    if (c == '/' || c == '-' || c == '.') text += "<wbr>";
  }
  return text;
}

// The question as the record states it, on one line, without its number.
std::string item_wording(const question_item& item) {
  std::string_view text = item.record_question;
  while (!text.empty() && (text.front() == '\n' || text.front() == ' ')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  return html_escaped(text);
}

constexpr std::string_view notes = R"(<h2>About the scores</h2>
<p class="note">The K10 total is the sum of ten answers from 1 (none of the time) to 5 (all of
the time), so 10 to 50. The bands follow the cut-offs used in Australian primary care: under 20
likely to be well, 20&ndash;24 a likely mild disorder, 25&ndash;29 moderate, 30&ndash;50 severe
(Andrews G, Slade T. Interpreting scores on the Kessler Psychological Distress Scale (K10).
Aust N Z J Public Health 2001;25:494&ndash;497). The band shown is the one recorded at the
assessment. The K6 is the six-item short form inside the K10 (items 2, 4, 5, 8, 9 and 10), each
answer counted from 0 to 4, so 0 to 24; 13 or more (in bold) marks serious psychological distress
(Kessler RC et al. Screening for serious mental illness in the general population. Arch Gen
Psychiatry 2003;60:184&ndash;189). A dash stands for a K6 that an older record cannot give.
The questionnaire: Kessler RC et al. Short screening scales to monitor population prevalences
and trends in non-specific psychological distress. Psychol Med 2002;32:959&ndash;976.</p>
)";

std::string change_cell(const std::optional<std::int64_t>& change) {
  return cell(change ? signed_change(*change) : std::string(), true);
}

class html_renderer : public renderer {
 public:
  explicit html_renderer(report_output& out) : out_(out) {}

  // The table has no page: the command line refuses --html without --client
  // or --clients, so these are never called.
  void table_start() override {}
  void table_row(const assessment_row&) override {}

  void history(const client_history& history) override {
    const std::vector<assessment_row>& rows = history.rows;
    const std::string names =
        html_escaped(history.first_name) + " " + html_escaped(history.last_name);
    std::string& page = out_.text();
    page += page_start("K10 history of " + names);
    page += "<h1>K10 history of <span class=\"client-name\">" + names + "</span></h1>\n";
    page += "<p class=\"meta\">From <span class=\"file-name\">" + html_escaped(history.file) +
            "</span>";
    if (rows.empty()) {
      page += ": no records for this client.</p>\n";
      page.append(notes).append(page_end);
      return;
    }
    page += ", " + std::to_string(rows.size()) +
            (rows.size() == 1 ? " assessment" : " assessments") + ", " +
            html_escaped(rows.front().record->fields.todays_date) + " to " +
            html_escaped(rows.back().record->fields.todays_date) + ".</p>\n";
    page += "<section class=\"chart-section\">\n" + chart(rows) + "</section>\n";

    page +=
        "<h2>Assessments</h2>\n<table class=\"assessments\">\n<thead><tr><th class=\"number\">"
        "Record</th><th>Date</th><th class=\"number\">Total</th><th>Band</th><th "
        "class=\"number\">K6</th><th class=\"number\">Change from previous</th><th "
        "class=\"number\">Change from first</th></tr></thead>\n<tbody>\n";
    for (const assessment_row& row : rows) {
      const stored_record& record = *row.record;
      page += "<tr>" + cell(std::to_string(record.number), true) +
              cell(html_escaped(record.fields.todays_date)) +
              cell(std::to_string(record.fields.total), true) + cell(shown_band(record.band)) +
              k6_cell(row.k6) + change_cell(row.change_from_previous) +
              change_cell(row.change_from_first) + "</tr>\n";
    }
    page += "</tbody>\n</table>\n";

    page +=
        "<h2>Answers to each question</h2>\n<table class=\"items\">\n<thead><tr><th>Question</th>";
    for (const assessment_row& row : rows) {
      page += "<th class=\"number\">" + breakable_date(row.record->fields.todays_date) + "</th>";
    }
    page += "</tr></thead>\n<tbody>\n";
    for (const question_item& item : item_catalogue) {
      page += "<tr>" + cell(item_wording(item));
      for (const assessment_row& row : rows) {
        page += cell(
            std::to_string(row.record->fields.answers[static_cast<std::size_t>(item.number - 1)]),
            true);
      }
      page += "</tr>\n";
    }
    page += "</tbody>\n</table>\n";
    page.append(notes).append(page_end);
  }

  void caseload(const ::caseload& caseload) override {
    const std::vector<client_row>& clients = caseload.rows;
    std::string& page = out_.text();
    page += page_start("K10 caseload");
    page += "<h1>K10 caseload</h1>\n<p class=\"meta\">From <span class=\"file-name\">" +
            html_escaped(caseload.file) + "</span>, " + std::to_string(clients.size()) +
            (clients.size() == 1 ? " client" : " clients") + ".</p>\n";
    page +=
        "<table class=\"clients\">\n<thead><tr><th>First name</th><th>Last name</th><th "
        "class=\"number\">Assessments</th><th>First date</th><th class=\"number\">First "
        "total</th><th>Latest date</th><th class=\"number\">Latest total</th><th>Latest "
        "band</th><th class=\"number\">Change</th></tr></thead>\n<tbody>\n";
    for (const client_row& client : clients) {
      page +=
          "<tr>" + cell(html_escaped(client.first_name)) + cell(html_escaped(client.last_name)) +
          cell(std::to_string(client.count), true) + cell(html_escaped(client.first_date)) +
          cell(std::to_string(client.first_total), true) + cell(html_escaped(client.latest_date)) +
          cell(std::to_string(client.latest_total), true) + cell(shown_band(client.latest_band)) +
          cell(signed_change(client.change), true) + "</tr>\n";
      out_.flush_when_full();
    }
    page += "</tbody>\n</table>\n";
    page.append(notes).append(page_end);
  }

 private:
  report_output& out_;
};

}  // namespace

std::unique_ptr<renderer> make_html_renderer(report_output& out) {
  return std::make_unique<html_renderer>(out);
}
