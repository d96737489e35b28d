// Small blocks for the heap allocators: 16-byte aligned blocks of up to 16,368 bytes, carved
// in 43 size classes from an address range the heap reserves for itself, with a cache per
// thread and per heap. Ownership is a range test plus the block's own header, so the heap
// answers "is this the start of a live block of mine?" exactly for any pointer, without a
// lock and without reading memory outside its range. Thread-safe; a block may be freed on any
// thread. Stands on mmap and the system heap only. Design: docs/default-heap.md.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// Whether the address sanitizer is on: GCC says so with __SANITIZE_ADDRESS__, clang 14 only
// through __has_feature. Either way a block handed out is made wholly addressable again: the
// sanitizer's marks of an earlier use of the slot (the cookie of an array with a destructor)
// would otherwise be reported as an overflow by the next owner.
#if defined(__SANITIZE_ADDRESS__)
#define ORVEX_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVEX_ADDRESS_SANITIZER 1
#endif
#endif
#if !defined(ORVEX_ADDRESS_SANITIZER)
#define ORVEX_ADDRESS_SANITIZER 0
#endif
// Free slots and the bytes past a block are poisoned, so that a use after free or a read past
// the end of a block inside this heap is reported as it would be for the system heap.
#if ORVEX_ADDRESS_SANITIZER
#define ORVEX_HEAP_POISONS_FREE_SLOTS 1
#else
#define ORVEX_HEAP_POISONS_FREE_SLOTS 0
#endif

namespace smallblockheap_detail
{
constexpr size_t kSpanShift = 16;
constexpr size_t kSpanSize = size_t(1) << kSpanShift;
// In front of every block: a word that holds the free-list link while the slot is free and
// the allocation header's padding (0xAA fill, length 8) while it is in use, then the 8-byte
// allocation header itself (requested size << 1 | 1), which is 0 while the slot is free.
constexpr size_t kHeaderArea = 16;
constexpr int kClassCount = 44; // class 0 is "no class" (a span that holds no blocks)
constexpr size_t kMaxSlot = 16384;

constexpr uint32_t SlotSizeOf(int c)
{
    if (c <= 0)
        return 0;
    if (c <= 15)
        return static_cast<uint32_t>(16 + 16 * c); // 32 .. 256
    if (c <= 23)
        return static_cast<uint32_t>(256 + 32 * (c - 15)); // 288 .. 512
    if (c <= 27)
        return static_cast<uint32_t>(512 + 128 * (c - 23)); // 640 .. 1024
    const int k = 10 + (c - 28) / 4; // four classes per doubling up to 16 KiB
    return static_cast<uint32_t>((5 + (c - 28) % 4) << (k - 2));
}

struct ClassTables
{
    uint32_t slotSize[kClassCount];
    uint32_t magic[kClassCount];    // ceil(2^32 / slot size): offset / slot size by a multiply
    uint32_t capacity[kClassCount]; // slots per span
    uint32_t binCap[kClassCount];   // blocks a thread cache keeps before giving half back
    uint8_t smallClassOf[65];       // by ceil((size + 16) / 16) for slots up to 1,024 bytes
    constexpr ClassTables() : slotSize{}, magic{}, capacity{}, binCap{}, smallClassOf{}
    {
        for (int c = 1; c < kClassCount; ++c)
        {
            const uint32_t slot = SlotSizeOf(c);
            slotSize[c] = slot;
            magic[c] = static_cast<uint32_t>(((uint64_t(1) << 32) + slot - 1) / slot);
            capacity[c] = static_cast<uint32_t>(kSpanSize / slot);
            const uint32_t cap = 32768 / slot;
            binCap[c] = cap < 8 ? 8 : (cap > 128 ? 128 : cap);
        }
        for (int j = 0; j <= 64; ++j)
        {
            int c = 1;
            while (SlotSizeOf(c) < static_cast<uint32_t>(16 * j))
                ++c;
            smallClassOf[j] = static_cast<uint8_t>(c);
        }
    }
};
inline constexpr ClassTables kClasses;
static_assert(SlotSizeOf(kClassCount - 1) == kMaxSlot, "the last class ends at 16 KiB");

// The class whose slots hold size bytes and the header area; size is 1 .. kMaxSlot - 16.
inline unsigned ClassOf(size_t size)
{
    const size_t needed = size + kHeaderArea;
    if (needed <= 1024)
        return kClasses.smallClassOf[(needed + 15) >> 4];
    const unsigned k = 63u - static_cast<unsigned>(__builtin_clzll(needed - 1));
    return 28u + (k - 10u) * 4u + static_cast<unsigned>(((needed - 1) >> (k - 2)) & 3u);
}

struct ThreadCache;
// One per heap slot and thread: the cache is valid while the generation matches the heap's.
struct CacheRef
{
    ThreadCache* cache;
    uint64_t generation;
};
constexpr int kMaxHeaps = 64;
extern constinit thread_local CacheRef t_Caches[kMaxHeaps];

struct Bin
{
    char* head;
    // Blocks the bin may still take before it gives half back (its cap less what it holds):
    // a free counts it down and tests the sign, nothing else.
    int32_t room;
    uint32_t pad;
};

// Written only by its thread; read by the statistics with relaxed loads.
struct ThreadCache
{
    Bin bins[kClassCount];
    // This thread's change to the live blocks since it last folded it into the heap's
    // totals: bytes << 24 plus the count, one word so that a block costs one add. Every
    // refill and flush folds, which keeps the change far inside both fields (it is bounded
    // by what the bins can hold).
    std::atomic<int64_t> live;
    std::atomic<int64_t> peak; // the highest total this thread saw
    int64_t base;              // the heap's folded bytes when this thread last folded
    bool grew;                 // bytes rose since the peak was last taken
    ThreadCache* prev;
    ThreadCache* next;

