/*
 * Exercises the memory manager through its public entries and global new and delete, and checks
 * the result by asking which allocator owns a pointer, by comparing usage counters before and
 * after, and by reading captured log entries. A typical test allocates under a label, fills the
 * block with a byte pattern, provokes a move, a wrong free or a failure, and then checks owner,
 * contents and messages. The tests share one process-wide manager, so counters are compared with a
 * baseline taken in the same test. The two tests that shut the allocators down do so in a child
 * process, because the rest of the run still needs them.
 */
#include "Runtime/Memory/MemoryManager.h"

#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/StackAllocator.h"
#include "Runtime/Memory/ThreadsafeLinearAllocator.h"
#include "Runtime/Testing/ConstantLabelCalls.h"
#include "Runtime/Testing/LabelWatch.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Threads/Thread.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <unistd.h>

namespace memorymanagertests_detail
{
// Null means that no allocator of the manager claims exactly this address. The tests use that both
// for foreign pointers and for blocks that have just been freed.
BaseAllocator* Owner(const void* p) { return GetMemoryManager().GetAllocatorContainingPtr(p); }
std::string OwnerName(const void* p)
{
    BaseAllocator* owner = Owner(p);
    return owner != nullptr ? owner->GetName() : "<none>";
}
// Rounds up to the next multiple of a, which must be a power of two because the mask is built from
// a - 1. For example, v = 17 and a = 16 give (17 + 15) & ~15 = 32, while v = 32 stays 32.
inline uintptr_t AlignUp(uintptr_t v, size_t a) { return (v + a - 1) & ~static_cast<uintptr_t>(a - 1); }
}
using namespace memorymanagertests_detail;

