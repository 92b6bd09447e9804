/*
 * Turns a client's voided assessments into a block of text or an HTML section, with one entry per
 * row of `history.voided`. Both layouts take their sentence from void_note, which takes its time
 * from shown_void_time, so `hidden` trims the two alike. The note is built raw, and each layout
 * converts it for its own medium.
 */
#include "report/views/voided.h"

#include "report/views/safe_text.h"

std::string shown_void_time(const void_mark& mark, bool hidden) {
  // "2026-12-14T18:30:05+01:00"
  if (hidden) return mark.at.substr(0, 10);
  // Positions follow the stored form: 11 to 15 hold 18:30 and 19 onward holds +01:00, so the
  // seconds drop out. A mark shorter than 19 characters makes substr throw std::out_of_range.
  return mark.at.substr(0, 10) + " " + mark.at.substr(11, 5) + " " + mark.at.substr(19);
}

std::string void_note(const void_mark& mark, bool hidden) {
  std::string note = std::string(void_at_words.sentence) + " " + shown_void_time(mark, hidden);
  if (!hidden) {
    note.append(" ").append(void_by_words.sentence).append(" ").append(mark.by);
    // The word here is a colon, so no space goes before it: "by anna: entered twice".
    note.append(void_reason_words.sentence).append(" ").append(mark.reason);
  }
  return note;
}

std::string voided_text(const client_history& history, bool hidden) {
  if (history.voided.empty()) return std::string();
  std::string text = "\n" + std::string(voided_heading) + ", and left out of this history:\n";
  for (const assessment_row& row : history.voided) {
    const stored_record& record = *row.record;
    text += "  record " + std::to_string(record.number) + " " +
            printable(record.fields.todays_date) + " total " + std::to_string(record.fields.total) +
            " " + std::string(shown_band(record.band));
    if (history.several_sources) text += " in " + printable(row.source);
    // The name and reason are still raw in the note, so printable takes it whole.
    text += "\n    " + printable(void_note(*row.voided, hidden)) + "\n";
  }
  return text;
}

std::string voided_html(const client_history& history, bool hidden) {
  if (history.voided.empty()) return std::string();
  std::string page =
      "<section class=\"voided\" aria-label=\"Voided assessments\">\n"
      "<h2>" +
      std::string(voided_heading) +
      "</h2>\n<p class=\"note\">Left out of the chart, the changes and the outcome.</p>\n<ul>\n";
  for (const assessment_row& row : history.voided) {
    const stored_record& record = *row.record;
    page += "<li><del>Record " + std::to_string(record.number) + ", <bdi>" +
            html_escaped(record.fields.todays_date) + "</bdi>, total " +
            std::to_string(record.fields.total) + " (" + html_escaped(shown_band(record.band)) +
            ")</del>";
    if (history.several_sources) page += " in <bdi>" + html_escaped(row.source) + "</bdi>";
    page += ": <bdi>" + html_escaped(void_note(*row.voided, hidden)) + "</bdi></li>\n";
  }
  page += "</ul>\n</section>\n";
  return page;
}
