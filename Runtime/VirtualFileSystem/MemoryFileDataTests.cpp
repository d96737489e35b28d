/*
 * Checks the three byte stores through their common interface: the single block, the table of
 * blocks and the ring. Each test builds its stores with one helper that allocates them under the
 * file label, compares the returned counts as well as the bytes, and drops its references at the
 * end. The counts matter because a short one is how a store reports that it cut a request. The
 * ring tests either turn waiting off to stay on one thread or run a real reader thread.
 */
#include "Runtime/VirtualFileSystem/MemoryFileData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace memoryfiledata_test
{
// The label is passed twice, to allocate the object and as the object's own label, because
// ReleaseData frees the object under the label it was constructed with.
template<class T, class... Args>
T* Make(Args... args)
{
    return ORVEX_NEW(T, kMemFile)(kMemFile, args...);
}

// Byte i is seed + 7 * i cut to eight bits, so seed 3 gives 3, 10, 17 and so on. Neighbouring
// bytes differ, so a copy shifted by one byte fails the comparison.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 7);
    return bytes;
}
}
using namespace memoryfiledata_test;

TEST(SingleBlockMemoryFileData, BorrowedViewCannotGrowOwnedCan)
{
    struct Case
    {
        bool takeOwnership;
        uint64_t position, size, expected;
    };
    // Each case starts from a block of 10 bytes. A borrowed write of 5 at 8 has 10 - 8 = 2 bytes
    // of room, while the owned one grows the store to 13.
    const Case cases[] = {
        { false, 8, 5, 2 },  // cut at the borrowed block's end
        { false, 10, 5, 0 }, // at the end: nothing
        { false, 2, 3, 3 },
        { true, 8, 5, 5 },   // owned: grows
        { true, 30, 1, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "own " << c.takeOwnership << " at " << c.position);
        // Allocated under the same label as the store, since an owning store frees the block under
        // its own label.
        uint8_t* block = static_cast<uint8_t*>(ORVEX_MALLOC(kMemFile, 10));
        std::memset(block, 'a', 10);
        SingleBlockMemoryFileData* data = Make<SingleBlockMemoryFileData>(static_cast<void*>(block), uint64_t(10), c.takeOwnership);
        EXPECT_EQ(data->Write(c.position, c.size, "XYZWV"), c.expected);
        // The size moves only when the write ends past 10: one owned byte at 30 gives 31, and the
        // borrowed write at 10 leaves 10.
        EXPECT_EQ(data->GetSize(), std::max<uint64_t>(10, c.position + c.expected));
        char out[4] = {};
        EXPECT_EQ(data->Read(c.position, 1, out), c.expected != 0 ? 1u : 0u);
        data->ReleaseData();
        if (!c.takeOwnership)
            ORVEX_FREE(kMemFile, block); // a borrowed block stays the caller's
    }

    SingleBlockMemoryFileData* reserved = Make<SingleBlockMemoryFileData>(static_cast<void*>(nullptr), uint64_t(64), false);
    EXPECT_EQ(reserved->GetSize(), 0u);
    EXPECT_GE(reserved->GetCapacity(), 64u);
    // Starts non-null, so the null checked below must have been stored by LockData.
    void* locked = reinterpret_cast<void*>(1);
    EXPECT_TRUE(reserved->LockData(&locked));
    EXPECT_EQ(locked, nullptr); // empty: no bytes to yield
    reserved->UnlockData(locked);
    reserved->SetSize(3);
    MemoryFileData* clone = reserved->Clone();
    EXPECT_EQ(clone->GetSize(), 3u);
    EXPECT_EQ(clone->Write(0, 2, "hi"), 2u);
    EXPECT_EQ(reserved->GetSize(), 3u);
    clone->ReleaseData();
    reserved->ReleaseData();
}

