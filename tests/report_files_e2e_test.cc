// k10 report on the files it meets: damage, what other tools leave, input that is no file, a record
// being appended, files with no records.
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
#include "tests/report_e2e_support.h"
#include "tests/test_support.h"
#include "text/utf8.h"

namespace {

TEST(ReportEndToEnd, DamagedRecordsAreSkippedAndReported) {
  scratch_dir dir;
  write_file(dir / "records.txt", fixture("records_damaged.txt"));
  const k10_result r = run_with(dir, {"report", "--csv", "--dates", "dmy", "records.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(
      r.out,
      "record,first_name,last_name,date,q1,q2,q3,q4,q5,q6,q7,q8,q9,q10,total,band,k6,iso_date,"
      "source\r\n"
      "1,Ann,Lee,01/10/2026,3,4,3,4,3,4,3,4,3,3,34,severe,15,2026-10-01,records.txt\r\n"
      "2,Cy,Dee,03/10/2026,5,4,3,2,1,1,2,3,4,5,30,severe,13,2026-10-03,records.txt\r\n");
  EXPECT_EQ(r.err,
            "k10: records.txt: bytes 2527 to 5032 are damaged; skipped\n"
            "k10: records.txt: bytes 7559 to 8792 are damaged; skipped\n");
}

// Files as other tools leave them: each stretch of damage is one line however
// many record starts it holds, Windows' end-of-file mark is no damage, and a
// file saved as UTF-16 is named as such instead of being called damaged.
TEST(ReportEndToEnd, FilesOtherToolsLeave) {
  const std::string record = fixture("record_ann_lee.txt");
  // The same record on the 14th, the 15th...: another assessment of the same length.
  const auto on_day = [&record](int day) {
    std::string other = record;
    other.replace(other.find("13/12/2026"), 2, std::to_string(day));
    return other;
  };
  const std::string five = record + on_day(14) + on_day(15) + on_day(16) + on_day(17);
  std::string zeroed = five;  // zeros over the second to the fourth record
  zeroed.replace(record.size() + 100, 3 * record.size() - 200, 3 * record.size() - 200, '\0');
  std::string fragments;  // the starts of many records, none whole
  for (std::size_t i = 0; i < 400; ++i) fragments += record.substr(0, 40 + (i * 37) % 2400);
  const std::string bom_le = "\xff\xfe";
  const std::string bom_be = "\xfe\xff";
  const std::string n = std::to_string(record.size());
  std::string edited_total = record;
  edited_total.replace(edited_total.find("...20"), 5, "...24");
  const std::string row = "Ann,Lee,13/12/2026,3,1,2,4,1,2,1,2,3,1,20,mild,6,2026-12-13,k10.txt\r\n";
  const auto row_on = [&row](int day) {
    std::string other = row;
    other.replace(8, 2, std::to_string(day));
    other.replace(other.find("2026-12-13"), 10, "2026-12-" + std::to_string(day));
    return other;
  };
  const std::string header =
      "record,first_name,last_name,date,q1,q2,q3,q4,q5,q6,q7,q8,q9,q10,total,band,k6,iso_date,"
      "source\r\n";
  const struct {
    const char* what;
    std::string file;
    int status;
    std::string rows;
    std::string err;
  } cases[] = {
      {"Ctrl-Z at the end", record + "\x1a", 0, "1," + row, ""},
      {"Ctrl-Z before a final LF", record + "\x1a\n", 0, "1," + row, ""},
      {"Ctrl-Z before a final CR LF", record + "\x1a\r\n", 0, "1," + row, ""},
      {"a total edited by hand", edited_total, 1,
       "1,Ann,Lee,13/12/2026,3,1,2,4,1,2,1,2,3,1,24,mild,6,2026-12-13,k10.txt\r\n",
       "k10: k10.txt: record 1 at byte 0: the total 24 is not the sum of its answers, 20\n"},
      {"k10 appended after a Ctrl-Z", record + "\x1a\r\n" + on_day(14) + "\x1a" + on_day(15), 0,
       "1," + row + "2," + row_on(14) + "3," + row_on(15), ""},
      {"Ctrl-Z before the first record", "\x1a\x1a\n" + record, 0, "1," + row, ""},
      {"Ctrl-Z, then junk", record + "\x1ajunk", 1, "1," + row,
       "k10: k10.txt: bytes " + std::to_string(record.size() + 1) + " to " +
           std::to_string(record.size() + 4) + " are damaged; skipped\n"},
      {"zeros over three records", zeroed, 1, "1," + row + "2," + row_on(17),
       "k10: k10.txt: bytes " + n + " to " + std::to_string(4 * record.size() - 1) +
           " are damaged; skipped\n"},
      {"fragments, then a record", fragments + record, 1, "1," + row,
       "k10: k10.txt: bytes 0 to " + std::to_string(fragments.size() - 1) +
           " are damaged; skipped\n"},
      {"UTF-16, little-endian", bom_le + "F\0I\0R\0", 1, "",
       "k10: k10.txt: this file is UTF-16; save it as UTF-8 and try again\n"},
      {"UTF-16, big-endian", bom_be + "\0F\0I\0R", 1, "",
       "k10: k10.txt: this file is UTF-16; save it as UTF-8 and try again\n"},
      {"UTF-16, little-endian, without a mark", utf16_of(record, false, false), 1, "",
       "k10: k10.txt: this file is UTF-16; save it as UTF-8 and try again\n"},
      {"UTF-16, big-endian, without a mark", utf16_of(record, true, false), 1, "",
       "k10: k10.txt: this file is UTF-16; save it as UTF-8 and try again\n"},
  };
  for (const auto& c : cases) {
    scratch_dir dir;
    write_file(dir / "k10.txt", c.file);
    const k10_result r = run_with(dir, {"report", "--csv"});
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.out, c.rows.empty() ? "" : header + c.rows) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
  }
}

// Only a regular file is read as a record file, unless it is named on the
// command line as a pipe, as `k10 report <(zcat old.txt.gz)` does; standard
// input that cannot be read is reported as such by both commands.
TEST(ReportEndToEnd, InputThatIsNoFile) {
  const std::string record = fixture("record_ann_lee.txt");
  {
    scratch_dir dir;
    ASSERT_EQ(mkfifo((dir / "k10.txt").c_str(), 0600), 0);
    const k10_result r = run_with(dir, {"report"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "k10: cannot read k10.txt: not a regular file\n");
  }
  {
    scratch_dir dir;
    std::filesystem::create_symlink("/dev/zero", dir / "k10.txt");
    const k10_result r = run_with(dir, {"report"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "k10: cannot read k10.txt: not a regular file\n");
  }
  {
    scratch_dir dir;
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    std::thread writer([&] { write_file(dir / "pipe", record); });
    const k10_result r = run_with(dir, {"report", "--csv", "pipe"});
    writer.join();
    EXPECT_EQ(r.status, 0) << r.err;
    // A pipe cannot be read ahead for the order of its dates.
    EXPECT_EQ(r.out.substr(r.out.find('\n') + 1),
              "1,Ann,Lee,13/12/2026,3,1,2,4,1,2,1,2,3,1,20,mild,6,,pipe\r\n");
    EXPECT_EQ(r.err,
              "k10: pipe: a pipe is read only once, so its dates stay text; give --dates dmy or "
              "--dates mdy\n");
  }
  {
    scratch_dir dir;
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    std::thread writer([&] { write_file(dir / "pipe", record); });
    const k10_result r = run_with(dir, {"report", "--csv", "--dates", "dmy", "pipe"});
    writer.join();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(r.out.find('\n') + 1),
              "1,Ann,Lee,13/12/2026,3,1,2,4,1,2,1,2,3,1,20,mild,6,2026-12-13,pipe\r\n");
    EXPECT_EQ(r.err, "");
  }
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"report", "-"}}) {
    scratch_dir dir;
    std::filesystem::create_directory(dir / "stdin");
    const k10_result r = run_k10(dir, k10_stdout::file, args);
    EXPECT_EQ(r.status, 1) << args.size();
    EXPECT_EQ(r.err, "k10: cannot read standard input: Is a directory\n") << args.size();
    EXPECT_FALSE(std::filesystem::exists(dir / "k10.txt"));
  }
}

