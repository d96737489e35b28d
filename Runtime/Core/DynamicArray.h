// dynamic_array: the engine's growable array. Storage is allocated under the array's memory
// label with the element alignment; it may also wrap external storage (the top bit of the
// capacity), which it never frees or reallocates and copies into an owned block on growth.
// Stands on the memory manager. Not synchronised: one thread at a time.
#pragma once

#include "Runtime/Memory/MemoryManager.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

template<class T, size_t Align = alignof(T)>
class dynamic_array
{
public:
    typedef T value_type;
    typedef T* iterator;
    typedef const T* const_iterator;
    typedef size_t size_type;

    static constexpr size_t kExternalBit = size_t(1) << 63;
    static constexpr size_t kCapacityMask = ~kExternalBit;

    dynamic_array() noexcept : m_data(nullptr), m_label(kMemDynamicArray), m_size(0), m_capacity(0) {}
    explicit dynamic_array(MemLabelIdentifier label) noexcept : m_data(nullptr), m_label(label), m_size(0), m_capacity(0) {}
    dynamic_array(size_t count, MemLabelIdentifier label) : dynamic_array(label) { resize_initialized(count); }
    dynamic_array(size_t count, const T& value, MemLabelIdentifier label) : dynamic_array(label) { resize_initialized(count, value); }
    dynamic_array(std::initializer_list<T> items, MemLabelIdentifier label = kMemDynamicArray) : dynamic_array(label)
    {
        assign(items.begin(), items.end());
    }
    // A memory label in braces names the array's label: without this, `dynamic_array<int> a{ kMemFoo }`
    // would take the list constructor and make a one-element array holding the label's value.
    template<class U, std::enable_if_t<std::is_same<U, std::decay_t<decltype(kMemDefault)>>::value, int> = 0>
    explicit dynamic_array(std::initializer_list<U> label) noexcept : dynamic_array(static_cast<MemLabelIdentifier>(*label.begin()))
    {
        assert(label.size() == 1);
    }
    // Wraps count elements of storage the array does not own.
    dynamic_array(T* external, size_t count, MemLabelIdentifier label) : dynamic_array(label) { assign_external(external, external + count); }

    dynamic_array(const dynamic_array& other) : dynamic_array(other.m_label)
    {
        reserve(other.m_size);
        if (capacity() < other.m_size)
            return; // out of memory (reported): the copy stays empty
        CopyConstruct(m_data, other.m_data, other.m_size);
        m_size = other.m_size;
    }
    dynamic_array(dynamic_array&& other) noexcept
        : m_data(other.m_data), m_label(other.m_label), m_size(other.m_size), m_capacity(other.m_capacity)
    {
        other.m_data = nullptr;
        other.m_size = 0;
        other.m_capacity = 0;
    }
    ~dynamic_array()
    {
        if (owns_data())
        {
            Destroy(m_data, m_size);
            FreeBlock(m_data);
        }
    }

