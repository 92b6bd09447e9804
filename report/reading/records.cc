#include "report/reading/records.h"

#include "record/record_identity.h"
#include "record/record_reader.h"
#include "report/views/safe_text.h"

namespace {

std::string at_record(std::string_view file, const stored_record& record) {
  return std::string(file) + ": record " + std::to_string(record.number) + " at byte " +
         std::to_string(record.offset);
}

// A line for a record whose date is written as a date but is no day in
// `order`; empty for any other record.
std::string odd_date(std::string_view file_name, const stored_record& record, date_order order) {
  const std::string_view date = record.fields.todays_date;
  if (!looks_like_date(date)) return std::string();
  const bool year_first = date.find_first_not_of("0123456789") == 4;
  return at_record(file_name, record) + ": " + printable(date) + " is no day" +
         (year_first                       ? ""
          : order == date_order::day_first ? " when read day first"
                                           : " when read month first") +
         "; shown as written";
}

// Says `line` now, or in its place among the records when they are logged.
void say(report_pass* r, std::string line) {
  if (r->log != nullptr) {
    r->log->say(std::move(line));
  } else {
    r->warn(line);
  }
}

// The view starts, now or when the log is gone over.
void begin(report_pass* r) {
  r->begun = true;
  if (r->log != nullptr) {
    r->log->start();
  } else {
    r->shown.start();
  }
}

// Hands a record read for the first time to the view, when the period keeps
// it: after its voids, its id under --pseudonyms, and its day.
void show_record(stored_record& record, const record_texts& texts, std::size_t number,
                 report_pass* r) {
  const record_pass& pass = r->pass;
  const void_mark* voided =
      r->voids->empty() ? nullptr
                        : r->voids->void_of(identity_of(record.fields, record.band, &r->scratch));
  const bool no_name = has_no_name(record.fields);
  // A voided record counts for nothing, not even as a record with no name.
  if (no_name && voided == nullptr && r->unnamed != nullptr) r->unnamed->add(record.number);
  // A record with no name keeps it: an id would make it look like a client.
  if (r->hidden != nullptr && !no_name) {
    record.fields.first_name = r->hidden->id_of(record.fields.first_name, record.fields.last_name);
    record.fields.last_name.clear();
  }
  const std::string_view date = record.fields.todays_date;
  if (pass.weigh_dates) r->days.see(texts.date, date, &r->dates);
  // Read once here, for every use of it.
  const std::optional<calendar_day> day = !pass.read_days ? std::nullopt
                                          : pass.days_as_learned
                                              ? r->days.day(texts.date, date, r->dates.order())
                                              : r->days.day(texts.date, date, pass.order_ahead);
  if (pass.name_odd_dates && !day) {
    if (const std::string odd = odd_date(r->sources[number], record, *pass.order_ahead);
        !odd.empty()) {
      r->warn(odd);
    }
  }
  // Under --pseudonyms the view sees an id in place of the names numbered.
  const record_texts* numbered = r->hidden == nullptr ? &texts : nullptr;
  if (const std::optional<view::outside> where = r->period.outside(day)) {
    if (voided == nullptr) r->shown.add_outside(record, numbered, day, number, *where);
    return;
  }
  if (voided != nullptr) {
    r->shown.add_voided(record, day, number, *voided);
    return;
  }
  r->shown.add(record, numbered, day, number);
  r->output.flush_when_full();
}

// The records read and not yet handed on, at most four, each a step further
// on than the one after it: the hashes of its texts worked out, then their
// entries in the table of texts fetched, then its texts numbered and its
// copies key made, and then it goes to the view or the log. Each step asks
// the memory for what the next needs, so that the tables of texts and of
// copies, too large to stay at hand, cost the reading no waits.
class records_ahead {
 public:
  records_ahead(const std::string& name, std::size_t source, report_pass* r)
      : name_(name), source_(source), r_(r) {}

  // Where the reader puts the next record.
  stored_record& next() { return ring_[(oldest_ + count_) % size].record; }
  // The record put at next() is read; `date` is its date's number, when the
  // reader numbered it as it passed. Every record waiting moves a step on.
  void read(std::optional<std::uint32_t> date);
  // Hands on every record waiting: false when one of them is not as written.
  bool finish();

