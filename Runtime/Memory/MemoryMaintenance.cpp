#include "Runtime/Memory/MemoryMaintenance.h"

#include <malloc.h>

void ReleaseUnusedPooledMemory()
{
    // The default heaps' blocks are the system heap's: its free pages are what is left unused.
    malloc_trim(0);
}
