/*
 * Starts the built k10 in child processes and collects how each run ended. The run_k10 family goes
 * through run_k10_at, which opens the standard streams, forks, waits, and gathers status, peak
 * memory and text into a k10_result. The start_k10 functions return once the child is forked, and
 * the caller then waits for it with one of the wait functions. Both ways share exec_k10, which
 * prepares the child between fork and exec and ends it with status 127 when a step fails; the
 * strace run prepares its own child.
 */
#include "tests/k10_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

bool default_signals() {
  // exec sets handlers back to the default but leaves ignored signals ignored and the mask as it
  // was, so both are reset here. signal fails for numbers that cannot be changed, such as SIGKILL;
  // that is passed over, and the mask alone decides the result.
  for (int s = 1; s < NSIG; ++s) signal(s, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  return sigprocmask(SIG_SETMASK, &none, nullptr) == 0;
}

namespace {

// Runs in the child: never returns.
[[noreturn]] void exec_k10(const std::filesystem::path& dir, int in_fd, int out_fd, int err_fd,
                           const std::vector<std::string>& args = {}, long file_size_limit = -1,
                           uid_t user = static_cast<uid_t>(-1), const char* binary = K10_BINARY,
                           long open_files_limit = -1) {
  // The group goes first: once setuid has given up root, setgid would be refused. From here on,
  // entering the directory and running the binary need that user's rights.
  if (user != static_cast<uid_t>(-1) && (setgid(user) != 0 || setuid(user) != 0)) _exit(127);
  if (open_files_limit >= 0) {
    // Soft and hard limit are equal, so an unprivileged k10 cannot raise it again. Descriptors
    // already open above the limit still work as sources for dup2 below, but its targets 0 to 2
    // need a limit of at least 3.
    const rlimit limit{static_cast<rlim_t>(open_files_limit),
                       static_cast<rlim_t>(open_files_limit)};
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(127);
  }
  if (file_size_limit >= 0) {
    const rlimit limit{static_cast<rlim_t>(file_size_limit), static_cast<rlim_t>(file_size_limit)};
    // As `ulimit -f` does: SIGXFSZ keeps its default, which ends the process,
    // unless k10 itself makes a write past the limit fail with EFBIG.
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0 || signal(SIGXFSZ, SIG_DFL) == SIG_ERR) _exit(127);
  }
  // Whatever the tests ignore.
  if (!default_signals()) _exit(127);
  // dup2 leaves close-on-exec off on the copies, so k10 starts with 0, 1 and 2 while originals
  // opened with O_CLOEXEC close at exec.
  if (chdir(dir.c_str()) != 0 || dup2(in_fd, 0) < 0 || dup2(out_fd, 1) < 0 || dup2(err_fd, 2) < 0) {
    _exit(127);
  }
  std::vector<char*> argv{const_cast<char*>("k10")};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execv(binary, argv.data());
  // Reached only when execv failed. _exit skips the exit handlers and buffered output that the
  // child copied from the tests.
  _exit(127);
}

int exit_status(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1; }

// Runs k10 in `cwd` with its standard streams in files of `dir`.
k10_result run_k10_at(const std::filesystem::path& cwd, const scratch_dir& dir, k10_stdout out,
                      const std::vector<std::string>& args, long file_size_limit,
                      uid_t user = static_cast<uid_t>(-1), long open_files_limit = -1);

}  // namespace

k10_result run_k10(const scratch_dir& dir, const std::string& input, k10_stdout out,
                   const std::vector<std::string>& args, long file_size_limit) {
  write_file(dir / "stdin", input);
  return run_k10(dir, out, args, file_size_limit);
}

k10_result run_k10(const scratch_dir& dir, k10_stdout out, const std::vector<std::string>& args,
                   long file_size_limit) {
  return run_k10_at(dir.path(), dir, out, args, file_size_limit);
}

k10_result run_k10_in(const std::filesystem::path& cwd, const scratch_dir& io,
                      const std::vector<std::string>& args) {
  return run_k10_at(cwd, io, k10_stdout::file, args, -1);
}

k10_result run_k10_as(uid_t user, const scratch_dir& dir, const std::vector<std::string>& args) {
  return run_k10_at(dir.path(), dir, k10_stdout::file, args, -1, user);
}

k10_result run_k10_with_open_files(const scratch_dir& dir, const std::vector<std::string>& args,
                                   long open_files_limit) {
  write_file(dir / "stdin", "");
  return run_k10_at(dir.path(), dir, k10_stdout::file, args, -1, static_cast<uid_t>(-1),
                    open_files_limit);
}

