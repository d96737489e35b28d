// The blob conventions of the animation library: OffsetPtr (a signed 64-bit distance from
// the pointer's own address, 0 = null), blob arrays (a 32-bit count member followed by an
// OffsetPtr member) and their allocation through a vudarav::memory::Allocator. A blob can be
// moved or copied with one byte copy as long as its targets move with it. Any thread; a blob
// is written by one thread at a time.
#pragma once

#include "Runtime/AnimationEvaluation/Allocator.h"

#include <cstddef>
#include <cstdint>

namespace vudarav
{
template<class T>
class OffsetPtr
{
public:
    typedef T value_type;

    OffsetPtr() = default;
    // A copy points at the same target from its own address.
    OffsetPtr(const OffsetPtr& other) { Set(other.Get()); }
    OffsetPtr& operator=(const OffsetPtr& other)
    {
        Set(other.Get());
        return *this;
    }
    OffsetPtr& operator=(T* target)
    {
        Set(target);
        return *this;
    }

    T* Get() const
    {
        return m_Offset == 0 ? nullptr : reinterpret_cast<T*>(reinterpret_cast<intptr_t>(this) + static_cast<intptr_t>(m_Offset));
    }
    void Set(const T* target)
    {
        m_Offset = target == nullptr ? 0 : static_cast<int64_t>(reinterpret_cast<intptr_t>(target) - reinterpret_cast<intptr_t>(this));
    }
    bool IsNull() const { return m_Offset == 0; }
    int64_t GetOffset() const { return m_Offset; }
    void SetOffset(int64_t offset) { m_Offset = offset; }

    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    T& operator[](size_t i) const { return Get()[i]; }
    explicit operator bool() const { return m_Offset != 0; }

private:
    int64_t m_Offset = 0;
};
static_assert(sizeof(OffsetPtr<int>) == 8, "an OffsetPtr is one 64-bit offset");

// The target of p, default-constructed from the allocator when p is null.
template<class T>
[[gnu::always_inline]] inline T* GetOrCreate(OffsetPtr<T>& p, memory::Allocator& allocator)
{
    if (p.IsNull())
        p.Set(allocator.Construct<T>());
    return p.Get();
}

// Gives an array count default-constructed elements: the count becomes count, the pointer
// null for 0. Earlier storage is left as it is (blob storage is never freed piecemeal).
// Answers false (count 0) when the allocator has no room.
template<class T>
[[gnu::always_inline]] inline bool ResizeBlobArray(uint32_t& count, OffsetPtr<T>& data, uint32_t newCount, memory::Allocator& allocator)
{
    T* elements = allocator.ConstructArray<T>(newCount);
    if (newCount != 0 && elements == nullptr)
    {
        count = 0;
        data.Set(nullptr);
        return false;
    }
    count = newCount;
    data.Set(elements);
    return true;
}

// Releases a block made through the allocator; null does nothing.
template<class T>
void DeallocateBlob(OffsetPtr<T>& p, memory::Allocator& allocator)
{
    if (!p.IsNull())
        allocator.Deallocate(p.Get());
    p.Set(nullptr);
}
} // namespace vudarav
