// A helper for the Windows tests, run under Wine beside k10.exe: it drives the
// program's own platform layer from outside a k10 run.
//   system_io_probe hold FILE MILLISECONDS TEXT  takes the append lock on FILE,
//       waits, appends the contents of the file TEXT and lets go
//   system_io_probe hold-open FILE MILLISECONDS  opens FILE sharing nothing, as a
//       spreadsheet holds the file it shows, says "held", waits and closes it
//   system_io_probe acl FILE                     prints FILE's access list
//   system_io_probe console                      switches the console's input code page
//       to 850, says "reading", reads what is typed as k10 reads it and prints
//       its bytes in hex
//   system_io_probe held-interrupt FILE           takes Ctrl-C while holding
//       interruptions, writes "saved" to FILE a second later and lets go
//   system_io_probe code-pages COMMAND...        sets the console's code pages to
//       437, runs COMMAND and prints the code pages it left
//   system_io_probe code-pages-break COMMAND...  the same, with Ctrl-Break sent
//       to COMMAND once it waits for input
//   system_io_probe system-path PATH             prints PATH as the wide file
//       calls are given it
//   system_io_probe console-write TEXT           prints "written: " and TEXT
//       through k10's stream for standard output, a byte at a time
#include <windows.h>
// After windows.h:
#include <sddl.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

#include "interview/console_output.h"
#include "platform/desktop.h"
#include "platform/system_io.h"
#include "platform/windows_support.h"

namespace {

int hold(const char* path, int milliseconds, const char* text_path) {
  std::ifstream in(text_path, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::string reason;
  const system_file file = open_for_append(path, nullptr, &reason);
  if (file == no_file || !lock_for_append(
                             file, [] {}, &reason)) {
    std::fprintf(stderr, "system_io_probe: %s\n", reason.c_str());
    return 1;
  }
  std::printf("locked\n");
  std::fflush(stdout);
  Sleep(static_cast<DWORD>(milliseconds));
  const bool written = write_once_at_end(file, text, &reason);
  const bool closed = close_file(file, &reason);
  if (!written || !closed) std::fprintf(stderr, "system_io_probe: %s\n", reason.c_str());
  return written && closed ? 0 : 1;
}

int hold_open(const char* path, int milliseconds) {
  const HANDLE file = CreateFileW(system_path(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "system_io_probe: cannot open %s (%lu)\n", path, GetLastError());
    return 1;
  }
  std::printf("held\n");
  std::fflush(stdout);
  Sleep(static_cast<DWORD>(milliseconds));
  CloseHandle(file);
  return 0;
}

int acl(const char* path) {
  DWORD size = 0;
  GetFileSecurityA(path, DACL_SECURITY_INFORMATION, nullptr, 0, &size);
  std::string buffer(size, '\0');
  char* text = nullptr;
  if (size == 0 || !GetFileSecurityA(path, DACL_SECURITY_INFORMATION, buffer.data(), size, &size) ||
      !ConvertSecurityDescriptorToStringSecurityDescriptorA(
          buffer.data(), SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
    std::fprintf(stderr, "system_io_probe: cannot read the access list (%lu)\n", GetLastError());
    return 1;
  }
  std::printf("%s\n", text);
  LocalFree(text);
  return 0;
}

int console() {
  DWORD mode = 0;
  const bool is_console = GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
  SetConsoleCP(850);
  std::printf("reading\n");
  std::fflush(stdout);
  char buffer[256];
  std::string reason;
  const long got = read_standard_input(buffer, sizeof buffer, &reason);
  if (got < 0) {
    std::fprintf(stderr, "system_io_probe: %s\n", reason.c_str());
    return 1;
  }
  std::printf("%s:", is_console ? "console" : "not a console");
  for (long i = 0; i < got; ++i) std::printf(" %02x", static_cast<unsigned char>(buffer[i]));
  std::printf("\n");
  return 0;
}

// Sets the console's code pages to 437, runs `command_line` and prints the
// code pages it left. With `interrupt`, the program is started in a group of
// its own and, once it has had time to wait at its first prompt, is sent
// Ctrl-Break, as a window closed or a Ctrl-Break pressed would.
int code_pages(std::string command_line, bool interrupt) {
  if (!SetConsoleCP(437) || !SetConsoleOutputCP(437)) {
    std::fprintf(stderr, "system_io_probe: no console (%lu)\n", GetLastError());
    return 1;
  }
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    std::fprintf(stderr, "system_io_probe: cannot start %s (%lu)\n", command_line.c_str(),
                 GetLastError());
    return 1;
  }
  // Ctrl-C goes to every program of the console; the probe lets it pass.
  if (interrupt && WaitForSingleObject(process.hProcess, 3000) == WAIT_TIMEOUT &&
      !(SetConsoleCtrlHandler(nullptr, TRUE) && GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0))) {
    std::fprintf(stderr, "system_io_probe: cannot send Ctrl-C (%lu)\n", GetLastError());
  }
  if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) {
    std::fprintf(stderr, "system_io_probe: %s did not end\n", command_line.c_str());
    TerminateProcess(process.hProcess, 1);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  std::printf("code pages: %u %u\n", GetConsoleCP(), GetConsoleOutputCP());
  return 0;
}

// Takes Ctrl-C while a save is held, as k10 holds it from the tenth answer
// on: the save must finish, and the process must end once it is released.
int held_interrupt(const char* path) {
  prepare_process();
  hold_interruptions();
  if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) {
    std::fprintf(stderr, "system_io_probe: cannot send Ctrl-C (%lu)\n", GetLastError());
    return 1;
  }
  Sleep(1000);
  std::ofstream(path, std::ios::binary) << "saved";
  release_interruptions();
  Sleep(10000);
  std::printf("not ended by Ctrl-C\n");
  return 3;
}

// Each byte in a write of its own: a console shows the characters whole once
// their last bytes have come.
int console_write(const std::string& text) {
  console_output_buffer buffer(stdout);
  std::ostream out(&buffer);
  for (char byte : "written: " + text + "\n") out.put(byte);
  out.flush();
  if (buffer.failure().empty()) return 0;
  std::fprintf(stderr, "system_io_probe: %s\n", buffer.failure().c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "hold" && argc == 5) return hold(argv[2], std::atoi(argv[3]), argv[4]);
  if (command == "acl" && argc == 3) return acl(argv[2]);
  if (command == "hold-open" && argc == 4) return hold_open(argv[2], std::atoi(argv[3]));
  if (command == "console" && argc == 2) return console();
  if (command == "held-interrupt" && argc == 3) return held_interrupt(argv[2]);
  if (command == "system-path" && argc == 3) {
    std::printf("%s\n", narrowed(system_path(command_line_arguments(argc, argv)[2])).c_str());
    return 0;
  }
  if (command == "console-write" && argc == 3) {
    return console_write(command_line_arguments(argc, argv)[2]);
  }
  if ((command == "code-pages" || command == "code-pages-break") && argc > 2) {
    std::string command_line;
    for (int i = 2; i < argc; ++i) command_line += std::string(i > 2 ? " " : "") + argv[i];
    return code_pages(command_line, command == "code-pages-break");
  }
  std::fprintf(stderr,
               "usage: system_io_probe hold FILE MILLISECONDS TEXT | hold-open FILE MILLISECONDS |"
               " acl FILE | console | held-interrupt FILE | code-pages[-break] COMMAND... |"
               " system-path PATH | console-write TEXT\n");
  return 2;
}
