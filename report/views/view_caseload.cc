// The caseload: one row for each client, with the first and the latest
// assessment of the current episode of care, the change classified and the
// days since the latest; who needs attention, most urgent first, and who has
// ended; and the outcomes of the service's episodes.
#include <algorithm>
#include <deque>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "report/views/attention.h"
#include "report/views/caseload_kept.h"
#include "report/views/caseload_rules.h"
#include "report/views/views.h"
#include "text/unicode.h"

namespace {

void count_outcome(change_class outcome, service_summary* summary) {
  ++summary->followed;
  ++summary->by_class[class_index(outcome)];
}

class caseload_view : public view {
 public:
  caseload_view(caseload_renderer& out, const date_reading& dates, const std::string& file,
                const std::vector<std::string>& sources, const report_options& options,
                const calendar_day& as_of)
      : out_(out),
        dates_(dates),
        file_(file),
        sources_(sources),
        options_(options),
        as_of_(as_of) {}

  void add(const stored_record& record, const record_texts* texts,
           const std::optional<calendar_day>&, std::size_t source) override {
    keep(record, texts, source, true);
  }

  void add_outside(const stored_record& record, const record_texts* texts,
                   const std::optional<calendar_day>&, std::size_t source, outside where) override {
    // An episode that began before the period keeps its first assessment.
    if (where == outside::before) keep(record, texts, source, false);
    if (where == outside::after) ++after_as_of_;
  }

  void end() override {
    // What found a record's client and date is done with.
    numbered_spellings_ = numbered_names();
    known_spellings_ = hashed_numbers();
    std::vector<std::uint32_t>().swap(date_of_number_);
    caseload rows = heading();
    // The client key of each row; none for a record with no name.
    std::vector<std::string_view> client_keys;
    client_keys.reserve(clients_.size());
    day_of_date_.clear();
    day_of_date_.reserve(dates_seen_.size());
    for (std::size_t date = 0; date < dates_seen_.size(); ++date) {
      day_of_date_.push_back(dates_.day(dates_seen_.text(static_cast<std::uint32_t>(date))));
    }
    for (std::size_t place = 0; place < clients_.size(); ++place) {
      const client& c = clients_[place];
      if (!c.in_period) continue;
      client_keys.push_back(c.unnamed == no_entry ? index_.key(c.number) : std::string_view());
      rows.rows.push_back(summed_up(c, &rows));
      tally(rows.rows.back(), &rows);
    }
    release();
    std::vector<std::size_t> order = by_name(rows.rows, client_keys);
    // Rows by name first: every other order falls back on it.
    sort_rows(options_.sort, rows.rows, &order);
    put_in_order(order, &rows.rows);
    put_in_lists(&rows);
    out_.caseload(rows);
  }

 private:
  struct client {
    std::uint32_t first = no_entry;      // its first assessment in file order
    std::uint32_t last = no_entry;       // and its last
    std::uint32_t spellings = no_entry;  // its latest new spelling, in spellings_
    std::uint32_t spelling_count = 0;
    std::uint32_t unnamed = no_entry;  // for a record with no name: in unnamed_
    std::uint32_t number = 0;          // in index_
    bool in_period = false;            // some assessment is in the period
  };

  void keep(const stored_record& record, const record_texts* texts, std::size_t source,
            bool in_period) {
    const assessment& fields = record.fields;
    client* c = nullptr;
    std::uint32_t spelling = no_entry;
    if (has_no_name(fields)) {
      // Never matched with another: a client of its own, named by its place.
      const auto place = static_cast<std::uint32_t>(clients_.size());
      clients_.emplace_back();
      c = &clients_.back();
      c->unnamed = static_cast<std::uint32_t>(unnamed_.size());
      unnamed_.push_back(unnamed_label(sources_[source], record.number));
      spelling = spellings_.find_or_add(&c->spellings, &c->spelling_count, "", "", place);
    } else {
      c = named_client(fields, texts, &spelling);
    }
    const auto kept = static_cast<std::uint32_t>(kept_.size());
    const std::optional<int> k6 = k6_score(fields.answers);
    kept_.push_back({date_seen(fields.todays_date, texts), spelling, no_entry, fields.total,
                     static_cast<std::uint8_t>(record.band), in_period,
                     static_cast<std::int8_t>(k6 ? *k6 : -1)});
    if (c->last == no_entry) {
      c->first = kept;
    } else {
      kept_[c->last].next = kept;
    }
    c->last = kept;
    c->in_period |= in_period;
  }

