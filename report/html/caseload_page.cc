// The caseload as a page: who needs attention, who ended well, every client
// in a table that fits the page, and the service's outcomes.
#include <utility>

#include "report/html/html_page.h"
#include "report/html/pages.h"
#include "report/views/safe_text.h"

namespace {

std::string caseload_dates_note(const ::caseload& caseload) {
  const std::string note =
      dates_note(caseload.dates, caseload.dates_read == 0, caseload.dates_unread,
                 ", so first and latest are in file order and no days are counted",
                 "those assessments count for no client's first, latest or change");
  return note.empty() ? note : " " + note;
}

// Who needs attention and why, worst first.
void append_attention(const page_context& context, const ::caseload& caseload) {
  std::string& page = context.out.text();
  page += "<h2>Needs attention</h2>\n<p class=\"count\">" +
          html_escaped(attention_heading(caseload)) + ".</p>\n<p class=\"note\">" +
          attention_rule_text(caseload);
  if (const std::string notes = attention_notes(caseload); !notes.empty()) {
    page += " " + html_escaped(notes);
  }
  page += "</p>\n";
  if (caseload.attention.empty()) return;
  page +=
      "<div class=\"wide\" tabindex=\"0\" role=\"region\" aria-label=\"Needs attention\">\n"
      "<table class=\"attention\">\n<thead><tr><th>" +
      std::string(context.hidden ? "Client id" : "Client") +
      "</th><th "
      "class=\"number\">Latest total</th><th>Latest band</th><th class=\"number\">Change</th>"
      "<th class=\"number\">Days since latest</th><th>Why</th></tr></thead>\n<tbody>\n";
  for (const std::size_t i : caseload.attention) {
    const client_row& client = caseload.rows[i];
    page += "<tr><td class=\"name\">" + isolated(client.first_name) + " " +
            isolated(client.last_name) + "</td>" + cell(std::to_string(client.latest_total), true) +
            band_cell(client.latest_band) + cell(signed_change(client.change), true) +
            cell(client.days_since_latest ? std::to_string(*client.days_since_latest) : "", true) +
            cell(html_escaped(attention_text(client))) + "</tr>\n";
    context.out.flush_when_full();
  }
  page += "</tbody>\n</table>\n</div>\n";
}

// A client's names in one cell, each kept whole; a record with no name by its place.
std::string names_cell(const page_context& context, const client_row& client) {
  if (!client.unnamed.empty())
    return "<td class=\"name\">" + isolated(client_label(client)) + "</td>";
  if (context.hidden) return name_cell(client.first_name);
  return "<td class=\"name\"><span class=\"given\">" + isolated(client.first_name) +
         "</span> <span class=\"family\">" + isolated(client.last_name) + "</span></td>";
}

// A total and the date it was given, in one cell: the total first.
std::string reading_cell(std::int32_t total, std::string_view date) {
  return "<td class=\"reading\"><span class=\"total\">" + std::to_string(total) +
         "</span> <span class=\"date\">" + isolated(date) + "</span></td>";
}

// The clients who stopped coming while well: listed, not flagged.
void append_ended(const page_context& context, const ::caseload& caseload) {
  if (caseload.ended == 0) return;
  std::string& page = context.out.text();
  page += "<h2>Ended well</h2>\n<p class=\"note\">" + html_escaped(ended_rule_text(caseload)) +
          ".</p>\n<div class=\"wide\" tabindex=\"0\" role=\"region\" aria-label=\"Ended "
          "well\">\n<table class=\"ended\">\n<thead><tr><th>" +
          std::string(context.hidden ? "Client id" : "Client") +
          "</th><th class=\"number\">Latest total</th><th>Latest date</th><th "
          "class=\"number\">Days since latest</th></tr></thead>\n<tbody>\n";
  for (const client_row& client : caseload.rows) {
    if (!client.ended) continue;
    page += "<tr><td class=\"name\">" + isolated(client.first_name) + " " +
            isolated(client.last_name) + "</td>" + cell(std::to_string(client.latest_total), true) +
            date_cell(client.latest_date, false) +
            cell(client.days_since_latest ? std::to_string(*client.days_since_latest) : "", true) +
            "</tr>\n";
    context.out.flush_when_full();
  }
  page += "</tbody>\n</table>\n</div>\n";
}

// The service's outcomes, as outcome reports give them.
void append_outcomes(const page_context& context, const ::caseload& caseload) {
  const service_summary& sum = caseload.summary;
  std::string& page = context.out.text();
  page += "<h2>Outcomes</h2>\n";
  if (sum.followed == 0) {
    std::string text = outcomes_text(caseload);
    text[0] = 'N';
    page += "<p>" + html_escaped(text) + ".</p>\n";
  } else {
    std::string caption = outcomes_text(caseload);
    caption[0] = 'O';
    page += "<table class=\"outcomes\">\n<caption>" + html_escaped(caption) +
            "</caption>\n"
            "<thead><tr><th>Outcome</th><th class=\"number\">Episodes</th><th "
            "class=\"number\">Share</th></tr></thead>\n<tbody>\n";
    const std::vector<std::uint64_t> shares = outcome_shares(sum);
    for (const change_class_words& words : change_class_table) {
      const std::size_t i = class_index(words.kind);
      page += "<tr><td class=\"outcome\">" + std::string(words.sentence) + "</td>" +
              cell(std::to_string(sum.by_class[i]), true) +
              cell(std::to_string(shares[i]) + "%", true) + "</tr>\n";
    }
    page += "</tbody>\n</table>\n";
  }
  page += "<p class=\"note\">" + change_rule_text(caseload.rule) + "</p>\n";
}

}  // namespace

