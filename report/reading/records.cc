#include "report/reading/records.h"

#include "record/record_identity.h"
#include "record/record_reader.h"
#include "report/model/client_key.h"
#include "text/printable.h"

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

// The day of a record's date, read once here for every use of it: after the
// date is weighed, when the order of dates is learned as the records go by,
// and with a line for a date written as a date that is no day in the order
// known ahead.
std::optional<calendar_day> day_of_record(const stored_record& record, const record_texts& texts,
                                          std::size_t number, report_pass* r) {
  const record_pass& pass = r->pass;
  const std::string_view date = record.fields.todays_date;
  if (pass.weigh_dates) r->days.see(texts.date, date, &r->dates);
  if (!pass.read_days) return std::nullopt;
  const std::optional<calendar_day> day = pass.days_as_learned
                                              ? r->days.day(texts.date, date, r->dates.order())
                                              : r->days.day(texts.date, date, pass.order_ahead);
  if (pass.name_odd_dates && !day) {
    if (const std::string odd = odd_date(r->sources[number], record, *pass.order_ahead);
        !odd.empty()) {
      r->warn(odd);
    }
  }
  return day;
}

// Hands a record read for the first time to the view. Its void is looked up,
// its names give way to an id under --pseudonyms, and its day is read, for
// every record; then each record left out goes, the first reason first.
void show_record(stored_record& record, const record_texts& texts, std::size_t number,
                 report_pass* r) {
  // Asked of every record, so that a mark is known to name a record read.
  const void_mark* voided =
      r->voids->empty() ? nullptr
                        : r->voids->void_of(identity_of(record.fields, record.band, &r->scratch));
  const bool no_name = has_no_name(record.fields);
  // A record with no name keeps it: an id would make it look like a client.
  if (r->hidden != nullptr && !no_name) {
    record.fields.first_name = r->hidden->id_of(texts.first_name, texts.last_name,
                                                record.fields.first_name, record.fields.last_name);
    record.fields.last_name.clear();
  }
  const std::optional<calendar_day> day = day_of_record(record, texts, number, r);
  const std::optional<view::outside> where = r->period.outside(day, record.fields.todays_date);
  // A voided record counts for nothing, not even as a record with no name:
  // only a view that shows voids sees it, when the period keeps it.
  if (voided != nullptr) {
    if (!where) r->shown.add_voided(record, day, number, *voided);
    return;
  }
  // A record with no name is a client of its own, in the period or not.
  if (no_name && r->unnamed != nullptr) r->unnamed->add(record.number);
  // Under --pseudonyms the view sees an id in place of the names numbered.
  const record_texts* numbered = r->hidden == nullptr ? &texts : nullptr;
  // A record outside the period is no row, though a view may count it.
  if (where) {
    r->shown.add_outside(record, numbered, day, number, *where);
    return;
  }
  r->shown.add(record, numbered, day, number);
  r->output.flush_when_full();
}

// Hands on a record the reader gave: its texts numbered (its date by
// `date`, when the reader numbered it as it passed), told when it is not as
// written, and shown or logged unless it is a copy of one read before. False
// when it is not as written.
bool hand_on(stored_record& record, std::optional<std::uint32_t> date, const std::string& name,
             std::size_t source, report_pass* r) {
  const assessment& fields = record.fields;
  const record_texts texts = {r->names.number_of(fields.first_name),
                              r->names.number_of(fields.last_name),
                              date ? *date : r->date_texts.number_of(fields.todays_date)};
  const std::string problem = record_problem(record);
  if (!problem.empty()) say(r, at_record(name, record) + ": " + problem);
  // Before the names give way to an id: the key names the record as stored.
  if (r->set.seen_before(copies_key_of(record, texts), source)) return problem.empty();
  if (r->log != nullptr) {
    r->log->add(record, texts, source);
  } else {
    show_record(record, texts, source, r);
  }
  return problem.empty();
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
  stored_record record;
  std::string err;
  bool complete = true;
  while (!r->output.failed()) {
    const read_result result = reader.next(&record, &err);
    // Nothing is shown of a file that cannot be read at all.
    if (!r->begun && result != read_result::failed && result != read_result::utf16) begin(r);
    if (result == read_result::record) {
      const std::string_view date = record.fields.todays_date;
      complete &= hand_on(
          record, last_seen && r->date_texts.text(*last_seen) == date ? last_seen : std::nullopt,
          name, number, r);
      continue;
    }
    switch (result) {
      case read_result::end:
        return complete;
      case read_result::failed:
        say(r, "cannot read " + name + ": " + err);
        return false;
      case read_result::utf16:
        say(r, name + ": " + std::string(utf16_words));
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

namespace {

void tell_after_as_of(const period_filter& period, const std::string& file_name,
                      const std::function<void(const std::string&)>& warn) {
  if (period.after_every_way() == 0) return;
  const bool one = period.after_every_way() == 1;
  warn(file_name + ": " + std::to_string(period.after_every_way()) +
       (one ? " record is left out, as its date lies after --as-of "
            : " records are left out, as their dates lie after --as-of ") +
       period.as_of()->iso() +
       (one ? " whichever way it is read" : " whichever way they are read"));
}

}  // namespace

void tell_left_out(const period_filter& period, const std::string& file_name, bool order_known,
                   const std::function<void(const std::string&)>& warn) {
  tell_after_as_of(period, file_name, warn);
  if (period.not_days() == 0) return;
  const bool one = period.not_days() == 1;
  warn(file_name + ": " + std::to_string(period.not_days()) +
       (one ? " record is left out of the period, as its date is no day"
            : " records are left out of the period, as their dates are no days") +
       // No --dates makes a day of 2026-02-31, nor of 31/02/2026.
       (order_known || period.days_in_some_order() == 0
            ? ""
            : " until --dates dmy or --dates mdy says how to read them"));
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