bool mount_tmpfs(const std::filesystem::path& dir, const std::string& options) {
  return mount("k10-test", dir.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

namespace {

k10_result run_k10_at(const std::filesystem::path& cwd, const scratch_dir& dir, k10_stdout out,
                      const std::vector<std::string>& args, long file_size_limit, uid_t user,
                      long open_files_limit) {
  const int in_fd = open((dir / "stdin").c_str(), O_RDONLY | O_CLOEXEC);
  const int err_fd = open((dir / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  int out_fd = -1;
  int terminal = -1;
  switch (out) {
    case k10_stdout::file:
      out_fd = open((dir / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      break;
    case k10_stdout::dev_full:
      out_fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
      break;
    case k10_stdout::terminal: {
      int slave = -1;
      if (openpty(&terminal, &slave, nullptr, nullptr, nullptr) != 0) {
        throw std::runtime_error("openpty failed");
      }
      // openpty takes no close-on-exec flag, so it is set on both ends afterwards; k10 then holds
      // the terminal only as its standard output.
      fcntl(terminal, F_SETFD, FD_CLOEXEC);
      fcntl(slave, F_SETFD, FD_CLOEXEC);
      termios mode{};
      tcgetattr(slave, &mode);
      // Raw mode turns output processing off, so a line feed does not become CR LF and the bytes
      // read are those k10 wrote.
      cfmakeraw(&mode);
      tcsetattr(slave, TCSANOW, &mode);
      out_fd = slave;
      break;
    }
    case k10_stdout::closed_pipe: {
      int fds[2];
      if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
      close(fds[0]);  // nobody will ever read
      out_fd = fds[1];
      break;
    }
  }
  if (in_fd < 0 || out_fd < 0 || err_fd < 0) throw std::runtime_error("cannot set up k10's files");

  // Another user may not reach the build (a checkout in a folder of mode
  // 0700): that user runs a copy in `dir`, which the caller opened to them.
  std::string binary = K10_BINARY;
  if (user != static_cast<uid_t>(-1)) {
    binary = (dir / "k10-copy").string();
    std::filesystem::copy_file(K10_BINARY, binary,
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(
        binary, std::filesystem::perms::owner_all | std::filesystem::perms::group_exec |
                    std::filesystem::perms::others_exec | std::filesystem::perms::group_read |
                    std::filesystem::perms::others_read);
  }
  const pid_t pid = fork();
  if (pid == 0) {
    exec_k10(cwd, in_fd, out_fd, err_fd, args, file_size_limit, user, binary.c_str(),
             open_files_limit);
  }
  // The child has its own copies by now. For a terminal this close is essential: while the parent
  // held the slave, the read loop below would never see the end.
  close(in_fd);
  close(out_fd);
  close(err_fd);
  if (pid < 0) throw std::runtime_error("fork failed");

  std::string shown;
  if (terminal >= 0) {
    // Read as the child writes, until it has gone and the terminal says so.
    char buffer[4096];
    // Emptied before the wait, because a child that filled the terminal's buffer would block in
    // write and never end. Once the last slave descriptor is closed, read fails on Linux, which
    // ends the loop as a 0 would.
    for (ssize_t got; (got = read(terminal, buffer, sizeof buffer)) > 0;) shown.append(buffer, got);
    close(terminal);
  }
  int raw = 0;
  rusage usage{};
  // wait4 gives the usage of this child alone, where getrusage would give the largest of all
  // children waited for so far. ru_maxrss is in KiB on Linux.
  if (wait4(pid, &raw, 0, &usage) != pid) throw std::runtime_error("wait failed");
  k10_result r;
  r.status = exit_status(raw);
  r.max_rss_kib = usage.ru_maxrss;
  if (out == k10_stdout::file) r.out = read_file(dir / "stdout");
  if (out == k10_stdout::terminal) r.out = shown;
  r.err = read_file(dir / "stderr");
  return r;
}

}  // namespace

pid_t start_k10(const scratch_dir& dir, int* input_fd, const std::vector<std::string>& args,
                bool keep_output) {
  // Writing to a run that has already ended must fail a test, not end the tests.
  signal(SIGPIPE, SIG_IGN);
  int fds[2];
  // Close-on-exec keeps the write end out of this k10 and of others started later. The caller then
  // holds the only one, and closing it is what gives k10 the end of its input.
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
  const int out_fd = keep_output ? open((dir / "stdout").c_str(), flags, 0644)
                                 : open("/dev/null", O_WRONLY | O_CLOEXEC);
  const int err_fd = keep_output ? open((dir / "stderr").c_str(), flags, 0644) : dup(out_fd);
  const pid_t pid = fork();
  if (pid == 0) exec_k10(dir.path(), fds[0], out_fd, err_fd, args);
  close(fds[0]);
  close(out_fd);
  close(err_fd);
  if (pid < 0) throw std::runtime_error("fork failed");
  *input_fd = fds[1];
  return pid;
}

pid_t start_k10_on(const scratch_dir& dir, int in_fd, int out_fd, int err_fd,
                   const std::vector<std::string>& args) {
  const pid_t pid = fork();
  if (pid == 0) {
    const rlimit no_core{0, 0};
    if (setrlimit(RLIMIT_CORE, &no_core) != 0) _exit(127);
    exec_k10(dir.path(), in_fd, out_fd, err_fd, args);
  }
  if (pid < 0) throw std::runtime_error("fork failed");
  return pid;
}

int wait_k10_raw(pid_t pid, int seconds) {
  // 100 polls a second, 10 ms apart: 60 seconds make 6000. The status is returned raw, so the
  // caller can tell an exit from a signal.
  for (int tries = 0; tries < seconds * 100; ++tries) {
    int raw = 0;
    const pid_t ended = waitpid(pid, &raw, WNOHANG);
    if (ended == pid) return raw;
    if (ended < 0) return -1;
    usleep(10000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

int wait_k10(pid_t pid) {
  int raw = 0;
  if (waitpid(pid, &raw, 0) != pid) return -1;
  return exit_status(raw);
}

pid_t start_k10_under_strace(const scratch_dir& dir, const std::filesystem::path& traced,
                             const std::string& inject, const std::vector<std::string>& args) {
  // The name "trace" is relative and is opened after the chdir below, so it lands in `dir`. -P
  // limits the trace, and with it the injection, to calls on the traced path.
  std::vector<std::string> words = {"strace",        "-o", "trace", "-P",
                                    traced.string(), "-e", inject,  K10_BINARY};
  words.insert(words.end(), args.begin(), args.end());
  const pid_t tracer = fork();
  // The pid is that of strace; k10 becomes its child. A failed fork comes back as -1.
  if (tracer != 0) return tracer;
  const int in = open((dir / "stdin").c_str(), O_RDONLY);
  const int out = open((dir / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = open((dir / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const rlimit no_core{0, 0};
  // LeakSanitizer does not work in a process that is being traced, hence detect_leaks=0.
  if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
      chdir(dir.path().c_str()) != 0 || setrlimit(RLIMIT_CORE, &no_core) != 0 ||
      setenv("ASAN_OPTIONS", "detect_leaks=0:handle_sigbus=0", 1) != 0) {
    _exit(127);
  }
  // A group of its own whose parent is in another group of the session, as
  // a shell starts a job: a group without one would not stop.
  if (setpgid(0, 0) != 0 || !default_signals()) _exit(127);
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  execvp("strace", argv.data());
  _exit(127);
}

void await_injected_signal(pid_t tracer, int signal_number, const std::filesystem::path& trace) {
  int raw = 0;
  if (signal_number == SIGTSTP) {
    // The run stops; it saves, or has saved, when it is let go on.
    const pid_t run = stopped_child_of(tracer, trace);
    // This check also guards the kill: pid 0 would send SIGCONT to the tests' own process group.
    ASSERT_GT(run, 0) << "the run never stopped: " << read_file(trace);
    kill(run, SIGCONT);
    ASSERT_EQ(waitpid(tracer, &raw, 0), tracer);
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << raw;
  } else {
    ASSERT_EQ(waitpid(tracer, &raw, 0), tracer);
    // strace ends as the run it traced did: by the same signal.
    EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == signal_number) << raw;
  }
}

pid_t stopped_child_of(pid_t tracer, const std::filesystem::path& trace) {
  for (int tries = 0; tries < 6000; ++tries) {
    int raw = 0;
    // This reaps the tracer, so after a 0 returned here it cannot be waited for again.
    if (waitpid(tracer, &raw, WNOHANG) == tracer) return 0;
    if (read_file(trace).find("--- stopped by") != std::string::npos) {
      // For tracer 812 this is /proc/812/task/812/children, which lists the pids of its children.
      // The first is taken as the run; when the file cannot be read, child stays 0.
      const std::string path =
          "/proc/" + std::to_string(tracer) + "/task/" + std::to_string(tracer) + "/children";
      pid_t child = 0;
      std::ifstream(path) >> child;
      return child;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return 0;
}