  // The number of a record's date among the dates seen: by the number the
  // reading gave it, when it did.
  std::uint32_t date_seen(std::string_view date, const record_texts* texts) {
    if (texts == nullptr) return dates_seen_.find_or_add(date);
    if (texts->date >= date_of_number_.size()) date_of_number_.resize(texts->date + 1, no_entry);
    std::uint32_t& seen = date_of_number_[texts->date];
    if (seen == no_entry) seen = dates_seen_.find_or_add(date);
    return seen;
  }

  // The client of a record's names, and its spelling of them. Most records
  // spell their client's names as one before did: a spelling seen before is
  // found by the numbers the reading gave the names, or else by their bytes;
  // a new one is matched with its client by client key.
  client* named_client(const assessment& fields, const record_texts* texts,
                       std::uint32_t* spelling) {
    const std::string_view first = fields.first_name;
    const std::string_view last = fields.last_name;
    std::size_t hash = 0;
    if (texts != nullptr) {
      *spelling = numbered_spellings_.find(*texts);
    } else {
      hash = names_hash(first, last);
      *spelling = known_spellings_.find(
          hash, [&](std::uint32_t s) { return spellings_.same(s, first, last); });
    }
    if (*spelling != no_entry) return &clients_[spellings_[*spelling].client];
    bool added = false;
    const std::size_t number = index_.find_or_add(first, last, &added);
    if (added) {
      positions_.push_back(static_cast<std::uint32_t>(clients_.size()));
      clients_.emplace_back();
      clients_.back().number = static_cast<std::uint32_t>(number);
    }
    const std::uint32_t place = positions_[number];
    client* c = &clients_[place];
    *spelling = spellings_.find_or_add(&c->spellings, &c->spelling_count, first, last, place);
    if (texts != nullptr) {
      numbered_spellings_.add(*texts, *spelling);
    } else {
      known_spellings_.add(hash, *spelling);
    }
    return c;
  }

  // Gives back what the clients took once their rows are made.
  void release() {
    std::pmr::vector<client>().swap(clients_);
    std::pmr::vector<std::uint32_t>().swap(positions_);
    std::deque<kept_assessment>().swap(kept_);
  }

  caseload heading() const {
    caseload rows;
    rows.file = file_;
    rows.as_of = as_of_;
    rows.as_of_given = options_.as_of.has_value();
    rows.after_as_of = after_as_of_;
    rows.not_seen_days = options_.not_seen_days;
    rows.closure_after_days = options_.closure_after_days;
    rows.episode_gap = options_.episode_gap;
    rows.rule = options_.change;
    rows.sort = options_.sort;
    rows.from = options_.from;
    rows.to = options_.to;
    rows.dates = dates_.told();
    rows.rows.reserve(clients_.size());
    return rows;
  }

  // The clients to call, most urgent first, and those who have gone, most
  // recently seen first; in the order of the rows among equals.
  static void put_in_lists(caseload* rows) {
    // Sorted by their urgency, made once for each.
    std::vector<std::pair<urgency, std::size_t>> urgent;
    for (std::size_t i = 0; i < rows->rows.size(); ++i) {
      const client_row& row = rows->rows[i];
      if (row.list == caseload_list::call) urgent.emplace_back(urgency_of(row), i);
      if (row.list == caseload_list::lost) rows->lost.push_back(i);
      if (row.list == caseload_list::closure) rows->closure.push_back(i);
    }
    std::stable_sort(urgent.begin(), urgent.end(),
                     [](const auto& a, const auto& b) { return more_urgent(a.first, b.first); });
    rows->call.reserve(urgent.size());
    for (const auto& [how, row] : urgent) rows->call.push_back(row);
    // Both lists hold clients with days since the latest.
    const auto sooner = [rows](std::size_t a, std::size_t b) {
      return *rows->rows[a].days_since_latest < *rows->rows[b].days_since_latest;
    };
    std::stable_sort(rows->lost.begin(), rows->lost.end(), sooner);
    std::stable_sort(rows->closure.begin(), rows->closure.end(), sooner);
  }

  // What the caseload's heading counts of one row.
  static void tally(const client_row& row, caseload* rows) {
    if (!row.unnamed.empty()) {
      ++rows->unnamed;
      return;
    }
    rows->ended += row.ended ? 1 : 0;
    rows->days_undecided += row.days_undecided ? 1 : 0;
    rows->not_judged += row.days_since_latest ? 0 : 1;
  }

