#include "Platform/UIKit/RunLoop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class RunLoopTest : public testing::Test
{
protected:
    void SetUp() override { m_Loop.ResetForTests(); }
    void Turns(int count)
    {
        for (int i = 0; i < count; ++i)
            m_Loop.RunOnce();
    }
    uikit::RunLoop m_Loop;
};

TEST_F(RunLoopTest, ALinkFiresOnEveryIntervalthVsyncFromTheFirstVsyncAfterItWasAdded)
{
    struct Case
    {
        int interval;
        int turns;
        std::vector<uint64_t> firedAtVsync;
    };
    const Case cases[] = {
        { 1, 4, { 1, 2, 3, 4 } },
        { 2, 7, { 1, 3, 5, 7 } },
        { 3, 7, { 1, 4, 7 } },
        { 0, 3, { 1, 2, 3 } }, // below 1 counts as 1
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.interval);
        m_Loop.ResetForTests();
        std::vector<uint64_t> fired;
        uikit::DisplayLink link([&] { fired.push_back(m_Loop.VsyncCount()); });
        link.SetFrameInterval(c.interval);
        link.AddToRunLoop(m_Loop);
        Turns(c.turns);
        EXPECT_EQ(fired, c.firedAtVsync);
    }
}

TEST_F(RunLoopTest, APausedLinkSkipsVsyncsAndAnInvalidatedOneNeverFiresAgain)
{
    int fired = 0;
    uikit::DisplayLink link([&] { ++fired; });
    link.AddToRunLoop(m_Loop);
    Turns(2);
    link.SetPaused(true);
    Turns(3);
    EXPECT_EQ(fired, 2);
    link.SetPaused(false);
    Turns(1);
    EXPECT_EQ(fired, 3);
    link.Invalidate();
    EXPECT_FALSE(link.IsValid());
    Turns(3);
    EXPECT_EQ(fired, 3);
}

TEST_F(RunLoopTest, ATargetMayInvalidateAnotherLinkDuringTheVsync)
{
    std::vector<std::string> order;
    std::unique_ptr<uikit::DisplayLink> second;
    uikit::DisplayLink first([&] {
        order.push_back("first");
        if (second != nullptr)
            second->Invalidate();
    });
    second = std::make_unique<uikit::DisplayLink>([&] { order.push_back("second"); });
    first.AddToRunLoop(m_Loop);
    second->AddToRunLoop(m_Loop);
    Turns(2);
    EXPECT_EQ(order, (std::vector<std::string>{ "first", "first" }));
}

TEST_F(RunLoopTest, QueuedBlocksRunInOrderOnALaterTurnAndBlocksQueuedByThemWaitAnother)
{
    std::vector<int> ran;
    m_Loop.DispatchAsync([&] {
        ran.push_back(1);
        m_Loop.DispatchAsync([&] { ran.push_back(3); });
    });
    m_Loop.PerformAfterDelay([&] { ran.push_back(2); }, 0);
    m_Loop.PerformAfterDelay([&] { ran.push_back(9); }, 3600);
    EXPECT_TRUE(ran.empty());
    Turns(1);
    EXPECT_EQ(ran, (std::vector<int>{ 1, 2 }));
    Turns(1);
    EXPECT_EQ(ran, (std::vector<int>{ 1, 2, 3 }));
}

TEST_F(RunLoopTest, StopEndsTheRunItCameInAndTheLoopTurnsAgainAfterIt)
{
    int fired = 0;
    uikit::DisplayLink link([&] {
        if (++fired == 5)
            m_Loop.Stop();
    });
    link.AddToRunLoop(m_Loop);
    m_Loop.Run();
    EXPECT_EQ(fired, 5);
    // The Player's run ends so; what the process does after it still needs turns (a platform
    // completion delivered on the main loop).
    bool ran = false;
    m_Loop.DispatchAsync([&] { ran = true; });
    EXPECT_TRUE(m_Loop.RunOnce());
    EXPECT_TRUE(ran);
    EXPECT_EQ(fired, 6);
    // A stop asked for before a run ends it at its first turn, before anything of that turn.
    m_Loop.Stop();
    m_Loop.DispatchAsync([&] { ran = false; });
    m_Loop.Run();
    EXPECT_TRUE(ran);
    EXPECT_EQ(fired, 6);
    EXPECT_FALSE(m_Loop.IsStopped());
}

TEST_F(RunLoopTest, InputSourcesArePolledEveryTurnAndOnDemand)
{
    struct Source : uikit::InputSource
    {
        int polls = 0;
        bool Poll() override { return ++polls % 2 == 0; }
    } source;
    m_Loop.AddInputSource(&source);
    m_Loop.AddInputSource(&source);
    Turns(2);
    EXPECT_EQ(source.polls, 2);
    EXPECT_FALSE(m_Loop.AcceptInput());
    EXPECT_TRUE(m_Loop.AcceptInput());
    m_Loop.RemoveInputSource(&source);
    Turns(1);
    EXPECT_EQ(source.polls, 4);
}
} // namespace
