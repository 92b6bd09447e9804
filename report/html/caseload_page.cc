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
  // The space comes with the note, so the page header can append the result directly and gets no
  // stray space when there is nothing to say.
  return note.empty() ? note : " " + note;
}

// The days since the latest assessment, when known.
std::string days_text(const client_row& client) {
  // An unknown number of days leaves the cell blank, which keeps it apart from a real 0.
  return client.days_since_latest ? std::to_string(*client.days_since_latest) : std::string();
}

// A change, or the mark of none.
std::string client_change_cell(const std::optional<std::int64_t>& change) {
  return cell(change ? signed_change(*change) : std::string(no_change_shown), true);
}

// Whom to call and why, the most urgent first.
void append_attention(const page_context& context, const ::caseload& caseload) {
  // Rows are appended to the output's own buffer, which the other sections of the page share, so
  // the order of calls is the order on the page.
  std::string& page = context.out.text();
  page += "<h2>Call</h2>\n<p class=\"count\">" + html_escaped(attention_heading(caseload)) +
          ".</p>\n<p class=\"note\">" + attention_rule_text(caseload);
  if (const std::string notes = attention_notes(caseload); !notes.empty()) {
    page += " " + html_escaped(notes);
  }
  page += "</p>\n";
  // With nobody to call, the heading and its rule still stand, but no empty table follows.
  if (caseload.call.empty()) return;
  page +=
      "<div class=\"wide\" tabindex=\"0\" role=\"region\" aria-label=\"Call\">\n"
      "<table class=\"attention\">\n<thead><tr><th>" +
      std::string(context.hidden ? "Client id" : "Client") +
      "</th><th "
      "class=\"number\">Latest total</th><th>Latest band</th><th class=\"number\">Change</th>"
      "<th class=\"number\">Days since latest</th><th>Why</th></tr></thead>\n<tbody>\n";
  // The list holds positions in caseload.rows, already in the order to show, so the rows must not
  // be reordered after the list is made.
  for (const std::size_t i : caseload.call) {
    const client_row& client = caseload.rows[i];
    page += "<tr><td class=\"" + name_class(client.first_name, client.last_name) + "\">" +
            isolated(client.first_name) + " " + isolated(client.last_name) + "</td>" +
            labelled(cell(std::to_string(client.latest_total), true), "Latest total") +
            labelled(band_cell(client.latest_band), "Latest band") +
            labelled(client_change_cell(client.change), "Change") +
            labelled(cell(days_text(client), true), "Days since latest") +
            labelled(cell(html_escaped(attention_text(client))), "Why") + "</tr>\n";
    // Flushing between rows keeps a long caseload from piling up in memory. `page` is used again
    // afterwards, so the buffer has to remain the same string.
    context.out.flush_when_full();
  }
  page += "</tbody>\n</table>\n</div>\n";
}

// A client's names in one cell, each kept whole; a record with no name by its place.
std::string names_cell(const page_context& context, const client_row& client) {
  // This test comes first, so a record with no name is shown by its label even when the page gives
  // client ids.
  if (!client.unnamed.empty())
    return "<td class=\"name\">" + isolated(client_label(client)) + "</td>";
  // With client ids the cell is made from first_name alone, and the last name is not looked at.
  if (context.hidden) return name_cell(client.first_name);
  return "<td class=\"" + name_class(client.first_name, client.last_name) +
         "\"><span class=\"given\">" + isolated(client.first_name) +
         "</span> <span class=\"family\">" + isolated(client.last_name) + "</span></td>";
}

// A total and the date it was given, in one cell: the total first.
std::string reading_cell(std::int32_t total, std::string_view date) {
  // The total is a number and needs no escaping; the date is text from the record, so it goes
  // through isolated.
  return "<td class=\"reading\"><span class=\"total\">" + std::to_string(total) +
         "</span> <span class=\"date\">" + isolated(date) + "</span></td>";
}

// A list of clients who have gone, one row each: the lost to follow-up, those
// to review for closure, those who ended well. `rule`: its heading sentence.
void append_gone(const page_context& context, const ::caseload& caseload,
                 const std::vector<std::size_t>& list, std::string_view title,
                 const std::string& rule) {
  // An empty list leaves out the heading as well, unlike the section of clients to call.
  if (list.empty()) return;
  std::string& page = context.out.text();
  // The title goes unescaped into both the heading and the aria-label attribute, so it must be
  // plain words with no markup or quotes. The rule is escaped here and gets its full stop here, so
  // it is passed without one.
  page += "<h2>" + std::string(title) + "</h2>\n<p class=\"note\">" + html_escaped(rule) +
          ".</p>\n<div class=\"wide\" tabindex=\"0\" role=\"region\" aria-label=\"" +
          std::string(title) + "\">\n<table class=\"gone\">\n<thead><tr><th>" +
          std::string(context.hidden ? "Client id" : "Client") +
          "</th><th class=\"number\">Latest total</th><th>Latest date</th><th "
          "class=\"number\">Days since latest</th></tr></thead>\n<tbody>\n";
  // As in the call list, each entry is a position in caseload.rows.
  for (const std::size_t i : list) {
    const client_row& client = caseload.rows[i];
    page += "<tr><td class=\"" + name_class(client.first_name, client.last_name) + "\">" +
            isolated(client.first_name) + " " + isolated(client.last_name) + "</td>" +
            labelled(cell(std::to_string(client.latest_total), true), "Latest total") +
            labelled(date_cell(client.latest_date, false), "Latest date") +
            labelled(cell(days_text(client), true), "Days since latest") + "</tr>\n";
    context.out.flush_when_full();
  }
  page += "</tbody>\n</table>\n</div>\n";
}

