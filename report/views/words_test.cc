// Every entry of every word table, walked through every format: a small report
// in which the entry shows, rendered as text, CSV, JSON and HTML, must carry
// the entry's code (CSV, JSON) and its column word or sentence (text, HTML).
// A format that spells a word of its own, or leaves one out, fails here.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "report/views/renderer.h"
#include "report/views/views.h"

namespace {

// Builds small sets of records for one client, runs them through a view and a renderer into a
// string, and searches that string for the words of the tables. A test gets its records from
// ann_lee, then calls history_in, caseload_in or records_in, which let a date_reading see the
// dates, pair a renderer with a view, and hand both to feed. Nothing is shared between runs but a
// few constants, so each call starts from an empty output. The expected words come from the
// tables, while the markup and spacing around them are spelled out in the tests.
enum class format { text, csv, json, html };
// The tests loop over this array, not over the enum, so a format added to the enum must be added
// here too or it goes untested.
constexpr format every_format[] = {format::text, format::csv, format::json, format::html};

// Used in SCOPED_TRACE, so that a failure inside the loops says which format it came from.
const char* format_name(format f) {
  switch (f) {
    case format::text:
      return "text";
    case format::csv:
      return "CSV";
    case format::json:
      return "JSON";
    case format::html:
      return "HTML";
  }
  // Reached only by a value outside the enum; the function still has to return something.
  return "";
}

// The renderer writes to `out`, which the caller owns and must keep alive as long as the renderer.
std::unique_ptr<renderer> make_format(format f, report_output& out) {
  switch (f) {
    case format::text:
      return make_text_renderer(out, false);
    case format::csv:
      return make_csv_renderer(out, false, false);
    case format::json:
      return make_json_renderer(out, false, false);
    // HTML leaves the switch for the return below it, so that the function ends in a return
    // whatever the value.
    case format::html:
      break;
  }
  // A fixed time, on the same day as `as_of`, keeps the page the same whenever the test runs.
  return make_html_renderer(out, "2026-12-14 10:00", false);
}

// One of Ann Lee's assessments, with the total given and every answer alike.
struct assessment_given {
  // Written day first, as seen_dates reads it: "01/10/2026" is 1 October. It may also be text that
  // is no date.
  std::string date;
  // Stored as given, so it may lie off the scale, as 60 does.
  std::int32_t total;
};

// Numbers the records from 1 in the order given, which is also the order they are fed in and so
// the order of the rows the tests look up.
std::vector<stored_record> ann_lee(const std::vector<assessment_given>& given) {
  std::vector<stored_record> records;
  for (const assessment_given& one : given) {
    stored_record record;
    record.number = records.size() + 1;
    record.fields.first_name = "Ann";
    record.fields.last_name = "Lee";
    record.fields.todays_date = one.date;
    // Whole division, so the answers add up to the total only for multiples of ten: 30 gives ten
    // answers of 3, but 25 gives ten of 2. A test that depends on single answers must set them
    // itself.
    record.fields.answers.fill(one.total / 10);
    record.fields.total = one.total;
    // The band follows from the total alone, not from the answers above.
    record.band = classify_total(one.total);
    records.push_back(record);
  }
  return records;
}

// This and `one_file` are named constants because a view keeps references to them; the overloads
// that take temporaries are deleted.
const std::string file_name = "k10.txt";
const std::vector<std::string> one_file = {file_name};
// Later than the dates given to the caseload tests, the latest of which is 1 December 2026. Moving
// it changes how long ago a client was last seen, and with that which attention reasons apply.
const calendar_day as_of{2026, 12, 14};

// The records fed to a view as a report feeds them; `voided` by `mark`.
void feed(view& shown, const date_reading& dates, const std::vector<stored_record>& records,
          const std::vector<stored_record>& voided = {}, const void_mark* mark = nullptr) {
  // A view is started once, given its records, then ended. The voided ones come after all the
  // others here, whatever their dates.
  shown.start();
  for (const stored_record& record : records) {
    shown.add(record, nullptr, dates.day(record.fields.todays_date), 0);
  }
  for (const stored_record& record : voided) {
    // `mark` is dereferenced for each voided record, so it may be null only when `voided` is
    // empty, as the defaults have it.
    shown.add_voided(record, dates.day(record.fields.todays_date), 0, *mark);
  }
  shown.end();
}

// Must run over the records before feed asks for their days. Day first settles dates such as
// "01/11/2026", which could be read either way.
date_reading seen_dates(const std::vector<stored_record>& records) {
  date_reading dates(date_order::day_first);
  for (const stored_record& record : records) dates.see(record.fields.todays_date);
  return dates;
}

// Ann Lee's history in format `f`.
std::string history_in(format f, const std::vector<stored_record>& records,
                       const std::vector<stored_record>& voided = {},
                       const void_mark* mark = nullptr) {
  // The order of these locals matters: the view refers to the renderer and the dates, the renderer
  // to `out`, and `out` to `text`. They are destroyed in reverse, so none outlives what it uses.
  std::ostringstream text;
  report_output out(text);
  const std::unique_ptr<renderer> shown = make_format(f, out);
  const date_reading dates = seen_dates(records);
  report_options options;
  options.first_name = "Ann";
  options.last_name = "Lee";
  // make_format returns the common base; the cast to a reference throws std::bad_cast if the
  // format cannot render a history, which fails the test.
  const std::unique_ptr<view> history = make_history_view(dynamic_cast<history_renderer&>(*shown),
                                                          dates, file_name, one_file, options);
  feed(*history, dates, records, voided, mark);
  // Flushed before the string is read, so that nothing `out` still holds is missing from it.
  out.flush();
  return text.str();
}

// The caseload of these records in format `f`.
std::string caseload_in(format f, const std::vector<stored_record>& records) {
  std::ostringstream text;
  report_output out(text);
  const std::unique_ptr<renderer> shown = make_format(f, out);
  const date_reading dates = seen_dates(records);
  const std::unique_ptr<view> caseload =
      make_caseload_view(dynamic_cast<caseload_renderer&>(*shown), dates, file_name, one_file,
                         report_options{}, as_of);
  feed(*caseload, dates, records);
  out.flush();
  return text.str();
}

// The records with voided ones too, as CSV and JSON list them for a program.
std::string records_in(format f, const std::vector<stored_record>& records,
                       const std::vector<stored_record>& voided, const void_mark& mark) {
  std::ostringstream text;
  report_output out(text);
  const std::unique_ptr<renderer> shown = make_format(f, out);
  const date_reading dates = seen_dates(records);
  // The last argument asks for the voided assessments too; without it the view would not list
  // them.
  const std::unique_ptr<view> table =
      make_records_view(dynamic_cast<table_renderer&>(*shown), one_file, true);
  feed(*table, dates, records, voided, &mark);
  out.flush();
  return text.str();
}

// The cell of `column` in data line `line` (from 1) of a CSV text whose cells
// hold no comma or quote.
std::string csv_cell(const std::string& csv, std::size_t line, const std::string& column) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(csv);
  for (std::string row; std::getline(lines, row);) {
    // With CRLF line ends getline leaves the '\r', which would otherwise stick to the last cell
    // and to the last column's name.
    if (!row.empty() && row.back() == '\r') row.pop_back();
    // Starts with one empty cell and adds one at each comma, so empty cells keep their place:
    // "a,,b" gives "a", "" and "b".
    std::vector<std::string> cells(1);
    for (char c : row) {
      if (c == ',') {
        cells.emplace_back();
      } else {
        cells.back().push_back(c);
      }
    }
    rows.push_back(cells);
  }
  // Also catches an empty text, before rows[0] is read below.
  if (line >= rows.size()) return "(no line " + std::to_string(line) + ")";
  for (std::size_t i = 0; i < rows[0].size(); ++i) {
    if (rows[0][i] == column) return i < rows[line].size() ? rows[line][i] : "(short line)";
  }
  return "(no column " + column + ")";
}