  // One episode as the walk over a client's assessments finds it: positions
  // in the client's kept assessments.
  struct episode_walk {
    std::optional<std::size_t> first;
    std::size_t latest = 0;
    std::optional<std::size_t> before_latest;  // the assessment before the latest
    std::uint64_t count = 0;                   // its assessments, each counting for change
  };

  // Adds a finished episode to the summary, when its latest is in the period:
  // its outcome with two assessments or more, else as one no change judges.
  void count_episode(const episode_walk& e, const std::vector<kept_assessment>& kept,
                     caseload* rows) const {
    if (!e.first || !kept[e.latest].in_period) return;
    if (e.count < 2) {
      ++rows->summary.single;
      rows->summary.single_severe += kept[e.latest].total >= attention_total ? 1 : 0;
      return;
    }
    count_outcome(
        classify_change(total_change(kept[*e.first].total, kept[e.latest].total), options_.change),
        &rows->summary);
  }

  // The client's episodes by the rule the history takes them by
  // (episode_numbers), over its kept assessments in `order`: the current one
  // and the one before it, with the number of the current one; every earlier
  // episode goes to the summary. The spellings' counts, for a client with
  // several, into counts_ and latest_of_.
  std::uint32_t walk_episodes(const client& c, const std::vector<kept_assessment>& kept,
                              bool by_date, caseload* rows, episode_walk* current,
                              episode_walk* earlier) {
    const std::vector<std::size_t>& order = order_;
    ordered_days_.clear();
    for (const std::size_t i : order) ordered_days_.push_back(days_[i]);
    episode_numbers(ordered_days_, by_date, options_.episode_gap, &episodes_);
    const bool spelt_alike = c.spelling_count == 1;
    std::uint32_t episode = 0;
    for (std::size_t k = 0; k < order.size(); ++k) {
      const std::size_t i = order[k];
      if (!spelt_alike) {
        ++counts_[spellings_[kept[i].spelling].local];
        latest_of_[spellings_[kept[i].spelling].local] = k;
      }
      rows->dates_read += ordered_days_[k] ? 1 : 0;
      if (episodes_[k] == 0) {  // a date that is no day among days: in no episode
        ++rows->dates_unread;
        continue;
      }
      if (episodes_[k] != episode) {
        if (c.unnamed == no_entry && episode != 0) count_episode(*current, kept, rows);
        *earlier = *current;
        *current = episode_walk{};
        episode = episodes_[k];
      }
      if (!current->first) current->first = i;
      if (current->count > 0) current->before_latest = current->latest;
      current->latest = i;
      ++current->count;
    }
    return episode;
  }

  // The client's current episode: its first and latest assessment among those
  // that count for change (by date when any date reads as a day), the change
  // since the one before the latest, and where the episode before it ended;
  // every earlier episode's outcome goes to the summary, as the current one's does.
  client_row summed_up(const client& c, caseload* rows) {
    // Made again for each client, in memory kept from one to the next.
    std::vector<kept_assessment>& kept = client_kept_;
    kept.clear();
    for (std::uint32_t a = c.first; a != no_entry; a = kept_[a].next) kept.push_back(kept_[a]);
    std::vector<std::optional<calendar_day>>& days = days_;
    days.clear();
    bool by_date = false;
    for (const kept_assessment& a : kept) {
      days.push_back(day_of_date_[a.date]);
      by_date |= days.back().has_value();
    }
    // Ordered and cut into episodes as a history is.
    assessment_order(days, &order_, &order_room_);
    // Only a client with several spellings has one to choose.
    const bool spelt_alike = c.spelling_count == 1;
    if (!spelt_alike) {
      counts_.assign(c.spelling_count, 0);
      latest_of_.assign(c.spelling_count, 0);
    }
    episode_walk current, earlier;
    client_row row;
    row.episode = walk_episodes(c, kept, by_date, rows, &current, &earlier);
    if (c.unnamed == no_entry) {
      count_episode(current, kept, rows);
      const std::size_t shown = spelt_alike ? 0 : display_spelling(counts_, latest_of_);
      std::uint32_t s = c.spellings;
      while (spellings_[s].local != shown) s = spellings_[s].next;
      row.first_name = spellings_.first_name(s);
      row.last_name = spellings_.last_name(s);
    } else {
      row.unnamed = unnamed_[c.unnamed];
    }
    row.count = current.count;
    fill_first_and_latest(kept, *current.first, current.latest, &row);
    if (current.before_latest) {
      row.change = total_change(row.first_total, row.latest_total);
      row.outcome = classify_change(*row.change, options_.change);
      row.change_from_previous = total_change(kept[*current.before_latest].total, row.latest_total);
      row.previous_date = dates_seen_.text(kept[*current.before_latest].date);
    }
    if (earlier.first) {
      row.earlier_episode_latest = kept[earlier.latest].total;
      if (days[earlier.latest] && days[*current.first])
        row.days_away = days[*current.first]->serial() - days[earlier.latest]->serial();
    }
    if (kept[current.latest].k6 >= 0) row.latest_k6 = kept[current.latest].k6;
    judge(kept, &row);
    return row;
  }