// Takes labels on both sides of the places where the answer changes. 131 is the last named label,
// and 132 and -1 lie outside the table on either end. 111 is inside the range and still answers
// "Custom", so that name alone does not prove a label is out of range.
TEST(MemoryManager, LabelNames)
{
    struct Case { MemLabelIdentifier label; const char* name; };
    const Case cases[] = {
        { kMemTempLabels, "TempLabels" }, { kMemGfxDevice, "GfxDevice" }, { 110, "Yaml" }, { 111, "Custom" },
        { 112, "CADImporter" }, { 131, "AssetReference" }, { 132, "Custom" }, { -1, "Custom" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        EXPECT_STREQ(c.name, GetMemoryLabelName(c.label));
    }
}

// Pins the routing table that other tests here rely on when they pick labels with different
// owners. Several labels share an allocator, and 500, far above the named labels, must still
// resolve to the default allocator.
TEST(MemoryManager, LabelsReachTheirAllocators)
{
    struct Case { MemLabelIdentifier label; const char* allocator; };
    const Case cases[] = {
        { kMemTempLabels, "ALLOC_DEFAULT" }, { kMemTempAlloc, "ALLOC_TEMP_THREAD" }, { kMemTempJobAlloc, "ALLOC_TEMP_JOB" },
        { kMemTempOverflow, "ALLOC_DEFAULT" }, { kMemDefault, "ALLOC_DEFAULT" }, { kMemNewDelete, "IOS new_delete" },
        { kMemBaseObject, "ALLOC_GAMEOBJECT" }, { kMemTexture, "ALLOC_GFX" }, { kMemDynamicGeometry, "ALLOC_GFX" },
        { kMemParticles, "ALLOC_DEFAULT" }, { kMemProfiler, "ALLOC_PROFILER" }, { kMemMemoryProfilerString, "ALLOC_PROFILER" },
        { 500, "ALLOC_DEFAULT" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        EXPECT_STREQ(c.allocator, GetMemoryManager().GetAllocator(c.label)->GetName());
    }
}

// TempAlloc is the one label here that maps to another, TempJobAlloc. TempJobAlloc maps to itself,
// so applying the mapping twice gives the same label as applying it once.
TEST(MemoryManager, CorrespondingThreadLabel)
{
    struct Case { MemLabelIdentifier label; MemLabelIdentifier expected; };
    const Case cases[] = { { kMemTempAlloc, kMemTempJobAlloc }, { kMemTempJobAlloc, kMemTempJobAlloc }, { kMemDefault, kMemDefault }, { 200, 200 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.expected, GetMemoryManager().GetCorrespondingThreadLabel(c.label));
    }
}

// Both blocks are live at the same time, which is what makes the comparison of their addresses
// meaningful: a zero-byte request must yield a block of its own and not a shared marker address.
TEST(MemoryManager, ZeroBytesGiveDistinctOneByteBlocks)
{
    void* a = AllocateMemory(0, 16, kMemDefault, 0, "", 0);
    void* b = AllocateMemory(0, 16, kMemDefault, 0, "", 0);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_NE(a, b);
    EXPECT_EQ(1u, Owner(a)->GetPtrSize(a));
    FreeMemory(a, kMemDefault);
    FreeMemory(b, kMemDefault);
}

// The two throwing forms turn a request for 0 bytes into one for 4. The nothrow form does not, and
// ends with the one-byte block that a zero-byte request gets from the manager.
TEST(MemoryManager, GlobalNewOfZeroBytesAsksForFour)
{
    void* plain = ::operator new(0);
    void* array = ::operator new[](0);
    void* nothrow = ::operator new(0, std::nothrow);
    EXPECT_EQ("IOS new_delete", OwnerName(plain));
    EXPECT_EQ(4u, Owner(plain)->GetPtrSize(plain));
    EXPECT_EQ(4u, Owner(array)->GetPtrSize(array));
    EXPECT_EQ(1u, Owner(nothrow)->GetPtrSize(nothrow));
    ::operator delete(plain);
    ::operator delete[](array);
    ::operator delete(nothrow);
}

// Checks the rounding ((alignment - 1) | 15) + 1 of the inline path: 1 gives (0 | 15) + 1 = 16, 8
// gives (7 | 15) + 1 = 16, and 64 gives (63 | 15) + 1 = 64. The heap half expects the same
// effective alignment from the general path.
TEST(MemoryManager, AlignmentIsAtLeastSixteenAndPowersOfTwoStay)
{
    struct Case { size_t alignment; size_t effective; };
    const Case cases[] = { { 1, 16 }, { 8, 16 }, { 16, 16 }, { 32, 32 }, { 64, 64 }, { 4096, 4096 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.alignment);
        // On the thread's stack the next block's place shows the alignment actually used:
        // the block after a one-byte block starts at the aligned end plus the aligned header.
        char* first = static_cast<char*>(AllocateMemory(1, 16, kMemTempAlloc, 0, "", 0));
        char* second = static_cast<char*>(AllocateMemory(1, c.alignment, kMemTempAlloc, 0, "", 0));
        // With first at 0x1010 and an alignment of 64, the end 0x1011 rounds up to 0x1040, and the
        // 16-byte header rounds up to 64, so second must be at 0x1080. An address check alone
        // could pass by luck; the exact place cannot.
        const uintptr_t expected = AlignUp(reinterpret_cast<uintptr_t>(first) + 1, c.effective) + AlignUp(16, c.effective);
        EXPECT_EQ(expected, reinterpret_cast<uintptr_t>(second));
        // Freed in reverse order: popping second makes first the top again, so both frees can take
        // the inline path and the next case starts from the same stack position.
        FreeMemory(second, kMemTempAlloc);
        FreeMemory(first, kMemTempAlloc);

        void* heap = AllocateMemory(24, c.alignment, kMemDefault, 0, "", 0);
        // On the heap the block's place cannot be predicted, so the test settles for the address
        // being a multiple of the effective alignment.
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(heap) % c.effective);
        FreeMemory(heap, kMemDefault);
    }
}

TEST(MemoryManager, SizeOverflowWithReturnNullIsAWarningAndNull)
{
    // The last value is the smallest size that counts as an overflow, one byte above the limit of
    // SIZE_MAX - 65552 tested at the end. Together they fix the boundary from both sides.
    for (size_t size : { SIZE_MAX, SIZE_MAX - 65536, SIZE_MAX - 65552 + 1 })
    {
        SCOPED_TRACE(size);
        LogCapture capture;
        EXPECT_EQ(nullptr, AllocateMemory(size, 16, kMemDefault, kAllocateOptionReturnNullIfOutOfMemory, "", 0));
        ASSERT_EQ(1u, capture.Entries().size());
        EXPECT_EQ("Overflow in memory allocator.", capture.Entries()[0].message);
        EXPECT_EQ(kLogTypeWarning, capture.Entries()[0].type);
    }
    // The largest size that leaves room for the headers is not an overflow (it just fails).
    LogCapture capture;
    // Adding 65552 to this size gives exactly SIZE_MAX and does not wrap, whereas one byte more
    // would wrap to 0. The request still cannot be met, so null is expected here too; what differs
    // is the missing overflow message.
    EXPECT_EQ(nullptr, AllocateMemory(SIZE_MAX - 65552, 16, kMemDefault, kAllocateOptionReturnNullIfOutOfMemory, "", 0));
    EXPECT_FALSE(capture.Contains("Overflow in memory allocator."));
}

// Without the return-null option an overflow is an error; the caller gets null, the old block
// of a reallocation stays, and the process goes on.
TEST(MemoryManager, SizeOverflowIsAnErrorAndNull)
{
    // Serves as the old block of the reallocation case. Its contents are checked after both cases,
    // so neither failure may have touched or released it.
    char* block = static_cast<char*>(AllocateMemory(16, 16, kMemDefault, 0, "", 0));
    std::memset(block, 0x3C, 16);
    struct Case { const char* what; bool reallocate; size_t size; };
    const Case cases[] = { { "allocate", false, SIZE_MAX - 8 }, { "reallocate", true, SIZE_MAX } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture capture;
        void* p = c.reallocate ? ReallocateMemory(block, c.size, 16, kMemDefault, 0, "", 0) : AllocateMemory(c.size, 16, kMemDefault, 0, "", 0);
        EXPECT_EQ(nullptr, p);
        // Exactly one entry: the overflow message stands in for the out-of-memory report and does
        // not come in addition to it.
        ASSERT_EQ(1u, capture.Entries().size());
        EXPECT_EQ("Overflow in memory allocator.", capture.Entries()[0].message);
        EXPECT_EQ(kLogTypeError, capture.Entries()[0].type);
    }
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(0x3C, static_cast<unsigned char>(block[i]));
    FreeMemory(block, kMemDefault);
}

TEST(MemoryManager, OutOfMemoryReportNamesLabelAndListsAllocatorsInOrder)
{
    LogCapture capture;
    // Calls the report directly, so its text can be checked without a failing allocation. Size,
    // alignment, line and file are arbitrary values that must reappear in the message.
    GetMemoryManager().ReportOutOfMemory(123456, 32, kMemGfxDevice, 77, "Renderer.cpp");
    ASSERT_EQ(1u, capture.Entries().size());
    const std::string& text = capture.Entries()[0].message;
    EXPECT_EQ(0x8011u, capture.Entries()[0].mode);
    // A match at position 0 means that the report begins with this text, with nothing before it.
    // The text is compared character by character, so a change to the report's wording has to be
    // made here as well.
    EXPECT_EQ(0u, text.find("Could not allocate memory: System out of memory!\nTrying to allocate: 123456B with 32 alignment. MemoryLabel: GfxDevice\n"
                            "Allocation happend at: Line:77 in Renderer.cpp\nMemory overview\n\n"));
    // Each search starts just past the previous match, so a name found too early in the text fails
    // the test. This checks the order of the allocators and not just their presence.
    size_t at = 0;
    for (const char* name : { "ALLOC_DEFAULT", "ALLOC_TEMP_JOB", "IOS new_delete", "ALLOC_GAMEOBJECT", "ALLOC_GFX", "ALLOC_PROFILER", "ALLOC_TEMP_THREAD" })
    {
        SCOPED_TRACE(name);
        const size_t found = text.find(std::string("[ ") + name + " ] used: ", at);
        ASSERT_NE(std::string::npos, found);
        at = found + 1;
    }
    EXPECT_EQ(std::string::npos, text.find("ALLOC_FALLBACK"));
}

TEST(MemoryManager, FailedAllocationWithReturnNullReportsNothing)
{
    LogCapture capture;
    // 2^62 bytes is far below the overflow limit near 2^64, so the request passes the size check
    // and fails in the allocator itself. That makes this a different failure from the overflow
    // tests, with no warning expected either.
    EXPECT_EQ(nullptr, AllocateMemory(size_t(1) << 62, 16, kMemGfxDevice, kAllocateOptionReturnNullIfOutOfMemory, "", 0));
    EXPECT_TRUE(capture.Entries().empty());
}

// Without the return-null option a failure gives one report naming the label and the call site,
// then null; a failed reallocation keeps the old block.
TEST(MemoryManager, FailedAllocationReportsOnceAndReturnsNull)
{
    char* block = static_cast<char*>(AllocateMemory(64, 16, kMemGfxDevice, 0, "", 0));
    std::memset(block, 0x5A, 64);
    struct Case { const char* what; bool reallocate; };
    // Both cases use the same label, file and line, so one expected text serves for the two entry
    // points. The block is shared as well, and the failed reallocation must leave it valid for the
    // checks and the free at the end.
    for (const Case& c : { Case{ "allocate", false }, Case{ "reallocate", true } })
    {
        SCOPED_TRACE(c.what);
        LogCapture capture;
        void* p = c.reallocate ? ReallocateMemory(block, size_t(1) << 62, 16, kMemGfxDevice, 0, "Renderer.cpp", 5)
                               : AllocateMemory(size_t(1) << 62, 16, kMemGfxDevice, 0, "Renderer.cpp", 5);
        EXPECT_EQ(nullptr, p);
        ASSERT_EQ(1u, capture.Entries().size());
        EXPECT_EQ(kLogTypeError, capture.Entries()[0].type);
        // Searching for label and call site as one string also proves that they stand on
        // consecutive lines of the same report.
        EXPECT_NE(std::string::npos, capture.Entries()[0].message.find("MemoryLabel: GfxDevice\nAllocation happend at: Line:5 in Renderer.cpp\n"));
    }
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(0x5A, static_cast<unsigned char>(block[i]));
    FreeMemory(block, kMemGfxDevice);
}

TEST(MemoryManager, FailedReallocationKeepsTheOldBlock)
{
    struct Case { MemLabelIdentifier label; };
    // Default, NewDelete, TempAlloc and TempJobAlloc are served by four different allocators, so
    // the rule is checked against each one's own way of reallocating.
    const Case cases[] = { { kMemDefault }, { kMemNewDelete }, { kMemTempAlloc }, { kMemTempJobAlloc } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        char* block = static_cast<char*>(AllocateMemory(64, 16, c.label, 0, "", 0));
        std::memset(block, 0x5A, 64);
        EXPECT_EQ(nullptr, ReallocateMemory(block, size_t(1) << 62, 16, c.label, kAllocateOptionReturnNullIfOutOfMemory, "", 0));
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(0x5A, static_cast<unsigned char>(block[i]));
        // After a failed reallocation the caller still owns the old block and must free it, here
        // under the label it was allocated with.
        FreeMemory(block, c.label);
    }
}

TEST(MemoryManager, FreeUnderAWrongRegularLabelFreesInTheOwner)
{
    struct Case { MemLabelIdentifier allocated; MemLabelIdentifier freed; };
    // Each pair names two labels with different allocators, otherwise a free by the wrong one
    // would go unnoticed. The temporary labels are left out because they free without an ownership
    // test.
    const Case cases[] = {
        { kMemTexture, kMemDefault }, { kMemDefault, kMemBaseObject }, { kMemNewDelete, kMemProfiler }, { kMemBaseObject, kMemNewDelete },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.allocated);
        BaseAllocator* owner = GetMemoryManager().GetAllocator(c.allocated);
        BaseAllocator* other = GetMemoryManager().GetAllocator(c.freed);
        void* block = AllocateMemory(200, 16, c.allocated, 0, "", 0);
        ASSERT_EQ(owner, Owner(block));
        // The other allocator's usage must be the same after the free. If the block were wrongly
        // charged to it, its count would drop although it never handed out those bytes.
        const size_t otherBytes = other->GetAllocatedMemorySize();
        LogCapture capture;
        FreeMemory(block, c.freed);
        EXPECT_TRUE(capture.Entries().empty());
        EXPECT_EQ(nullptr, Owner(block));
        EXPECT_EQ(otherBytes, other->GetAllocatedMemorySize());
    }
}

