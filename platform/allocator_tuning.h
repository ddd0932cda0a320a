// How the C library's allocator gives memory back to the system in the long-running server.
//
// glibc keeps freed memory for reuse. Threads allocate from up to 8 arenas per core, each arena
// keeps the free space at its top up to a threshold, and both that threshold and the size from
// which blocks get their own mapping grow by themselves (up to 32 MB) once large blocks have
// been freed: after a burst of concurrent report runs (page pictures are 3.5 MB at 96 dpi) the
// process kept about 100 MB that no later request needed. The server therefore fixes the
// thresholds, uses fewer arenas, and returns free memory when it is idle.
//
// Thread safety: TuneAllocatorForServer before any thread starts; ReleaseFreeMemory from any thread.
#pragma once

#include <cstddef>

namespace rs {

// One arena per core (at least two); blocks of 4 MB and more mapped on their own (and unmapped
// when freed); at most 4 MB of free space kept at an arena's top. Page pictures at 96 dpi stay below the
// mapping size, so drawing page after page reuses the same memory.
void TuneAllocatorForServer();

// When the arenas hold at least `at_least` bytes of free memory, gives the free pages of every
// arena back to the system (malloc_trim) and returns the free bytes there were; else returns 0.
// Walks every arena's free lists under their locks; the server's guard thread calls it between
// its rounds.
std::size_t ReleaseFreeMemory(std::size_t at_least);

}  // namespace rs
