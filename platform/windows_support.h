// What the Windows forms of the platform share: text and paths between UTF-8
// and UTF-16, the wording of a system error, the user running k10, and an
// access list for that user alone.
#ifndef K10_PLATFORM_WINDOWS_SUPPORT_H_
#define K10_PLATFORM_WINDOWS_SUPPORT_H_

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

// UTF-8 as UTF-16 and back: the rest of k10 speaks UTF-8, Windows UTF-16.
std::wstring widened(std::string_view text);
std::string narrowed(std::wstring_view text);

// `path`, in UTF-8 as k10 has it, as the wide file calls take it: a path
// whose full form is too long for MAX_PATH becomes that full form with the
// \\?\ prefix (\\?\UNC\ for a share), which the calls take at any length.
// Device and pipe names (\\.\...) and prefixed paths stay as they are.
std::wstring system_path(const std::string& path);

// The full form of `path` (GetFullPathNameW), of any length; empty when
// Windows cannot make one.
std::wstring full_path(const std::wstring& path);

// A system error in words, as the other platforms word the common ones.
std::string describe(DWORD error);

// True when a file cannot be opened because another program holds it open
// without sharing it, or holds a lock on it.
inline bool held_by_another_program(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// Calls `attempt` every 50 milliseconds until it says it is done, and
// `on_wait` once when that has not come within a second. A console event
// (Ctrl-C, Ctrl-Break, a closed window, log-off, shut-down) ends the wait:
// false, and interrupted() tells it from then on. The waits for the append
// lock and for a file another program holds are such waits.
bool wait_until_done(const std::function<bool()>& attempt, const std::function<void()>& on_wait);

// The security identifier of the user running k10, in `buffer`; null when unknown.
PSID current_user(std::string* buffer);

// An access list, in SDDL, that lets the user running k10, and no one else,
// open a file.
std::string owner_only_access();

#endif  // K10_PLATFORM_WINDOWS_SUPPORT_H_