// The line (from 1) of a JSON Lines text.
std::string json_line(const std::string& json, std::size_t line) {
  std::istringstream lines(json);
  std::string row;
  // The loop needs no body: each getline overwrites `row`, so the last line read remains. Asking
  // for a line past the end of a text that ends in a newline gives an empty string, as the failed
  // read clears it.
  for (std::size_t i = 0; i < line && std::getline(lines, row); ++i) {
  }
  return row;
}

// Only adds the quotes and escapes nothing, so it suits words without quotes, backslashes or
// control characters.
std::string json_text(std::string_view text) { return "\"" + std::string(text) + "\""; }

// A plain substring search: callers add the spaces, tags or quotes around a word so that it is not
// found inside another one.
bool has(const std::string& shown, std::string_view words) {
  return shown.find(words) != std::string::npos;
}

// Each outcome: in a client's history (the latest row's class) and in the
// caseload (the client's outcome and the service summary).
TEST(Words, EveryOutcomeShowsInEveryFormat) {
  for (const change_class_words& words : change_class_table) {
    // From a first total of 30, a fall to 20 is the improvement and a rise to 40 the
    // deterioration; any other class gets 30 again, no change.
    const std::int32_t latest = words.kind == change_class::improvement     ? 20
                                : words.kind == change_class::deterioration ? 40
                                                                            : 30;
    const std::vector<stored_record> records =
        ann_lee({{"01/10/2026", 30}, {"01/11/2026", latest}});
    for (const format f : every_format) {
      SCOPED_TRACE(std::string(format_name(f)) + " " + std::string(words.code));
      const std::string history = history_in(f, records);
      const std::string caseload = caseload_in(f, records);
      switch (f) {
        case format::csv:
          EXPECT_EQ(csv_cell(history, 2, "change_class"), words.code) << history;
          EXPECT_EQ(csv_cell(caseload, 1, "outcome"), words.code) << caseload;
          break;
        case format::json:
          EXPECT_TRUE(has(json_line(history, 2), "\"change_class\":" + json_text(words.code)))
              << history;
          EXPECT_TRUE(has(caseload, "\"outcome\":" + json_text(words.code))) << caseload;
          break;
        case format::text:
          EXPECT_TRUE(has(history, " " + std::string(words.column) + "\n")) << history;
          // The client's row, and the summary's line of the class.
          EXPECT_TRUE(has(caseload, " " + std::string(words.column) + " ")) << caseload;
          EXPECT_TRUE(has(caseload, "\n  " + std::string(words.column) + " ")) << caseload;
          break;
        case format::html:
          EXPECT_TRUE(has(history, "<strong>" + std::string(words.sentence) + "</strong>"))
              << history;
          // The summary's count is 1, as Ann Lee is the only client.
          EXPECT_TRUE(has(caseload, "<td class=\"outcome\">" + std::string(words.sentence) +
                                        "</td><td class=\"number\">1</td>"))
              << caseload;
          break;
      }
    }
  }
}

