// IndexedSet<T>: a list with a map from each element to its index, so that membership, lookup
// and removal cost a map access. Removal moves the last element into the hole, so the order is
// not kept; callers walk the set by index. Holds the canvas update queues, the clipper set and
// the per-canvas graphic sets. Main thread.
//
// T is an element handle; IndexedSetTraits<T> says how to hash and compare elements, and what a
// null element is (a null element fails every map operation, as a null key would).
#pragma once

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "UI/EventSystem/BoundedSort.h"

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace OrvexEngine::UI
{
namespace indexedset_detail
{
[[noreturn]] void RaiseNullKey();
[[noreturn]] void RaiseDuplicateKey();
[[noreturn]] void RaiseIndexOutOfRange();
[[noreturn]] void RaiseInsertNotSupported();
[[noreturn]] void RaiseEnumerationNotImplemented();
} // namespace indexedset_detail

// References compare and hash by identity.
template<class T>
struct IndexedSetTraits
{
    static bool IsNull(const T& item) { return item.Get() == nullptr; }
    static size_t Hash(const T& item) { return std::hash<const void*>()(item.Get()); }
    static bool Equal(const T& a, const T& b) { return a.Get() == b.Get(); }
};

template<class T, class Traits = IndexedSetTraits<T>>
class IndexedSet
{
public:
    void Add(const T& item)
    {
        CheckKey(item);
        if (m_SpareNodes.empty())
        {
            if (!m_Dictionary.emplace(item, int32_t(m_List.size())).second)
                indexedset_detail::RaiseDuplicateKey();
        }
        else
        {
            // A node of an element that left: the queues filled and emptied every frame
            // allocate no map nodes once they have held as many elements.
            Node node = std::move(m_SpareNodes.back());
            m_SpareNodes.pop_back();
            node.key() = item;
            node.mapped() = int32_t(m_List.size());
            auto inserted = m_Dictionary.insert(std::move(node));
            if (!inserted.inserted)
            {
                KeepNode(std::move(inserted.node));
                indexedset_detail::RaiseDuplicateKey();
            }
        }
        m_List.push_back(item);
    }

    bool AddUnique(const T& item)
    {
        if (Contains(item))
            return false;
        Add(item);
        return true;
    }

    bool Remove(const T& item)
    {
        const int32_t index = IndexOf(item);
        if (index < 0)
            return false;
        RemoveAt(index);
        return true;
    }

    // The last element takes the removed one's place.
    void RemoveAt(int32_t index)
    {
        CheckIndex(index);
        KeepNode(m_Dictionary.extract(m_List[size_t(index)]));
        const size_t last = m_List.size() - 1;
        if (size_t(index) != last)
        {
            m_List[size_t(index)] = std::move(m_List[last]);
            m_Dictionary[m_List[size_t(index)]] = index;
        }
        m_List.pop_back();
    }

    const T& operator[](int32_t index) const
    {
        CheckIndex(index);
        return m_List[size_t(index)];
    }

    void Set(int32_t index, const T& item)
    {
        CheckIndex(index);
        CheckKey(item);
        m_Dictionary.erase(m_List[size_t(index)]);
        m_List[size_t(index)] = item;
        m_Dictionary[item] = index;
    }

    bool Contains(const T& item) const
    {
        CheckKey(item);
        return m_Dictionary.find(item) != m_Dictionary.end();
    }

    int32_t IndexOf(const T& item) const
    {
        CheckKey(item);
        const auto found = m_Dictionary.find(item);
        return found == m_Dictionary.end() ? -1 : found->second;
    }

    int32_t Count() const { return int32_t(m_List.size()); }
    bool IsReadOnly() const { return false; }

    void Clear()
    {
        m_List.clear();
        while (!m_Dictionary.empty())
            KeepNode(m_Dictionary.extract(m_Dictionary.begin()));
    }

    void CopyTo(std::vector<T>& array, int32_t arrayIndex) const
    {
        if (arrayIndex < 0 || size_t(arrayIndex) + m_List.size() > array.size())
            indexedset_detail::RaiseIndexOutOfRange();
        std::copy(m_List.begin(), m_List.end(), array.begin() + arrayIndex);
    }

    // Each accepted element is removed; the one moved into its place is tested next.
    template<class Predicate>
    void RemoveAll(Predicate match)
    {
        int32_t i = 0;
        while (i < Count())
        {
            const T item = m_List[size_t(i)];
            if (match(item))
                Remove(item);
            else
                ++i;
        }
    }

    // comparison(a, b) < 0 puts a first; the map follows the new order.
    template<class Comparison>
    void Sort(Comparison comparison)
    {
        EventSystems::BoundedSort(m_List, comparison);
        for (size_t i = 0; i < m_List.size(); ++i)
            m_Dictionary[m_List[i]] = int32_t(i);
    }

    // No order is kept that an insertion could respect.
    [[noreturn]] void Insert(int32_t, const T&) { indexedset_detail::RaiseInsertNotSupported(); }
    // Walk the set by index instead.
    [[noreturn]] void GetEnumerator() const { indexedset_detail::RaiseEnumerationNotImplemented(); }

private:
    struct Hash
    {
        size_t operator()(const T& item) const { return Traits::Hash(item); }
    };
    struct Equal
    {
        bool operator()(const T& a, const T& b) const { return Traits::Equal(a, b); }
    };

    static void CheckKey(const T& item)
    {
        if (Traits::IsNull(item))
            indexedset_detail::RaiseNullKey();
    }
    void CheckIndex(int32_t index) const
    {
        if (index < 0 || size_t(index) >= m_List.size())
            indexedset_detail::RaiseIndexOutOfRange();
    }

    using Map = std::unordered_map<T, int32_t, Hash, Equal>;
    using Node = typename Map::node_type;

    // A removed element's node is kept for the next Add, its element let go.
    void KeepNode(Node node)
    {
        if (node.empty())
            return;
        node.key() = T();
        m_SpareNodes.push_back(std::move(node));
    }

    std::vector<T> m_List;
    Map m_Dictionary;
    std::vector<Node> m_SpareNodes;
};
} // namespace OrvexEngine::UI
