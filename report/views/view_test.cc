// The views and the formats on rows made here, with no file to read.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "report/views/renderer.h"
#include "report/views/views.h"

namespace {

stored_record stored(std::uint64_t number, const std::string& first, const std::string& last,
                     const std::string& date, std::int32_t answer) {
  stored_record record;
  record.number = number;
  record.fields.first_name = first;
  record.fields.last_name = last;
  record.fields.todays_date = date;
  record.fields.answers.fill(answer);
  record.fields.total = 10 * answer;
  record.band = classify_total(record.fields.total);
  return record;
}

// What a view handed over, kept past the call.
struct seen_row {
  std::uint64_t number;
  std::string day;  // YYYY-MM-DD, or empty
  std::optional<std::int64_t> change_from_previous;
  std::optional<std::int64_t> change_from_first;
  std::optional<change_class> class_from_first;
  bool date_unread;
  bool entered_late;
  std::optional<std::int64_t> days_since_previous;
};

seen_row seen(const assessment_row& row) {
  return {row.record->number,    row.day ? row.day->iso() : "", row.change_from_previous,
          row.change_from_first, row.class_from_first,          row.date_unread,
          row.entered_late,      row.days_since_previous};
}

class recording_renderer : public table_renderer,
                           public history_renderer,
                           public caseload_renderer {
 public:
  void table_start() override { started = true; }
  void table_row(const assessment_row& row) override { rows.push_back(seen(row)); }
  void history(const client_history& history) override {
    for (const assessment_row& row : history.rows) rows.push_back(seen(row));
    names = std::string(history.first_name) + " " + std::string(history.last_name);
    by_date = history.by_date;
    order_differs = history.order_differs;
  }
  void caseload(const ::caseload& caseload) override {
    clients = caseload.rows;
    attention = caseload.call;
    lost = caseload.lost;
    closure = caseload.closure;
    summary = caseload.summary;
  }

  bool started = false;
  std::vector<seen_row> rows;
  std::string names;
  bool by_date = false;
  bool order_differs = false;
  std::pmr::vector<client_row> clients;
  std::vector<std::size_t> attention;  // the clients to call
  std::vector<std::size_t> lost;
  std::vector<std::size_t> closure;
  service_summary summary;
};

const std::string file_name = "k10.txt";
const std::vector<std::string> one_file = {file_name};

// Hands the records over as a report does, each with its day in `order`;
// `numbered`: with its names and date numbered, as the reading numbers them
// when the view sees the names read.
void feed(view& shown, const std::vector<stored_record>& records,
          std::optional<date_order> order = std::nullopt, bool numbered = false) {
  std::map<std::string, std::uint32_t> names;
  std::map<std::string, std::uint32_t> dates;
  const auto number = [](std::map<std::string, std::uint32_t>* numbers, const std::string& text) {
    return numbers->emplace(text, static_cast<std::uint32_t>(numbers->size())).first->second;
  };
  shown.start();
  for (const stored_record& record : records) {
    const assessment& fields = record.fields;
    const record_texts texts = {number(&names, fields.first_name), number(&names, fields.last_name),
                                number(&dates, fields.todays_date)};
    shown.add(record, numbered ? &texts : nullptr, day_of(fields.todays_date, order), 0);
  }
  shown.end();
}

TEST(Views, TheTableFollowsEachClientThroughTheFile) {
  recording_renderer out;
  const std::unique_ptr<view> table = make_table_view(out);
  feed(*table, {stored(1, "Ann", "Lee", "x", 2), stored(2, "Bob", "Ray", "x", 3),
                stored(3, "ANN", "lee", "x", 3), stored(4, "Ann", "Lee", "x", 1)});
  ASSERT_EQ(out.rows.size(), 4u);
  EXPECT_TRUE(out.started);
  EXPECT_EQ(out.rows[0].change_from_previous, std::nullopt);
  EXPECT_EQ(out.rows[1].change_from_previous, std::nullopt);
  EXPECT_EQ(out.rows[2].change_from_previous, 10);
  EXPECT_EQ(out.rows[3].change_from_previous, -20);
}

// A record dated before the client's latest so far was entered late: its
// change is left out rather than taken against a later date.
TEST(Views, TheTableTakesChangesByDateAndNamesLateEntries) {
  recording_renderer out;
  const std::unique_ptr<view> table = make_table_view(out);
  feed(*table,
       {stored(1, "Ann", "Lee", "01/01/2026", 2), stored(2, "Ann", "Lee", "01/03/2026", 3),
        stored(3, "Ann", "Lee", "01/02/2026", 4), stored(4, "Ann", "Lee", "01/04/2026", 1),
        stored(5, "Ann", "Lee", "06/15/2026", 2), stored(6, "Ann", "Lee", "01/04/2026", 2)},
       date_order::day_first);
  ASSERT_EQ(out.rows.size(), 6u);
  EXPECT_EQ(out.rows[1].change_from_previous, 10);
  EXPECT_TRUE(out.rows[2].entered_late);
  EXPECT_EQ(out.rows[2].change_from_previous, std::nullopt);
  EXPECT_EQ(out.rows[3].change_from_previous, -20);  // from record 2, the latest by date
  EXPECT_FALSE(out.rows[3].entered_late);
  EXPECT_EQ(out.rows[4].change_from_previous, std::nullopt);  // no day among days
  EXPECT_EQ(out.rows[5].change_from_previous, 10);            // the same day is not late
}

TEST(Views, TheRecordsCarryTheirDays) {
  recording_renderer out;
  const std::unique_ptr<view> records = make_records_view(out, one_file);
  feed(*records, {stored(1, "Ann", "Lee", "05/01/2026", 2), stored(2, "Ann", "Lee", "today", 3)},
       date_order::month_first);
  ASSERT_EQ(out.rows.size(), 2u);
  EXPECT_EQ(out.rows[0].day, "2026-05-01");
  EXPECT_EQ(out.rows[1].day, "");
  EXPECT_EQ(out.rows[1].change_from_previous, std::nullopt);  // records follow no client
}

TEST(Views, AHistoryIsOneClientByDateWithItsChanges) {
  recording_renderer out;
  date_reading dates(date_order::day_first);
  report_options options;
  options.first_name = "ann";
  options.last_name = "LEE";
  const std::unique_ptr<view> history = make_history_view(out, dates, file_name, one_file, options);
  feed(*history,
       {stored(1, "Ann", "Lee", "05/02/2026", 3), stored(2, "Bob", "Ray", "01/01/2026", 1),
        stored(3, "Ann", "Lee", "01/02/2026", 2), stored(4, "Ann", "Lee", "09/02/2026", 4),
        stored(5, "Ann", "Lee", "01/09/2026", 1)});
  EXPECT_EQ(out.names, "Ann Lee");  // as stored, not as asked
  EXPECT_TRUE(out.by_date);
  EXPECT_TRUE(out.order_differs);
  ASSERT_EQ(out.rows.size(), 4u);
  EXPECT_EQ(out.rows[0].number, 3u);
  EXPECT_EQ(out.rows[1].number, 1u);
  EXPECT_EQ(out.rows[2].number, 4u);
  EXPECT_EQ(out.rows[1].change_from_previous, 10);
  EXPECT_EQ(out.rows[2].change_from_previous, 10);
  EXPECT_EQ(out.rows[2].change_from_first, 20);

  EXPECT_EQ(out.rows[1].class_from_first, change_class::deterioration);
  // The days run across the gap that starts a new episode; the change does not.
  const std::optional<std::int64_t> days[] = {std::nullopt, 4, 4, 204};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(out.rows[i].days_since_previous, days[i]) << i;
  EXPECT_EQ(out.rows[3].change_from_previous, std::nullopt);

  recording_renderer nobody;
  options.first_name = "No";
  options.last_name = "Body";
  const std::unique_ptr<view> none = make_history_view(nobody, dates, file_name, one_file, options);
  feed(*none, {stored(1, "Ann", "Lee", "05/02/2026", 3)});
  EXPECT_EQ(nobody.names, "No Body");
  EXPECT_TRUE(nobody.rows.empty());
  EXPECT_FALSE(nobody.by_date);
}

// A date that is no day among days keeps its place in the file, between the
// others by date, and takes no change; the changes run between the others and
// are classified by the rule given.
TEST(Views, AnOddDateKeepsItsPlaceAndTakesNoChange) {
  recording_renderer out;
  date_reading dates(date_order::day_first);
  report_options options;
  options.first_name = "Ann";
  options.last_name = "Lee";
  options.change.points = 8;
  const std::unique_ptr<view> history = make_history_view(out, dates, file_name, one_file, options);
  feed(*history,
       {stored(1, "Ann", "Lee", "05/03/2026", 3), stored(2, "Ann", "Lee", "06/15/2026", 1),
        stored(3, "Ann", "Lee", "01/02/2026", 4), stored(4, "Ann", "Lee", "09/03/2026", 2)});
  ASSERT_EQ(out.rows.size(), 4u);
  const std::uint64_t numbers[] = {3, 2, 1, 4};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(out.rows[i].number, numbers[i]);
  EXPECT_TRUE(out.rows[1].date_unread);
  EXPECT_EQ(out.rows[1].change_from_previous, std::nullopt);
  EXPECT_EQ(out.rows[1].class_from_first, std::nullopt);
  EXPECT_EQ(out.rows[2].change_from_previous, -10);  // from record 3, over the odd one
  EXPECT_EQ(out.rows[2].class_from_first, change_class::improvement);
  EXPECT_EQ(out.rows[3].change_from_first, -20);
  EXPECT_EQ(out.rows[1].days_since_previous, std::nullopt);
  EXPECT_EQ(out.rows[2].days_since_previous, 32);  // from record 3, over the odd one
}

// A view finds a client by the numbers of the names as it does by their
// bytes: spellings that differ only in case are one client, and a record with
// no name is a client of its own.
TEST(Views, NamesFoundByTheirNumbersAreTheClientsTheirBytesFind) {
  const std::vector<stored_record> records = {
      stored(1, "Ann", "Lee", "01/01/2026", 2), stored(2, "Bob", "Ray", "01/01/2026", 1),
      stored(3, "ANN", "lee", "01/02/2026", 3), stored(4, "", "", "01/02/2026", 2),
      stored(5, "Ann", "Lee", "01/03/2026", 4), stored(6, "Bob", "Ray", "01/04/2026", 3),
      stored(7, "", "", "01/04/2026", 1),       stored(8, "Lee", "Ann", "01/04/2026", 1)};
  std::vector<std::string> tables[2];
  std::vector<std::string> caseloads[2];
  for (const bool numbered : {false, true}) {
    recording_renderer table_out;
    const std::unique_ptr<view> table = make_table_view(table_out);
    feed(*table, records, date_order::day_first, numbered);
    for (const seen_row& row : table_out.rows) {
      tables[numbered].push_back(
          std::to_string(row.number) + " " +
          (row.change_from_previous ? std::to_string(*row.change_from_previous) : "-"));
    }
    recording_renderer caseload_out;
    date_reading dates(date_order::day_first);
    const std::unique_ptr<view> caseload = make_caseload_view(
        caseload_out, dates, file_name, one_file, report_options{}, calendar_day{2026, 3, 1});
    feed(*caseload, records, date_order::day_first, numbered);
    for (const client_row& client : caseload_out.clients) {
      caseloads[numbered].push_back(client_label(client) + " " + std::to_string(client.count) +
                                    " " + std::string(client.first_date) + " " +
                                    std::string(client.latest_date) + " " +
                                    (client.change ? std::to_string(*client.change) : "-"));
    }
  }
  EXPECT_EQ(tables[1], tables[0]);
  EXPECT_EQ(tables[0],
            (std::vector<std::string>{"1 -", "2 -", "3 10", "4 -", "5 10", "6 20", "7 -", "8 -"}));
  EXPECT_EQ(caseloads[1], caseloads[0]);
  EXPECT_EQ(caseloads[0].size(), 5u);  // Ann Lee, Bob Ray, Lee Ann and two with no name
}

TEST(Views, TheCaseloadIsARowPerClientByName) {
  recording_renderer out;
  date_reading dates(date_order::day_first);
  const std::unique_ptr<view> caseload = make_caseload_view(
      out, dates, file_name, one_file, report_options{}, calendar_day{2026, 3, 1});
  feed(*caseload,
       {stored(1, "Zoe", "Adams", "05/02/2026", 3), stored(2, "Ann", "Lee", "01/01/2026", 4),
        stored(3, "Zoe", "Adams", "01/02/2026", 2), stored(4, "Al", "Lee", "09/02/2026", 1)});
  ASSERT_EQ(out.clients.size(), 3u);
  EXPECT_EQ(out.clients[0].first_name, "Zoe");
  EXPECT_EQ(out.clients[1].first_name, "Al");
  EXPECT_EQ(out.clients[2].first_name, "Ann");
  const client_row& zoe = out.clients[0];
  EXPECT_EQ(zoe.count, 2u);
  EXPECT_EQ(zoe.first_date, "01/02/2026");
  EXPECT_EQ(zoe.first_total, 20);
  EXPECT_EQ(zoe.latest_date, "05/02/2026");
  EXPECT_EQ(zoe.latest_total, 30);
  EXPECT_EQ(zoe.latest_band, score_band::severe);
  EXPECT_EQ(zoe.change, 10);
  EXPECT_EQ(zoe.outcome, change_class::deterioration);
  EXPECT_EQ(zoe.days_since_latest, 24);
  EXPECT_EQ(out.clients[1].outcome, std::nullopt);  // one assessment
  EXPECT_EQ(out.clients[1].change, std::nullopt);
}

// Who needs attention, worst first, by each reason; every client in the
// order asked for; and the outcomes of those followed.
TEST(Views, TheCaseloadPutsAttentionFirstAndCountsOutcomes) {
  const std::vector<stored_record> records = {
      stored(1, "Ann", "Lee", "01/01/2026", 3), stored(2, "Ann", "Lee", "01/02/2026", 2),
      stored(3, "Bob", "Ray", "01/01/2026", 2), stored(4, "Bob", "Ray", "01/03/2026", 3),
      stored(5, "Cy", "Moe", "02/10/2025", 1),  stored(6, "Di", "Ng", "01/02/2026", 1),
      stored(7, "Di", "Ng", "01/03/2026", 1),   stored(8, "Ed", "Ho", "01/03/2026", 4),
  };
  const struct {
    caseload_order sort;
    std::vector<std::string> firsts;
  } orders[] = {
      {caseload_order::name, {"Ed", "Ann", "Cy", "Di", "Bob"}},
      {caseload_order::latest, {"Ed", "Bob", "Ann", "Cy", "Di"}},
      // Ties keep the order by name; those with one assessment, no change, last.
      {caseload_order::change, {"Bob", "Di", "Ann", "Ed", "Cy"}},
      {caseload_order::seen, {"Cy", "Ann", "Ed", "Di", "Bob"}},
  };
  for (const auto& order : orders) {
    recording_renderer out;
    date_reading dates(date_order::day_first);
    report_options options;
    options.sort = order.sort;
    const std::unique_ptr<view> caseload =
        make_caseload_view(out, dates, file_name, one_file, options, calendar_day{2026, 3, 31});
    feed(*caseload, records);
    std::vector<std::string> firsts;
    for (const client_row& client : out.clients) firsts.emplace_back(client.first_name);
    EXPECT_EQ(firsts, order.firsts);
    std::vector<std::string> attention;
    for (const std::size_t i : out.attention) {
      const client_row& client = out.clients[i];
      attention.push_back(std::string(client.first_name) + ": " + attention_text(client));
    }
    // Ed's latest is the highest, whatever Bob's two reasons; Cy, well when
    // last seen 180 days before, has ended and is not flagged.
    EXPECT_EQ(attention, (std::vector<std::string>{
                             "Ed: latest total 30 or more",
                             "Bob: latest total 30 or more; significant deterioration"}));
    std::vector<std::string> ended;
    for (const client_row& client : out.clients) {
      if (client.ended) ended.emplace_back(client.first_name);
    }
    EXPECT_EQ(ended, std::vector<std::string>{"Cy"});
    EXPECT_EQ(out.summary.followed, 3u);
    EXPECT_EQ(out.summary.by_class, (std::array<std::uint64_t, change_class_count>{1, 1, 1}));
  }
}

// Sorted by the days since the latest assessment, a client whose latest date
// is no day comes after every client with days, one seen today included.
TEST(Views, SortedBySeenAClientWithNoDayComesLast) {
  const std::vector<stored_record> records = {
      stored(1, "Ann", "Lee", "31/02/2026", 2),
      stored(2, "Bob", "Ray", "31/03/2026", 2),
      stored(3, "Cy", "Moe", "01/03/2026", 2),
  };
  recording_renderer out;
  date_reading dates(date_order::day_first);
  report_options options;
  options.sort = caseload_order::seen;
  const std::unique_ptr<view> caseload =
      make_caseload_view(out, dates, file_name, one_file, options, calendar_day{2026, 3, 31});
  feed(*caseload, records);
  std::vector<std::string> firsts;
  for (const client_row& client : out.clients) firsts.emplace_back(client.first_name);
  EXPECT_EQ(firsts, (std::vector<std::string>{"Cy", "Bob", "Ann"}));
}

// A client seen exactly the days allowed before the caseload's today is
// still seen: only a day more makes them "not seen", which needs attention
// with a latest total of 20 or more, and under 20 has ended.
TEST(Views, NotSeenIsMoreThanTheDaysAllowed) {
  report_options options;
  options.not_seen_days = 30;
  const struct {
    const char* latest;
    std::int32_t answer;
    const char* attention;
    bool ended;
  } cases[] = {
      {"2026-03-02", 2, "", false},  // 29 days before
      {"2026-03-01", 2, "", false},  // 30
      {"2026-02-28", 2, "not seen for 31 days", false},
      {"2026-03-01", 1, "", false},
      {"2026-02-28", 1, "", true},
  };
  for (const auto& c : cases) {
    recording_renderer out;
    date_reading dates(date_order::day_first);
    const std::unique_ptr<view> caseload =
        make_caseload_view(out, dates, file_name, one_file, options, calendar_day{2026, 3, 31});
    feed(*caseload, {stored(1, "Ann", "Lee", c.latest, c.answer)});
    ASSERT_EQ(out.clients.size(), 1u);
    EXPECT_EQ(attention_text(out.clients[0]), c.attention) << c.latest;
    EXPECT_EQ(out.clients[0].ended, c.ended) << c.latest << " " << c.answer;
  }
}

// The service's outcomes in the text caseload, each share in whole percent,
// rounded: 2 of 3 is 67%, 1 of 3 is 33%.
TEST(Formats, TheOutcomesShowRoundedShares) {
  std::ostringstream text;
  report_output output(text);
  const std::unique_ptr<renderer> format = make_text_renderer(output, false);
  date_reading dates(date_order::day_first);
  const std::unique_ptr<view> caseload =
      make_caseload_view(dynamic_cast<caseload_renderer&>(*format), dates, file_name, one_file,
                         report_options{}, calendar_day{2026, 3, 31});
  feed(*caseload,
       {stored(1, "Ann", "Lee", "01/01/2026", 3), stored(2, "Ann", "Lee", "01/03/2026", 1),
        stored(3, "Bob", "Ray", "01/01/2026", 4), stored(4, "Bob", "Ray", "01/03/2026", 2),
        stored(5, "Cy", "Moe", "01/01/2026", 2), stored(6, "Cy", "Moe", "01/03/2026", 2)});
  output.flush();
  EXPECT_NE(text.str().find("Outcomes: of 3 episodes of care with two assessments or more\n"
                            "  improved         2  67%\n"
                            "  no change        1  33%\n"
                            "  worse            0   0%\n"),
            std::string::npos)
      << text.str();
}

// What a format makes of one row, as a program reads it.
std::string rendered(std::unique_ptr<renderer> (*make)(report_output&, bool, bool),
                     const assessment_row& row, bool hidden = false) {
  std::ostringstream text;
  report_output output(text);
  const std::unique_ptr<renderer> format = make(output, false, hidden);
  auto& table = dynamic_cast<table_renderer&>(*format);
  table.table_start();
  table.table_row(row);
  output.flush();
  return text.str();
}

TEST(Formats, ProgramsGetEveryFieldAndAnEmptyOneForWhatIsNotThere) {
  stored_record record = stored(7, "=Ann", "Lee, Jr", "today", 3);
  record.fields.answers[1] = 0;  // no K6 from an answer outside 1 to 5
  record.fields.total = 27;
  assessment_row row = row_of(record);
  row.source = "desk 2.txt";
  EXPECT_EQ(
      rendered(make_csv_renderer, row),
      "record,first_name,last_name,date,q1,q2,q3,q4,q5,q6,q7,q8,q9,q10,total,band,k6,iso_date,"
      "source\r\n7,'=Ann,\"Lee, Jr\",today,3,0,3,3,3,3,3,3,3,3,27,severe,,,desk 2.txt\r\n");
  EXPECT_EQ(rendered(make_json_renderer, row),
            "{\"record\":7,\"first_name\":\"=Ann\",\"last_name\":\"Lee, Jr\",\"date\":\"today\","
            "\"q1\":3,\"q2\":0,\"q3\":3,\"q4\":3,\"q5\":3,\"q6\":3,\"q7\":3,\"q8\":3,\"q9\":3,"
            "\"q10\":3,\"total\":27,\"band\":\"severe\",\"k6\":null,\"iso_date\":null,"
            "\"source\":\"desk 2.txt\"}\n");
  // With client ids, one field in place of the names, the id in the first.
  EXPECT_EQ(rendered(make_csv_renderer, row, true).substr(0, 30), "record,client_id,date,q1,q2,q3");
  EXPECT_NE(rendered(make_csv_renderer, row, true).find("\r\n7,'=Ann,today,"), std::string::npos);
  EXPECT_NE(rendered(make_json_renderer, row, true).find("\"client_id\":\"=Ann\",\"date\""),
            std::string::npos);
  row.k6 = 12;
  row.day = calendar_day{2026, 2, 5};
  EXPECT_NE(rendered(make_json_renderer, row).find("\"k6\":12,\"iso_date\":\"2026-02-05\","),
            std::string::npos);
}

}  // namespace
