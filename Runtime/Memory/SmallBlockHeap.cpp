#include "Runtime/Memory/SmallBlockHeap.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <sys/mman.h>

#if ORVEX_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif

namespace smallblockheap_detail
{
constinit thread_local CacheRef t_Caches[kMaxHeaps] = {};
// Set once the thread's caches went back at its exit: later calls take the shared lists.
constinit thread_local bool t_Exiting = false;

// Heap slots: a thread's CacheRef for slot i is valid while its generation is the one here.
struct RegistryEntry
{
    SmallBlockHeap* heap;
    uint64_t generation;
};
RegistryEntry s_Registry[kMaxHeaps];
std::mutex s_RegistryLock;
uint64_t s_NextGeneration = 1;

// Gives the thread's caches back when the thread ends. Constructed on a thread's first cache.
struct ThreadExitRelease
{
    bool armed = false;
    ~ThreadExitRelease() { SmallBlockHeap::ReleaseThreadCaches(); }
};
thread_local ThreadExitRelease t_ExitRelease;

constexpr size_t kCommitStep = size_t(2) << 20;
constexpr uint32_t kKeptFreeSpans = 32; // unused spans kept resident before memory goes back

#if ORVEX_HEAP_POISONS_FREE_SLOTS
void PoisonSlot(char* slot, size_t bytes) { ASAN_POISON_MEMORY_REGION(slot, bytes); }
#endif
#if ORVEX_ADDRESS_SANITIZER
void UnpoisonBlock(char* slot, size_t size) { ASAN_UNPOISON_MEMORY_REGION(slot, kHeaderArea + size); }
#endif
}

using namespace smallblockheap_detail;

struct alignas(64) ClassList
{
    std::mutex lock;
    Span* partial = nullptr; // spans with free or uncarved slots
};

struct SmallBlockHeap::Internals
{
    ClassList classes[kClassCount];
    std::mutex pageLock;
    Span* freeSpans = nullptr;
    uint32_t freeSpanCount = 0;
    size_t nextSpan = 0;
    size_t committedSpans = 0;
    std::mutex cacheLock;
    ThreadCache* caches = nullptr;
    // Counts folded in from thread caches (and from threads that have none).
    std::atomic<int64_t> bytes{ 0 };
    std::atomic<int64_t> count{ 0 };
    std::atomic<int64_t> peak{ 0 };
    bool hasSlot = false;
};

namespace smallblockheap_detail
{
void RaisePeak(std::atomic<int64_t>& peak, int64_t value)
{
    int64_t current = peak.load(std::memory_order_relaxed);
    while (value > current && !peak.compare_exchange_weak(current, value, std::memory_order_relaxed))
    {
    }
}

void LinkPartial(ClassList& list, Span* span)
{
    span->prev = nullptr;
    span->next = list.partial;
    if (list.partial != nullptr)
        list.partial->prev = span;
    list.partial = span;
    span->inPartial = 1;
}

void UnlinkPartial(ClassList& list, Span* span)
{
    if (span->prev != nullptr)
        span->prev->next = span->next;
    else
        list.partial = span->next;
    if (span->next != nullptr)
        span->next->prev = span->prev;
    span->prev = span->next = nullptr;
    span->inPartial = 0;
}
}

