#include "platform/large_memory.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The sanitizers' heap is their own, and takes no advice from ours.
#ifdef K10_SANITIZED
constexpr bool heap_is_ours = false;
#else
constexpr bool heap_is_ours = true;
#endif

// Whether this system maps large pages where a program asks for them.
bool large_pages_on_advice() {
  std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string modes;
  std::getline(setting, modes);
  return modes.find("[always]") != std::string::npos ||
         modes.find("[madvise]") != std::string::npos;
}

long faults_so_far() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// After the set-up, a fresh block from the heap lies in large pages: the
// 14 MiB or more of it in whole large pages are first touched in a few
// faults, not one per small page (3,584 or more).
TEST(LargeMemory, TheHeapAfterTheSetUpTakesLargePages) {
  constexpr std::size_t bytes = std::size_t{16} << 20;
  constexpr std::uintptr_t large_page = std::uintptr_t{2} << 20;
  // A heap whose free top ends a megabyte past the first large page after
  // it: the set-up must grow the heap all the same, as room it grows into
  // later is not advised.
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  void* probe = std::malloc(64 << 10);
  const auto top = reinterpret_cast<std::uintptr_t>(probe);
  std::free(probe);
  const std::uintptr_t past = (top + (64 << 10) + large_page - 1) / large_page * large_page;
  auto* room = static_cast<volatile char*>(std::malloc(past + (1 << 20) - top));
  ASSERT_NE(room, nullptr);
  room[0] = 0;  // so that the compiler keeps the block
  std::free(const_cast<char*>(room));
  prefer_large_pages();
  auto* block = static_cast<char*>(std::malloc(bytes));
  ASSERT_NE(block, nullptr);
  const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(block);
  char* const first = block + ((at + large_page - 1) / large_page * large_page - at);
  char* const end = block + ((at + bytes) / large_page * large_page - at);
  const long before = faults_so_far();
  std::memset(first, 'x', static_cast<std::size_t>(end - first));
  const long faults = faults_so_far() - before;
  EXPECT_EQ(end[-1], 'x');
  std::free(block);
  if (heap_is_ours && large_pages_on_advice()) {
    EXPECT_LT(faults, 64);
  }
}

}  // namespace
