/*
 * Builds a pixel block from two allocations, the pixel bytes and the object that owns them, and
 * frees the bytes with the object.
 */
#include "Runtime/Textures/TexturePixelBlock.h"

#include <algorithm>
#include <cstring>
#include <new>

TexturePixelBlock* TexturePixelBlock::Create(size_t size, int fill)
{
    // A size of 0 still asks for one byte, so null means out of memory.
    uint8_t* data = static_cast<uint8_t*>(AllocateMemory(std::max<size_t>(size, 1), 32, kMemTexture, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (data == nullptr)
        return nullptr;
    if (fill >= 0)
        std::memset(data, fill, size);
    void* self = AllocateMemory(sizeof(TexturePixelBlock), alignof(TexturePixelBlock), kMemTexture, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (self == nullptr)
    {
        // No object owns the bytes yet.
        FreeMemory(data, kMemTexture);
        return nullptr;
    }
    return new (self) TexturePixelBlock(data, size);
}

bool TexturePixelBlock::Unshare(TexturePixelBlock*& block)
{
    if (block == nullptr || block->GetRefCount() <= 1)
        return block != nullptr;
    // No fill: the copy below overwrites every byte.
    TexturePixelBlock* copy = Create(block->m_Size, -1);
    if (copy == nullptr)
        return false;
    std::memcpy(copy->m_Data, block->m_Data, block->m_Size);
    // Released after the copy, since this may drop the last reference.
    block->Release();
    block = copy;
    return true;
}

TexturePixelBlock::~TexturePixelBlock()
{
    FreeMemory(m_Data, kMemTexture);
}
