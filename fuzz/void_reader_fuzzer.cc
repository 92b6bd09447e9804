// Feeds arbitrary bytes to the voids file's reader: no crash, no sanitizer
// report, marks and stretches of damage in line order without overlap, and
// every mark read written back as a line that reads as the same mark.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_support.h"
#include "record/void_file.h"

namespace {

// Leaves out `line`, the mark's place in the file it was read from, which the lone string parsed
// into `again` does not share.
bool same_mark(const void_mark& a, const void_mark& b) {
  return a.action == b.action && a.at == b.at && a.by == b.by && a.record == b.record &&
         a.first_name == b.first_name && a.last_name == b.last_name && a.date == b.date &&
         a.total == b.total && a.reason == b.reason;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path path = scratch_record_path().parent_path() / "k10-voids.txt";
  {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    require(file != nullptr && std::fwrite(data, 1, size, file) == size && std::fclose(file) == 0,
            "cannot write the input file");
  }
  std::FILE* file = std::fopen(path.c_str(), "rb");
  require(file != nullptr, "cannot open the input file");
  std::uint64_t last_line = 0;
  void_ledger ledger;
  const auto mark = [&](const void_mark& read) {
    require(read.line > last_line, "marks are not in line order");
    last_line = read.line;
    std::string line = format_void_mark(read);
    require(!line.empty() && line.back() == '\n', "a mark is not written as a line");
    line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    require(line.find_first_of("\r\n") == std::string::npos, "a mark is written on two lines");
    void_mark again;
    require(parse_void_mark(line, &again) && same_mark(read, again),
            "a mark does not read back as written");
    ledger.add(read);
    // Within one file, the mark read last is the one in force.
    require(
        ledger.in_force(read.record) != nullptr && same_mark(*ledger.in_force(read.record), read),
        "the mark read last does not hold");
  };
  const auto damaged = [&](std::uint64_t first, std::uint64_t last) {
    require(first > last_line && last >= first, "damaged lines are not in order");
    last_line = last;
  };
  std::string err;
  require(read_void_marks(file, mark, damaged, &err), "a readable file failed");
  std::fclose(file);
  return 0;
}
