// The main-thread dispatcher in the script host: what runs in which frame, in which order, after
// a failing action, while disabled, and which component Instance hands out.
#include "Game/Shared/MainThreadDispatcher.h"

#include "Game/Testing/GameTestSupport.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace mainthreaddispatchertests
{
using gametest::GameClass;
using gametest::GameScope;

::GameObject* ObjectOf(Game::MainThreadDispatcher* dispatcher)
{
    auto* behaviour = static_cast<::MonoBehaviour*>(dispatcher->get_nativeObject());
    return behaviour != nullptr ? behaviour->GetGameObjectPtr() : nullptr;
}

// A dispatcher placed in the scene (it runs its Update in every frame of the scope), and the
// record of the actions that ran, frame by frame.
struct DispatcherFixture
{
    GameScope scope;
    ::GameObject* object = nullptr;
    Game::MainThreadDispatcher* dispatcher = nullptr;
    std::vector<int> ran;

    DispatcherFixture()
    {
        dispatcher = scope.AddScript<Game::MainThreadDispatcher>(GameClass("MainThreadDispatcher"), true, &object);
        scope.Frame(0.02);
    }
    Game::MainThreadDispatcher::Action Record(int id)
    {
        return [this, id] { ran.push_back(id); };
    }
    // The ids that ran in one frame.
    std::vector<int> Frame()
    {
        ran.clear();
        LogCapture quiet; // a failing action is reported by the host
        scope.Frame(0.02);
        return ran;
    }
};

TEST(MainThreadDispatcherThreads, ActionsFromTwoThreadsRunInLockOrderInOneFrame)
{
    DispatcherFixture f;
    // The threads take turns so that the lock order is known: 1 (first thread), 2 (second), 3 (first).
    std::mutex turnLock;
    std::condition_variable turnChanged;
    int turn = 1;
    auto waitFor = [&](int wanted) {
        std::unique_lock<std::mutex> lock(turnLock);
        turnChanged.wait(lock, [&] { return turn == wanted; });
    };
    auto pass = [&](int next) {
        std::lock_guard<std::mutex> lock(turnLock);
        turn = next;
        turnChanged.notify_all();
    };
    std::vector<int> ran; // written by the main thread only, inside the actions
    auto record = [&ran](int id) { return [&ran, id] { ran.push_back(id); }; };
    std::thread first([&] {
        waitFor(1);
        f.dispatcher->Enqueue(record(1));
        pass(2);
        waitFor(3);
        f.dispatcher->Enqueue(record(3));
        pass(4);
    });
    std::thread second([&] {
        waitFor(2);
        f.dispatcher->Enqueue(record(2));
        pass(3);
    });
    first.join();
    second.join();
    EXPECT_TRUE(ran.empty()) << "nothing runs off the main thread";
    f.scope.Frame(0.02);
    EXPECT_EQ(ran, (std::vector<int>{ 1, 2, 3 }));

    // An action that enqueues another (here from a thread of its own) hands it to the next frame.
    ran.clear();
    f.dispatcher->Enqueue([&] {
        ran.push_back(4);
        std::thread late([&] { f.dispatcher->Enqueue(record(5)); });
        late.join();
    });
    f.scope.Frame(0.02);
    EXPECT_EQ(ran, (std::vector<int>{ 4 }));
    f.scope.Frame(0.02);
    EXPECT_EQ(ran, (std::vector<int>{ 4, 5 }));
}

TEST(MainThreadDispatcherThreads, EnqueueFromManyThreadsLosesNothing)
{
    DispatcherFixture f;
    constexpr int kThreads = 4;
    constexpr int kEach = 500;
    std::vector<std::vector<int>> order(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i)
                f.dispatcher->Enqueue([&order, t, i] { order[size_t(t)].push_back(i); });
        });
    // The main thread drains while the others are still enqueueing (bounded: a lost action
    // fails the test instead of hanging it).
    auto total = [&] {
        size_t sum = 0;
        for (const auto& one : order)
            sum += one.size();
        return sum;
    };
    for (int frame = 0; frame < 100000 && total() < size_t(kThreads * kEach); ++frame)
    {
        f.scope.Frame(0.02);
        if (frame % 64 == 63)
            std::this_thread::yield();
    }
    for (auto& thread : threads)
        thread.join();
    f.scope.Frame(0.02); // whatever came after the last frame above
    for (int t = 0; t < kThreads; ++t)
    {
        SCOPED_TRACE(t);
        ASSERT_EQ(order[size_t(t)].size(), size_t(kEach));
        for (int i = 0; i < kEach; ++i)
            ASSERT_EQ(order[size_t(t)][size_t(i)], i) << "one thread's actions keep their order";
    }
}

