// The Windows form of the platform's files: every path is UTF-8 within k10 and
// reaches Windows as UTF-16 through the wide calls, at any length.
#include <windows.h>
// After windows.h:
#include <aclapi.h>
#include <fcntl.h>
#include <io.h>
#include <sddl.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/system_io.h"
#include "platform/windows_support.h"

std::wstring widened(std::string_view text) {
  if (text.empty()) return std::wstring();
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
  if (size > 0) {
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  }
  return wide;
}

std::string narrowed(std::wstring_view wide) {
  if (wide.empty()) return std::string();
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) {
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size,
                        nullptr, nullptr);
  }
  return text;
}

std::wstring full_path(const std::wstring& path) {
  std::wstring full(MAX_PATH, L'\0');
  for (int tries = 0; tries < 3; ++tries) {
    const DWORD length =
        GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return std::wstring();
    if (length < full.size()) {
      full.resize(length);
      return full;
    }
    full.assign(length, L'\0');  // the size it needs, with its terminating null
  }
  return std::wstring();
}

std::wstring system_path(const std::string& path) {
  const std::wstring wide = widened(path);
  if (wide.rfind(L"\\\\?\\", 0) == 0 || wide.rfind(L"\\\\.\\", 0) == 0) return wide;
  const std::wstring full = full_path(wide);
  // A path that fits is given as it is, so that Windows reads it as it always has.
  if (full.size() < MAX_PATH - 12 || full.rfind(L"\\\\.\\", 0) == 0) return wide;
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// The reasons most often met, worded as on the other platforms.
std::string describe(DWORD error) {
  switch (error) {
    case ERROR_ACCESS_DENIED:
      return "Permission denied";
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return std::string(no_such_file);
    case ERROR_FILENAME_EXCED_RANGE:
      return "File name too long";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return "No space left on device";
    case ERROR_WRITE_PROTECT:
      return "Read-only file system";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return "another program is using it (close it there and try again)";
    default:
      break;
  }
  wchar_t text[256];
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                error, 0, text, 256, nullptr);
  while (length > 0 && (text[length - 1] == L'\n' || text[length - 1] == L'\r' ||
                        text[length - 1] == L'.' || text[length - 1] == L' ')) {
    --length;
  }
  if (length == 0) return "Windows error " + std::to_string(error);
  return narrowed(std::wstring_view(text, length));
}

const std::string_view permission_denied = "Permission denied";
const std::string_view not_a_regular_file = "not a regular file";
const std::string_view no_such_file = "No such file or directory";

namespace {

bool fail(std::string* reason, DWORD error) {
  *reason = describe(error);
  return false;
}

// A directory of that name gives "access denied"; say what it is instead.
bool fail_opening(const std::wstring& path, std::string* reason) {
  const DWORD error = GetLastError();
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    *reason = "Is a directory";
    return false;
  }
  return fail(reason, error);
}

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE;

// Only a file on disk holds records: not a console, a printer port or a pipe.
bool check_on_disk(HANDLE file, std::string* reason) {
  if (GetFileType(file) == FILE_TYPE_DISK) return true;
  *reason = not_a_regular_file;
  return false;
}

bool starts_with_folder(const std::wstring& path, const std::wstring& folder) {
  if (folder.empty() || path.size() < folder.size()) return false;
  if (CompareStringOrdinal(path.data(), static_cast<int>(folder.size()), folder.data(),
                           static_cast<int>(folder.size()), TRUE) != CSTR_EQUAL) {
    return false;
  }
  return path.size() == folder.size() || path[folder.size()] == L'\\' || folder.back() == L'\\';
}

// A record named without a folder goes to the working folder. Windows starts
// a program in its own folder when it cannot start it in the one asked for,
// as with a path over 260 characters; a record must not land there unasked.
bool check_working_folder(const std::string& path, std::string* reason) {
  const bool rooted = !path.empty() && (path[0] == '\\' || path[0] == '/');
  if (rooted || (path.size() > 1 && path[1] == ':')) return true;
  wchar_t windows[MAX_PATH];
  const UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return true;
  const std::wstring current = full_path(L".");
  if (!starts_with_folder(current, std::wstring(windows, length))) return true;
  *reason = "k10 was started in " + narrowed(current) +
            ", as Windows starts a program whose own folder it cannot use (a path over 260"
            " characters); start k10 in the folder where the records are kept";
  return false;
}

}  // namespace