// With the label written at the call (as in the engine's optimised code), a small block comes
// from and goes back to its heap's thread cache in line; that path keeps the general path's
// rules: the block is counted, a pointer nobody owns is logged and left alone, and a free
// under another regular label is done by the owner.
TEST(MemoryManager, ALabelWrittenAtTheCallKeepsTheGeneralPathsRules)
{
    BaseAllocator* defaults = GetMemoryManager().GetAllocator(kMemDefault);
    BaseAllocator* gfx = GetMemoryManager().GetAllocator(kMemTexture);
    // With one allocator behind both labels, the unchanged gfx counter checked at the end would
    // say nothing about who did the free.
    ASSERT_NE(defaults, gfx);
    // A first block fills the thread's cache for its size, so that the next one comes from it.
    memorytest::FreeDefault(memorytest::AllocateDefault(200));
    // The baselines are taken after the warm-up pair above, so the differences measured below come
    // from the one block under test.
    const size_t bytes = defaults->GetAllocatedMemorySize();
    const int count = defaults->GetNumberOfAllocations();
    const size_t gfxBytes = gfx->GetAllocatedMemorySize();
    char* block = static_cast<char*>(memorytest::AllocateDefault(200));
    std::memset(block, 0x6B, 200);
    EXPECT_EQ(defaults, Owner(block));
    // The counter grows by the 200 bytes asked for, without any header or rounding, even when the
    // block comes from the thread cache.
    EXPECT_EQ(bytes + 200, defaults->GetAllocatedMemorySize());
    EXPECT_EQ(count + 1, defaults->GetNumberOfAllocations());
    {
        LogCapture capture;
        // Since the block is 16-aligned, block + 16 is too, so the address looks like a possible
        // block start. It has to be rejected because no block starts there and not because of its
        // alignment.
        memorytest::FreeDefault(block + 16);
        EXPECT_TRUE(capture.Contains("no allocator owns"));
    }
    EXPECT_EQ(0x6B, static_cast<unsigned char>(block[199]));
    EXPECT_EQ(defaults, Owner(block));
    {
        LogCapture capture;
        // Frees a default block at a call site whose fixed label is a texture one. The free must
        // be quiet, and the counters below show that the default allocator took the block back
        // while the gfx one did not change.
        memorytest::FreeTexture(block);
        EXPECT_TRUE(capture.Entries().empty());
    }
    EXPECT_EQ(nullptr, Owner(block));
    EXPECT_EQ(bytes, defaults->GetAllocatedMemorySize());
    EXPECT_EQ(count, defaults->GetNumberOfAllocations());
    EXPECT_EQ(gfxBytes, gfx->GetAllocatedMemorySize());
}

