// Hash128: the engine's 128-bit hash value, two unsigned 64-bit words, first word first (as
// bytes: the first word's eight bytes, then the second's, in memory order). Produced by
// SpookyHash128 (Runtime/Geometry/Hash.h). Plain value type, safe on any thread.
#pragma once

#include "Runtime/Core/CoreString.h"

#include <cstdint>
#include <cstring>

struct Hash128
{
    uint64_t u64[2] = { 0, 0 };

    Hash128() = default;
    constexpr Hash128(uint64_t first, uint64_t second) : u64{ first, second } {}

    bool IsValid() const { return u64[0] != 0 || u64[1] != 0; }

    // The sixteen bytes in storage order ("bytes[0]" ... "bytes[15]" when serialized).
    uint8_t GetByte(int index) const
    {
        uint8_t bytes[16];
        std::memcpy(bytes, u64, sizeof(bytes));
        return bytes[index];
    }
    void SetByte(int index, uint8_t value)
    {
        uint8_t bytes[16];
        std::memcpy(bytes, u64, sizeof(bytes));
        bytes[index] = value;
        std::memcpy(u64, bytes, sizeof(bytes));
    }

    // Ordered as two unsigned 64-bit words, the first word first.
    friend bool operator==(const Hash128& a, const Hash128& b) { return a.u64[0] == b.u64[0] && a.u64[1] == b.u64[1]; }
    friend bool operator!=(const Hash128& a, const Hash128& b) { return !(a == b); }
    friend bool operator<(const Hash128& a, const Hash128& b)
    {
        return a.u64[0] != b.u64[0] ? a.u64[0] < b.u64[0] : a.u64[1] < b.u64[1];
    }

    // Serialized as sixteen "UInt8" fields "bytes[0]" ... "bytes[15]".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[16] = {
            "bytes[0]", "bytes[1]", "bytes[2]", "bytes[3]", "bytes[4]", "bytes[5]", "bytes[6]", "bytes[7]",
            "bytes[8]", "bytes[9]", "bytes[10]", "bytes[11]", "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]",
        };
        uint8_t bytes[16];
        std::memcpy(bytes, u64, sizeof(bytes));
        for (int i = 0; i < 16; ++i)
            transfer.Transfer(bytes[i], kNames[i]);
        std::memcpy(u64, bytes, sizeof(bytes));
    }
};

static_assert(sizeof(Hash128) == 16);

// 32 lower-case hexadecimal digits, two per byte in storage order.
core::string Hash128ToString(const Hash128& hash);