SmallBlockHeap::SmallBlockHeap(size_t reserveBytes, bool countsBlocks) : m_CountsBlocks(countsBlocks)
{
    void* memory = nullptr;
    if (posix_memalign(&memory, alignof(Internals), sizeof(Internals)) != 0)
        __builtin_trap(); // at start-up, before anything could fail more gracefully
    m_Internals = new (memory) Internals();

    // A smaller range when the system refuses the large one; none at all leaves every
    // request to the caller's other path.
    for (size_t reserve = reserveBytes & ~(kCommitStep - 1); reserve >= kCommitStep; reserve /= 4)
    {
        void* base = mmap(nullptr, reserve, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (base == MAP_FAILED)
            continue;
        // Zeroed pages from the system: spans the heap never reached cost nothing.
        m_Spans = static_cast<Span*>(std::calloc(reserve >> kSpanShift, sizeof(Span)));
        if (m_Spans == nullptr)
        {
            munmap(base, reserve);
            continue;
        }
        m_Base = static_cast<char*>(base);
        m_ReservedBytes = reserve;
        break;
    }

    std::lock_guard<std::mutex> lock(s_RegistryLock);
    m_Generation = s_NextGeneration++;
    for (int i = 0; i < kMaxHeaps; ++i)
        if (s_Registry[i].heap == nullptr)
        {
            s_Registry[i] = RegistryEntry{ this, m_Generation };
            m_Slot = i;
            m_SlotOffset = static_cast<ptrdiff_t>(i * sizeof(CacheRef));
            m_Internals->hasSlot = true;
            break;
        }
    // Without a slot no thread ever holds a CacheRef with this generation: every call takes
    // the shared lists.
}

SmallBlockHeap::~SmallBlockHeap()
{
    {
        std::lock_guard<std::mutex> lock(s_RegistryLock);
        if (m_Internals->hasSlot)
            s_Registry[m_Slot] = RegistryEntry{ nullptr, 0 };
    }
    const bool live = HoldsLiveBlocks();
    for (ThreadCache* cache = m_Internals->caches; cache != nullptr;)
    {
        ThreadCache* next = cache->next;
        std::free(cache);
        cache = next;
    }
    if (m_Base != nullptr && !live)
    {
#if ORVEX_HEAP_POISONS_FREE_SLOTS
        // The sanitizer's marks outlive the mapping: whatever the system maps here next (a
        // thread's stack and thread-locals, another allocator's pages) would read as freed.
        ASAN_UNPOISON_MEMORY_REGION(m_Base, m_Internals->committedSpans << kSpanShift);
#endif
        munmap(m_Base, m_ReservedBytes);
        std::free(m_Spans);
    }
    m_Internals->~Internals();
    std::free(m_Internals);
}

bool SmallBlockHeap::HoldsLiveBlocks() const
{
    // Slots out of the spans are live blocks or sit in a thread cache; the counts are not
    // used, since a heap that does not count blocks has none.
    int64_t out = 0;
    {
        std::lock_guard<std::mutex> lock(m_Internals->pageLock);
        for (size_t i = 0; i < m_Internals->nextSpan; ++i)
            out += m_Spans[i].live;
    }
    std::lock_guard<std::mutex> lock(m_Internals->cacheLock);
    for (const ThreadCache* cache = m_Internals->caches; cache != nullptr; cache = cache->next)
        for (unsigned c = 1; c < kClassCount; ++c)
            out -= static_cast<int64_t>(kClasses.binCap[c]) - cache->bins[c].room;
    return out != 0;
}

ThreadCache* SmallBlockHeap::CurrentCache()
{
    CacheRef& ref = t_Caches[m_Slot];
    if (ref.generation == m_Generation)
        return ref.cache;
    if (t_Exiting || !m_Internals->hasSlot)
        return nullptr;
    // Whole cache lines of its own: threads' caches made one after the other must not share one.
    void* memory = nullptr;
    if (posix_memalign(&memory, 64, (sizeof(ThreadCache) + 63) & ~size_t(63)) != 0)
        return nullptr;
    std::memset(memory, 0, sizeof(ThreadCache));
    ThreadCache* cache = static_cast<ThreadCache*>(memory);
    for (unsigned c = 1; c < kClassCount; ++c)
        cache->bins[c].room = static_cast<int32_t>(kClasses.binCap[c]);
    cache->base = m_Internals->bytes.load(std::memory_order_relaxed);
    {
        std::lock_guard<std::mutex> lock(m_Internals->cacheLock);
        cache->next = m_Internals->caches;
        if (cache->next != nullptr)
            cache->next->prev = cache;
        m_Internals->caches = cache;
    }
    // A slot that held a destroyed heap's cache is simply taken over: that heap freed it.
    ref = CacheRef{ cache, m_Generation };
    t_ExitRelease.armed = true;
    return cache;
}

void* SmallBlockHeap::AllocateSlow(size_t size, unsigned sizeClass)
{
    if (ThreadCache* cache = CurrentCache())
    {
        Bin& bin = cache->bins[sizeClass];
        if (bin.head == nullptr)
            Refill(cache, sizeClass);
        char* slot = bin.head;
        if (slot == nullptr)
            return nullptr;
        bin.head = LoadLink(slot);
        ++bin.room;
        return Hand(cache, slot, size);
    }
    // No cache (the thread is exiting, or the heap has no slot): one slot from the spans.
    char* slot = nullptr;
    if (Fetch(sizeClass, 1, slot) == 0)
        return nullptr;
    if (m_CountsBlocks)
    {
        const int64_t total = m_Internals->bytes.fetch_add(static_cast<int64_t>(size), std::memory_order_relaxed) + static_cast<int64_t>(size);
        m_Internals->count.fetch_add(1, std::memory_order_relaxed);
        RaisePeak(m_Internals->peak, total);
    }
    return Open(slot, size);
}

void SmallBlockHeap::FreeSlow(char* slot, unsigned sizeClass, size_t size)
{
    if (m_CountsBlocks)
    {
        m_Internals->bytes.fetch_sub(static_cast<int64_t>(size), std::memory_order_relaxed);
        m_Internals->count.fetch_sub(1, std::memory_order_relaxed);
    }
    StoreLink(slot, nullptr);
    Return(sizeClass, slot);
}

bool SmallBlockHeap::TryResize(void* p, size_t size)
{
    char* slot = SlotOf(p);
    if (slot == nullptr || size == 0 || size > kMaxBlockSize)
        return false;
    if (ClassOf(size) != SpanOf(slot).SizeClass())
        return false;
    const int64_t old = static_cast<int64_t>(LoadHeader(slot) >> 1);
    UnpoisonBlock(slot, size);
    StoreHeader(slot, (static_cast<uint64_t>(size) << 1) | 1u);
    // Straight into the heap's totals: resizes are not counted in the caches' bounded words.
    const int64_t delta = static_cast<int64_t>(size) - old;
    if (m_CountsBlocks)
        RaisePeak(m_Internals->peak, m_Internals->bytes.fetch_add(delta, std::memory_order_relaxed) + delta);
    return true;
}

void SmallBlockHeap::Fold(ThreadCache* cache)
{
    if (cache->grew)
        cache->TakePeak();
    const int64_t word = cache->live.load(std::memory_order_relaxed);
    const int64_t bytes = ThreadCache::BytesOf(word);
    const int64_t total = m_Internals->bytes.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    m_Internals->count.fetch_add(ThreadCache::CountOf(word), std::memory_order_relaxed);
    cache->live.store(0, std::memory_order_relaxed);
    cache->base = total;
    RaisePeak(m_Internals->peak, total);
}

void SmallBlockHeap::Refill(ThreadCache* cache, unsigned sizeClass)
{
    Bin& bin = cache->bins[sizeClass];
    char* first = nullptr;
    bin.room -= static_cast<int32_t>(Fetch(sizeClass, kClasses.binCap[sizeClass] / 2, first));
    bin.head = first;
    Fold(cache);
}

void SmallBlockHeap::FlushBin(ThreadCache* cache, unsigned sizeClass)
{
    // The most recently freed half stays: it is the part most likely still in the cache.
    Bin& bin = cache->bins[sizeClass];
    const uint32_t keep = kClasses.binCap[sizeClass] / 2;
    char* last = bin.head;
    for (uint32_t i = 1; i < keep; ++i)
        last = LoadLink(last);
    char* rest = LoadLink(last);
    StoreLink(last, nullptr);
    bin.room = static_cast<int32_t>(kClasses.binCap[sizeClass] - keep);
    Return(sizeClass, rest);
    Fold(cache);
}

uint32_t SmallBlockHeap::Fetch(unsigned sizeClass, uint32_t want, char*& first)
{
    ClassList& list = m_Internals->classes[sizeClass];
    const uint32_t slotSize = kClasses.slotSize[sizeClass];
    const uint32_t capacity = kClasses.capacity[sizeClass];
    uint32_t got = 0;
    char* last = nullptr;
    first = nullptr;
    std::lock_guard<std::mutex> lock(list.lock);
    while (got < want)
    {
        Span* span = list.partial;
        if (span == nullptr)
        {
            span = NewSpan(sizeClass);
            if (span == nullptr)
                break;
            LinkPartial(list, span);
        }
        char* taken = nullptr;
        while (got < want && (taken = span->freeList) != nullptr)
        {
            span->freeList = LoadLink(taken);
            if (last != nullptr)
                StoreLink(last, taken);
            else
                first = taken;
            last = taken;
            ++span->live;
            ++got;
        }
        uint32_t carved = span->Carved();
        char* base = SpanBase(*span);
        while (got < want && carved < capacity)
        {
            taken = base + static_cast<size_t>(carved) * slotSize;
            StoreHeader(taken, 0); // the memory may still hold an earlier class's blocks
            if (last != nullptr)
                StoreLink(last, taken);
            else
                first = taken;
            last = taken;
            ++carved;
            ++span->live;
            ++got;
        }
        span->SetShape(sizeClass, carved);
        if (span->freeList == nullptr && carved == capacity)
            UnlinkPartial(list, span);
    }
    if (last != nullptr)
        StoreLink(last, nullptr);
    return got;
}

void SmallBlockHeap::Return(unsigned sizeClass, char* first)
{
    ClassList& list = m_Internals->classes[sizeClass];
    Span* released = nullptr;
    {
        std::lock_guard<std::mutex> lock(list.lock);
        for (char* slot = first; slot != nullptr;)
        {
            char* next = LoadLink(slot);
            Span& span = SpanOf(slot);
            StoreLink(slot, span.freeList);
            span.freeList = slot;
            --span.live;
            if (!span.inPartial)
                LinkPartial(list, &span);
            // An emptied span goes back to the page heap unless it is the class's only one.
            if (span.live == 0 && (span.prev != nullptr || span.next != nullptr))
            {
                UnlinkPartial(list, &span);
                span.next = released;
                released = &span;
            }
            slot = next;
        }
    }
    while (released != nullptr)
    {
        Span* next = released->next;
        ReleaseSpan(released);
        released = next;
    }
}

Span* SmallBlockHeap::NewSpan(unsigned sizeClass)
{
    Span* span = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_Internals->pageLock);
        if (m_Internals->freeSpans != nullptr)
        {
            span = m_Internals->freeSpans;
            m_Internals->freeSpans = span->next;
            --m_Internals->freeSpanCount;
        }
        else if (m_Internals->nextSpan < (m_ReservedBytes >> kSpanShift))
        {
            if (m_Internals->nextSpan == m_Internals->committedSpans)
            {
                char* start = m_Base + (m_Internals->committedSpans << kSpanShift);
                if (mprotect(start, kCommitStep, PROT_READ | PROT_WRITE) != 0)
                    return nullptr;
                m_Internals->committedSpans += kCommitStep >> kSpanShift;
            }
            span = &m_Spans[m_Internals->nextSpan++];
        }
    }
    if (span == nullptr)
        return nullptr;
    span->live = 0;
    span->inPartial = 0;
    span->freeList = nullptr;
    span->prev = span->next = nullptr;
    PoisonSlot(SpanBase(*span), kSpanSize);
    span->SetShape(sizeClass, 0);
    return span;
}

