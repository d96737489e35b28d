/*
 * Exercises dynamic_array through its public interface: growth, external storage, labels,
 * insertion, alignment and refused allocations. Cases change a small array and compare its
 * contents with a std::vector or a known value, and several also check capacity, the label or the
 * data pointer. The last two work against the memory manager: one compares an allocator's byte
 * count before and after the arrays live, the other has a growth refused and checks what is left
 * of the array.
 */
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/CoreString.h"
#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Testing/LabelWatch.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

TEST(DynamicArray, PushBackDoublesFromOne)
{
    dynamic_array<int> a;
    std::vector<size_t> capacities;
    for (int i = 0; i < 9; ++i)
    {
        a.push_back(i);
        capacities.push_back(a.capacity());
    }
    // One capacity is recorded after each push. A full array doubles, so the fifth push moves it
    // from 4 to 8 and the ninth from 8 to 16.
    EXPECT_EQ((std::vector<size_t>{ 1, 2, 4, 4, 8, 8, 8, 8, 16 }), capacities);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(i, a[i]);
    EXPECT_EQ(kMemDynamicArray, a.get_memory_label());
}

TEST(DynamicArray, ExternalStorageIsCopiedOnGrowthAndNeverFreed)
{
    int storage[3] = { 1, 2, 3 };
    {
        dynamic_array<int> a(storage, 3, kMemTempAlloc);
        EXPECT_FALSE(a.owns_data());
        EXPECT_EQ(3u, a.capacity());
        // All 3 external slots are taken, so this push has to move the elements to owned memory.
        // The new capacity is twice the old one, 6, and not the next power of two.
        a.push_back(4);
        EXPECT_TRUE(a.owns_data());
        EXPECT_NE(storage, a.data());
        EXPECT_EQ(6u, a.capacity());
        EXPECT_EQ((std::vector<int>{ 1, 2, 3, 4 }), std::vector<int>(a.begin(), a.end()));
    }
    {
        dynamic_array<int> a(storage, 3, kMemTempAlloc);
        a[0] = 10; // writes go to the external storage
        a.reserve(2); // capacity suffices: stays external
        EXPECT_FALSE(a.owns_data());
    } // destroyed while external: nothing freed (a bad free would trip the sanitizer build)
    // The write through a[0] reached the caller's array, and the first block's growth left that
    // array alone.
    EXPECT_EQ(10, storage[0]);

    dynamic_array<int> b(storage, 3, kMemTempAlloc);
    // Lets go of the external storage without touching it. An array without storage reports that
    // it owns its data.
    b.FreeStorage();
    EXPECT_EQ(nullptr, b.data());
    EXPECT_EQ(0u, b.size());
    EXPECT_EQ(0u, b.capacity());
    EXPECT_TRUE(b.owns_data());
}

TEST(DynamicArray, CopyTakesLabelAndExactSize)
{
    dynamic_array<int> a(kMemUtility);
    // Five pushes leave the source with capacity 8, so the 5 expected of the copy shows that it is
    // sized by element count and not by the source's capacity.
    for (int i = 0; i < 5; ++i)
        a.push_back(i);
    dynamic_array<int> b(a);
    EXPECT_EQ(kMemUtility, b.get_memory_label());
    EXPECT_EQ(5u, b.capacity());
    EXPECT_EQ(std::vector<int>(a.begin(), a.end()), std::vector<int>(b.begin(), b.end()));
}

// A label in braces is the array's label, for element types a label converts to as well; a
// braced list of values is still a list.
TEST(DynamicArray, ALabelInBracesNamesTheLabelAndValuesInBracesAreAList)
{
    // Read as a list of one value, each of these arrays would have size 1, so the empty checks
    // tell the two readings apart.
    dynamic_array<uint32_t> offsets{ kMemTempJobAlloc };
    dynamic_array<uint8_t, 8> bytes{ kMemUtility };
    dynamic_array<float> samples{ kMemAudio };
    EXPECT_TRUE(offsets.empty());
    EXPECT_TRUE(bytes.empty());
    EXPECT_TRUE(samples.empty());
    EXPECT_EQ(kMemTempJobAlloc, offsets.get_memory_label());
    EXPECT_EQ(kMemUtility, bytes.get_memory_label());
    EXPECT_EQ(kMemAudio, samples.get_memory_label());
    dynamic_array<int> values{ 3, 4 };
    EXPECT_EQ((std::vector<int>{ 3, 4 }), std::vector<int>(values.begin(), values.end()));
    EXPECT_EQ(kMemDynamicArray, values.get_memory_label());
}

TEST(DynamicArray, PushBackOfOwnElementSurvivesGrowth)
{
    dynamic_array<core::string> a;
    a.push_back(core::string("the first element, long enough for the heap"));
    // a[0] refers into the array's own storage. The pushes at sizes 1, 2 and 4 find the array full
    // and move it, so the value must be taken before the old block goes.
    for (int i = 0; i < 5; ++i)
        a.push_back(a[0]);
    ASSERT_EQ(6u, a.size());
    for (const core::string& s : a)
        EXPECT_EQ(a[0], s);

    dynamic_array<int> ints;
    ints.push_back(7);
    // The same hazard for a fill value: ints[0] lives in the one-element block that growing to 10
    // replaces.
    ints.resize_initialized(10, ints[0]);
    EXPECT_EQ(7, ints[9]);
}