TEST(MultiBlocksMemoryFileData, SparseWritesSizeAndClone)
{
    MultiBlocksMemoryFileData* data = Make<MultiBlocksMemoryFileData>(uint64_t(8192));
    // Position 20000 lies in block 2 (20000 / 8192) at offset 3616, so the table gets three slots
    // and only the last one has memory.
    EXPECT_EQ(data->Write(20000, 1, "z"), 1u);
    EXPECT_EQ(data->GetSize(), 20001u);
    ASSERT_EQ(data->GetBlockCount(), 3u);
    EXPECT_FALSE(data->IsBlockAllocated(0));
    EXPECT_FALSE(data->IsBlockAllocated(1));
    EXPECT_TRUE(data->IsBlockAllocated(2));
    // Filled with 0xFF first, so the zeros have to come from Read and not from the buffer's
    // starting value.
    std::vector<uint8_t> zeros(16384, 0xFF);
    EXPECT_EQ(data->Read(0, 16384, zeros.data()), 16384u);
    EXPECT_EQ(zeros, std::vector<uint8_t>(16384, 0));
    char last = 0;
    EXPECT_EQ(data->Read(20000, 10, &last), 1u); // cut at the size
    EXPECT_EQ(last, 'z');

    // A write across a block boundary, read back whole.
    const std::vector<uint8_t> bytes = Pattern(10000, 3);
    // Covers 5000 to 15000: 3192 bytes finish block 0 and 6808 go into block 1. The end lies below
    // 20001, so the size does not change.
    EXPECT_EQ(data->Write(5000, bytes.size(), bytes.data()), bytes.size());
    std::vector<uint8_t> back(bytes.size());
    EXPECT_EQ(data->Read(5000, back.size(), back.data()), back.size());
    EXPECT_EQ(back, bytes);

    MemoryFileData* clone = data->Clone();
    EXPECT_EQ(clone->GetSize(), 20001u);
    EXPECT_EQ(clone->Write(5000, 3, "abc"), 3u);
    EXPECT_EQ(data->Read(5000, back.size(), back.data()), back.size());
    EXPECT_EQ(back, bytes); // the source is unchanged

    // Shrinking keeps the first two blocks and their bytes.
    data->SetSize(10000);
    // 10000 bytes need two blocks of 8192, so the third one, which held the 'z', is dropped.
    EXPECT_EQ(data->GetBlockCount(), 2u);
    EXPECT_EQ(data->GetSize(), 10000u);
    std::vector<uint8_t> kept(5000);
    EXPECT_EQ(data->Read(5000, 5000, kept.data()), 5000u);
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), bytes.begin()));

    // The bytes now lie in two blocks, yet LockData has to yield one contiguous run; the compared
    // range, 5000 to 10000, crosses the block edge at 8192.
    void* whole = nullptr;
    EXPECT_TRUE(data->LockData(&whole));
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(std::memcmp(static_cast<uint8_t*>(whole) + 5000, bytes.data(), 5000), 0);
    data->UnlockData(whole);
    clone->ReleaseData();
    data->ReleaseData();
}

TEST(MultiBlocksMemoryFileData, LockWithinOneBlockYieldsTheFirstBlockItself)
{
    MultiBlocksMemoryFileData* data = Make<MultiBlocksMemoryFileData>(uint64_t(8192));
    data->SetSize(100);
    void* locked = reinterpret_cast<void*>(1);
    EXPECT_TRUE(data->LockData(&locked));
    EXPECT_EQ(locked, nullptr); // sized but never written: the null first block
    data->UnlockData(locked);
    EXPECT_FALSE(data->IsBlockAllocated(0)); // locking allocated nothing

    EXPECT_EQ(data->Write(10, 3, "abc"), 3u);
    EXPECT_TRUE(data->LockData(&locked));
    ASSERT_NE(locked, nullptr);
    EXPECT_EQ(std::memcmp(static_cast<uint8_t*>(locked) + 10, "abc", 3), 0);
    data->UnlockData(locked); // the first block stays the table's
    char back[3] = {};
    EXPECT_EQ(data->Read(10, 3, back), 3u);
    EXPECT_EQ(std::memcmp(back, "abc", 3), 0);
    data->ReleaseData();
}

