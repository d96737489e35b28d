// The sort every render loop runs over its pass or item list: an introspective quicksort with a
// median-of-three pivot (median of three medians over slices above 64 elements), insertion sort
// for slices of 31 or fewer and heap sort once a slice's budget has run out. Each loop brings
// its own comparator (a strict weak order, "a before b"). Any thread; one list per call.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>

namespace sortrenderpassdata_detail
{
constexpr std::ptrdiff_t kInsertionSortLimit = 31;
constexpr std::ptrdiff_t kNinetherLimit = 64;

template<class T, class Less>
T* MedianOfThree(T* a, T* b, T* c, Less& less)
{
    if (less(*a, *b))
    {
        if (less(*b, *c))
            return b;
        return less(*a, *c) ? c : a;
    }
    if (less(*a, *c))
        return a;
    return less(*b, *c) ? c : b;
}

template<class T, class Less>
void InsertionSort(T* first, T* last, Less& less)
{
    for (T* i = first + 1; i < last; ++i)
    {
        T value = std::move(*i);
        T* j = i;
        for (; j > first && less(value, *(j - 1)); --j)
            *j = std::move(*(j - 1));
        *j = std::move(value);
    }
}
} // namespace sortrenderpassdata_detail

// Sorts [first, last); budget is the partition allowance of the whole range (the element count
// for a fresh sort).
template<class T, class Less>
void SortRenderPassData(T* first, T* last, std::ptrdiff_t budget, Less less)
{
    using namespace sortrenderpassdata_detail;
    for (;;)
    {
        const std::ptrdiff_t count = last - first;
        if (count <= kInsertionSortLimit)
        {
            if (count > 1)
                InsertionSort(first, last, less);
            return;
        }
        if (budget <= 0)
        {
            std::make_heap(first, last, less);
            std::sort_heap(first, last, less);
            return;
        }
        budget = budget / 2 + budget / 4;

        T* middle = first + count / 2;
        T* back = last - 1;
        T* pivot;
        if (count > kNinetherLimit)
        {
            const std::ptrdiff_t step = count / 8;
            T* low = MedianOfThree(first, first + step, first + 2 * step, less);
            T* mid = MedianOfThree(middle - step, middle, middle + step, less);
            T* high = MedianOfThree(back - 2 * step, back - step, back, less);
            pivot = MedianOfThree(low, mid, high, less);
        }
        else
            pivot = MedianOfThree(first, middle, back, less);

        // Park the pivot at the end, partition the rest around it (elements equal to the pivot
        // may go to either side, which keeps runs of equal keys balanced), swap it into place.
        std::swap(*pivot, *back);
        std::ptrdiff_t i = -1, j = count - 1;
        for (;;)
        {
            while (less(first[++i], *back))
            {
            }
            while (j > 0 && less(*back, first[--j]))
            {
            }
            if (i >= j)
                break;
            std::swap(first[i], first[j]);
        }
        std::swap(first[i], *back);
        T* store = first + i;

        // Recurse into the smaller part, go on with the larger.
        T* leftEnd = store;
        T* rightBegin = store + 1;
        if (leftEnd - first < last - rightBegin)
        {
            SortRenderPassData(first, leftEnd, budget, less);
            first = rightBegin;
        }
        else
        {
            SortRenderPassData(rightBegin, last, budget, less);
            last = leftEnd;
        }
    }
}

template<class T, class Less>
void SortRenderPassData(T* first, T* last, Less less)
{
    SortRenderPassData(first, last, last - first, less);
}
