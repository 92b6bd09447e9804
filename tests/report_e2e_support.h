// What the end-to-end tests of k10 report share: runs of the built k10 on
// small record files, and the pieces of their outputs the tests look at.
#ifndef K10_TESTS_REPORT_E2E_SUPPORT_H_
#define K10_TESTS_REPORT_E2E_SUPPORT_H_

#include <filesystem>
#include <string>
#include <vector>

#include "questionnaire/assessment.h"
#include "tests/k10_process.h"
#include "tests/test_support.h"

k10_result run_with(const scratch_dir& dir, const std::vector<std::string>& args);

// A page with its style sheet's element as a mark, so that the golden pages
// do not each carry a copy of report/html/style.css; PagesCarryTheStyleSheet
// checks the sheet itself, once.

// A page with its style sheet's element as a mark, so that the golden pages
// do not each carry a copy of report/html/style.css; PagesCarryTheStyleSheet
// checks the sheet itself, once.
std::string without_style_sheet(std::string page);

// The style element of a page that is the style sheet, as it was given.
std::string style_sheet_of(const std::string& page);

// An assessment with `answers` all the same.
assessment assessment_of(const std::string& first, const std::string& last, const std::string& date,
                         int answer);

// The record of an assessment with `answers` all the same, as k10 writes it.
std::string record_of(const std::string& first, const std::string& last, const std::string& date,
                      int answer);

// The record of an assessment of `total` points, its answers spread evenly,
// as k10 writes it.
std::string visit(const std::string& first, const std::string& last, const std::string& date,
                  int total);

// The cells of the CSV row that begins with `first`; empty when there is none.
std::vector<std::string> csv_row(const std::string& csv, const std::string& first);

// The cells of a CSV line, quotes taken off.
std::vector<std::string> csv_cells(const std::string& line);

// The lines of `text`, without their line ends; a CSV cell may hold a line end
// of its own only in quotes, which the fixtures here do not have.
std::vector<std::string> lines_of(const std::string& text);

// The text of a CSS string as a browser reads it: each escape of up to six hex
// digits, and the one blank that may end it, is its character.
std::string css_text(const std::string& css);

// Writes `text` into the pipe at `path` once a reader has opened it; gives up
// after ten seconds, so that a run that never opens it fails a test rather
// than hangs it.
void feed_pipe(const std::filesystem::path& path, const std::string& text);

// `k10 report` with `args` on a file holding `records`, on 14 December 2026.
k10_result report(const std::string& records, std::vector<std::string> args,
                  k10_stdout out = k10_stdout::file);

std::vector<std::string> words_of(const std::string& line);

#endif  // K10_TESTS_REPORT_E2E_SUPPORT_H_
