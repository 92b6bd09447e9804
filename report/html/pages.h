// The two pages of the HTML report: a client's history, and the caseload.
#ifndef K10_REPORT_HTML_PAGES_H_
#define K10_REPORT_HTML_PAGES_H_

#include <string>

#include "report/views/renderer.h"
#include "report/views/rows.h"

// Where a page goes, when it was made, and whether names are hidden.
struct page_context {
  report_output& out;
  std::string made;
  bool hidden;

  std::string made_sentence() const { return "Made " + made + "."; }
};

void write_history_page(const page_context& context, const client_history& history);
void write_caseload_page(const page_context& context, const caseload& caseload);
// The page of a folder that holds no record file yet, `folder` its path or empty.
void write_no_records_page(const page_context& context, std::string_view folder);

#endif  // K10_REPORT_HTML_PAGES_H_
