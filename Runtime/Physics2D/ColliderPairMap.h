// The ordered collider pair and its hash, and the open-addressing map keyed by it that both the
// manager's ignored pairs and the collision listener's touching pairs use. A pair holds the
// collider with the lower instance ID first; (null, null) marks an empty slot and (all ones,
// all ones) an erased one, so erasing while walking the slots is safe. Main thread only.
#pragma once

#include "Runtime/Core/DynamicArray.h"

#include <cstdint>
#include <utility>

class Collider2D;

int32_t GetColliderInstanceID(const Collider2D* collider);

struct ColliderPair
{
    Collider2D* first = nullptr;
    Collider2D* second = nullptr;
    // Their instance IDs, kept with the key: the hash never reads a collider (which may be
    // gone by the time its slot is rehashed).
    int32_t firstID = 0;
    int32_t secondID = 0;

    bool operator==(const ColliderPair& other) const { return first == other.first && second == other.second; }
    bool operator!=(const ColliderPair& other) const { return !(*this == other); }

    static ColliderPair Empty() { return ColliderPair{}; }
    static ColliderPair Erased()
    {
        ColliderPair pair;
        pair.first = reinterpret_cast<Collider2D*>(~uintptr_t(0));
        pair.second = pair.first;
        return pair;
    }
    bool IsSlotUsed() const { return *this != Empty() && *this != Erased(); }
    bool Contains(const Collider2D* collider) const { return first == collider || second == collider; }
};

// The two colliders ordered by instance ID (signed).
ColliderPair MakeColliderPair(Collider2D* a, Collider2D* b);

// Four mixing rounds over the first ID with the second mixed into the second round.
inline uint32_t HashColliderIDs(uint32_t a, uint32_t b)
{
    uint32_t t = a * 4097u + 0x7ED55D16u;
    t = t ^ b ^ (t >> 19) ^ 0xC761C23Cu;
    const uint32_t u = t * 33u;
    return (u + 0xE9F8CC1Du) ^ ((u << 9) + 0xACCF6200u);
}
uint32_t HashColliderPair(const ColliderPair& pair);

// Power-of-two slot count, at least 32; grows past half full, shrinks (not below 32) under a
// fifth; the n-th probe moves n slots on from the previous one.
template<class Value>
class ColliderPairMap
{
public:
    static constexpr size_t kMinimumSlots = 32;

    struct Slot
    {
        ColliderPair key;
        Value value;
    };

    explicit ColliderPairMap(MemLabelIdentifier label) : m_Slots(label) { Reset(kMinimumSlots); }
    ColliderPairMap(const ColliderPairMap&) = delete;
    ColliderPairMap& operator=(const ColliderPairMap&) = delete;

    size_t size() const { return m_Used; }
    bool empty() const { return m_Used == 0; }
    size_t GetSlotCount() const { return m_Slots.size(); }
    // Changes whenever a value may have moved or gone (a rehash, an erase, a reset): a value's
    // address taken under one generation holds while the generation stays.
    uint32_t GetGeneration() const { return m_Generation; }
    // Changes only when the values move (a rehash, a reset): an erased value's slot stays where it
    // was, emptied, so an address taken under one storage generation still points at a slot of
    // the map (whose value may since be another pair's or none) while it stays.
    uint32_t GetStorageGeneration() const { return m_StorageGeneration; }

    Value* Find(const ColliderPair& key)
    {
        const size_t index = FindSlot(key);
        return index == kNotFound ? nullptr : &m_Slots[index].value;
    }
    // The value for the key, made with Value() when new; inserted tells which.
    Value& FindOrInsert(const ColliderPair& key, bool* inserted = nullptr)
    {
        const size_t found = FindSlot(key);
        if (found != kNotFound)
        {
            if (inserted != nullptr)
                *inserted = false;
            return m_Slots[found].value;
        }
        if ((m_Used + 1) * 2 > m_Slots.size())
            Rehash(m_Slots.size() * 2);
        const size_t mask = m_Slots.size() - 1;
        size_t index = HashColliderPair(key) & mask;
        for (size_t probe = 1; m_Slots[index].key.IsSlotUsed(); ++probe)
            index = (index + probe) & mask;
        if (m_Slots[index].key == ColliderPair::Erased())
            --m_Erased;
        m_Slots[index].key = key;
        m_Slots[index].value = Value();
        ++m_Used;
        if (inserted != nullptr)
            *inserted = true;
        return m_Slots[index].value;
    }
    bool Erase(const ColliderPair& key)
    {
        const size_t index = FindSlot(key);
        if (index == kNotFound)
            return false;
        EraseSlot(index);
        return true;
    }
    // Walks every used slot; the visitor returns true to erase the slot it was given. The
    // table shrinks, when it may, after the walk.
    template<class Visitor>
    void ForEach(Visitor&& visit)
    {
        for (size_t i = 0; i < m_Slots.size(); ++i)
            if (m_Slots[i].key.IsSlotUsed() && visit(m_Slots[i].key, m_Slots[i].value))
                EraseSlot(i);
        ShrinkIfSparse();
    }
    void Clear() { Reset(kMinimumSlots); }
    // Shrinks (or drops the erased slots) when the table has become sparse, as a walk does.
    void ShrinkIfSparse()
    {
        size_t target = m_Slots.size();
        while (target > kMinimumSlots && m_Used * 5 < target)
            target /= 2;
        if (target != m_Slots.size() || m_Erased * 4 > m_Slots.size())
            Rehash(target);
    }

private:
    static constexpr size_t kNotFound = ~size_t(0);

    size_t FindSlot(const ColliderPair& key) const
    {
        if (!key.IsSlotUsed())
            return kNotFound;
        const size_t mask = m_Slots.size() - 1;
        size_t index = HashColliderPair(key) & mask;
        for (size_t probe = 1; probe <= m_Slots.size(); ++probe)
        {
            const ColliderPair& stored = m_Slots[index].key;
            if (stored == key)
                return index;
            if (stored == ColliderPair::Empty())
                return kNotFound;
            index = (index + probe) & mask;
        }
        return kNotFound;
    }
    void EraseSlot(size_t index)
    {
        m_Slots[index].key = ColliderPair::Erased();
        m_Slots[index].value = Value();
        --m_Used;
        ++m_Erased;
        ++m_Generation;
    }
    void Reset(size_t slots)
    {
        ++m_Generation;
        ++m_StorageGeneration;
        m_Slots.clear();
        m_Slots.resize_initialized(slots);
        m_Used = 0;
        m_Erased = 0;
    }
    void Rehash(size_t slots)
    {
        dynamic_array<Slot> old(std::move(m_Slots));
        m_Slots = dynamic_array<Slot>(old.get_memory_label());
        Reset(slots < kMinimumSlots ? kMinimumSlots : slots);
        const size_t mask = m_Slots.size() - 1;
        for (Slot& slot : old)
        {
            if (!slot.key.IsSlotUsed())
                continue;
            size_t index = HashColliderPair(slot.key) & mask;
            for (size_t probe = 1; m_Slots[index].key.IsSlotUsed(); ++probe)
                index = (index + probe) & mask;
            m_Slots[index].key = slot.key;
            m_Slots[index].value = std::move(slot.value);
            ++m_Used;
        }
    }

    dynamic_array<Slot> m_Slots;
    size_t m_Used = 0;
    size_t m_Erased = 0;
    uint32_t m_Generation = 0;
    uint32_t m_StorageGeneration = 0;
};