void SmallBlockHeap::ReleaseSpan(Span* span)
{
    span->SetShape(0, 0);
    span->freeList = nullptr;
    std::lock_guard<std::mutex> lock(m_Internals->pageLock);
    span->next = m_Internals->freeSpans;
    m_Internals->freeSpans = span;
    // Beyond a few spans kept for the next class that grows, the pages go back to the system
    // (the mapping stays: the span is reused as fresh zeroed memory).
    if (++m_Internals->freeSpanCount > kKeptFreeSpans)
        madvise(SpanBase(*span), kSpanSize, MADV_DONTNEED);
}

void SmallBlockHeap::ReleaseUnusedMemory()
{
    std::lock_guard<std::mutex> lock(m_Internals->pageLock);
    for (Span* span = m_Internals->freeSpans; span != nullptr; span = span->next)
        madvise(SpanBase(*span), kSpanSize, MADV_DONTNEED);
}

void SmallBlockHeap::ReleaseCache(ThreadCache* cache)
{
    for (unsigned c = 1; c < kClassCount; ++c)
        if (cache->bins[c].head != nullptr)
            Return(c, cache->bins[c].head);
    Fold(cache);
    RaisePeak(m_Internals->peak, cache->peak.load(std::memory_order_relaxed));
    {
        std::lock_guard<std::mutex> lock(m_Internals->cacheLock);
        if (cache->prev != nullptr)
            cache->prev->next = cache->next;
        else
            m_Internals->caches = cache->next;
        if (cache->next != nullptr)
            cache->next->prev = cache->prev;
    }
    std::free(cache);
}

