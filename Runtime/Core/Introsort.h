// Introsort over a contiguous range: quicksort on a median-of-three pivot (a ninther, the median
// of three medians of three, above 64 entries), heap sort once the recursion budget (twice the
// range's log2) runs out, and insertion sort for ranges of at most 31 entries. Not stable, but
// fully determined by its input: a list of equal keys always comes out in the same order (and a
// range of at most 31 entries keeps the order of its equal keys), which a std::sort of another
// library need not give.
#pragma once

#include <cstddef>
#include <utility>

namespace introsort_detail
{
constexpr ptrdiff_t kInsertionSortMax = 31;
constexpr ptrdiff_t kNintherAbove = 64;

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

template<class T, class Less>
void SiftDown(T* first, ptrdiff_t root, ptrdiff_t count, Less& less)
{
    T value = std::move(first[root]);
    for (;;)
    {
        ptrdiff_t child = 2 * root + 1;
        if (child >= count)
            break;
        if (child + 1 < count && less(first[child], first[child + 1]))
            ++child;
        if (!less(value, first[child]))
            break;
        first[root] = std::move(first[child]);
        root = child;
    }
    first[root] = std::move(value);
}

template<class T, class Less>
void HeapSort(T* first, T* last, Less& less)
{
    const ptrdiff_t count = last - first;
    for (ptrdiff_t i = count / 2 - 1; i >= 0; --i)
        SiftDown(first, i, count, less);
    for (ptrdiff_t end = count - 1; end > 0; --end)
    {
        std::swap(first[0], first[end]);
        SiftDown(first, 0, end, less);
    }
}

template<class T, class Less>
T* MedianOfThree(T* a, T* b, T* c, Less& less)
{
    if (less(*a, *b))
        return less(*b, *c) ? b : (less(*a, *c) ? c : a);
    return less(*a, *c) ? a : (less(*b, *c) ? c : b);
}

// budget: the partitions left before the range goes to heap sort.
template<class T, class Less>
void Sort(T* first, T* last, int budget, Less& less)
{
    while (last - first > kInsertionSortMax)
    {
        if (budget-- <= 0)
        {
            HeapSort(first, last, less);
            return;
        }
        const ptrdiff_t count = last - first;
        T* mid = first + count / 2;
        T* pivotAt;
        if (count > kNintherAbove)
        {
            const ptrdiff_t step = count / 8;
            T* low = MedianOfThree(first, first + step, first + 2 * step, less);
            T* middle = MedianOfThree(mid - step, mid, mid + step, less);
            T* high = MedianOfThree(last - 1 - 2 * step, last - 1 - step, last - 1, less);
            pivotAt = MedianOfThree(low, middle, high, less);
        }
        else
            pivotAt = MedianOfThree(first, mid, last - 1, less);
        // A median of samples has other entries on both sides of it, so both parts are non-empty.
        const T pivot = *pivotAt;
        T* i = first;
        T* j = last - 1;
        for (;;)
        {
            while (less(*i, pivot))
                ++i;
            while (less(pivot, *j))
                --j;
            if (i >= j)
                break;
            std::swap(*i, *j);
            ++i;
            --j;
        }
        T* split = j + 1;
        // The smaller part first, by recursion; the larger by the loop.
        if (split - first < last - split)
        {
            Sort(first, split, budget, less);
            first = split;
        }
        else
        {
            Sort(split, last, budget, less);
            last = split;
        }
    }
    InsertionSort(first, last, less);
}

inline int RecursionBudget(ptrdiff_t count)
{
    int budget = 0;
    for (; count > 1; count >>= 1)
        budget += 2;
    return budget;
}
} // namespace introsort_detail

template<class T, class Less>
void Introsort(T* first, T* last, Less less)
{
    if (last - first < 2)
        return;
    introsort_detail::Sort(first, last, introsort_detail::RecursionBudget(last - first), less);
}