 private:
  struct waiting {
    stored_record record;
    std::uint64_t hashes[3];
    std::optional<std::uint32_t> date;  // numbered already
    record_texts texts;
    copies_key key;
  };
  static constexpr std::size_t size = 4;

  // Step `step` (0 to 3) of `w`.
  void take_step(waiting* w, std::size_t step);
  void hand_on(waiting* w);

  waiting ring_[size];
  std::size_t oldest_ = 0;
  std::size_t count_ = 0;
  const std::string& name_;
  std::size_t source_;
  report_pass* r_;
  bool complete_ = true;
};

void records_ahead::read(std::optional<std::uint32_t> date) {
  ring_[(oldest_ + count_) % size].date = date;
  ++count_;
  // The newest takes the first step, the one before it the second, and so on.
  for (std::size_t step = 0; step < count_; ++step) {
    take_step(&ring_[(oldest_ + count_ - 1 - step) % size], step);
  }
  if (count_ == size) {
    oldest_ = (oldest_ + 1) % size;
    --count_;
  }
}

void records_ahead::take_step(waiting* w, std::size_t step) {
  const assessment& fields = w->record.fields;
  text_numbers& names = r_->names;
  switch (step) {
    case 0:
      w->hashes[0] = text_numbers::hash_of(fields.first_name);
      w->hashes[1] = text_numbers::hash_of(fields.last_name);
      names.fetch_slot(w->hashes[0]);
      names.fetch_slot(w->hashes[1]);
      if (!w->date) w->hashes[2] = text_numbers::hash_of(fields.todays_date);
      break;
    case 1:
      names.fetch_text(w->hashes[0]);
      names.fetch_text(w->hashes[1]);
      break;
    case 2:
      w->texts = {names.number_of(fields.first_name, w->hashes[0]),
                  names.number_of(fields.last_name, w->hashes[1]),
                  w->date ? *w->date : r_->date_texts.number_of(fields.todays_date, w->hashes[2])};
      w->key = copies_key_of(w->record, w->texts);
      r_->set.fetch_ahead(w->key);
      // Under --pseudonyms the view sees an id in place of these names.
      if (r_->log == nullptr && r_->hidden == nullptr) r_->shown.fetch_ahead(w->texts);
      break;
    default:
      hand_on(w);
      break;
  }
}
void records_ahead::hand_on(waiting* w) {
  stored_record& record = w->record;
  const std::string problem = record_problem(record);
  if (!problem.empty()) {
    say(r_, at_record(name_, record) + ": " + problem);
    complete_ = false;
  }
  // Before the names give way to an id: the key names the record as stored.
  if (r_->set.seen_before(w->key, source_)) return;
  if (r_->log != nullptr) {
    r_->log->add(record, w->texts, source_);
  } else {
    show_record(record, w->texts, source_, r_);
  }
}

bool records_ahead::finish() {
  // The oldest first, each through every step it has still to take.
  for (; count_ > 0; --count_, oldest_ = (oldest_ + 1) % size) {
    for (std::size_t step = count_; step < size; ++step) take_step(&ring_[oldest_], step);
  }
  const bool complete = complete_;
  complete_ = true;
  return complete;
}

// Reads every record of `source`, telling what cannot be read, and hands each
// read for the first time on to the view or to the log: false when anything
// could not be read.
bool read_records(const source_file& source, std::FILE* file, std::size_t number, report_pass* r) {
  record_reader reader(file);
  // The date the reader saw last, which is nearly always the date of the
  // record it reads next: numbered once for both.
  std::optional<std::uint32_t> last_seen;
  if (r->log != nullptr) {
    reader.watch_dates([r, &last_seen](std::string_view date) {
      last_seen = r->date_texts.number_of(date);
      r->log->see_date(*last_seen);
    });
  }
  const std::string& name = source.name;
  records_ahead ahead(name, number, r);
  std::string err;
  bool complete = true;
  while (!r->output.failed()) {
    stored_record& record = ahead.next();
    const read_result result = reader.next(&record, &err);
    // Nothing is shown of a file that cannot be read at all.
    if (!r->begun && result != read_result::failed && result != read_result::utf16) begin(r);
    if (result == read_result::record) {
      const std::string_view date = record.fields.todays_date;
      ahead.read(last_seen && r->date_texts.text(*last_seen) == date ? last_seen : std::nullopt);
      continue;
    }
    // The records before go first, before anything is said of this.
    complete &= ahead.finish();
    switch (result) {
      case read_result::end:
        return complete;
      case read_result::failed:
        say(r, "cannot read " + name + ": " + err);
        return false;
      case read_result::utf16:
        say(r, name + ": " + std::string(utf16_refusal));
        return false;
      case read_result::damaged:
        say(r, name + ": bytes " + std::to_string(record.offset) + " to " +
                   std::to_string(record.offset + record.size - 1) + " are damaged; skipped");
        complete = false;
        continue;
      case read_result::record:
        break;
    }
  }
  return complete;
}

// The lines said of a source once it is read: its copies of records read
// before, and its records with no name.
void tell_source_read(std::size_t number, report_pass* r) {
  if (const std::string line = r->set.duplicates_line(number); !line.empty()) r->warn(line);
  if (r->unnamed == nullptr) return;
  if (const std::string line = r->unnamed->line(r->sources[number]); !line.empty()) r->warn(line);
}

}  // namespace

