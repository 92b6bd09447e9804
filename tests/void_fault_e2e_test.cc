// The voids file under the faults and signals that the record file survives:
// a mark is saved whole or not at all, never as half a line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "record/void_file.h"
#include "tests/k10_process.h"
#include "tests/test_support.h"

namespace {

// Ann Lee's one assessment, and Bob Ray's, voided already.
void with_records(scratch_dir* dir) {
  for (const char* input :
       {"Ann Lee 01/10/2026 3 4 3 4 3 4 3 4 3 3\n", "Bob Ray 02/11/2026 1 1 1 1 1 1 1 1 1 1\n"}) {
    EXPECT_EQ(run_k10(*dir, input).status, 0);
  }
  EXPECT_EQ(run_k10(*dir, "", k10_stdout::file,
                    {"void", "--client", "Bob", "Ray", "--date", "02/11/2026", "--reason", "test"})
                .status,
            0);
}

std::vector<std::string> void_ann(const std::string& reason, bool withdraw = false) {
  std::vector<std::string> args = {"void",   "--client",   "Ann",      "Lee",
                                   "--date", "01/10/2026", "--reason", reason};
  if (withdraw) args.insert(args.begin() + 1, "--withdraw");
  return args;
}

// The marks of a voids file that holds only whole ones, by their reasons; a
// failure names the first line that is not a mark.
std::vector<std::string> reasons_of(const std::string& voids) {
  std::vector<std::string> reasons;
  std::istringstream lines(voids);
  for (std::string line; std::getline(lines, line);) {
    void_mark mark;
    EXPECT_TRUE(parse_void_mark(line, &mark)) << "not a mark: " << line;
    reasons.push_back(mark.reason);
  }
  EXPECT_TRUE(voids.empty() || voids.back() == '\n') << "the last line was cut short";
  return reasons;
}

// A mark that cannot be written whole leaves the voids file as it was: a
// size limit reached at the start or in the middle of the line, a disk that
// fills up. k10.txt is only read, and stays as it was.
TEST(VoidFaults, FailedWriteLeavesNoFragment) {
  scratch_dir dir;
  with_records(&dir);
  const std::string records = read_file(dir / "k10.txt");
  const std::string marks = read_file(dir / "k10-voids.txt");
  for (const long limit : {static_cast<long>(marks.size()), static_cast<long>(marks.size()) + 40}) {
    const k10_result r = run_k10(dir, "", k10_stdout::file, void_ann("wrong client"), limit);
    EXPECT_EQ(r.status, 1) << limit;
    EXPECT_EQ(r.err, "k10: cannot save the void to k10-voids.txt: File too large\n");
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(read_file(dir / "k10-voids.txt") == marks) << "a fragment at limit " << limit;
    EXPECT_TRUE(read_file(dir / "k10.txt") == records);
  }

  scratch_dir full;
  if (geteuid() != 0 || !mount_tmpfs(full.path(), "size=64k")) {
    GTEST_SKIP() << "a full disk needs a small tmpfs, which only root can mount";
  }
  write_file(full / "k10.txt", records);
  // Blank lines, which are nothing, take the file to just short of the end of
  // a page, so that the mark needs a block of its own.
  const std::string padded = marks + std::string(4096 - 20 - marks.size(), '\n');
  write_file(full / "k10-voids.txt", padded);
  {
    // Takes every free block, so that the mark fits only in part if at all.
    std::ofstream pad(full / "pad", std::ios::binary);
    const std::string block(64, 'p');
    while (pad.write(block.data(), block.size()) && pad.flush()) {
    }
  }
  scratch_dir io;
  write_file(io / "stdin", "");
  const k10_result r = run_k10_in(full.path(), io, void_ann("wrong client"));
  const std::string after = read_file(full / "k10-voids.txt");
  umount(full.path().c_str());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "k10: cannot save the void to k10-voids.txt: No space left on device\n");
  EXPECT_TRUE(after == padded) << "a fragment of " << after.size() - padded.size()
                               << " bytes was left";
}

