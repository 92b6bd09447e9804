// The report: the records of a record file read back as a table, as one
// client's history with a chart, or as CSV.
#ifndef K10_RECORD_REPORT_H_
#define K10_RECORD_REPORT_H_

#include <functional>
#include <iosfwd>
#include <string>

#include "record/record_file.h"

struct report_options {
  std::string file{record_file_name};
  bool csv = false;
  bool one_client = false;  // only the client named below, with a chart unless csv
  std::string first_name;
  std::string last_name;
};

// Writes the report on `out`, streaming the file. Calls `warn` with a one-line
// message for each damaged record and for a file that cannot be read. True when
// every record was read and shown.
bool run_report(const report_options& options, std::ostream& out,
                const std::function<void(const std::string&)>& warn);

#endif  // K10_RECORD_REPORT_H_
