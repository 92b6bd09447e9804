// A client's history: the records of one client, by date (file order for the
// same day), a record whose date is no day keeping its place in the file; each
// in its episode of care, with the change since the previous one and since the
// episode's first, classified.
#include <algorithm>
#include <string>
#include <vector>

#include "report/views/views.h"

namespace {

// Each row's episode, the days since the previous row, and its change since
// the previous row and since the first of its episode, among the rows that
// count for change; the episodes' spans, the last of them the current one.
void take_changes(client_history* history) {
  // The rows must already be in the order to show, since each is compared with the ones before it.
  // The rows are changed in place.
  std::vector<assessment_row>& rows = history->rows;
  std::vector<std::optional<calendar_day>> days;
  days.reserve(rows.size());
  for (const assessment_row& row : rows) days.push_back(row.day);
  const std::vector<std::uint32_t> episodes =
      episode_numbers(days, history->by_date, history->episode_gap);
  std::optional<std::size_t> previous;
  std::optional<calendar_day> previous_day;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Number 0 marks a row that takes no part. It leaves both the previous row and the previous
    // day as they were, so the next row is compared across it: totals 40, odd date, 30 give the
    // last a change of -10.
    if (episodes[i] == 0) continue;
    rows[i].episode = episodes[i];
    if (history->by_date && rows[i].day) {
      // The previous day is not reset when an episode starts, so the days run across the gap: 9
      // February to 1 September gives 204, though that row has no change.
      if (previous_day)
        rows[i].days_since_previous = rows[i].day->serial() - previous_day->serial();
      previous_day = rows[i].day;
    }
    // Episode numbers count from 1, so a number above the size is the first row of a new episode.
    // Forgetting the previous row here keeps changes from crossing episodes.
    if (episodes[i] > history->episodes.size()) {
      history->episodes.push_back({i, i, 0});
      previous.reset();
    }
    // Taken after the push above, which may move the spans and leave an earlier reference
    // dangling.
    episode_span& episode = history->episodes.back();
    ++episode.count;
    const std::int32_t total = rows[i].record->fields.total;
    if (previous) {
      // In an episode's second row the previous row is also the first, so both changes are equal.
      // They part from the third on: totals 20, 30, 40 give 10 and then 20.
      rows[i].change_from_previous = total_change(rows[*previous].record->fields.total, total);
      rows[i].change_from_first = total_change(rows[episode.first].record->fields.total, total);
      rows[i].class_from_first = classify_change(*rows[i].change_from_first, history->rule);
    }
    episode.latest = i;
    previous = i;
  }
  if (!history->episodes.empty()) {
    history->first = history->episodes.back().first;
    history->latest = history->episodes.back().latest;
  }
}

// The spelling of the names that most of the rows have, the latest among equals.
const assessment* display_names(const std::vector<assessment_row>& rows) {
  // The three lists share one index, a spelling's. Spellings are compared exactly, so "Ann" and
  // "ANN" are counted apart though they are one client.
  std::vector<const assessment*> spellings;
  std::vector<std::uint64_t> counts;
  std::vector<std::size_t> latest;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const assessment& fields = rows[k].record->fields;
    const auto found = std::find_if(spellings.begin(), spellings.end(), [&](const assessment* s) {
      return s->first_name == fields.first_name && s->last_name == fields.last_name;
    });
    // Worked out before the push, which may invalidate the iterator. For a new spelling it equals
    // the old size, the very place the push fills.
    const auto i = static_cast<std::size_t>(found - spellings.begin());
    if (found == spellings.end()) {
      spellings.push_back(&fields);
      counts.push_back(0);
      latest.push_back(0);
    }
    ++counts[i];
    latest[i] = k;
  }
  // Needs at least one row, or there is no spelling to point at.
  return spellings[display_spelling(counts, latest)];
}

// Gathers the wanted client's records as they come and does the rest in end(), because neither the
// order nor the changes can be known before the last record.
class history_view : public view {
 public:
  history_view(history_renderer& out, const date_reading& dates, const std::string& file,
               const std::vector<std::string>& sources, const report_options& options)
      : out_(out),
        dates_(dates),
        file_(file),
        sources_(sources),
        first_name_(options.first_name),
        last_name_(options.last_name),
        wanted_(client_key(options.first_name, options.last_name)),
        rule_(options.change),
        episode_gap_(options.episode_gap),
        from_(options.from),
        to_(options.to) {}

