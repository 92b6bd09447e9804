#include <dirent.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include "platform/desktop.h"
#include "platform/system_reason.h"

std::vector<std::string> command_line_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

bool console_owned_alone() { return false; }

bool check_records_folder(std::string*) { return true; }

std::string working_folder() {
  std::string folder(256, '\0');
  while (getcwd(folder.data(), folder.size()) == nullptr) {
    if (errno != ERANGE) return std::string();
    folder.resize(folder.size() * 2);
  }
  folder.resize(std::strlen(folder.c_str()));
  return folder;
}

std::string full_path_of(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  const std::string folder = working_folder();
  if (folder.empty()) return path;
  return folder + (folder.back() == '/' ? "" : "/") + path;
}

namespace {

// The order of day and month in a date format of strftime's: none when the
// year comes first or the format has no day and month.
std::optional<bool> day_first_in(std::string_view format) {
  std::size_t day = std::string_view::npos;
  std::size_t month = std::string_view::npos;
  std::size_t year = std::string_view::npos;
  for (std::size_t i = 0; i + 1 < format.size(); ++i) {
    if (format[i] != '%') continue;
    const char c = format[++i];
    if (c == 'D') return false;  // %m/%d/%y
    if ((c == 'd' || c == 'e') && day == std::string_view::npos) day = i;
    if ((c == 'm' || c == 'b' || c == 'B') && month == std::string_view::npos) month = i;
    if ((c == 'y' || c == 'Y') && year == std::string_view::npos) year = i;
  }
  if (day == std::string_view::npos || month == std::string_view::npos) return std::nullopt;
  if (year < day && year < month) return std::nullopt;
  return day < month;
}

}  // namespace

std::optional<desk_date_format> desk_date_format_setting() {
  // The user's LC_TIME (through LC_ALL, LC_TIME and LANG), read and then put
  // back as the program had it.
  const char* before = setlocale(LC_TIME, nullptr);
  const std::string kept = before != nullptr ? before : "C";
  const char* name = setlocale(LC_TIME, "");
  std::optional<desk_date_format> format;
  if (name != nullptr && std::strcmp(name, "C") != 0 && std::strcmp(name, "POSIX") != 0 &&
      std::strncmp(name, "C.", 2) != 0) {
    if (const std::optional<bool> day_first = day_first_in(nl_langinfo(D_FMT))) {
      format = desk_date_format{*day_first, name};
    }
  }
  setlocale(LC_TIME, kept.c_str());
  return format;
}

namespace {

// The folder of the user's temporary files, with a slash at its end.
std::string temporary_folder() {
  const char* folder = std::getenv("TMPDIR");
  std::string name = (folder != nullptr && folder[0] == '/' ? std::string(folder) : "/tmp");
  if (name.back() != '/') name += '/';
  return name;
}

// The names mkstemps gives: the six X of the pattern each a letter or a digit.
constexpr std::string_view private_prefix = "k10-";
constexpr std::size_t private_letters = 6;

bool is_private_name(std::string_view name, std::string_view suffix) {
  if (name.size() != private_prefix.size() + private_letters + suffix.size()) return false;
  if (name.substr(0, private_prefix.size()) != private_prefix) return false;
  if (name.substr(name.size() - suffix.size()) != suffix) return false;
  for (const char c : name.substr(private_prefix.size(), private_letters)) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

}  // namespace

void remove_old_private_files(const std::string& suffix) {
  const std::string folder = temporary_folder();
  DIR* entries = opendir(folder.c_str());
  if (entries == nullptr) return;
  const std::time_t day_ago = std::time(nullptr) - 24 * 60 * 60;
  while (const dirent* entry = readdir(entries)) {
    if (!is_private_name(entry->d_name, suffix)) continue;
    struct stat status {};
    // A link is no page of k10's, whatever it points to; nor another user's file.
    if (fstatat(dirfd(entries), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(status.st_mode) && status.st_uid == geteuid() && status.st_mtime < day_ago) {
      unlinkat(dirfd(entries), entry->d_name, 0);
    }
  }
  closedir(entries);
}

std::FILE* create_private_file(const std::string& suffix, std::string* path, std::string* reason) {
  std::string name =
      temporary_folder() + std::string(private_prefix) + std::string(private_letters, 'X') + suffix;
  // mkstemps makes the file new, of mode 0600, with a name no one else has.
  const int descriptor = mkstemps(name.data(), static_cast<int>(suffix.size()));
  if (descriptor == -1) {
    *reason = system_reason(errno);
    *path = name;
    return nullptr;
  }
  fcntl(descriptor, F_SETFD, FD_CLOEXEC);
  std::FILE* file = fdopen(descriptor, "w");
  if (file == nullptr) {
    *reason = system_reason(errno);
    close(descriptor);
    unlink(name.c_str());
    return nullptr;
  }
  *path = name;
  return file;
}

namespace {

// In the child, between fork and exec: the signals as a shell gives a program
// it starts, no standard input or output of ours (a browser it starts may
// outlive k10, and must not hold a pipe that k10 writes open), then xdg-open;
// should it not start, why goes back through `told`.
[[noreturn]] void run_opener(const std::string& path, int told) {
  for (const int s : {SIGPIPE, SIGXFSZ, SIGINT, SIGQUIT, SIGTERM, SIGHUP}) signal(s, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  const int nothing = open("/dev/null", O_RDWR);
  if (nothing != -1) {
    dup2(nothing, STDIN_FILENO);
    dup2(nothing, STDOUT_FILENO);
  }
  char* const arguments[] = {const_cast<char*>("xdg-open"), const_cast<char*>(path.c_str()),
                             nullptr};
  execvp("xdg-open", arguments);
  const int error = errno;
  [[maybe_unused]] const ssize_t sent = write(told, &error, sizeof error);
  _exit(127);
}

}  // namespace

bool open_on_desktop(const std::string& path, std::string* reason) {
  int pipe_ends[2];
  if (pipe2(pipe_ends, O_CLOEXEC) != 0) {
    *reason = "cannot run xdg-open: " + system_reason(errno);
    return false;
  }
  const pid_t child = fork();
  if (child == 0) run_opener(path, pipe_ends[1]);
  const int fork_error = errno;
  close(pipe_ends[1]);
  if (child == -1) {
    close(pipe_ends[0]);
    *reason = "cannot run xdg-open: " + system_reason(fork_error);
    return false;
  }
  int error = 0;
  ssize_t got;
  do {
    got = read(pipe_ends[0], &error, sizeof error);
  } while (got == -1 && errno == EINTR);
  close(pipe_ends[0]);
  int status = 0;
  while (waitpid(child, &status, 0) == -1 && errno == EINTR) {
  }
  if (got == sizeof error) {
    *reason = "cannot run xdg-open: " + system_reason(error);
    return false;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  *reason = WIFEXITED(status) ? "xdg-open failed with status " + std::to_string(WEXITSTATUS(status))
                              : "xdg-open ended by signal " + std::to_string(WTERMSIG(status));
  return false;
}
