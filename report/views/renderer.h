// A format of the report: it renders the rows a view computed, and nothing
// more, taking every word it shows of an outcome, a band, an attention reason,
// an episode, a void or an unread date from that concept's table (included
// here). The text, CSV, HTML and JSON forms each live in a room of their own.
#ifndef K10_REPORT_VIEWS_RENDERER_H_
#define K10_REPORT_VIEWS_RENDERER_H_

#include <memory>
#include <string>
#include <string_view>

#include "report/model/options.h"
#include "report/model/report_output.h"
#include "report/views/attention.h"
#include "report/views/clients.h"
#include "report/views/episodes.h"
#include "report/views/rows.h"
#include "report/views/sentences.h"
#include "report/views/voided.h"

// A format. Each layout of rows is an interface of its own below, and a
// format takes on those it can show.
class renderer {
 public:
  virtual ~renderer() = default;
  // In place of any view, when the folder holds no record file yet (k10.txt,
  // named by no FILE, is not there): true when the format says so in words
  // (no_records_yet_text), as text and a page do, `folder` its path, or empty
  // when it may not be named; false when it shows the view of no records.
  virtual bool no_records_yet(std::string_view) { return false; }
};

// Assessments streamed in file order: a start, then a row at a time.
class table_renderer : public virtual renderer {
 public:
  virtual void table_start() = 0;
  // Before table_start, when rows of voided assessments come too: a format
  // that can show them adds the void's time, account and reason to each row.
  virtual void with_voided_columns() {}
  virtual void table_row(const assessment_row& row) = 0;
  virtual void table_end() {}
};

// One client's assessments, all at once.
class history_renderer : public virtual renderer {
 public:
  virtual void history(const client_history& history) = 0;
};

// A row for each client.
class caseload_renderer : public virtual renderer {
 public:
  virtual void caseload(const caseload& caseload) = 0;
};

// The formats, one file each. `hidden`: the names are client ids (in the
// first name, the last name empty), shown as such.
std::unique_ptr<renderer> make_text_renderer(report_output& out, bool hidden);
std::unique_ptr<renderer> make_csv_renderer(report_output& out, bool to_terminal, bool hidden);
std::unique_ptr<renderer> make_json_renderer(report_output& out, bool to_terminal, bool hidden);
// `made`: when the report was made, as the page shows it.
std::unique_ptr<renderer> make_html_renderer(report_output& out, std::string made, bool hidden);

#endif  // K10_REPORT_VIEWS_RENDERER_H_
