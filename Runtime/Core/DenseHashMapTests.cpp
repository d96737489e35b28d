/*
 * Pins down how DenseHashMap sizes its table, treats deleted buckets and uses its memory, mostly
 * through exact bucket counts and thresholds. The cases share one pattern: the empty and deleted
 * keys are set first, entries are inserted and erased, then the counters or the iteration are
 * compared with known numbers. Two substitute hash functors make hashing countable or force
 * collisions, and a randomised run checks the map against std::map. A change to the growth or
 * shrink policy therefore shows up here as changed numbers.
 */
#include "Runtime/Core/DenseHashMap.h"
#include "Runtime/Memory/BaseAllocator.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace
{
typedef DenseHashMap<int32_t, int32_t, IntegerHashFunction> IntMap;

// Reserves -1 and -2 before handing the map out; the tests insert only keys of zero or above, so
// no stored key meets a reserved one.
IntMap MakeMap(size_t expected = 0)
{
    IntMap map(expected);
    map.set_empty_key(-1);
    map.set_deleted_key(-2);
    return map;
}

// Shared by every CountingHash instance, so a test must zero it just before the call it measures.
int s_HashCalls = 0;
struct CountingHash
{
    size_t operator()(int32_t k) const
    {
        ++s_HashCalls;
        return JenkinsIntegerHash(static_cast<uint32_t>(k));
    }
};

// Every key lands in one of two home buckets: long probe chains over deleted buckets.
struct CollidingHash
{
    size_t operator()(int32_t k) const { return static_cast<size_t>(k & 1); }
};
}

TEST(DenseHashMap, JenkinsHashValues)
{
    struct Case { uint32_t key; uint32_t hash; };
    const Case cases[] = { { 0, 0x6b4ed927u }, { 1, 0xb48681b6u }, { 0xFFFFFFFFu, 0xfe64c182u }, { 123456, 0xedbe1deau } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(c.hash, JenkinsIntegerHash(c.key));
    }
}