// The label given to a reallocation is the one the result is to live under, not the one the block
// came from. The bytes 0 to 99 are all different, so a shifted or partial copy is caught, and the
// result is then freed under its new label.
TEST(MemoryManager, ReallocateUnderAnotherLabelMovesTheBlock)
{
    char* block = static_cast<char*>(AllocateMemory(100, 16, kMemTexture, 0, "", 0));
    for (int i = 0; i < 100; ++i)
        block[i] = static_cast<char>(i);
    char* moved = static_cast<char*>(ReallocateMemory(block, 300, 16, kMemDefault, 0, "", 0));
    ASSERT_NE(nullptr, moved);
    EXPECT_EQ("ALLOC_DEFAULT", OwnerName(moved));
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(static_cast<char>(i), moved[i]);
    FreeMemory(moved, kMemDefault);
}

TEST(MemoryManager, UnownedPointerIsLoggedAndLeftAlone)
{
    // From the system heap directly: no allocator of the manager knows it.
    void* foreign = std::malloc(64);
    std::memset(foreign, 0x11, 64);
    {
        LogCapture capture;
        FreeMemory(foreign, kMemDefault);
        EXPECT_TRUE(capture.Contains("no allocator owns"));
    }
    // Reading the last byte shows that the refused free did not touch the contents. The block
    // still belongs to the system heap, so std::free is what has to release it.
    EXPECT_EQ(0x11, static_cast<unsigned char*>(foreign)[63]);
    std::free(foreign);
}

