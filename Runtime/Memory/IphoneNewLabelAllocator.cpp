/*
 * Serves blocks from the system heap with a 16-byte header right before each user block, and
 * records the user addresses so that ownership is settled by lookup. Allocate writes the header
 * before it registers the block; freeing removes the address from the record before the memory
 * goes back. The header must stay intact until then, since its offset leads back to the system
 * block.
 */
#include "Runtime/Memory/IphoneNewLabelAllocator.h"

#include <cstdlib>
#include <cstring>

namespace newlabel_detail
{
struct Header
{
    uint64_t size;   // requested size
    uint64_t offset; // distance from the system block to the user block
};
static_assert(sizeof(Header) == 16, "header keeps 16-byte alignment");

inline Header* HeaderOf(const void* user) { return reinterpret_cast<Header*>(const_cast<char*>(static_cast<const char*>(user))) - 1; }
inline void* RawOf(const void* user) { return const_cast<char*>(static_cast<const char*>(user)) - HeaderOf(user)->offset; }

// glibc's malloc already returns 16-byte aligned blocks.
void* AllocateRaw(size_t size, size_t alignment, size_t& offset)
{
    void* raw = nullptr;
    if (alignment <= 16)
    {
        offset = 16;
        if (size > SIZE_MAX - offset)
            return nullptr;
        raw = std::malloc(size + offset);
    }
    else
    {
        // A whole alignment step precedes the user block, which keeps it aligned and leaves room
        // for the header: at alignment 64 the user block starts at raw + 64 and its header at raw
        // + 48.
        offset = alignment;
        if (size > SIZE_MAX - offset || posix_memalign(&raw, alignment, size + offset) != 0)
            raw = nullptr;
    }
    return raw;
}
}

namespace newlabel_detail
{
// The allocator keeps no statistics: the record only holds the addresses.
void NoSizes(const void*, size_t& requested, size_t& reserved, size_t& overhead)
{
    requested = reserved = overhead = 0;
}
}

bool IphoneNewLabelAllocator::Register(void* user)
{
    const AllocatedPointerTree::InsertResult result = m_Record.Insert(user, 0, 0, 0);
    AllocatedPointerTree::ReportInsertFailure(result);
    return result == AllocatedPointerTree::kInserted;
}

void IphoneNewLabelAllocator::Unregister(void* user)
{
    m_Record.RemoveIfPresent(user, &newlabel_detail::NoSizes);
}

void* IphoneNewLabelAllocator::Allocate(size_t size, size_t alignment)
{
    using namespace newlabel_detail;
    size_t offset;
    char* raw = static_cast<char*>(AllocateRaw(size, alignment, offset));
    if (raw == nullptr)
        return nullptr;
    char* user = raw + offset;
    *HeaderOf(user) = Header{ size, offset };
    if (!Register(user))
    {
        std::free(raw);
        return nullptr;
    }
    return user;
}

void* IphoneNewLabelAllocator::Reallocate(void* block, size_t size, size_t alignment)
{
    using namespace newlabel_detail;
    if (block == nullptr)
        return Allocate(size, alignment);
    const Header old = *HeaderOf(block);
    // realloc keeps only malloc's 16-byte alignment, so a larger alignment, old or new, takes the
    // copying path below.
    if (alignment <= 16 && old.offset == 16 && size <= SIZE_MAX - 16)
    {
        // The address leaves the record first: once realloc gives the old block up, another thread
        // may be handed the same address and register it.
        Unregister(block);
        char* raw = static_cast<char*>(std::realloc(RawOf(block), size + 16));
        if (raw == nullptr)
        {
            Register(block);
            return nullptr;
        }
        // realloc carried the header along, so the offset is still 16 and only the size needs
        // rewriting.
        char* user = raw + 16;
        HeaderOf(user)->size = size;
        if (!Register(user))
        {
            std::free(raw);
            return nullptr;
        }
        return user;
    }
    void* moved = Allocate(size, alignment);
    if (moved == nullptr)
        return nullptr;
    std::memcpy(moved, block, size < old.size ? size : old.size);
    Deallocate(block);
    return moved;
}

void IphoneNewLabelAllocator::Deallocate(void* block)
{
    if (block == nullptr)
        return;
    Unregister(block);
    std::free(newlabel_detail::RawOf(block));
}

bool IphoneNewLabelAllocator::TryDeallocate(void* block)
{
    if (block == nullptr)
        return false;
    // The header is read only once the record has confirmed the block; before a foreign pointer
    // the offset would be arbitrary bytes.
    if (!m_Record.RemoveIfPresent(block, &newlabel_detail::NoSizes))
        return false;
    std::free(newlabel_detail::RawOf(block));
    return true;
}

bool IphoneNewLabelAllocator::Contains(const void* block) const
{
    if (block == nullptr)
        return false;
    return m_Record.Contains(block);
}

size_t IphoneNewLabelAllocator::GetPtrSize(const void* block) const
{
    // The record is not consulted, so block must be a live block of this allocator and not null.
    return static_cast<size_t>(newlabel_detail::HeaderOf(block)->size);
}
