/*
 * Computes a 128-bit hash of a byte range, with hash1 and hash2 bringing the seeds in and carrying
 * the result out. SpookyHash128 sends messages under 192 bytes to SpookyHashShort, which works on
 * four 64-bit words; longer ones run a twelve-word state through Mix once per 96-byte block, and
 * End folds in the padded tail. The rotation amounts and the order of the statements define the
 * hash value, so changing either breaks agreement with hashes computed earlier.
 */
#include "Runtime/Geometry/Hash.h"

#include "Runtime/Geometry/ByteOrderLoad.h"

#include <cstring>

// SpookyHash V2 (Bob Jenkins' public-domain algorithm), 128-bit form and short form. Words are
// read little-endian straight from the message; only the final partial block is copied.
namespace spooky_detail
{
constexpr uint64_t kConst = 0xdeadbeefdeadbeefULL;
constexpr size_t kNumVars = 12;
constexpr size_t kBlockSize = kNumVars * 8; // 96
constexpr size_t kBufSize = 2 * kBlockSize; // 192: below this the short form runs

// k must stay within 1..63: with 0 the right shift would be by 64, which is undefined for a 64-bit
// value.
inline uint64_t Rot64(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

inline uint64_t Load64(const uint8_t* p) { return LoadLittleEndian64(p); }

// Widened to 64 bits, so the four bytes land in the low half of the state word they are added to.
inline uint64_t Load32(const uint8_t* p) { return LoadLittleEndian32(p); }

struct State
{
    uint64_t h[12];
};

// Row i adds input word i to s[i] and then stirs the neighbours at i + 2, i + 10, i + 11 and i +
// 1, modulo 12. Rows build on the results of the rows before them, so they cannot be reordered.
inline void Mix(const uint8_t* data, uint64_t* s)
{
    uint64_t d[12];
    for (size_t i = 0; i < kNumVars; ++i)
        d[i] = Load64(data + i * 8);
    s[0] += d[0];   s[2] ^= s[10];  s[11] ^= s[0];  s[0] = Rot64(s[0], 11);   s[11] += s[1];
    s[1] += d[1];   s[3] ^= s[11];  s[0] ^= s[1];   s[1] = Rot64(s[1], 32);   s[0] += s[2];
    s[2] += d[2];   s[4] ^= s[0];   s[1] ^= s[2];   s[2] = Rot64(s[2], 43);   s[1] += s[3];
    s[3] += d[3];   s[5] ^= s[1];   s[2] ^= s[3];   s[3] = Rot64(s[3], 31);   s[2] += s[4];
    s[4] += d[4];   s[6] ^= s[2];   s[3] ^= s[4];   s[4] = Rot64(s[4], 17);   s[3] += s[5];
    s[5] += d[5];   s[7] ^= s[3];   s[4] ^= s[5];   s[5] = Rot64(s[5], 28);   s[4] += s[6];
    s[6] += d[6];   s[8] ^= s[4];   s[5] ^= s[6];   s[6] = Rot64(s[6], 39);   s[5] += s[7];
    s[7] += d[7];   s[9] ^= s[5];   s[6] ^= s[7];   s[7] = Rot64(s[7], 57);   s[6] += s[8];
    s[8] += d[8];   s[10] ^= s[6];  s[7] ^= s[8];   s[8] = Rot64(s[8], 55);   s[7] += s[9];
    s[9] += d[9];   s[11] ^= s[7];  s[8] ^= s[9];   s[9] = Rot64(s[9], 54);   s[8] += s[10];
    s[10] += d[10]; s[0] ^= s[8];   s[9] ^= s[10];  s[10] = Rot64(s[10], 22); s[9] += s[11];
    s[11] += d[11]; s[1] ^= s[9];   s[10] ^= s[11]; s[11] = Rot64(s[11], 46); s[10] += s[0];
}

// Takes no input. Row by row it passes changes round the twelve words, each row starting from a
// word the previous one has just altered.
inline void EndPartial(uint64_t* h)
{
    h[11] += h[1];  h[2] ^= h[11];  h[1] = Rot64(h[1], 44);
    h[0] += h[2];   h[3] ^= h[0];   h[2] = Rot64(h[2], 15);
    h[1] += h[3];   h[4] ^= h[1];   h[3] = Rot64(h[3], 34);
    h[2] += h[4];   h[5] ^= h[2];   h[4] = Rot64(h[4], 21);
    h[3] += h[5];   h[6] ^= h[3];   h[5] = Rot64(h[5], 38);
    h[4] += h[6];   h[7] ^= h[4];   h[6] = Rot64(h[6], 33);
    h[5] += h[7];   h[8] ^= h[5];   h[7] = Rot64(h[7], 10);
    h[6] += h[8];   h[9] ^= h[6];   h[8] = Rot64(h[8], 13);
    h[7] += h[9];   h[10] ^= h[7];  h[9] = Rot64(h[9], 38);
    h[8] += h[10];  h[11] ^= h[8];  h[10] = Rot64(h[10], 53);
    h[9] += h[11];  h[0] ^= h[9];   h[11] = Rot64(h[11], 42);
    h[10] += h[0];  h[1] ^= h[10];  h[0] = Rot64(h[0], 54);
}

// V2's end: the final buffer's words are added first, then three partial rounds.
inline void End(const uint8_t* data, uint64_t* h)
{
    for (size_t i = 0; i < kNumVars; ++i)
        h[i] += Load64(data + i * 8);
    // The caller keeps only h[0] and h[1], so the rounds have to carry the other ten words into
    // those two.
    EndPartial(h);
    EndPartial(h);
    EndPartial(h);
}

inline void ShortMix(uint64_t& h0, uint64_t& h1, uint64_t& h2, uint64_t& h3)
{
    h2 = Rot64(h2, 50); h2 += h3; h0 ^= h2;
    h3 = Rot64(h3, 52); h3 += h0; h1 ^= h3;
    h0 = Rot64(h0, 30); h0 += h1; h2 ^= h0;
    h1 = Rot64(h1, 41); h1 += h2; h3 ^= h1;
    h2 = Rot64(h2, 54); h2 += h3; h0 ^= h2;
    h3 = Rot64(h3, 48); h3 += h0; h1 ^= h3;
    h0 = Rot64(h0, 38); h0 += h1; h2 ^= h0;
    h1 = Rot64(h1, 37); h1 += h2; h3 ^= h1;
    h2 = Rot64(h2, 62); h2 += h3; h0 ^= h2;
    h3 = Rot64(h3, 34); h3 += h0; h1 ^= h3;
    h0 = Rot64(h0, 5);  h0 += h1; h2 ^= h0;
    h1 = Rot64(h1, 36); h1 += h2; h3 ^= h1;
}

// The last two rows write h0 and h1, the two words that are returned.
inline void ShortEnd(uint64_t& h0, uint64_t& h1, uint64_t& h2, uint64_t& h3)
{
    h3 ^= h2; h2 = Rot64(h2, 15); h3 += h2;
    h0 ^= h3; h3 = Rot64(h3, 52); h0 += h3;
    h1 ^= h0; h0 = Rot64(h0, 26); h1 += h0;
    h2 ^= h1; h1 = Rot64(h1, 51); h2 += h1;
    h3 ^= h2; h2 = Rot64(h2, 28); h3 += h2;
    h0 ^= h3; h3 = Rot64(h3, 9);  h0 += h3;
    h1 ^= h0; h0 = Rot64(h0, 47); h1 += h0;
    h2 ^= h1; h1 = Rot64(h1, 54); h2 += h1;
    h3 ^= h2; h2 = Rot64(h2, 32); h3 += h2;
    h0 ^= h3; h3 = Rot64(h3, 25); h0 += h3;
    h1 ^= h0; h0 = Rot64(h0, 63); h1 += h0;
}
} // namespace spooky_detail

// Accepts any length, including 0, in which case the message is never read and the result depends
// on the seeds alone.
void SpookyHashShort(const void* message, uint64_t length, uint64_t* hash1, uint64_t* hash2)
{
    using namespace spooky_detail;
    const uint8_t* p = static_cast<const uint8_t*>(message);
    size_t remainder = static_cast<size_t>(length % 32);
    uint64_t a = *hash1;
    uint64_t b = *hash2;
    uint64_t c = kConst;
    uint64_t d = kConst;

    // Length 50 gives one 32-byte block and remainder 18; the 16-byte step then takes 16 of those,
    // leaving 2 bytes for the switch.
    if (length > 15)
    {
        // Complete 32-byte blocks, then at most one 16-byte block.
        const uint8_t* end = p + (length / 32) * 32;
        for (; p < end; p += 32)
        {
            c += Load64(p);
            d += Load64(p + 8);
            ShortMix(a, b, c, d);
            // The second half of the block goes in after the mix, so it is stirred by the next
            // ShortMix or, at the end, by ShortEnd.
            a += Load64(p + 16);
            b += Load64(p + 24);
        }
        if (remainder >= 16)
        {
            c += Load64(p);
            d += Load64(p + 8);
            ShortMix(a, b, c, d);
            // The switch indexes the tail from p, so p and remainder have to move together.
            p += 16;
            remainder -= 16;
        }
    }

    // The last 0..15 bytes and the length.
    d += length << 56;
    // Tail bytes fill at most bits 0 to 55 of what is added to d, which leaves the top byte to the
    // length's low eight bits.
    switch (remainder)
    {
        // The cases fall through so that exactly the remaining bytes are read. With remainder 13,
        // p[12] goes to bits 32..39 of d, p[8..11] below it and p[0..7] into c.
        case 15: d += static_cast<uint64_t>(p[14]) << 48; [[fallthrough]];
        case 14: d += static_cast<uint64_t>(p[13]) << 40; [[fallthrough]];
        case 13: d += static_cast<uint64_t>(p[12]) << 32; [[fallthrough]];
        case 12: d += Load32(p + 8); c += Load64(p); break;
        case 11: d += static_cast<uint64_t>(p[10]) << 16; [[fallthrough]];
        case 10: d += static_cast<uint64_t>(p[9]) << 8; [[fallthrough]];
        case 9: d += static_cast<uint64_t>(p[8]); [[fallthrough]];
        case 8: c += Load64(p); break;
        case 7: c += static_cast<uint64_t>(p[6]) << 48; [[fallthrough]];
        case 6: c += static_cast<uint64_t>(p[5]) << 40; [[fallthrough]];
        case 5: c += static_cast<uint64_t>(p[4]) << 32; [[fallthrough]];
        case 4: c += Load32(p); break;
        case 3: c += static_cast<uint64_t>(p[2]) << 16; [[fallthrough]];
        case 2: c += static_cast<uint64_t>(p[1]) << 8; [[fallthrough]];
        case 1: c += static_cast<uint64_t>(p[0]); break;
        case 0: c += kConst; d += kConst; break;
    }
    ShortEnd(a, b, c, d);
    *hash1 = a;
    *hash2 = b;
}

void SpookyHash128(const void* message, uint64_t length, uint64_t* hash1, uint64_t* hash2)
{
    using namespace spooky_detail;
    if (length < kBufSize)
    {
        SpookyHashShort(message, length, hash1, hash2);
        return;
    }

    uint64_t h[12];
    // The state is the triple seed, seed, constant repeated four times.
    h[0] = h[3] = h[6] = h[9] = *hash1;
    h[1] = h[4] = h[7] = h[10] = *hash2;
    h[2] = h[5] = h[8] = h[11] = kConst;

    const uint8_t* p = static_cast<const uint8_t*>(message);
    // For 200 bytes, end lies 192 bytes in: two blocks are mixed and 8 bytes remain.
    const uint8_t* end = p + (length / kBlockSize) * kBlockSize;
    for (; p < end; p += kBlockSize)
        Mix(p, h);

    // The 0..95 remaining bytes, zero-padded, with the remainder count in the last byte.
    const size_t remainder = static_cast<size_t>(length - static_cast<uint64_t>(end - static_cast<const uint8_t*>(message)));
    uint8_t buffer[kBlockSize];
    std::memcpy(buffer, end, remainder);
    std::memset(buffer + remainder, 0, kBlockSize - remainder);
    // The remainder is at most 95, so this byte is always padding and no message byte is lost. It
    // tells a tail of 8 zero bytes from one of 9, which would otherwise fill the buffer alike.
    buffer[kBlockSize - 1] = static_cast<uint8_t>(remainder);

    End(buffer, h);
    *hash1 = h[0];
    *hash2 = h[1];
}
