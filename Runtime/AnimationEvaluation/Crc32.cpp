/*
 * Computes CRC-32 values by folding bytes one at a time into a running state through a shared
 * lookup table. Hashing goes through Continue, which fetches the table first, so callers need not
 * build it beforehand. The append functions return an unfinished state that can be chained, while
 * ComputeCRC32 starts from a fresh one and applies the final complement.
 */
#include "Runtime/AnimationEvaluation/Crc32.h"

#include <cstring>
#include <mutex>

namespace vudarav
{
namespace crc32_detail
{
uint32_t s_Table[256];
std::once_flag s_TableBuilt;

uint32_t ReflectBits(uint32_t value, int bits)
{
    uint32_t reflected = 0;
    for (int i = 0; i < bits; ++i)
        if (value & (1u << i))
            reflected |= 1u << (bits - 1 - i);
    return reflected;
}

void FillCrcTable()
{
    // Each entry bit by bit from the polynomial 0x04C11DB7, most significant bit first, then
    // reflected: the table of the reflected polynomial 0xEDB88320.
    for (uint32_t i = 0; i < 256; ++i)
    {
        // For i = 1 the reflected byte is 0x80, so c starts at 0x80000000; the eight steps give
        // 0x690CE0EE, which reflects to the entry 0x77073096.
        uint32_t c = ReflectBits(i, 8) << 24;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
        s_Table[i] = ReflectBits(c, 32);
    }
}

const uint32_t* Table()
{
    // Concurrent first callers wait here until one of them has filled the table, so none reads it
    // half built.
    std::call_once(s_TableBuilt, &FillCrcTable);
    return s_Table;
}

uint32_t Continue(uint32_t state, const uint8_t* bytes, size_t length)
{
    const uint32_t* table = Table();
    for (size_t i = 0; i < length; ++i)
        state = table[(state ^ bytes[i]) & 0xFFu] ^ (state >> 8);
    return state;
}
} // namespace crc32_detail

using crc32_detail::Continue;

void BuildCRC32Table() { crc32_detail::Table(); }

uint32_t ComputeCRC32(const void* bytes, size_t length)
{
    return FinishCRC32(Continue(kCRC32InitialState, static_cast<const uint8_t*>(bytes), length));
}

uint32_t ComputeCRC32(const char* text)
{
    return ComputeCRC32(text, std::strlen(text));
}

uint32_t AppendCRC32(uint32_t state, const char* text)
{
    return Continue(state, reinterpret_cast<const uint8_t*>(text), std::strlen(text));
}

uint32_t AppendPathCRC32(uint32_t state, const char* name)
{
    // Appending "a" and then "b" to a fresh state hashes the same bytes as the single text "a/b".
    if (state != kCRC32InitialState)
        state = AppendCRC32(state, "/");
    return AppendCRC32(state, name);
}
} // namespace vudarav
