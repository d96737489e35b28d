/*
 * Checks the pool's order of reuse, its counts, its handling of a double release and the reuse of
 * list storage. The first two tests use pools of their own, so their counts start at zero; the
 * list test goes through the process-wide pools and compares identities instead.
 */
#include "Runtime/Testing/LogCapture.h"
#include "UI/Testing/UITestSupport.h"

using namespace uitest;
using namespace OrvexEngine::EventSystems;
namespace api = OrvexEngine;

namespace objectpooltests
{
using Pool = ObjectPool<ScriptRef<MouseButtonEventData>>;

struct Counts
{
    int32_t all, active, inactive;
    bool operator==(const Counts&) const = default;
};

Counts CountsOf(const Pool& pool) { return { pool.get_countAll(), pool.get_countActive(), pool.get_countInactive() }; }

void PrintTo(const Counts& c, std::ostream* os) { *os << "{all " << c.all << ", active " << c.active << ", inactive " << c.inactive << "}"; }
} // namespace objectpooltests

using namespace objectpooltests;

TEST(UIObjectPool, ObjectsComeBackLastReleasedFirstAndTheCountsAddUp)
{
    UIScope scope;
    // The pool's actions are plain function pointers, so the lambdas cannot capture and the
    // counters must be static. They are set to zero below because statics keep their values if the
    // test is repeated in one process.
    static int gets = 0;
    static int releases = 0;
    gets = releases = 0;
    Pool pool([](ScriptRef<MouseButtonEventData>&) { ++gets; }, [](ScriptRef<MouseButtonEventData>&) { ++releases; });
    EXPECT_EQ((Counts{ 0, 0, 0 }), CountsOf(pool));
    ScriptRef<MouseButtonEventData> a = pool.Get();
    EXPECT_EQ((Counts{ 1, 1, 0 }), CountsOf(pool));
    ScriptRef<MouseButtonEventData> b = pool.Get();
    pool.Release(a);
    pool.Release(b);
    EXPECT_EQ((Counts{ 2, 0, 2 }), CountsOf(pool));
    // The handle is dropped at once, yet the object still counts as active: active is the number
    // created minus the number on the stack, here 2 - 0 after both Gets.
    EXPECT_EQ(b.Get(), pool.Get().Get());
    EXPECT_EQ(a.Get(), pool.Get().Get());
    EXPECT_EQ((Counts{ 2, 2, 0 }), CountsOf(pool));
    // The get action runs for new and reused objects alike: two created and two reused make 4.
    EXPECT_EQ(4, gets);
    EXPECT_EQ(2, releases);
}

TEST(UIObjectPool, ADoubleReleaseIsLoggedAndPushesNothing)
{
    UIScope scope;
    Pool pool;
    ScriptRef<MouseButtonEventData> a = pool.Get();
    pool.Release(a);
    LogCapture log;
    // The object is on top of the stack, which is where Release compares, so the count of idle
    // objects stays at 1.
    pool.Release(a);
    EXPECT_EQ(1u, log.Entries().size());
    ASSERT_FALSE(log.Entries().empty());
    EXPECT_EQ(kLogTypeError, log.Entries()[0].type);
    EXPECT_EQ((Counts{ 1, 0, 1 }), CountsOf(pool));
    // Two borrowers get two objects.
    ScriptRef<MouseButtonEventData> first = pool.Get();
    // The first Get empties the stack, so this one has to create a new object.
    ScriptRef<MouseButtonEventData> second = pool.Get();
    EXPECT_NE(first.Get(), second.Get());
}

TEST(UIObjectPool, AListComesBackEmptyWithItsStorageKept)
{
    UIScope scope;
    ScriptRef<ScriptList> list = ListPool<api::GameObject>::Get();
    ScriptRef<api::GameObject> go = scope.MakeObject("Item");
    for (int i = 0; i < 20; ++i)
        api::ListAdd(list.Get(), go.Get());
    ScriptArray* storage = list->m_Items.Get();
    ListPool<api::GameObject>::Release(list);
    ScriptRef<ScriptList> again = ListPool<api::GameObject>::Get();
    // The local handle still refers to the released list, which allows its identity to be compared
    // with the one handed out next.
    EXPECT_EQ(list.Get(), again.Get());
    EXPECT_EQ(0u, api::ListCount(again.Get()));
    EXPECT_EQ(storage, again->m_Items.Get());
    ListPool<api::GameObject>::Release(again);
    EXPECT_NE(&ListPool<api::GameObject>::s_ListPool(), &ListPool<api::Transform>::s_ListPool()) << "one pool per element type";
}
