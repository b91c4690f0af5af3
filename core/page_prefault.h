#pragma once

#include <cstddef>

// Maps the pages of a fresh, large buffer before it is written, on a thread
// of its own, and returns at once. The first write to each page of a fresh
// buffer costs a page fault in the kernel (a large reply body is thousands of
// them); done ahead on another core, the thread that fills the buffer then
// only copies. Nothing in the buffer is read or changed, so the buffer may be
// written, or even freed, while this runs: pages no longer mapped are
// skipped. Where the system has no way to do this it does nothing.
void prefaultPagesAhead(void *data, std::size_t bytes);
