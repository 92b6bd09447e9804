// Memory for a report's large tables, in blocks that the system may map with
// large pages: a table of some megabytes then costs the system a few page
// faults instead of one for every 4 KiB first touched, which on a virtual
// machine can cost more than the work the table saves. There is one form for
// POSIX systems and one for Windows.
#ifndef K10_PLATFORM_LARGE_MEMORY_H_
#define K10_PLATFORM_LARGE_MEMORY_H_

#include <cstddef>
#include <memory>
#include <new>

// Blocks of at least this many bytes are large; smaller ones come from the
// usual heap.
constexpr std::size_t large_block_bytes = std::size_t{256} << 10;

// A zeroed block of at least `bytes` bytes, aligned to the large page size
// and advised to be mapped with large pages where the system has them.
// Throws std::bad_alloc when there is no memory for it.
void* allocate_large(std::size_t bytes);
// Gives back a block of allocate_large(`bytes`).
void free_large(void* block, std::size_t bytes) noexcept;

// Sets the heap up for a run that builds large tables and then ends: the
// memory it frees is kept for what it asks next rather than given back, and
// its first 64 MiB may be mapped with large pages. Call it before the tables
// are made; where the C library has no such settings it does nothing.
void prefer_large_pages();

// An allocator for containers that may grow large: a block of
// large_block_bytes or more is a large block.
template <typename T>
struct large_allocator {
  using value_type = T;

  large_allocator() = default;
  template <typename U>
  large_allocator(const large_allocator<U>&) noexcept {}

  T* allocate(std::size_t count) {
    if (count > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    const std::size_t bytes = count * sizeof(T);
    if (bytes < large_block_bytes) return std::allocator<T>().allocate(count);
    return static_cast<T*>(allocate_large(bytes));
  }
  void deallocate(T* block, std::size_t count) noexcept {
    const std::size_t bytes = count * sizeof(T);
    if (bytes < large_block_bytes) {
      std::allocator<T>().deallocate(block, count);
    } else {
      free_large(block, bytes);
    }
  }

  friend bool operator==(const large_allocator&, const large_allocator&) { return true; }
  friend bool operator!=(const large_allocator&, const large_allocator&) { return false; }
};

#endif  // K10_PLATFORM_LARGE_MEMORY_H_
