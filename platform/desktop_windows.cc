#include <windows.h>
// After windows.h:
#include <bcrypt.h>
#include <fcntl.h>
#include <io.h>
#include <sddl.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/desktop.h"
#include "platform/windows_support.h"

std::vector<std::string> command_line_arguments(int argc, char** argv) {
  // The runtime's argv holds the arguments in the ANSI code page, where a
  // letter it has no place for becomes "?" or a look-alike ("Łukasz" as
  // "Lukasz"): read them again as the UTF-16 that was typed.
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) arguments.push_back(narrowed(wide[i]));
  LocalFree(wide);
  return arguments;
}

bool console_owned_alone() {
  DWORD processes[2];
  return GetConsoleProcessList(processes, 2) == 1;
}

std::string working_folder() { return narrowed(full_path(L".")); }

namespace {

// A folder's full path without the backslash after it, as a folder is shown
// (a drive's root keeps its own).
std::wstring folder_path(const std::wstring& folder) {
  std::wstring full = full_path(folder);
  while (full.size() > 3 && full.back() == L'\\') full.pop_back();
  return full;
}

}  // namespace

bool check_records_folder(std::string* reason) {
  std::wstring recorded(32768, L'\0');
  DWORD size = static_cast<DWORD>(recorded.size() * sizeof(wchar_t));
  if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\K10", L"records", RRF_RT_REG_SZ, nullptr,
                   recorded.data(), &size) != ERROR_SUCCESS) {
    return true;
  }
  recorded.resize(wcslen(recorded.c_str()));
  if (recorded.empty()) return true;
  const std::wstring records = folder_path(recorded);
  const std::wstring here = folder_path(L".");
  const DWORD attributes = GetFileAttributesW(system_path(narrowed(records)).c_str());
  const bool missing =
      attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  if (!missing &&
      CompareStringOrdinal(records.data(), static_cast<int>(records.size()), here.data(),
                           static_cast<int>(here.size()), TRUE) == CSTR_EQUAL) {
    return true;
  }
  const std::string unseen =
      ": nothing is asked, as its record would be saved where no one looks for it; ";
  if (missing) {
    *reason = "the records folder " + narrowed(records) + " is missing, and k10 was started in " +
              narrowed(here) + unseen +
              "put the folder back, or install K10 again naming the records folder";
  } else {
    *reason = "k10 was started in " + narrowed(here) + ", not in the records folder " +
              narrowed(records) + unseen +
              "start it from \"K10 questionnaire\" in the Start menu, or from a Command Prompt in "
              "the folder to save in";
  }
  return false;
}

std::string full_path_of(const std::string& path) {
  const std::wstring full = full_path(widened(path));
  return full.empty() ? path : narrowed(full);
}

namespace {

// The names random_name gives: k10-, 12 hex digits, the suffix.
constexpr std::wstring_view private_prefix = L"k10-";
constexpr std::size_t private_digits = 12;

// The folder of the user's temporary files, with a backslash at its end;
// empty when it is not known.
std::wstring temporary_folder() {
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH) return std::wstring();
  return std::wstring(folder, length);
}