  // The day handed over is left unused: end() reads the date again through dates_. The record and
  // its source are pushed together, so one index serves both lists.
  void add(const stored_record& record, const record_texts*, const std::optional<calendar_day>&,
           std::size_t source) override {
    if (client_key(record.fields.first_name, record.fields.last_name) == wanted_) {
      records_.push_back(record);
      record_sources_.push_back(source);
    }
  }

  void add_outside(const stored_record& record, const record_texts*,
                   const std::optional<calendar_day>&, std::size_t, outside) override {
    if (client_key(record.fields.first_name, record.fields.last_name) == wanted_) {
      ++outside_period_;
    }
  }

  void add_voided(const stored_record& record, const std::optional<calendar_day>&,
                  std::size_t source, const void_mark& mark) override {
    if (client_key(record.fields.first_name, record.fields.last_name) == wanted_) {
      voided_.push_back({record, source, mark});
    }
  }

  void end() override {
    client_history history;
    history.file = file_;
    history.first_name = first_name_;
    history.last_name = last_name_;
    history.rule = rule_;
    history.episode_gap = episode_gap_;
    history.from = from_;
    history.to = to_;
    history.outside_period = outside_period_;
    history.dates = dates_.told();
    history.several_sources = sources_.size() > 1;
    std::vector<std::optional<calendar_day>> days;
    days.reserve(records_.size());
    for (const stored_record& record : records_)
      days.push_back(dates_.day(record.fields.todays_date));
    // One date that reads as a day is enough to go by date; with no records this is false.
    history.by_date =
        std::any_of(days.begin(), days.end(), [](const auto& d) { return d.has_value(); });
    history.rows.reserve(records_.size());
    for (const std::size_t i : assessment_order(days)) {
      assessment_row row = row_of(records_[i]);
      row.day = days[i];
      row.source = sources_[record_sources_[i]];
      row.date_unread = !counts_for_change(history.by_date, row.day);
      history.dates_unread += row.date_unread ? 1 : 0;
      // Compared before the push, when the size is the place this row will take. If the second
      // record kept comes first, 1 differs from 0, and the flag then stays set.
      history.order_differs |= i != history.rows.size();
      history.rows.push_back(row);
    }
    take_changes(&history);
    // With no rows, the names stay as they were asked for.
    if (!history.rows.empty()) {
      const assessment* names = display_names(history.rows);
      history.first_name = names->first_name;
      history.last_name = names->last_name;
    }
    // Voided records go in a list of their own after the changes are taken, so they affect neither
    // changes, episodes nor the spelling shown.
    add_voided_rows(&history);
    out_.history(history);
  }

 private:
  history_renderer& out_;
  const date_reading& dates_;
  const std::string& file_;  // filled in before the first record
  const std::vector<std::string>& sources_;
  std::string_view first_name_;
  std::string_view last_name_;
  const std::string wanted_;
  const change_rule rule_;
  const std::int32_t episode_gap_;
  const std::optional<calendar_day> from_;
  const std::optional<calendar_day> to_;
  std::uint64_t outside_period_ = 0;
  std::vector<stored_record> records_;
  std::vector<std::size_t> record_sources_;  // the file of each record
  struct voided_record {
    stored_record record;
    std::size_t source;
    void_mark mark;
  };
  std::vector<voided_record> voided_;

  void add_voided_rows(client_history* history) const {
    std::vector<std::optional<calendar_day>> days;
    for (const voided_record& voided : voided_) {
      days.push_back(dates_.day(voided.record.fields.todays_date));
    }
    for (const std::size_t i : assessment_order(days)) {
      assessment_row row = row_of(voided_[i].record);
      row.day = days[i];
      row.source = sources_[voided_[i].source];
      // Points into voided_, which must not grow while the history is in use.
      row.voided = &voided_[i].mark;
      history->voided.push_back(row);
    }
  }
};

}  // namespace

// The view keeps references to the first four arguments and views of the names' text, so these
// must outlive it.
std::unique_ptr<view> make_history_view(history_renderer& out, const date_reading& dates,
                                        const std::string& file,
                                        const std::vector<std::string>& sources,
                                        const report_options& options) {
  return std::make_unique<history_view>(out, dates, file, sources, options);
}
