// TexturePixelBlock: the owned pixel block of an array or volume texture (32-byte aligned, under
// the texture label), reference-counted so that an upload the device reads by reference keeps
// the bytes alive until the device has read them, whoever frees the texture's copy first.
// Written only by the holder of its single reference.
#pragma once

#include "Runtime/Threads/ThreadSharedObject.h"

#include <cstddef>
#include <cstdint>

class TexturePixelBlock : public ThreadSharedObject
{
public:
    // A block of size bytes filled with fill (or left as allocated when fill is negative); null
    // when the memory cannot be had.
    static TexturePixelBlock* Create(size_t size, int fill);
    // Gives the caller a private copy when someone else holds a reference (the caller's
    // reference moves to it); false, with the block unchanged, when no copy could be made.
    static bool Unshare(TexturePixelBlock*& block);

    uint8_t* GetData() { return m_Data; }
    const uint8_t* GetData() const { return m_Data; }
    size_t GetSize() const { return m_Size; }
    void Release() { ThreadSharedObject::Release(kMemTexture); }

    ~TexturePixelBlock() override;

private:
    TexturePixelBlock(uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    uint8_t* m_Data;
    size_t m_Size;
};
