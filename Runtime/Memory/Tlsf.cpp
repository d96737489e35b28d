/*
 * Serves allocations from one fixed area by keeping its free blocks in lists by size class, with
 * bitmaps telling which lists are filled, so a fit is found by bit scans and not by a walk. A
 * request is rounded by AdjustRequest, LocateFree takes a large enough block off its list, and
 * PrepareUsed cuts off the surplus and marks the block used. Free goes the other way: it marks the
 * block, merges it with free neighbours and lists the result. Between public calls no two free
 * blocks are adjacent. A block's list follows from its size, so a block must leave its list before
 * its size changes.
 */
#include "Runtime/Memory/Tlsf.h"

#include <cstdio>
#include <cstring>

namespace tlsf
{
namespace detail
{
constexpr int kSlCountLog2 = 5;
constexpr int kSlCount = 1 << kSlCountLog2;
constexpr int kAlignLog2 = 3;
constexpr size_t kAlign = size_t(1) << kAlignLog2;
constexpr int kFlShift = kSlCountLog2 + kAlignLog2; // 8: sizes below 256 are linear
constexpr int kFlCount = 32 - kFlShift + 1;         // 25
constexpr size_t kSmallBlock = size_t(1) << kFlShift;
// A free block needs 16 payload bytes for its two list links and 8 more at the end for the next
// block's prevPhys.
constexpr size_t kBlockMin = 24;
constexpr size_t kBlockMax = size_t(1) << 32;

// Block sizes are multiples of 8, so the low bits of the size word are spare and carry the flags.
// Read sizes through SizeOf, which masks them off.
constexpr size_t kFreeBit = 1;
constexpr size_t kPrevFreeBit = 2;

// A block: the previous physical block's address (valid only while that block is free; it
// occupies the last word of the previous block's payload), the size word, and, while free,
// the free-list links inside the payload. The payload starts right after the size word.
struct Block
{
    Block* prevPhys;
    size_t size;
    Block* nextFree;
    Block* prevFree;
};
// Covers prevPhys and size. The cost per block is still only 8 bytes, because prevPhys overlaps
// the previous block's payload.
constexpr size_t kPayloadOffset = 16;
}

using namespace detail;

// Bit sl of slBitmap[fl] is set exactly while blocks[fl][sl] has a head, and bit fl of flBitmap
// exactly while slBitmap[fl] is not 0. RemoveFree and InsertFree keep this; a stale bit would send
// SearchSuitable to an empty list.
struct Control
{
    uint32_t flBitmap;
    uint32_t slBitmap[kFlCount];
    Block* blocks[kFlCount][kSlCount];
    Block* first;
};
// With 8-byte pointers the structure takes 6512 bytes, which leaves 16 of the 6528 unused; the
// last 8 of them hold that link word.
static_assert(sizeof(Control) + 8 <= kControlSize, "the first block's link word lies in the control padding");
static_assert(kMinPoolSize == kControlSize + 2 * kBlockOverhead + kBlockMin + 8, "smallest pool holds one minimum block");

namespace detail
{
inline int Fls(size_t v) { return v == 0 ? -1 : 63 - __builtin_clzll(v); }
inline int Ffs(uint32_t v) { return v == 0 ? -1 : __builtin_ctz(v); }

inline size_t SizeOf(const Block* b) { return b->size & ~(kFreeBit | kPrevFreeBit); }
inline void SetSize(Block* b, size_t s) { b->size = s | (b->size & (kFreeBit | kPrevFreeBit)); }
inline bool IsFree(const Block* b) { return (b->size & kFreeBit) != 0; }
inline bool IsPrevFree(const Block* b) { return (b->size & kPrevFreeBit) != 0; }
inline bool IsLast(const Block* b) { return SizeOf(b) == 0; }
inline void* Payload(const Block* b) { return reinterpret_cast<char*>(const_cast<Block*>(b)) + kPayloadOffset; }
inline Block* FromPayload(const void* p) { return reinterpret_cast<Block*>(const_cast<char*>(static_cast<const char*>(p)) - kPayloadOffset); }
// Steps back 8 bytes from the payload's end because the next block begins with its prevPhys, which
// lies there. Must not be called on the size-0 block that ends the pool.
inline Block* NextPhys(const Block* b) { return reinterpret_cast<Block*>(static_cast<char*>(Payload(b)) + SizeOf(b) - kBlockOverhead); }

inline void LinkNext(Block* b)
{
    NextPhys(b)->prevPhys = b;
}
// The free state is stored twice, in the block and as a flag in its successor, so that a later
// Free of the successor can find this block. Writing prevPhys overwrites the last payload word, so
// the contents must no longer be needed.
inline void MarkFree(Block* b)
{
    Block* next = NextPhys(b);
    next->prevPhys = b;
    next->size |= kPrevFreeBit;
    b->size |= kFreeBit;
}
inline void MarkUsed(Block* b)
{
    NextPhys(b)->size &= ~kPrevFreeBit;
    b->size &= ~kFreeBit;
}

// The alignment must be a power of two, or the mask is wrong.
inline size_t AlignUp(size_t v, size_t a) { return (v + (a - 1)) & ~(a - 1); }
inline uintptr_t AlignUpPtr(uintptr_t v, size_t a) { return (v + (a - 1)) & ~static_cast<uintptr_t>(a - 1); }

// Gives the list a block of this size belongs to. Below 256 the classes are 8 bytes wide; above,
// each power of two is cut into 32 parts. For 1000 the top bit is 9, 1000 >> 4 is 62, so sl is 62
// ^ 32 = 30 and fl is 9 - 7 = 2, the class of 992 to 1007.
void MappingInsert(size_t size, int& fl, int& sl)
{
    if (size < kSmallBlock)
    {
        fl = 0;
        sl = static_cast<int>(size / (kSmallBlock / kSlCount));
    }
    else
    {
        const int f = Fls(size);
        sl = static_cast<int>(size >> (f - kSlCountLog2)) ^ kSlCount;
        fl = f - (kFlShift - 1);
    }
}

// Rounds up to the next class start, so that any block in the list found is large enough and none
// has to be measured. 1000 becomes 1015 and maps to fl 2, sl 31, which starts at 1008; the list of
// 992 to 1007 could hold a block that is too small.
void MappingSearch(size_t size, int& fl, int& sl)
{
    if (size >= kSmallBlock)
        size += (size_t(1) << (Fls(size) - kSlCountLog2)) - 1;
    MappingInsert(size, fl, sl);
}

Block* SearchSuitable(Control* c, int& fl, int& sl)
{
    // Rounding up a size just below 4 GiB can give fl 25, one past the last row.
    if (fl >= kFlCount)
        return nullptr;
    // Looks first in the same row at sl or above, then takes the lowest filled list of a higher
    // row. fl and sl are updated to the list used, which RemoveFree needs.
    uint32_t slMap = c->slBitmap[fl] & (~0u << sl);
    if (slMap == 0)
    {
        const uint32_t flMap = fl + 1 >= 32 ? 0 : (c->flBitmap & (~0u << (fl + 1)));
        if (flMap == 0)
            return nullptr;
        fl = Ffs(flMap);
        slMap = c->slBitmap[fl];
    }
    sl = Ffs(slMap);
    return c->blocks[fl][sl];
}

void RemoveFree(Control* c, Block* b, int fl, int sl)
{
    Block* prev = b->prevFree;
    Block* next = b->nextFree;
    if (next != nullptr)
        next->prevFree = prev;
    if (prev != nullptr)
        prev->nextFree = next;
    // Only removing the head can empty a list, so the bits are cleared here, the row's bit last
    // and only when no other list in the row is filled.
    if (c->blocks[fl][sl] == b)
    {
        c->blocks[fl][sl] = next;
        if (next == nullptr)
        {
            c->slBitmap[fl] &= ~(1u << sl);
            if (c->slBitmap[fl] == 0)
                c->flBitmap &= ~(1u << fl);
        }
    }
}

void InsertFree(Control* c, Block* b, int fl, int sl)
{
    Block* head = c->blocks[fl][sl];
    b->nextFree = head;
    b->prevFree = nullptr;
    if (head != nullptr)
        head->prevFree = b;
    c->blocks[fl][sl] = b;
    c->flBitmap |= 1u << fl;
    c->slBitmap[fl] |= 1u << sl;
}

void Remove(Control* c, Block* b)
{
    int fl, sl;
    MappingInsert(SizeOf(b), fl, sl);
    RemoveFree(c, b, fl, sl);
}

void Insert(Control* c, Block* b)
{
    int fl, sl;
    MappingInsert(SizeOf(b), fl, sl);
    InsertFree(c, b, fl, sl);
}

// The rest must hold its own size word and a minimum block: cutting to 104 bytes needs at least
// 104 + 8 + 24 = 136. A smaller surplus stays with the block.
bool CanSplit(const Block* b, size_t size) { return SizeOf(b) >= size + kBlockOverhead + kBlockMin; }

// Cuts b to size bytes and returns the rest as a new block (its flags are left clear).
Block* Split(Block* b, size_t size)
{
    Block* rest = reinterpret_cast<Block*>(static_cast<char*>(Payload(b)) + size - kBlockOverhead);
    const size_t restSize = SizeOf(b) - (size + kBlockOverhead);
    rest->size = restSize;
    SetSize(b, size);
    return rest;
}

// Merges next into prev (both physically adjacent); returns prev.
Block* Absorb(Block* prev, Block* next)
{
    // Both terms are multiples of 8, so the flags of prev survive the addition.
    prev->size += SizeOf(next) + kBlockOverhead;
    LinkNext(prev);
    return prev;
}

// prevPhys may be read only behind this test: while the previous block is used, that word is its
// user's data. The first block never has the flag, so merging stops at the start of the pool.
Block* MergePrev(Control* c, Block* b)
{
    if (IsPrevFree(b))
    {
        Block* prev = b->prevPhys;
        Remove(c, prev);
        b = Absorb(prev, b);
    }
    return b;
}

// The end block is never marked free, so merging stops there too.
Block* MergeNext(Control* c, Block* b)
{
    Block* next = NextPhys(b);
    if (IsFree(next))
    {
        Remove(c, next);
        b = Absorb(b, next);
    }
    return b;
}

// For a block not handed out yet, so its payload may be written. The rest needs no merge with its
// successor: b was free, and a free block's successor is used.
void TrimFree(Control* c, Block* b, size_t size)
{
    if (CanSplit(b, size))
    {
        Block* rest = Split(b, size);
        LinkNext(b);
        rest->size &= ~kPrevFreeBit;
        MarkFree(rest);
        rest->size |= kPrevFreeBit; // b is free at this point
        Insert(c, rest);
    }
}

// Gives back the tail of a shrunk block. Its successor may be free here, so the tail is merged
// before it is listed.
void TrimUsed(Control* c, Block* b, size_t size)
{
    if (CanSplit(b, size))
    {
        // b stays used: rest's link word lies in b's payload and must not be written.
        Block* rest = Split(b, size);
        rest->size &= ~kPrevFreeBit;
        MarkFree(rest);
        rest = MergeNext(c, rest);
        Insert(c, rest);
    }
}

// Cuts off the first gap bytes as a free block and returns the part whose payload starts exactly
// gap bytes later. The leading block gets gap - 8 bytes, as the other 8 are the size word of the
// rest: a gap of 32 leaves the minimum of 24.
Block* TrimFreeLeading(Control* c, Block* b, size_t gap)
{
    Block* rest = b;
    if (CanSplit(b, gap - kBlockOverhead))
    {
        rest = Split(b, gap - kBlockOverhead);
        rest->size |= kPrevFreeBit;
        rest->size |= kFreeBit;
        LinkNext(b);
        Insert(c, b);
    }
    return rest;
}

Block* LocateFree(Control* c, size_t size)
{
    int fl = 0, sl = 0;
    // A request that AdjustRequest refused arrives here as 0 and ends as null. The upper test also
    // catches sizes just below 4 GiB that were rounded up to it.
    if (size == 0 || size >= kBlockMax)
        return nullptr;
    MappingSearch(size, fl, sl);
    Block* b = SearchSuitable(c, fl, sl);
    if (b != nullptr)
        RemoveFree(c, b, fl, sl);
    return b;
}

// TrimFree has to run first: it flags the rest as following a free block, and MarkUsed then clears
// that flag.
void* PrepareUsed(Control* c, Block* b, size_t size)
{
    if (b == nullptr)
        return nullptr;
    TrimFree(c, b, size);
    MarkUsed(b);
    return Payload(b);
}
}

size_t AdjustRequest(size_t size)
{
    if (size == 0 || size >= kBlockMax)
        return 0;
    const size_t aligned = AlignUp(size, kAlign);
    return aligned < kBlockMin ? kBlockMin : aligned;
}

Control* Create(void* mem, size_t bytes)
{
    if (bytes < kMinPoolSize)
    {
        std::printf("tlsf_create: Pool size must be at least %d bytes.\n", static_cast<int>(kMinPoolSize));
        return nullptr;
    }
    Control* c = static_cast<Control*>(mem);
    std::memset(c, 0, sizeof(Control));
    char* area = static_cast<char*>(mem) + kControlSize;
    size_t areaBytes = bytes - kControlSize;
    // The two size words taken off are those of the first block and of the end block. The smallest
    // pool leaves 48 bytes after the control, which gives one block of 32.
    size_t size = (areaBytes - 2 * kBlockOverhead) & ~(kAlign - 1);
    if (size >= kBlockMax)
        size = (kBlockMax - kAlign);
    // The first block's link word falls into the control's padding: no block precedes it.
    Block* b = reinterpret_cast<Block*>(area - kBlockOverhead);
    b->size = size;
    b->size |= kFreeBit;
    Insert(c, b);
    // Marks the end of the pool: size 0 stops the walks, and never being free stops the merges.
    Block* sentinel = NextPhys(b);
    sentinel->prevPhys = b;
    sentinel->size = kPrevFreeBit; // size 0, used
    c->first = b;
    return c;
}

void* Malloc(Control* c, size_t size)
{
    const size_t adjust = AdjustRequest(size);
    return PrepareUsed(c, LocateFree(c, adjust), adjust);
}

void* Memalign(Control* c, size_t alignment, size_t size)
{
    const size_t adjust = AdjustRequest(size);
    if (alignment <= kAlign)
        return PrepareUsed(c, LocateFree(c, adjust), adjust);
    if (adjust == 0)
        return nullptr;
    // Room for a leading free block when the payload is not aligned already.
    const size_t gapMinimum = sizeof(Block);
    // Asks for enough that the payload can move up to an aligned address and still hold the
    // request. At alignment 64 a request of 100 becomes 104, and 104 + 64 + 32 = 200 is searched
    // for.
    const size_t withGap = AdjustRequest(adjust + alignment + gapMinimum);
    if (withGap == 0)
        return nullptr;
    Block* b = LocateFree(c, withGap);
    if (b == nullptr)
        return nullptr;
    const uintptr_t p = reinterpret_cast<uintptr_t>(Payload(b));
    uintptr_t aligned = AlignUpPtr(p, alignment);
    size_t gap = aligned - p;
    // A gap under 32 bytes cannot hold a free block, so the address moves on to a later boundary.
    // At alignment 64 a gap of 8 becomes 72, within the 96 extra bytes asked for.
    if (gap != 0 && gap < gapMinimum)
    {
        const size_t remain = gapMinimum - gap;
        const size_t offset = remain > alignment ? remain : alignment;
        aligned = AlignUpPtr(aligned + offset, alignment);
        gap = aligned - p;
    }
    if (gap != 0)
    {
        // b is out of the free lists: mark it free again so the leading part can go back.
        b->size |= kFreeBit;
        b = TrimFreeLeading(c, b, gap);
    }
    return PrepareUsed(c, b, adjust);
}

// The block must be a live one from this pool. It is marked first so that its successor already
// carries the right flag and link; it is listed last, when its final size is known.
void Free(Control* c, void* p)
{
    if (p == nullptr)
        return;
    Block* b = FromPayload(p);
    MarkFree(b);
    b = MergePrev(c, b);
    b = MergeNext(c, b);
    Insert(c, b);
}

// Grows only into a free successor and tests the fit before changing anything. A block of 104
// before a free one of 200 can reach 104 + 200 + 8 = 312. What is taken beyond the request goes
// back through TrimUsed, which also does the shrinking.
void* ReallocInPlace(Control* c, void* p, size_t size)
{
    Block* b = FromPayload(p);
    const size_t adjust = AdjustRequest(size);
    if (adjust == 0)
        return nullptr;
    const size_t current = SizeOf(b);
    if (adjust > current)
    {
        Block* next = NextPhys(b);
        if (!IsFree(next) || current + SizeOf(next) + kBlockOverhead < adjust)
            return nullptr;
        Remove(c, next);
        Absorb(b, next);
        // The block itself was used all along; this clears the flag in the new successor, which
        // still says that a free block precedes it.
        MarkUsed(b);
    }
    TrimUsed(c, b, adjust);
    return p;
}

size_t BlockSize(const void* p) { return SizeOf(FromPayload(p)); }

int Check(const Control* c)
{
    int problems = 0;
    for (int fl = 0; fl < kFlCount; ++fl)
    {
        const bool flBit = (c->flBitmap & (1u << fl)) != 0;
        if (!flBit && c->slBitmap[fl] != 0)
            ++problems;
        for (int sl = 0; sl < kSlCount; ++sl)
        {
            const bool slBit = (c->slBitmap[fl] & (1u << sl)) != 0;
            const Block* b = c->blocks[fl][sl];
            if (slBit != (b != nullptr))
                ++problems;
            for (; b != nullptr; b = b->nextFree)
            {
                int bfl, bsl;
                MappingInsert(SizeOf(b), bfl, bsl);
                // A listed block must be free, be in the list its size maps to, have used
                // neighbours on both sides, and be known as free to its successor.
                if (!IsFree(b) || bfl != fl || bsl != sl || IsFree(NextPhys(b)) || IsPrevFree(b) || !IsPrevFree(NextPhys(b)))
                    ++problems;
            }
        }
    }
    // The second pass goes by address and compares each block's flag with the state of the block
    // just passed. It starts at false because nothing precedes the first block.
    bool prevFree = false;
    for (const Block* b = c->first; !IsLast(b); b = NextPhys(b))
    {
        if (IsPrevFree(b) != prevFree)
            ++problems;
        if (prevFree && IsFree(b))
            ++problems;
        prevFree = IsFree(b);
    }
    return problems;
}

// The next block is worked out from b after the walker returns, so a walker must not allocate or
// free in this pool.
void WalkPool(const Control* c, Walker walker, void* user)
{
    for (const Block* b = c->first; !IsLast(b); b = NextPhys(b))
    {
        if (walker != nullptr)
            walker(Payload(b), SizeOf(b), !IsFree(b), user);
        else
            std::printf("\t%p %s size: %x (%p)\n", Payload(b), IsFree(b) ? "free" : "used", static_cast<unsigned>(SizeOf(b)), static_cast<const void*>(b));
    }
}
}
