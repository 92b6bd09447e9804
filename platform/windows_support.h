// What the Windows forms of the platform share: the wording of a system
// error, the user running k10, and an access list for that user alone.
#ifndef K10_PLATFORM_WINDOWS_SUPPORT_H_
#define K10_PLATFORM_WINDOWS_SUPPORT_H_

#include <windows.h>

#include <string>

// A system error in words, as the other platforms word the common ones.
std::string describe(DWORD error);

// The security identifier of the user running k10, in `buffer`; null when unknown.
PSID current_user(std::string* buffer);

// An access list, in SDDL, that lets the user running k10, and no one else,
// open a file.
std::string owner_only_access();

#endif  // K10_PLATFORM_WINDOWS_SUPPORT_H_