void write_no_records_page(const page_context& context, std::string_view folder) {
  std::string& page = context.out.text();
  page += page_start("K10 caseload");
  page += "<header>\n<h1>K10 caseload</h1>\n<p class=\"meta\">" + context.made_sentence() +
          "</p>\n</header>\n<main>\n<p>" +
          no_records_yet_text(folder.empty()
                                  ? std::string()
                                  : "<span class=\"file-name\">" + isolated(folder) + "</span>") +
          "</p>\n</main>\n";
  page.append(page_end);
}

void write_caseload_page(const page_context& context, const ::caseload& caseload) {
  const std::vector<client_row>& clients = caseload.rows;
  std::string& page = context.out.text();
  page += page_start("K10 caseload");
  page += "<header>\n<h1>K10 caseload</h1>\n<p class=\"meta\">From <span class=\"file-name\">" +
          isolated(caseload.file) + "</span>, " + std::to_string(clients.size()) +
          (clients.size() == 1 ? " client" : " clients") + ", as of " + caseload.as_of.iso() + "." +
          caseload_dates_note(caseload) + " " + context.made_sentence() +
          "</p>\n</header>\n<main>\n";
  append_attention(context, caseload);
  append_ended(context, caseload);
  const std::string episodes = current_episode_note(caseload);
  page += "<h2>Every client</h2>\n<p class=\"note\">Listed " +
          std::string(sort_text(caseload.sort)) + "." +
          (episodes.empty() ? std::string() : " " + episodes) +
          "</p>\n<div class=\"wide\" tabindex=\"0\" role=\"region\" aria-label=\"Every "
          "client\">\n<table class=\"caseload\">\n<thead><tr><th>" +
          std::string(context.hidden ? "Client id" : "Client") +
          "</th><th class=\"number\">Assessments</th><th>First<br><span class=\"note\">total, "
          "date</span></th><th>Latest<br><span class=\"note\">total, date</span></th><th>Latest "
          "band</th><th class=\"number\">Change</th><th>Outcome</th><th class=\"number\">Days "
          "since latest</th></tr></thead>\n<tbody>\n";
  for (const client_row& client : clients) {
    page += "<tr>" + names_cell(context, client) +
            cell(std::to_string(client.count) +
                     (client.episode > 1
                          ? "<br><span class=\"note\">" + episode_column(client.episode) + "</span>"
                          : std::string()),
                 true) +
            reading_cell(client.first_total, client.first_date) +
            reading_cell(client.latest_total, client.latest_date) + band_cell(client.latest_band) +
            cell(signed_change(client.change), true) + "<td class=\"outcome\">" +
            (client.outcome ? std::string(change_class_name(*client.outcome)) : "") + "</td>" +
            cell(client.days_since_latest ? std::to_string(*client.days_since_latest) : "", true) +
            "</tr>\n";
    context.out.flush_when_full();
  }
  page += "</tbody>\n</table>\n</div>\n";
  append_outcomes(context, caseload);
  page += "</main>\n" + notes(false);
  page.append(page_end);
}
