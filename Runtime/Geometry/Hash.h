// The engine's hash functions over byte ranges: SpookyHash V2 (128-bit content hash, the
// Hash128 producer), CityHash64 (release 1.1, 64-bit keys), SHA-1 as 40 lower-case hex digits
// and xxHash32. All are stateless pure functions: no lock, no allocation (SHA-1's result text
// aside), safe on any thread. Stands on OpenSSL's digest (SHA-1) and libxxhash.
#pragma once

#include "Runtime/Geometry/Hash128.h"

#include <cstddef>
#include <cstdint>

// SpookyHash V2, 128-bit. On entry hash1 and hash2 are the seed, on return the hash (hash1 the
// first word of a Hash128). A fresh hash starts from (0, 0); hashing several fields chains the
// running pair through one call per field. Lengths below 192 take the short form.
void SpookyHash128(const void* message, uint64_t length, uint64_t* hash1, uint64_t* hash2);
// The short form (messages below 192 bytes); reached through SpookyHash128.
void SpookyHashShort(const void* message, uint64_t length, uint64_t* hash1, uint64_t* hash2);

// Feeds a byte range into a running Hash128 (the chaining convention above).
inline void SpookyHash128(const void* message, uint64_t length, Hash128& running)
{
    SpookyHash128(message, length, &running.u64[0], &running.u64[1]);
}

// CityHash release 1.1, 64-bit, unseeded. The empty input hashes to 0x9ae16a3b2f90404f.
uint64_t CityHash64(const void* data, size_t length);

// SHA-1 of the range as 40 lower-case hexadecimal digits in digest order.
core::string ComputeSHA1Hex(const void* data, size_t length);

// xxHash32 of the range; the engine's string and key hashes use seed 0x8F37154B.
uint32_t XxHash32(const void* data, size_t length, uint32_t seed);
constexpr uint32_t kXxHash32EngineSeed = 0x8F37154Bu;
