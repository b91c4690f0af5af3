#pragma once

#include <cstddef>

// Asks for huge pages on the whole 2 MiB blocks inside [data, data + bytes).
// Large fresh buffers (a big reply's reader buffers, the item array of a large
// list) otherwise cost a page fault every 4 KiB while they are first filled.
// Only advice: where the system has none, nothing changes.
void adviseHugePages(const void *data, std::size_t bytes);

// Gives the heap's free pages back to the system (where the C library can).
void trimHeap();
