// Memory for a report's large tables, in blocks that the system may map with
// large pages: a table of some megabytes then costs the system a few page
// faults instead of one for every 4 KiB first touched, which on a virtual
// machine can cost more than the work the table saves. There is one form for
// POSIX systems and one for Windows.
#ifndef K10_PLATFORM_LARGE_PAGES_H_
#define K10_PLATFORM_LARGE_PAGES_H_

#include <cstddef>
#include <memory_resource>

// Blocks of at least this many bytes are mapped on their own; smaller ones
// come from the heap.
constexpr std::size_t large_block_bytes = std::size_t{256} << 10;

// A memory resource whose large blocks are each mapped by the system, zeroed,
// and advised to take large pages where the system has them (on Linux,
// madvise with MADV_HUGEPAGE); each is given back to the system when freed.
// Where the system maps no large pages, or on Windows, where only a process
// with the right to lock pages in memory gets them, it is the heap.
std::pmr::memory_resource* large_page_memory();

#endif  // K10_PLATFORM_LARGE_PAGES_H_
