#include "Runtime/Geometry/Hash.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace hashtests_detail
{
std::vector<uint8_t> Pattern(size_t length, uint8_t start = 128)
{
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<uint8_t>(start + i);
    return bytes;
}

Hash128 Spooky(const void* data, size_t length, Hash128 seed = Hash128())
{
    SpookyHash128(data, length, &seed.u64[0], &seed.u64[1]);
    return seed;
}

// A message placed so that its last byte is the last readable byte before a protected page:
// any read past the end faults.
class GuardedBuffer
{
public:
    GuardedBuffer()
    {
        m_PageSize = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        m_Base = static_cast<uint8_t*>(mmap(nullptr, m_PageSize * 2, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (m_Base != MAP_FAILED)
            mprotect(m_Base + m_PageSize, m_PageSize, PROT_NONE);
    }
    ~GuardedBuffer()
    {
        if (m_Base != MAP_FAILED)
            munmap(m_Base, m_PageSize * 2);
    }
    bool Valid() const { return m_Base != MAP_FAILED; }
    // Fills and returns the last length bytes before the guard page.
    const uint8_t* Place(size_t length)
    {
        uint8_t* p = m_Base + m_PageSize - length;
        for (size_t i = 0; i < length; ++i)
            p[i] = static_cast<uint8_t>(i * 7 + 3);
        return p;
    }

private:
    uint8_t* m_Base;
    size_t m_PageSize;
};

TEST(SpookyHash, PublishedShortFormValues)
{
    // The published V2 test values: Hash32 (low word of hash1, both seeds 0) of the message
    // buf[i] = i + 128 of lengths 0 to 7.
    const uint32_t expected[] = { 0x6bf50919, 0x70de1d26, 0xa2b37298, 0x35bc5fbf, 0x8223b279, 0x5bcb315e, 0x53fe88a1, 0xf9f1a233 };
    const std::vector<uint8_t> message = Pattern(8);
    for (size_t length = 0; length < 8; ++length)
    {
        SCOPED_TRACE(length);
        EXPECT_EQ(static_cast<uint32_t>(Spooky(message.data(), length).u64[0]), expected[length]);
        uint64_t a = 0, b = 0;
        SpookyHashShort(message.data(), length, &a, &b);
        EXPECT_EQ(Hash128(a, b), Spooky(message.data(), length));
    }
    // A null pointer with length 0 is the empty message.
    EXPECT_EQ(Spooky(nullptr, 0), Spooky(message.data(), 0));
}

TEST(SpookyHash, EveryByteAndTheLengthMatter)
{
    // Lengths around every path boundary: 16-byte and 32-byte short blocks, 191 / 192 (short
    // versus block form), whole 96-byte blocks with and without a remainder.
    const size_t lengths[] = { 1, 15, 16, 17, 31, 32, 33, 48, 95, 96, 97, 191, 192, 193, 287, 288, 289, 300 };
    for (size_t length : lengths)
    {
        SCOPED_TRACE(length);
        std::vector<uint8_t> message = Pattern(length);
        const Hash128 base = Spooky(message.data(), length);
        for (size_t i = 0; i < length; ++i)
        {
            message[i] ^= 0x01;
            const Hash128 changed = Spooky(message.data(), length);
            ASSERT_NE(changed.u64[0], base.u64[0]) << "byte " << i;
            ASSERT_NE(changed.u64[1], base.u64[1]) << "byte " << i;
            message[i] ^= 0x01;
        }
    }

    // Zero bytes are not padding: each extra zero changes the hash, across both forms.
    const std::vector<uint8_t> zeros(400, 0);
    std::vector<Hash128> seen;
    for (size_t length = 0; length <= 400; ++length)
    {
        const Hash128 h = Spooky(zeros.data(), length);
        for (const Hash128& other : seen)
            ASSERT_NE(h, other) << length;
        seen.push_back(h);
    }
}

TEST(SpookyHash, SeedsAndChaining)
{
    const std::vector<uint8_t> message = Pattern(250);
    for (size_t length : { size_t(10), size_t(250) })
    {
        SCOPED_TRACE(length);
        const Hash128 zero = Spooky(message.data(), length, Hash128(0, 0));
        const Hash128 first = Spooky(message.data(), length, Hash128(1, 0));
        const Hash128 second = Spooky(message.data(), length, Hash128(0, 1));
        EXPECT_NE(zero.u64[0], first.u64[0]);
        EXPECT_NE(zero.u64[1], first.u64[1]);
        EXPECT_NE(zero.u64[0], second.u64[0]);
        EXPECT_NE(first, second);
    }

    // A hash over fields chains the running pair; the order of the fields matters.
    const int32_t fieldA = 42;
    const uint8_t fieldB = 1;
    Hash128 ab, ba;
    SpookyHash128(&fieldA, sizeof(fieldA), ab);
    SpookyHash128(&fieldB, sizeof(fieldB), ab);
    SpookyHash128(&fieldB, sizeof(fieldB), ba);
    SpookyHash128(&fieldA, sizeof(fieldA), ba);
    EXPECT_NE(ab, ba);
    EXPECT_EQ(ab, Spooky(&fieldB, 1, Spooky(&fieldA, 4)));
}

TEST(SpookyHash, ReadsOnlyTheMessageAndIgnoresAlignment)
{
    GuardedBuffer guard;
    ASSERT_TRUE(guard.Valid());
    for (size_t length = 0; length <= 400; ++length)
    {
        const uint8_t* p = guard.Place(length);
        const Hash128 atEnd = Spooky(p, length);
        // The same bytes at every alignment.
        std::vector<uint8_t> copy(length + 8);
        for (size_t offset = 0; offset < 8; ++offset)
        {
            std::memcpy(copy.data() + offset, p, length);
            ASSERT_EQ(Spooky(copy.data() + offset, length), atEnd) << length << " at offset " << offset;
        }
    }
}

TEST(CityHash64, EmptyInputAndEveryByte)
{
    EXPECT_EQ(CityHash64(nullptr, 0), 0x9ae16a3b2f90404fULL);
    const uint8_t byte = 7;
    EXPECT_EQ(CityHash64(&byte, 0), 0x9ae16a3b2f90404fULL);

    // Every length of each path (1-3, 4-7, 8-16, 17-32, 33-64 and the 64-byte loop): flipping
    // any one byte changes the key.
    for (size_t length = 1; length <= 200; ++length)
    {
        SCOPED_TRACE(length);
        std::vector<uint8_t> message = Pattern(length, 3);
        const uint64_t base = CityHash64(message.data(), length);
        for (size_t i = 0; i < length; ++i)
        {
            message[i] ^= 0x80;
            ASSERT_NE(CityHash64(message.data(), length), base) << "byte " << i;
            message[i] ^= 0x80;
        }
    }

    // The length is part of the key: runs of zeros of different lengths differ.
    const std::vector<uint8_t> zeros(300, 0);
    std::vector<uint64_t> seen;
    for (size_t length = 0; length <= 300; ++length)
    {
        const uint64_t h = CityHash64(zeros.data(), length);
        for (uint64_t other : seen)
            ASSERT_NE(h, other) << length;
        seen.push_back(h);
    }
}

TEST(CityHash64, ReadsOnlyTheMessageAndIgnoresAlignment)
{
    GuardedBuffer guard;
    ASSERT_TRUE(guard.Valid());
    for (size_t length = 0; length <= 300; ++length)
    {
        const uint8_t* p = guard.Place(length);
        const uint64_t atEnd = CityHash64(p, length);
        std::vector<uint8_t> copy(length + 8);
        for (size_t offset = 0; offset < 8; ++offset)
        {
            std::memcpy(copy.data() + offset, p, length);
            ASSERT_EQ(CityHash64(copy.data() + offset, length), atEnd) << length << " at offset " << offset;
        }
    }
}

TEST(SHA1, StandardExamples)
{
    struct Case
    {
        const char* message;
        const char* digest;
    };
    const Case cases[] = {
        { "abc", "a9993e364706816aba3e25717850c26c9cd0d89d" },
        { "", "da39a3ee5e6b4b0d3255bfef95601890afd80709" },
        { "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        const core::string hex = ComputeSHA1Hex(c.message, std::strlen(c.message));
        EXPECT_EQ(hex.size(), 40u);
        EXPECT_EQ(hex, c.digest);
    }
    EXPECT_EQ(ComputeSHA1Hex(nullptr, 0), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST(XxHash32, LibraryValues)
{
    EXPECT_EQ(XxHash32(nullptr, 0, 0), 0x02CC5D05u);
    const char text[] = "keyword";
    EXPECT_NE(XxHash32(text, 7, kXxHash32EngineSeed), XxHash32(text, 7, 0));
    EXPECT_EQ(XxHash32(text, 7, kXxHash32EngineSeed), XxHash32(text, 7, 0x8F37154Bu));
}

struct ByteTransfer
{
    std::vector<std::string> names;
    void Transfer(uint8_t& value, const char* name)
    {
        names.push_back(name);
        value = static_cast<uint8_t>(names.size()); // a read that fills bytes 1..16
    }
};

TEST(Hash128, BytesOrderTextAndTransfer)
{
    const Hash128 h(0x0123456789abcdefULL, 0xfedcba9876543210ULL);
    EXPECT_EQ(h.GetByte(0), 0xef); // the first word's bytes first, in memory order
    EXPECT_EQ(h.GetByte(8), 0x10);
    EXPECT_EQ(Hash128ToString(h), "efcdab89674523011032547698badcfe");
    EXPECT_EQ(Hash128ToString(Hash128()), "00000000000000000000000000000000");
    EXPECT_FALSE(Hash128().IsValid());

    // Ordered by the first word, then the second, each unsigned.
    EXPECT_TRUE(Hash128(1, 0xFFFFFFFFFFFFFFFFULL) < Hash128(2, 0));
    EXPECT_TRUE(Hash128(2, 1) < Hash128(2, 0x8000000000000000ULL));
    EXPECT_FALSE(Hash128(2, 1) < Hash128(2, 1));

    Hash128 read;
    ByteTransfer transfer;
    read.Transfer(transfer);
    ASSERT_EQ(transfer.names.size(), 16u);
    EXPECT_EQ(transfer.names[0], "bytes[0]");
    EXPECT_EQ(transfer.names[15], "bytes[15]");
    EXPECT_EQ(read.GetByte(0), 1);
    EXPECT_EQ(read.GetByte(15), 16);
    read.SetByte(15, 0xAB);
    EXPECT_EQ(read.u64[1] >> 56, 0xABu);
}

} // namespace hashtests_detail
