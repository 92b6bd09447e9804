#include "platform/large_pages.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A container grows from the heap into large blocks and back, keeping every
// element in its place.
TEST(LargePages, ContainersGrowThroughLargeBlocksAndBack) {
  std::pmr::vector<std::uint64_t> numbers(large_page_memory());
  for (std::uint64_t i = 0; i < (std::uint64_t{1} << 20); ++i) numbers.push_back(i * 7);
  for (std::uint64_t i = 0; i < numbers.size(); ++i) ASSERT_EQ(numbers[i], i * 7) << i;
  numbers.resize(10);
  numbers.shrink_to_fit();
  EXPECT_EQ(numbers.back(), 63u);
}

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

// A large block starts on a large page and, where the system maps them on
// advice, lies in large pages: its 16 MiB are first touched in a few faults,
// not one per small page (4,096).
TEST(LargePages, ALargeBlockLiesInLargePages) {
  constexpr std::size_t bytes = std::size_t{16} << 20;
  std::pmr::memory_resource* memory = large_page_memory();
  auto* block = static_cast<char*>(memory->allocate(bytes));
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % (std::uintptr_t{2} << 20), 0u);
  const long before = faults_so_far();
  std::memset(block, 'x', bytes);
  const long faults = faults_so_far() - before;
  EXPECT_EQ(block[bytes - 1], 'x');
  memory->deallocate(block, bytes);
  if (large_pages_on_advice()) {
    EXPECT_LT(faults, 64);
  }
}

}  // namespace
