// The engine's heap allocator (ALLOC_DEFAULT through AllocateMemory, and global new), and its
// per-thread temporary allocator (TempAlloc through AllocateMemory, and the thread's
// StackAllocator called directly) against glibc malloc, mimalloc and jemalloc: batches of 64
// small blocks of mixed sizes (16 to 512 bytes), freed in reverse order (the way temporary
// data is used) or in a shuffled order (heaps only), on one thread and on 8. Prints the
// peers' time over the engine's per block (above 1: the engine is faster).
//
// mimalloc and jemalloc both export malloc themselves; linked into one program they would
// take over the whole process, glibc's peer and the engine's system heap included. So this
// program defines the malloc family itself, forwarding to glibc's own entry points, and the
// two peers are called only through their own names (mi_malloc, mallocx).
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Memory/StackAllocator.h"
#include "Runtime/Threads/CurrentThread.h"

#include "Benchmarks/Common/RatioReporter.h"

#include <benchmark/benchmark.h>
#include <mimalloc.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

extern "C"
{
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void* __libc_valloc(size_t size);
void* __libc_pvalloc(size_t size);
void __libc_free(void* block);
// jemalloc's non-standard API (jemalloc/jemalloc.h, unprefixed on Debian).
void* mallocx(size_t size, int flags);
void dallocx(void* block, int flags);

void* malloc(size_t size) noexcept { return __libc_malloc(size); }
void* calloc(size_t count, size_t size) noexcept { return __libc_calloc(count, size); }
void* realloc(void* block, size_t size) noexcept { return __libc_realloc(block, size); }
void free(void* block) noexcept { __libc_free(block); }
void* memalign(size_t alignment, size_t size) noexcept { return __libc_memalign(alignment, size); }
void* aligned_alloc(size_t alignment, size_t size) noexcept { return __libc_memalign(alignment, size); }
void* valloc(size_t size) noexcept { return __libc_valloc(size); }
void* pvalloc(size_t size) noexcept { return __libc_pvalloc(size); }
int posix_memalign(void** result, size_t alignment, size_t size) noexcept
{
    void* p = __libc_memalign(alignment, size);
    if (p == nullptr)
        return ENOMEM;
    *result = p;
    return 0;
}
}

