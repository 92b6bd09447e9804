// The views, one file each, each a view (report/model/view.h) that hands its
// rows to a renderer: the table, the records, a client's history and the
// caseload.
#ifndef K10_REPORT_VIEWS_VIEWS_H_
#define K10_REPORT_VIEWS_VIEWS_H_

#include <memory>
#include <string>
#include <vector>

#include "questionnaire/calendar.h"
#include "report/model/dates.h"
#include "report/model/options.h"
#include "report/model/view.h"
#include "report/views/renderer.h"

// `file` is the name the report shows for its
// files, and `sources` each file's name: both are read as the records come,
// and are filled in before the first of them. `dates` has seen every date of
// the files by the time a view ends.

// Every assessment in file order with the change since the same client's
// previous one, for a reader (view_table.cc).
std::unique_ptr<view> make_table_view(table_renderer& out);
// Every assessment in file order with its date as a day, for a program or a
// spreadsheet (view_records.cc): it follows no client, so its memory stays
// that of one record however many clients the file has.
// `sources`: the report's files, as it names them.
// `with_voided`: voided assessments too, each with its void.
std::unique_ptr<view> make_records_view(table_renderer& out,
                                        const std::vector<std::string>& sources,
                                        bool with_voided = false);
std::unique_ptr<view> make_history_view(history_renderer& out, const date_reading& dates,
                                        const std::string& file,
                                        const std::vector<std::string>& sources,
                                        const report_options& options);
// `as_of`: the caseload's today.
std::unique_ptr<view> make_caseload_view(caseload_renderer& out, const date_reading& dates,
                                         const std::string& file,
                                         const std::vector<std::string>& sources,
                                         const report_options& options, const calendar_day& as_of);

// A view keeps `file` and `sources`, so they must outlive it: a temporary
// would not.
std::unique_ptr<view> make_records_view(table_renderer&, std::vector<std::string>&&) = delete;
std::unique_ptr<view> make_history_view(history_renderer&, const date_reading&, std::string&&,
                                        const std::vector<std::string>&,
                                        const report_options&) = delete;
std::unique_ptr<view> make_caseload_view(caseload_renderer&, const date_reading&, std::string&&,
                                         const std::vector<std::string>&, const report_options&,
                                         const calendar_day&) = delete;

#endif  // K10_REPORT_VIEWS_VIEWS_H_