// A report never calls a record damaged because another run is appending it:
// it waits for the append lock and reads the end of the file again.
TEST(ReportEndToEnd, WaitsForARecordBeingAppended) {
  const std::string record = fixture("record_ann_lee.txt");
  std::string next = record;  // a day later: another assessment
  next.replace(next.find("13/12/2026"), 2, "14");
  scratch_dir dir;
  write_file(dir / "k10.txt", record + next.substr(0, 1000));
  const int fd = open((dir / "k10.txt").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);

  int input_fd = -1;
  const pid_t report = start_k10(dir, &input_fd, {"report", "--csv"}, true);
  close(input_fd);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int raw = 0;
  EXPECT_EQ(waitpid(report, &raw, WNOHANG), 0) << "the report did not wait for the writer";
  const std::string rest = next.substr(1000);
  EXPECT_EQ(write(fd, rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
  close(fd);  // lets go of the lock

  EXPECT_EQ(wait_k10(report), 0);
  EXPECT_EQ(read_file(dir / "stderr"), "");
  const std::string row = "Ann,Lee,13/12/2026,3,1,2,4,1,2,1,2,3,1,20,mild,6,2026-12-13,k10.txt\r\n";
  EXPECT_EQ(
      read_file(dir / "stdout"),
      "record,first_name,last_name,date,q1,q2,q3,q4,q5,q6,q7,q8,q9,q10,total,band,k6,iso_date,"
      "source\r\n"
      "1," +
          row + "2,Ann,Lee,14/12/2026,3,1,2,4,1,2,1,2,3,1,20,mild,6,2026-12-14,k10.txt\r\n");
}

// Reports taken again and again while two runs keep saving records.
TEST(ReportEndToEnd, NoFalseDamageWhileOthersSave) {
  scratch_dir shared;
  std::atomic<bool> done{false};
  std::atomic<int> saved{0};
  // Each run saves another assessment, so that no record is a copy of another.
  const auto keep_saving = [&](const std::string& first_name) {
    scratch_dir io;
    for (int n = 0; !done; ++n) {
      std::string answers;
      for (int i = 0, rest = n; i < 10; ++i, rest /= 5)
        answers += " " + std::to_string(1 + rest % 5);
      write_file(io / "stdin", first_name + " Lee 13/12/2026" + answers + "\n");
      if (run_k10_in(shared.path(), io).status == 0) ++saved;
    }
  };
  std::thread writers[] = {std::thread(keep_saving, "Ann"), std::thread(keep_saving, "Bob")};
  scratch_dir io;
  write_file(io / "stdin", "");
  // The work is counted, not timed: a slow machine takes longer, and the bound
  // only keeps a hung run from stalling the suite.
  constexpr int wanted = 20;
  int reports = 0;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  while ((reports < wanted || saved < wanted) && std::chrono::steady_clock::now() < give_up) {
    const k10_result r = run_k10_in(shared.path(), io, {"report", "--csv"});
    if (r.status == 1 && r.err == "k10: cannot read k10.txt: No such file or directory\n") continue;
    ++reports;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    if (r.status != 0) break;
  }
  done = true;
  for (std::thread& t : writers) t.join();
  EXPECT_GE(reports, wanted);
  EXPECT_GE(saved, wanted);
}

// A folder where no interview was saved yet, k10.txt not there and no FILE
// named, is a caseload of no clients, in every view: text and a page say so
// with the folder's path, CSV and JSON are as for an empty file. A FILE named
// that is not there, or a k10.txt that is a link to nowhere, is still an error.
TEST(ReportEndToEnd, AFolderWithNoRecordsYet) {
  scratch_dir dir;
  scratch_dir keys;
  write_file(keys / "clinic.key", std::string(32, 'k'));
  std::filesystem::permissions(keys / "clinic.key", std::filesystem::perms::owner_read |
                                                        std::filesystem::perms::owner_write);
  const std::string folder = std::filesystem::canonical(dir.path()).string();
  const std::string said = "No assessments yet in " + folder + ".\n";
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"report"}, said},
      {{"report", "--clients"}, said},
      {{"report", "--client", "Ann", "Lee"}, said},
      {{"report", "--clients", "--from", "2026-01-01"}, said},
      {{"report", "--csv"},
       "record,first_name,last_name,date,q1,q2,q3,q4,q5,q6,q7,q8,q9,q10,total,band,k6,iso_date,"
       "source\r\n"},
      {{"report", "--clients", "--json"}, ""},
      // A client id for every name, and no name of a folder either.
      {{"report", "--clients", "--pseudonyms", (keys / "clinic.key").string()},
       "No assessments yet.\n"},
  };
  for (const auto& c : cases) {
    const k10_result r = run_with(dir, c.args);
    EXPECT_EQ(r.status, 0) << c.args.back();
    EXPECT_EQ(r.out, c.out) << c.args.back();
    EXPECT_EQ(r.err, "") << c.args.back();
  }
  const k10_result page = run_with(dir, {"report", "--clients", "--html"});
  EXPECT_EQ(page.status, 0);
  EXPECT_NE(page.out.find("<h1>K10 caseload</h1>"), std::string::npos) << page.out;
  EXPECT_NE(page.out.find("<p>No assessments yet in <span class=\"file-name\"><bdi>" + folder +
                          "</bdi></span>.</p>"),
            std::string::npos)
      << page.out;
  const struct {
    const char* what;
    std::vector<std::string> args;
  } errors[] = {
      {"k10.txt named", {"report", "k10.txt"}},
      {"k10.txt named as a page", {"report", "--clients", "--html", "k10.txt"}},
  };
  for (const auto& e : errors) {
    const k10_result r = run_with(dir, e.args);
    EXPECT_EQ(r.status, 1) << e.what;
    EXPECT_EQ(r.out, "") << e.what;
    EXPECT_EQ(r.err, "k10: cannot read k10.txt: No such file or directory\n") << e.what;
  }
  std::filesystem::create_symlink("gone.txt", dir / "k10.txt");
  const k10_result r = run_with(dir, {"report"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "k10: cannot read k10.txt: No such file or directory\n");
}

TEST(ReportEndToEnd, FilesThatHoldNoRecords) {
  {
    scratch_dir dir;
    write_file(dir / "k10.txt", "");
    const k10_result r = run_with(dir, {"report", "--csv"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "record,first_name,last_name,date,q1,q2,q3,q4,q5,q6,q7,q8,q9,q10,total,band,k6,"
              "iso_date,source\r\n");
    EXPECT_EQ(r.err, "");
  }
  {
    scratch_dir dir;
    write_file(dir / "k10.txt", fixture("report_records.txt"));
    const k10_result r = run_with(dir, {"report", "--client", "No", "Body"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "No records for No Body in k10.txt.\n");
  }
}

}  // namespace
