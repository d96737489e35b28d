// Short-lived arrays and lists of one call: on the stack up to N elements, from the temporary
// allocator above that, so that the common small case allocates nothing.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Memory/MemoryLabels.h"

#include <algorithm>
#include <cstddef>

// Holds at most its capacity; a list starts empty and grows by push_back up to it, an array
// starts with its count of the fill value.
template<class T, size_t N>
class StackTemporary
{
public:
    StackTemporary(size_t capacity, size_t count, const T& fill) : m_Capacity(capacity), m_Size(count)
    {
        if (capacity > N)
        {
            m_Heap.resize_uninitialized(capacity);
            m_Data = m_Heap.data();
        }
        std::fill(m_Data, m_Data + count, fill);
    }
    StackTemporary(const StackTemporary&) = delete;
    StackTemporary& operator=(const StackTemporary&) = delete;
    T& operator[](size_t i) { return m_Data[i]; }
    const T& operator[](size_t i) const { return m_Data[i]; }
    T* data() { return m_Data; }
    T* begin() { return m_Data; }
    T* end() { return m_Data + m_Size; }
    size_t size() const { return m_Size; }
    // Whether the elements live on the stack.
    bool OnStack() const { return m_Data == m_Local; }
    void clear() { m_Size = 0; }
    void push_back(const T& value)
    {
        if (m_Size < m_Capacity)
            m_Data[m_Size++] = value;
    }

private:
    T m_Local[N];
    dynamic_array<T> m_Heap{ kMemTempAlloc };
    T* m_Data = m_Local;
    size_t m_Capacity;
    size_t m_Size;
};
