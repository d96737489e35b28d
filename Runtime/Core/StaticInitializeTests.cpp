/*
 * Drives registries private to each test, so that the process-wide table keeps its entries, and
 * checks the passes through a log of calls. The callbacks receive a name as user data and append
 * "init" or "cleanup" with that name, which turns the order of execution into a list of strings to
 * compare. The lazy global tests count living objects instead, to see when each mode creates and
 * whether cleanup destroys. Only the death test touches the process-wide table, and it does so in
 * a child process.
 */
#include "Runtime/Core/StaticInitialize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace staticinit_test
{
std::vector<std::string> g_StaticCalls;
// Lets a callback reach the registry that is running it, since a callback is given nothing but its
// user data.
StaticInitRegistry* g_ActiveRegistry = nullptr;

void RecordInit(void* userData)
{
    g_StaticCalls.push_back(std::string("init ") + static_cast<const char*>(userData));
}

void RecordCleanup(void* userData)
{
    g_StaticCalls.push_back(std::string("cleanup ") + static_cast<const char*>(userData));
}

// Registers during the walk. The new entry is appended behind the sorted ones, and the walk
// reaches it because it reads the count again after each call.
void InitThatRegistersAnother(void* userData)
{
    RecordInit(userData);
    // An order lower than everything already sorted: it still runs in this pass, after us.
    g_ActiveRegistry->Register(const_cast<char*>("late"), &RecordInit, &RecordCleanup, -1000);
}

class StaticInitRegistryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_StaticCalls.clear();
        // This destroys the registry of an earlier SetUp, so the global pointer is set again
        // straight after.
        m_Registry = std::make_unique<StaticInitRegistry>();
        g_ActiveRegistry = m_Registry.get();
    }
    void TearDown() override { g_ActiveRegistry = nullptr; }

    // The name is the user data and is kept as a pointer only, so it must outlive the registry's
    // passes; string literals do. The const_cast is harmless because the callbacks only read it.
    void Add(const char* name, int32_t order, bool withInit = true)
    {
        m_Registry->Register(const_cast<char*>(name), withInit ? &RecordInit : nullptr, &RecordCleanup, order);
    }

    std::unique_ptr<StaticInitRegistry> m_Registry;
};
}
using namespace staticinit_test;

TEST_F(StaticInitRegistryTest, InitializersRunInAscendingOrder)
{
    struct Case
    {
        std::vector<std::pair<const char*, int32_t>> entries;
        std::vector<std::string> expected;
    };
    // In the first case the orders 5, -1, 5 put b in front, with a and c tied behind it. The last
    // case runs a pass over a table with no entries.
    const Case cases[] = {
        { { { "a", 5 }, { "b", -1 }, { "c", 5 } }, { "init b", "init a", "init c" } },
        { { { "a", 3 }, { "b", 2 }, { "c", 1 } }, { "init c", "init b", "init a" } },
        { { { "a", 0 } }, { "init a" } },
        { {}, {} },
    };
    for (const Case& c : cases)
    {
        // The framework calls SetUp once per test, so each case calls it again for a new registry
        // and a cleared log.
        SetUp();
        for (const auto& entry : c.entries)
            Add(entry.first, entry.second);
        m_Registry->ExecuteInitializers();
        // Entries of equal order may run in any order: compare the first (unique) one exactly
        // and the rest as a set.
        ASSERT_EQ(g_StaticCalls.size(), c.expected.size());
        // front() must not be called on an empty vector, which is what the last case produces.
        if (!c.expected.empty())
        {
            EXPECT_EQ(g_StaticCalls.front(), c.expected.front());
        }
        std::vector<std::string> got = g_StaticCalls, want = c.expected;
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
    }
}

TEST_F(StaticInitRegistryTest, EntryAddedByInitializerRunsInSamePass)
{
    // The sort leaves first(0), second(1); "late" then lands at index 2 in spite of its order of
    // -1000, because the table is not sorted again during the walk.
    m_Registry->Register(const_cast<char*>("first"), &InitThatRegistersAnother, &RecordCleanup, 0);
    Add("second", 1);
    m_Registry->ExecuteInitializers();
    EXPECT_EQ(g_StaticCalls, (std::vector<std::string>{ "init first", "init second", "init late" }));
    EXPECT_EQ(m_Registry->GetCount(), 3);
}

TEST_F(StaticInitRegistryTest, SecondPassRunsOnlyNewEntries)
{
    Add("a", 0);
    m_Registry->ExecuteInitializers();
    // The second pass sorts b(-5) ahead of a(0). The ran flag moves along with a, so only b runs,
    // and the log shows a first because it ran in the earlier pass.
    Add("b", -5);
    m_Registry->ExecuteInitializers();
    EXPECT_EQ(g_StaticCalls, (std::vector<std::string>{ "init a", "init b" }));
    for (int32_t i = 0; i < m_Registry->GetCount(); ++i)
        EXPECT_TRUE(m_Registry->GetEntry(i).ran);
}