// Ownership is exact for every allocator: a pointer inside a block, a block of the system
// heap and a stack address belong to none, and freeing them is logged and leaves them alone.
TEST(MemoryManager, InteriorForeignAndStackPointersAreNobodysBlocks)
{
    MemoryManager& manager = GetMemoryManager();
    struct Case { MemLabelIdentifier label; size_t size; };
    // The cases mix labels with small and large sizes, since blocks of 64 and 100000 bytes need
    // not be tracked in the same way by one allocator.
    const Case cases[] = { { kMemDefault, 64 }, { kMemNewDelete, 64 }, { kMemTexture, 300 }, { kMemDefault, 100000 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        char* block = static_cast<char*>(AllocateMemory(c.size, 16, c.label, 0, "", 0));
        std::memset(block, 0x3D, c.size);
        void* foreign = std::malloc(64);
        std::memset(foreign, 0x11, 64);
        int onTheStack = 0;
        for (const void* p : { static_cast<const void*>(block + 8), static_cast<const void*>(foreign), static_cast<const void*>(&onTheStack) })
        {
            // Asks each registered allocator directly as well as the manager, so a false claim by
            // one of them is reported with its name. The address of a local variable is looked up
            // here, but the loop below frees just the interior and the heap pointer.
            for (int i = 0; i < manager.GetAllocatorCount(); ++i)
                EXPECT_FALSE(manager.GetAllocatorAt(i)->Contains(p)) << manager.GetAllocatorAt(i)->GetName();
            EXPECT_EQ(nullptr, Owner(p));
        }
        // The cast gives both list elements the type void*, which the loop needs to deduce the
        // type of the list.
        for (void* p : { static_cast<void*>(block + 8), foreign })
        {
            LogCapture capture;
            FreeMemory(p, c.label);
            EXPECT_TRUE(capture.Contains("no allocator owns"));
        }
        EXPECT_EQ(0x11, static_cast<unsigned char*>(foreign)[63]);
        EXPECT_EQ(0x3D, static_cast<unsigned char>(block[c.size - 1]));
        EXPECT_EQ(manager.GetAllocator(c.label), Owner(block)) << "the block itself is still live and owned";
        FreeMemory(block, c.label);
        EXPECT_EQ(nullptr, Owner(block));
        std::free(foreign);
    }
}

// Global delete frees its own small blocks on an inline path of its own; any other pointer
// goes to the manager: blocks of other labels (and its own large ones) are freed by their
// owner, interior and foreign pointers are logged and left alone.
TEST(MemoryManager, GlobalDeleteFreesThroughTheOwnerAndLeavesOtherPointersAlone)
{
    struct Case { MemLabelIdentifier label; size_t size; };
    // The first case can take global delete's inline path; the others are the large block and the
    // blocks of other labels, which have to reach their owner through the manager.
    const Case cases[] = { { kMemNewDelete, 64 }, { kMemNewDelete, 100000 }, { kMemDefault, 200 }, { kMemTexture, 5000 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.label << " " << c.size);
        void* block = AllocateMemory(c.size, 16, c.label, 0, "", 0);
        ASSERT_EQ(GetMemoryManager().GetAllocator(c.label), Owner(block));
        LogCapture capture;
        ::operator delete(block);
        EXPECT_TRUE(capture.Entries().empty());
        EXPECT_EQ(nullptr, Owner(block));
    }
    char* own = static_cast<char*>(::operator new(64));
    std::memset(own, 0x4E, 64);
    void* foreign = std::malloc(64);
    std::memset(foreign, 0x11, 64);
    // own must survive both bad deletes: its byte pattern and its owner are checked afterwards,
    // and the proper delete then has to end the ownership.
    for (void* p : { static_cast<void*>(own + 8), foreign })
    {
        LogCapture capture;
        ::operator delete(p);
        EXPECT_TRUE(capture.Contains("no allocator owns"));
    }
    EXPECT_EQ(0x11, static_cast<unsigned char*>(foreign)[63]);
    EXPECT_EQ(0x4E, own[63]);
    EXPECT_EQ("IOS new_delete", OwnerName(own));
    ::operator delete(own);
    EXPECT_EQ(nullptr, Owner(own));
    std::free(foreign);
}

TEST(MemoryManager, TheDefaultAllocatorLeavesABlockItDoesNotOwnAlone)
{
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemDefault);
    void* foreign = std::malloc(32);
    std::memset(foreign, 0x22, 32);
    {
        LogCapture capture;
        // Goes straight to the allocator and so skips the manager's search for an owner. The
        // allocator has to detect the foreign block by itself, which is why the message looked for
        // differs from the manager's "no allocator owns".
        allocator->Deallocate(foreign); // the temporary labels free without an ownership test
        EXPECT_TRUE(capture.Contains("does not own"));
    }
    EXPECT_EQ(0x22, static_cast<unsigned char*>(foreign)[31]);
    std::free(foreign);
}

TEST(MemoryManager, TempAllocOverflowsIntoTheJobAllocatorOnTheMainThread)
{
    // The downcast holds because TempJobAlloc is routed to a ThreadsafeLinearAllocator. If that
    // label is ever routed to another type, this test must change with it.
    ThreadsafeLinearAllocator* job = static_cast<ThreadsafeLinearAllocator*>(GetMemoryManager().GetAllocator(kMemTempJobAlloc));
    const int overflowBefore = job->GetOverflowCount();
    // Bigger than the main thread's 1 MiB stack, and than a job block: the job allocator
    // passes it on to TempOverflow.
    void* big = AllocateMemory(2 * 1048576, 16, kMemTempAlloc, 0, "", 0);
    EXPECT_EQ(overflowBefore + 1, job->GetOverflowCount());
    void* small = AllocateMemory(1000, 16, kMemTempAlloc, 0, "", 0);
    // An overflow does not switch the thread away from its stack: the next request that fits is
    // again placed at the top, although the older block lives elsewhere.
    EXPECT_EQ(small, TLSAllocator<StackAllocator>::GetCurrentStack()->GetTop());
    FreeMemory(small, kMemTempAlloc);
    FreeMemory(big, kMemTempAlloc);
    // The count returns to its baseline, so it follows live overflow blocks and is no running
    // total. It also shows that a free under TempAlloc found its way to the block's real owner.
    EXPECT_EQ(overflowBefore, job->GetOverflowCount());
    EXPECT_TRUE(TLSAllocator<StackAllocator>::GetCurrentStack()->IsEmpty());
}

