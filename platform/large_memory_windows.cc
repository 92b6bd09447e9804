#include <windows.h>

#include "platform/large_memory.h"

// Windows maps large pages only for a process holding the right to lock
// pages in memory, which k10 neither has nor asks for: its blocks are
// committed whole, zeroed, and mapped with the usual pages.
void* allocate_large(std::size_t bytes) {
  void* block = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void free_large(void* block, std::size_t) noexcept { VirtualFree(block, 0, MEM_RELEASE); }

// The Windows heap gives no such settings.
void prefer_large_pages() {}
