#include "tests/report_e2e_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "questionnaire/scoring.h"
#include "record/record_file.h"
#include "tests/k10_process.h"
#include "tests/test_support.h"
#include "text/utf8.h"

k10_result run_with(const scratch_dir& dir, const std::vector<std::string>& args) {
  return run_k10(dir, "", k10_stdout::file, args);
}

// A page with its style sheet's element as a mark, so that the golden pages
// do not each carry a copy of report/html/style.css; PagesCarryTheStyleSheet
// checks the sheet itself, once.
std::string without_style_sheet(std::string page) {
  const std::string open = "<style>\n";
  const std::string close = "</style>\n";
  const std::size_t from = page.find(open);
  const std::size_t to = page.find(close, from);
  if (from == std::string::npos || to == std::string::npos) return page;
  return page.replace(from, to + close.size() - from, "<style><!-- style.css --></style>\n");
}

// The style element of a page that is the style sheet, as it was given.
std::string style_sheet_of(const std::string& page) {
  const std::size_t from = page.find("<style>\n");
  const std::size_t to = page.find("</style>\n", from);
  if (from == std::string::npos || to == std::string::npos) return std::string();
  return page.substr(from + 8, to - from - 8);
}

assessment assessment_of(const std::string& first, const std::string& last, const std::string& date,
                         int answer) {
  assessment client;
  client.first_name = first;
  client.last_name = last;
  client.todays_date = date;
  client.answers.fill(answer);
  client.total = 10 * answer;
  return client;
}

std::string record_of(const std::string& first, const std::string& last, const std::string& date,
                      int answer) {
  return format_assessment_record(assessment_of(first, last, date, answer));
}

std::string visit(const std::string& first, const std::string& last, const std::string& date,
                  int total) {
  assessment client = assessment_of(first, last, date, 0);
  for (int i = 0; i < 10; ++i) client.answers[i] = total / 10 + (i < total % 10 ? 1 : 0);
  client.total = total;
  return format_assessment_record(client);
}

// The cells of the CSV row that begins with `first`; empty when there is none.
std::vector<std::string> csv_row(const std::string& csv, const std::string& first) {
  std::istringstream rows(csv);
  for (std::string line; std::getline(rows, line);) {
    if (line.rfind(first + ",", 0) != 0) continue;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> cells;
    std::istringstream cells_of(line);
    for (std::string cell; std::getline(cells_of, cell, ',');) cells.push_back(cell);
    return cells;
  }
  return {};
}

// The cells of a CSV line, quotes taken off.
std::vector<std::string> csv_cells(const std::string& line) {
  std::vector<std::string> cells(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
      cells.back().push_back('"');
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      cells.emplace_back();
    } else {
      cells.back().push_back(c);
    }
  }
  return cells;
}

// The lines of `text`, without their line ends; a CSV cell may hold a line end
// of its own only in quotes, which the fixtures here do not have.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The text of a CSS string as a browser reads it: each escape of up to six hex
// digits, and the one blank that may end it, is its character.
std::string css_text(const std::string& css) {
  std::string text;
  for (std::size_t i = 0; i < css.size(); ++i) {
    if (css[i] != '\\') {
      text.push_back(css[i]);
      continue;
    }
    std::size_t digits = 0;
    while (digits < 6 && i + 1 + digits < css.size() &&
           std::isxdigit(static_cast<unsigned char>(css[i + 1 + digits])))
      ++digits;
    const unsigned long code_point = std::stoul(css.substr(i + 1, digits), nullptr, 16);
    i += digits;
    if (i + 1 < css.size() && css[i + 1] == ' ') ++i;
    append_utf8(&text, static_cast<std::uint32_t>(code_point));
  }
  return text;
}

// Writes `text` into the pipe at `path` once a reader has opened it; gives up
// after ten seconds, so that a run that never opens it fails a test rather
// than hangs it.
void feed_pipe(const std::filesystem::path& path, const std::string& text) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int fd = -1;
  while ((fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 && errno == ENXIO &&
         std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (fd < 0) return;
  fcntl(fd, F_SETFL, 0);
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
    if (wrote <= 0) break;
    done += static_cast<std::size_t>(wrote);
  }
  close(fd);
}

// `k10 report` with `args` on a file holding `records`, on 14 December 2026.
k10_result report(const std::string& records, std::vector<std::string> args, k10_stdout out) {
  scratch_dir dir;
  write_file(dir / "k10.txt", records);
  setenv("SOURCE_DATE_EPOCH", "1797240600", 1);
  args.insert(args.begin(), "report");
  const k10_result r = run_k10(dir, "", out, args);
  unsetenv("SOURCE_DATE_EPOCH");
  return r;
}

std::vector<std::string> words_of(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}
