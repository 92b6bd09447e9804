// The heap set up for a report's large tables, which the system may map with
// large pages: a table of some megabytes then costs the system a few page
// faults instead of one for every 4 KiB first touched, which on a virtual
// machine can cost more than the work the table saves. There is one form for
// POSIX systems and one for Windows.
#ifndef K10_PLATFORM_LARGE_MEMORY_H_
#define K10_PLATFORM_LARGE_MEMORY_H_

// Sets the heap up for a run that builds large tables and then ends: the
// memory it frees is kept for what it asks next rather than given back, and
// its first 64 MiB may be mapped with large pages. Call it before the tables
// are made; where the C library has no such settings it does nothing.
void prefer_large_pages();

#endif  // K10_PLATFORM_LARGE_MEMORY_H_
