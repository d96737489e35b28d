// The identifiers of the animation library: the standard CRC-32 of a name's bytes (the
// reflected polynomial 0xEDB88320, initial and final complement, from a 256-entry table built
// once, at the animation module's start or at the first use before it), and the running path
// hash of a transform below the animated root, built name by name. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vudarav
{
// Builds the table (once; later calls do nothing).
void BuildCRC32Table();
uint32_t ComputeCRC32(const void* bytes, size_t length);
uint32_t ComputeCRC32(const char* text);

// A running CRC-32 state before its final complement; a fresh state is all ones.
constexpr uint32_t kCRC32InitialState = 0xFFFFFFFFu;
// Continues the state with the text's bytes.
uint32_t AppendCRC32(uint32_t state, const char* text);
// Continues the state with "/" (unless it is still the initial state) and then with name.
uint32_t AppendPathCRC32(uint32_t state, const char* name);
// The identifier a running state stands for.
inline uint32_t FinishCRC32(uint32_t state) { return ~state; }
} // namespace vudarav