namespace memorybench
{
constexpr int kBatch = 64;

// A fixed spread of small sizes, the same for every allocator.
struct Sizes
{
    size_t size[kBatch];
    int shuffled[kBatch];
    Sizes()
    {
        uint32_t x = 12345;
        for (int i = 0; i < kBatch; ++i)
        {
            x = x * 1664525u + 1013904223u;
            size[i] = 16 + (x >> 8) % 497;
            shuffled[i] = i;
        }
        for (int i = kBatch - 1; i > 0; --i)
        {
            x = x * 1664525u + 1013904223u;
            const int j = static_cast<int>((x >> 8) % static_cast<uint32_t>(i + 1));
            std::swap(shuffled[i], shuffled[j]);
        }
    }
};
const Sizes s_Sizes;

struct Glibc
{
    static void* Allocate(size_t size) { return __libc_malloc(size); }
    static void Free(void* p) { __libc_free(p); }
};
struct Mimalloc
{
    static void* Allocate(size_t size) { return mi_malloc(size); }
    static void Free(void* p) { mi_free(p); }
};
struct Jemalloc
{
    static void* Allocate(size_t size) { return mallocx(size, 0); }
    static void Free(void* p) { dallocx(p, 0); }
};
struct EngineHeap
{
    static void* Allocate(size_t size) { return AllocateMemory(size, 16, kMemDefault, 0, "", 0); }
    static void Free(void* p) { FreeMemory(p, kMemDefault); }
};
// Global new and delete, which the engine routes through the manager (label NewDelete).
struct EngineNew
{
    static void* Allocate(size_t size) { return ::operator new(size); }
    static void Free(void* p) { ::operator delete(p); }
};
// The calling thread's StackAllocator itself, without the labelled entry point.
struct EngineStackDirect
{
    static void* Allocate(size_t size) { return TLSAllocator<StackAllocator>::GetCurrentStack()->Allocate(size, 16); }
    static void Free(void* p) { TLSAllocator<StackAllocator>::GetCurrentStack()->TryDeallocate(p); }
};
struct EngineTemp
{
    static void* Allocate(size_t size) { return AllocateMemory(size, 16, kMemTempAlloc, 0, "", 0); }
    static void Free(void* p) { FreeMemory(p, kMemTempAlloc); }
};

// Benchmark threads are not engine threads: give each one its temporary stack for the run,
// as the engine's thread entry does.
class ThreadSetup
{
public:
    explicit ThreadSetup(const benchmark::State& state) : m_Owns(!CurrentThreadIsMainThread())
    {
        (void)state;
        if (m_Owns)
            GetMemoryManager().ThreadInitialize(262144);
    }
    ~ThreadSetup()
    {
        if (m_Owns)
            GetMemoryManager().ThreadCleanup();
    }

private:
    bool m_Owns;
};

template<class A>
void Lifo(benchmark::State& state)
{
    ThreadSetup setup(state);
    void* blocks[kBatch];
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
        {
            blocks[i] = A::Allocate(s_Sizes.size[i]);
            *static_cast<char*>(blocks[i]) = 1;
        }
        benchmark::DoNotOptimize(blocks);
        for (int i = kBatch - 1; i >= 0; --i)
            A::Free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

template<class A>
void Shuffled(benchmark::State& state)
{
    ThreadSetup setup(state);
    void* blocks[kBatch];
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
        {
            blocks[i] = A::Allocate(s_Sizes.size[i]);
            *static_cast<char*>(blocks[i]) = 1;
        }
        benchmark::DoNotOptimize(blocks);
        for (int i = 0; i < kBatch; ++i)
            A::Free(blocks[s_Sizes.shuffled[i]]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

#define MEMORY_BENCH(pattern, allocator, name)                                                              \
    BENCHMARK(pattern<allocator>)->Name(#pattern "/" name)->Threads(1)->UseRealTime();                      \
    BENCHMARK(pattern<allocator>)->Name(#pattern "/" name)->Threads(8)->UseRealTime()

MEMORY_BENCH(Lifo, EngineTemp, "EngineTemp");
MEMORY_BENCH(Lifo, EngineStackDirect, "EngineStackDirect");
MEMORY_BENCH(Lifo, EngineHeap, "EngineHeap");
MEMORY_BENCH(Lifo, EngineNew, "EngineNew");
MEMORY_BENCH(Lifo, Glibc, "glibc");
MEMORY_BENCH(Lifo, Mimalloc, "mimalloc");
MEMORY_BENCH(Lifo, Jemalloc, "jemalloc");
MEMORY_BENCH(Shuffled, EngineHeap, "EngineHeap");
MEMORY_BENCH(Shuffled, EngineNew, "EngineNew");
MEMORY_BENCH(Shuffled, Glibc, "glibc");
MEMORY_BENCH(Shuffled, Mimalloc, "mimalloc");
MEMORY_BENCH(Shuffled, Jemalloc, "jemalloc");

// Keeps every run's time per block so that the ratios can be printed at the end.
void PrintRatios(const RatioReporter& reporter)
{
    std::printf("\nPeer time / engine time per batch (above 1: the engine is faster):\n");
    std::printf("%-34s %10s %10s %10s\n", "engine allocator", "vs glibc", "vs mimalloc", "vs jemalloc");
    struct Row { const char* pattern; const char* engine; };
    for (const Row& row : { Row{ "Lifo", "EngineTemp" }, Row{ "Lifo", "EngineStackDirect" }, Row{ "Lifo", "EngineHeap" }, Row{ "Shuffled", "EngineHeap" },
                            Row{ "Lifo", "EngineNew" }, Row{ "Shuffled", "EngineNew" } })
        for (const char* threads : { "1", "8" })
        {
            const std::string suffix = std::string("/real_time/threads:") + threads;
            const std::string base = std::string(row.pattern) + "/";
            const double engine = reporter.PerThreadTime(base + row.engine + suffix);
            const double glibc = reporter.PerThreadTime(base + "glibc" + suffix);
            const double mi = reporter.PerThreadTime(base + "mimalloc" + suffix);
            const double je = reporter.PerThreadTime(base + "jemalloc" + suffix);
            if (engine <= 0 || glibc <= 0 || mi <= 0 || je <= 0)
                continue;
            const std::string label = base + row.engine + " x" + threads;
            std::printf("%-34s %10.2f %10.2f %10.2f\n", label.c_str(), glibc / engine, mi / engine, je / engine);
        }
}
} // namespace memorybench

int main(int argc, char** argv)
{
    // mimalloc also defines the __libc_malloc family; the link puts glibc first so that the
    // forwarding above reaches glibc. Refuse to report numbers if it does not.
    void* probe = __libc_malloc(64);
    const bool glibcHeap = !mi_is_in_heap_region(probe);
    __libc_free(probe);
    if (!glibcHeap)
    {
        std::fprintf(stderr, "glibc's malloc is not the one linked: the peers took over the heap\n");
        return 1;
    }
    return RunBenchmarkProgram(argc, argv, memorybench::PrintRatios);
}
