// InsertionOrderedMap: a dictionary that iterates in the order its keys were first added, as the
// lobby's room tables need (loaders replace a key's record in place and append new keys; a sort
// builds a new map in the new order). Look-ups go through a hash index, so filling a list of a
// thousand rooms stays linear. Entries are pairs whose `first` is the key and `second` the value,
// as std::map's are; erasing is not offered (the tables are cleared and refilled). Plain object.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Game
{
template<class Key, class Value>
class InsertionOrderedMap
{
public:
    using value_type = std::pair<Key, Value>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    // The key's value; a missing key is appended with a default value.
    Value& operator[](const Key& key)
    {
        const auto found = m_Index.find(key);
        if (found != m_Index.end())
            return m_Entries[found->second].second;
        m_Index.emplace(key, m_Entries.size());
        m_Entries.emplace_back(key, Value());
        return m_Entries.back().second;
    }
    // Replaces the value of a key in its place, or appends the key.
    void Set(const Key& key, Value value) { (*this)[key] = std::move(value); }

    iterator find(const Key& key)
    {
        const auto found = m_Index.find(key);
        return found == m_Index.end() ? m_Entries.end() : m_Entries.begin() + std::ptrdiff_t(found->second);
    }
    const_iterator find(const Key& key) const
    {
        const auto found = m_Index.find(key);
        return found == m_Index.end() ? m_Entries.end() : m_Entries.begin() + std::ptrdiff_t(found->second);
    }
    bool contains(const Key& key) const { return m_Index.count(key) != 0; }
    size_t count(const Key& key) const { return m_Index.count(key); }
    size_t size() const { return m_Entries.size(); }
    bool empty() const { return m_Entries.empty(); }
    void clear()
    {
        m_Entries.clear();
        m_Index.clear();
    }

    iterator begin() { return m_Entries.begin(); }
    iterator end() { return m_Entries.end(); }
    const_iterator begin() const { return m_Entries.begin(); }
    const_iterator end() const { return m_Entries.end(); }

private:
    std::vector<value_type> m_Entries;
    std::unordered_map<Key, size_t> m_Index;
};
} // namespace Game