// The security identifier of the user running k10, in `buffer`; null when unknown.
PSID current_user(std::string* buffer) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return nullptr;
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  buffer->assign(size, '\0');
  const bool known =
      size > 0 && GetTokenInformation(token, TokenUser, buffer->data(), size, &size) != 0;
  CloseHandle(token);
  return known ? reinterpret_cast<TOKEN_USER*>(buffer->data())->User.Sid : nullptr;
}

// An access list that lets the user running k10, and no one else, open the file.
std::string owner_only_access() {
  std::string sddl = "D:P(A;;FA;;;OW)";  // the file's owner, should the user be unknown
  std::string buffer;
  char* sid = nullptr;
  if (const PSID me = current_user(&buffer); me != nullptr && ConvertSidToStringSidA(me, &sid)) {
    sddl = std::string("D:P(A;;FRFWSDRCWD;;;") + sid + ")";
    LocalFree(sid);
  }
  return sddl;
}

std::string other_owner(const std::string& path) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  std::wstring name_of_file = system_path(path);
  if (GetNamedSecurityInfoW(name_of_file.data(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                            nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
    return std::string();
  }
  std::string buffer;
  const PSID me = current_user(&buffer);
  std::string name;
  if (owner != nullptr && me != nullptr && !EqualSid(owner, me)) {
    wchar_t account[256];
    wchar_t domain[256];
    DWORD account_size = 256;
    DWORD domain_size = 256;
    SID_NAME_USE use;
    if (LookupAccountSidW(nullptr, owner, account, &account_size, domain, &domain_size, &use)) {
      name = narrowed(account);
    } else {
      char* text = nullptr;
      if (ConvertSidToStringSidA(owner, &text)) {
        name = text;
        LocalFree(text);
      }
    }
  }
  LocalFree(descriptor);
  return name;
}

bool check_appendable(const std::string& path, std::string* reason) {
  if (!check_working_folder(path, reason)) return false;
  const std::wstring wide = system_path(path);
  HANDLE file = CreateFileW(wide.c_str(), FILE_APPEND_DATA, share_all, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    const bool on_disk = check_on_disk(file, reason);
    CloseHandle(file);
    return on_disk;
  }
  const DWORD error = GetLastError();
  if (error != ERROR_FILE_NOT_FOUND) {
    SetLastError(error);
    return fail_opening(wide, reason);
  }
  // Missing: try creating a file of another name beside it, so that no
  // k10.txt appears until there is a record to put in it.
  const std::wstring probe =
      system_path(path + ".k10-check-" + std::to_string(GetCurrentProcessId()));
  file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                     FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return fail(reason, GetLastError());
  CloseHandle(file);
  return true;
}

system_file open_for_append(const std::string& path, const std::function<void()>& on_held,
                            std::string* reason) {
  if (!check_working_folder(path, reason)) return no_file;
  // Applies only when the file is created; an existing file keeps its own.
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(
          owner_only_access().c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
    fail(reason, GetLastError());
    return no_file;
  }
  SECURITY_ATTRIBUTES security{sizeof security, descriptor, FALSE};
  const std::wstring wide = system_path(path);
  HANDLE file = INVALID_HANDLE_VALUE;
  DWORD error = ERROR_SUCCESS;
  // A spreadsheet holds the file it shows without sharing it: once it is
  // closed there, the record is saved.
  const auto attempt = [&] {
    file = CreateFileW(wide.c_str(), GENERIC_WRITE, share_all, &security, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    error = GetLastError();
    return file != INVALID_HANDLE_VALUE || !held_by_another_program(error);
  };
  const bool opened = wait_until_done(attempt, on_held);
  LocalFree(descriptor);
  if (!opened) {
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    *reason = wait_interrupted;
    return no_file;
  }
  if (file == INVALID_HANDLE_VALUE) {
    SetLastError(error);
    fail_opening(wide, reason);
    return no_file;
  }
  if (!check_on_disk(file, reason)) {
    CloseHandle(file);
    return no_file;
  }
  return reinterpret_cast<system_file>(file);
}

std::FILE* open_for_reading(const std::string& path, bool pipe_allowed, std::string* reason) {
  if (!check_working_folder(path, reason)) return nullptr;
  const std::wstring wide = system_path(path);
  // A file another program holds may be let go in a moment; a report does
  // not wait longer than this for it.
  constexpr int held_wait_milliseconds = 5000;
  HANDLE opened = INVALID_HANDLE_VALUE;
  for (int waited = 0;; waited += 100) {
    opened = CreateFileW(wide.c_str(), GENERIC_READ, share_all, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    const DWORD error = GetLastError();
    if (opened != INVALID_HANDLE_VALUE || !held_by_another_program(error) ||
        waited >= held_wait_milliseconds) {
      SetLastError(error);
      break;
    }
    Sleep(100);
  }
  if (opened == INVALID_HANDLE_VALUE) {
    fail_opening(wide, reason);
    return nullptr;
  }
  if (!(pipe_allowed && GetFileType(opened) == FILE_TYPE_PIPE) && !check_on_disk(opened, reason)) {
    CloseHandle(opened);
    return nullptr;
  }
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(opened), _O_RDONLY | _O_BINARY);
  if (descriptor == -1) {
    CloseHandle(opened);
    *reason = "too many open files";
    return nullptr;
  }
  std::FILE* file = _fdopen(descriptor, "rb");
  if (file == nullptr) {
    _close(descriptor);
    *reason = "too many open files";
  }
  return file;
}

namespace {

bool same_letter(wchar_t a, wchar_t b) {
  return a == b || CompareStringOrdinal(&a, 1, &b, 1, TRUE) == CSTR_EQUAL;
}

// Whether `name` matches `pattern`, * for any letters and ? for one, in any
// letter case, as the name itself reads: Windows' own search also matches the
// short names it keeps beside long ones, which no one typed.
bool matches(std::wstring_view pattern, std::wstring_view name) {
  std::size_t p = 0, n = 0, star = std::wstring_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == L'*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() && (pattern[p] == L'?' || same_letter(pattern[p], name[n]))) {
      ++p;
      ++n;
    } else if (star != std::wstring_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'*') ++p;
  return p == pattern.size();
}

// The files `pattern` matches, by name; none when it matches none.
std::vector<std::string> matching_files(const std::string& pattern) {
  // The Command Prompt leaves patterns to the program: the files they match,
  // by name, in the folder the pattern names.
  const std::size_t slash = pattern.find_last_of("\\/");
  const std::string folder = slash == std::string::npos ? "" : pattern.substr(0, slash + 1);
  const std::wstring last = widened(pattern.substr(folder.size()));
  std::vector<std::string> found;
  WIN32_FIND_DATAW entry;
  const HANDLE search = FindFirstFileW(system_path(pattern).c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return found;
  do {
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
        matches(last, entry.cFileName)) {
      found.push_back(folder + narrowed(entry.cFileName));
    }
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace

std::vector<std::string> expand_file_patterns(const std::vector<std::string>& paths) {
  std::vector<std::string> expanded;
  for (const std::string& path : paths) {
    // The arguments were read as typed, in UTF-16: a * or ? is one the user
    // typed, never a letter the code page had no place for.
    if (path == "-" || path.find_first_of("*?") == std::string::npos) {
      expanded.push_back(path);
      continue;
    }
    std::vector<std::string> found = matching_files(path);
    // Nothing matched: the pattern stays, and the report says it cannot be read.
    if (found.empty()) found.push_back(path);
    expanded.insert(expanded.end(), found.begin(), found.end());
  }
  return expanded;
}

bool names_a_pipe(const std::string& path) {
  // Every pipe is \\SERVER\pipe\NAME, the server "." for this computer; either
  // slash will do, and "pipe" in any letter case.
  const auto separator = [](char c) { return c == '\\' || c == '/'; };
  if (path.size() < 3 || !separator(path[0]) || !separator(path[1])) return false;
  std::size_t at = 2;
  while (at < path.size() && !separator(path[at])) ++at;
  if (at == 2 || path.size() < at + 7 || !separator(path[at + 5])) return false;
  for (std::size_t i = 0; i < 4; ++i) {
    const char c = path[at + 1 + i];
    if (c != "pipe"[i] && c != "PIPE"[i]) return false;
  }
  return true;
}