TEST(MemoryManagerAllocator, TempAllocOnAThreadWithoutStackUsesTempOverflow)
{
    std::string owner;
    bool stackless = false;
    size_t defaultBytesWhileLive = 0;
    const size_t defaultBytes = GetMemoryManager().GetAllocator(kMemDefault)->GetAllocatedMemorySize();
    // A bare std::thread does not pass through the engine's Thread entry, so nothing sets up a
    // stack for it. The inline path then finds no current stack and hands every request of this
    // thread to the general path.
    std::thread plain([&] {
        stackless = TLSAllocator<StackAllocator>::GetCurrentStack() == nullptr;
        void* block = AllocateMemory(4000, 16, kMemTempAlloc, 0, "", 0);
        owner = OwnerName(block);
        defaultBytesWhileLive = GetMemoryManager().GetAllocator(kMemDefault)->GetAllocatedMemorySize();
        // Growing and freeing the block must work without a stack too, still under the TempAlloc
        // label.
        void* grown = ReallocateMemory(block, 8000, 16, kMemTempAlloc, 0, "", 0);
        FreeMemory(grown, kMemTempAlloc);
    });
    plain.join();
    EXPECT_TRUE(stackless);
    EXPECT_EQ("ALLOC_DEFAULT", owner);
    // A lower bound and not an equality, because the default allocator serves many labels and may
    // hold other new blocks at that moment.
    EXPECT_GE(defaultBytesWhileLive, defaultBytes + 4000);
}

namespace memorymanagertests_detail
{
// Results that one probe thread writes and the test reads after that thread has ended, so no lock
// is needed. All fields start false, so a thread that finds no stack and returns early fails each
// expectation.
struct ThreadProbe
{
    bool hadStack = false;
    bool servedByStack = false;
    bool overflowServed = false;
    bool emptyAfter = false;
    bool stackOnItsOwnLines = false;
    bool stackUnderManager = false;
};

// Runs on an engine thread and records what it sees, leaving the expectations to the test's own
// thread. The checks on the stack's top depend on this thread having no other TempAlloc block live
// in between.
void* ProbeEntry(void* data)
{
    ThreadProbe& probe = *static_cast<ThreadProbe*>(data);
    StackAllocator* stack = TLSAllocator<StackAllocator>::GetCurrentStack();
    probe.hadStack = stack != nullptr;
    if (stack == nullptr)
        return nullptr;
    // The stack object takes whole cache lines of a block under the Manager label: its top is
    // written on every allocation of this thread, and must share no line with another's.
    BaseAllocator* stackOwner = Owner(stack);
    // A start on a multiple of 64 and a size that is a multiple of 64 together keep other blocks
    // off the object's cache lines; either one alone would leave a line that could be shared.
    probe.stackOnItsOwnLines = reinterpret_cast<uintptr_t>(stack) % 64 == 0 && stackOwner != nullptr &&
                               stackOwner->GetPtrSize(stack) % 64 == 0 && stackOwner->GetPtrSize(stack) >= sizeof(StackAllocator);
    // A small block under the Manager label reveals which allocator serves that label, so the
    // owners can be compared without writing an allocator name into the test.
    void* managerBlock = AllocateMemory(16, 16, kMemManager, 0, "", 0);
    probe.stackUnderManager = stackOwner != nullptr && stackOwner == Owner(managerBlock);
    FreeMemory(managerBlock, kMemManager);
    void* a = AllocateMemory(100, 16, kMemTempAlloc, 0, "", 0);
    probe.servedByStack = stack->GetTop() == a;
    // More than the thread's 64 KiB stack: served by TempOverflow, freed through the stack.
    void* big = AllocateMemory(100000, 16, kMemTempAlloc, 0, "", 0);
    // 100000 bytes exceed the 65536 of the stack. The top must still be a, which shows that the
    // overflow left no trace on the stack, and the block's owner must be the default allocator.
    probe.overflowServed = big != nullptr && stack->GetTop() == a && OwnerName(big) == "ALLOC_DEFAULT";
    FreeMemory(big, kMemTempAlloc);
    FreeMemory(a, kMemTempAlloc);
    probe.emptyAfter = stack->IsEmpty();
    return nullptr;
}
}

TEST(MemoryManagerAllocator, EngineThreadsGetTheirOwnStack)
{
    ThreadProbe probes[4];
    Thread threads[4];
    // All four threads are started before the first wait, so their stacks can exist side by side.
    // The probes are declared before the threads and therefore outlive them.
    for (int i = 0; i < 4; ++i)
        threads[i].Run(&ProbeEntry, &probes[i]);
    for (int i = 0; i < 4; ++i)
    {
        threads[i].WaitForExit();
        SCOPED_TRACE(i);
        EXPECT_TRUE(probes[i].hadStack);
        EXPECT_TRUE(probes[i].servedByStack);
        EXPECT_TRUE(probes[i].overflowServed);
        EXPECT_TRUE(probes[i].emptyAfter);
        EXPECT_TRUE(probes[i].stackOnItsOwnLines);
        EXPECT_TRUE(probes[i].stackUnderManager);
    }
}

