/*
 * Wraps the system heap and lays out the header that precedes a user block. Write stores size and
 * padding in front of the block, and Padding reads them back so that the raw pointer can be
 * recovered.
 */
#include "Runtime/Memory/BaseAllocator.h"

#include "Runtime/Core/Logging.h"

#include <cstdlib>
#include <cstring>

void* LowLevelAllocator::Malloc(size_t size) { return std::malloc(size); }
void* LowLevelAllocator::Realloc(void* block, size_t size) { return std::realloc(block, size); }
void LowLevelAllocator::Free(void* block) { std::free(block); }

void* LowLevelCalloc(size_t count, size_t size)
{
    size_t total;
    if (__builtin_mul_overflow(count, size, &total))
    {
        LogMessage("Overflow in memory allocator.", 0, "", __LINE__, kLogModeError | kLogModeFatal);
        return nullptr;
    }
    return std::calloc(1, total);
}

namespace allocation_header
{
void* Write(void* raw, size_t size, size_t alignment)
{
    // With raw at 0x1000 and alignment 64 the padding is 56: its length sits at offset 52, the
    // header at 56, and the user block starts at 0x1040.
    const size_t padding = PaddingFor(raw, alignment);
    char* bytes = static_cast<char*>(raw);
    std::memset(bytes, 0xAA, padding);
    if (padding != 0)
    {
        const uint32_t length = static_cast<uint32_t>(padding);
        std::memcpy(bytes + padding - 4, &length, 4);
    }
    // Bit 0 flags padding, so size 100 with padding is stored as 201.
    const uint64_t header = (static_cast<uint64_t>(size) << 1) | (padding != 0 ? 1u : 0u);
    std::memcpy(bytes + padding, &header, 8);
    return bytes + padding + 8;
}

size_t Padding(const void* user)
{
    const uint64_t header = reinterpret_cast<const uint64_t*>(user)[-1];
    if ((header & 1) == 0)
        return 0;
    uint32_t length;
    std::memcpy(&length, static_cast<const char*>(user) - 12, 4);
    return length;
}
}
