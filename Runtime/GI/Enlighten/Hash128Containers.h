// Small containers keyed by Hash128 for the realtime GI runtime's bookkeeping: the hashes the
// loaded scenes want, the systems and probe sets in the solver, the lights handed to it.
// Changes come as appends in any order and lookups come later, so a container sorts lazily
// (once, on the first lookup, iteration or digest after a batch of changes) and keeps a 128-bit
// digest of its keys: two containers whose digests agree hold the same keys, which saves the
// walk over both when nothing changed. Keys are ordered by their first 64-bit word, then the
// second, both unsigned (Hash128's operator<), not byte by byte.
//
// SortedHash128List is a plain sorted vector of kit identifiers without repeats, kept in order
// at every insertion.
//
// One thread at a time (the main thread in the runtime).
#pragma once

#include "Platform/GIKit/GIKit.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Geometry/Hash.h"
#include "Runtime/Geometry/Hash128.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

// A map's element: the key, then the value (a light's instance ID, a system's kit identifier).
template<class Value>
struct Hash128Pair
{
    Hash128 key;
    Value value;
};

inline const Hash128& KeyOf(const Hash128& key) { return key; }
template<class Value>
const Hash128& KeyOf(const Hash128Pair<Value>& element)
{
    return element.key;
}

template<class Element>
class Hash128Container
{
public:
    typedef Element value_type;
    typedef Element* iterator;

    explicit Hash128Container(MemLabelIdentifier label = kMemDefault) : m_Elements(label) {}

    // A zero-filled element at the end, for the caller to fill.
    Element& Add()
    {
        if (m_Elements.size() == m_Elements.capacity())
            m_Elements.reserve(m_Elements.capacity() == 0 ? 1 : m_Elements.capacity() * 2);
        Element& element = m_Elements.push_back();
        std::memset(static_cast<void*>(&element), 0, sizeof(Element));
        MarkChanged();
        return element;
    }
    void Add(const Element& element) { Add() = element; }

    void Sort()
    {
        if (!m_Unsorted)
            return;
        if (m_Elements.size() >= 2)
        {
            std::sort(m_Elements.begin(), m_Elements.end(), [](const Element& a, const Element& b) { return KeyOf(a) < KeyOf(b); });
            Element* last = std::unique(m_Elements.begin(), m_Elements.end(), [](const Element& a, const Element& b) { return KeyOf(a) == KeyOf(b); });
            m_Elements.resize_uninitialized(static_cast<size_t>(last - m_Elements.begin()));
        }
        m_Unsorted = false;
    }

    iterator begin()
    {
        Sort();
        return m_Elements.begin();
    }
    iterator end()
    {
        Sort();
        return m_Elements.end();
    }
    size_t size()
    {
        Sort();
        return m_Elements.size();
    }
    bool empty() const { return m_Elements.empty(); }
    Element& operator[](size_t index)
    {
        Sort();
        return m_Elements[index];
    }

    iterator Find(const Hash128& key)
    {
        Sort();
        Element* found = std::lower_bound(m_Elements.begin(), m_Elements.end(), key, [](const Element& e, const Hash128& k) { return KeyOf(e) < k; });
        return found != m_Elements.end() && KeyOf(*found) == key ? found : m_Elements.end();
    }
    bool Contains(const Hash128& key) { return Find(key) != end(); }

    // The last element takes the removed one's place, so the container is unsorted after.
    void Remove(const Hash128& key)
    {
        Element* found = Find(key);
        if (found == m_Elements.end())
            return;
        EraseSwapAt(static_cast<size_t>(found - m_Elements.begin()));
    }
    void EraseSwapAt(size_t index)
    {
        if (m_Elements.size() > 1)
            m_Elements[index] = m_Elements[m_Elements.size() - 1];
        m_Elements.resize_uninitialized(m_Elements.size() - 1);
        MarkChanged();
    }
    void Clear()
    {
        m_Elements.clear();
        MarkChanged();
    }

