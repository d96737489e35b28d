#include "Runtime/AnimationEvaluation/Crc32.h"

#include <cstring>
#include <zlib.h>

namespace vudarav
{
uint32_t ComputeCRC32(const void* bytes, size_t length)
{
    return static_cast<uint32_t>(crc32(0, static_cast<const Bytef*>(bytes), static_cast<uInt>(length)));
}

uint32_t ComputeCRC32(const char* text)
{
    return ComputeCRC32(text, std::strlen(text));
}

uint32_t AppendCRC32(uint32_t state, const char* text)
{
    // zlib continues a finished value: the raw state is its complement.
    return ~static_cast<uint32_t>(crc32(~state, reinterpret_cast<const Bytef*>(text), static_cast<uInt>(std::strlen(text))));
}

uint32_t AppendPathCRC32(uint32_t state, const char* name)
{
    if (state != kCRC32InitialState)
        state = AppendCRC32(state, "/");
    return AppendCRC32(state, name);
}
} // namespace vudarav
