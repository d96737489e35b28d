/*
 * Checks the Hash128 containers through their public calls: appends, lookups and removals go in,
 * and sorted keys, digests or difference lists come out. Keys are mostly built with a small first
 * word and a second word of 0, so the expected order can be read off the numbers. The containers
 * sort and deduplicate on the first read after a change, so several tests look at the unsorted or
 * stale mark before making a call that would clear it.
 */
#include "Runtime/GI/Enlighten/Hash128Containers.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
Hash128 KeyWithByte(int index, uint8_t value)
{
    Hash128 key;
    key.SetByte(index, value);
    return key;
}

std::vector<Hash128> Keys(Hash128Set& set)
{
    // begin() and end() both sort first, so whichever argument is evaluated first drops the
    // repeats and both pointers bound the same final range.
    return std::vector<Hash128>(set.begin(), set.end());
}

TEST(Hash128ContainersTest, DigestsFollowTheKeysOnly)
{
    Hash128Set empty, alsoEmpty;
    EXPECT_TRUE(empty == alsoEmpty);
    EXPECT_EQ(empty.GetDigest(), Hash128(0, 0));

    // The first word decides, so the sorted order is c, a, b, whatever order the appends came in.
    const Hash128 a(1, 2), b(3, 4), c(0, 9);
    Hash128Set once, twice, reordered;
    for (const Hash128& key : { a, b, c })
        once.Add(key);
    for (const Hash128& key : { a, b, a, c, b })
        twice.Add(key);
    for (const Hash128& key : { c, b, a })
        reordered.Add(key);
    EXPECT_EQ(twice.size(), 3u) << "a repeated key survives once";
    EXPECT_EQ(once.GetDigest(), twice.GetDigest());
    EXPECT_EQ(once.GetDigest(), reordered.GetDigest()) << "the digest does not depend on the order of the appends";
    EXPECT_NE(once.GetDigest(), empty.GetDigest());

    // A map's values never enter the digest.
    Hash128Map<uint64_t> map;
    const uint64_t values[] = { 77, 0, 123456789 };
    int i = 0;
    for (const Hash128& key : { b, c, a })
    {
        // The reference must be filled before the next Add, which may reallocate the elements.
        Hash128Pair<uint64_t>& element = map.Add();
        element.key = key;
        element.value = values[i++];
    }
    EXPECT_TRUE(map == once);

    // A change makes the stored digest stale; the digest of the changed keys follows.
    once.Remove(b);
    Hash128Set withoutB;
    withoutB.Add(a);
    withoutB.Add(c);
    // Has to come before GetDigest, which recomputes the digest and clears the mark.
    EXPECT_TRUE(once.IsDigestStale());
    EXPECT_EQ(once.GetDigest(), withoutB.GetDigest());
    EXPECT_FALSE(once == twice);
}

TEST(Hash128ContainersTest, KeysSortByWordsNotBytes)
{
    // Byte 7 is the top byte of the first little-endian word, so that key is the larger one,
    // although byte by byte it would come first.
    const Hash128 byte0 = KeyWithByte(0, 1), byte7 = KeyWithByte(7, 1), byte8 = KeyWithByte(8, 1);
    Hash128Set set;
    set.Add(byte7);
    set.Add(byte8);
    set.Add(byte0);
    EXPECT_EQ(Keys(set), (std::vector<Hash128>{ byte8, byte0, byte7 }));

    // The list must agree with the set's order, since ToGeoGuid carries the two words over
    // unchanged.
    SortedHash128List list;
    list.Insert(ToGeoGuid(byte7));
    list.Insert(ToGeoGuid(byte0));
    list.Insert(ToGeoGuid(byte8));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(ToHash128(list[0]), byte8);
    EXPECT_EQ(ToHash128(list[1]), byte0);
    EXPECT_EQ(ToHash128(list[2]), byte7);
}

