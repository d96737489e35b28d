/*
 * Builds small blobs and reads them back as raw bytes to check pointer distances, blob sizes, byte
 * order and the dropping of duplicate targets. A shared helper writes a root with two pointers to
 * equal arrays, and a table runs it with both pointer widths, with and without reduction and with
 * a null second pointer. Expected sizes are exact, so stray padding or a copy left behind fails
 * the test.
 */
#include "Runtime/Serialize/BlobWrite.h"

#include <gtest/gtest.h>

namespace blobwrite_test
{
// Reads in the host's byte order, so it suits only blobs written without swapping. The 4-byte
// value is read as signed, so a backward distance stays negative when widened.
int64_t PointerAt(const dynamic_array<uint8_t>& blob, size_t position, size_t width)
{
    if (width == 8)
    {
        int64_t v = 0;
        std::memcpy(&v, blob.data() + position, 8);
        return v;
    }
    int32_t v = 0;
    std::memcpy(&v, blob.data() + position, 4);
    return v;
}

// A root { uint32 count; OffsetPtr<uint32[3]> a; OffsetPtr<uint32[3]> b; } with both arrays equal.
void WriteRoot(OffsetPtrBlobWriter& writer, bool secondNull)
{
    const uint32_t values[3] = { 7, 8, 9 };
    // The second 4 is the gap that brings the first 8-byte pointer to offset 8, giving a 24-byte
    // root. With 4-byte pointers they sit at 4 and 8, and the spare 4 bytes end the 16-byte root.
    writer.Push(4 + 4 + 2 * writer.GetPointerSize(), nullptr, 8);
    writer.WriteValue(uint32_t(3));
    for (int p = 0; p < 2; ++p)
    {
        ReduceCopyRecord record;
        const bool nonNull = !(p == 1 && secondNull);
        writer.WriteOffsetPtr(nonNull, record, 4);
        if (nonNull)
        {
            // Without this Push only the first value would go to the pointer's target; the next
            // ones would be written into the root.
            writer.Push(sizeof(values), values, 4);
            for (uint32_t v : values)
                writer.WriteValue(v);
            writer.Pop();
        }
        writer.ReduceCopy(record, 4);
        if (!nonNull)
        {
            EXPECT_EQ(record.pointerPosition, 0xFFFFFu);
            EXPECT_EQ(record.targetStart, 0xFFFFFu);
            EXPECT_EQ(record.lengthBefore, 0xFFFFFu);
        }
    }
    writer.Pop();
}
}
using namespace blobwrite_test;

TEST(OffsetPtrBlobWriter, PointersPointAtTheirTargetsInEitherWidth)
{
    struct Case
    {
        int platform;
        size_t width;
        bool reduce;
        bool secondNull;
        size_t size;
    };
    const Case cases[] = {
        { -2, 8, false, false, 24 + 12 + 12 },
        { 9, 4, false, false, 16 + 12 + 12 },
        { 19, 8, false, false, 48 },
        { -2, 8, true, false, 24 + 12 }, // the second copy is dropped
        { 9, 4, true, false, 16 + 12 },
        { -2, 8, true, true, 24 + 12 },  // a null pointer reduces nothing
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.platform * 100 + c.reduce * 10 + c.secondNull);
        dynamic_array<uint8_t> blob(kMemTempAlloc);
        OffsetPtrBlobWriter writer(blob, 0, c.platform);
        writer.SetReduceCopy(c.reduce);
        EXPECT_EQ(writer.GetPointerSize(), c.width);
        WriteRoot(writer, c.secondNull);
        ASSERT_EQ(blob.size(), c.size);
        const size_t first = c.width; // after the 4-byte count, aligned to the pointer width
        const size_t second = first + c.width;
        const int64_t a = PointerAt(blob, first, c.width);
        const int64_t b = PointerAt(blob, second, c.width);
        uint32_t values[3];
        std::memcpy(values, blob.data() + first + a, sizeof(values));
        EXPECT_EQ(values[2], 9u);
        if (c.secondNull)
        {
            EXPECT_EQ(b, 0);
            // A null pointer has no target: following distance 0 would read the pointer's own
            // bytes as the array.
            continue;
        }
        ASSERT_LE(second + b + sizeof(values), blob.size());
        std::memcpy(values, blob.data() + second + b, sizeof(values));
        EXPECT_EQ(values[0], 7u);
        EXPECT_EQ(values[2], 9u);
        // Compares targets, not stored values: with 8-byte pointers and reduction, 8 + 16 and 16 +
        // 8 both give 24, while without it the second pointer holds 20 and leads to 36.
        EXPECT_EQ(c.reduce, static_cast<int64_t>(first) + a == static_cast<int64_t>(second) + b);
    }
}

TEST(OffsetPtrBlobWriter, SwappedFieldsAreByteReversed)
{
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    OffsetPtrBlobWriter writer(blob, 0x200, 9);
    writer.Push(8, nullptr, 4);
    writer.WriteValue(uint32_t(0x01020304));
    ReduceCopyRecord record;
    writer.WriteOffsetPtr(true, record, 4);
    // Written straight after a non-null pointer, so it becomes the pointer's whole target: two
    // bytes at offset 8, for a total of 10.
    writer.WriteValue(uint16_t(0xA0B0));
    writer.Pop();
    ASSERT_EQ(blob.size(), 10u);
    EXPECT_EQ(blob[0], 0x01);
    EXPECT_EQ(blob[3], 0x04);
    EXPECT_EQ(blob[4], 0);
    EXPECT_EQ(blob[7], 4); // offset 8 - 4, big-endian
    EXPECT_EQ(blob[8], 0xA0);
    EXPECT_EQ(blob[9], 0xB0);
}

// A copy is only dropped for an earlier match that lies wholly before it: a match running into
// the bytes being dropped would leave the pointer aimed past the blob's end.
TEST(OffsetPtrBlobWriter, AMatchRunningIntoTheDroppedCopyIsNotTaken)
{
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    OffsetPtrBlobWriter writer(blob, 0, -2); // 8-byte pointers
    writer.SetReduceCopy(true);
    writer.Push(16, nullptr, 8);
    writer.WriteValue(uint32_t(1));
    ReduceCopyRecord record;
    writer.WriteOffsetPtr(true, record, 8); // at 8; its high half (12..15) is zero
    const uint32_t zeros[2] = { 0, 0 };
    writer.Push(sizeof(zeros), zeros, 4);
    for (uint32_t v : zeros)
        writer.WriteValue(v);
    writer.Pop();
    // Bytes 12..19 are zero as well, but 16..19 are the copy itself.
    writer.ReduceCopy(record, 4);
    writer.Pop();
    // The candidates at 0, 4 and 8 differ from the eight zero bytes, and the one at 12 would end
    // at 20, beyond the length of 16 before the copy. Taking it would cut the blob to 16 bytes
    // with the pointer aimed at 12..19, so all 24 bytes must stay.
    ASSERT_EQ(blob.size(), 24u);
    const int64_t offset = PointerAt(blob, 8, 8);
    EXPECT_EQ(offset, 8);
    ASSERT_LE(size_t(8 + offset + sizeof(zeros)), blob.size());
}
