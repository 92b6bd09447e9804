// End-to-end runs of k10 void, and of reports that honour what it marks.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/k10_process.h"
#include "tests/test_support.h"

namespace {

// A line's fields between tabs.
std::vector<std::string> tab_fields(const std::string& line) {
  std::vector<std::string> fields(1);
  for (const char c : line) {
    if (c == '\t') {
      fields.emplace_back();
    } else {
      fields.back().push_back(c);
    }
  }
  return fields;
}

// A time's shape, whatever its numbers: every digit a 9, a minus sign a plus.
std::string shape(std::string text) {
  for (char& c : text) {
    if (c >= '0' && c <= '9') c = '9';
    if (c == '-') c = '+';
  }
  return text;
}

// Ann Lee twice on 01/11/2026 with different totals, and Bob Ray once.
const std::vector<std::string> interviews = {
    "Ann Lee 01/10/2026 3 4 3 4 3 4 3 4 3 3\n",  // 34
    "Ann Lee 01/11/2026 3 3 3 3 3 2 2 2 2 2\n",  // 25
    "Bob Ray 02/11/2026 1 1 1 1 1 1 1 1 1 1\n",  // 10
    "Ann Lee 01/11/2026 3 3 3 3 3 2 2 2 2 1\n",  // 24
    "Ann Lee 01/12/2026 2 2 2 2 2 2 2 2 2 2\n",  // 20
};

void make_records(const scratch_dir& dir) {
  for (const std::string& input : interviews) ASSERT_EQ(run_k10(dir, input).status, 0);
}

k10_result k10(const scratch_dir& dir, const std::vector<std::string>& args) {
  return run_k10(dir, "", k10_stdout::file, args);
}

std::string me() {
  const passwd* user = getpwuid(geteuid());
  return user != nullptr ? user->pw_name : "";
}

const std::vector<std::string> guide_void = {
    "void",   "--client",   "Ann",      "Lee",
    "--date", "01/10/2026", "--reason", "entered for the wrong client"};
const std::vector<std::string> guide_withdraw = {
    "void",     "--withdraw",          "--client", "Ann", "Lee", "--date", "01/10/2026",
    "--reason", "it was Ann after all"};
const std::vector<std::string> caseload = {"report", "--clients", "--csv",     "--dates",
                                           "dmy",    "--as-of",   "2026-12-14"};

// A command line as a page shows it: an argument with a blank in quotes.
std::string as_shown(const std::vector<std::string>& args) {
  std::string line = "k10";
  for (const std::string& arg : args) {
    line += arg.find(' ') == std::string::npos ? " " + arg : " \"" + arg + "\"";
  }
  return line;
}

// The report guide shows, as commands of their own, the very commands that
// the tests below run, and the README the void.
TEST(VoidEndToEnd, ThePagesShowTheCommandsTestedHere) {
  const std::string guide = read_file(std::string(K10_FIXTURES) + "/../../docs/reports.md");
  for (const auto* args : {&guide_void, &guide_withdraw}) {
    EXPECT_NE(guide.find("\n    " + as_shown(*args) + "\n"), std::string::npos) << as_shown(*args);
  }
  const std::string readme = read_file(std::string(K10_FIXTURES) + "/../../README.md");
  EXPECT_NE(readme.find("`" + as_shown(guide_void) + "`"), std::string::npos);
}

// The report guide's two commands: a void leaves the record file as it was, writes
// one private line, takes the assessment out of the caseload and its
// outcome, and the history shows it with when, who and why; the withdrawal
// gives the caseload back as it was.
TEST(VoidEndToEnd, AVoidLeavesTheRecordOutAndAWithdrawalBringsItBack) {
  scratch_dir dir;
  make_records(dir);
  const std::string records = read_file(dir / "k10.txt");
  const k10_result before = k10(dir, caseload);
  ASSERT_EQ(before.status, 0) << before.err;
  ASSERT_NE(before.out.find("Ann,Lee,4,01/10/2026,34,"), std::string::npos) << before.out;

  const k10_result voided = k10(dir, guide_void);
  ASSERT_EQ(voided.status, 0) << voided.err;
  EXPECT_EQ(voided.err, "");
  EXPECT_EQ(read_file(dir / "k10.txt"), records);
  struct stat status {};
  ASSERT_EQ(stat((dir / "k10-voids.txt").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  const std::vector<std::string> fields = tab_fields(read_file(dir / "k10-voids.txt"));
  ASSERT_EQ(fields.size(), 9u) << read_file(dir / "k10-voids.txt");
  EXPECT_EQ(fields[0], "void");
  EXPECT_EQ(shape(fields[1]), "9999+99+99T99:99:99+99:99") << fields[1];
  EXPECT_EQ(fields[2], me());
  EXPECT_EQ(std::vector<std::string>(fields.begin() + 3, fields.begin() + 7),
            (std::vector<std::string>{"Ann", "Lee", "01/10/2026", "34"}));
  EXPECT_EQ(fields[7].size(), 32u);
  EXPECT_EQ(fields[7].find_first_not_of("0123456789abcdef"), std::string::npos) << fields[7];
  EXPECT_EQ(fields[8], "entered for the wrong client\n");

  const k10_result after = k10(dir, caseload);
  ASSERT_EQ(after.status, 0) << after.err;
  EXPECT_NE(after.out.find("Ann,Lee,3,01/11/2026,25,"), std::string::npos) << after.out;
  const k10_result history = k10(dir, {"report", "--client", "Ann", "Lee", "--dates", "dmy"});
  ASSERT_EQ(history.status, 0) << history.err;
  EXPECT_NE(history.out.find("first total 25"), std::string::npos) << history.out;
  const std::string marked = "record 1 01/10/2026 total 34 severe\n    voided ";
  const std::size_t at = history.out.find(marked);
  ASSERT_NE(at, std::string::npos) << history.out;
  const std::string when = "9999+99+99 99:99 +99:99";
  EXPECT_EQ(shape(history.out.substr(at + marked.size(), when.size())), when) << history.out;
  EXPECT_EQ(history.out.substr(at + marked.size() + when.size())
                .rfind(" by " + me() + ": entered for the wrong client\n", 0),
            0u)
      << history.out;
  const k10_result table = k10(dir, {"report", "--csv", "--dates", "dmy"});
  EXPECT_EQ(table.out.find(",34,severe,"), std::string::npos) << table.out;
  const k10_result listed = k10(dir, {"report", "--csv", "--dates", "dmy", "--with-voided"});
  // The voided row keeps its cells, and its void's time follows them.
  const std::string kept = ",34,severe,15,2026-10-01,k10.txt,";
  const std::size_t row = listed.out.find(kept);
  ASSERT_NE(row, std::string::npos) << listed.out;
  EXPECT_EQ(shape(listed.out.substr(row + kept.size(), 5)), "9999+") << listed.out;
  EXPECT_NE(listed.out.find(",entered for the wrong client\r\n"), std::string::npos);

  const k10_result withdrawn = k10(dir, guide_withdraw);
  ASSERT_EQ(withdrawn.status, 0) << withdrawn.err;
  EXPECT_EQ(read_file(dir / "k10.txt"), records);
  EXPECT_EQ(k10(dir, caseload).out, before.out);
}

// A choice that names no assessment, or several, or one already so marked,
// is refused with what there is, and nothing is written.
TEST(VoidEndToEnd, UnclearChoicesAreRefusedWithWhatThereIs) {
  scratch_dir dir;
  make_records(dir);
  const auto voiding = [](std::vector<std::string> choice) {
    std::vector<std::string> args{"void", "--client", "Ann", "Lee"};
    args.insert(args.end(), choice.begin(), choice.end());
    return args;
  };
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {voiding({"--date", "01/11/2026", "--reason", "x"}),
       "k10: Ann Lee has 2 assessments dated 01/11/2026 in k10.txt: 01/11/2026 (total 25), "
       "01/11/2026 (total 24); give --total\n"},
      {voiding({"--date", "02/11/2026", "--reason", "x"}),
       "k10: Ann Lee has no assessment dated 02/11/2026 in k10.txt; there are: 01/10/2026 "
       "(total 34), 01/11/2026 (total 25), 01/11/2026 (total 24), 01/12/2026 (total 20)\n"},
      {voiding({"--date", "01/11/2026", "--total", "30", "--reason", "x"}),
       "k10: Ann Lee has no assessment dated 01/11/2026 with total 30 in k10.txt; there are: "
       "01/10/2026 (total 34), 01/11/2026 (total 25), 01/11/2026 (total 24), 01/12/2026 "
       "(total 20)\n"},
      {{"void", "--client", "Zoe", "Lee", "--date", "01/11/2026", "--reason", "x"},
       "k10: k10.txt holds no assessment of Zoe Lee\n"},
      {{"void", "--withdraw", "--client", "Ann", "Lee", "--date", "2026-10-01", "--reason", "x"},
       "k10: the assessment of Ann Lee dated 2026-10-01 is not voided\n"},
      {voiding({"--date", "01/12/2026", "--reason", " "}), "k10: the reason is empty\n"},
      {voiding({"--date", "01/12/2026", "--reason", "a\nb"}),
       "k10: the reason holds a line end, a tab or a control character\n"},
  };
  for (const auto& c : cases) {
    const k10_result result = k10(dir, c.args);
    EXPECT_EQ(result.status, 1) << c.err;
    EXPECT_EQ(result.err, c.err);
    EXPECT_FALSE(std::filesystem::exists(dir / "k10-voids.txt")) << c.err;
  }
  // Named by its total, and by its date year first: then it is voided already.
  ASSERT_EQ(k10(dir, voiding({"--date", "2026-11-01", "--total", "24", "--reason", "x"})).status,
            0);
  const k10_result again =
      k10(dir, voiding({"--date", "01/11/2026", "--total", "24", "--reason", "y"}));
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.err,
            "k10: the assessment of Ann Lee dated 01/11/2026 with total 24 is already voided\n");
}

// A mark names the assessment, not a file: it holds for a copy read with
// --voids, and one that names no record read is told once.
TEST(VoidEndToEnd, AMarkHoldsForEveryCopyAndAStrayOneIsNamed) {
  scratch_dir dir;
  make_records(dir);
  ASSERT_EQ(k10(dir, guide_void).status, 0);
  std::filesystem::copy_file(dir / "k10.txt", dir / "copy.txt");
  const k10_result copy =
      k10(dir, {"report", "--csv", "--dates", "dmy", "--voids", "k10-voids.txt", "copy.txt"});
  EXPECT_EQ(copy.status, 0) << copy.err;
  EXPECT_EQ(copy.out.find(",34,severe,"), std::string::npos) << copy.out;

  write_file(dir / "other.txt", "");
  const k10_result stray = k10(dir, {"report", "--csv", "--voids", "k10-voids.txt", "other.txt"});
  EXPECT_EQ(stray.status, 0);
  EXPECT_EQ(stray.err,
            "k10: k10-voids.txt: line 1 marks an assessment that none of the files read holds\n");

  // A damaged line is named as a damaged record is, and fails the report.
  write_file(dir / "k10-voids.txt", read_file(dir / "k10-voids.txt") + "edited\nby hand\n");
  const k10_result damaged = k10(dir, caseload);
  EXPECT_EQ(damaged.status, 1);
  EXPECT_EQ(damaged.err, "k10: k10-voids.txt: lines 2 to 3 are damaged; skipped\n");
  EXPECT_NE(damaged.out.find("Ann,Lee,3,01/11/2026,25,"), std::string::npos) << damaged.out;
}

// A void waits for the append lock on the voids file, as a record waits for
// the record file's, and saves once it is let go.
TEST(VoidEndToEnd, AVoidWaitsForTheAppendLock) {
  scratch_dir dir;
  make_records(dir);
  write_file(dir / "k10-voids.txt", "");
  const int held = open((dir / "k10-voids.txt").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  int input_fd = -1;
  const pid_t run = start_k10(dir, &input_fd, guide_void, true);
  close(input_fd);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (read_file(dir / "stderr").find("waiting for k10-voids.txt") == std::string::npos &&
         std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(read_file(dir / "stderr"),
            "k10: waiting for k10-voids.txt, which another program is writing\n");
  int raw = 0;
  EXPECT_EQ(waitpid(run, &raw, WNOHANG), 0) << "the void did not wait for the lock";
  EXPECT_EQ(read_file(dir / "k10-voids.txt"), "");
  close(held);
  EXPECT_EQ(wait_k10(run), 0);
  EXPECT_NE(read_file(dir / "k10-voids.txt").find("\tentered for the wrong client\n"),
            std::string::npos);
}

// The dialogue, its replies piped: the client's assessments by date, the
// choice, the reason, the confirmation.
TEST(VoidEndToEnd, TheDialogueListsAsksAndSaves) {
  scratch_dir dir;
  make_records(dir);
  const k10_result declined =
      run_k10(dir, "Ann\nLee\n1\nwrong client\nno\n", k10_stdout::file, {"void"});
  EXPECT_EQ(declined.status, 1);
  EXPECT_EQ(declined.err, "k10: nothing was marked\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "k10-voids.txt"));
  const k10_result saved =
      run_k10(dir, "ann\nLEE\n9\n3\n\nwrong client\nyes\n", k10_stdout::file, {"void"});
  ASSERT_EQ(saved.status, 0) << saved.err;
  EXPECT_NE(saved.out.find("Assessments of Ann Lee in k10.txt, by date:\n"
                           "  1. 01/10/2026  total 34  severe\n"
                           "  2. 01/11/2026  total 25  moderate\n"
                           "  3. 01/11/2026  total 24  mild\n"
                           "  4. 01/12/2026  total 20  mild\n"),
            std::string::npos)
      << saved.out;
  EXPECT_NE(saved.out.find("To be marked as entered in error: Ann Lee, 01/11/2026, total 24 "
                           "(mild)\nBecause: wrong client\n"),
            std::string::npos)
      << saved.out;
  EXPECT_NE(read_file(dir / "k10-voids.txt").find("\t01/11/2026\t24\t"), std::string::npos);
}

}  // namespace