TEST(MainThreadDispatcher, WhatRunsInWhichFrame)
{
    struct Case
    {
        const char* name;
        std::vector<int> enqueued;           // ids; 0 is an empty action, which fails
        std::vector<int> enqueuedAfterFirst; // before the second frame
        std::vector<int> firstFrame;
        std::vector<int> secondFrame;
    };
    const Case cases[] = {
        { "everything handed in before the frame runs in it", { 1, 2, 3 }, {}, { 1, 2, 3 }, {} },
        { "the failing second action ends the frame, the third leads the next", { 1, 0, 3 }, { 4 }, { 1 }, { 3, 4 } },
        { "a failing first action is not run again", { 0, 2 }, {}, {}, { 2 } },
        { "nothing enqueued runs nothing", {}, {}, {}, {} },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DispatcherFixture f;
        for (int id : c.enqueued)
            f.dispatcher->Enqueue(id == 0 ? Game::MainThreadDispatcher::Action() : f.Record(id));
        EXPECT_EQ(f.Frame(), c.firstFrame);
        for (int id : c.enqueuedAfterFirst)
            f.dispatcher->Enqueue(f.Record(id));
        EXPECT_EQ(f.Frame(), c.secondFrame);
        EXPECT_EQ(f.dispatcher->PendingCount() + f.dispatcher->RunningCount(), 0u);
    }
}

TEST(MainThreadDispatcher, AFailingActionIsReportedByTheHost)
{
    DispatcherFixture f;
    f.dispatcher->Enqueue(Game::MainThreadDispatcher::Action());
    LogCapture log;
    f.scope.Frame(0.02);
    EXPECT_GE(log.Count("NullReferenceException"), 1u);
}

TEST(MainThreadDispatcher, ActionsWaitWhileDisabledAndAllRunOnceEnabled)
{
    DispatcherFixture f;
    f.dispatcher->set_enabled(false);
    f.dispatcher->Enqueue(f.Record(1));
    f.dispatcher->Enqueue(f.Record(2));
    EXPECT_TRUE(f.Frame().empty());
    EXPECT_TRUE(f.Frame().empty());
    EXPECT_EQ(f.dispatcher->PendingCount(), 2u);
    f.dispatcher->Enqueue(f.Record(3));
    f.dispatcher->set_enabled(true);
    EXPECT_EQ(f.Frame(), (std::vector<int>{ 1, 2, 3 }));
}

TEST(MainThreadDispatcher, InstanceAdoptsOrCreatesOneAndReplacesADestroyedOne)
{
    GameScope scope;
    GameClass("MainThreadDispatcher");
    Game::MainThreadDispatcher* created = Game::MainThreadDispatcher::Instance();
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(Game::MainThreadDispatcher::Instance(), created) << "a second call returns the same component";
    ::GameObject* createdObject = ObjectOf(created);
    ASSERT_NE(createdObject, nullptr);
    EXPECT_EQ(GetRuntimeSceneManager().FindSceneOfRoot(*createdObject->QueryComponent<Transform>()),
              &GetRuntimeSceneManager().GetDontDestroyOnLoadScene())
        << "a created dispatcher survives scene loads";
    const int32_t createdID = createdObject->GetInstanceID();
    DestroyObjectHighLevel(createdObject, true);

    Game::MainThreadDispatcher* replacement = Game::MainThreadDispatcher::Instance();
    ASSERT_NE(replacement, nullptr);
    ASSERT_NE(ObjectOf(replacement), nullptr);
    EXPECT_NE(ObjectOf(replacement)->GetInstanceID(), createdID) << "after its object is destroyed the next call makes another";
    DestroyObjectHighLevel(ObjectOf(replacement), true);

    ::GameObject* placedObject = nullptr;
    auto* placed = scope.AddScript<Game::MainThreadDispatcher>(GameClass("MainThreadDispatcher"), true, &placedObject);
    EXPECT_EQ(Game::MainThreadDispatcher::Instance(), placed) << "one in the loaded scene is adopted";
    EXPECT_NE(GetRuntimeSceneManager().FindSceneOfRoot(*placedObject->QueryComponent<Transform>()),
              &GetRuntimeSceneManager().GetDontDestroyOnLoadScene())
        << "an adopted dispatcher lives and dies with its scene";
}
} // namespace mainthreaddispatchertests