    static constexpr int kCountBits = 24;
    static int64_t CountOf(int64_t word) { return static_cast<int64_t>(static_cast<uint64_t>(word) << (64 - kCountBits)) >> (64 - kCountBits); }
    static int64_t BytesOf(int64_t word) { return (word - CountOf(word)) >> kCountBits; }

    void Add(int64_t size)
    {
        live.store(live.load(std::memory_order_relaxed) + (size << kCountBits) + 1, std::memory_order_relaxed);
        grew = true;
    }
    void Sub(int64_t size)
    {
        // Bytes only rise on allocation, so their peak comes just before they fall.
        if (grew)
            TakePeak();
        live.store(live.load(std::memory_order_relaxed) - (size << kCountBits) - 1, std::memory_order_relaxed);
    }
    void TakePeak()
    {
        grew = false;
        const int64_t total = base + BytesOf(live.load(std::memory_order_relaxed));
        if (total > peak.load(std::memory_order_relaxed))
            peak.store(total, std::memory_order_relaxed);
    }
};

struct Span
{
    // The class (low 16 bits; 0 while the span holds no class, and then nothing is carved)
    // and the slots handed out of the span's fresh memory so far (high 16 bits): one word,
    // so that an ownership test reads both at once and never sees one without the other.
    std::atomic<uint32_t> shape;
    uint16_t live;      // slots out of the span: in use or in a thread cache
    uint16_t inPartial; // in its class's list of spans with slots to give
    char* freeList;     // slots given back to the span
    Span* prev;
    Span* next;

    uint32_t SizeClass() const { return shape.load(std::memory_order_relaxed) & 0xFFFFu; }
    uint32_t Carved() const { return shape.load(std::memory_order_relaxed) >> 16; }
    void SetShape(uint32_t sizeClass, uint32_t carved) { shape.store(sizeClass | (carved << 16), std::memory_order_relaxed); }
};
static_assert(sizeof(Span) == 32, "span records are indexed by a shift");
static_assert(kSpanSize / 32 <= 0xFFFF, "slot counts fit 16 bits");

// The free-list link and the header are read and written through these: the header with
// relaxed atomics, since Contains may read it from any thread, and both without the address
// sanitizer, which sees free slots as poisoned.
#if ORVEX_ADDRESS_SANITIZER
#define ORVEX_HEAP_NO_ASAN __attribute__((no_sanitize("address")))
#else
#define ORVEX_HEAP_NO_ASAN
#endif
ORVEX_HEAP_NO_ASAN inline char* LoadLink(const char* slot) { return *reinterpret_cast<char* const*>(slot); }
ORVEX_HEAP_NO_ASAN inline void StoreLink(char* slot, char* next) { *reinterpret_cast<char**>(slot) = next; }
ORVEX_HEAP_NO_ASAN inline uint64_t LoadHeader(const char* slot)
{
    return __atomic_load_n(reinterpret_cast<const uint64_t*>(slot + 8), __ATOMIC_RELAXED);
}
ORVEX_HEAP_NO_ASAN inline void StoreHeader(char* slot, uint64_t header)
{
    __atomic_store_n(reinterpret_cast<uint64_t*>(slot + 8), header, __ATOMIC_RELAXED);
}
#if ORVEX_HEAP_POISONS_FREE_SLOTS
void PoisonSlot(char* slot, size_t bytes);
#else
inline void PoisonSlot(char*, size_t) {}
#endif
#if ORVEX_ADDRESS_SANITIZER
void UnpoisonBlock(char* slot, size_t size);
#else
inline void UnpoisonBlock(char*, size_t) {}
#endif
} // namespace smallblockheap_detail

