#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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
  // Every signal but those a fault raises in the program itself, which cannot wait.
  sigset_t held;
  sigfillset(&held);
  for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT}) {
    sigdelset(&held, fault);
  }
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

const std::string_view permission_denied = "Permission denied";
const std::string_view not_a_regular_file = "not a regular file";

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

system_file open_for_append(const std::string& path, std::string* reason) {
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
    fail(reason, errno);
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

bool lock_for_append(system_file file, std::string* reason) {
  if (lock_retrying(descriptor(file), LOCK_EX) == 0) return true;
  return fail(reason, errno);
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
