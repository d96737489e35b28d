// Counts the heap allocations the calling thread makes while it counts: every form of global
// new and the memory manager's general (out-of-line) path. A program links it with the
// linker's symbol wrapping (orvex_count_allocations in Benchmarks/CMakeLists.txt), so that
// every call from the engine's, the game's and the program's own objects, the standard
// library's templates instantiated in them included, reaches the counter before the engine's
// allocator. Not seen: what shared libraries allocate inside their own code, and the labelled
// heaps' inline path (a small block of a label known at the call taken from the thread's cache).
#pragma once

#include <cstdint>

namespace allocationcounter
{
// True when the program was linked with the wrapping (the counter sees allocations).
bool Linked();
// Starts counting on the calling thread from zero; Stop returns the count since Start.
void Start();
int64_t Stop();
} // namespace allocationcounter