// Each band, a total of 60 for the band beyond the scale.
TEST(Words, EveryBandShowsInEveryFormat) {
  for (const band_row& band : band_table) {
    // A band's highest total also tests its upper edge.
    const std::int32_t total = band.band == score_band::out_of_range ? 60 : band.highest;
    const std::vector<stored_record> records = ann_lee({{"01/10/2026", total}});
    // Stops the test if the total falls in another band, since the checks below would then look
    // for the wrong words.
    ASSERT_EQ(records[0].band, band.band);
    for (const format f : every_format) {
      SCOPED_TRACE(std::string(format_name(f)) + " " + std::string(band.name));
      const std::string history = history_in(f, records);
      const std::string caseload = caseload_in(f, records);
      switch (f) {
        case format::csv:
          EXPECT_EQ(csv_cell(history, 1, "band"), band.name) << history;
          EXPECT_EQ(csv_cell(caseload, 1, "latest_band"), band.name) << caseload;
          break;
        case format::json:
          EXPECT_TRUE(has(history, "\"band\":" + json_text(band.name))) << history;
          EXPECT_TRUE(has(caseload, "\"latest_band\":" + json_text(band.name))) << caseload;
          break;
        case format::text:
          EXPECT_TRUE(has(history, " " + std::to_string(total) + " " + std::string(band.shown)))
              << history;
          EXPECT_TRUE(has(caseload, " " + std::to_string(total) + " " + std::string(band.shown)))
              << caseload;
          break;
        case format::html:
          EXPECT_TRUE(has(history, "<td class=\"band\">" + std::string(band.shown) + "</td>"))
              << history;
          EXPECT_TRUE(has(caseload, "<td class=\"band\">" + std::string(band.shown) + "</td>"))
              << caseload;
          break;
      }
    }
  }
}

