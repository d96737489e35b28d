#include "Runtime/Core/CallbackList.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Core/Logging.h"

#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace callbacklist_test
{
std::vector<std::string> g_Calls;

void F(int value) { g_Calls.push_back("f" + std::to_string(value)); }
void H(int value) { g_Calls.push_back("h" + std::to_string(value)); }
void G(const void* userData, int value)
{
    g_Calls.push_back(std::string("g:") + static_cast<const char*>(userData) + ":" + std::to_string(value));
}

CallbackList<int>* g_List = nullptr;
void RemovesItself(int value)
{
    g_Calls.push_back("self" + std::to_string(value));
    g_List->Unregister(&RemovesItself);
}
void AddsAnother(int value)
{
    g_Calls.push_back("adder" + std::to_string(value));
    if (g_List->GetCount() < 3)
        g_List->Register(&H);
}

int g_CountCalls = 0;
void Count() { ++g_CountCalls; }

class CallbackListTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_Calls.clear();
        g_List = &m_List;
    }
    CallbackList<int> m_List;
};
}
using namespace callbacklist_test;

TEST_F(CallbackListTest, FunctionsWithAndWithoutUserDataReceiveTheirArguments)
{
    static const char kUser[] = "u";
    m_List.Register(&F, nullptr, kUser);
    m_List.Register(nullptr, &G, kUser);
    m_List.Invoke(7);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{ "f7", "g:u:7" }));
    EXPECT_FALSE(m_List.GetEntry(0).takesUserData);
    EXPECT_TRUE(m_List.GetEntry(1).takesUserData);
    EXPECT_EQ(m_List.GetEntry(0).userData, kUser); // kept in both cases
}

TEST_F(CallbackListTest, SixtyFifthRegistrationIsRefusedAndLogged)
{
    CallbackList<> list;
    g_CountCalls = 0;
    for (int i = 0; i < kMaxCallback; ++i)
        list.Register(&Count);
    LogCapture capture;
    list.Register(&Count);
    EXPECT_EQ(list.GetCount(), 64u);
    ASSERT_EQ(capture.Entries().size(), 1u);
    EXPECT_EQ(capture.Entries()[0].message, "Callback registration failed. Increase kMaxCallback.");
    EXPECT_EQ(capture.Entries()[0].type, kLogTypeError);
    list.Invoke();
    EXPECT_EQ(g_CountCalls, 64);
}

TEST_F(CallbackListTest, UnregisterRemovesFirstMatchOnlyAndKeepsOrder)
{
    static const char kA[] = "a";
    static const char kB[] = "b";
    m_List.Register(&F, nullptr, kA);
    m_List.Register(&H);
    m_List.Register(&F, nullptr, kA);
    m_List.Register(nullptr, &G, kB);

    m_List.Unregister(&F, kA);
    EXPECT_EQ(m_List.GetCount(), 3u);
    m_List.Invoke(1);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{ "h1", "f1", "g:b:1" }));

    // Mismatched user data, or something never registered: no effect.
    m_List.Unregister(&G, kA);
    m_List.Unregister(&F, kB);
    m_List.Unregister(&RemovesItself);
    EXPECT_EQ(m_List.GetCount(), 3u);

    m_List.Unregister(&G, kB);
    m_List.Unregister(&F, kA);
    m_List.Unregister(&H);
    EXPECT_EQ(m_List.GetCount(), 0u);
}

TEST_F(CallbackListTest, ChangesDuringInvokeFollowTheLiveCount)
{
    struct Case
    {
        const char* name;
        std::vector<CallbackList<int>::Function> functions;
        std::vector<std::string> firstPass;
        std::vector<std::string> secondPass;
    };
    const Case cases[] = {
        // The entry that moves into the removed one's index is skipped this pass only.
        { "self removal skips the next", { &RemovesItself, &F, &H }, { "self1", "h1" }, { "f2", "h2" } },
        { "self removal at the end", { &F, &RemovesItself }, { "f1", "self1" }, { "f2" } },
        // An entry registered during the pass runs in it.
        { "registered during the pass runs", { &F, &AddsAnother }, { "f1", "adder1", "h1" }, { "f2", "adder2", "h2" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_List = CallbackList<int>();
        for (auto function : c.functions)
            m_List.Register(function);
        g_Calls.clear();
        m_List.Invoke(1);
        EXPECT_EQ(g_Calls, c.firstPass);
        g_Calls.clear();
        m_List.Invoke(2);
        EXPECT_EQ(g_Calls, c.secondPass);
    }
}

TEST_F(CallbackListTest, DuplicatesRunTwice)
{
    m_List.Register(&F);
    m_List.Register(&F);
    m_List.Invoke(3);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{ "f3", "f3" }));
}

// The log list is invoked by every thread that logs while the main thread puts entries in and
// takes them out: a pass on another thread meets each entry whole, never a slot half moved or
// already cleared, and every message reaches the entry that stays.
namespace callbacklist_test
{
struct Tally
{
    std::atomic<uint64_t> stayed{ 0 };
    std::atomic<uint64_t> moved{ 0 };
    std::atomic<uint64_t> strangers{ 0 };
};
Tally g_Tally;
const char kStays = 's';
const char kMoves = 'm';
void CountLogEntry(const void* userData, const core::string&, const core::string&, LogType, bool)
{
    if (userData == &kStays)
        ++g_Tally.stayed;
    else if (userData == &kMoves)
        ++g_Tally.moved;
    else
        ++g_Tally.strangers;
}
} // namespace callbacklist_test

TEST(CallbackListAnyThread, TheLogListChangesWhileAnotherThreadLogs)
{
    auto& list = GetGlobalCallbacks().logMessageReceived;
    g_Tally.stayed = 0;
    g_Tally.moved = 0;
    g_Tally.strangers = 0;
    list.Register(nullptr, &CountLogEntry, &kMoves);
    list.Register(nullptr, &CountLogEntry, &kStays);
    constexpr uint64_t kMessages = 20000;
    std::atomic<uint64_t> logged{ 0 };
    {
        LogCapture quiet;
        std::thread logger([&] {
            for (uint64_t i = 0; i < kMessages; ++i)
            {
                LogMessage("from a worker", 0, "", __LINE__, kLogModeLog | kLogModeNoStackTrace);
                ++logged;
            }
        });
        // The entry ahead of the one that stays leaves and comes back behind it, again and again
        // while the worker logs: the one that stays moves down a slot and back up each time.
        while (logged.load() < kMessages)
        {
            list.Unregister(&CountLogEntry, &kMoves);
            list.Register(nullptr, &CountLogEntry, &kMoves);
        }
        logger.join();
    }
    list.Unregister(&CountLogEntry, &kMoves);
    list.Unregister(&CountLogEntry, &kStays);
    EXPECT_EQ(g_Tally.strangers.load(), 0u) << "no pass met a torn entry";
    EXPECT_EQ(g_Tally.stayed.load(), kMessages) << "every message reached the entry that stays";
}
