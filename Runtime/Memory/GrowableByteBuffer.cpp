#include "Runtime/Memory/GrowableByteBuffer.h"

#include "Runtime/Memory/MemoryManager.h"

#include <cstring>

namespace growablebytebuffer_detail
{
constexpr size_t kAlignment = 64;
constexpr size_t kFirstCapacity = 256;
} // namespace growablebytebuffer_detail

GrowableByteBuffer::GrowableByteBuffer(const GrowableByteBuffer& other)
    : m_Label(other.m_Label), m_Capacity(other.m_Capacity), m_Size(other.m_Size), m_CarriedWord(other.m_CarriedWord)
{
    if (m_Capacity != 0)
    {
        m_Data = static_cast<uint8_t*>(AllocateMemory(m_Capacity, growablebytebuffer_detail::kAlignment, m_Label, 0, __FILE__, __LINE__));
        std::memcpy(m_Data, other.m_Data, m_Size);
    }
}

GrowableByteBuffer::~GrowableByteBuffer()
{
    if (m_Data != nullptr)
        FreeMemory(m_Data, m_Label);
}

void GrowableByteBuffer::Reserve(size_t capacity)
{
    if (capacity <= m_Capacity)
        return;
    uint8_t* data = static_cast<uint8_t*>(AllocateMemory(capacity, growablebytebuffer_detail::kAlignment, m_Label, 0, __FILE__, __LINE__));
    if (m_Data != nullptr)
    {
        std::memcpy(data, m_Data, m_Size);
        FreeMemory(m_Data, m_Label);
    }
    m_Data = data;
    m_Capacity = capacity;
}

size_t GrowableByteBuffer::Append(size_t count, size_t alignment)
{
    const size_t offset = (m_Size + alignment - 1) & ~(alignment - 1);
    const size_t end = offset + count;
    if (end > m_Capacity)
    {
        size_t capacity = m_Capacity != 0 ? m_Capacity : growablebytebuffer_detail::kFirstCapacity;
        while (capacity < end)
            capacity *= 2;
        Reserve(capacity);
    }
    if (end > m_Size)
        std::memset(m_Data + m_Size, 0, end - m_Size);
    m_Size = end;
    return offset;
}

size_t GrowableByteBuffer::Append(const void* bytes, size_t count, size_t alignment)
{
    const size_t offset = Append(count, alignment);
    if (count != 0)
        std::memcpy(m_Data + offset, bytes, count);
    return offset;
}
