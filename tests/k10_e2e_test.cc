// Runs the built k10 in a fresh directory, as a user or a script would.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "questionnaire/scoring.h"
#include "record/record_file.h"
#include "tests/k10_process.h"
#include "tests/test_support.h"

namespace {

const char* const ann_lee_input = "Ann\nLee\n13/12/2026\n3\n1\n2\n4\n1\n2\n1\n2\n3\n1\n";
const char* const ann_lee_answers = "3 1 2 4 1 2 1 2 3 1\n";

TEST(EndToEnd, FullRunWritesTheDialogueAndCreatesTheRecordFile) {
  scratch_dir dir;
  const k10_result r = run_k10(dir, ann_lee_input);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, fixture("dialogue_ann_lee.out"));
  EXPECT_EQ(read_file(dir / "k10.txt"), fixture("record_ann_lee.txt"));
}

TEST(EndToEnd, SecondRunAppendsRightAfterTheFirstRecord) {
  scratch_dir dir;
  ASSERT_EQ(run_k10(dir, ann_lee_input).status, 0);
  const k10_result r = run_k10(dir, std::string("Ann Lee 13/12/2026 ") + ann_lee_answers);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, fixture("dialogue_ann_lee.out"));
  EXPECT_EQ(read_file(dir / "k10.txt"),
            fixture("record_ann_lee.txt") + fixture("record_ann_lee.txt"));
}

TEST(EndToEnd, RejectedAnswersAreAskedAgain) {
  scratch_dir dir;
  const k10_result r = run_k10(dir, "Ann Lee 13/12/2026\n7 3 1\n3 1 2 0 x\nthree\n4 1 2 1 2 3 1\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, fixture("dialogue_ann_lee_rejected.out"));
  EXPECT_EQ(read_file(dir / "k10.txt"), fixture("record_ann_lee.txt"));
}

// The computer's clock decides which dates are yet to come.
TEST(EndToEnd, ADateThatIsYetToComeIsAskedAgain) {
  scratch_dir dir;
  const k10_result r =
      run_k10(dir, std::string("Ann Lee 31/12/2099\n13/12/2026 ") + ann_lee_answers);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\n That date is later than today; please enter today's date\n"
                       "Please enter TODAY'S DATE \n"),
            std::string::npos);
  EXPECT_EQ(read_file(dir / "k10.txt"), fixture("record_ann_lee.txt"));
}

TEST(EndToEnd, InputEndingEarlyRecordsNothing) {
  for (const char* input :
       {"", "Ann Lee", "Ann Lee 13/12/2026\n3 1 2 4\n", "Ann Lee 13/12/2026 3 1 2 4 1 2 1 2 3"}) {
    scratch_dir dir;
    const k10_result r = run_k10(dir, input);
    EXPECT_EQ(r.status, 1) << input;
    EXPECT_EQ(r.err,
              "k10: the input ended before the assessment was complete; nothing was recorded\n")
        << input;
    EXPECT_FALSE(std::filesystem::exists(dir / "k10.txt")) << input;
  }
}

