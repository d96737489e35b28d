// The web request module's objects (requests, handlers, operations, legacy requests) live
// under the web-request memory label, 16-byte aligned: a base that gives a class that
// operator new and delete. Any thread.
#pragma once

#include "Runtime/Memory/MemoryManager.h"

#include <cstddef>

struct WebRequestAllocated
{
    static void* operator new(size_t size) { return AllocateMemory(size, 16, kMemWebRequest, 0, __FILE__, __LINE__); }
    static void operator delete(void* block) { FreeMemory(block, kMemWebRequest); }
};