bool is_private_name(std::wstring_view name, std::wstring_view suffix) {
  if (name.size() != private_prefix.size() + private_digits + suffix.size()) return false;
  if (name.substr(0, private_prefix.size()) != private_prefix) return false;
  if (CompareStringOrdinal(name.data() + name.size() - suffix.size(),
                           static_cast<int>(suffix.size()), suffix.data(),
                           static_cast<int>(suffix.size()), TRUE) != CSTR_EQUAL) {
    return false;
  }
  for (const wchar_t c : name.substr(private_prefix.size(), private_digits)) {
    if (!((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f'))) return false;
  }
  return true;
}

// A name no other file is likely to have: k10- and 12 random hex digits.
std::wstring random_name(const std::string& suffix) {
  unsigned char bytes[6] = {};
  if (!BCRYPT_SUCCESS(
          BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
    const ULONGLONG now = GetTickCount64() ^ (ULONGLONG{GetCurrentProcessId()} << 20);
    for (std::size_t i = 0; i < sizeof bytes; ++i)
      bytes[i] = static_cast<unsigned char>(now >> (8 * i));
  }
  std::wstring name(private_prefix);
  for (const unsigned char b : bytes) {
    name += L"0123456789abcdef"[b >> 4];
    name += L"0123456789abcdef"[b & 15];
  }
  return name + widened(suffix);
}

// The new file at `path`, for the user alone; INVALID_HANDLE_VALUE when the
// name is taken or the file cannot be made.
HANDLE create_for_me_alone(const std::wstring& path) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(
          owner_only_access().c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
    return INVALID_HANDLE_VALUE;
  }
  SECURITY_ATTRIBUTES security{sizeof security, descriptor, FALSE};
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &security,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  const DWORD error = GetLastError();
  LocalFree(descriptor);
  SetLastError(error);
  return file;
}

}  // namespace

void remove_old_private_files(const std::string& suffix) {
  const std::wstring folder = temporary_folder();
  if (folder.empty()) return;
  const std::wstring ending = widened(suffix);
  FILETIME now_time;
  GetSystemTimeAsFileTime(&now_time);
  const auto ticks = [](const FILETIME& time) {
    return (ULONGLONG{time.dwHighDateTime} << 32) | time.dwLowDateTime;
  };
  // A day, in the 100 nanoseconds a file's time counts.
  const ULONGLONG day = 24ULL * 60 * 60 * 10000000;
  WIN32_FIND_DATAW entry;
  const HANDLE search =
      FindFirstFileW((folder + std::wstring(private_prefix) + L"*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    // A link is no page of k10's, whatever it points to.
    const DWORD not_a_page = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    if ((entry.dwFileAttributes & not_a_page) == 0 && is_private_name(entry.cFileName, ending) &&
        ticks(entry.ftLastWriteTime) + day < ticks(now_time)) {
      DeleteFileW((folder + entry.cFileName).c_str());
    }
  } while (FindNextFileW(search, &entry));
  FindClose(search);
}

std::FILE* create_private_file(const std::string& suffix, std::string* path, std::string* reason) {
  const std::wstring folder = temporary_folder();
  if (folder.empty()) {
    *reason = "the folder for temporary files is not known";
    return nullptr;
  }
  HANDLE file = INVALID_HANDLE_VALUE;
  std::wstring name;
  for (int tries = 0; tries < 16 && file == INVALID_HANDLE_VALUE; ++tries) {
    name = folder + random_name(suffix);
    file = create_for_me_alone(name);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  *path = narrowed(name);
  if (file == INVALID_HANDLE_VALUE) {
    *reason = describe(GetLastError());
    return nullptr;
  }
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
  std::FILE* stream = descriptor == -1 ? nullptr : _fdopen(descriptor, "wb");
  if (stream == nullptr) {
    if (descriptor == -1)
      CloseHandle(file);
    else
      _close(descriptor);
    DeleteFileW(name.c_str());
    *reason = "too many open files";
  }
  return stream;
}

bool open_on_desktop(const std::string& path, std::string* reason) {
  // The program Windows opens such a file with: the default browser for a page.
  const std::wstring file = widened(path);
  const auto opened = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (opened > 32) return true;
  switch (opened) {
    case SE_ERR_NOASSOC:
      *reason = "Windows has no program to open it with";
      break;
    case SE_ERR_ACCESSDENIED:
      *reason = "Permission denied";
      break;
    default:
      *reason = describe(GetLastError());
      break;
  }
  return false;
}

std::optional<desk_date_format> desk_date_format_setting() {
  // The user's short-date format, as Control Panel's Region sets it
  // ("dd/MM/yyyy", "M/d/yyyy"): whichever of day and month comes first,
  // unless the year does. Text in quotes is no part of the date.
  wchar_t format[96];
  if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SSHORTDATE, format, 96) == 0) {
    return std::nullopt;
  }
  bool quoted = false;
  for (const wchar_t* c = format; *c != L'\0'; ++c) {
    if (*c == L'\'') quoted = !quoted;
    if (quoted) continue;
    if (*c == L'y') return std::nullopt;
    if (*c == L'd' || *c == L'M') return desk_date_format{*c == L'd', narrowed(format)};
  }
  return std::nullopt;
}
