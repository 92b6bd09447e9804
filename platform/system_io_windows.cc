#include <windows.h>
// After windows.h:
#include <aclapi.h>
#include <fcntl.h>
#include <io.h>
#include <sddl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/system_io.h"
#include "platform/system_reason.h"
#include "platform/windows_support.h"

namespace {

HANDLE handle(system_file file) { return reinterpret_cast<HANDLE>(file); }

// The lock is a byte far beyond any data, so that it keeps other runs out
// without keeping a reader from the records themselves.
constexpr DWORD lock_offset_high = 0x7fffffff;
constexpr DWORD lock_offset_low = 0xfffffff0;

}  // namespace

// The reasons most often met, worded as on the other platforms.
std::string describe(DWORD error) {
  switch (error) {
    case ERROR_ACCESS_DENIED:
      return "Permission denied";
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return "No such file or directory";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return "No space left on device";
    case ERROR_WRITE_PROTECT:
      return "Read-only file system";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return "the file is in use by another program";
    default:
      break;
  }
  char text[256];
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                error, 0, text, sizeof text, nullptr);
  while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' ||
                        text[length - 1] == '.' || text[length - 1] == ' ')) {
    --length;
  }
  if (length == 0) return "Windows error " + std::to_string(error);
  return std::string(text, length);
}

