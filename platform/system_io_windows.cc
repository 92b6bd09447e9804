// The Windows form of the platform's process: console events held while a
// record is saved, the console's code pages, the append lock and the writes.
#include <windows.h>
// After windows.h:
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/system_io.h"
#include "platform/windows_support.h"

namespace {

HANDLE handle(system_file file) { return reinterpret_cast<HANDLE>(file); }

bool fail(std::string* reason, DWORD error) {
  *reason = describe(error);
  return false;
}

// The lock is a byte far beyond any data, so that it keeps other runs out
// without keeping a reader from the records themselves.
constexpr DWORD lock_offset_high = 0x7fffffff;
constexpr DWORD lock_offset_low = 0xfffffff0;

}  // namespace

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

// While a run waits (wait_until_done): set by a console event, which ends the
// wait. Then `interrupted_by_event` tells that one did.
HANDLE wait_ended = nullptr;
volatile LONG waiting = 0;
volatile LONG interrupted_by_event = 0;

// Runs on a thread of its own when Ctrl-C or Ctrl-Break is pressed, the
// console window is closed, or the user logs off or the machine shuts down.
BOOL WINAPI on_console_event(DWORD) {
  if (InterlockedCompareExchange(&waiting, 0, 0) != 0) {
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

void local_date(int* year, int* month, int* day) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  *year = now.wYear;
  *month = now.wMonth;
  *day = now.wDay;
}

const std::string_view wait_interrupted = "interrupted while waiting";

bool wait_until_done(const std::function<bool()>& attempt, const std::function<void()>& on_wait) {
  InterlockedExchange(&waiting, 1);
  const ULONGLONG start = GetTickCount64();
  bool told = false;
  while (InterlockedCompareExchange(&interrupted_by_event, 0, 0) == 0) {
    if (attempt()) break;
    if (!told && GetTickCount64() - start >= 1000) {
      told = true;
      if (on_wait) on_wait();
    }
    // Without a console handler there is nothing to wait for but time.
    if (wait_ended != nullptr) {
      WaitForSingleObject(wait_ended, 50);
    } else {
      Sleep(50);
    }
  }
  InterlockedExchange(&waiting, 0);
  return InterlockedCompareExchange(&interrupted_by_event, 0, 0) == 0;
}

bool lock_for_append(system_file file, const std::function<void()>& on_wait, std::string* reason) {
  bool locked = false;
  DWORD error = ERROR_SUCCESS;
  const auto attempt = [&] {
    if (lock(handle(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY)) {
      locked = true;
      return true;
    }
    error = GetLastError();
    return error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING;
  };
  if (!wait_until_done(attempt, on_wait)) {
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