TEST(MemoryManagerAllocator, ManyThreadsUseNewAndDeleteTogether)
{
    std::thread threads[8];
    bool intact[8] = {};
    for (int t = 0; t < 8; ++t)
        threads[t] = std::thread([t, &intact] {
            bool ok = true;
            for (int round = 0; round < 200; ++round)
            {
                unsigned char* blocks[16];
                for (int i = 0; i < 16; ++i)
                {
                    // Each thread keeps 16 blocks of 16 to 376 bytes live at once. The fill value
                    // t * 16 + i runs from 0 to 127 and is unique per thread and slot, so a block
                    // handed out twice shows a foreign value: thread 3, slot 5 writes 53 into 136
                    // bytes.
                    blocks[i] = new unsigned char[16 + i * 24];
                    std::memset(blocks[i], t * 16 + i, 16 + i * 24);
                }
                for (int i = 0; i < 16; ++i)
                {
                    // Checks the first and the last byte, index 15 + i * 24, just before the
                    // delete. The result is gathered in a local and stored once per thread, and
                    // the test reads it after the join.
                    ok = ok && blocks[i][0] == t * 16 + i && blocks[i][15 + i * 24] == t * 16 + i;
                    delete[] blocks[i];
                }
            }
            intact[t] = ok;
        });
    for (int t = 0; t < 8; ++t)
    {
        threads[t].join();
        EXPECT_TRUE(intact[t]) << t;
    }
}