// Only its owner may read the voids file that k10 void creates, whatever the
// umask; one that is already there keeps its permissions.
TEST(VoidFaults, NewVoidsFileIsPrivate) {
  const struct {
    mode_t umask;
    bool exists;
    mode_t before;
    mode_t after;
  } cases[] = {
      {022, false, 0, 0600},
      {0, false, 0, 0600},
      {0277, false, 0, 0600},
      {022, true, 0640, 0640},
  };
  for (const auto& c : cases) {
    scratch_dir dir;
    ASSERT_EQ(run_k10(dir, "Ann Lee 01/10/2026 3 4 3 4 3 4 3 4 3 3\n").status, 0);
    if (c.exists) {
      write_file(dir / "k10-voids.txt", "");
      chmod((dir / "k10-voids.txt").c_str(), c.before);
    }
    const mode_t saved = umask(c.umask);
    const k10_result r = run_k10(dir, "", k10_stdout::file, void_ann("wrong client"));
    umask(saved);
    EXPECT_EQ(r.status, 0) << r.err;
    struct stat status {};
    ASSERT_EQ(stat((dir / "k10-voids.txt").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, c.after) << "umask " << std::oct << c.umask;
  }
}

// strace sends a signal as the void takes the append lock on the voids file,
// before the save: Ctrl-C, Ctrl-\, a closed terminal or a request to
// terminate ends it there with nothing saved, and Ctrl-Z stops it until it is
// let go on. Sent as the save reads the file's size, under the lock and
// before its write, any signal waits until the mark is whole, then takes its
// usual effect.
TEST(VoidFaults, SignalDuringTheSaveLeavesTheMarkWhole) {
  if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  const struct {
    const char* syscall;
    std::vector<int> signals;
    bool saved;
  } cases[] = {
      {"flock", {SIGINT, SIGHUP, SIGTERM, SIGQUIT}, false},
      {"flock", {SIGTSTP}, true},
      {"%fstat", {SIGINT, SIGTERM, SIGTSTP, SIGABRT, SIGBUS, SIGSYS, SIGUSR1}, true},
  };
  scratch_dir records;
  with_records(&records);
  // The voids file is looked at before the save too: the one meant is the
  // first after the lock is taken, as a traced run shows.
  const std::string marks = read_file(records / "k10-voids.txt");
  write_file(records / "stdin", "");
  const pid_t dry = start_k10_under_strace(records, records / "k10-voids.txt", "trace=%fstat,flock",
                                           void_ann("dry run"));
  ASSERT_EQ(wait_k10(dry), 0);
  std::ifstream trace(records / "trace");
  int size_read = 1;
  for (std::string line; std::getline(trace, line) && line.find("flock(") == std::string::npos;) {
    ++size_read;
  }
  ASSERT_TRUE(trace) << "no lock was taken";
  write_file(records / "k10-voids.txt", marks);
  for (const auto& c : cases) {
    for (const int signal_number : c.signals) {
      SCOPED_TRACE(std::string(c.syscall) + ", signal " + std::to_string(signal_number));
      scratch_dir dir;
      std::filesystem::copy_file(records / "k10.txt", dir / "k10.txt");
      write_file(dir / "k10-voids.txt", marks);
      write_file(dir / "stdin", "");
      const std::string inject =
          "inject=" + std::string(c.syscall) + ":signal=" + std::to_string(signal_number) +
          ":when=" + std::to_string(std::string(c.syscall) == "flock" ? 1 : size_read);
      const pid_t tracer =
          start_k10_under_strace(dir, dir / "k10-voids.txt", inject, void_ann("wrong client"));
      ASSERT_GT(tracer, 0);
      ASSERT_NO_FATAL_FAILURE(await_injected_signal(tracer, signal_number, dir / "trace"));
      const std::vector<std::string> reasons = reasons_of(read_file(dir / "k10-voids.txt"));
      const std::vector<std::string> expected =
          c.saved ? std::vector<std::string>{"test", "wrong client"}
                  : std::vector<std::string>{"test"};
      EXPECT_EQ(reasons, expected);
      // A run that goes on says what it marked; one that a signal ends after
      // the save has saved it all the same.
      const bool went_on = signal_number == SIGTSTP;
      EXPECT_EQ(read_file(dir / "stdout").find("Voided: Ann Lee") != std::string::npos, went_on);
      EXPECT_EQ(
          read_file(dir / "stderr"),
          c.saved ? "" : "k10: interrupted while waiting for k10-voids.txt; nothing was saved\n");
      EXPECT_TRUE(read_file(dir / "k10.txt") == read_file(records / "k10.txt"));
    }
  }
}

// Signals of every kind, sent at random points of many runs that void and
// withdraw by turns, leave only whole marks, in the order of the runs, and
// every run that said it had marked had saved its mark.
TEST(VoidFaults, SignalsAtRandomLeaveOnlyWholeMarks) {
  const int signals[] = {SIGHUP, SIGINT, SIGTERM, SIGQUIT, SIGABRT, SIGBUS,
                         SIGFPE, SIGILL, SIGTRAP, SIGSYS,  SIGUSR1, SIGALRM};
  constexpr int runs = 200;
  scratch_dir dir;
  with_records(&dir);
  const std::string records = read_file(dir / "k10.txt");
  const auto before = std::chrono::steady_clock::now();
  ASSERT_EQ(run_k10(dir, "", k10_stdout::file, void_ann("run 0")).status, 0);
  const auto length = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::steady_clock::now() - before)
                          .count();
  const char* const sanitizer_options = std::getenv("ASAN_OPTIONS");
  const std::string kept = sanitizer_options != nullptr ? sanitizer_options : "";
  setenv("ASAN_OPTIONS",
         "detect_leaks=0:handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:"
         "handle_abort=0",
         1);
  write_file(dir / "stdin", "");
  std::mt19937 random(20261214);
  std::vector<std::string> said = {"run 0"};
  for (int i = 1; i < runs; ++i) {
    // A withdrawal when the last saved mark is a void, and a void after a withdrawal.
    const bool withdraw = reasons_of(read_file(dir / "k10-voids.txt")).size() % 2 == 0;
    const std::string reason = "run " + std::to_string(i);
    const int in = open((dir / "stdin").c_str(), O_RDONLY | O_CLOEXEC);
    const int out = open((dir / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const pid_t run = start_k10_on(dir, in, out, out, void_ann(reason, withdraw));
    close(in);
    close(out);
    std::this_thread::sleep_for(std::chrono::microseconds(
        std::uniform_int_distribution<long>(0, length + length / 2)(random)));
    kill(run, signals[i % std::size(signals)]);
    const int raw = wait_k10_raw(run);
    EXPECT_NE(raw, -1) << "run " << i << " did not end";
    const std::string shown = read_file(dir / "stdout");
    if (shown.find("Voided: ") != std::string::npos ||
        shown.find("Void withdrawn: ") != std::string::npos) {
      said.push_back(reason);
    }
  }
  if (sanitizer_options != nullptr) {
    setenv("ASAN_OPTIONS", kept.c_str(), 1);
  } else {
    unsetenv("ASAN_OPTIONS");
  }
  // Bob's mark, then those of the runs that saved, in the order they ran.
  std::vector<std::string> reasons = reasons_of(read_file(dir / "k10-voids.txt"));
  ASSERT_FALSE(reasons.empty());
  reasons.erase(reasons.begin());
  std::size_t at = 0;
  for (const std::string& reason : said) {
    while (at < reasons.size() && reasons[at] != reason) ++at;
    EXPECT_LT(at, reasons.size()) << reason << " said it was saved, and was not";
  }
  EXPECT_GT(reasons.size(), 1u);
  EXPECT_LT(reasons.size(), static_cast<std::size_t>(runs));
  EXPECT_TRUE(read_file(dir / "k10.txt") == records);
}

}  // namespace
