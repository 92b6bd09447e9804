// A client's history as a page: who and when, the outcome of each episode,
// the chart, every assessment, and the answers to each question.
#include <algorithm>

#include "questionnaire/item_catalogue.h"
#include "report/html/chart_svg.h"
#include "report/html/html_page.h"
#include "report/html/pages.h"
#include "report/views/safe_text.h"
#include "report/views/voided.h"

namespace {

// The change from the first to the latest of each episode of care,
// classified, the current one's first, and the rule.
std::string outcome_paragraph(const client_history& history) {
  // Each episode's sentence is edited as plain text in a fixed order: first letter, bold part,
  // then the prefix. Setting the letter by index needs episode_outcome to return a non-empty text.
  std::string text;
  const std::size_t episodes = history.episodes.size();
  // The test reads i before lowering it, so the unsigned index runs from episodes - 1 down to 0
  // and stops without wrapping; with no episodes the result is an empty string.
  for (std::size_t i = episodes; i-- > 0;) {
    std::string outcome = episode_outcome(history, history.episodes[i]);
    outcome[0] = 'F';  // "First total ..."
    // The search runs from the end, so only what follows the last colon and space is set in bold;
    // an outcome without one stays plain.
    const std::size_t colon = outcome.rfind(": ");
    if (colon != std::string::npos) {
      outcome = outcome.substr(0, colon + 2) + "<strong>" + outcome.substr(colon + 2) + "</strong>";
    }
    // Added last, because a prefix already in place would have its own first letter overwritten by
    // the F above. The index counts from 0 and the episodes shown from 1, hence i + 1.
    if (episodes > 1) {
      outcome = episode_sentence(static_cast<std::uint32_t>(i + 1), episodes) +
                (i + 1 == episodes ? ", the current one: " : ": ") + outcome;
    }
    // The rule is stated once, after the current episode, which the backward loop puts in the
    // first paragraph.
    text += "<p class=\"outcome\">" + outcome + "." +
            (i + 1 == episodes ? " " + change_rule_text(history.rule) : std::string()) + "</p>\n";
  }
  return text;
}

// A date at the head of a narrow column: written upwards, whole, as no
// column of eight beside the questions is wide enough for it on paper.
std::string upright_date(std::string_view date) {
  return "<bdi class=\"upright\">" + html_escaped(date) + "</bdi>";
}

// The question as the record states it, on one line, without its number.
std::string item_wording(const question_item& item) {
  std::string_view text = item.record_question;
  while (!text.empty() && (text.front() == '\n' || text.front() == ' ')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  return html_escaped(text);
}

// The answers table in blocks of this many assessments, one below the other,
// so that a long history never runs past the edge of the page.
constexpr std::size_t answers_per_block = 8;
// Of a full block's width, in percent: the question, and each assessment.
constexpr double question_share = 40;
// (100 - 40) / 8 gives 7.5 percent for each assessment.
constexpr double answer_share = (100 - question_share) / answers_per_block;

// The answer to each question at each assessment, in blocks.
void append_answers(const page_context& context, const std::vector<assessment_row>& rows) {
  std::string& page = context.out.text();
  page += "<h2>Answers to each question</h2>\n";
  const bool blocks = rows.size() > answers_per_block;
  for (std::size_t block = 0; block < rows.size(); block += answers_per_block) {
    const std::size_t end = std::min(rows.size(), block + answers_per_block);
    page +=
        "<div class=\"wide\" tabindex=\"0\" role=\"region\" aria-label=\"Answers, "
        "assessments " +
        std::to_string(block + 1) + " to " + std::to_string(end) + "\">\n<table class=\"items\"";
    if (blocks) {
      // Every block's columns as wide as a full block's, the last one too.
      const double columns = static_cast<double>(end - block);
      const double whole = question_share + columns * answer_share;
      page += " style=\"width: " + format_number(whole) +
              "%\">\n<colgroup><col style=\"width: " + format_number(100 * question_share / whole) +
              "%\"><col span=\"" + std::to_string(end - block) +
              "\" style=\"width: " + format_number(100 * answer_share / whole) + "%\"></colgroup";
    }
    page += ">\n<thead><tr><th>Question</th>";
    for (std::size_t i = block; i < end; ++i) {
      page += "<th class=\"number\">" + upright_date(rows[i].record->fields.todays_date) + "</th>";
    }
    page += "</tr></thead>\n<tbody>\n";
    for (const question_item& item : item_catalogue) {
      page += "<tr><th scope=\"row\">" + item_wording(item) + "</th>";
      for (std::size_t i = block; i < end; ++i) {
        page += cell(std::to_string(
                         rows[i].record->fields.answers[static_cast<std::size_t>(item.number - 1)]),
                     true);
      }
      page += "</tr>\n";
    }
    page += "</tbody>\n</table>\n</div>\n";
  }
}

}  // namespace

void write_history_page(const page_context& context, const client_history& history) {
  const std::vector<assessment_row>& rows = history.rows;
  const std::string names = full_name(history.first_name, history.last_name);
  std::string& page = context.out.text();
  page += page_start("K10 history of " + names);
  page += "<header>\n<h1>K10 history of <span class=\"client-name\">" + isolated(names) +
          "</span></h1>\n";
  page += "<p class=\"meta\">From <span class=\"file-name\">" + isolated(history.file) + "</span>";
  if (rows.empty()) {
    page += ": no records for this client" + html_escaped(outside_period_text(history)) + ". " +
            context.made_sentence() + "</p>\n</header>\n";
    page += "<main>" + voided_html(history, context.hidden) + "</main>\n" + notes(true);
    page.append(page_end);
    return;
  }
  page += ", " + history_count_text(history, [](std::string_view date) { return isolated(date); }) +
          ".";
  if (history.order_differs) page += " Listed by date; the file holds them in another order.";
  if (const std::string note = dates_note(history); !note.empty()) page += " " + note;
  if (const std::string note = episodes_note(history); !note.empty()) page += " " + note;
  page +=
      " " + context.made_sentence() + "</p>\n" + outcome_paragraph(history) + "</header>\n<main>\n";
  page += "<section class=\"chart-section\" aria-label=\"Chart of the totals\">\n" +
          chart(history) + "<p class=\"note\">The dashed line is the first total, " +
          std::to_string(rows[history.first].record->fields.total) +
          "; in the shaded band around it a total is " +
          std::string(change_class_name(change_class::no_change)) + " from it.</p>\n</section>\n";

  page +=
      "<h2>Assessments</h2>\n<div class=\"wide\" tabindex=\"0\" role=\"region\" "
      "aria-label=\"Assessments\">\n<table class=\"assessments\">\n"
      "<thead><tr><th class=\"number\">Record</th><th>Date</th><th class=\"number\">Total"
      "</th><th>Band</th><th class=\"number\">K6</th><th class=\"number\">Change from "
      "previous</th><th class=\"number\">Change from first</th><th>Outcome</th>" +
      std::string(history.several_sources ? "<th>File</th>" : "") + "</tr></thead>\n<tbody>\n";
  std::uint32_t episode = 0;
  for (const assessment_row& row : rows) {
    const stored_record& record = *row.record;
    if (history.episodes.size() > 1 && row.episode && *row.episode != episode) {
      episode = *row.episode;
      page += "<tr class=\"episode\"><td colspan=\"" +
              std::to_string(history.several_sources ? 9 : 8) + "\">" +
              episode_sentence(episode, history.episodes.size()) + "</td></tr>\n";
    }
    page += "<tr>" + cell(std::to_string(record.number), true) +
            date_cell(record.fields.todays_date, row.date_unread) +
            cell(std::to_string(record.fields.total), true) + band_cell(record.band) +
            k6_cell(row.k6) + change_cell(row.change_from_previous) +
            change_cell(row.change_from_first) + "<td class=\"outcome\">" +
            (row.class_from_first ? std::string(change_class_name(*row.class_from_first)) : "") +
            "</td>" + (history.several_sources ? cell(isolated(row.source)) : std::string()) +
            "</tr>\n";
  }
  page += "</tbody>\n</table>\n</div>\n";

  append_answers(context, rows);
  page += voided_html(history, context.hidden) + "</main>\n" + notes(true);
  page.append(page_end);
}