class SmallBlockHeap
{
public:
    static constexpr size_t kMaxBlockSize = smallblockheap_detail::kMaxSlot - smallblockheap_detail::kHeaderArea;
    static constexpr size_t kDefaultReserve = size_t(4) << 30;

    // Reserves reserveBytes of address space (committed 2 MiB at a time as it fills). A heap
    // whose owner reports no statistics (global new and delete) passes countsBlocks false:
    // its blocks then cost no counting at all and GetTotals answers 0.
    explicit SmallBlockHeap(size_t reserveBytes = kDefaultReserve, bool countsBlocks = true);
    // Gives the range back when no block is live any more; otherwise it stays mapped, so
    // that memory still referenced at shutdown remains readable.
    ~SmallBlockHeap();
    SmallBlockHeap(const SmallBlockHeap&) = delete;
    SmallBlockHeap& operator=(const SmallBlockHeap&) = delete;

    // A block of size bytes (1 .. kMaxBlockSize), 16-byte aligned, behind the allocation
    // header; null when the reserved range is used up.
    void* Allocate(size_t size);
    // Whether the fast paths below count the block: as the heap was made, or known in
    // advance by a caller that only ever reaches heaps of one kind (which saves the test).
    enum Counting
    {
        kAsMade,
        kCounted,  // the heap was made with countsBlocks true
        kUncounted // the heap was made with countsBlocks false
    };
    // Allocate when the calling thread's cache has a block of the class ready, else null.
    // Always inline: each is the whole of a fast path that must need no call of its own.
    template<Counting kCounting = kAsMade>
    __attribute__((always_inline)) void* TryAllocateCached(size_t size);
    // Frees p and returns true when it is the start of a live block of this heap; any other
    // pointer is left alone and gives false.
    template<Counting kCounting = kAsMade>
    __attribute__((always_inline)) bool TryFree(void* p);
    bool Contains(const void* p) const { return SlotOf(p) != nullptr; }
    // Sets a live block's size in place when the new size keeps its size class.
    bool TryResize(void* p, size_t size);

    struct Totals
    {
        int64_t bytes = 0; // requested bytes of live blocks
        int64_t count = 0;
        int64_t peak = 0;  // exact on one thread; see docs/default-heap.md for several
    };
    Totals GetTotals() const;
    size_t GetCommittedBytes() const;
    // Gives the memory of every unused span back to the system.
    void ReleaseUnusedMemory();

    // Called by a thread's exit: its caches go back to their heaps.
    static void ReleaseThreadCaches();

private:
    struct Internals;
    bool Counts(Counting counting) const { return counting == kCounted || (counting == kAsMade && __builtin_expect(m_CountsBlocks, 1)); }

    const smallblockheap_detail::CacheRef& CacheRefOf() const
    {
        return *reinterpret_cast<const smallblockheap_detail::CacheRef*>(reinterpret_cast<const char*>(smallblockheap_detail::t_Caches) + m_SlotOffset);
    }
    // The slot of a live block starting at p, or null; with its class and header word.
    char* SlotOf(const void* p, uint32_t& sizeClass, uint64_t& header) const
    {
        using namespace smallblockheap_detail;
        const uintptr_t offset = reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(m_Base);
        if (offset >= m_ReservedBytes)
            return nullptr;
        const uint32_t shape = m_Spans[offset >> kSpanShift].shape.load(std::memory_order_relaxed);
        const uint32_t c = shape & 0xFFFFu;
        const uint32_t inSpan = static_cast<uint32_t>(offset & (kSpanSize - 1));
        const uint32_t index = static_cast<uint32_t>((uint64_t(inSpan) * kClasses.magic[c]) >> 32);
        // A span without a class has nothing carved: the index test refuses every pointer.
        if (inSpan != index * kClasses.slotSize[c] + kHeaderArea || index >= (shape >> 16))
            return nullptr;
        char* slot = static_cast<char*>(const_cast<void*>(p)) - kHeaderArea;
        header = LoadHeader(slot);
        sizeClass = c;
        return (header & 1) != 0 ? slot : nullptr;
    }
    char* SlotOf(const void* p) const
    {
        uint32_t sizeClass;
        uint64_t header;
        return SlotOf(p, sizeClass, header);
    }
    smallblockheap_detail::Span& SpanOf(const char* slot) const
    {
        return m_Spans[static_cast<size_t>(slot - m_Base) >> smallblockheap_detail::kSpanShift];
    }
    char* SpanBase(const smallblockheap_detail::Span& span) const
    {
        return m_Base + (static_cast<size_t>(&span - m_Spans) << smallblockheap_detail::kSpanShift);
    }
    // The block in the slot, behind its allocation header.
    static void* Open(char* slot, size_t size)
    {
        using namespace smallblockheap_detail;
        UnpoisonBlock(slot, size);
        // The allocation header's padding: 4 bytes of 0xAA, then the padding length, 8.
        *reinterpret_cast<uint64_t*>(slot) = (uint64_t(8) << 32) | 0xAAAAAAAAu;
        StoreHeader(slot, (static_cast<uint64_t>(size) << 1) | 1u);
        return slot + kHeaderArea;
    }
    void* Hand(smallblockheap_detail::ThreadCache* cache, char* slot, size_t size, Counting counting = kAsMade)
    {
        if (Counts(counting))
            cache->Add(static_cast<int64_t>(size));
        return Open(slot, size);
    }