// Every list of those who have gone, in the order the text gives them.
void append_all_gone(const page_context& context, const ::caseload& caseload) {
  append_gone(context, caseload, caseload.lost, "Lost to follow-up while distressed",
              lost_rule_text(caseload));
  append_gone(context, caseload, caseload.closure, "To review for closure",
              closure_rule_text(caseload));
  // The other two lists come ready made, but those who ended well are only flagged on their rows,
  // so their positions are gathered here in row order: flags on rows 1 and 3 give {1, 3}.
  std::vector<std::size_t> ended;
  for (std::size_t i = 0; i < caseload.rows.size(); ++i) {
    if (caseload.rows[i].ended) ended.push_back(i);
  }
  append_gone(context, caseload, ended, "Ended well", ended_rule_text(caseload));
}

// The service's outcomes, as outcome reports give them.
void append_outcomes(const page_context& context, const ::caseload& caseload) {
  const service_summary& sum = caseload.summary;
  std::string& page = context.out.text();
  page += "<h2>Outcomes</h2>\n";
  // With no one followed there is nothing to take shares of, so a sentence replaces the table.
  if (sum.followed == 0) {
    std::string text = outcomes_text(caseload);
    // This overwrites the first letter to make it a capital, so outcomes_text must not be empty
    // and must begin with "n" in this case, and with "o" in the other branch. A change to its
    // wording has to be matched here.
    text[0] = 'N';
    page += "<p>" + html_escaped(text) + ".</p>\n";
  } else {
    std::string caption = outcomes_text(caseload);
    caption[0] = 'O';
    page += "<table class=\"outcomes\">\n<caption>" + html_escaped(caption) +
            "</caption>\n"
            "<thead><tr><th>Outcome</th><th class=\"number\">Episodes</th><th "
            "class=\"number\">Share</th></tr></thead>\n<tbody>\n";
    // The shares have the same order as sum.by_class, so one index serves both.
    const std::vector<std::uint64_t> shares = outcome_shares(sum);
    for (const change_class_words& words : change_class_table) {
      // The row order comes from the table of words while the counts are found by class, so the
      // two orders need not agree.
      const std::size_t i = class_index(words.kind);
      page += "<tr><td class=\"outcome\">" + std::string(words.sentence) + "</td>" +
              cell(std::to_string(sum.by_class[i]), true) +
              cell(std::to_string(shares[i]) + "%", true) + "</tr>\n";
    }
    page += "</tbody>\n</table>\n";
  }
  // Shown after either branch, since assessments can go unjudged whether or not anyone was
  // followed.
  if (const std::string unjudged = unjudged_text(caseload); !unjudged.empty()) {
    page += "<p>" + html_escaped(unjudged) + "</p>\n";
  }
  page += "<p class=\"note\">" + change_rule_text(caseload.rule) + "</p>\n";
}

}  // namespace

// Writes a complete page by itself, in place of write_caseload_page and not as a part of it. The
// folder's name is made fit for the page before the span is put round it, as the finished sentence
// is added with its markup intact; an empty folder passes an empty string, with no empty span.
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

// Writes the page from top to bottom in one pass: the sections between the header and the closing
// main tag each append to the same buffer, and parts already flushed cannot be changed later.
void write_caseload_page(const page_context& context, const ::caseload& caseload) {
  const std::pmr::vector<client_row>& clients = caseload.rows;
  std::string& page = context.out.text();
  page += page_start("K10 caseload");
  // Only a count of exactly 1 takes the singular, so an empty caseload reads "0 clients".
  page += "<header>\n<h1>K10 caseload</h1>\n<p class=\"meta\">From <span class=\"file-name\">" +
          isolated(caseload.file) + "</span>, " + std::to_string(clients.size()) +
          (clients.size() == 1 ? " client" : " clients") + ", as of " + caseload.as_of.iso() + "." +
          caseload_dates_note(caseload) + " " + context.made_sentence() +
          "</p>\n</header>\n<main>\n";
  append_attention(context, caseload);
  append_all_gone(context, caseload);
  // Kept in a variable because the space before the note is added only when there is a note.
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
  // Rows appear in the order they are stored, which is the order that the sentence above the table
  // states.
  for (const client_row& client : clients) {
    // The episode is named under the count only from the second one on: 5 assessments in episode 2
    // give a 5 with a small line below, in episode 1 just the 5.
    page += "<tr>" + names_cell(context, client) +
            cell(std::to_string(client.count) +
                     (client.episode > 1
                          ? "<br><span class=\"note\">" + episode_column(client.episode) + "</span>"
                          : std::string()),
                 true) +
            reading_cell(client.first_total, client.first_date) +
            reading_cell(client.latest_total, client.latest_date) + band_cell(client.latest_band) +
            client_change_cell(client.change) + "<td class=\"outcome\">" +
            (client.outcome ? std::string(change_class_name(*client.outcome)) : "") + "</td>" +
            cell(client.days_since_latest ? std::to_string(*client.days_since_latest) : "", true) +
            "</tr>\n";
    context.out.flush_when_full();
  }
  page += "</tbody>\n</table>\n</div>\n";
  // The outcomes add their own heading and table, so the client table and its wrapper must be
  // closed before this.
  append_outcomes(context, caseload);
  page += "</main>\n" + notes(false);
  page.append(page_end);
}
