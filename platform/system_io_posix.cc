#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/system_io.h"
#include "platform/system_reason.h"

namespace {

constexpr mode_t owner_only = S_IRUSR | S_IWUSR;

int descriptor(system_file file) { return static_cast<int>(file); }

bool fail(std::string* reason, int error_number) {
  *reason = system_reason(error_number);
  return false;
}

bool fail(std::string* reason, std::string_view text) {
  *reason = text;
  return false;
}

// Only a regular file holds records; a directory says so in the system's words.
bool check_regular(const struct stat& status, std::string* reason) {
  if (S_ISREG(status.st_mode)) return true;
  if (S_ISDIR(status.st_mode)) return fail(reason, EISDIR);
  return fail(reason, not_a_regular_file);
}

int lock_retrying(int fd, int operation) {
  int result;
  do result = flock(fd, operation);
  while (result != 0 && errno == EINTR);
  return result;
}

}  // namespace

void prepare_process() {
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

namespace {

sigset_t mask_before_hold;
bool holding = false;

}  // namespace

void hold_interruptions() {
  if (holding) return;
  // Every signal, those of faults too: one that another program sends waits
  // like any other, while the kernel still delivers a fault of the program's
  // own at once, blocked or not (and abort() unblocks its own signal first).
  sigset_t held;
  sigfillset(&held);
  holding = sigprocmask(SIG_BLOCK, &held, &mask_before_hold) == 0;
}

void release_interruptions() {
  if (!holding) return;
  holding = false;
  // A signal that came meanwhile is delivered now, and does what it asked.
  sigprocmask(SIG_SETMASK, &mask_before_hold, nullptr);
}

void use_binary_mode(std::FILE*) {}

void local_date(int* year, int* month, int* day) {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  *year = parts.tm_year + 1900;
  *month = parts.tm_mon + 1;
  *day = parts.tm_mday;
}

bool is_terminal(std::FILE* stream) { return isatty(fileno(stream)) == 1; }

bool is_wide_console(std::FILE*) { return false; }

bool write_console(std::FILE* stream, std::string_view text, std::string* reason) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stream) == text.size()) return true;
  *reason = system_reason(errno);
  return false;
}

const std::string_view permission_denied = "Permission denied";
const std::string_view not_a_regular_file = "not a regular file";
const std::string_view no_such_file = "No such file or directory";

bool read_console_again() { return false; }

long read_standard_input(char* buffer, std::size_t size, std::string* reason) {
  ssize_t got;
  do got = read(STDIN_FILENO, buffer, size);
  while (got < 0 && errno == EINTR);
  if (got < 0) fail(reason, errno);
  return static_cast<long>(got);
}

std::string other_owner(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0 || status.st_uid == geteuid()) return std::string();
  if (const passwd* user = getpwuid(status.st_uid)) return user->pw_name;
  return "user " + std::to_string(status.st_uid);
}

bool check_appendable(const std::string& path, std::string* reason) {
  // Another run may create the file between two of these calls.
  for (int attempt = 0; attempt < 64; ++attempt) {
    // Without waiting for a reader, should the name be a pipe.
    int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
      struct stat status {};
      const bool regular =
          fstat(fd, &status) == 0 ? check_regular(status, reason) : fail(reason, errno);
      close(fd);
      return regular;
    }
    if (errno != ENOENT) {
      const int error_number = errno;
      struct stat status {};
      // A pipe with no reader says "No such device or address"; say what it is.
      if (stat(path.c_str(), &status) == 0 && !check_regular(status, reason)) return false;
      return fail(reason, error_number);
    }
    struct stat status {};
    if (lstat(path.c_str(), &status) == 0) {
      // A link to nowhere cannot be saved to; anything else appeared just now.
      if (S_ISLNK(status.st_mode) && stat(path.c_str(), &status) != 0 && errno == ENOENT) {
        return fail(reason, ENOENT);
      }
      continue;
    }
    // Missing: try creating a file of another name beside it, so that no
    // k10.txt appears until there is a record to put in it.
    const std::string probe = path + ".k10-check-" + std::to_string(getpid());
    fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, owner_only);
    if (fd < 0) return fail(reason, errno);
    close(fd);
    unlink(probe.c_str());
    return true;
  }
  return fail(reason, ENOENT);
}

system_file open_for_append(const std::string& path, const std::function<void()>&,
                            std::string* reason) {
  // Another run may create or remove the file between two of these calls.
  for (int attempt = 0; attempt < 8; ++attempt) {
    int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
      struct stat status {};
      const bool regular =
          fstat(fd, &status) == 0 ? check_regular(status, reason) : fail(reason, errno);
      if (regular) return fd;
      close(fd);
      return no_file;
    }
    if (errno == ENXIO) {
      struct stat status {};
      if (stat(path.c_str(), &status) == 0 && !check_regular(status, reason)) return no_file;
      fail(reason, ENXIO);
      return no_file;
    }
    if (errno != ENOENT) break;
    fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, owner_only);
    if (fd >= 0) {
      // The umask may have taken the owner's rights away; give them back, and no more.
      if (fchmod(fd, owner_only) != 0) {
        const int error_number = errno;
        close(fd);
        unlink(path.c_str());
        fail(reason, error_number);
        return no_file;
      }
      return fd;
    }
    if (errno != EEXIST) break;
  }
  // Still neither there nor creatable: a link to a missing file, say.
  fail(reason, errno == EEXIST ? ENOENT : errno);
  return no_file;
}

