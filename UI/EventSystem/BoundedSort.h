// BoundedSort: a stable merge sort that trusts nothing of its comparison beyond "negative means
// the left one first". The UI sorts with comparisons that need not be consistent orders (hits of
// different raycasters compare camera depths, then priorities, then their own keys; a game's own
// comparison may be anything); the standard sorts may then read outside the range. This one only
// ever compares and moves elements inside it, so a bad comparison can misorder the result but
// never loses, duplicates or overruns an element. Runs of eight are insertion-sorted, then merged
// through one scratch vector reused by every sort of the element type (main thread only; it is
// left holding moved-from elements).
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace OrvexEngine::EventSystems
{
template<class T, class Compare>
void BoundedSort(std::vector<T>& items, Compare compare)
{
    const size_t count = items.size();
    constexpr size_t kRun = 8;
    for (size_t begin = 0; begin < count; begin += kRun)
    {
        const size_t end = std::min(begin + kRun, count);
        for (size_t i = begin + 1; i < end; ++i)
        {
            T value = std::move(items[i]);
            size_t j = i;
            while (j > begin && compare(value, items[j - 1]) < 0)
            {
                items[j] = std::move(items[j - 1]);
                --j;
            }
            items[j] = std::move(value);
        }
    }
    if (count <= kRun)
        return;
    static auto* scratch = new std::vector<T>();
    if (scratch->size() < count)
        scratch->resize(count);
    std::vector<T>* from = &items;
    std::vector<T>* to = scratch;
    for (size_t width = kRun; width < count; width *= 2)
    {
        for (size_t left = 0; left < count; left += 2 * width)
        {
            const size_t middle = std::min(left + width, count);
            const size_t right = std::min(left + 2 * width, count);
            size_t i = left;
            size_t j = middle;
            size_t k = left;
            while (i < middle && j < right)
                (*to)[k++] = compare((*from)[j], (*from)[i]) < 0 ? std::move((*from)[j++]) : std::move((*from)[i++]);
            while (i < middle)
                (*to)[k++] = std::move((*from)[i++]);
            while (j < right)
                (*to)[k++] = std::move((*from)[j++]);
        }
        std::swap(from, to);
    }
    if (from != &items)
        for (size_t i = 0; i < count; ++i)
            items[i] = std::move((*from)[i]);
}
} // namespace OrvexEngine::EventSystems
