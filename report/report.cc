#include "report/report.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <ostream>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/secret.h"
#include "platform/system_io.h"
#include "platform/system_reason.h"
#include "record/record_reader.h"
#include "report/pseudonyms.h"
#include "report/record_set.h"
#include "report/renderer.h"
#include "report/report_voids.h"
#include "report/safe_text.h"
#include "report/view.h"

void report_output::flush() {
  out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
  text_.clear();
}

bool report_output::failed() const { return !out_; }

namespace {

// When the report is made: at SOURCE_DATE_EPOCH (seconds since 1970, in UTC)
// when that is set, so that a build or a test makes the same page and counts
// the same days every time; otherwise now, in local time. None when the clock
// cannot be read.
std::optional<std::tm> made_time() {
  std::time_t when = std::time(nullptr);
  const std::tm* parts = nullptr;
  const char* fixed = std::getenv("SOURCE_DATE_EPOCH");
  char* end = nullptr;
  const long long seconds = fixed != nullptr ? std::strtoll(fixed, &end, 10) : -1;
  if (fixed != nullptr && *fixed != '\0' && *end == '\0' && seconds >= 0) {
    when = static_cast<std::time_t>(seconds);
    parts = std::gmtime(&when);
  } else {
    parts = std::localtime(&when);
  }
  if (parts == nullptr) return std::nullopt;
  return *parts;
}

// To the minute, as a page shows it.
std::string made_at() {
  const std::optional<std::tm> parts = made_time();
  char text[32] = "";
  if (parts) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &*parts);
  return text;
}

// The caseload's today: as given, else the end of the period, else the day
// the report is made.
calendar_day as_of(const report_options& options) {
  if (options.as_of) return *options.as_of;
  if (options.to) return *options.to;
  if (const std::optional<std::tm> parts = made_time()) {
    return {parts->tm_year + 1900, parts->tm_mon + 1, parts->tm_mday};
  }
  calendar_day today;
  local_date(&today.year, &today.month, &today.day);
  return today;
}

// Where formats are chosen.
std::unique_ptr<renderer> make_renderer(const report_options& options, report_output& out) {
  const bool hidden = !options.pseudonym_key.empty();
  switch (options.format) {
    case report_format::text:
      return make_text_renderer(out, hidden);
    case report_format::csv:
      return make_csv_renderer(out, options.to_terminal, hidden);
    case report_format::json:
      return make_json_renderer(out, options.to_terminal, hidden);
    case report_format::html:
      return make_html_renderer(out, made_at(), hidden);
  }
  return nullptr;
}

// Where views are chosen, each for a format that can show its rows: none
// when the format cannot.
std::unique_ptr<view> make_view(const report_options& options, renderer& out,
                                const date_reading& dates, const std::string& file,
                                const std::vector<std::string>& sources) {
  switch (options.view) {
    case report_view::table:
      if (auto* table = dynamic_cast<table_renderer*>(&out)) {
        return is_for_programs(options.format)
                   ? make_records_view(*table, sources, options.with_voided)
                   : make_table_view(*table);
      }
      break;
    case report_view::history:
      if (auto* history = dynamic_cast<history_renderer*>(&out)) {
        return make_history_view(*history, dates, file, sources, options);
      }
      break;
    case report_view::caseload:
      if (auto* caseload = dynamic_cast<caseload_renderer*>(&out)) {
        return make_caseload_view(*caseload, dates, file, sources, options, as_of(options));
      }
      break;
  }
  return nullptr;
}

// Scans every date of `file` ahead of the report; standard input, which stays
// open for the read, then goes back to where it stood: false, with the reason,
// when it cannot.
bool learn_dates(std::FILE* file, bool go_back, date_reading* dates, std::string* reason) {
  std::fpos_t start;
  if (go_back && std::fgetpos(file, &start) != 0) {
    *reason = system_reason(errno != 0 ? errno : EIO);
    return false;
  }
  std::string err;
  // Should the file fail to read here, the report says so when it reads it.
  static_cast<void>(scan_dates(
      file, [dates](std::string_view date) { dates->see(date); }, &err));
  if (!go_back) return true;
  std::clearerr(file);
  errno = 0;
  if (std::fsetpos(file, &start) != 0) {
    *reason = system_reason(errno != 0 ? errno : EIO);
    return false;
  }
  return true;
}

std::string at_record(std::string_view file, const stored_record& record) {
  return std::string(file) + ": record " + std::to_string(record.number) + " at byte " +
         std::to_string(record.offset);
}

// The assessments a report shows: those of the period, when one is given,
// and for the caseload none dated after its --as-of day.
class period_filter {
 public:
  explicit period_filter(const report_options& options)
      : from_(options.from),
        to_(options.to),
        as_of_(options.view == report_view::caseload ? options.as_of : std::nullopt) {}

