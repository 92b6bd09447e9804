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

// Hands every record of `source` in the period to the view, telling what
// cannot be read: false when anything could not.
bool show_records(const source_file& source, std::FILE* file, std::size_t number, report_pass* r) {
  record_reader reader(file);
  stored_record record;
  std::string err;
  bool complete = true;
  const std::string& name = source.name;
  const record_pass& pass = r->pass;
  while (!r->output.failed()) {
    const read_result result = reader.next(&record, &err);
    // Nothing is shown of a file that cannot be read at all.
    if (!r->begun && result != read_result::failed && result != read_result::utf16) {
      r->shown.start();
      r->begun = true;
    }
    switch (result) {
      case read_result::end:
        return complete;
      case read_result::failed:
        r->warn("cannot read " + name + ": " + err);
        return false;
      case read_result::utf16:
        r->warn(name + ": this file is UTF-16; save it as UTF-8 and try again");
        return false;
      case read_result::damaged:
        r->warn(name + ": bytes " + std::to_string(record.offset) + " to " +
                std::to_string(record.offset + record.size - 1) + " are damaged; skipped");
        complete = false;
        continue;
      case read_result::record:
        break;
    }
    const std::string problem = record_problem(record);
    if (!problem.empty()) {
      r->warn(at_record(name, record) + ": " + problem);
      complete = false;
    }
    // Before the names give way to an id: both keys name the record as stored.
    if (r->set.seen_before(copies_key_of(record.fields, record.band, &r->scratch), number)) {
      continue;
    }
    const void_mark* voided =
        r->voids->empty() ? nullptr
                          : r->voids->void_of(identity_of(record.fields, record.band, &r->scratch));
    const bool no_name = has_no_name(record.fields);
    // A voided record counts for nothing, not even as a record with no name.
    if (no_name && voided == nullptr && r->unnamed != nullptr) r->unnamed->add(record.number);
    // A record with no name keeps it: an id would make it look like a client.
    if (r->hidden != nullptr && !no_name) {
      record.fields.first_name =
          r->hidden->id_of(record.fields.first_name, record.fields.last_name);
      record.fields.last_name.clear();
    }
    if (pass.weigh_dates) r->dates.see(record.fields.todays_date);
    // Read once here, for every use of it.
    const std::optional<calendar_day> day =
        !pass.read_days        ? std::nullopt
        : pass.days_as_learned ? r->dates.day(record.fields.todays_date)
                               : day_of(record.fields.todays_date, pass.order_ahead);
    if (pass.name_odd_dates && !day) {
      if (const std::string odd = odd_date(name, record, *pass.order_ahead); !odd.empty()) {
        r->warn(odd);
      }
    }
    if (const std::optional<view::outside> where = r->period.outside(day)) {
      if (voided == nullptr) r->shown.add_outside(record, day, number, *where);
      continue;
    }
    if (voided != nullptr) {
      r->shown.add_voided(record, day, number, *voided);
      continue;
    }
    r->shown.add(record, day, number);
    r->output.flush_when_full();
  }
  return complete;
}

}  // namespace

bool read_source(source_file* source, std::size_t number, report_pass* r) {
  std::FILE* file = source->from_input ? stdin : source->held.get();
  owned_stream opened;
  if (file == nullptr) {
    std::string reason;
    // Not a pipe when the first pass looked: one now is refused, not waited for.
    opened = open_source(*source, false, &reason);
    if (!opened) {
      r->warn(cannot_open(*source, reason));
      return false;
    }
    file = opened.get();
  }
  const bool complete = show_records(*source, file, number, r);
  source->held.reset();
  return complete;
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