// Each reason a client needs attention, alone.
TEST(Words, EveryAttentionReasonShowsInEveryFormat) {
  for (const attention_words& words : attention_table) {
    std::vector<stored_record> records;
    switch (words.reason) {
      case severe_latest:
        // Thirteen days before `as_of`, so that the client counts as recently seen; the cases
        // below that end on 1 December do so too.
        records = ann_lee({{"01/12/2026", 40}});
        break;
      case deteriorated:
        // Up 8 from the first total to the latest.
        records = ann_lee({{"01/11/2026", 12}, {"01/12/2026", 20}});
        break;
      case rose:  // 6 up on the one before, 4 down on the first
        records = ann_lee({{"01/10/2026", 30}, {"01/11/2026", 20}, {"01/12/2026", 26}});
        break;
      case returned:  // ended at 14, back at 28
        // From 1 February to 1 December is ten months, long enough for the December assessment to
        // open a new episode.
        records = ann_lee({{"01/01/2026", 14}, {"01/02/2026", 14}, {"01/12/2026", 28}});
        break;
      case k6_serious:  // the K6's six answers 4, the others 1: a K6 of 18 and a total of 28
        records = ann_lee({{"01/12/2026", 28}});
        // Replaces the ten answers of 2 that ann_lee gives for 28. Six 4s and four 1s still add up
        // to 28, so the total and its band stay right; the K6 counts each answer from 0, so six 4s
        // make 6 × 3 = 18.
        records[0].fields.answers = {1, 4, 1, 4, 4, 1, 1, 4, 4, 4};
        break;
      case not_seen:
        // 196 days before `as_of`. The closure case has the same total a year earlier, 561 days
        // before, so only the time away tells the two apart.
        records = ann_lee({{"01/06/2026", 25}});
        break;
      case closure:
        records = ann_lee({{"01/06/2025", 25}});
        break;
    }
    // The lists of those who have gone show no reason in words: their
    // heading says it.
    const bool gone = (words.reason & call_reasons) == 0;
    // A reason added outside call_reasons needs its heading here, as the text and HTML checks look
    // for it by this title.
    const std::string list = words.reason == not_seen  ? "Lost to follow-up while distressed"
                             : words.reason == closure ? "To review for closure"
                                                       : "";
    for (const format f : every_format) {
      SCOPED_TRACE(std::string(format_name(f)) + " " + std::string(words.code));
      const std::string caseload = caseload_in(f, records);
      switch (f) {
        case format::csv:
          // The whole cell must equal the one code, which is why each set of records above is
          // chosen to give its reason alone.
          EXPECT_EQ(csv_cell(caseload, 1, "attention"), words.code) << caseload;
          break;
        case format::json:
          EXPECT_TRUE(has(caseload, "\"attention\":" + json_text(words.code))) << caseload;
          break;
        case format::text:
          if (gone) {
            EXPECT_TRUE(has(caseload, "\n" + list + ": 1 client ")) << caseload;
          } else {
            EXPECT_TRUE(has(caseload, "\n  " + std::string(words.sentence))) << caseload;
          }
          break;
        case format::html:
          if (gone) {
            EXPECT_TRUE(has(caseload, "<h2>" + list + "</h2>")) << caseload;
          } else {
            EXPECT_TRUE(has(caseload, "<td data-label=\"Why\">" + std::string(words.sentence)))
                << caseload;
          }
          break;
      }
    }
  }
}

// An episode: a client back after more than the gap has two.
TEST(Words, TheEpisodeShowsInEveryFormat) {
  // The first two are 31 days apart; then 242 days pass until 1 October, which starts the second
  // episode. Rows 1 and 2 are thus in episode 1, rows 3 and 4 in episode 2.
  const std::vector<stored_record> records =
      ann_lee({{"01/01/2026", 30}, {"01/02/2026", 25}, {"01/10/2026", 28}, {"01/11/2026", 20}});
  for (const format f : every_format) {
    SCOPED_TRACE(format_name(f));
    const std::string history = history_in(f, records);
    const std::string caseload = caseload_in(f, records);
    const std::string key = std::string(episode_table.code);
    switch (f) {
      case format::csv:
        EXPECT_EQ(csv_cell(history, 1, key), "1") << history;
        EXPECT_EQ(csv_cell(history, 4, key), "2") << history;
        EXPECT_EQ(csv_cell(caseload, 1, key), "2") << caseload;
        break;
      case format::json:
        // The episode is a JSON number, so no quote follows the colon.
        EXPECT_TRUE(has(json_line(history, 4), json_text(key) + ":2")) << history;
        EXPECT_TRUE(has(caseload, json_text(key) + ":2")) << caseload;
        break;
      case format::text:
        EXPECT_TRUE(has(history, episode_sentence(1, 2) + "\n")) << history;
        // Only the last episode is introduced as the current one; the earlier one's line ends
        // right after its sentence.
        EXPECT_TRUE(has(history, episode_sentence(2, 2) + ", the current one: ")) << history;
        break;
      case format::html:
        EXPECT_TRUE(has(history, "\">" + episode_sentence(2, 2) + "</td></tr>")) << history;
        EXPECT_TRUE(has(history, episode_sentence(1, 2) + ": First total")) << history;
        EXPECT_TRUE(has(caseload, ">" + episode_column(2) + "</span>")) << caseload;
        break;
    }
  }
}

