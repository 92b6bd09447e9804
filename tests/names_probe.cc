// Prints what k10 makes of each name of tests/fixtures/names.txt, a line
// each: the verdict, the matching key and the sorting key in hex, and the
// width the name takes in a text report. Built for Linux and for Windows, so
// that tests/windows_test.sh can show that both builds read names alike.
//   names_probe NAMES_FILE
#include <cstdio>
#include <fstream>
#include <string>

#include "report/views/safe_text.h"
#include "tests/names_table.h"
#include "text/unicode.h"

namespace {

std::string hex(const std::string& bytes) {
  std::string out;
  char digits[3];
  for (unsigned char byte : bytes) {
    std::snprintf(digits, sizeof digits, "%02x", byte);
    out += digits;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: names_probe NAMES_FILE\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "names_probe: cannot read %s\n", argv[1]);
    return 1;
  }
  for (const name_case& c : read_names_table(in)) {
    std::string nfc;
    const bool visible = to_nfc(c.name, &nfc) && is_visible_name(nfc);
    std::printf("%s %s %s %zu %s\n", visible ? "accept" : "refuse",
                hex(matching_key(c.name)).c_str(), hex(sorting_key(c.name)).c_str(),
                display_width(printable(c.name)), c.what.c_str());
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
