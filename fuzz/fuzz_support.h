// Helpers shared by the fuzz targets.
#ifndef K10_FUZZ_FUZZ_SUPPORT_H_
#define K10_FUZZ_FUZZ_SUPPORT_H_

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

// Stops the fuzzer with a finding when a property does not hold.
inline void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %s\n", what);
  std::abort();
}

// A path named "k10.txt" in a directory of this process's own, made on first use.
inline const std::filesystem::path& scratch_record_path() {
  static const std::filesystem::path path = [] {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("k10-fuzz-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    return dir / "k10.txt";
  }();
  return path;
}

#endif  // K10_FUZZ_FUZZ_SUPPORT_H_
