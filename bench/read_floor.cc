// The least any reader of a record file can cost: reads the file in the
// record reader's blocks and looks once at every byte, for a byte that no
// record holds; bench/report_bench.py times it beside wc -l and the report.
//
// The block starts on a page. The system copies each read into it, and some
// processors copy several times slower when the copy's destination lies a
// few bytes past its source within a page, as a block just past the heap's
// own words about it does when every read starts on a page of the file: the
// floor would then cost more than the report it is there to bound.
// Usage: read_floor FILE
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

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
  constexpr std::size_t block_size = std::size_t{1} << 17;
  constexpr std::align_val_t page{4096};
  const std::unique_ptr<char, void (*)(char*)> block(
      static_cast<char*>(::operator new(block_size, page)),
      [](char* bytes) { ::operator delete(bytes, page); });
  unsigned long long zeros = 0;
  for (;;) {
    const std::size_t got = std::fread(block.get(), 1, block_size, file.get());
    if (got == 0) break;
    const char* at = block.get();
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