    void* AllocateSlow(size_t size, unsigned sizeClass);
    void FreeSlow(char* slot, unsigned sizeClass, size_t size);
    smallblockheap_detail::ThreadCache* CurrentCache();
    void Refill(smallblockheap_detail::ThreadCache* cache, unsigned sizeClass);
    void FlushBin(smallblockheap_detail::ThreadCache* cache, unsigned sizeClass);
    void Fold(smallblockheap_detail::ThreadCache* cache);
    void ReleaseCache(smallblockheap_detail::ThreadCache* cache);
    uint32_t Fetch(unsigned sizeClass, uint32_t want, char*& first);
    void Return(unsigned sizeClass, char* first);
    smallblockheap_detail::Span* NewSpan(unsigned sizeClass);
    void ReleaseSpan(smallblockheap_detail::Span* span);
    bool HoldsLiveBlocks() const;

    // Read on every call; the rest lives in Internals, from the system heap.
    char* m_Base = nullptr;
    size_t m_ReservedBytes = 0;
    smallblockheap_detail::Span* m_Spans = nullptr;
    ptrdiff_t m_SlotOffset = 0; // of this heap's CacheRef in t_Caches
    uint64_t m_Generation = 0;
    int m_Slot = 0;
    bool m_CountsBlocks = true;
    Internals* m_Internals = nullptr;
};

template<SmallBlockHeap::Counting kCounting>
inline void* SmallBlockHeap::TryAllocateCached(size_t size)
{
    using namespace smallblockheap_detail;
    const CacheRef& ref = CacheRefOf();
    if (__builtin_expect(ref.generation == m_Generation, 1))
    {
        Bin& bin = ref.cache->bins[ClassOf(size)];
        if (char* slot = bin.head; __builtin_expect(slot != nullptr, 1))
        {
            bin.head = LoadLink(slot);
            ++bin.room;
            return Hand(ref.cache, slot, size, kCounting);
        }
    }
    return nullptr;
}

inline void* SmallBlockHeap::Allocate(size_t size)
{
    using namespace smallblockheap_detail;
    const unsigned c = ClassOf(size);
    const CacheRef& ref = CacheRefOf();
    if (__builtin_expect(ref.generation == m_Generation, 1))
    {
        Bin& bin = ref.cache->bins[c];
        if (char* slot = bin.head; __builtin_expect(slot != nullptr, 1))
        {
            bin.head = LoadLink(slot);
            ++bin.room;
            return Hand(ref.cache, slot, size);
        }
    }
    return AllocateSlow(size, c);
}

template<SmallBlockHeap::Counting kCounting>
inline bool SmallBlockHeap::TryFree(void* p)
{
    using namespace smallblockheap_detail;
    uint32_t c;
    uint64_t header;
    char* slot = SlotOf(p, c, header);
    if (slot == nullptr)
        return false;
    StoreHeader(slot, 0);
    PoisonSlot(slot, kClasses.slotSize[c]);
    const CacheRef& ref = CacheRefOf();
    if (__builtin_expect(ref.generation == m_Generation, 1))
    {
        ThreadCache* cache = ref.cache;
        Bin& bin = cache->bins[c];
        StoreLink(slot, bin.head);
        bin.head = slot;
        if (Counts(kCounting))
            cache->Sub(static_cast<int64_t>(header >> 1));
        if (__builtin_expect(--bin.room < 0, 0))
            FlushBin(cache, c);
        return true;
    }
    FreeSlow(slot, c, static_cast<size_t>(header >> 1));
    return true;
}
