// The memory manager's entry points called as the engine's optimised code calls them, with the
// label written at the call, for the memory tests: test code is compiled without optimisation,
// where that label is not a constant and every call takes the out-of-line path. Built with the
// test libraries, which keep the optimisation of the libraries they test.
#pragma once

#include <cstddef>

namespace memorytest
{
void* AllocateDefault(size_t size);  // AllocateMemory(size, 16, kMemDefault, ...)
void FreeDefault(void* block);       // FreeMemory(block, kMemDefault)
void FreeTexture(void* block);       // FreeMemory(block, kMemTexture)
}
