// Fresh universally unique identifiers and the 32-digit hexadecimal texts of 16-byte values
// (UUIDs name temporary cache directories, hashes name cache folders and files). Stateless;
// callable from any thread.
#pragma once

#include "Runtime/Core/CoreString.h"

#include <cstdint>

// 16 bytes in the platform's published byte order, kept as two 64-bit words.
struct OrvexUUID
{
    uint64_t words[2];
};

// A new random (version 4) UUID.
void GenerateUUID(OrvexUUID& out);

// 32 lower-case digits; each byte in memory order gives its low nibble, then its high nibble.
core::string UUIDToHexString(const OrvexUUID& uuid);

// 32 lower-case digits; each byte in memory order as "%02hhx" (high nibble first).
core::string HashToHexString(const void* bytes16);