// Each part of a void: in a history as a note, in CSV and JSON as a column of
// the records listed with voided ones.
TEST(Words, EveryPartOfAVoidShowsInEveryFormat) {
  const std::vector<stored_record> records = ann_lee({{"01/10/2026", 30}});
  std::vector<stored_record> voided = ann_lee({{"02/10/2026", 40}});
  // ann_lee numbers each list from 1, so the voided record is renumbered to follow the one before
  // it.
  voided[0].number = 2;
  void_mark mark;
  mark.at = "2026-12-14T18:30:05+01:00";
  mark.by = "anna";
  mark.reason = "entered twice";
  // In the order of void_table, as the loop uses one index for both. The time is cut to its date,
  // the part that stays the same whether a report shows the stored form or the shorter one.
  const std::string values[] = {"2026-12-14", mark.by, mark.reason};
  for (std::size_t i = 0; i < void_table.size(); ++i) {
    const void_words& words = void_table[i];
    for (const format f : every_format) {
      SCOPED_TRACE(std::string(format_name(f)) + " " + std::string(words.code));
      const std::string code = std::string(words.code);
      switch (f) {
        case format::csv: {
          const std::string listed = records_in(f, records, voided, mark);
          // The assessment that was not voided leaves the column empty, while JSON gives null.
          EXPECT_EQ(csv_cell(listed, 1, code), "") << listed;
          // Compares only the start of the cell, so the time may follow the date.
          EXPECT_EQ(csv_cell(listed, 2, code).substr(0, values[i].size()), values[i]) << listed;
          break;
        }
        case format::json: {
          const std::string listed = records_in(f, records, voided, mark);
          EXPECT_TRUE(has(json_line(listed, 1), json_text(code) + ":null")) << listed;
          // The closing quote is left off for the same reason: the stored time goes on after the
          // date.
          EXPECT_TRUE(has(json_line(listed, 2), json_text(code) + ":\"" + values[i])) << listed;
          break;
        }
        case format::text:
        case format::html: {
          const std::string history = history_in(f, records, voided, &mark);
          EXPECT_TRUE(has(history, voided_heading)) << history;
          // Sentence word and value together: "voided 2026-12-14", "by anna" and ": entered
          // twice".
          EXPECT_TRUE(has(history, std::string(words.sentence) + " " + values[i])) << history;
          break;
        }
      }
    }
  }
}

// A date that does not read as a day among dates that do.
TEST(Words, AnUnreadDateShowsInEveryFormat) {
  const std::vector<stored_record> records =
      ann_lee({{"01/10/2026", 30}, {"March2026", 22}, {"01/11/2026", 20}});
  for (const format f : every_format) {
    SCOPED_TRACE(format_name(f));
    const std::string history = history_in(f, records);
    switch (f) {
      case format::csv:
        // The date is kept as it was written; only the column for the day shows that it could not
        // be read.
        EXPECT_EQ(csv_cell(history, 2, "date"), "March2026") << history;
        EXPECT_EQ(csv_cell(history, 2, "iso_date"), unread_date.code) << history;
        break;
      case format::json:
        // JSON says it with null, where CSV carries the code.
        EXPECT_TRUE(has(json_line(history, 2), "\"iso_date\":null")) << history;
        break;
      case format::text:
        // The word ends the row, in the place of the outcome; the count of such dates is a
        // separate sentence.
        EXPECT_TRUE(has(history, " " + std::string(unread_date.column) + "\n")) << history;
        EXPECT_TRUE(has(history, "1 date does " + std::string(unread_date.sentence))) << history;
        break;
      case format::html:
        EXPECT_TRUE(has(history, "March2026</bdi><br><span class=\"note\">" +
                                     std::string(unread_date.sentence) + "</span>"))
            << history;
        break;
    }
  }
}

}  // namespace