bool read_source(source_file* source, std::size_t number, report_pass* r) {
  std::FILE* file = source->from_input ? stdin : source->held.get();
  owned_stream opened;
  if (file == nullptr) {
    std::string reason;
    // Not a pipe when the first pass looked: one now is refused, not waited for.
    opened = open_source(*source, false, &reason);
    if (opened) {
      file = opened.get();
    } else {
      say(r, cannot_open(*source, reason));
    }
  }
  const bool complete = file != nullptr && read_records(*source, file, number, r);
  source->held.reset();
  if (r->log != nullptr) {
    r->log->end_of_source(number);
  } else {
    tell_source_read(number, r);
  }
  return complete;
}

void show_logged(report_pass* r) {
  r->log->replay(
      r->names, r->date_texts,
      [r](stored_record& record, const record_texts& texts, std::size_t source) {
        show_record(record, texts, source, r);
        return !r->output.failed();
      },
      [r](const record_texts& texts) {
        // Under --pseudonyms the view sees an id in place of these names.
        if (r->hidden == nullptr) r->shown.fetch_ahead(texts);
      },
      [r](record_log::mark_kind kind, std::size_t source, const std::string& line) {
        switch (kind) {
          case record_log::mark_kind::line:
            r->warn(line);
            break;
          case record_log::mark_kind::start:
            r->shown.start();
            break;
          case record_log::mark_kind::end_of_source:
            tell_source_read(source, r);
            break;
        }
        return !r->output.failed();
      });
  // The view keeps what it needs: the log's memory is free for its end.
  *r->log = record_log();
  r->names = text_numbers();
}

void tell_not_days(const period_filter& period, const std::string& file_name, bool order_known,
                   const std::function<void(const std::string&)>& warn) {
  if (period.not_days() == 0) return;
  const bool one = period.not_days() == 1;
  warn(file_name + ": " + std::to_string(period.not_days()) +
       (one ? " record is left out of the period, as its date is no day"
            : " records are left out of the period, as their dates are no days") +
       (order_known ? "" : " until --dates dmy or --dates mdy says how to read them"));
}

void tell_desk_date_order(const date_reading& dates, const std::string& file_name,
                          const std::string& setting,
                          const std::function<void(const std::string&)>& warn) {
  if (!dates.order_of_desk()) return;
  const bool day_first = dates.order() == date_order::day_first;
  warn(file_name +
       ": nothing in the file tells whether its dates are day first or month first; they are "
       "read " +
       (day_first ? "day first" : "month first") + ", as this desk's date format (" + setting +
       ") has them; --dates " + (day_first ? "mdy" : "dmy") + " reads them the other way");
}

void tell_dates_as_typed(const date_reading& dates, const std::string& file_name,
                         bool pipe_kept_back, const std::function<void(const std::string&)>& warn) {
  if (pipe_kept_back && dates.needs_order()) {
    warn(file_name +
         ": a pipe is read only once, so its dates stay text; give --dates dmy or "
         "--dates mdy");
  } else if (dates.undecided()) {
    warn(file_name +
         ": the dates can be read day first or month first; give --dates dmy or --dates mdy");
  }
}