TEST(RingBufferMemoryFileData, BoundedWriterStopsAtTheLimitUntilBlocksAreReleased)
{
    constexpr uint64_t kBlock = RingBufferMemoryFileData::kBlockSize;
    RingBufferMemoryFileData* ring = Make<RingBufferMemoryFileData>();
    ring->SetUnbounded(false);
    ring->SetBlocking(false); // the writer may not wait: a full ring shows as a short count
    const std::vector<uint8_t> bytes = Pattern(kBlock * 6, 1);
    // Five blocks are offered and four accepted, which shows the limit a bounded ring starts with.
    EXPECT_EQ(ring->Write(0, kBlock * 5, bytes.data()), kBlock * 4);
    EXPECT_EQ(ring->GetSize(), kBlock * 4);

    std::vector<uint8_t> out(kBlock);
    EXPECT_EQ(ring->Read(kBlock, kBlock, out.data()), kBlock);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), bytes.begin() + kBlock));
    ring->ReleaseBefore(kBlock + 10); // recycles only the first block
    EXPECT_EQ(ring->Read(0, 10, out.data()), 0u); // that position has been recycled
    // The recycled block makes room for exactly one more. The position 0 is ignored; the bytes
    // land at kBlock * 4.
    EXPECT_EQ(ring->Write(0, kBlock, bytes.data() + kBlock * 4), kBlock);

    // After EndWrite a read gets the tail and does not wait past the end.
    EXPECT_EQ(ring->Write(0, 100, bytes.data() + kBlock * 5), 0u); // no free block left
    ring->SetMaxBlocks(5);
    EXPECT_EQ(ring->Write(0, 100, bytes.data() + kBlock * 5), 100u);
    ring->EndWrite();
    // The size is an offset in the whole stream, so the recycled first block still counts: 5 *
    // 32768 + 100 = 163940.
    EXPECT_EQ(ring->GetSize(), kBlock * 5 + 100);
    EXPECT_EQ(ring->Write(0, 1, "x"), 0u); // finished
    std::vector<uint8_t> tail(500);
    EXPECT_EQ(ring->Read(kBlock * 5, 500, tail.data()), 100u);
    EXPECT_TRUE(std::equal(tail.begin(), tail.begin() + 100, bytes.begin() + kBlock * 5));
    void* none = nullptr;
    EXPECT_FALSE(ring->LockData(&none));
    EXPECT_EQ(ring->Clone(), nullptr);
    ring->ReleaseData();
}

// A reader sees every byte written at once, the partly filled write block's included, and
// reads on across the edge of a queued block into it.
TEST(RingBufferMemoryFileData, BytesOfThePartlyFilledBlockAreReadableAtOnce)
{
    constexpr uint64_t kBlock = RingBufferMemoryFileData::kBlockSize;
    RingBufferMemoryFileData* ring = Make<RingBufferMemoryFileData>();
    ring->SetBlocking(false);
    const std::vector<uint8_t> bytes = Pattern(kBlock + 100, 5);
    EXPECT_EQ(ring->Write(0, 100, bytes.data()), 100u);
    EXPECT_EQ(ring->GetSize(), 100u);
    std::vector<uint8_t> out(200);
    EXPECT_EQ(ring->Read(0, 200, out.data()), 100u);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 100, out.begin()));

    EXPECT_EQ(ring->Write(0, kBlock, bytes.data() + 100), kBlock); // fills the first block, starts the next
    EXPECT_EQ(ring->GetSize(), kBlock + 100);
    // The 150 bytes are the last 50 of the queued block and the 100 in the write block.
    EXPECT_EQ(ring->Read(kBlock - 50, 200, out.data()), 150u);
    EXPECT_TRUE(std::equal(bytes.begin() + kBlock - 50, bytes.end(), out.begin()));
    ring->ReleaseBefore(kBlock + 100); // the first block is recycled, the write block stays
    EXPECT_EQ(ring->Read(kBlock, 100, out.data()), 100u);
    EXPECT_TRUE(std::equal(bytes.begin() + kBlock, bytes.end(), out.begin()));
    ring->ReleaseData();
}

TEST(RingBufferMemoryFileData, ReaderWaitsForTheWriterOnAnotherThread)
{
    constexpr uint64_t kBlock = RingBufferMemoryFileData::kBlockSize;
    const std::vector<uint8_t> bytes = Pattern(kBlock * 3 + 77, 9);
    RingBufferMemoryFileData* ring = Make<RingBufferMemoryFileData>();
    // Has room for 50 bytes more than are written, so the read cannot end by filling its buffer,
    // only by EndWrite.
    std::vector<uint8_t> out(bytes.size() + 50);
    uint64_t got = 0;
    std::thread reader([&] { got = ring->Read(0, out.size(), out.data()); });
    for (uint64_t at = 0; at < bytes.size(); at += 1000)
        ring->Write(0, std::min<uint64_t>(1000, bytes.size() - at), bytes.data() + at);
    ring->EndWrite();
    // The join must come after EndWrite, or the reader would still be waiting for 50 more bytes,
    // and before got is read, as it is a plain variable.
    reader.join();
    EXPECT_EQ(got, bytes.size());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), out.begin()));

    // Non-blocking mode wakes a reader that has nothing to read.
    RingBufferMemoryFileData* idle = Make<RingBufferMemoryFileData>();
    uint64_t idleGot = 1;
    std::thread waiting([&] { idleGot = idle->Read(0, 10, out.data()); });
    // Works whether or not the reader has started to wait: it wakes a present waiter and stops a
    // later one from waiting.
    idle->SetBlocking(false);
    waiting.join();
    EXPECT_EQ(idleGot, 0u);
    idle->ReleaseData();
    ring->ReleaseData();
}