// Whatever arrives on standard input, a run either records one whole, valid
// assessment or records nothing and says so.
TEST(EndToEnd, AnyInputGivesOneRecordOrNone) {
  const std::string answers = ann_lee_answers;
  const std::string huge(10 * 1024 * 1024, '7');
  std::string many_rejected;
  for (int i = 0; i < 1000000; ++i) many_rejected += "0\n";
  const std::string junk("\x01\xff\x00\x7f\x1b[2J\x80\xfe", 10);

  const struct {
    const char* what;
    std::string input;
    assessment recorded;  // first name empty: nothing may be recorded
  } cases[] = {
      {"CR LF line ends",
       "Ann\r\nLee\r\n13/12/2026\r\n3 1 2 4 1\r\n2 1 2 3 1\r\n",
       {"Ann", "Lee", "13/12/2026", {3, 1, 2, 4, 1, 2, 1, 2, 3, 1}, 20}},
      {"non-ASCII and odd names",
       "Zoë ñ,\"=x\" 13.12.2026 " + answers,
       {"Zoë", "ñ,\"=x\"", "13.12.2026", {3, 1, 2, 4, 1, 2, 1, 2, 3, 1}, 20}},
      {"NUL bytes and junk in names, refused",
       junk + std::string(" A\0B 1/1/1 x\0y\n", 15) + "Ann A\x1b[2JB\nLee 1/1/1 " + answers,
       {"Ann", "Lee", "1/1/1", {3, 1, 2, 4, 1, 2, 1, 2, 3, 1}, 20}},
      {"a 10 MB answer",
       "Ann Lee 1/1/1 " + huge + "\n" + answers,
       {"Ann", "Lee", "1/1/1", {3, 1, 2, 4, 1, 2, 1, 2, 3, 1}, 20}},
      {"a 10 MB name, then a line of valid replies",
       huge + " Lee 1/1/1 " + answers + "Ann Lee 1/1/1 " + answers,
       {"Ann", "Lee", "1/1/1", {3, 1, 2, 4, 1, 2, 1, 2, 3, 1}, 20}},
      {"a million rejected replies",
       "Ann Lee 1/1/1\n" + many_rejected + answers,
       {"Ann", "Lee", "1/1/1", {3, 1, 2, 4, 1, 2, 1, 2, 3, 1}, 20}},
      {"a million rejected dates",
       "Ann Lee\n" + many_rejected + "1/1/1 " + answers,
       {"Ann", "Lee", "1/1/1", {3, 1, 2, 4, 1, 2, 1, 2, 3, 1}, 20}},
      {"junk only", junk + std::string(1000, '\0'), {}},
      {"a million rejected replies, then the end", "Ann Lee 1/1/1\n" + many_rejected, {}},
      {"a 10 MB name, then the end", huge + " Lee 1/1/1 " + answers, {}},
  };
  for (const auto& c : cases) {
    scratch_dir dir;
    const k10_result r = run_k10(dir, c.input);
    if (c.recorded.first_name.empty()) {
      EXPECT_EQ(r.status, 1) << c.what;
      EXPECT_EQ(r.err.rfind("k10: ", 0), 0u) << c.what;
      EXPECT_FALSE(std::filesystem::exists(dir / "k10.txt")) << c.what;
    } else {
      EXPECT_EQ(r.status, 0) << c.what;
      EXPECT_EQ(r.err, "") << c.what;
      EXPECT_TRUE(read_file(dir / "k10.txt") == format_assessment_record(c.recorded)) << c.what;
    }
  }
}

// Discarding the rest of a rejected line, a rejected word or an over-long
// detail never holds it in memory.
TEST(EndToEnd, HugeRejectedRepliesAreNotBuffered) {
  const struct {
    const char* before;
    const char* after;
  } cases[] = {
      {"Ann Lee 13/12/2026\n0 ", "\n"},
      {"Ann Lee 13/12/2026\nx", "\n"},
      {"", "\nAnn Lee 13/12/2026\n"},
      {"Ann Lee 1", "\n13/12/2026\n"},
  };
  for (const auto& c : cases) {
    scratch_dir dir;
    {
      // Written in pieces: a copy of the reply in this process would count
      // towards the child's peak memory.
      std::ofstream in(dir / "stdin", std::ios::binary);
      in << c.before;
      const std::string piece(1024 * 1024, '1');
      for (int i = 0; i < 64; ++i) in << piece;
      in << c.after << ann_lee_answers;
      ASSERT_TRUE(in.flush());
    }
    const k10_result r = run_k10(dir);
    EXPECT_EQ(r.status, 0) << c.before;
    EXPECT_EQ(read_file(dir / "k10.txt"), fixture("record_ann_lee.txt")) << c.before;
    EXPECT_LT(r.max_rss_kib, 48 * 1024) << "peak memory grew with the rejected reply";
  }
}