std::FILE* open_for_reading(const std::string& path, bool pipe_allowed, std::string* reason) {
  // A pipe that may be read is opened as any reader would, waiting for its
  // writer (without one yet, it would read as empty); one that may not is
  // opened without waiting, to be refused.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | (pipe_allowed ? 0 : O_NONBLOCK));
  if (fd < 0) {
    if (errno == ENOENT) {
      fail(reason, no_such_file);
    } else {
      fail(reason, errno);
    }
    return nullptr;
  }
  struct stat status {};
  bool usable = fstat(fd, &status) == 0 ? true : fail(reason, errno);
  if (usable && !(pipe_allowed && S_ISFIFO(status.st_mode))) usable = check_regular(status, reason);
  std::FILE* file = usable ? fdopen(fd, "rb") : nullptr;
  if (file == nullptr) {
    if (usable) fail(reason, errno);
    close(fd);
  }
  return file;
}

const std::string_view wait_interrupted = "interrupted while waiting";

namespace {

// The signal that ended a wait for the lock; 0 while none did.
int interrupting_signal = 0;

// What ends a wait: the signals that ask a run to end, unless the run was
// started to ignore them (as nohup does) or with them blocked.
sigset_t ending_signals() {
  sigset_t ending;
  sigemptyset(&ending);
  sigset_t blocked;
  sigprocmask(SIG_BLOCK, nullptr, &blocked);
  for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    struct sigaction action {};
    if (sigaction(s, nullptr, &action) == 0 && action.sa_handler != SIG_IGN &&
        sigismember(&blocked, s) == 0) {
      sigaddset(&ending, s);
    }
  }
  return ending;
}

// The ending signal that has come, taken from those pending; 0 when none
// came within `wait`.
int take_ending_signal(const sigset_t& ending, long wait_nanoseconds) {
  const timespec wait{0, wait_nanoseconds};
  int taken;
  do taken = sigtimedwait(&ending, nullptr, &wait);
  while (taken < 0 && errno == EINTR);
  return taken > 0 ? taken : 0;
}

}  // namespace

bool lock_for_append(system_file file, const std::function<void()>& on_wait, std::string* reason) {
  // The ending signals are blocked and taken as they come, so that none is
  // missed between two tries; any other signal does as it always does.
  const sigset_t ending = ending_signals();
  sigset_t before;
  if (sigprocmask(SIG_BLOCK, &ending, &before) != 0) return fail(reason, errno);
  const auto start = std::chrono::steady_clock::now();
  bool told = false;
  int error_number = 0;
  for (;;) {
    if (flock(descriptor(file), LOCK_EX | LOCK_NB) == 0) break;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      error_number = errno;
      break;
    }
    if (!told && std::chrono::steady_clock::now() - start >= std::chrono::seconds(1)) {
      told = true;
      // Said with the ending signals free: the message may wait on a reader.
      sigprocmask(SIG_SETMASK, &before, nullptr);
      on_wait();
      sigprocmask(SIG_BLOCK, &ending, nullptr);
    }
    interrupting_signal = take_ending_signal(ending, 50'000'000);
    if (interrupting_signal != 0) break;
  }
  // One that came as the lock was taken ends the wait too.
  if (error_number == 0 && interrupting_signal == 0) {
    interrupting_signal = take_ending_signal(ending, 0);
    if (interrupting_signal != 0) flock(descriptor(file), LOCK_UN);
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
  if (interrupting_signal != 0) return fail(reason, wait_interrupted);
  if (error_number != 0) return fail(reason, error_number);
  return true;
}

bool interrupted() { return interrupting_signal != 0; }

void end_if_interrupted() {
  if (interrupting_signal == 0) return;
  std::fflush(nullptr);
  signal(interrupting_signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, interrupting_signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(interrupting_signal);
  // Its default ends the process; should it not have, end as it would have.
  std::_Exit(128 + interrupting_signal);
}

bool file_size(system_file file, std::uint64_t* size, std::string* reason) {
  struct stat status {};
  if (fstat(descriptor(file), &status) != 0) return fail(reason, errno);
  *size = static_cast<std::uint64_t>(status.st_size);
  return true;
}

bool write_once_at_end(system_file file, std::string_view text, std::string* reason) {
  ssize_t written;
  do written = write(descriptor(file), text.data(), text.size());
  while (written < 0 && errno == EINTR);
  if (written < 0) return fail(reason, errno);
  if (static_cast<std::size_t>(written) == text.size()) return true;
  // Only part went out; the next write says why (a full disk, a size limit).
  const std::string_view rest = text.substr(static_cast<std::size_t>(written));
  if (write(descriptor(file), rest.data(), rest.size()) < 0) return fail(reason, errno);
  *reason = "the record was only partly written";
  return false;
}

bool cut_back(system_file file, std::uint64_t size, std::string* reason) {
  if (ftruncate(descriptor(file), static_cast<off_t>(size)) == 0) return true;
  return fail(reason, errno);
}

bool close_file(system_file file, std::string* reason) {
  if (close(descriptor(file)) == 0) return true;
  return fail(reason, errno);
}

bool take_shared_lock(std::FILE* stream) {
  const int fd = fileno(stream);
  return fd >= 0 && lock_retrying(fd, LOCK_SH) == 0;
}

void end_shared_lock(std::FILE* stream) {
  const int fd = fileno(stream);
  if (fd >= 0) flock(fd, LOCK_UN);
}

// The shell has expanded every pattern already.
std::vector<std::string> expand_file_patterns(const std::vector<std::string>& paths) {
  return paths;
}

bool names_a_pipe(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode);
}