TEST(MemoryManagerDeathTest, AfterShutdownAllocationsUseTheFallback)
{
    // The statement runs in a child process, because the main thread's cleanup destroys the
    // allocators for good. It reports through its exit code, and _exit ends the child without
    // running static destructors or exit handlers.
    EXPECT_EXIT(
        {
            void* before = AllocateMemory(64, 16, kMemDefault, 0, "", 0);
            MemoryManager::ThreadCleanupCurrent();
            MemoryManager& manager = GetMemoryManager();
            bool ok = !manager.IsActive() && manager.GetAllocatorCount() == 0;
            for (MemLabelIdentifier label : { kMemDefault, kMemTempAlloc, kMemNewDelete, kMemTexture })
            {
                // The count is taken anew for each label, so the steps to live + 1 and back prove
                // that this very block was taken from the fallback and returned to it. TempAlloc
                // is among the labels because its inline path must give way once the stack is
                // gone.
                const int live = manager.GetFallbackAllocator()->GetNumberOfAllocations();
                void* p = AllocateMemory(100, 16, label, 0, "", 0);
                ok = ok && p != nullptr && manager.GetFallbackAllocator()->Contains(p) && manager.GetAllocator(label) == manager.GetFallbackAllocator();
                ok = ok && manager.GetFallbackAllocator()->GetNumberOfAllocations() == live + 1;
                FreeMemory(p, label);
                ok = ok && manager.GetFallbackAllocator()->GetNumberOfAllocations() == live;
            }
            (void)before; // its allocator is gone: it must not be freed any more
            _exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// With no allocators (before start-up or, as here, after shut-down) a failed allocation or
// reallocation in the fallback answers null with no report.
TEST(MemoryManagerDeathTest, AFailedFallbackAllocationAnswersNullQuietly)
{
    // The options are 0, so the silence checked here comes from the allocators being gone and not
    // from the return-null option. After the failed reallocation the old block must still be
    // valid, as it is freed before the exit.
    EXPECT_EXIT(
        {
            MemoryManager::ThreadCleanupCurrent();
            bool ok = !GetMemoryManager().IsActive();
            void* block = AllocateMemory(64, 16, kMemDefault, 0, "", 0);
            ok = ok && block != nullptr;
            {
                LogCapture capture;
                ok = ok && AllocateMemory(size_t(1) << 62, 16, kMemDefault, 0, "Early.cpp", 1) == nullptr;
                ok = ok && ReallocateMemory(block, size_t(1) << 62, 16, kMemDefault, 0, "Early.cpp", 2) == nullptr;
                ok = ok && capture.Entries().empty();
            }
            FreeMemory(block, kMemDefault);
            _exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// Every form of global new, plain or aligned, reports a failure once under NewDelete with its
// call-site name; the throwing forms then throw (a throwing new may not answer null), the
// nothrow forms answer null.
TEST(MemoryManager, GlobalNewReportsAFailureThenThrowsOrAnswersNull)
{
    // Volatile keeps the compiler from treating the size as a known constant, so the calls are
    // made at run time with the impossible size.
    volatile size_t impossible = size_t(1) << 62;
    struct Case
    {
        const char* what;
        // The lambdas capture nothing and so convert to plain function pointers, which lets one
        // table hold all eight forms of new.
        void* (*allocate)(size_t);
        bool throws;
        // The line break at the end is part of the match: "Overloaded New\n" cannot match a report
        // that says "Overloaded New[]\n", so the array and the single forms are told apart.
        const char* site;
    };
    const Case cases[] = {
        { "new", [](size_t n) { return ::operator new(n); }, true, "in Overloaded New\n" },
        { "new[]", [](size_t n) { return ::operator new[](n); }, true, "in Overloaded New[]\n" },
        { "nothrow new", [](size_t n) { return ::operator new(n, std::nothrow); }, false, "in Overloaded New\n" },
        { "nothrow new[]", [](size_t n) { return ::operator new[](n, std::nothrow); }, false, "in Overloaded New[]\n" },
        { "aligned new", [](size_t n) { return ::operator new(n, std::align_val_t(64)); }, true, "in Overloaded New\n" },
        { "aligned new[]", [](size_t n) { return ::operator new[](n, std::align_val_t(64)); }, true, "in Overloaded New[]\n" },
        { "aligned nothrow new", [](size_t n) { return ::operator new(n, std::align_val_t(64), std::nothrow); }, false, "in Overloaded New\n" },
        { "aligned nothrow new[]", [](size_t n) { return ::operator new[](n, std::align_val_t(64), std::nothrow); }, false, "in Overloaded New[]\n" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture capture;
        bool threw = false;
        void* p = nullptr;
        try
        {
            p = c.allocate(impossible);
        }
        catch (const std::bad_alloc&)
        {
            threw = true;
        }
        // Holds for the throwing forms as well: the exception leaves before the assignment, so p
        // keeps its initial null.
        EXPECT_EQ(nullptr, p);
        EXPECT_EQ(c.throws, threw);
        // One entry also for the forms that throw, so the failure is reported once and the
        // exception adds no second report.
        ASSERT_EQ(1u, capture.Entries().size());
        EXPECT_EQ(kLogTypeError, capture.Entries()[0].type);
        EXPECT_NE(std::string::npos, capture.Entries()[0].message.find("MemoryLabel: NewDelete\n"));
        EXPECT_NE(std::string::npos, capture.Entries()[0].message.find(c.site));
    }
}

// A label watch sees what is live under its label through every entry (a reallocation moves the
// block's record, global delete takes it away) and nothing under other labels; a refused
// allocation fails as an exhausted heap's does, quietly when asked to.
TEST(MemoryManager, ALabelWatchSeesTheLiveBlocksOfItsLabelAndRefusesWhereAsked)
{
    testsupport::LabelWatch watch(kMemCloudService);
    void* other = AllocateMemory(40, 16, kMemDefault, 0, "", 0);
    void* block = AllocateMemory(40, 16, kMemCloudService, 0, "", 0);
    EXPECT_EQ(watch.LiveSizeAt(block), 40u);
    EXPECT_EQ(watch.LiveSizeAt(other), 0u);
    void* grown = ReallocateMemory(block, 4000, 16, kMemCloudService, 0, "", 0);
    // One live block and not two: the record of the old 40-byte block went away when the
    // reallocation put the 4000-byte one in its place.
    EXPECT_EQ(watch.LiveBlocks(), 1u);
    EXPECT_EQ(watch.LiveSizeAt(grown), 4000u);
    FreeMemory(grown, kMemCloudService);
    FreeMemory(other, kMemDefault);
    EXPECT_EQ(watch.LiveBlocks(), 0u);

    struct Case
    {
        const char* what;
        uint32_t options;
        size_t reports;
    };
    const Case cases[] = { { "reported", 0, 1 }, { "quiet", kAllocateOptionReturnNullIfOutOfMemory, 0 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture capture;
        ConsoleCapture console;
        // Refuses the second allocation counted from this call. The refused attempt uses up a
        // number, so the blocks around it have ordinals 1 and 3, and the count starts again in the
        // second case.
        watch.RefuseAllocation(2);
        void* first = AllocateMemory(16, 16, kMemCloudService, c.options, "Cloud.cpp", 7);
        EXPECT_NE(first, nullptr);
        EXPECT_EQ(AllocateMemory(16, 16, kMemCloudService, c.options, "Cloud.cpp", 7), nullptr);
        // The refused request must behave like a real failure: one report with its call site when
        // the options are 0, none with the return-null option.
        EXPECT_EQ(capture.Count("MemoryLabel: CloudService\nAllocation happend at: Line:7 in Cloud.cpp"), c.reports);
        void* third = AllocateMemory(16, 16, kMemCloudService, c.options, "Cloud.cpp", 7);
        EXPECT_NE(third, nullptr) << "only the one asked for is refused";
        EXPECT_EQ(watch.LiveBlocks(), 2u);
        EXPECT_EQ(watch.OrdinalOf(first), 1);
        EXPECT_EQ(watch.OrdinalOf(third), 3);
        FreeMemory(first, kMemCloudService);
        FreeMemory(third, kMemCloudService);
    }
}

// A labelled construction whose allocation fails answers null and builds nothing there; with the
// allocation allowed it answers the object, built from its arguments under the label.
TEST(MemoryManager, ALabelledConstructionWithoutMemoryAnswersNull)
{
    // The constructor sets a flag that lives outside the object, so the test can tell whether it
    // ran even when there is no object to look at.
    struct Built
    {
        explicit Built(int v, bool* ran) : value(v) { *ran = true; }
        int value;
        char payload[48];
    };
    testsupport::LabelWatch watch(kMemCloudService);
    {
        LogCapture capture;
        ConsoleCapture console;
        watch.RefuseAllocation(1);
        bool ran = false;
        // The macro yields a function object that holds label, file and line; the second pair of
        // parentheses passes the constructor's arguments. On a null block it returns before the
        // placement new, so ran stays false.
        EXPECT_EQ(ORVEX_NEW(Built, kMemCloudService)(7, &ran), nullptr);
        EXPECT_FALSE(ran) << "nothing is built where no memory was had";
        EXPECT_EQ(watch.LiveBlocks(), 0u);
        EXPECT_EQ(capture.Count("MemoryLabel: CloudService\n"), 1u) << "the failure is reported";
    }
    // Lifts the refusal, so that the same construction now succeeds under the same watch.
    watch.RefuseAllocation(0);
    bool ran = false;
    Built* built = ORVEX_NEW(Built, kMemCloudService)(7, &ran);
    ASSERT_NE(built, nullptr);
    EXPECT_TRUE(ran);
    EXPECT_EQ(built->value, 7);
    // The recorded size is exactly sizeof(Built), so the labelled form asks for the object alone
    // and adds nothing to it.
    EXPECT_EQ(watch.LiveSizeAt(built), sizeof(Built));
    // Runs the destructor and then frees the memory. The label must be the one used for the
    // construction, and the empty watch afterwards confirms that the block was given back.
    ORVEX_DELETE(built, kMemCloudService);
    EXPECT_EQ(watch.LiveBlocks(), 0u);
}
