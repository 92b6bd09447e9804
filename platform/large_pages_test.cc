#include "platform/large_pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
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

// The kilobytes of large pages that back the mapping holding `address`, as
// the system counts them in /proc/self/smaps; -1 when it is not found.
long large_page_kilobytes_at(const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream maps("/proc/self/smaps");
  bool inside = false;
  for (std::string line; std::getline(maps, line);) {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    char dash = 0;
    std::istringstream range(line);
    if (range >> std::hex >> start >> dash >> end && dash == '-') {
      inside = start <= at && at < end;
    } else if (inside && line.rfind("AnonHugePages:", 0) == 0) {
      return std::stol(line.substr(line.find(':') + 1));
    }
  }
  return -1;
}

// A large block starts on a large page and, where the system maps them on
// advice, lies in large pages once it is touched: most of its 16 MiB, rather
// than 4,096 small pages. The system's own count is asked, as a count of
// faults would also hold the sanitizers' own.
TEST(LargePages, ALargeBlockLiesInLargePages) {
  constexpr std::size_t bytes = std::size_t{16} << 20;
  std::pmr::memory_resource* memory = large_page_memory();
  auto* block = static_cast<char*>(memory->allocate(bytes));
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % (std::uintptr_t{2} << 20), 0u);
  std::memset(block, 'x', bytes);
  EXPECT_EQ(block[bytes - 1], 'x');
  const long large = large_page_kilobytes_at(block);
  memory->deallocate(block, bytes);
  if (large_pages_on_advice()) {
    EXPECT_GE(large, 8 * 1024) << "KiB of the block in large pages";
  }
}

}  // namespace