    dynamic_array& operator=(const dynamic_array& other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    dynamic_array& operator=(dynamic_array&& other) noexcept
    {
        if (this == &other)
            return *this;
        // Storage is taken over only under the same label, so that it is freed under the label
        // it was allocated with; external storage carries no label and is always shared.
        if (m_label == other.m_label || !other.owns_data())
        {
            FreeStorage();
            m_data = other.m_data;
            m_size = other.m_size;
            m_capacity = other.m_capacity;
            other.m_data = nullptr;
            other.m_size = 0;
            other.m_capacity = 0;
        }
        else
            assign(other.begin(), other.end());
        return *this;
    }

    template<class It>
    void assign(It first, It last)
    {
        clear();
        const size_t count = static_cast<size_t>(std::distance(first, last));
        reserve(count);
        if (capacity() < count)
            return; // out of memory (reported): the array stays empty
        T* dest = m_data;
        for (; first != last; ++first, ++dest)
            new (dest) T(*first);
        m_size = count;
    }
    // Forgets the current storage (freeing it when owned) and wraps [first, last).
    void assign_external(T* first, T* last)
    {
        FreeStorage();
        m_data = first;
        m_size = static_cast<size_t>(last - first);
        m_capacity = m_size | kExternalBit;
    }

    void reserve(size_t n)
    {
        if (capacity() >= n)
            return;
        // A block that cannot be had leaves the array as it was (the manager has reported it).
        if (!owns_data() || !std::is_trivially_copyable_v<T>)
        {
            T* block = AllocateBlock(n);
            if (block == nullptr)
                return;
            MoveConstruct(block, m_data, m_size);
            if (owns_data())
            {
                Destroy(m_data, m_size);
                FreeBlock(m_data);
            }
            m_data = block;
        }
        else
        {
            T* grown = static_cast<T*>(ReallocateMemory(m_data, n * sizeof(T), Align, m_label, kAllocateOptionNone, __FILE__, __LINE__));
            if (grown == nullptr)
                return;
            m_data = grown;
        }
        m_capacity = n;
    }

    void push_back(const T& value)
    {
        if (m_size + 1 > capacity())
        {
            // The value may live in this array: copy it before the storage moves.
            T copy(value);
            Grow();
            if (m_size + 1 > capacity())
                return; // out of memory: the value is dropped
            new (m_data + m_size) T(std::move(copy));
        }
        else
            new (m_data + m_size) T(value);
        ++m_size;
    }
    void push_back(T&& value)
    {
        if (m_size + 1 > capacity())
        {
            T moved(std::move(value));
            Grow();
            if (m_size + 1 > capacity())
                return; // out of memory: the value is dropped
            new (m_data + m_size) T(std::move(moved));
        }
        else
            new (m_data + m_size) T(std::move(value));
        ++m_size;
    }
    template<class... Args>
    T& emplace_back(Args&&... args)
    {
        if (m_size + 1 > capacity())
        {
            T made(std::forward<Args>(args)...);
            Grow();
            if (m_size + 1 > capacity())
                throw std::bad_alloc(); // no element to answer with (the manager has reported it)
            new (m_data + m_size) T(std::move(made));
        }
        else
            new (m_data + m_size) T(std::forward<Args>(args)...);
        return m_data[m_size++];
    }
    // A default-constructed element at the end.
    T& push_back()
    {
        if (m_size + 1 > capacity())
        {
            Grow();
            if (m_size + 1 > capacity())
                throw std::bad_alloc(); // no element to answer with (the manager has reported it)
        }
        new (m_data + m_size) T();
        return m_data[m_size++];
    }
    void pop_back()
    {
        assert(m_size > 0 && "pop_back on an empty array");
        --m_size;
        m_data[m_size].~T();
    }

    // New elements are value-initialised (zero for plain data).
    void resize_initialized(size_t n) { ResizeWith(n, [](T* p) { new (p) T(); }); }
    void resize_initialized(size_t n, const T& value)
    {
        if (n > capacity() && &value >= m_data && &value < m_data + m_size)
        {
            T copy(value);
            ResizeWith(n, [&copy](T* p) { new (p) T(copy); });
        }
        else
            ResizeWith(n, [&value](T* p) { new (p) T(value); });
    }
    // New elements of plain data are left uninitialised.
    void resize_uninitialized(size_t n)
    {
        static_assert(std::is_trivially_destructible_v<T>, "resize_uninitialized needs plain data");
        // The capacity is tested here, where the call inlines, so a size within it costs no call.
        if (n > capacity())
        {
            reserve(n);
            if (n > capacity())
                return; // out of memory (reported): the size stays
        }
        m_size = n;
    }
    void resize(size_t n) { resize_initialized(n); }
    void resize(size_t n, const T& value) { resize_initialized(n, value); }

    iterator insert(const_iterator position, const T& value) { return insert(position, &value, &value + 1); }
    iterator insert(const_iterator position, const T* first, const T* last)
    {
        const size_t index = static_cast<size_t>(position - m_data);
        const size_t count = static_cast<size_t>(last - first);
        if (count == 0)
            return m_data + index;
        if (first < m_data + m_size && last > m_data)
        {
            // Inserting a piece of ourselves: copy it out first.
            dynamic_array copy(kMemTempAlloc);
            copy.assign(first, last);
            return insert(position, copy.begin(), copy.end());
        }
        if (m_size + count > capacity())
        {
            reserve(std::max(m_size + count, 2 * capacity()));
            if (m_size + count > capacity())
                return m_data + index; // out of memory (reported): nothing is inserted
        }
        T* at = m_data + index;
        const size_t tail = m_size - index;
        if constexpr (std::is_trivially_copyable_v<T>)
        {
            std::memmove(at + count, at, tail * sizeof(T));
            std::memcpy(at, first, count * sizeof(T));
        }
        else
        {
            for (size_t i = tail; i-- > 0;)
            {
                new (at + count + i) T(std::move(at[i]));
                at[i].~T();
            }
            for (size_t i = 0; i < count; ++i)
                new (at + i) T(first[i]);
        }
        m_size += count;
        return at;
    }
    iterator erase(const_iterator position) { return erase(position, position + 1); }
    iterator erase(const_iterator first, const_iterator last)
    {
        T* from = const_cast<T*>(first);
        const size_t count = static_cast<size_t>(last - first);
        T* end = m_data + m_size;
        std::move(from + count, end, from);
        Destroy(end - count, count);
        m_size -= count;
        return from;
    }
    // Erases by moving the last element into the hole (order is not kept).
    iterator erase_swap_back(const_iterator position)
    {
        T* at = const_cast<T*>(position);
        if (at != m_data + m_size - 1)
            *at = std::move(m_data[m_size - 1]);
        pop_back();
        return at;
    }

    void clear()
    {
        if (owns_data())
            Destroy(m_data, m_size);
        m_size = 0;
    }
    // Like the destructor (owned storage freed, external storage and its elements left
    // alone), then empty.
    void FreeStorage()
    {
        if (owns_data())
        {
            Destroy(m_data, m_size);
            FreeBlock(m_data);
        }
        m_data = nullptr;
        m_size = 0;
        m_capacity = 0;
    }
    void clear_dealloc() { FreeStorage(); }
    void swap(dynamic_array& other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_label, other.m_label);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
    }

