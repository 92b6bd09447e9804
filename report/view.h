// A view of the report: it takes the records of a file one at a time,
// computes its rows once, and hands them to a renderer. The table, a client's
// history and the caseload each live in a file of their own.
#ifndef K10_REPORT_VIEW_H_
#define K10_REPORT_VIEW_H_

#include <memory>
#include <string_view>

#include "record/record_reader.h"
#include "report/renderer.h"
#include "report/report.h"

class view {
 public:
  virtual ~view() = default;

  // Called once before the first record, when the file proves readable.
  virtual void start() {}
  // Each readable record, in file order; `record` lives only for the call.
  virtual void add(const stored_record& record) = 0;
  // After the last record.
  virtual void end() {}
};

// The views, one file each. `file` is the name the report shows for the file.
std::unique_ptr<view> make_table_view(renderer& out);
std::unique_ptr<view> make_history_view(renderer& out, std::string_view file,
                                        const report_options& options);
std::unique_ptr<view> make_caseload_view(renderer& out, std::string_view file);

#endif  // K10_REPORT_VIEW_H_