  bool given() const { return from_ || to_; }
  bool reads_days() const { return given() || as_of_; }
  // Where a record dated `day` (if its date is one) lies outside the period;
  // none when it is kept. A date that is no day is in no period, but is kept
  // when only --as-of is given, as it cannot be after it.
  std::optional<view::outside> outside(const std::optional<calendar_day>& day) {
    if (!day) {
      if (!given()) return std::nullopt;
      ++not_days_;
      return view::outside::no_day;
    }
    if (from_ && *day < *from_) return view::outside::before;
    if ((to_ && *to_ < *day) || (as_of_ && *as_of_ < *day)) return view::outside::after;
    return std::nullopt;
  }
  // Records left out because their dates are not days, and so in no period.
  std::uint64_t not_days() const { return not_days_; }

 private:
  const std::optional<calendar_day> from_;
  const std::optional<calendar_day> to_;
  const std::optional<calendar_day> as_of_;
  std::uint64_t not_days_ = 0;
};

// The records with no name of one file, named once it is read, in a line
// that stays short however many there are.
class unnamed_records {
 public:
  void add(std::uint64_t number) {
    if (numbers_.size() < listed) numbers_.push_back(number);
    ++count_;
  }

  // The line for `file`, and none when it had no such record; then starts again.
  std::string line(std::string_view file) {
    if (count_ == 0) return std::string();
    std::string text = std::string(file) + (count_ == 1 ? ": record " : ": records ");
    for (std::size_t i = 0; i < numbers_.size(); ++i) {
      if (i > 0) text += i + 1 == numbers_.size() && count_ == numbers_.size() ? " and " : ", ";
      text += std::to_string(numbers_[i]);
    }
    if (count_ > numbers_.size())
      text += " and " + std::to_string(count_ - numbers_.size()) + " more";
    text += count_ == 1 ? " has no name; it is a client of its own"
                        : " have no name; each is a client of its own";
    text += ", outside attention and the outcomes";
    numbers_.clear();
    count_ = 0;
    return text;
  }

 private:
  static constexpr std::size_t listed = 10;
  std::vector<std::uint64_t> numbers_;
  std::uint64_t count_ = 0;
};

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

// How the records go by: the order of dates known before the first of them
// (given, or scanned ahead), and what is done with each.
struct record_pass {
  std::optional<date_order> order_ahead;
  bool weigh_dates = false;      // learn the order from the records as they go by
  bool name_odd_dates = false;   // name each date that is no day in order_ahead
  bool read_days = false;        // read each date as a day in order_ahead
  bool days_as_learned = false;  // read it in the order learned so far instead
};

// "2 of 3": a file's place among the files.
constexpr std::string_view place_between = " of ";

std::string place(std::size_t number, std::size_t count) {
  return std::to_string(number) + std::string(place_between) + std::to_string(count);
}

constexpr std::string_view standard_input_name = "standard input";
constexpr std::string_view by_place = "file ";

// The name the report gives the file numbered `number` (from 0) of `count`:
// with `hidden` (--pseudonyms), never its path.
std::string name_of(const report_file& file, std::size_t number, std::size_t count, bool hidden) {
  if (!file.label.empty()) return file.label;
  if (file.path == "-") return std::string(standard_input_name);
  if (hidden) return std::string(by_place) + place(number + 1, count);
  return file.path;
}

struct close_stream {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using owned_stream = std::unique_ptr<std::FILE, close_stream>;

// One file of the report.
struct source_file {
  std::string path;  // as named
  std::string name;  // as the report names it
  bool from_input = false;
  bool read_once = false;  // standard input or a pipe, which cannot be read twice
  owned_stream held;       // a pipe, open from the first pass until it is read
};

// The files named, with the names the report gives them; none is opened yet.
std::vector<source_file> list_sources(const report_options& options) {
  std::vector<source_file> sources(options.files.size());
  const bool hidden = !options.pseudonym_key.empty();
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const report_file& file = options.files[i];
    source_file& source = sources[i];
    source.path = file.path;
    source.name = name_of(file, i, sources.size(), hidden);
    source.from_input = file.path == "-";
    if (source.from_input) {
      use_binary_mode(stdin);
      // The reader reads in large blocks of its own; the stream's buffer would
      // only copy each of them once more.
      std::setvbuf(stdin, nullptr, _IONBF, 0);
      std::fpos_t at;
      source.read_once = std::fgetpos(stdin, &at) != 0;
    } else {
      source.read_once = names_a_pipe(file.path);
    }
  }
  return sources;
}