TEST(DynamicArray, InsertAndEraseKeepOrder)
{
    dynamic_array<core::string> a;
    for (const char* s : { "a", "b", "e" })
        a.emplace_back(s);
    const core::string middle[] = { core::string("c"), core::string("d") };
    // Turns a, b, e into a, b, c, d, e.
    a.insert(a.begin() + 2, middle, middle + 2);
    // The source is d, e at indices 3 and 4, behind the insertion point, so opening the gap shifts
    // the very elements being copied. The result must hold their values from before the shift.
    a.insert(a.begin() + 1, a.data() + 3, a.data() + 5); // a piece of itself
    std::vector<std::string> got;
    for (const core::string& s : a)
        got.emplace_back(s.c_str());
    EXPECT_EQ((std::vector<std::string>{ "a", "d", "e", "b", "c", "d", "e" }), got);

    // The end of the range is exclusive: indices 1 and 2 go, which are the d, e inserted last.
    // Erasing the first element then leaves b, c, d, e.
    a.erase(a.begin() + 1, a.begin() + 3);
    a.erase(a.begin());
    got.clear();
    for (const core::string& s : a)
        got.emplace_back(s.c_str());
    EXPECT_EQ((std::vector<std::string>{ "b", "c", "d", "e" }), got);
}

TEST(DynamicArray, ResizeInitialisesNewElements)
{
    dynamic_array<int> a;
    a.resize_initialized(4);
    for (int v : a)
        EXPECT_EQ(0, v);
    // Only the new elements, 4 and 5, take the 9.
    a.resize_initialized(6, 9);
    EXPECT_EQ(9, a[5]);
    a.resize_initialized(2);
    EXPECT_EQ(2u, a.size());
}

TEST(DynamicArray, ElementAlignmentIsKept)
{
    struct alignas(64) Wide { float v[16]; };
    dynamic_array<Wide> a;
    a.resize_initialized(3);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(a.data()) % 64);
    // The second template argument asks for a stricter alignment than the element type has, here
    // 32 for a char.
    dynamic_array<char, 32> b;
    b.push_back('x');
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(b.data()) % 32);
}

TEST(DynamicArray, StorageLivesUnderTheArraysLabelAndIsReturned)
{
    const MemLabelIdentifier labels[] = { kMemDynamicArray, kMemUtility, kMemTempAlloc };
    for (MemLabelIdentifier label : labels)
    {
        SCOPED_TRACE(GetMemoryLabelName(label));
        BaseAllocator* allocator = GetMemoryManager().GetAllocator(label);
        // Taken as a baseline because the allocator may already hold memory that belongs to
        // others; only the difference counts.
        const size_t before = allocator->GetAllocatedMemorySize();
        {
            // The inner block destroys both arrays before the second reading of the byte count.
            dynamic_array<int> a(label);
            for (int i = 0; i < 100; ++i)
                a.push_back(i);
            EXPECT_TRUE(allocator->Contains(a.data()));
            // The copy takes its label from the source, so its block must come from the same
            // allocator.
            dynamic_array<int> copy(a);
            EXPECT_TRUE(allocator->Contains(copy.data()));
        }
        EXPECT_EQ(before, allocator->GetAllocatedMemorySize());
    }
}

// Storage that cannot be had (the manager reports it and answers null) leaves the array as it
// was: no growth writes past the storage it still has, and what cannot answer with an element
// throws as a failed global new does.
TEST(DynamicArray, AGrowthTheManagerRefusesLeavesTheArrayAsItWas)
{
    // One growing operation, and whether it must report the refusal by throwing. The name is more
    // than a trace text: the size check below compares it with "assign".
    struct Case
    {
        const char* name;
        std::function<void(dynamic_array<int>&)> grow;
        bool throws;
    };
    // Five values, one more than the capacity of 4, so that assign still needs new storage after
    // it has cleared the array.
    const int more[] = { 7, 8, 9, 10, 11 };
    const Case cases[] = {
        { "push_back of a value", [](dynamic_array<int>& a) { a.push_back(5); }, false },
        { "resize_initialized", [](dynamic_array<int>& a) { a.resize_initialized(40); }, false },
        { "resize_uninitialized", [](dynamic_array<int>& a) { a.resize_uninitialized(40); }, false },
        { "insert", [&more](dynamic_array<int>& a) { a.insert(a.begin(), more, more + 5); }, false },
        { "assign", [&more](dynamic_array<int>& a) { a.assign(more, more + 5); }, false },
        { "emplace_back", [](dynamic_array<int>& a) { a.emplace_back(5); }, true },
        { "push_back of a default element", [](dynamic_array<int>& a) { a.push_back(); }, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dynamic_array<int> a(kMemTerrain);
        // Fills the array exactly, so that even one more element needs a new block.
        for (int i = 0; i < 4; ++i)
            a.push_back(i);
        ASSERT_EQ(4u, a.capacity());
        testsupport::LabelWatch watch(kMemTerrain);
        // Armed only after the four pushes, so the refusal hits the growth under test and not the
        // setup.
        watch.RefuseAllocation(1);
        LogCapture capture;
        ConsoleCapture console; // the out-of-memory report is printed as well
        bool threw = false;
        try
        {
            c.grow(a);
        }
        catch (const std::bad_alloc&)
        {
            threw = true;
        }
        EXPECT_EQ(c.throws, threw);
        EXPECT_EQ(4u, a.capacity());
        const size_t expected = std::string(c.name) == "assign" ? 0u : 4u; // an assign clears first
        // Stops the test on a wrong size, before the loop reads elements by that size. After the
        // refused assign the size is 0 and the loop has nothing to check.
        ASSERT_EQ(expected, a.size());
        for (size_t i = 0; i < a.size(); ++i)
            EXPECT_EQ(int(i), a[i]);
    }
}
