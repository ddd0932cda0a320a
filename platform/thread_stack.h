// The stack of the calling thread: giving back the pages below the current frame.
//
// A thread that blocks for a long time after deep calls (a report run waiting for the answers of
// a dialog page, say) keeps every stack page it ever touched resident. Giving back the pages
// below its current frame leaves it holding only the frames in use; a later deeper call simply
// gets fresh zero pages. The C library does the same for the stacks of threads that end.
#pragma once

#include <cstddef>

namespace rs {

// Returns the number of bytes given back (0 when the stack's bounds cannot be learnt).
size_t ReleaseUnusedStack();

// Resident bytes of the calling thread's stack below the current frame (for tests and figures).
size_t ResidentStackBelowFrame();

}  // namespace rs
