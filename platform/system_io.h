// The few things the standard library cannot do: create a file that only its
// owner can read, hold an advisory lock while a record is appended, write a
// record with one checked system call, and cut a file back after a failed
// write. There is one form for POSIX systems and one for Windows; the program's
// logic calls only these functions.
#ifndef K10_PLATFORM_SYSTEM_IO_H_
#define K10_PLATFORM_SYSTEM_IO_H_

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// An open file descriptor or handle, or `no_file`.
using system_file = std::intptr_t;
constexpr system_file no_file = -1;

// Sets up the process: a closed console or a file size limit shows up as a
// failed write instead of ending the run; on Windows the console speaks UTF-8
// until the process ends, however it ends, and then has its code pages back.
void prepare_process();

// From hold_interruptions() until release_interruptions(), every signal that
// another program sends (Ctrl-C, Ctrl-\, Ctrl-Z, a closed terminal, a request
// to terminate, SIGABRT and SIGUSR1 alike) and every console event (Ctrl-C,
// Ctrl-Break, a closed console window, log-off, shut-down) waits, so that a
// record being saved is written whole; once released, it takes its usual
// effect. Only a fault of the program's own ends it at once, and what no
// program can hold back (SIGKILL, a power cut). Nothing that can wait for ever
// may happen in between: no write to a terminal or a pipe, no lock wait.
void hold_interruptions();
void release_interruptions();

// Makes `stream` read or write its bytes as they are: a record file read from
// standard input, or CSV, whose CR LF line ends are its own. Other output is
// text, with CR LF line ends on Windows.
void use_binary_mode(std::FILE* stream);

// The computer's date, in its local time zone: year, month (1 to 12) and day.
void local_date(int* year, int* month, int* day);

// True when `stream` is a terminal or console.
bool is_terminal(std::FILE* stream);

// True when `stream` writes to a Windows console, which write_console then
// writes to in UTF-16; false for a pipe or a file, and on other systems.
bool is_wide_console(std::FILE* stream);

// Writes `text`, UTF-8 in whole characters, to the console `stream` writes
// to: on Windows as UTF-16 (WriteConsoleW), so that every letter shows as
// itself whatever the console's code page, and elsewhere as the bytes they
// are. False, with the reason, when it could not be written.
[[nodiscard]] bool write_console(std::FILE* stream, std::string_view text, std::string* reason);

// Reads what standard input has ready, waiting only while it has nothing:
// the number of bytes read, 0 at the end of the input, or -1 with the reason.
[[nodiscard]] long read_standard_input(char* buffer, std::size_t size, std::string* reason);

// After the end of what standard input gives from a console (Ctrl-Z on
// Windows), lets its next read wait for what is typed next: true when it is a
// console, false when its end is the end, as a pipe's or a file's is.
bool read_console_again();

// The reason given when a file may not be opened, as the functions here word it.
extern const std::string_view permission_denied;

// The reason given when nothing is at a path.
extern const std::string_view no_such_file;

// The reason given for a record file that is a pipe, a device or anything else
// but a regular file.
extern const std::string_view not_a_regular_file;

// The name of the user who owns the file at `path` when that is not the user
// running k10; empty when it is, or when it cannot be told.
std::string other_owner(const std::string& path);

// True when the file at `path` could be opened for appending: it is a regular
// file (or a link to one) and writable, or it is missing and could be created.
// Leaves no file behind.
[[nodiscard]] bool check_appendable(const std::string& path, std::string* reason);

// Opens the file at `path` for appending, creating it readable and writable by
// its owner only when it is missing. An existing file keeps its permissions.
// Anything but a regular file is refused, and opening never waits on a pipe.
// While another program holds the file open without sharing it (Windows: a
// spreadsheet that has it open), it waits, and calls `on_held` once when the
// file has not come free within a second; what ends the wait for the append
// lock ends this one (see lock_for_append). POSIX systems have no such hold.
[[nodiscard]] system_file open_for_append(const std::string& path,
                                          const std::function<void()>& on_held,
                                          std::string* reason);

// Opens the file at `path` for reading records: a regular file, or a pipe when
// `pipe_allowed` (a name given on the command line may stand for the output of
// another command). Opening never waits on a pipe that has no writer yet; a
// file another program holds open without sharing it is waited for a few
// seconds.
[[nodiscard]] std::FILE* open_for_reading(const std::string& path, bool pipe_allowed,
                                          std::string* reason);

// The files named on the command line, each pattern with * or ? replaced by
// the files it matches, by name: on Windows, where the Command Prompt leaves
// that to the program; elsewhere the shell has done it, and they stay.
std::vector<std::string> expand_file_patterns(const std::vector<std::string>& paths);

// Waits for the exclusive append lock that every writing run takes, then
// holds it; calls `on_wait` once when the lock has not come within a second.
// Ctrl-C, Ctrl-\, a closed terminal or console window and a request to
// terminate end the wait: false, with wait_interrupted as the reason. The
// caller then says what that means and calls end_if_interrupted().
[[nodiscard]] bool lock_for_append(system_file file, const std::function<void()>& on_wait,
                                   std::string* reason);

// The reason lock_for_append gives when its wait was ended from outside.
extern const std::string_view wait_interrupted;

// True once a wait was ended from outside.
bool interrupted();

// Ends the process as whatever ended a wait asked (by the same signal on
// POSIX systems); returns at once when nothing did.
void end_if_interrupted();

// The file's size in bytes; false, with the reason, when it cannot be told.
[[nodiscard]] bool file_size(system_file file, std::uint64_t* size, std::string* reason);

// Writes `text` at the end of the file with one system call, as text: on
// Windows each "\n" is stored as CR LF. False, with the reason, when the call
// failed or wrote only part of the text.
[[nodiscard]] bool write_once_at_end(system_file file, std::string_view text, std::string* reason);

// Cuts the file back to `size` bytes.
[[nodiscard]] bool cut_back(system_file file, std::uint64_t size, std::string* reason);

// Closes the file, which also gives up its lock.
[[nodiscard]] bool close_file(system_file file, std::string* reason);

// Owns an open file and closes it when it goes out of scope, unless close()
// closed it first and reported how that went.
class owned_file {
 public:
  explicit owned_file(system_file file) : file_(file) {}
  // Closing here follows an earlier failure, which is the one reported.
  ~owned_file() {
    std::string ignored;
    if (file_ != no_file) static_cast<void>(close_file(file_, &ignored));
  }
  owned_file(const owned_file&) = delete;
  owned_file& operator=(const owned_file&) = delete;

  system_file get() const { return file_; }
  [[nodiscard]] bool close(std::string* reason) {
    const system_file file = file_;
    file_ = no_file;
    return close_file(file, reason);
  }

 private:
  system_file file_;
};

// For a reader: waits until no run holds the append lock on `stream`'s file and
// keeps writers out until end_shared_lock. False when the file takes no lock.
bool take_shared_lock(std::FILE* stream);
void end_shared_lock(std::FILE* stream);

// True when `path` names a pipe (a FIFO; on Windows, \\.\pipe\NAME), told
// without opening it: a pipe gives its bytes once, to the one who opens it.
bool names_a_pipe(const std::string& path);

#endif  // K10_PLATFORM_SYSTEM_IO_H_
