// End-to-end runs of what makes a void hold: only a withdrawal undoes it,
// whatever the clocks that stamped the marks, and no file that stands in for
// the voids file is ever taken for one without marks, or written through to
// the record file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/k10_process.h"
#include "tests/test_support.h"

namespace {

// Ann Lee on 01/10/2026 (34) and 01/11/2026 (25).
const std::vector<std::string> interviews = {
    "Ann Lee 01/10/2026 3 4 3 4 3 4 3 4 3 3\n",
    "Ann Lee 01/11/2026 3 3 3 3 3 2 2 2 2 2\n",
};

void make_records(const scratch_dir& dir) {
  for (const std::string& input : interviews) ASSERT_EQ(run_k10(dir, input).status, 0);
}

k10_result k10(const scratch_dir& dir, const std::vector<std::string>& args) {
  return run_k10(dir, "", k10_stdout::file, args);
}

std::vector<std::string> void_ann(const std::string& reason, bool withdraw = false) {
  std::vector<std::string> args = {"void",   "--client",   "Ann",      "Lee",
                                   "--date", "01/10/2026", "--reason", reason};
  if (withdraw) args.insert(args.begin() + 1, "--withdraw");
  return args;
}

const std::vector<std::string> caseload = {"report", "--clients", "--csv",     "--dates",
                                           "dmy",    "--as-of",   "2026-12-14"};
// The caseload's row of Ann Lee while her first assessment counts, and while
// it is voided.
constexpr const char* counted = "Ann,Lee,2,01/10/2026,34,";
constexpr const char* left_out = "Ann,Lee,1,01/11/2026,25,";

// A line's second field, the time a mark states.
std::string time_of(const std::string& line) {
  const std::size_t first = line.find('\t') + 1;
  return line.substr(first, line.find('\t', first) - first);
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

// A desk whose clock runs years fast voids; a later withdrawal from a desk
// with the right clock, appended after it, holds, and is stamped no earlier
// than the void it undoes; a void after that holds again.
TEST(VoidHolds, AFastClockNeverOutranksALaterMark) {
  setenv("TZ", "UTC", 1);
  scratch_dir dir;
  make_records(dir);
  ASSERT_EQ(k10(dir, void_ann("entered in error")).status, 0);
  std::string fast = read_file(dir / "k10-voids.txt");
  const std::string stamped = time_of(fast);
  fast.replace(fast.find(stamped), stamped.size(), "2099-01-01T00:00:00+00:00");
  write_file(dir / "k10-voids.txt", fast);
  ASSERT_EQ(k10(dir, caseload).out.find(counted), std::string::npos);

  const k10_result withdrawn = k10(dir, void_ann("it was Ann after all", true));
  ASSERT_EQ(withdrawn.status, 0) << withdrawn.err;
  EXPECT_NE(withdrawn.out.find("counts again"), std::string::npos) << withdrawn.out;
  const std::vector<std::string> marks = lines_of(read_file(dir / "k10-voids.txt"));
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(time_of(marks[1]), "2099-01-01T00:00:00+00:00");
  const k10_result report = k10(dir, caseload);
  EXPECT_EQ(report.status, 0) << report.err;
  EXPECT_NE(report.out.find(counted), std::string::npos) << report.out;

  ASSERT_EQ(k10(dir, void_ann("entered in error after all")).status, 0);
  EXPECT_NE(k10(dir, caseload).out.find(left_out), std::string::npos);
}

// A void made in any time zone, west or east of UTC, or in one set to an
// offset no place has, reads back as a mark and holds.
TEST(VoidHolds, AVoidHoldsInEveryTimeZone) {
  for (const char* zone : {"America/New_York", "Asia/Kolkata", "<-2459>+24:59"}) {
    SCOPED_TRACE(zone);
    setenv("TZ", zone, 1);
    scratch_dir dir;
    make_records(dir);
    ASSERT_EQ(k10(dir, void_ann("entered in error")).status, 0);
    const k10_result report = k10(dir, caseload);
    EXPECT_EQ(report.status, 0) << report.err;
    EXPECT_EQ(report.err, "");
    EXPECT_NE(report.out.find(left_out), std::string::npos) << report.out;
  }
  unsetenv("TZ");
}

// A voids file that is there but cannot be read is never taken for one that
// holds no marks: the report and k10 void refuse it with a line that names
// it, and status 1. So is a --voids FILE that is missing.
TEST(VoidHolds, AVoidsFileThatCannotBeReadIsRefused) {
  const struct {
    const char* what;
    void (*make)(const std::filesystem::path& voids);
  } cases[] = {
      {"a link to nothing",
       [](const std::filesystem::path& voids) {
         std::filesystem::create_symlink("share-not-mounted/k10-voids.txt", voids);
       }},
      {"a FIFO",
       [](const std::filesystem::path& voids) { ASSERT_EQ(mkfifo(voids.c_str(), 0600), 0); }},
      {"a folder",
       [](const std::filesystem::path& voids) { std::filesystem::create_directory(voids); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    scratch_dir dir;
    make_records(dir);
    const std::string records = read_file(dir / "k10.txt");
    c.make(dir / "k10-voids.txt");
    const k10_result report = k10(dir, caseload);
    EXPECT_EQ(report.status, 1);
    EXPECT_EQ(report.err.rfind("k10: cannot read k10-voids.txt: ", 0), 0u) << report.err;
    EXPECT_EQ(report.err.find('\n'), report.err.size() - 1) << report.err;
    const k10_result voided = k10(dir, void_ann("entered in error"));
    EXPECT_EQ(voided.status, 1);
    EXPECT_NE(voided.err.find("k10-voids.txt"), std::string::npos) << voided.err;
    EXPECT_EQ(voided.out.find("Voided"), std::string::npos) << voided.out;
    EXPECT_EQ(read_file(dir / "k10.txt"), records);
  }
  scratch_dir dir;
  make_records(dir);
  const k10_result missing = k10(dir, {"report", "--voids", "missing-voids.txt", "k10.txt"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "k10: cannot read missing-voids.txt: No such file or directory\n");
}

// Kept from the user running the report: refused as well, not taken for empty.
TEST(VoidHolds, AnUnreadableVoidsFileIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run k10 as another user";
  const uid_t nobody = 65534;
  scratch_dir dir;
  make_records(dir);
  ASSERT_EQ(k10(dir, void_ann("entered in error")).status, 0);
  std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
  ASSERT_EQ(chmod((dir / "k10.txt").c_str(), 0644), 0);
  const k10_result report = run_k10_as(nobody, dir, caseload);
  EXPECT_EQ(report.status, 1);
  EXPECT_EQ(report.err.rfind("k10: cannot read k10-voids.txt: Permission denied", 0), 0u)
      << report.err;
  const std::string records = read_file(dir / "k10.txt");
  write_file(dir / "stdin", "");
  const k10_result voided = run_k10_as(nobody, dir, void_ann("entered in error again"));
  EXPECT_EQ(voided.status, 1);
  EXPECT_NE(voided.err.find("k10-voids.txt: Permission denied"), std::string::npos) << voided.err;
  EXPECT_EQ(read_file(dir / "k10.txt"), records);
}

// A voids file that is the record file itself, by a symbolic or a hard link,
// is refused: the record file stays byte for byte as it was.
TEST(VoidHolds, AVoidNeverGoesIntoTheRecordFile) {
  for (const bool symbolic : {true, false}) {
    SCOPED_TRACE(symbolic ? "a symbolic link" : "a hard link");
    scratch_dir dir;
    make_records(dir);
    const std::string records = read_file(dir / "k10.txt");
    if (symbolic) {
      std::filesystem::create_symlink("k10.txt", dir / "k10-voids.txt");
    } else {
      std::filesystem::create_hard_link(dir / "k10.txt", dir / "k10-voids.txt");
    }
    const k10_result voided = k10(dir, void_ann("entered in error"));
    EXPECT_EQ(voided.status, 1);
    EXPECT_EQ(voided.err,
              "k10: cannot save the void to k10-voids.txt: it is k10.txt itself, through a link\n");
    EXPECT_EQ(voided.out, "");
    EXPECT_EQ(read_file(dir / "k10.txt"), records);
    // A report reads the records once, and none of them as marks.
    const k10_result report = k10(dir, caseload);
    EXPECT_EQ(report.status, 1);
    EXPECT_EQ(report.err,
              "k10: k10-voids.txt is k10.txt itself, through a link; it holds no voids\n");
    EXPECT_NE(report.out.find(counted), std::string::npos) << report.out;
  }
}

// A voids file whose last line was cut short: the next mark is a line of its
// own and holds, and the cut line alone is named as damaged.
TEST(VoidHolds, AMarkAfterACutLineIsALineOfItsOwn) {
  scratch_dir dir;
  make_records(dir);
  ASSERT_EQ(k10(dir, void_ann("entered in error")).status, 0);
  const std::string marks = read_file(dir / "k10-voids.txt");
  for (const std::string cut : {"void\t2026-12-1", "an edit by hand, no line end"}) {
    SCOPED_TRACE(cut);
    write_file(dir / "k10-voids.txt", marks + cut);
    const k10_result withdrawn = k10(dir, void_ann("it was Ann after all", true));
    ASSERT_EQ(withdrawn.status, 0) << withdrawn.err;
    EXPECT_EQ(withdrawn.err, "");
    EXPECT_NE(withdrawn.out.find("counts again"), std::string::npos);
    const std::string after = read_file(dir / "k10-voids.txt");
    EXPECT_EQ(after.substr(0, marks.size() + cut.size() + 1), marks + cut + "\n");
    const k10_result report = k10(dir, caseload);
    EXPECT_EQ(report.status, 1);
    EXPECT_EQ(report.err, "k10: k10-voids.txt: line 2 is damaged; skipped\n");
    EXPECT_NE(report.out.find(counted), std::string::npos) << report.out;
    ASSERT_EQ(k10(dir, void_ann("entered in error")).status, 0);
    write_file(dir / "k10-voids.txt", marks);
  }
}

// A voids file saved as UTF-16 is told as a record file in UTF-16 is, and
// nothing is appended to it.
TEST(VoidHolds, AVoidsFileInUtf16IsRefused) {
  scratch_dir dir;
  make_records(dir);
  const std::string utf16 = std::string("\xff\xfe", 2) + std::string("v\0o\0i\0d\0\n\0", 10);
  write_file(dir / "k10-voids.txt", utf16);
  const k10_result report = k10(dir, caseload);
  EXPECT_EQ(report.status, 1);
  EXPECT_EQ(report.err,
            "k10: k10-voids.txt: this file is UTF-16; save it as UTF-8 and try again\n");
  // k10 void refuses it before anything is asked, as the interview refuses a
  // record file in UTF-16.
  const k10_result voided = k10(dir, void_ann("entered in error"));
  EXPECT_EQ(voided.status, 1);
  EXPECT_EQ(voided.err,
            "k10: cannot save the void to k10-voids.txt: this file is UTF-16; save it as UTF-8 "
            "and try again\n");
  EXPECT_EQ(read_file(dir / "k10-voids.txt"), utf16);
}

// A report never calls a mark damaged because k10 void is appending it: it
// waits for the append lock and reads the end of the voids file again.
TEST(VoidHolds, AReportWaitsForAMarkBeingAppended) {
  scratch_dir dir;
  make_records(dir);
  ASSERT_EQ(k10(dir, void_ann("entered in error")).status, 0);
  const std::string mark = read_file(dir / "k10-voids.txt");
  write_file(dir / "k10-voids.txt", mark.substr(0, 40));
  const int fd = open((dir / "k10-voids.txt").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  int input_fd = -1;
  const pid_t report = start_k10(dir, &input_fd, caseload, true);
  close(input_fd);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int raw = 0;
  EXPECT_EQ(waitpid(report, &raw, WNOHANG), 0) << "the report did not wait for the writer";
  const std::string rest = mark.substr(40);
  EXPECT_EQ(write(fd, rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
  close(fd);  // lets go of the lock
  EXPECT_EQ(wait_k10(report), 0);
  EXPECT_EQ(read_file(dir / "stderr"), "");
  EXPECT_NE(read_file(dir / "stdout").find(left_out), std::string::npos)
      << read_file(dir / "stdout");
}

// A voids file named as a record file, as `*.txt` over a desk's folder
// names it, is read as voids and told once: the report is whole, the voided
// assessment left out, and every desk keeps its place among the record files.
TEST(VoidHolds, AVoidsFileNamedAsARecordFileIsReadAsVoids) {
  scratch_dir dir;
  make_records(dir);
  const std::vector<std::string> pseudonymous = {"report", "--csv",        "--dates",
                                                 "dmy",    "--pseudonyms", "clinic.key"};
  const auto sources = [&](const std::vector<std::string>& files) {
    std::vector<std::string> args = pseudonymous;
    args.insert(args.end(), files.begin(), files.end());
    const k10_result r = k10(dir, args);
    std::string named;
    for (std::size_t at = r.out.find('\n'); at != std::string::npos;
         at = r.out.find('\n', at + 1)) {
      const std::size_t end = r.out.find('\r', at);
      if (end == std::string::npos) break;
      named += r.out.substr(r.out.rfind(',', end) + 1, end - r.out.rfind(',', end) - 1) + ";";
    }
    return named;
  };
  std::filesystem::copy_file(dir / "k10.txt", dir / "desk2.txt");
  const std::string before = sources({"desk2.txt", "k10.txt"});
  ASSERT_EQ(before, "file 1 of 2;file 1 of 2;") << before;  // desk2's copies are k10's

  ASSERT_EQ(k10(dir, void_ann("entered in error")).status, 0);
  // The shell's *.txt: desk2.txt, k10-voids.txt, k10.txt.
  const k10_result globbed = k10(dir, {"report", "--clients", "--csv", "--dates", "dmy", "--as-of",
                                       "2026-12-14", "desk2.txt", "k10-voids.txt", "k10.txt"});
  EXPECT_EQ(globbed.status, 0) << globbed.err;
  EXPECT_EQ(globbed.err,
            "k10: k10-voids.txt: its lines are voids, not records; its marks are honoured\n"
            "k10: k10.txt: 2 records are already in desk2.txt; counted once\n");
  EXPECT_NE(globbed.out.find(left_out), std::string::npos) << globbed.out;
  const std::string after = sources({"desk2.txt", "k10-voids.txt", "k10.txt"});
  EXPECT_EQ(after, "file 1 of 2;") << after;

  // One that is beside no record file read is honoured all the same.
  std::filesystem::rename(dir / "k10-voids.txt", dir / "old-marks.txt");
  const k10_result apart = k10(dir, {"report", "--clients", "--csv", "--dates", "dmy", "--as-of",
                                     "2026-12-14", "old-marks.txt", "k10.txt"});
  EXPECT_EQ(apart.status, 0) << apart.err;
  EXPECT_NE(apart.out.find(left_out), std::string::npos) << apart.out;
  // And named alone, with no record file, it says so.
  const k10_result alone = k10(dir, {"report", "old-marks.txt"});
  EXPECT_EQ(alone.status, 1);
  EXPECT_EQ(alone.err,
            "k10: old-marks.txt: its lines are voids, not records; its marks are honoured\n"
            "k10: none of the files named is a record file\n");
}

}  // namespace