// Opens a named file of the report, unbuffered as standard input is: a pipe
// only when `pipe_allowed`, and otherwise a regular file.
owned_stream open_source(const source_file& source, bool pipe_allowed, std::string* reason) {
  owned_stream file(open_for_reading(source.path, pipe_allowed, reason));
  if (file) std::setvbuf(file.get(), nullptr, _IONBF, 0);
  return file;
}

std::string cannot_open(const source_file& source, const std::string& reason) {
  return "cannot read " + source.name + ": " + with_owner(source.path, reason);
}

// The first pass over the files, one at a time: each that cannot be opened is
// told and left out; with `dates`, every date of each is scanned ahead. A pipe
// is opened here, once, and held until it is read; every other file is closed
// again, so that no more than one is open however many there are. False, having
// said why, when standard input cannot go back to be read after its scan.
bool first_pass(const report_options& options, std::vector<source_file>* sources,
                date_reading* dates, const std::function<void(const std::string&)>& warn) {
  std::vector<source_file> kept;
  for (source_file& source : *sources) {
    std::string reason;
    owned_stream opened;
    if (!source.from_input) {
      opened = open_source(source, options.files_named && source.read_once, &reason);
      if (!opened) {
        warn(cannot_open(source, reason));
        continue;
      }
    }
    std::FILE* file = source.from_input ? stdin : opened.get();
    if (dates != nullptr && !learn_dates(file, source.from_input, dates, &reason)) {
      warn("cannot read " + source.name + ": " + reason);
      return false;
    }
    if (source.read_once) source.held = std::move(opened);
    kept.push_back(std::move(source));
  }
  sources->swap(kept);
  return true;
}

// The bytes of the files that can be measured ahead; a pipe cannot.
std::uint64_t bytes_ahead(const std::vector<source_file>& sources) {
  std::uint64_t bytes = 0;
  for (const source_file& source : sources) {
    if (source.read_once) continue;
    std::error_code error;
    const std::uintmax_t size =
        std::filesystem::file_size(std::filesystem::u8path(source.path), error);
    if (!error) bytes += size;
  }
  return bytes;
}

// What every file of the report shares as its records go by.
struct report_pass {
  view& shown;
  date_reading& dates;
  const record_pass& pass;
  period_filter& period;
  record_set& set;
  pseudonyms* hidden;        // with --pseudonyms
  unnamed_records* unnamed;  // for the caseload, which names them
  report_output& output;
  bool begun = false;
  const std::function<void(const std::string&)>& warn;
  report_voids* voids;
  std::string scratch = {};  // the bytes of a record's keys, when long
};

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

// The second pass: reads the records of one file, opened now unless it is
// held open since the first, and closes it once read. A file that can no
// longer be opened is told, and the others are still read.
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

// The key of --pseudonyms, read or made; none, having said why, when it is
// refused or the hash cannot be made with it.
std::optional<pseudonyms> read_pseudonyms(const std::string& path,
                                          const std::function<void(const std::string&)>& warn) {
  std::string key;
  std::string reason;
  if (!load_keyed_hash(&reason)) {
    warn("cannot make client ids: " + reason);
    return std::nullopt;
  }
  switch (read_or_create_key(path, &key, &reason)) {
    case key_file::refused:
      warn(path + " " + reason);
      return std::nullopt;
    case key_file::created:
      warn(path +
           ": made a new key, readable by you alone; keep it, and a copy in a safe place: "
           "the same key gives the same ids, another key other ids");
      break;
    case key_file::read:
      break;
  }
  pseudonyms made(std::move(key));
  if (made.id_of("", "").empty()) {
    warn("cannot make client ids: the cryptography library failed");
    return std::nullopt;
  }
  return made;
}

// The marks of the voids file beside each file that has one, and of each
// named with --voids; false, having said why, when any cannot be read whole.
bool read_voids(const report_options& options, const std::vector<source_file>& sources,
                report_voids* voids, const std::function<void(const std::string&)>& warn) {
  bool whole = true;
  for (const source_file& source : sources) {
    if (source.from_input) continue;
    const std::string path = voids_path_for(source.path);
    // A file named otherwise than by its path keeps its voids file's path unsaid.
    const std::string name = source.name == source.path ? path : "the voids of " + source.name;
    whole &= voids->read(path, name, true, warn);
  }
  for (const std::string& path : options.voids_files) whole &= voids->read(path, path, false, warn);
  return whole;
}

std::string joined_names(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) {
    if (!joined.empty()) joined += ", ";
    joined += name;
  }
  return joined;
}

// The line for the records left out of the period as their dates are no days.
void tell_not_days(const period_filter& period, const std::string& file_name, bool order_known,
                   const std::function<void(const std::string&)>& warn) {
  if (period.not_days() == 0) return;
  const bool one = period.not_days() == 1;
  warn(file_name + ": " + std::to_string(period.not_days()) +
       (one ? " record is left out of the period, as its date is no day"
            : " records are left out of the period, as their dates are no days") +
       (order_known ? "" : " until --dates dmy or --dates mdy says how to read them"));
}