void SmallBlockHeap::ReleaseThreadCaches()
{
    t_Exiting = true;
    std::lock_guard<std::mutex> lock(s_RegistryLock);
    for (int i = 0; i < kMaxHeaps; ++i)
    {
        CacheRef& ref = t_Caches[i];
        if (ref.cache != nullptr && s_Registry[i].heap != nullptr && s_Registry[i].generation == ref.generation)
            s_Registry[i].heap->ReleaseCache(ref.cache);
        ref = CacheRef{ nullptr, 0 };
    }
}

SmallBlockHeap::Totals SmallBlockHeap::GetTotals() const
{
    Totals totals;
    std::lock_guard<std::mutex> lock(m_Internals->cacheLock);
    totals.bytes = m_Internals->bytes.load(std::memory_order_relaxed);
    totals.count = m_Internals->count.load(std::memory_order_relaxed);
    totals.peak = m_Internals->peak.load(std::memory_order_relaxed);
    for (const ThreadCache* cache = m_Internals->caches; cache != nullptr; cache = cache->next)
    {
        const int64_t word = cache->live.load(std::memory_order_relaxed);
        totals.bytes += ThreadCache::BytesOf(word);
        totals.count += ThreadCache::CountOf(word);
        const int64_t peak = cache->peak.load(std::memory_order_relaxed);
        if (peak > totals.peak)
            totals.peak = peak;
    }
    if (totals.bytes > totals.peak)
        totals.peak = totals.bytes;
    return totals;
}

size_t SmallBlockHeap::GetCommittedBytes() const
{
    std::lock_guard<std::mutex> lock(m_Internals->pageLock);
    return m_Internals->committedSpans << kSpanShift;
}
