// k10 report: the records of one or more record files, each file read once,
// shown in one view (every assessment, one client's history, or the caseload
// of every client) and one format (text, CSV, JSON or a page). run_report
// opens the files and their voids, then hands every record, once, to the
// view through reading/records.h, first into a log when the order of day and
// month must be known before the view sees any; the view makes its rows
// (views/) and the format renders them (text/, csv/, json/, html/).
#include "report/report.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

#include "platform/desktop.h"
#include "platform/system_io.h"
#include "report/reading/records.h"
#include "report/reading/sources.h"
#include "report/views/renderer.h"
#include "report/views/views.h"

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

// The day the report is made.
calendar_day made_day() {
  if (const std::optional<std::tm> parts = made_time()) {
    return {parts->tm_year + 1900, parts->tm_mon + 1, parts->tm_mday};
  }
  calendar_day today;
  local_date(&today.year, &today.month, &today.day);
  return today;
}

// The caseload's today: as given, else the end of the period, else the day
// the report is made.
calendar_day as_of(const report_options& options) {
  if (options.as_of) return *options.as_of;
  if (options.to) return *options.to;
  return made_day();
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

namespace {

// How the records go to `shown`: with `order` of the dates known before the
// first of them, or to be learned as they go by when `learning`.
record_pass pass_for(const view& shown, const period_filter& period,
                     std::optional<date_order> order, bool learning) {
  record_pass pass;
  pass.order_ahead = order;
  // Dates are weighed as they go by only where a view reads them and the order
  // is neither given nor learned before the view sees them.
  pass.weigh_dates = shown.reads_days() && learning;
  pass.name_odd_dates = shown.reads_days() && order.has_value();
  pass.read_days = shown.reads_days() || period.reads_days();
  pass.days_as_learned = pass.weigh_dates && !shown.shows_days() && !period.given();
  return pass;
}

// Where the files' dates cannot tell day first from month first, the desk's
// own date format does, once every date is seen: not for a pipe whose records
// were shown as they came (`shown_as_read`), in an order not yet known.
std::optional<desk_date_format> fall_back_on_desk(const report_options& options, bool shown_as_read,
                                                  date_reading* dates) {
  if (options.dates || shown_as_read) return std::nullopt;
  std::optional<desk_date_format> desk = desk_date_format_setting();
  if (desk) dates->fall_back_on(desk->day_first ? date_order::day_first : date_order::month_first);
  return desk;
}

// The line for dates shown as typed, as their order is not known, or read in
// the order of the desk's date format.
void tell_how_dates_read(const view& shown, const date_reading& dates, const std::string& file_name,
                         bool pipe_kept_back, const std::optional<desk_date_format>& desk,
                         const std::function<void(const std::string&)>& warn) {
  if (shown.shows_days()) tell_dates_as_typed(dates, file_name, pipe_kept_back, warn);
  if (desk && shown.reads_days()) tell_desk_date_order(dates, file_name, desk->name, warn);
}

// Under --pseudonyms, the ids of the key it names into `hidden`, and the
// client asked for found by its id and named by it in `shown`: false when
// the key cannot be had.
bool take_pseudonyms(const report_options& options, std::optional<pseudonyms>* hidden,
                     report_options* shown, const std::function<void(const std::string&)>& warn) {
  if (options.pseudonym_key.empty()) return true;
  *hidden = read_pseudonyms(options.pseudonym_key, warn);
  if (!*hidden) return false;
  shown->first_name = (*hidden)->id_of(options.first_name, options.last_name);
  shown->last_name.clear();
  return true;
}

// The files named: the record files that can be read, the voids files named
// among them, and how many record files were named.
struct named_files {
  std::vector<source_file> records;
  std::vector<source_file> voids;
  std::size_t records_named = 0;
  bool any_yet = true;  // false for a folder where no interview was saved yet
};

named_files readable_sources(const report_options& options,
                             const std::function<void(const std::string&)>& warn) {
  named_files named;
  named.records = list_sources(options, &named.voids);
  named.records_named = named.records.size();
  named.any_yet = keep_readable(options, &named.records, warn);
  if (named.records_named == 0) {
    tell_voids_named(named.voids, warn);
    warn("none of the files named is a record file");
  }
  return named;
}

// A folder where no interview was saved yet: a caseload of no clients, in
// words where the format says so, else the view of no records.
bool show_no_records_yet(renderer& format, view& shown, bool hidden, report_output& output) {
  if (!format.no_records_yet(hidden ? std::string() : working_folder())) {
    shown.start();
    shown.end();
  }
  output.flush();
  return true;
}

}  // namespace

bool run_report(const report_options& options, std::ostream& out,
                const std::function<void(const std::string&)>& warn) {
  std::optional<pseudonyms> hidden;
  report_options shown_options = options;
  if (!take_pseudonyms(options, &hidden, &shown_options, warn)) return false;
  // Filled once the files that can be read are known.
  std::vector<std::string> names;
  std::string file_name;
  report_output output(out);
  const std::unique_ptr<renderer> format = make_renderer(options, output);
  // No assessment is dated later than it can be on the day of the report.
  date_reading dates(options.dates, latest_assessment_day(made_day()));
  const std::unique_ptr<view> shown = make_view(shown_options, *format, dates, file_name, names);
  if (shown == nullptr) {
    warn("this view cannot be shown in this format");
    return false;
  }
  named_files named = readable_sources(options, warn);
  if (!named.any_yet) return show_no_records_yet(*format, *shown, hidden.has_value(), output);
  std::vector<source_file>& sources = named.records;
  if (sources.empty()) return false;
  bool complete = sources.size() == named.records_named;
  for (const source_file& source : sources) names.push_back(source.name);
  file_name = joined_names(names);

  // A view that shows days, and a period, need the order of the dates before
  // the view sees the first record, so that records go to it in a known order
  // and a date that is no day in it is named in its place: the records are
  // logged as the files are read once, and go to the view when the order is
  // known. A pipe is read as it comes: its dates are learned as they go by.
  const bool period_given = options.from || options.to;
  const bool dates_first = (shown->shows_days() || period_given) && !options.dates;
  const bool logged =
      dates_first && std::none_of(sources.begin(), sources.end(),
                                  [](const source_file& source) { return source.read_once; });
  const bool shown_as_read = dates_first && !logged;  // a pipe's records, as they come
  period_filter period(options);
  record_pass pass = pass_for(*shown, period, dates.order(), !options.dates && !logged);
  record_set set(names, bytes_ahead(sources));
  unnamed_records unnamed;
  report_voids voids;
  record_log log(logged ? records_in(bytes_ahead(sources)) : 0);
  complete &= read_voids(options, sources, &voids, warn, named.voids);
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
                &voids,
                names,
                logged ? &log : nullptr};
  for (std::size_t i = 0; i < sources.size() && !output.failed(); ++i) {
    complete &= read_source(&sources[i], i, &r);
  }
  // Every file is read: the memory of the records read is free for the view.
  set.forget_records();
  const auto desk = fall_back_on_desk(options, shown_as_read, &dates);
  if (logged) {
    log.tell_dates(r.date_texts, &dates);
    pass = pass_for(*shown, period, dates.order(), false);
    show_logged(&r);
  }
  // Every record is shown: the ids made are free for the view's end too.
  r.hidden = nullptr;
  hidden.reset();
  if (!output.failed()) voids.tell_unmatched(warn);
  tell_left_out(period, file_name, pass.order_ahead.has_value(), warn);
  if (r.begun && !output.failed()) {
    shown->end();
    output.flush();
    // Said once the report is out, and no failure.
    if (!output.failed()) tell_how_dates_read(*shown, dates, file_name, shown_as_read, desk, warn);
  }
  return complete;
}