    void set_memory_label(MemLabelIdentifier label)
    {
        assert((m_data == nullptr || !owns_data() || label == m_label) && "the label is set before the array allocates");
        m_label = label;
    }
    MemLabelIdentifier get_memory_label() const { return m_label; }

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    size_t capacity() const { return m_capacity & kCapacityMask; }
    bool owns_data() const { return (m_capacity & kExternalBit) == 0; }
    T* data() { return m_data; }
    const T* data() const { return m_data; }
    iterator begin() { return m_data; }
    iterator end() { return m_data + m_size; }
    const_iterator begin() const { return m_data; }
    const_iterator end() const { return m_data + m_size; }
    T& operator[](size_t i) { assert(i < m_size); return m_data[i]; }
    const T& operator[](size_t i) const { assert(i < m_size); return m_data[i]; }
    T& front() { return m_data[0]; }
    const T& front() const { return m_data[0]; }
    T& back() { return m_data[m_size - 1]; }
    const T& back() const { return m_data[m_size - 1]; }

private:
    void Grow() { reserve(capacity() == 0 ? 1 : 2 * capacity()); }

    template<class Init>
    void ResizeWith(size_t n, Init init)
    {
        if (n < m_size)
        {
            Destroy(m_data + n, m_size - n);
            m_size = n;
            return;
        }
        reserve(n);
        if (capacity() < n)
            return; // out of memory (reported): the size stays
        for (size_t i = m_size; i < n; ++i)
            init(m_data + i);
        m_size = n;
    }

    T* AllocateBlock(size_t n)
    {
        return static_cast<T*>(AllocateMemory(n * sizeof(T), Align, m_label, kAllocateOptionNone, __FILE__, __LINE__));
    }
    void FreeBlock(T* block)
    {
        if (block != nullptr)
            FreeMemory(block, m_label);
    }
    static void Destroy(T* first, size_t count)
    {
        if constexpr (!std::is_trivially_destructible_v<T>)
            for (size_t i = 0; i < count; ++i)
                first[i].~T();
    }
    static void CopyConstruct(T* dest, const T* source, size_t count)
    {
        if constexpr (std::is_trivially_copyable_v<T>)
        {
            if (count != 0)
                std::memcpy(static_cast<void*>(dest), source, count * sizeof(T));
        }
        else
            for (size_t i = 0; i < count; ++i)
                new (dest + i) T(source[i]);
    }
    // External storage keeps its elements (it is not ours to empty): they are copied.
    void MoveConstruct(T* dest, T* source, size_t count)
    {
        if constexpr (std::is_trivially_copyable_v<T>)
            CopyConstruct(dest, source, count);
        else if (!owns_data())
            CopyConstruct(dest, source, count);
        else
            for (size_t i = 0; i < count; ++i)
                new (dest + i) T(std::move(source[i]));
    }

    T* m_data;
    MemLabelIdentifier m_label;
    size_t m_size;
    size_t m_capacity;
};