TEST(DenseHashMap, BucketCountFromExpectedElements)
{
    struct Case { size_t expected; size_t buckets; size_t enlarge; size_t shrink; };
    // Enlarge is half the buckets and shrink a fifth, rounded down: 64 gives 32 and 12. An
    // expected count of 32 still gets 32 buckets, so the constructor's argument does not promise
    // that many inserts without growth.
    const Case cases[] = { { 0, 32, 16, 6 }, { 32, 32, 16, 6 }, { 33, 64, 32, 12 }, { 0x20000, 131072, 65536, 26214 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        IntMap map = MakeMap(c.expected);
        EXPECT_EQ(c.buckets, map.bucket_count());
        EXPECT_EQ(c.enlarge, map.enlarge_threshold());
        EXPECT_EQ(c.shrink, map.shrink_threshold());
    }
}

TEST(DenseHashMap, EnlargesOnTheSeventeenthInsert)
{
    IntMap map = MakeMap();
    // Sixteen entries only reach the threshold of 16; it takes one more to double the table.
    for (int i = 0; i < 16; ++i)
        map.insert(i, i * 10);
    EXPECT_EQ(32u, map.bucket_count());
    map.insert(16, 160);
    EXPECT_EQ(64u, map.bucket_count());
    EXPECT_EQ(17u, map.size());
    for (int i = 0; i < 17; ++i)
    {
        IntMap::Iterator it = map.Find(i);
        ASSERT_NE(map.end(), it);
        EXPECT_EQ(i * 10, it->second);
    }
}

TEST(DenseHashMap, ShrinksBeforeTheEnlargeCheck)
{
    IntMap map = MakeMap();
    for (int i = 0; i < 100; ++i)
        map.insert(i, i);
    // 128 buckets would allow only 64 entries, so 100 entries need 256.
    ASSERT_EQ(256u, map.bucket_count());
    for (int i = 10; i < 100; ++i)
        EXPECT_EQ(1u, map.erase(i));
    EXPECT_EQ(256u, map.bucket_count()); // erase never moves entries
    EXPECT_EQ(90u, map.deleted_count());
    // Ten live entries are under the shrink threshold of 51 (256 / 5), so this insert rebuilds
    // down to 32 buckets and sheds the 90 deleted ones.
    map.insert(1000, 1);
    EXPECT_EQ(32u, map.bucket_count());
    EXPECT_EQ(0u, map.deleted_count());
    EXPECT_EQ(11u, map.size());
    for (int i = 0; i < 10; ++i)
        EXPECT_NE(map.end(), map.Find(i));
    EXPECT_EQ(map.end(), map.Find(50));
}

TEST(DenseHashMap, ReserveSizesForTheWholeCount)
{
    IntMap map = MakeMap();
    // Unlike the constructor's count, this one allows for the load limit: 100 entries fit under
    // 128, half of 256, so the inserts below cause no growth.
    map.reserve(100);
    EXPECT_EQ(256u, map.bucket_count());
    for (int i = 0; i < 100; ++i)
        map.insert(i, i);
    EXPECT_EQ(256u, map.bucket_count());
}

TEST(DenseHashMap, ReinsertReusesTheDeletedBucket)
{
    IntMap map = MakeMap();
    map.insert(7, 70);
    map.insert(8, 80);
    // The address is compared after the reinsert, which works only while nothing rebuilds the
    // table in between.
    const IntMap::value_type* bucket = &*map.Find(7);
    EXPECT_EQ(1u, map.erase(7));
    EXPECT_EQ(0u, map.erase(7));
    EXPECT_EQ(1u, map.deleted_count());
    const std::pair<IntMap::Iterator, bool> result = map.insert(7, 71);
    EXPECT_TRUE(result.second);
    EXPECT_EQ(bucket, &*result.first);
    EXPECT_EQ(0u, map.deleted_count());
    EXPECT_EQ(2u, map.size());
}

TEST(DenseHashMap, InsertKeepsAnExistingValue)
{
    IntMap map = MakeMap();
    EXPECT_TRUE(map.insert(3, 30).second);
    const std::pair<IntMap::Iterator, bool> again = map.insert(3, 31);
    EXPECT_FALSE(again.second);
    EXPECT_EQ(30, again.first->second);
    map[4] = 40;
    map[4] += 1;
    EXPECT_EQ(41, map.Find(4)->second);
    EXPECT_EQ(2u, map.size());
}

TEST(DenseHashMap, FindWithNoLiveEntryDoesNotHash)
{
    DenseHashMap<int32_t, int32_t, CountingHash> map;
    map.set_empty_key(-1);
    map.set_deleted_key(-2);
    s_HashCalls = 0;
    EXPECT_EQ(map.end(), map.Find(5));
    EXPECT_EQ(0, s_HashCalls);
    map.insert({ 5, 1 });
    map.erase(5);
    // Cleared again because the insert and erase above may hash; the table now has a past entry
    // but no live one.
    s_HashCalls = 0;
    EXPECT_EQ(map.end(), map.Find(5));
    EXPECT_EQ(0, s_HashCalls);
}

TEST(DenseHashMap, ReservedKeysAreNeverFound)
{
    IntMap map = MakeMap();
    map.insert(1, 1);
    map.erase(1);
    // Keeps one entry live, since Find on a map without any is expected to answer before hashing
    // and would not put the reserved keys to the test.
    map.insert(2, 2);
    EXPECT_EQ(map.end(), map.Find(-1));
    EXPECT_EQ(map.end(), map.Find(-2));
}

TEST(DenseHashMap, MatchesReferenceUnderChurn)
{
    struct Case { const char* name; bool colliding; int keyRange; };
    const Case cases[] = { { "jenkins", false, 5000 }, { "colliding", true, 300 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DenseHashMap<int32_t, int32_t, IntegerHashFunction> good;
        DenseHashMap<int32_t, int32_t, CollidingHash> bad;
        good.set_empty_key(-1);
        good.set_deleted_key(-2);
        bad.set_empty_key(-1);
        bad.set_deleted_key(-2);
        std::map<int32_t, int32_t> reference;
        // The fixed seed repeats the same sequence on each run, so a failure can be reproduced.
        std::mt19937 random(1234);
        for (int step = 0; step < 20000; ++step)
        {
            const int32_t key = static_cast<int32_t>(random() % static_cast<uint32_t>(c.keyRange));
            if (random() % 3 == 0)
            {
                const size_t expected = reference.erase(key);
                ASSERT_EQ(expected, c.colliding ? bad.erase(key) : good.erase(key));
            }
            else
            {
                // The step number is the value, so an insert that wrongly overwrote an existing
                // key would differ from the reference at the end.
                const bool expected = reference.insert({ key, step }).second;
                ASSERT_EQ(expected, c.colliding ? bad.insert({ key, step }).second : good.insert({ key, step }).second);
            }
        }
        std::map<int32_t, int32_t> seen;
        if (c.colliding)
            for (const auto& bucket : bad)
                seen.insert(bucket);
        else
            for (const auto& bucket : good)
                seen.insert(bucket);
        EXPECT_EQ(reference, seen); // iteration yields no empty or deleted bucket, and every live one
        EXPECT_EQ(reference.size(), c.colliding ? bad.size() : good.size());
        EXPECT_LE(2 * (c.colliding ? bad.size() : good.size()), c.colliding ? bad.bucket_count() : good.bucket_count());
    }
}

TEST(DenseHashMap, ChangingTheDeletedKeyRebuildsFirst)
{
    IntMap map = MakeMap();
    for (int i = 0; i < 10; ++i)
        map.insert(i, i);
    map.erase(3);
    map.erase(4);
    // Buckets erased earlier are marked with -2; if they outlived the change to -3, iteration
    // would take them for live entries.
    map.set_deleted_key(-3);
    EXPECT_EQ(0u, map.deleted_count());
    EXPECT_EQ(8u, map.size());
    size_t iterated = 0;
    for (const auto& bucket : map)
    {
        EXPECT_NE(-2, bucket.first);
        ++iterated;
    }
    EXPECT_EQ(8u, iterated);
}

TEST(DenseHashMap, CopySwapAndClear)
{
    IntMap a = MakeMap();
    for (int i = 0; i < 40; ++i)
        a.insert(i, i);
    for (int i = 0; i < 20; ++i)
        a.erase(i);
    // Twenty live entries exceed 16 but fit under 32, hence 64 buckets for the copy, whatever size
    // the source had grown to.
    IntMap b(a); // the copy drops deleted buckets
    EXPECT_EQ(0u, b.deleted_count());
    EXPECT_EQ(20u, b.size());
    EXPECT_EQ(64u, b.bucket_count());

    IntMap c = MakeMap();
    c.insert(100, 1);
    c.swap(b);
    EXPECT_EQ(1u, b.size());
    EXPECT_EQ(20u, c.size());
    EXPECT_EQ(32u, c.enlarge_threshold());
    EXPECT_EQ(16u, b.enlarge_threshold());

    c.clear();
    EXPECT_EQ(32u, c.bucket_count());
    EXPECT_EQ(0u, c.size());
    EXPECT_EQ(c.end(), c.begin());
    EXPECT_EQ(16u, c.enlarge_threshold());
    EXPECT_EQ(6u, c.shrink_threshold());
    // Inserting without setting the reserved keys again shows that clear keeps them.
    c.insert(5, 5);
    EXPECT_EQ(5, c.Find(5)->second);
}

TEST(DenseHashMap, TableLivesUnderSTLAndIsReturned)
{
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemSTL);
    const size_t before = allocator->GetAllocatedMemorySize();
    {
        IntMap map = MakeMap();
        for (int i = 0; i < 200; ++i)
            map.insert(i, i);
        EXPECT_TRUE(allocator->Contains(&*map.begin()));
    }
    EXPECT_EQ(before, allocator->GetAllocatedMemorySize());
}