// A record file that cannot be opened, or that is anything but a regular file
// (which could swallow the record, or keep the run waiting for a reader), is
// reported before the first prompt.
TEST(EndToEnd, RecordFileThatCannotBeOpenedIsReportedAtOnce) {
  namespace fs = std::filesystem;
  const struct {
    const char* what;
    void (*make)(const fs::path&);
    const char* reason;
  } cases[] = {
      {"a directory", [](const fs::path& p) { fs::create_directory(p); }, "Is a directory"},
      {"a link to a directory",
       [](const fs::path& p) {
         fs::create_directory(p.parent_path() / "folder");
         fs::create_symlink("folder", p);
       },
       "Is a directory"},
      {"a dangling link into a missing folder",
       [](const fs::path& p) { fs::create_symlink("gone/k10.txt", p); },
       "No such file or directory"},
      {"a named pipe", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
       "not a regular file"},
      {"a link to a device that takes every write",
       [](const fs::path& p) { fs::create_symlink("/dev/null", p); }, "not a regular file"},
      {"a link to a device whose writes fail",
       [](const fs::path& p) { fs::create_symlink("/dev/full", p); }, "not a regular file"},
  };
  for (const auto& c : cases) {
    scratch_dir dir;
    c.make(dir / "k10.txt");
    const k10_result r = run_k10(dir, ann_lee_input);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_EQ(r.err, std::string("k10: cannot save the record to k10.txt: ") + c.reason + "\n")
        << c.what;
  }
}

// A folder on a read-only file system, and one whose owner may not write in
// it: only root can make the first, and root may write anywhere.
TEST(EndToEnd, ReadOnlyFolderIsReportedAtOnce) {
  scratch_dir dir;
  if (geteuid() == 0) {
    if (!mount_tmpfs(dir.path(), "ro,size=64k")) GTEST_SKIP() << "cannot mount a tmpfs here";
  } else {
    std::filesystem::permissions(
        dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  }
  scratch_dir elsewhere;
  write_file(elsewhere / "stdin", ann_lee_input);
  const k10_result r = run_k10_in(dir.path(), elsewhere);
  if (geteuid() == 0) umount(dir.path().c_str());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(r.err == "k10: cannot save the record to k10.txt: Read-only file system\n" ||
              r.err == "k10: cannot save the record to k10.txt: Permission denied\n")
      << r.err;
}

// A record that cannot be written whole leaves the file as it was before it:
// a disk that fills up, a size limit reached at the start or in the middle of
// the record.
TEST(EndToEnd, FailedWriteLeavesNoFragment) {
  std::string earlier;
  for (int i = 0; i < 3; ++i) earlier += fixture("record_ann_lee.txt");
  for (const long limit :
       {static_cast<long>(earlier.size()), static_cast<long>(earlier.size()) + 1000}) {
    scratch_dir dir;
    write_file(dir / "k10.txt", earlier);
    const k10_result r = run_k10(dir, ann_lee_input, k10_stdout::file, {}, limit);
    EXPECT_EQ(r.status, 1) << limit;
    EXPECT_EQ(r.out, fixture("dialogue_ann_lee.out"));
    EXPECT_EQ(r.err, "k10: cannot save the record to k10.txt: File too large\n");
    EXPECT_TRUE(read_file(dir / "k10.txt") == earlier) << "a fragment was left at limit " << limit;
  }

  scratch_dir dir;
  if (geteuid() != 0 || !mount_tmpfs(dir.path(), "size=64k")) {
    GTEST_SKIP() << "a full disk needs a small tmpfs, which only root can mount";
  }
  write_file(dir / "k10.txt", earlier);
  {
    // Takes every free block, so that the record fits only in part.
    std::ofstream pad(dir / "pad", std::ios::binary);
    const std::string block(512, 'p');
    while (pad.write(block.data(), block.size()) && pad.flush()) {
    }
  }
  scratch_dir elsewhere;
  write_file(elsewhere / "stdin", ann_lee_input);
  const k10_result r = run_k10_in(dir.path(), elsewhere);
  const std::string after = read_file(dir / "k10.txt");
  umount(dir.path().c_str());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "k10: cannot save the record to k10.txt: No space left on device\n");
  EXPECT_TRUE(after == earlier) << "a fragment of " << after.size() - earlier.size()
                                << " bytes was left";
}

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