TEST_F(StaticInitRegistryTest, CleanupsRunInReverseOfSortedOrderForEveryEntry)
{
    Add("a", 2);
    Add("noinit", 1, false);
    Add("c", 0);
    m_Registry->ExecuteInitializers();
    // Registered after the sort and never initialised, yet its cleanup is expected: the cleanup
    // pass neither sorts nor looks at ran.
    Add("neverran", -7);
    // Drops the init calls, so that the comparison below sees cleanups alone.
    g_StaticCalls.clear();
    m_Registry->ExecuteCleanups();
    // Sorted table: c(0) noinit(1) a(2), then neverran appended after the pass.
    EXPECT_EQ(g_StaticCalls, (std::vector<std::string>{ "cleanup neverran", "cleanup a", "cleanup noinit", "cleanup c" }));
    // The table is kept.
    EXPECT_EQ(m_Registry->GetCount(), 4);
}

TEST(StaticInitRegistryDeathTest, FullTableEndsProcessWithStatusMinusOne)
{
    // The threadsafe style starts the test program anew for the child instead of continuing from a
    // plain fork. In the first child, status 3 means that the table did not hold exactly
    // kMaxEntries entries, and status 4 that the registration after the last free slot returned;
    // neither matches the expected 255.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    // exit(-1) is seen by the parent as status 255.
    EXPECT_EXIT(
        {
            StaticInitRegistry* registry = new StaticInitRegistry();
            for (int i = 0; i < StaticInitRegistry::kMaxEntries; ++i)
                registry->Register(nullptr, nullptr, nullptr, i);
            if (registry->GetCount() != StaticInitRegistry::kMaxEntries)
                std::_Exit(3);
            registry->Register(nullptr, nullptr, nullptr, 0);
            std::_Exit(4);
        },
        testing::ExitedWithCode(255), "table is full");

    // The process-wide table behaves the same, whatever it already holds.
    EXPECT_EXIT(
        {
            for (int i = 0; i <= StaticInitRegistry::kMaxEntries; ++i)
                RegisterStaticInitCleanup(nullptr, nullptr, nullptr, 0);
            std::_Exit(4);
        },
        testing::ExitedWithCode(255), "");
}

namespace staticinit_test
{
// Goes up in the constructor and down in the destructor, so 1 means one living object, and 0 after
// cleanup means that the destructor ran.
int g_TrackedAlive = 0;
struct Tracked
{
    // The value shows that the constructor ran on the memory, not merely that a pointer was
    // stored.
    Tracked() { ++g_TrackedAlive; value = 42; }
    ~Tracked() { --g_TrackedAlive; }
    int value;
};
}
using namespace staticinit_test;

TEST(StaticLazyGlobalTest, ModesCreateAtTheirTimeAndCleanupFrees)
{
    struct Case
    {
        StaticLazyGlobalMode mode;
        bool createdAtConstruction;
        bool createdByPass;
        bool initRegistered;
    };
    // An immediate object exists before the pass and a first-access one must be left alone by it,
    // so neither registers an initialiser; only the deferred mode does. A cleanup is registered in
    // all three.
    const Case cases[] = {
        { kStaticLazyGlobalImmediate, true, true, false },
        { kStaticLazyGlobalDeferred, false, true, true },
        { kStaticLazyGlobalOnFirstAccess, false, false, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        g_TrackedAlive = 0;
        auto registry = std::make_unique<StaticInitRegistry>();
        // The registry keeps a pointer to this holder, so no pass may run once the holder is gone.
        // The holder does not free its object when it is destroyed; only the cleanup pass does.
        StaticLazyGlobal<Tracked> global(kMemUtility, 16, "Name", "Area", c.mode, 0, *registry);
        EXPECT_EQ(global.IsCreated(), c.createdAtConstruction);
        ASSERT_EQ(registry->GetCount(), 1);
        EXPECT_EQ(registry->GetEntry(0).initialize != nullptr, c.initRegistered);
        EXPECT_NE(registry->GetEntry(0).cleanup, nullptr);

        registry->ExecuteInitializers();
        EXPECT_EQ(global.IsCreated(), c.createdByPass);
        // For the first two modes this returns the existing object, and for first access it
        // creates one; the count of 1 below shows that no mode creates two.
        EXPECT_EQ(global.Get().value, 42); // first access creates when still missing
        EXPECT_EQ(g_TrackedAlive, 1);

        registry->ExecuteCleanups();
        EXPECT_FALSE(global.IsCreated());
        EXPECT_EQ(g_TrackedAlive, 0);
        registry->ExecuteCleanups(); // a second cleanup finds nothing to free
        EXPECT_EQ(g_TrackedAlive, 0);
    }
}

TEST(StaticLazyGlobalTest, NamesAreAlwaysTerminated)
{
    auto registry = std::make_unique<StaticInitRegistry>();
    const char* longName = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // The first-access mode creates nothing here because Get is never called, so the test can end
    // without a cleanup pass. The long name has 36 characters, of which 31 fit in front of the
    // NUL.
    StaticLazyGlobal<Tracked> global(kMemUtility, 16, longName, nullptr, kStaticLazyGlobalOnFirstAccess, 0, *registry);
    EXPECT_EQ(std::strlen(global.GetName()), 31u);
    EXPECT_EQ(std::strncmp(global.GetName(), longName, 31), 0);
    EXPECT_STREQ(global.GetAreaName(), "");
    EXPECT_EQ(global.GetLabel(), kMemUtility);
}
