// A helper for the Windows tests, run under Wine beside k10.exe: it drives the
// program's own platform layer from outside a k10 run.
//   system_io_probe hold FILE MILLISECONDS TEXT  takes the append lock on FILE,
//       waits, appends the contents of the file TEXT and lets go
//   system_io_probe acl FILE                     prints FILE's access list
//   system_io_probe console                      switches the console's input code page
//       to 850, reads what is typed as k10 reads it and prints its bytes in hex
#include <windows.h>
// After windows.h:
#include <sddl.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/system_io.h"

namespace {

int hold(const char* path, int milliseconds, const char* text_path) {
  std::ifstream in(text_path, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::string reason;
  const system_file file = open_for_append(path, &reason);
  if (file == no_file || !lock_for_append(file, &reason)) {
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

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "hold" && argc == 5) return hold(argv[2], std::atoi(argv[3]), argv[4]);
  if (command == "acl" && argc == 3) return acl(argv[2]);
  if (command == "console" && argc == 2) return console();
  std::fprintf(stderr, "usage: system_io_probe hold FILE MILLISECONDS TEXT | acl FILE | console\n");
  return 2;
}