// Waits up to two minutes for the file at `path` to hold `text`.
bool appears(const std::filesystem::path& path, const std::string& text) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (read_file(path).find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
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
  ASSERT_TRUE(appears(dir / "stderr", waiting_line)) << read_file(dir / "stderr");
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

// A record file swapped for something else while the client answers (a link
// to a device, here /dev/null, which would swallow the record) is refused at
// the save, and the failure is told.
TEST(EndToEnd, RecordFileSwappedDuringTheInterviewIsRefused) {
  const std::string record = fixture("record_ann_lee.txt");
  scratch_dir dir;
  write_file(dir / "k10.txt", record);
  int input_fd = -1;
  const pid_t run = start_k10(dir, &input_fd, {}, true);
  // The first prompt shows once the run has checked the file.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (read_file(dir / "stdout").find("FIRST NAME") == std::string::npos &&
         std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::filesystem::rename(dir / "k10.txt", dir / "kept.txt");
  std::filesystem::create_symlink("/dev/null", dir / "k10.txt");
  const std::string input = ann_lee_input;
  EXPECT_EQ(write(input_fd, input.data(), input.size()), static_cast<ssize_t>(input.size()));
  close(input_fd);
  EXPECT_EQ(wait_k10(run), 1);
  EXPECT_EQ(read_file(dir / "stderr"),
            "k10: cannot save the record to k10.txt: not a regular file\n");
  EXPECT_EQ(read_file(dir / "kept.txt"), record);
}

// A record file that another user owns and keeps to themselves: the refusal
// says whose it is, and where the README tells how to share it.
TEST(EndToEnd, FileOfAnotherUserIsNamedWhenRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run k10 as another user";
  const uid_t nobody = 65534;
  const std::string record = fixture("record_ann_lee.txt");
  const std::string note =
      " (the file belongs to root; see \"Sharing the record file\" in the README)\n";
  scratch_dir dir;
  std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
  write_file(dir / "k10.txt", record);
  ASSERT_EQ(chmod((dir / "k10.txt").c_str(), 0600), 0);
  write_file(dir / "stdin", ann_lee_input);
  k10_result r = run_k10_as(nobody, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "k10: cannot save the record to k10.txt: Permission denied" + note);
  r = run_k10_as(nobody, dir, {"report"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "k10: cannot read k10.txt: Permission denied" + note);
  // The user's own file, kept from themselves: no one else to name.
  ASSERT_EQ(chown((dir / "k10.txt").c_str(), nobody, nobody), 0);
  ASSERT_EQ(chmod((dir / "k10.txt").c_str(), 0400), 0);
  r = run_k10_as(nobody, dir);
  EXPECT_EQ(r.err, "k10: cannot save the record to k10.txt: Permission denied\n");
  EXPECT_EQ(read_file(dir / "k10.txt"), record);
}

// Only its owner may read the record file that a run creates, whatever the
// umask; a file that is already there keeps its permissions.
TEST(EndToEnd, NewRecordFileIsPrivate) {
  const struct {
    mode_t umask;
    bool exists;
    mode_t before;
    mode_t after;
  } cases[] = {
      {022, false, 0, 0600},   {0, false, 0, 0600},     {0277, false, 0, 0600},
      {022, true, 0644, 0644}, {022, true, 0640, 0640},
  };
  for (const auto& c : cases) {
    scratch_dir dir;
    if (c.exists) {
      write_file(dir / "k10.txt", "");
      chmod((dir / "k10.txt").c_str(), c.before);
    }
    const mode_t saved = umask(c.umask);
    const k10_result r = run_k10(dir, ann_lee_input);
    umask(saved);
    EXPECT_EQ(r.status, 0);
    struct stat status {};
    ASSERT_EQ(stat((dir / "k10.txt").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, c.after) << "umask " << std::oct << c.umask;
  }
}

// The record goes out in one write on the record file.
TEST(EndToEnd, RecordIsWrittenInOneWrite) {
  if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  scratch_dir dir;
  write_file(dir / "stdin", ann_lee_input);
  const std::string command = "cd '" + dir.path().string() +
                              "' && ASAN_OPTIONS=detect_leaks=0 strace -f -y -e "
                              "trace=write,writev,pwrite64,pwritev -o trace '" K10_BINARY
                              "' <stdin >stdout 2>stderr";
  // LeakSanitizer cannot run under ptrace; the leak check has its own runs.
  ASSERT_EQ(std::system(command.c_str()), 0) << read_file(dir / "stderr");
  std::ifstream trace(dir / "trace");
  std::vector<std::string> writes;
  for (std::string line; std::getline(trace, line);) {
    if (line.find("k10.txt>") != std::string::npos) writes.push_back(line);
  }
  const std::string record = fixture("record_ann_lee.txt");
  ASSERT_EQ(writes.size(), 1u) << "the record went out in " << writes.size() << " writes";
  EXPECT_NE(writes[0].find("write("), std::string::npos) << writes[0];
  EXPECT_NE(writes[0].find(") = " + std::to_string(record.size())), std::string::npos) << writes[0];
  EXPECT_EQ(read_file(dir / "k10.txt"), record);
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
      int raw = 0;
      if (signal_number == SIGTSTP) {
        // The run stops; it saves, or has saved, when it is let go on.
        const pid_t run = stopped_child_of(tracer, dir / "trace");
        ASSERT_GT(run, 0) << "the run never stopped: " << read_file(dir / "trace");
        kill(run, SIGCONT);
        ASSERT_EQ(waitpid(tracer, &raw, 0), tracer);
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << raw;
        EXPECT_EQ(read_file(dir / "stdout"), fixture("dialogue_ann_lee.out"));
      } else {
        ASSERT_EQ(waitpid(tracer, &raw, 0), tracer);
        // strace ends as the run it traced did: by the same signal.
        EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == signal_number) << raw;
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

// Only --pseudonyms maps the cryptography library: an interview and any other
// report start without it, as the dynamic loader tells.
TEST(EndToEnd, OnlyPseudonymsLoadTheCryptographyLibrary) {
  scratch_dir dir;
  write_file(dir / "clinic.key", std::string(32, 'k'));
  ASSERT_EQ(chmod((dir / "clinic.key").c_str(), 0600), 0);
  const struct {
    std::string input;
    std::vector<std::string> args;
    bool loads;
  } cases[] = {
      {ann_lee_input, {}, false},
      {"", {"report", "--clients", "--csv"}, false},
      {"", {"report", "--clients", "--csv", "--pseudonyms", "clinic.key"}, true},
  };
  setenv("LD_DEBUG", "libs", 1);
  for (const auto& c : cases) {
    const k10_result r = run_k10(dir, c.input, k10_stdout::file, c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("libcrypto") != std::string::npos, c.loads)
        << (c.args.empty() ? "interview" : c.args.back());
  }
  unsetenv("LD_DEBUG");
}

TEST(EndToEnd, ConsoleThatCannotBeWrittenIsReportedAfterRecording) {
  const struct {
    k10_stdout out;
    const char* reason;
  } cases[] = {
      {k10_stdout::dev_full, "No space left on device"},
      {k10_stdout::closed_pipe, "Broken pipe"},
  };
  for (const auto& c : cases) {
    scratch_dir dir;
    const k10_result r = run_k10(dir, ann_lee_input, c.out);
    EXPECT_EQ(r.status, 1) << c.reason;
    EXPECT_EQ(r.err, std::string("k10: cannot write to standard output: ") + c.reason + "\n");
    EXPECT_EQ(read_file(dir / "k10.txt"), fixture("record_ann_lee.txt")) << c.reason;
  }
}

// A run appends after whatever is there and never reads or rewrites it.
TEST(EndToEnd, EarlierContentIsLeftUntouched) {
  std::string big(100 * 1024 * 1024, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) >> 5);
  const std::string earlier[] = {
      fixture("record_ann_lee.txt"),
      "no line end at the end",
      std::string("\r\n\0\xff binary", 11),
      big,
  };
  for (const std::string& content : earlier) {
    scratch_dir dir;
    write_file(dir / "k10.txt", content);
    ASSERT_EQ(run_k10(dir, ann_lee_input).status, 0);
    const std::string after = read_file(dir / "k10.txt");
    EXPECT_TRUE(after == content + fixture("record_ann_lee.txt")) << content.substr(0, 40);
  }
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
