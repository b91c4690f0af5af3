#pragma once

// Gives the heap's free pages back to the system (where the C library can).
// After a large load the freed buffers otherwise stay resident in the heap's
// arenas (one per worker thread) until something asks for them again.
void trimHeap();
