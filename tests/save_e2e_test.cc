// The save of runs of the built k10: waiting for the append lock that another
// run holds, signals at every point of it, a screen that is never read, and
// runs that finish at the same moment.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "questionnaire/scoring.h"
#include "record/record_file.h"
#include "tests/k10_process.h"
#include "tests/test_support.h"

namespace {

const char* const waiting_line = "k10: waiting for k10.txt, which another program is writing\n";

// Holds the append lock on `path` as another run would, until destroyed.
class lock_holder {
 public:
  explicit lock_holder(const std::filesystem::path& path)
      : fd_(open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC)) {
    if (fd_ < 0 || flock(fd_, LOCK_EX) != 0) throw std::runtime_error("cannot hold the lock");
  }
  ~lock_holder() { close(fd_); }
  lock_holder(const lock_holder&) = delete;
  lock_holder& operator=(const lock_holder&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Waits until `give_up`, by default two minutes, for the file at `path` to
// hold `text`.
bool appears(const std::filesystem::path& path, const std::string& text,
             std::chrono::steady_clock::time_point give_up = std::chrono::steady_clock::now() +
                                                             std::chrono::minutes(2)) {
  while (read_file(path).find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Whether the process `pid` has the file at `path` open.
bool holds_open(pid_t pid, const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  for (fs::directory_iterator fd("/proc/" + std::to_string(pid) + "/fd", error);
       !error && fd != fs::directory_iterator(); fd.increment(error)) {
    std::error_code gone;
    if (fs::read_symlink(fd->path(), gone) == path) return true;
  }
  return false;
}

// A run waits for the append lock that another run holds, says so after a
// second, and saves only once it is let go, right after what that run
// appended; the total shows once the record is saved.
TEST(EndToEnd, RunWaitsForTheAppendLock) {
  const std::string record = fixture("record_ann_lee.txt");
  scratch_dir dir;
  write_file(dir / "k10.txt", record);
  auto holder = std::make_unique<lock_holder>(dir / "k10.txt");

  int input_fd = -1;
  const auto started = std::chrono::steady_clock::now();
  const pid_t run = start_k10(dir, &input_fd, {}, true);
  const std::string input = ann_lee_input;
  EXPECT_EQ(write(input_fd, input.data(), input.size()), static_cast<ssize_t>(input.size()));
  close(input_fd);
  // The save opens k10.txt just before it asks for the lock (the run's first
  // look at it, before the first question, closes it again at once): the
  // line is due a second later.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!holds_open(run, std::filesystem::canonical(dir / "k10.txt")) &&
         std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const auto reached = std::chrono::steady_clock::now();
  ASSERT_TRUE(appears(dir / "stderr", waiting_line, reached + std::chrono::seconds(2)))
      << "not said within 2 s of the save's start: " << read_file(dir / "stderr");
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
  int raw = 0;
  EXPECT_EQ(waitpid(run, &raw, WNOHANG), 0) << "the run did not wait for the lock";
  EXPECT_EQ(read_file(dir / "k10.txt"), record) << "the run saved while the lock was held";
  EXPECT_EQ(read_file(dir / "stdout").find(total_label), std::string::npos)
      << "the total showed before the record was saved";
  const std::string held = "FIRST NAME:  ";
  EXPECT_EQ(write(holder->fd(), held.data(), held.size()), static_cast<ssize_t>(held.size()));
  holder.reset();  // lets go of the lock
  EXPECT_EQ(wait_k10(run), 0);
  EXPECT_EQ(read_file(dir / "k10.txt"), record + held + record);
  EXPECT_EQ(read_file(dir / "stdout"), fixture("dialogue_ann_lee.out"));
  EXPECT_EQ(read_file(dir / "stderr"), waiting_line);
}

// Ctrl-C or a request to terminate ends the wait for the lock: the run says
// that nothing was saved and ends by that signal, showing no total.
TEST(EndToEnd, WaitForTheLockEndsOnRequest) {
  for (const int signal_number : {SIGINT, SIGTERM}) {
    SCOPED_TRACE("signal " + std::to_string(signal_number));
    const std::string record = fixture("record_ann_lee.txt");
    scratch_dir dir;
    write_file(dir / "k10.txt", record);
    const lock_holder holder(dir / "k10.txt");
    int input_fd = -1;
    const pid_t run = start_k10(dir, &input_fd, {}, true);
    const std::string input = ann_lee_input;
    EXPECT_EQ(write(input_fd, input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(input_fd);
    ASSERT_TRUE(appears(dir / "stderr", waiting_line));
    kill(run, signal_number);
    const int raw = wait_k10_raw(run, 10);
    EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == signal_number) << raw;
    EXPECT_EQ(read_file(dir / "stderr"),
              std::string(waiting_line) +
                  "k10: interrupted while waiting for k10.txt; nothing was saved\n");
    EXPECT_EQ(read_file(dir / "k10.txt"), record);
    EXPECT_EQ(read_file(dir / "stdout").find(total_label), std::string::npos);
  }
}

// A screen that takes nothing more (here a pipe that is full and never read)
// holds up only the total: the record is saved first, and a request to
// terminate then ends the run.
TEST(EndToEnd, OutputThatIsNeverReadHoldsUpOnlyTheTotal) {
  scratch_dir dir;
  int in[2];
  int out[2];
  ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  const int err = open((dir / "stderr").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  const pid_t run = start_k10_on(dir, in[0], out[1], err);
  close(in[0]);
  close(err);
  // Every reply but the last; then the dialogue up to the tenth question.
  const std::string input = ann_lee_input;
  const std::string but_last = input.substr(0, input.size() - 2);
  ASSERT_EQ(write(in[1], but_last.data(), but_last.size()), static_cast<ssize_t>(but_last.size()));
  const std::string dialogue = fixture("dialogue_ann_lee.out");
  const std::size_t before_total = dialogue.find(total_label);
  std::string shown;
  char buffer[4096];
  while (shown.size() < before_total) {
    const ssize_t got = read(out[0], buffer, sizeof buffer);
    ASSERT_GT(got, 0);
    shown.append(buffer, static_cast<std::size_t>(got));
  }
  EXPECT_EQ(shown, dialogue.substr(0, before_total));
  // The pipe fills up, and nobody reads it from now on; the test fills it
  // through a writer of its own, which alone does not wait.
  const std::string writer = "/proc/self/fd/" + std::to_string(out[1]);
  const int filling = open(writer.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(filling, 0);
  const std::string filler(4096, '.');
  while (write(filling, filler.data(), filler.size()) > 0) {
  }
  while (write(filling, filler.data(), 1) > 0) {
  }
  close(filling);
  const std::string last = input.substr(input.size() - 2);
  ASSERT_EQ(write(in[1], last.data(), last.size()), 2);
  close(in[1]);
  EXPECT_TRUE(appears(dir / "k10.txt", fixture("record_ann_lee.txt")))
      << "the record was not saved";
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  int raw = 0;
  EXPECT_EQ(waitpid(run, &raw, WNOHANG), 0) << "the run ended though its output was not read";
  kill(run, SIGTERM);
  raw = wait_k10_raw(run, 10);
  EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == SIGTERM) << raw;
  EXPECT_EQ(read_file(dir / "k10.txt"), fixture("record_ann_lee.txt"));
  close(out[0]);
  close(out[1]);
}

// strace sends a signal as the run takes the append lock, before the save
// begins: Ctrl-C, Ctrl-\, a closed terminal or a request to terminate ends it
// there with nothing saved, and Ctrl-Z stops it until it is let go on. Sent
// as the save reads the file's size, before its write, any signal at all
// waits until the record is whole, then takes its usual effect. No timing
// decides where it lands.
TEST(EndToEnd, SignalDuringTheSaveLeavesTheRecordWhole) {
  if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  const std::string record = fixture("record_ann_lee.txt");
  const struct {
    const char* syscall;
    std::vector<int> signals;
    bool saved;
  } cases[] = {
      {"flock", {SIGINT, SIGHUP, SIGTERM, SIGQUIT}, false},
      {"flock", {SIGTSTP}, true},
      {"%fstat", {SIGINT, SIGTERM, SIGTSTP, SIGABRT, SIGBUS, SIGSYS, SIGUSR1}, true},
  };
  for (const auto& c : cases) {
    for (const int signal_number : c.signals) {
      SCOPED_TRACE(std::string(c.syscall) + ", signal " + std::to_string(signal_number));
      scratch_dir dir;
      write_file(dir / "stdin", ann_lee_input);
      const std::filesystem::path file = dir / "k10.txt";
      const std::string inject = "inject=" + std::string(c.syscall) +
                                 ":signal=" + std::to_string(signal_number) + ":when=1";
      const pid_t tracer = start_k10_under_strace(dir, file, inject);
      ASSERT_GT(tracer, 0);
      ASSERT_NO_FATAL_FAILURE(await_injected_signal(tracer, signal_number, dir / "trace"));
      if (signal_number == SIGTSTP) {
        EXPECT_EQ(read_file(dir / "stdout"), fixture("dialogue_ann_lee.out"));
      } else {
        // Ended before the total was shown.
        EXPECT_EQ(read_file(dir / "stdout").find(total_label), std::string::npos);
      }
      EXPECT_EQ(read_file(file), c.saved ? record : "");
      EXPECT_EQ(read_file(dir / "stderr"),
                c.saved ? "" : "k10: interrupted while waiting for k10.txt; nothing was saved\n");
    }
  }
}

// Signals of every kind, sent by another program at random points of many
// runs, leave only whole records, and every run that showed its total had
// saved it first.
TEST(EndToEnd, SignalsAtRandomLoseNoRecordThatWasShown) {
  const int signals[] = {SIGHUP, SIGINT, SIGTERM, SIGQUIT, SIGABRT, SIGBUS,
                         SIGFPE, SIGILL, SIGTRAP, SIGSYS,  SIGUSR1, SIGALRM};
  constexpr int runs = 300;
  scratch_dir dir;
  std::mt19937 random(20261214);
  // Aimed over the whole of a run, whose length is measured first.
  const auto before = std::chrono::steady_clock::now();
  ASSERT_EQ(run_k10(dir, ann_lee_input).status, 0);
  const auto length = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::steady_clock::now() - before)
                          .count();
  std::filesystem::remove(dir / "k10.txt");
  // A sanitizer's handlers for these signals are for faults of the program's
  // own; one sent from outside can catch them mid-allocation and hang the run.
  const char* const sanitizer_options = std::getenv("ASAN_OPTIONS");
  const std::string kept = sanitizer_options != nullptr ? sanitizer_options : "";
  setenv("ASAN_OPTIONS",
         "detect_leaks=0:handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:"
         "handle_abort=0",
         1);
  std::vector<std::string> records;
  std::vector<bool> shown;
  for (int i = 0; i < runs; ++i) {
    assessment client;
    client.first_name = "Run" + std::to_string(i);
    client.last_name = "Lee";
    client.todays_date = "13/12/2026";
    client.answers = {3, 1, 2, 4, 1, 2, 1, 2, 3, 1};
    client.total = total_score(client.answers);
    records.push_back(format_assessment_record(client));
    write_file(dir / "stdin", client.first_name + " Lee 13/12/2026 " + ann_lee_answers);
    const int in = open((dir / "stdin").c_str(), O_RDONLY | O_CLOEXEC);
    const int out = open((dir / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const pid_t run = start_k10_on(dir, in, out, out);
    close(in);
    close(out);
    std::this_thread::sleep_for(std::chrono::microseconds(
        std::uniform_int_distribution<long>(0, length + length / 2)(random)));
    kill(run, signals[i % std::size(signals)]);
    const int raw = wait_k10_raw(run);
    EXPECT_NE(raw, -1) << "run " << i << " did not end";
    shown.push_back(raw != -1 && read_file(dir / "stdout").find(total_label) != std::string::npos);
  }
  if (sanitizer_options != nullptr) {
    setenv("ASAN_OPTIONS", kept.c_str(), 1);
  } else {
    unsetenv("ASAN_OPTIONS");
  }
  // The file is exactly the records of some runs, in the order they ran.
  const std::string file = read_file(dir / "k10.txt");
  std::size_t at = 0;
  int saved = 0;
  for (int i = 0; i < runs; ++i) {
    if (file.compare(at, records[i].size(), records[i]) == 0) {
      at += records[i].size();
      ++saved;
    } else {
      EXPECT_FALSE(shown[i]) << "run " << i << " showed a total it did not save";
    }
  }
  EXPECT_EQ(at, file.size()) << "not a whole record at byte " << at;
  EXPECT_GT(saved, 0);
  EXPECT_LT(saved, runs);
}

// Runs finishing at the same moment in one directory each leave one whole record.
TEST(EndToEnd, SimultaneousRunsLeaveWholeRecords) {
  constexpr int runs = 32;
  std::vector<std::string> inputs;
  std::vector<std::string> alone;
  for (int i = 0; i < runs; ++i) {
    inputs.push_back("Client" + std::to_string(i) + " Number" + std::to_string(i * 31) +
                     " 13/12/2026 " + std::to_string(i % 5 + 1) + " 5 4 3 2 1 2 3 4 5\n");
    scratch_dir own;
    EXPECT_EQ(run_k10(own, inputs.back()).status, 0);
    alone.push_back(read_file(own / "k10.txt"));
  }

  scratch_dir shared;
  std::vector<std::pair<pid_t, int>> children;
  for (int i = 0; i < runs; ++i) {
    int input_fd = -1;
    const pid_t pid = start_k10(shared, &input_fd);
    children.emplace_back(pid, input_fd);
  }
  // Every run is waiting for its first reply; let them all go at once.
  for (int i = 0; i < runs; ++i) {
    const std::string& input = inputs[i];
    EXPECT_EQ(write(children[i].second, input.data(), input.size()),
              static_cast<ssize_t>(input.size()));
    close(children[i].second);
  }
  for (const auto& child : children) EXPECT_EQ(wait_k10(child.first), 0);

  const std::string file = read_file(shared / "k10.txt");
  std::vector<std::pair<std::size_t, int>> found;
  for (int i = 0; i < runs; ++i) {
    const std::size_t at = file.find(alone[i]);
    ASSERT_NE(at, std::string::npos) << "no whole record for client " << i;
    found.emplace_back(at, i);
  }
  std::sort(found.begin(), found.end());
  std::string joined;
  for (const auto& f : found) joined += alone[f.second];
  EXPECT_TRUE(joined == file) << "the file holds more than the 32 records";
}

}  // namespace
