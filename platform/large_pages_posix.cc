#include <sys/mman.h>

#include <cstdint>
#include <new>

#include "platform/large_pages.h"

namespace {

// The large page size of x86-64 and of most 64-bit ARM systems; elsewhere
// the blocks are merely rounded to it.
constexpr std::size_t large_page = std::size_t{2} << 20;

std::size_t rounded(std::size_t bytes) {
  return (bytes + large_page - 1) / large_page * large_page;
}

class mapped_blocks : public std::pmr::memory_resource {
 private:
  void* do_allocate(std::size_t bytes, std::size_t alignment) override {
    if (bytes < large_block_bytes || alignment > large_page) {
      return std::pmr::new_delete_resource()->allocate(bytes, alignment);
    }
    if (bytes > SIZE_MAX - 2 * large_page) throw std::bad_alloc();
    const std::size_t size = rounded(bytes);
    // Mapped with a large page's room to spare, then trimmed to a block that
    // starts on a large page, as only whole large pages can be mapped so.
    void* mapped = mmap(nullptr, size + large_page, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = rounded(start);
    if (aligned > start) munmap(mapped, aligned - start);
    const std::uintptr_t end = start + size + large_page;
    if (end > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), end - aligned - size);
    void* block = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
    // Only advice: a system that maps no large pages maps small ones.
    madvise(block, size, MADV_HUGEPAGE);
#endif
    return block;
  }

  void do_deallocate(void* block, std::size_t bytes, std::size_t alignment) override {
    if (bytes < large_block_bytes || alignment > large_page) {
      std::pmr::new_delete_resource()->deallocate(block, bytes, alignment);
      return;
    }
    munmap(block, rounded(bytes));
  }

  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
    return this == &other;
  }
};

}  // namespace

std::pmr::memory_resource* large_page_memory() {
  static mapped_blocks blocks;
  return &blocks;
}
