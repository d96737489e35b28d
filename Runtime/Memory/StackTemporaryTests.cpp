// Stack-or-heap temporaries: the stack up to their size, the temporary allocator above it, and
// the same contents either way.
#include "Runtime/Memory/StackTemporary.h"

#include <gtest/gtest.h>

TEST(StackTemporary, StaysOnTheStackUpToItsSizeAndHoldsTheSameEitherWay)
{
    struct Case
    {
        size_t capacity;
        bool onStack;
    };
    for (const Case& c : { Case{ 0, true }, Case{ 4, true }, Case{ 5, false }, Case{ 64, false } })
    {
        SCOPED_TRACE(c.capacity);
        StackTemporary<int, 4> array(c.capacity, c.capacity, 7);
        EXPECT_EQ(c.onStack, array.OnStack());
        ASSERT_EQ(c.capacity, array.size());
        for (size_t i = 0; i < array.size(); ++i)
            EXPECT_EQ(7, array[i]);
        StackTemporary<int, 4> list(c.capacity, 0, 0);
        for (size_t i = 0; i < c.capacity + 2; ++i)
            list.push_back(int(i));
        ASSERT_EQ(c.capacity, list.size()) << "a list holds at most its capacity";
        for (size_t i = 0; i < list.size(); ++i)
            EXPECT_EQ(int(i), list[i]);
    }
}
