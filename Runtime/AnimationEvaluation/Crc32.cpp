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

uint32_t AppendPathCRC32(uint32_t state, const char* name)
{
    // zlib continues a finished value: the raw state is its complement.
    uLong value = ~state;
    if (state != kCRC32InitialState)
        value = crc32(value, reinterpret_cast<const Bytef*>("/"), 1);
    value = crc32(value, reinterpret_cast<const Bytef*>(name), static_cast<uInt>(std::strlen(name)));
    return ~static_cast<uint32_t>(value);
}
} // namespace vudarav