    // SpookyHash V2 over each key's 16 bytes in order, the running pair as the seed; (0, 0)
    // for an empty container. Values never enter it.
    Hash128 GetDigest()
    {
        if (!m_DigestStale)
            return m_Digest;
        Sort();
        uint64_t h1 = 0, h2 = 0;
        for (const Element& element : m_Elements)
            SpookyHash128(&KeyOf(element), sizeof(Hash128), &h1, &h2);
        m_Digest = Hash128(h1, h2);
        m_DigestStale = false;
        return m_Digest;
    }

    template<class Other>
    bool operator==(Hash128Container<Other>& other)
    {
        return GetDigest() == other.GetDigest();
    }
    template<class Other>
    bool operator!=(Hash128Container<Other>& other)
    {
        return !(*this == other);
    }

    // Tests: the marks as they stand.
    bool IsUnsorted() const { return m_Unsorted; }
    bool IsDigestStale() const { return m_DigestStale; }

private:
    void MarkChanged()
    {
        m_Unsorted = true;
        m_DigestStale = true;
    }

    dynamic_array<Element> m_Elements;
    bool m_Unsorted = false;
    Hash128 m_Digest;
    bool m_DigestStale = false;
};

typedef Hash128Container<Hash128> Hash128Set;
template<class Value>
using Hash128Map = Hash128Container<Hash128Pair<Value>>;

// The outcome of comparing a present container with a wanted one: the wanted elements the
// present one lacks, and the present elements that are not wanted.
template<class Wanted, class Present>
struct Hash128Diff
{
    Hash128Diff() : add(kMemTempAlloc), remove(kMemTempAlloc) {}
    dynamic_array<Wanted> add;
    dynamic_array<Present> remove;
};

// Equal digests: nothing to do. Otherwise a merge walk over both in key order. Returns the
// number of entries in both lists.
template<class Present, class Wanted>
size_t CompareHash128Containers(Hash128Container<Present>& present, Hash128Container<Wanted>& wanted, Hash128Diff<Wanted, Present>& diff)
{
    diff.add.clear();
    diff.remove.clear();
    if (present == wanted)
        return 0;
    Present* p = present.begin();
    Present* const pEnd = present.end();
    Wanted* w = wanted.begin();
    Wanted* const wEnd = wanted.end();
    while (p != pEnd && w != wEnd)
    {
        if (KeyOf(*p) == KeyOf(*w))
        {
            ++p;
            ++w;
        }
        else if (KeyOf(*p) < KeyOf(*w))
            diff.remove.push_back(*p++);
        else
            diff.add.push_back(*w++);
    }
    for (; p != pEnd; ++p)
        diff.remove.push_back(*p);
    for (; w != wEnd; ++w)
        diff.add.push_back(*w);
    return diff.add.size() + diff.remove.size();
}

// Kit identifiers kept sorted (word order) and without repeats at every insertion.
class SortedHash128List
{
public:
    SortedHash128List() : m_Keys(kMemGI) {}

    // The key's position after the call, and whether it was added.
    std::pair<size_t, bool> Insert(const Geo::GeoGuid& key)
    {
        Geo::GeoGuid* found = std::lower_bound(m_Keys.begin(), m_Keys.end(), key);
        const size_t position = static_cast<size_t>(found - m_Keys.begin());
        if (found != m_Keys.end() && *found == key)
            return std::make_pair(position, false);
        m_Keys.insert(found, key);
        return std::make_pair(position, true);
    }
    bool Contains(const Geo::GeoGuid& key) const { return std::binary_search(m_Keys.begin(), m_Keys.end(), key); }
    void Clear() { m_Keys.clear(); }
    bool empty() const { return m_Keys.empty(); }
    size_t size() const { return m_Keys.size(); }
    const Geo::GeoGuid* begin() const { return m_Keys.begin(); }
    const Geo::GeoGuid* end() const { return m_Keys.end(); }
    const Geo::GeoGuid& operator[](size_t index) const { return m_Keys[index]; }

private:
    dynamic_array<Geo::GeoGuid, 16> m_Keys;
};

inline Geo::GeoGuid ToGeoGuid(const Hash128& hash) { return Geo::GeoGuid(hash.u64[0], hash.u64[1]); }
inline Hash128 ToHash128(const Geo::GeoGuid& guid) { return Hash128(guid.A, guid.B); }
