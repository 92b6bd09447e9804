// What a desk's program needs beyond files: its arguments as typed, whether
// it has a console window of its own, and a page opened in the browser. There
// is one form for POSIX systems and one for Windows.
#ifndef K10_PLATFORM_DESKTOP_H_
#define K10_PLATFORM_DESKTOP_H_

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

// The program's arguments in UTF-8, the program's name first: on Windows read
// as UTF-16 from the system, so that every letter arrives as typed whatever
// the code page; elsewhere `argv` as it is.
std::vector<std::string> command_line_arguments(int argc, char** argv);

// True when the program's console belongs to it alone, as when Windows opened
// a window for it (a double-click, a shortcut, the Start menu), which closes
// when the program ends; false from a command prompt, a script or a pipe, and
// always on POSIX systems.
bool console_owned_alone();

// The working folder in full ("C:\Users\ann\Documents\K10", "/home/ann/k10");
// empty when it cannot be told.
std::string working_folder();

// `path` in full: from the working folder when it is relative.
std::string full_path_of(const std::string& path);

// Where the installer recorded the folder the records are kept in (Windows:
// HKCU\Software\K10\records), for a run in a window of its own, as its
// shortcut starts it: true when k10 was started in that folder, and false,
// with both folders named in `reason`, when it was started in another or that
// folder is missing, where a record would be saved out of sight. True where
// nothing is recorded, and always on POSIX systems, which have no installer.
[[nodiscard]] bool check_records_folder(std::string* reason);

// Creates a new file, readable and writable by the user alone, in the user's
// folder for temporary files, its name ending in `suffix` (as ".html"): its
// path in `path` and the stream to write it, or null with the reason.
[[nodiscard]] std::FILE* create_private_file(const std::string& suffix, std::string* path,
                                             std::string* reason);

// Removes the files that create_private_file made with `suffix` more than a
// day ago: files of the names it gives, in the folder it makes them in, of the
// user's own, and nothing else.
void remove_old_private_files(const std::string& suffix);

// Opens the file at `path` in the program the desktop opens such files with,
// the browser for a page (ShellExecuteW on Windows, xdg-open elsewhere); false
// with the reason when that program cannot be run or says it failed.
[[nodiscard]] bool open_on_desktop(const std::string& path, std::string* reason);

// How the desk's own setting writes a date, for a file whose dates cannot tell
// day first from month first: `day_first`, and the setting by its name. None
// when the setting writes the year first, or there is no setting of a person's
// (the C and POSIX locales of a program, which say nothing of a habit).
struct desk_date_format {
  bool day_first = true;
  std::string name;
};
std::optional<desk_date_format> desk_date_format_setting();

#endif  // K10_PLATFORM_DESKTOP_H_
