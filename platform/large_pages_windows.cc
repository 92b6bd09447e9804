#include "platform/large_pages.h"

// Windows maps large pages only for a process holding the right to lock
// pages in memory, which k10 neither has nor asks for: the heap.
std::pmr::memory_resource* large_page_memory() { return std::pmr::new_delete_resource(); }
