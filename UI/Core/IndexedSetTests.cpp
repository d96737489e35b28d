/*
 * Checks that an indexed set's list and map stay in step through removal, replacement, sorting and
 * refilling, and that misuse raises the right script exception. InOrder reads the list side, while
 * ExpectIndexed looks each listed element up through the map, so a change that updates only one of
 * them shows.
 */
#include "UI/Testing/UICoreTestSupport.h"

using namespace uitest;
using namespace OrvexEngine::UI;
namespace api = OrvexEngine;

namespace indexedsettests
{
using Set = IndexedSet<ScriptRef<api::GameObject>>;

std::vector<api::GameObject*> InOrder(const Set& set)
{
    std::vector<api::GameObject*> items;
    for (int32_t i = 0; i < set.Count(); ++i)
        items.push_back(set[i].Get());
    return items;
}

// Every element is found at the index it sits at.
void ExpectIndexed(const Set& set)
{
    for (int32_t i = 0; i < set.Count(); ++i)
        EXPECT_EQ(i, set.IndexOf(set[i]));
}
} // namespace indexedsettests

using namespace indexedsettests;

TEST(UIIndexedSet, RemovalMovesTheLastElementIntoTheHole)
{
    UICoreScope scope;
    ScriptRef<api::GameObject> a = scope.MakeObject("A");
    ScriptRef<api::GameObject> b = scope.MakeObject("B");
    ScriptRef<api::GameObject> c = scope.MakeObject("C");
    ScriptRef<api::GameObject> d = scope.MakeObject("D");
    struct Case
    {
        const char* what;
        std::function<void(Set&)> change;
        std::vector<api::GameObject*> after;
    };
    // Each case starts from A, B, C. Removing A puts C at index 0, giving C, B; removing index 2
    // moves nothing. In the RemoveAll case A goes and C takes index 0, C is tested there and goes,
    // then B takes index 0 and stays. The sort's comparison may ask the set for indices because
    // the map is rewritten only after sorting: for A and C it gives 2 - 0, so C comes first.
    const Case cases[] = {
        { "remove the first of three", [&](Set& s) { EXPECT_TRUE(s.Remove(a)); }, { c.Get(), b.Get() } },
        { "remove the last", [&](Set& s) { s.RemoveAt(2); }, { a.Get(), b.Get() } },
        { "remove an absent one", [&](Set& s) { EXPECT_FALSE(s.Remove(d)); }, { a.Get(), b.Get(), c.Get() } },
        { "replace the middle", [&](Set& s) { s.Set(1, d); }, { a.Get(), d.Get(), c.Get() } },
        { "remove all but B, each replacement tested in turn", [&](Set& s) { s.RemoveAll([&](const ScriptRef<api::GameObject>& x) { return x.Get() != b.Get(); }); }, { b.Get() } },
        { "sort backwards", [&](Set& s) { s.Sort([&](const ScriptRef<api::GameObject>& x, const ScriptRef<api::GameObject>& y) { return s.IndexOf(y) - s.IndexOf(x); }); }, { c.Get(), b.Get(), a.Get() } },
    };
    for (const Case& cs : cases)
    {
        SCOPED_TRACE(cs.what);
        Set set;
        set.Add(a);
        set.Add(b);
        set.Add(c);
        cs.change(set);
        EXPECT_EQ(cs.after, InOrder(set));
        ExpectIndexed(set);
        // Both answers must agree whether B is there or not; it is gone only in the case that
        // replaces the middle.
        EXPECT_EQ(-1 == set.IndexOf(b), !set.Contains(b));
    }
}

TEST(UIIndexedSet, MisuseFailsWithTheErrorsOfAMapAndOfAnUnorderedSet)
{
    UICoreScope scope;
    ScriptRef<api::GameObject> a = scope.MakeObject("A");
    Set set;
    set.Add(a);
    EXPECT_FALSE(set.AddUnique(a));
    struct Case
    {
        const char* what;
        std::function<void()> misuse;
        const char* raises;
    };
    const Case cases[] = {
        { "a second Add", [&] { set.Add(a); }, "System.ArgumentException" },
        { "a null item", [&] { set.Contains(ScriptRef<api::GameObject>()); }, "System.ArgumentNullException" },
        { "an index past the end", [&] { (void)set[1]; }, "System.ArgumentOutOfRangeException" },
        { "an insertion", [&] { set.Insert(0, a); }, "System.NotSupportedException" },
        { "an enumeration", [&] { set.GetEnumerator(); }, "System.NotImplementedException" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.raises, scriptapitest::Catch(c.misuse).className);
    }
    // The refused second Add must fail before the list grows, so one element is left.
    EXPECT_EQ(1, set.Count());
}

// A queue filled and emptied every frame takes the nodes of the elements that left: each
// refill finds its elements at their indices, and a second Add still fails.
TEST(UIIndexedSet, ARefilledSetFindsItsElementsAndStillRefusesDuplicates)
{
    UICoreScope scope;
    ScriptRef<api::GameObject> items[] = { scope.MakeObject("A"), scope.MakeObject("B"), scope.MakeObject("C"), scope.MakeObject("D") };
    Set set;
    // Three of the four items are in the set at a time: A, B, C, then B, C, D, then C, D, A.
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        // A different element first each round, so that a kept node carries a new element.
        for (int i = 0; i < 3; ++i)
            set.Add(items[(round + i) % 4]);
        EXPECT_EQ((std::vector<api::GameObject*>{ items[round % 4].Get(), items[(round + 1) % 4].Get(), items[(round + 2) % 4].Get() }), InOrder(set));
        ExpectIndexed(set);
        // From the second round on, the item left out was in the set the round before, so a key
        // surviving in a reused node would be found here.
        EXPECT_FALSE(set.Contains(items[(round + 3) % 4]));
        EXPECT_EQ("System.ArgumentException", scriptapitest::Catch([&] { set.Add(items[(round + 1) % 4]); }).className);
        EXPECT_EQ(3, set.Count());
        EXPECT_TRUE(set.Remove(items[(round + 1) % 4]));
        EXPECT_FALSE(set.Contains(items[(round + 1) % 4]));
        ExpectIndexed(set);
        // The removal above kept one map node and this keeps the other two, so each of the next
        // round's three adds takes a kept node.
        set.Clear();
        EXPECT_EQ(0, set.Count());
        EXPECT_FALSE(set.Contains(items[round % 4]));
    }
}
