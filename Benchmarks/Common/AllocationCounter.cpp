#include "Benchmarks/Common/AllocationCounter.h"

#include <cstddef>
#include <cstdint>
#include <new>

namespace
{
// Per thread, so that the workers and the service threads of a program do not count in the
// main thread's frames; constant-initialised, so usable from the first allocation on.
thread_local bool t_Counting = false;
thread_local int64_t t_Count = 0;
bool g_Linked = false;

inline void Count()
{
    g_Linked = true;
    if (t_Counting)
        ++t_Count;
}
} // namespace

namespace allocationcounter
{
bool Linked()
{
    // Any allocation through a wrapped call marks the link (a program has made many by the
    // time it asks).
    return g_Linked;
}
// Out of line so that a debugger can stop here and then break on the __wrap_ functions of the
// counting thread to see what allocates (docs/frame-allocation-count.md).
[[gnu::noinline]] void Start()
{
    t_Count = 0;
    t_Counting = true;
}
int64_t Stop()
{
    t_Counting = false;
    return t_Count;
}
} // namespace allocationcounter

// The linker sends the program's calls of these symbols to the __wrap_ forms and the
// __real_ forms to the engine's definitions (mangled names: new and new[], plain, nothrow,
// aligned and aligned nothrow; the memory manager's general path).
extern "C" {
void* __real__Znwm(size_t);
void* __real__Znam(size_t);
void* __real__ZnwmRKSt9nothrow_t(size_t, const std::nothrow_t&) noexcept;
void* __real__ZnamRKSt9nothrow_t(size_t, const std::nothrow_t&) noexcept;
void* __real__ZnwmSt11align_val_t(size_t, std::align_val_t);
void* __real__ZnamSt11align_val_t(size_t, std::align_val_t);
void* __real__ZnwmSt11align_val_tRKSt9nothrow_t(size_t, std::align_val_t, const std::nothrow_t&) noexcept;
void* __real__ZnamSt11align_val_tRKSt9nothrow_t(size_t, std::align_val_t, const std::nothrow_t&) noexcept;
void* __real__ZN20memorymanager_detail23AllocateMemoryOutOfLineEmmijPKci(size_t, size_t, int, uint32_t, const char*, int);

void* __wrap__Znwm(size_t size)
{
    Count();
    return __real__Znwm(size);
}
void* __wrap__Znam(size_t size)
{
    Count();
    return __real__Znam(size);
}
void* __wrap__ZnwmRKSt9nothrow_t(size_t size, const std::nothrow_t& tag) noexcept
{
    Count();
    return __real__ZnwmRKSt9nothrow_t(size, tag);
}
void* __wrap__ZnamRKSt9nothrow_t(size_t size, const std::nothrow_t& tag) noexcept
{
    Count();
    return __real__ZnamRKSt9nothrow_t(size, tag);
}
void* __wrap__ZnwmSt11align_val_t(size_t size, std::align_val_t align)
{
    Count();
    return __real__ZnwmSt11align_val_t(size, align);
}
void* __wrap__ZnamSt11align_val_t(size_t size, std::align_val_t align)
{
    Count();
    return __real__ZnamSt11align_val_t(size, align);
}
void* __wrap__ZnwmSt11align_val_tRKSt9nothrow_t(size_t size, std::align_val_t align, const std::nothrow_t& tag) noexcept
{
    Count();
    return __real__ZnwmSt11align_val_tRKSt9nothrow_t(size, align, tag);
}
void* __wrap__ZnamSt11align_val_tRKSt9nothrow_t(size_t size, std::align_val_t align, const std::nothrow_t& tag) noexcept
{
    Count();
    return __real__ZnamSt11align_val_tRKSt9nothrow_t(size, align, tag);
}
void* __wrap__ZN20memorymanager_detail23AllocateMemoryOutOfLineEmmijPKci(size_t size, size_t alignment, int label, uint32_t options, const char* file,
                                                                          int line)
{
    Count();
    return __real__ZN20memorymanager_detail23AllocateMemoryOutOfLineEmmijPKci(size, alignment, label, options, file, line);
}
}
