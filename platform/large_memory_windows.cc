#include "platform/large_memory.h"

// The Windows heap gives no such settings.
void prefer_large_pages() {}