  void fill_first_and_latest(const std::vector<kept_assessment>& kept, std::size_t first,
                             std::size_t latest, client_row* row) const {
    row->first_date = dates_seen_.text(kept[first].date);
    row->first_day = day_of_date_[kept[first].date];
    row->first_total = kept[first].total;
    row->latest_date = dates_seen_.text(kept[latest].date);
    row->latest_day = day_of_date_[kept[latest].date];
    row->latest_total = kept[latest].total;
    row->latest_band = static_cast<score_band>(kept[latest].band);
  }

  // The days since the latest assessment, and whether the client needs
  // attention or has ended. When the order of day and month is not decided,
  // the days are those of the later reading.
  void judge(const std::vector<kept_assessment>& kept, client_row* row) const {
    if (dates_.told().undecided) {
      std::vector<std::string_view> dates;
      dates.reserve(kept.size());
      for (const kept_assessment& a : kept) dates.push_back(dates_seen_.text(a.date));
      row->days_since_latest = days_read_both_ways(dates, as_of_, &row->days_undecided);
    } else if (row->latest_day) {
      // A day after the caseload's today (the interview takes tomorrow's):
      // seen that day, never a negative count.
      row->days_since_latest = std::max<long>(0, as_of_.serial() - row->latest_day->serial());
    }
    if (!row->unnamed.empty()) return;
    const std::optional<std::int64_t>& days = row->days_since_latest;
    if (days && *days > options_.not_seen_days) {
      // Gone: listed apart while distressed, else ended well.
      if (row->latest_total < lapse_total) {
        row->ended = true;
      } else if (*days > options_.closure_after_days) {
        row->attention = closure;
        row->list = caseload_list::closure;
      } else {
        row->attention = not_seen;
        row->list = caseload_list::lost;
      }
      return;
    }
    row->attention = reasons_to_call(*row, options_.change);
    if (row->attention != 0) row->list = caseload_list::call;
  }

  caseload_renderer& out_;
  const date_reading& dates_;
  const std::string& file_;  // filled in before the first record
  const std::vector<std::string>& sources_;
  const report_options options_;
  const calendar_day as_of_;
  std::uint64_t after_as_of_ = 0;
  client_index index_;
  // In the order first read; a record with no name is a client of its own,
  // with no number in index_.
  std::pmr::vector<client> clients_;
  std::pmr::vector<std::uint32_t> positions_;  // each client number's place in clients_
  std::deque<kept_assessment> kept_;           // in file order, each linked to its client's next
  std::deque<std::string> unnamed_;  // the labels of records with no name, which rows view
  client_spellings spellings_;
  // Every spelling, by the numbers of its names or by the hash of their bytes.
  numbered_names numbered_spellings_;
  hashed_numbers known_spellings_;
  kept_dates dates_seen_;
  std::vector<std::uint32_t> date_of_number_;             // by the reading's number: in dates_seen_
  std::vector<std::optional<calendar_day>> day_of_date_;  // of each date seen, once known
  // What summed_up works with for one client at a time.
  std::vector<kept_assessment> client_kept_;
  std::vector<std::size_t> order_, order_room_;
  std::vector<std::uint64_t> counts_;
  std::vector<std::size_t> latest_of_;
  std::vector<std::optional<calendar_day>> days_;          // of each kept assessment
  std::vector<std::optional<calendar_day>> ordered_days_;  // the same in order_
  std::vector<std::uint32_t> episodes_;                    // in order_: each one's episode
};

}  // namespace

std::unique_ptr<view> make_caseload_view(caseload_renderer& out, const date_reading& dates,
                                         const std::string& file,
                                         const std::vector<std::string>& sources,
                                         const report_options& options, const calendar_day& as_of) {
  return std::make_unique<caseload_view>(out, dates, file, sources, options, as_of);
}