namespace {

bool fail(std::string* reason, DWORD error) {
  *reason = describe(error);
  return false;
}

// A directory of that name gives "access denied"; say what it is instead.
bool fail_opening(const std::string& path, std::string* reason) {
  const DWORD error = GetLastError();
  const DWORD attributes = GetFileAttributesA(path.c_str());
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

namespace {

OVERLAPPED lock_place() {
  OVERLAPPED where{};
  where.Offset = lock_offset_low;
  where.OffsetHigh = lock_offset_high;
  return where;
}

bool lock(HANDLE file, DWORD flags) {
  OVERLAPPED where = lock_place();
  return LockFileEx(file, flags, 0, 1, 0, &where) != 0;
}

}  // namespace

namespace {

// The console's code pages as k10 found them; 0 when there was no console.
UINT input_code_page_found = 0;
UINT output_code_page_found = 0;

void restore_code_pages() {
  if (input_code_page_found != 0) SetConsoleCP(input_code_page_found);
  if (output_code_page_found != 0) SetConsoleOutputCP(output_code_page_found);
}

// Signalled except while a record is being saved, when a console event waits
// until the save is done.
HANDLE save_finished = nullptr;

// While a run waits for the append lock: set by a console event, which ends
// the wait. Then `interrupted_by_event` tells that one did.
HANDLE wait_ended = nullptr;
volatile LONG waiting_for_lock = 0;
volatile LONG interrupted_by_event = 0;

// Runs on a thread of its own when Ctrl-C or Ctrl-Break is pressed, the
// console window is closed, or the user logs off or the machine shuts down.
BOOL WINAPI on_console_event(DWORD) {
  if (InterlockedCompareExchange(&waiting_for_lock, 0, 0) != 0) {
    // The waiting run says that nothing was saved and ends the process
    // itself; this thread waits for that.
    InterlockedExchange(&interrupted_by_event, 1);
    SetEvent(wait_ended);
    Sleep(INFINITE);
  }
  if (save_finished != nullptr) WaitForSingleObject(save_finished, INFINITE);
  restore_code_pages();
  // Then Windows ends the process, as it would have without k10's handler.
  return FALSE;
}

}  // namespace

void prepare_process() {
  // Names typed at the console reach the record as UTF-8, as the report reads
  // them; the console gets its own code pages back however the run ends.
  input_code_page_found = GetConsoleCP();
  output_code_page_found = GetConsoleOutputCP();
  std::atexit(restore_code_pages);
  // Signalled: nothing is held until a save begins.
  save_finished = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  wait_ended = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(on_console_event, TRUE);
  SetConsoleCP(CP_UTF8);
  SetConsoleOutputCP(CP_UTF8);
}

void hold_interruptions() {
  if (save_finished != nullptr) ResetEvent(save_finished);
}

void release_interruptions() {
  if (save_finished != nullptr) SetEvent(save_finished);
}

void use_binary_mode(std::FILE* stream) { _setmode(_fileno(stream), _O_BINARY); }

void local_date(int* year, int* month, int* day) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  *year = now.wYear;
  *month = now.wMonth;
  *day = now.wDay;
}

bool is_terminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

const std::string_view permission_denied = "Permission denied";
const std::string_view not_a_regular_file = "not a regular file";

namespace {

std::string narrowed(const std::wstring& wide) {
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

}  // namespace

namespace {

// What a console read gave beyond what the caller could take, and whether the
// console's end of input (Ctrl-Z) has been read.
struct console_input {
  std::string pending;
  wchar_t high_surrogate = 0;
  bool ended = false;
};

// Reads the console as UTF-16, whatever its code page, so that every letter
// typed reaches the record as the same UTF-8. Ctrl-Z ends the input, as it
// does for a console read in text mode.
long read_console(HANDLE console, char* buffer, std::size_t size, std::string* reason) {
  static console_input state;
  while (state.pending.empty() && !state.ended) {
    wchar_t wide[1024];
    std::size_t start = 0;
    if (state.high_surrogate != 0) {
      wide[0] = state.high_surrogate;
      state.high_surrogate = 0;
      start = 1;
    }
    DWORD got = 0;
    if (!ReadConsoleW(console, wide + start, static_cast<DWORD>(1024 - start), &got, nullptr)) {
      *reason = describe(GetLastError());
      return -1;
    }
    std::size_t length = start + got;
    if (got == 0) state.ended = true;
    for (std::size_t i = 0; i < length; ++i) {
      if (wide[i] == 0x1a) {
        length = i;
        state.ended = true;
      }
    }
    if (!state.ended && length > 0 && wide[length - 1] >= 0xd800 && wide[length - 1] <= 0xdbff) {
      state.high_surrogate = wide[--length];
    }
    state.pending = narrowed(std::wstring(wide, length));
  }
  const std::size_t count = std::min(size, state.pending.size());
  state.pending.copy(buffer, count);
  state.pending.erase(0, count);
  return static_cast<long>(count);
}

}  // namespace

long read_standard_input(char* buffer, std::size_t size, std::string* reason) {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (input != nullptr && input != INVALID_HANDLE_VALUE && GetConsoleMode(input, &mode)) {
    return read_console(input, buffer, size, reason);
  }
  // Piped or redirected input stays bytes, in text mode: CR LF becomes LF, and
  // Ctrl-Z ends it.
  const int got = _read(0, buffer, static_cast<unsigned>(size > 0x10000 ? 0x10000 : size));
  if (got < 0) *reason = system_reason(errno);
  return got;
}

std::string other_owner(const std::string& path) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                            nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
    return std::string();
  }
  std::string buffer;
  const PSID me = current_user(&buffer);
  std::string name;
  if (owner != nullptr && me != nullptr && !EqualSid(owner, me)) {
    char account[256];
    char domain[256];
    DWORD account_size = sizeof account;
    DWORD domain_size = sizeof domain;
    SID_NAME_USE use;
    if (LookupAccountSidA(nullptr, owner, account, &account_size, domain, &domain_size, &use)) {
      name = account;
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
  HANDLE file = CreateFileA(path.c_str(), FILE_APPEND_DATA, share_all, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    const bool on_disk = check_on_disk(file, reason);
    CloseHandle(file);
    return on_disk;
  }
  const DWORD error = GetLastError();
  if (error != ERROR_FILE_NOT_FOUND) {
    SetLastError(error);
    return fail_opening(path, reason);
  }
  // Missing: try creating a file of another name beside it, so that no
  // k10.txt appears until there is a record to put in it.
  const std::string probe = path + ".k10-check-" + std::to_string(GetCurrentProcessId());
  file = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                     FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return fail(reason, GetLastError());
  CloseHandle(file);
  return true;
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

system_file open_for_append(const std::string& path, std::string* reason) {
  // Applies only when the file is created; an existing file keeps its own.
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(
          owner_only_access().c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
    fail(reason, GetLastError());
    return no_file;
  }
  SECURITY_ATTRIBUTES security{sizeof security, descriptor, FALSE};
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, share_all, &security, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  const DWORD error = GetLastError();
  LocalFree(descriptor);
  if (file == INVALID_HANDLE_VALUE) {
    SetLastError(error);
    fail_opening(path, reason);
    return no_file;
  }
  if (!check_on_disk(file, reason)) {
    CloseHandle(file);
    return no_file;
  }
  return reinterpret_cast<system_file>(file);
}

const std::string_view wait_interrupted = "interrupted while waiting";

bool lock_for_append(system_file file, const std::function<void()>& on_wait, std::string* reason) {
  InterlockedExchange(&waiting_for_lock, 1);
  const ULONGLONG start = GetTickCount64();
  bool told = false;
  bool locked = false;
  DWORD error = ERROR_SUCCESS;
  while (InterlockedCompareExchange(&interrupted_by_event, 0, 0) == 0) {
    if (lock(handle(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY)) {
      locked = true;
      break;
    }
    error = GetLastError();
    if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) break;
    if (!told && GetTickCount64() - start >= 1000) {
      told = true;
      on_wait();
    }
    // Without a console handler there is nothing to wait for but time.
    if (wait_ended != nullptr) {
      WaitForSingleObject(wait_ended, 50);
    } else {
      Sleep(50);
    }
  }
  InterlockedExchange(&waiting_for_lock, 0);
  if (InterlockedCompareExchange(&interrupted_by_event, 0, 0) != 0) {
    if (locked) {
      OVERLAPPED where = lock_place();
      UnlockFileEx(handle(file), 0, 1, 0, &where);
    }
    *reason = wait_interrupted;
    return false;
  }
  if (!locked) return fail(reason, error);
  return true;
}

bool interrupted() { return InterlockedCompareExchange(&interrupted_by_event, 0, 0) != 0; }

void end_if_interrupted() {
  if (!interrupted()) return;
  std::fflush(nullptr);
  restore_code_pages();
  // As Windows ends a console program that Ctrl-C ends.
  ExitProcess(STATUS_CONTROL_C_EXIT);
}

bool file_size(system_file file, std::uint64_t* size, std::string* reason) {
  LARGE_INTEGER bytes{};
  if (!GetFileSizeEx(handle(file), &bytes)) return fail(reason, GetLastError());
  *size = static_cast<std::uint64_t>(bytes.QuadPart);
  return true;
}

std::FILE* open_for_reading(const std::string& path, bool pipe_allowed, std::string* reason) {
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      *reason = "Is a directory";
    } else {
      *reason = system_reason(errno);
    }
    return nullptr;
  }
  const HANDLE opened = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  if (pipe_allowed && GetFileType(opened) == FILE_TYPE_PIPE) return file;
  if (!check_on_disk(opened, reason)) {
    std::fclose(file);
    return nullptr;
  }
  return file;
}

bool write_once_at_end(system_file file, std::string_view text, std::string* reason) {
  // A text file: every line end is stored as CR LF.
  std::string stored;
  stored.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') stored.push_back('\r');
    stored.push_back(c);
  }
  if (stored.size() > MAXDWORD) {
    *reason = "the record is too large";
    return false;
  }
  LARGE_INTEGER end{};
  if (!SetFilePointerEx(handle(file), end, nullptr, FILE_END)) return fail(reason, GetLastError());
  DWORD written = 0;
  if (!WriteFile(handle(file), stored.data(), static_cast<DWORD>(stored.size()), &written,
                 nullptr)) {
    return fail(reason, GetLastError());
  }
  if (written == stored.size()) return true;
  *reason = "the record was only partly written";
  return false;
}

