// Second formulations of the two hand-written hashes, coded differently from the library
// (table-driven rounds, byte-by-byte little-endian reads, a streaming SpookyHash with arbitrary
// split points), compared with the library over every path and boundary length.
#include "Runtime/Geometry/Hash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace hashformulations_detail
{
// Walks from the last byte down, so p[0] ends in the lowest bits on any host: bytes 01 02 give
// 0x0201. A count of 1 to 8 fits the result, and nothing past p[bytes - 1] is read, which lets
// tails be read exactly.
uint64_t ReadLE(const uint8_t* p, int bytes)
{
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// k must be 1 to 63, because 0 would shift right by 64, which is undefined. The rotation tables
// below stay inside that range.
uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

// SpookyHash V2 as a streaming hash: table-driven rounds, state kept between updates.
class StreamingSpooky
{
public:
    StreamingSpooky(uint64_t seed1, uint64_t seed2) : m_Seed1(seed1), m_Seed2(seed2) {}

    void Update(const uint8_t* data, size_t length) { m_Message.insert(m_Message.end(), data, data + length); ProcessWholeBlocks(false); }

    void Final(uint64_t& hash1, uint64_t& hash2)
    {
        // Consumed plus buffered bytes give the total length. Below 192 no block has been mixed,
        // so m_Message still holds the whole message for the short form.
        if (m_Message.size() + m_Consumed < kBuf)
        {
            ShortHash(m_Message.data(), m_Message.size(), hash1, hash2);
            return;
        }
        // Update can leave a full block of 96 bytes waiting; this call mixes it, so 0 to 95 bytes
        // remain. A 192-byte message fed whole has one block mixed in Update, the second here, and
        // an empty remainder.
        ProcessWholeBlocks(true);
        uint8_t last[kBlock] = {};
        std::memcpy(last, m_Message.data(), m_Message.size());
        // The remainder fills at most bytes 0 to 94 of the zeroed block, so the last byte is free
        // for its length. That tells a remainder ending in zeros from a shorter one.
        last[kBlock - 1] = static_cast<uint8_t>(m_Message.size());
        for (int i = 0; i < 12; ++i)
            m_State[i] += ReadLE(last + i * 8, 8);
        for (int round = 0; round < 3; ++round)
            EndPartial();
        hash1 = m_State[0];
        hash2 = m_State[1];
    }

private:
    static constexpr size_t kBlock = 96;
    static constexpr size_t kBuf = 192;
    static constexpr uint64_t kConst = 0xdeadbeefdeadbeefULL;

    // Whole blocks are mixed only once the message is known to take the block form; the
    // final partial block (0..95 bytes) is kept back for the end.
    void ProcessWholeBlocks(bool final)
    {
        // The seeds enter the state once, at the first moment the block form is certain. Doing it
        // again on a later update would discard the blocks already mixed.
        if (!m_Started)
        {
            if (m_Message.size() < kBuf && !final)
                return;
            for (int i = 0; i < 12; ++i)
                m_State[i] = i % 3 == 0 ? m_Seed1 : i % 3 == 1 ? m_Seed2 : kConst;
            m_Started = true;
        }
        size_t offset = 0;
        // Before the end a block is mixed only if at least one byte follows it, hence 97 bytes; at
        // the end 96 are enough.
        while (m_Message.size() - offset >= kBlock + (final ? 0 : 1))
        {
            Mix(m_Message.data() + offset);
            offset += kBlock;
        }
        // Dropping the mixed bytes keeps the buffer short, while m_Consumed preserves the total
        // that Final needs to choose the form.
        m_Message.erase(m_Message.begin(), m_Message.begin() + static_cast<std::ptrdiff_t>(offset));
        m_Consumed += offset;
    }

    // Each step uses words changed by earlier steps, so the order is part of the hash. Step 0 adds
    // block word 0 to s[0], xors s[10] into s[2] and s[0] into s[11], rotates s[0] by 11, then
    // adds s[1] to s[11].
    void Mix(const uint8_t* block)
    {
        static const int kRot[12] = { 11, 32, 43, 31, 17, 28, 39, 57, 55, 54, 22, 46 };
        uint64_t* s = m_State;
        for (int i = 0; i < 12; ++i)
        {
            s[i] += ReadLE(block + i * 8, 8);
            s[(i + 2) % 12] ^= s[(i + 10) % 12];
            s[(i + 11) % 12] ^= s[i];
            s[i] = Rotl(s[i], kRot[i]);
            s[(i + 11) % 12] += s[(i + 1) % 12];
        }
    }

    // Stirs the state without new input; Final runs it three times after adding the last block.
    // Step 0 adds h[1] to h[11], xors h[11] into h[2] and rotates h[1] by 44.
    void EndPartial()
    {
        static const int kRot[12] = { 44, 15, 34, 21, 38, 33, 10, 13, 38, 53, 42, 54 };
        uint64_t* h = m_State;
        for (int i = 0; i < 12; ++i)
        {
            h[(i + 11) % 12] += h[(i + 1) % 12];
            h[(i + 2) % 12] ^= h[(i + 11) % 12];
            h[(i + 1) % 12] = Rotl(h[(i + 1) % 12], kRot[i]);
        }
    }

    // Hashes a whole message below 192 bytes. A length of 55 takes one 32-byte block, one 16-byte
    // block and a tail of 7 bytes; a length of 15 is all tail.
    void ShortHash(const uint8_t* p, size_t length, uint64_t& hash1, uint64_t& hash2)
    {
        uint64_t h[4] = { m_Seed1, m_Seed2, kConst, kConst };
        size_t pos = 0;
        // Blocks of 32 bytes, then one of 16: two words into h[2], h[3], mix, two into h[0], h[1].
        while (length >= 16 && length - pos >= 32)
        {
            h[2] += ReadLE(p + pos, 8);
            h[3] += ReadLE(p + pos + 8, 8);
            ShortMix(h);
            h[0] += ReadLE(p + pos + 16, 8);
            h[1] += ReadLE(p + pos + 24, 8);
            pos += 32;
        }
        if (length >= 16 && length - pos >= 16)
        {
            h[2] += ReadLE(p + pos, 8);
            h[3] += ReadLE(p + pos + 8, 8);
            ShortMix(h);
            pos += 16;
        }
        const size_t tail = length - pos;
        // The length goes into the top byte of h[3], where any value below 192 fits. The tail is
        // at most 15 bytes, so its part in h[3] covers only the lower seven.
        h[3] += static_cast<uint64_t>(length) << 56;
        if (tail == 0)
        {
            h[2] += kConst;
            h[3] += kConst;
        }
        else
        {
            // Bytes 0..7 of the tail go into h[2], bytes 8..14 into h[3], little-endian.
            h[2] += ReadLE(p + pos, static_cast<int>(tail < 8 ? tail : 8));
            if (tail > 8)
                h[3] += ReadLE(p + pos + 8, static_cast<int>(tail - 8));
        }
        ShortEnd(h);
        hash1 = h[0];
        hash2 = h[1];
    }

    // The index pattern rotates through the four words. Step 0 rotates h[2] by 50, adds h[3] to it
    // and xors the sum into h[0]; step 1 does the same one word further on.
    static void ShortMix(uint64_t* h)
    {
        static const int kRot[12] = { 50, 52, 30, 41, 54, 48, 38, 37, 62, 34, 5, 36 };
        for (int j = 0; j < 12; ++j)
        {
            const int x = (j + 2) % 4;
            h[x] = Rotl(h[x], kRot[j]);
            h[x] += h[(j + 3) % 4];
            h[j % 4] ^= h[x];
        }
    }

    // Runs eleven steps, not twelve. Step 0 xors h[2] into h[3], rotates h[2] by 15 and adds it
    // back to h[3].
    static void ShortEnd(uint64_t* h)
    {
        static const int kRot[11] = { 15, 52, 26, 51, 28, 9, 47, 54, 32, 25, 63 };
        for (int j = 0; j < 11; ++j)
        {
            const int a = (j + 3) % 4, b = (j + 2) % 4;
            h[a] ^= h[b];
            h[b] = Rotl(h[b], kRot[j]);
            h[a] += h[b];
        }
    }

    uint64_t m_Seed1, m_Seed2;
    uint64_t m_State[12] = {};
    bool m_Started = false;
    size_t m_Consumed = 0;
    // Bytes received but not yet mixed. In the short form this stays the entire message.
    std::vector<uint8_t> m_Message;
};

// CityHash64 release 1.1 written with byte reads and one helper per path.
struct CityReference
{
    static constexpr uint64_t k0 = 0xc3a5c85c97cb3127ULL, k1 = 0xb492b66fbe98f273ULL, k2 = 0x9ae16a3b2f90404fULL;

    // The zero case avoids a left shift by 64, which is undefined.
    static uint64_t Rotr(uint64_t v, int s) { return s == 0 ? v : (v >> s) | (v << (64 - s)); }
    // Folds two words into one. The shifts by 47 bring high bits down, since a multiplication only
    // carries changes upwards.
    static uint64_t Mix16(uint64_t u, uint64_t v, uint64_t mul)
    {
        uint64_t a = (u ^ v) * mul;
        a ^= a >> 47;
        uint64_t b = (v ^ a) * mul;
        b ^= b >> 47;
        return b * mul;
    }
    // Reverses the byte order: 0x0102030405060708 becomes 0x0807060504030201.
    static uint64_t Swap(uint64_t v)
    {
        uint64_t r = 0;
        for (int i = 0; i < 8; ++i)
            r |= ((v >> (8 * i)) & 0xFF) << (8 * (7 - i));
        return r;
    }
    static uint64_t W(const uint8_t* s, size_t at) { return ReadLE(s + at, 8); }

    static uint64_t Hash(const uint8_t* s, size_t n)
    {
        // Adding the length to the multiplier makes it part of the key on the paths from 4 to 64
        // bytes. The sum wraps modulo 2^64.
        const uint64_t mul = k2 + n * 2;
        if (n == 0)
            return k2;
        // The three reads cover every byte of 1 to 3: with n = 1 all are s[0], with n = 2 they are
        // s[0], s[1], s[1], and with n = 3 each byte is read once.
        if (n < 4)
        {
            const uint32_t y = s[0] + (static_cast<uint32_t>(s[n / 2]) << 8);
            const uint32_t z = static_cast<uint32_t>(n) + (static_cast<uint32_t>(s[n - 1]) << 2);
            const uint64_t v = y * k2 ^ z * k0;
            return (v ^ (v >> 47)) * k2;
        }
        // The first and last four bytes overlap when n is below 8, so no byte-wise tail is needed:
        // n = 5 reads bytes 0 to 3 and 1 to 4. The longer paths use the same idea with 8-byte
        // words.
        if (n < 8)
            return Mix16(n + (ReadLE(s, 4) << 3), ReadLE(s + n - 4, 4), mul);
        if (n <= 16)
        {
            const uint64_t a = W(s, 0) + k2, b = W(s, n - 8);
            return Mix16(Rotr(b, 37) * mul + a, (Rotr(a, 25) + b) * mul, mul);
        }
        if (n <= 32)
        {
            const uint64_t a = W(s, 0) * k1, b = W(s, 8), c = W(s, n - 8) * mul, d = W(s, n - 16) * k2;
            return Mix16(Rotr(a + b, 43) + Rotr(c, 30) + d, a + Rotr(b + k2, 18) + c, mul);
        }
        // Reads the first 32 and the last 32 bytes, which together cover any length from 33 to 64.
        if (n <= 64)
        {
            uint64_t a = W(s, 0) * k2;
            uint64_t b = W(s, 8);
            const uint64_t c = W(s, n - 24), d = W(s, n - 32), e = W(s, 16) * k2, f = W(s, 24) * 9;
            const uint64_t g = W(s, n - 8), h = W(s, n - 16) * mul;
            const uint64_t u = Rotr(a + g, 43) + (Rotr(b, 30) + c) * 9;
            const uint64_t v = ((a + g) ^ d) + f + 1;
            const uint64_t w = Swap((u + v) * mul) + h;
            const uint64_t x = Rotr(e + f, 42) + c;
            const uint64_t y = (Swap((v + w) * mul) + g) * mul;
            const uint64_t z = e + f + c;
            a = Swap((x + z) * mul + y) + b;
            b = (((z + a) * mul + d + h) ^ (((z + a) * mul + d + h) >> 47)) * mul;
            return b + x;
        }
        const uint64_t kMul = 0x9ddfea08eb382d69ULL;
        // Mixes 32 bytes into a pair of words. The incoming a and b are copies, so a caller may
        // use the same variables as input and output.
        auto weak = [](const uint8_t* p, uint64_t a, uint64_t b, uint64_t& outFirst, uint64_t& outSecond) {
            const uint64_t w = W(p, 0), x = W(p, 8), y = W(p, 16), z = W(p, 24);
            a += w;
            b = Rotr(b + a + z, 21);
            const uint64_t c = a;
            a += x + y;
            b += Rotr(a, 44);
            outFirst = a + z;
            outSecond = b + c;
        };
        // The state starts from the last 64 bytes, which the loop below may not reach. This path
        // has n of at least 65, so the reads stay inside the message.
        uint64_t x = W(s, n - 40);
        uint64_t y = W(s, n - 16) + W(s, n - 56);
        uint64_t z = Mix16(W(s, n - 48) + n, W(s, n - 24), kMul);
        uint64_t v1, v2, w1, w2;
        weak(s + n - 64, n, z, v1, v2);
        weak(s + n - 32, y + k1, x, w1, w2);
        x = x * k1 + W(s, 0);
        // Using n - 1 leaves an exact final block to the tail reads above: n = 128 runs one chunk
        // and n = 129 runs two.
        for (size_t chunk = 0; chunk < (n - 1) / 64; ++chunk)
        {
            const uint8_t* p = s + chunk * 64;
            x = Rotr(x + y + v1 + W(p, 8), 37) * k1;
            y = Rotr(y + v2 + W(p, 48), 42) * k1;
            x ^= w2;
            y += v1 + W(p, 40);
            z = Rotr(z + w1, 33) * k1;
            weak(p, v2 * k1, x + w1, v1, v2);
            weak(p + 32, z + w2, y + W(p, 16), w1, w2);
            const uint64_t t = z;
            z = x;
            x = t;
        }
        return Mix16(Mix16(v1, w1, kMul) + (y ^ (y >> 47)) * k1 + z, Mix16(v2, w2, kMul) + x, kMul);
    }
};

// Repeatable pseudo-random bytes from a xorshift generator. The + 1 gives seed 0 a non-zero state;
// a zero state would produce zeros for ever.
std::vector<uint8_t> Noise(size_t length, uint64_t seed)
{
    std::vector<uint8_t> bytes(length);
    uint64_t state = seed * 0x9E3779B97F4A7C15ULL + 1;
    for (size_t i = 0; i < length; ++i)
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        bytes[i] = static_cast<uint8_t>(state >> 32);
    }
    return bytes;
}

TEST(HashFormulations, SpookyHashStreamingAgreesWithOneShot)
{
    const std::vector<uint8_t> message = Noise(800, 1);
    // Single steps up to 300 cover the change of form at 192 and the block edges at 288; coarser
    // steps then sample longer messages.
    for (size_t length = 0; length <= 800; length += (length < 300 ? 1 : 7))
    {
        for (uint64_t seed : { uint64_t(0), uint64_t(0x0123456789abcdefULL) })
        {
            SCOPED_TRACE(testing::Message() << "length " << length << " seed " << seed);
            uint64_t a = seed, b = ~seed;
            SpookyHash128(message.data(), length, &a, &b);

            // Fed whole, and fed in pieces of 1, 33 and 97 bytes.
            for (size_t piece : { length == 0 ? size_t(1) : length, size_t(1), size_t(33), size_t(97) })
            {
                StreamingSpooky stream(seed, ~seed);
                // Length 0 makes no Update call, so Final is also checked on an untouched stream.
                for (size_t at = 0; at < length; at += piece)
                    stream.Update(message.data() + at, std::min(piece, length - at));
                uint64_t c = 0, d = 0;
                stream.Final(c, d);
                ASSERT_EQ(c, a) << "pieces of " << piece;
                ASSERT_EQ(d, b) << "pieces of " << piece;
            }
        }
    }
}

TEST(HashFormulations, CityHash64AgreesWithByteWiseFormulation)
{
    const std::vector<uint8_t> message = Noise(1100, 2);
    // Single steps below 300 cross each path limit and the chunk changes after 64, 128, 192 and
    // 256 bytes.
    for (size_t length = 0; length <= 1100; length += (length < 300 ? 1 : 13))
    {
        SCOPED_TRACE(length);
        ASSERT_EQ(CityHash64(message.data(), length), CityReference::Hash(message.data(), length));
    }
}

} // namespace hashformulations_detail
