#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/large_memory.h"

namespace {

// The large page size of x86-64 and of most 64-bit ARM systems; elsewhere
// the blocks are merely aligned to it.
constexpr std::size_t large_page = std::size_t{2} << 20;

std::size_t rounded(std::size_t bytes) {
  return (bytes + large_page - 1) / large_page * large_page;
}

}  // namespace

void prefer_large_pages() {
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
  // Every block from the heap, none given back, and the heap grown 64 MiB
  // ahead of its top.
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_TOP_PAD, 64 << 20);
  // A large page must lie wholly in room advised to take one before any of
  // it is touched: room touched before the advice takes small pages, each a
  // fault of its own; and room the heap grows into later is not advised. So
  // one block fills the heap from its top past its end, to just short of a
  // large page, and never touches what it holds past its first page: the
  // heap grows by its 64 MiB for it, and that room, after the block, is
  // advised before any block from it is touched.
  static void* held[8] = {};  // kept, so that no leak checker reports them
  static std::size_t calls = 0;
  if (calls == std::size(held)) return;
  constexpr std::size_t probe_size = 64 << 10;  // more than any free block yet
  void* probe = std::malloc(probe_size);
  if (probe == nullptr) return;
  const std::uintptr_t top = reinterpret_cast<std::uintptr_t>(probe);
  std::free(probe);                           // back into the heap's top, which now starts at it
  constexpr std::uintptr_t heap_marks = 128;  // the heap's own words about a block
  const auto heap_end = reinterpret_cast<std::uintptr_t>(sbrk(0));
  const std::uintptr_t first = rounded(std::max(top + probe_size, heap_end) + heap_marks);
  if (first - top > std::uintptr_t{64} << 20) return;  // a heap already large
  void* block = std::malloc(first - top - heap_marks);
  if (block == nullptr) return;
  held[calls++] = block;
  // The heap writes the size of the room after a block in the words after
  // it: the end of what it touched, wherever the block landed.
  const std::uintptr_t touched =
      reinterpret_cast<std::uintptr_t>(block) + malloc_usable_size(block) + 16;
  const std::uintptr_t start = rounded(touched);
  const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(sbrk(0)) / large_page * large_page;
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#endif
}