bool cut_back(system_file file, std::uint64_t size, std::string* reason) {
  LARGE_INTEGER where{};
  where.QuadPart = static_cast<LONGLONG>(size);
  if (SetFilePointerEx(handle(file), where, nullptr, FILE_BEGIN) && SetEndOfFile(handle(file))) {
    return true;
  }
  return fail(reason, GetLastError());
}

bool close_file(system_file file, std::string* reason) {
  if (CloseHandle(handle(file))) return true;
  return fail(reason, GetLastError());
}

bool take_shared_lock(std::FILE* stream) {
  const intptr_t file = _get_osfhandle(_fileno(stream));
  return file != -1 && lock(reinterpret_cast<HANDLE>(file), 0);
}

void end_shared_lock(std::FILE* stream) {
  const intptr_t file = _get_osfhandle(_fileno(stream));
  if (file == -1) return;
  OVERLAPPED where = lock_place();
  UnlockFileEx(reinterpret_cast<HANDLE>(file), 0, 1, 0, &where);
}

std::vector<std::string> expand_file_patterns(const std::vector<std::string>& paths) {
  std::vector<std::string> expanded;
  for (const std::string& path : paths) {
    if (path == "-" || path.find_first_of("*?") == std::string::npos) {
      expanded.push_back(path);
      continue;
    }
    // The Command Prompt leaves patterns to the program: the files they match,
    // by name, in the folder the pattern names.
    const std::size_t slash = path.find_last_of("\\/");
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::vector<std::string> found;
    WIN32_FIND_DATAA entry;
    const HANDLE search = FindFirstFileA(path.c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
          found.push_back(folder + entry.cFileName);
        }
      } while (FindNextFileA(search, &entry));
      FindClose(search);
    }
    std::sort(found.begin(), found.end());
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
