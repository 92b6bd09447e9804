// Feeds arbitrary bytes to the record reader and to every form of the report:
// no crash, no sanitizer report, records numbered in order, and records and
// stretches of damage placed in order without overlap.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "record/record_reader.h"
#include "report/report.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path& path = scratch_record_path();
  {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    require(file != nullptr && std::fwrite(data, 1, size, file) == size && std::fclose(file) == 0,
            "cannot write the input file");
  }

  std::FILE* file = std::fopen(path.c_str(), "rb");
  require(file != nullptr, "cannot open the input file");
  record_reader reader(file);
  stored_record record;
  std::string err;
  std::uint64_t count = 0;
  std::uint64_t end_of_last = 0;
  for (;;) {
    const read_result result = reader.next(&record, &err);
    if (result == read_result::end || result == read_result::utf16) break;
    require(result != read_result::failed, "a readable file failed");
    if (result == read_result::record) {
      require(record.number == ++count, "records are not numbered in order");
    }
    // Records and stretches of damage follow one another without overlap.
    require(record.size > 0 && record.offset >= end_of_last && record.offset + record.size <= size,
            "records are not placed in order");
    end_of_last = record.offset + record.size;
  }
  std::fclose(file);

  // The fast path for exact records and the piece-by-piece walk read alike.
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  stored_record fast;
  stored_record walked;
  std::size_t fast_size = 0;
  std::size_t walked_size = 0;
  const parse_result parsed = parse_record(bytes, &fast, &fast_size);
  require(parsed == walk_record(bytes, &walked, &walked_size), "the two parsers disagree");
  if (parsed == parse_result::record) {
    require(fast_size == walked_size && fast.fields.first_name == walked.fields.first_name &&
                fast.fields.last_name == walked.fields.last_name &&
                fast.fields.todays_date == walked.fields.todays_date &&
                fast.fields.answers == walked.fields.answers &&
                fast.fields.total == walked.fields.total && fast.band == walked.band,
            "the two parsers read a record differently");
  }

  report_options options;
  options.files = {report_file{path.string(), std::string()}};
  options.first_name = "ann";
  options.last_name = "LEE";
  for (report_view view : {report_view::table, report_view::history, report_view::caseload}) {
    for (report_format format :
         {report_format::text, report_format::csv, report_format::html, report_format::json}) {
      if (view == report_view::table && format == report_format::html) continue;
      options.view = view;
      options.format = format;
      options.to_terminal = size % 2 == 1;
      // Some reports of a period, whose filter then sees every record.
      if (size % 5 == 0) options.from = calendar_day{2026, 1, 1};
      std::ostringstream out;
      std::size_t warnings = 0;
      const bool complete = run_report(options, out, [&warnings](const std::string& line) {
        require(!line.empty() && line.find('\n') == std::string::npos, "a warning is not one line");
        ++warnings;
      });
      // A line on the dates comes with a complete report; every failure says why.
      require(complete || warnings > 0, "an incomplete report did not say why");
      if (format == report_format::html) {
        require(out.str().find("<script") == std::string::npos, "a page holds a script");
      }
      if (format == report_format::json) {
        std::istringstream lines(out.str());
        for (std::string line; std::getline(lines, line);) {
          require(nlohmann::json::accept(line), "a JSON line does not parse");
        }
      }
    }
  }
  return 0;
}