TEST(Hash128ContainersTest, FindSeesPendingAppendsAndRemoveSwapsTheLastIn)
{
    Hash128Map<Geo::GeoGuid> map;
    for (uint64_t k : { 5u, 1u, 3u })
    {
        Hash128Pair<Geo::GeoGuid>& element = map.Add();
        element.key = Hash128(k, 0);
        element.value = Geo::GeoGuid(k * 10, 0);
    }
    ASSERT_NE(map.Find(Hash128(3, 0)), map.end());
    EXPECT_EQ(map.Find(Hash128(3, 0))->value, Geo::GeoGuid(30, 0));
    map.Add().key = Hash128(2, 0);
    EXPECT_TRUE(map.IsUnsorted());
    EXPECT_NE(map.Find(Hash128(2, 0)), map.end()) << "a lookup sorts the pending append first";
    // The lower bound for 4 lands on 5; the equality check in Find turns that into end().
    EXPECT_EQ(map.Find(Hash128(4, 0)), map.end());

    // Sorted keys are 1, 2, 3, 5; removing index 0 leaves 5, 2, 3 until the loop's begin() sorts
    // them again.
    map.Remove(Hash128(1, 0));
    EXPECT_TRUE(map.IsUnsorted()) << "the removal moved the last element into the hole";
    std::vector<uint64_t> keys;
    for (const Hash128Pair<Geo::GeoGuid>& element : map)
        keys.push_back(element.key.u64[0]);
    EXPECT_EQ(keys, (std::vector<uint64_t>{ 2, 3, 5 }));
    map.Remove(Hash128(9, 0));
    EXPECT_EQ(map.size(), 3u) << "removing an absent key changes nothing";
}

TEST(Hash128ContainersTest, ComparisonListsWhatToAddAndRemove)
{
    struct Case
    {
        const char* name;
        std::vector<uint64_t> present, wanted, add, remove;
    };
    // Expected lists are in ascending key order because the comparison walks both sides sorted. In
    // "mixed", 1 is removed, 2 added, 3 matches, 5 is removed, 7 matches, and 8 is added from the
    // wanted side's tail.
    const Case cases[] = {
        { "equal", { 1, 2, 3 }, { 3, 2, 1 }, {}, {} },
        { "both empty", {}, {}, {}, {} },
        { "all new", {}, { 4, 2 }, { 2, 4 }, {} },
        { "all gone", { 4, 2 }, {}, {}, { 2, 4 } },
        { "mixed", { 1, 3, 5, 7 }, { 2, 3, 7, 8 }, { 2, 8 }, { 1, 5 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Hash128Map<uint64_t> present;
        for (uint64_t k : c.present)
            present.Add().key = Hash128(k, 0);
        Hash128Set wanted;
        for (uint64_t k : c.wanted)
            wanted.Add(Hash128(k, 0));
        // The wanted element type comes first here, while the comparison takes the present
        // container first.
        Hash128Diff<Hash128, Hash128Pair<uint64_t>> diff;
        const size_t changes = CompareHash128Containers(present, wanted, diff);
        std::vector<uint64_t> add, remove;
        for (const Hash128& h : diff.add)
            add.push_back(h.u64[0]);
        for (const Hash128Pair<uint64_t>& p : diff.remove)
            remove.push_back(p.key.u64[0]);
        EXPECT_EQ(add, c.add);
        EXPECT_EQ(remove, c.remove);
        EXPECT_EQ(changes, c.add.size() + c.remove.size());
    }
}

TEST(Hash128ContainersTest, SortedListInsertsOnce)
{
    SortedHash128List list;
    EXPECT_EQ(list.Insert(Geo::GeoGuid(5, 0)), std::make_pair(size_t(0), true));
    EXPECT_EQ(list.Insert(Geo::GeoGuid(2, 0)), std::make_pair(size_t(0), true));
    EXPECT_EQ(list.Insert(Geo::GeoGuid(9, 0)), std::make_pair(size_t(2), true));
    // The 5 went in at position 0 but moved to 1 when 2 was inserted before it; a repeat reports
    // the current position and leaves the list as it was.
    EXPECT_EQ(list.Insert(Geo::GeoGuid(5, 0)), std::make_pair(size_t(1), false));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1], Geo::GeoGuid(5, 0));
}
} // namespace