// The line for dates a report shows as typed, as their order is not known:
// `pipe_kept_back` when a pipe kept them from being read ahead.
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

}  // namespace

std::vector<report_file> expand_file_patterns(const std::vector<report_file>& files) {
  std::vector<report_file> expanded;
  expanded.reserve(files.size());
  for (const report_file& file : files) {
    const std::vector<std::string> paths =
        expand_file_patterns(std::vector<std::string>{file.path});
    for (std::size_t i = 0; i < paths.size(); ++i) {
      std::string label = file.label;
      if (!label.empty() && paths.size() > 1) label += " " + place(i + 1, paths.size());
      expanded.push_back({paths[i], std::move(label)});
    }
  }
  return expanded;
}

bool run_report(const report_options& options, std::ostream& out,
                const std::function<void(const std::string&)>& warn) {
  std::optional<pseudonyms> hidden;
  report_options shown_options = options;
  if (!options.pseudonym_key.empty()) {
    hidden = read_pseudonyms(options.pseudonym_key, warn);
    if (!hidden) return false;
    // The client asked for is found by its id, and named by it.
    shown_options.first_name = hidden->id_of(options.first_name, options.last_name);
    shown_options.last_name.clear();
  }
  std::vector<source_file> sources = list_sources(options);
  // Filled once the first pass has found the files that can be read.
  std::vector<std::string> names;
  std::string file_name;

  report_output output(out);
  const std::unique_ptr<renderer> format = make_renderer(options, output);
  date_reading dates(options.dates);
  const std::unique_ptr<view> shown = make_view(shown_options, *format, dates, file_name, names);
  if (shown == nullptr) {
    warn("this view cannot be shown in this format");
    return false;
  }
  // A view that shows days, and a period, read the dates of every file once
  // ahead, so that records stream in a known order and a date that is no day
  // in it is named as it goes by; a pipe can be read only once.
  const bool period_given = options.from || options.to;
  const bool dates_first = (shown->shows_days() || period_given) && !options.dates;
  const bool dates_learned =
      dates_first && std::none_of(sources.begin(), sources.end(),
                                  [](const source_file& source) { return source.read_once; });
  if (!first_pass(options, &sources, dates_learned ? &dates : nullptr, warn)) return false;
  if (sources.empty()) return false;
  bool complete = sources.size() == options.files.size();
  for (const source_file& source : sources) names.push_back(source.name);
  file_name = joined_names(names);

  period_filter period(options);
  record_pass pass;
  pass.order_ahead = dates.order();
  // Dates are weighed as they go by only where a view reads them and the order
  // is neither given nor learned ahead.
  pass.weigh_dates = shown->reads_days() && !options.dates && !dates_learned;
  pass.name_odd_dates = shown->reads_days() && pass.order_ahead.has_value();
  pass.read_days = shown->reads_days() || period.reads_days();
  pass.days_as_learned = pass.weigh_dates && !shown->shows_days() && !period.given();
  record_set set(names, bytes_ahead(sources));
  unnamed_records unnamed;
  report_voids voids;
  complete &= read_voids(options, sources, &voids, warn);
  report_pass r{*shown,
                dates,
                pass,
                period,
                set,
                hidden ? &*hidden : nullptr,
                options.view == report_view::caseload ? &unnamed : nullptr,
                output,
                false,
                warn,
                &voids};
  for (std::size_t i = 0; i < sources.size() && !output.failed(); ++i) {
    complete &= read_source(&sources[i], i, &r);
    if (const std::string line = set.duplicates_line(i); !line.empty()) warn(line);
    if (const std::string line = unnamed.line(names[i]); !line.empty()) warn(line);
  }
  if (!output.failed()) voids.tell_unmatched(warn);
  tell_not_days(period, file_name, pass.order_ahead.has_value(), warn);
  if (r.begun && !output.failed()) {
    shown->end();
    output.flush();
  }
  // Said once the report is out, and no failure: the dates are shown as typed.
  if (r.begun && !output.failed() && shown->shows_days()) {
    tell_dates_as_typed(dates, file_name, dates_first && !dates_learned, warn);
  }
  return complete;
}

bool is_name_the_report_gives(std::string_view label) {
  if (label == standard_input_name) return true;
  if (label.substr(0, by_place.size()) != by_place) return false;
  // "file N of M"
  const std::string_view rest = label.substr(by_place.size());
  const std::size_t of = rest.find(place_between);
  const auto digits = [](std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
  };
  return of != std::string_view::npos && digits(rest.substr(0, of)) &&
         digits(rest.substr(of + place_between.size()));
}
