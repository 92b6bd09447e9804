// The least any reader of a record file can cost: reads the file in the
// record reader's blocks and looks once at every byte, for a byte that no
// record holds; bench/report_bench.py times it beside grep and the report.
// Usage: read_floor FILE
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: read_floor FILE\n", stderr);
    return 2;
  }
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(argv[1], "rb"),
                                                             &std::fclose);
  if (!file) {
    std::fprintf(stderr, "read_floor: cannot read %s\n", argv[1]);
    return 1;
  }
  std::setvbuf(file.get(), nullptr, _IONBF, 0);
  std::vector<char> block(std::size_t{1} << 17);
  unsigned long long zeros = 0;
  for (;;) {
    const std::size_t got = std::fread(block.data(), 1, block.size(), file.get());
    if (got == 0) break;
    const char* at = block.data();
    const char* const end = at + got;
    while ((at = static_cast<const char*>(
                std::memchr(at, '\0', static_cast<std::size_t>(end - at)))) != nullptr) {
      ++zeros;
      ++at;
    }
  }
  if (std::ferror(file.get())) {
    std::fprintf(stderr, "read_floor: cannot read %s\n", argv[1]);
    return 1;
  }
  std::printf("%llu\n", zeros);
  return 0;
}
