// The report: the records of record files read back in one of three views
// (the table of every assessment, one client's history, the caseload of every
// client) and in one of four formats (text, CSV, JSON, HTML).
#ifndef K10_REPORT_REPORT_H_
#define K10_REPORT_REPORT_H_

#include <cstdio>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/model/options.h"
#include "report/reading/sources.h"

// The files named, as main has them before the report runs: each pattern with
// * or ? replaced by the files it matches, as expand_file_patterns does for
// paths (on Windows). A label goes with every file its FILE stands for, with
// the file's place among them when there are several: "north 2 of 3".
std::vector<report_file> expand_file_patterns(const std::vector<report_file>& files);

// Writes the report on `out`, streaming the files (standard input for "-") as
// one set of records: a record that is the same assessment as one read before
// from another file is counted once. Calls `warn` with a one-line message for
// each damaged record, each record whose numbers do not agree, each file's
// duplicates, and a file that cannot be read. Stops early when `out` fails.
// Each file is named by its label, or else by its path as given ("standard
// input" for "-"); with --pseudonyms, a file without a label is named by its
// place among the files ("file 2 of 3") instead of its path, so that nothing
// the report says names a file or folder of the records. The files are opened
// one at a time.
// True when every record of every file was read and agreed with itself.
[[nodiscard]] bool run_report(const report_options& options, std::ostream& out,
                              const std::function<void(const std::string&)>& warn);

#endif  // K10_REPORT_REPORT_H_
