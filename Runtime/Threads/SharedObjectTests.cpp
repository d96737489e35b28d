/*
 * Checks the lifetime rules of shared objects, weak blocks and retain batches, and the exclusion
 * of ScopedSpinLock. The lifetime tests watch a counter that a destructor raises, so they can tell
 * an object freed too early, twice or not at all. The threaded tests run one helper function on
 * three extra threads and on the test's own, then compare exact totals once all have finished.
 */
#include "Runtime/Threads/RetainBatch.h"
#include "Runtime/Threads/ScopedSpinLock.h"
#include "Runtime/Threads/ThreadSharedObject.h"
#include "Runtime/Threads/WeakPtr.h"

#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace
{
// Raises an int that belongs to the test, which therefore has to outlive the object. The int is
// plain, so the threaded tests read it only after joining.
struct Counted : ThreadSharedObject
{
    explicit Counted(int* destroyed) : destroyed(destroyed) {}
    ~Counted() override { ++*destroyed; }
    int* destroyed;
};

struct Target
{
    int value = 5;
};

// A block whose destruction is observable.
struct TrackedData : WeakPtr<Target>::SharedData
{
    TrackedData(Target* object, MemLabelIdentifier label, int* destroyed) : SharedData(object, label), destroyed(destroyed) {}
    ~TrackedData() override { ++*destroyed; }
    int* destroyed;
};
}

TEST(ThreadSharedObjectTest, LastReleaseDestroysExactlyOnce)
{
    struct Case
    {
        int retains;
    };
    const Case cases[] = { { 0 }, { 2 }, { 5 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.retains);
        int destroyed = 0;
        Counted* object = ORVEX_NEW(Counted, kMemAudio)(&destroyed);
        EXPECT_EQ(1, object->GetRefCount());
        // The count starts at 1 for the creator, so as many releases as retains leave the object
        // alive, and only the extra one below destroys it.
        for (int i = 0; i < c.retains; ++i)
            object->Retain();
        for (int i = 0; i < c.retains; ++i)
        {
            object->Release(kMemAudio);
            EXPECT_EQ(0, destroyed);
        }
        object->Release(kMemAudio);
        EXPECT_EQ(1, destroyed);
    }
}

TEST(ThreadSharedObjectTest, WeakBlockIsFreedUnderItsOwnLabel)
{
    int destroyed = 0;
    Target target;
    TrackedData* data = ORVEX_NEW(TrackedData, kMemAudio)(&target, kMemAudio, &destroyed);
    EXPECT_EQ(kMemAudio, data->GetMemoryLabel());
    data->Release(); // frees under Audio, the label it was created with
    EXPECT_EQ(1, destroyed);
}

TEST(ThreadSharedObjectTest, WeakPointerReadsNullOnceTheOwnerClears)
{
    int destroyed = 0;
    Target target;
    TrackedData* data = ORVEX_NEW(TrackedData, kMemAudio)(&target, kMemAudio, &destroyed);
    {
        WeakPtr<Target> weak(data);
        WeakPtr<Target> copy = weak;
        EXPECT_EQ(&target, copy.Get());
        // One reference each for the owner, weak and copy. They share one block, which is why a
        // single Clear is seen through any of them.
        EXPECT_EQ(3, data->GetRefCount());
        data->Clear(); // the object died
        EXPECT_EQ(nullptr, weak.Get());
        data->Release(); // the owner lets go; the holders keep the block
        EXPECT_EQ(0, destroyed);
    }
    EXPECT_EQ(1, destroyed);
    EXPECT_EQ(nullptr, WeakPtr<Target>().Get());
}

namespace
{
struct ReleaseRace
{
    Counted* object;
    int rounds;
};

// Each release pairs with the retain just before it while the test keeps the creator's reference,
// so the count cannot reach 0 during the race.
void* RetainRelease(void* data)
{
    ReleaseRace* r = static_cast<ReleaseRace*>(data);
    for (int i = 0; i < r->rounds; ++i)
    {
        r->object->Retain();
        r->object->Release(kMemAudio);
    }
    return nullptr;
}
}

TEST(ThreadSharedObjectTest, ConcurrentRetainsAndReleasesKeepTheCount)
{
    int destroyed = 0;
    ReleaseRace race{ ORVEX_NEW(Counted, kMemAudio)(&destroyed), 20000 };
    Thread threads[3];
    for (Thread& t : threads)
        t.Run(&RetainRelease, &race);
    RetainRelease(&race);
    for (Thread& t : threads)
        t.WaitForExit();
    EXPECT_EQ(0, destroyed);
    EXPECT_EQ(1, race.object->GetRefCount());
    race.object->Release(kMemAudio);
    EXPECT_EQ(1, destroyed);
}

TEST(RetainBatchTest, HandsOutExactlyTheReferencesTakenAndGivesTheRestBack)
{
    struct Case
    {
        int objects;
        int retainsEach;
    };
    // Past one reserve, and past the table's fill limit (the batch starts over).
    const Case cases[] = { { 1, 1 }, { 3, RetainBatch::kReserve + 1 }, { 60, 2 }, { 100, RetainBatch::kReserve * 2 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.objects << " objects, " << c.retainsEach << " each");
        int destroyed = 0;
        std::vector<Counted*> objects;
        for (int i = 0; i < c.objects; ++i)
            objects.push_back(ORVEX_NEW(Counted, kMemAudio)(&destroyed));
        {
            // With 65 retains each, the last finds the reserve of 64 spent and claims 64 more, of
            // which 63 go back at the close. With 60 objects, the 49th finds 48 entries in use, so
            // all reserves are given back and the table starts again.
            RetainBatch batch;
            for (int r = 0; r < c.retainsEach; ++r)
                for (Counted* object : objects)
                    RetainBatch::Retain(*object, kMemAudio);
        }
        // Checked after the batch has closed, because the count includes the unspent reserves
        // while it is open.
        for (Counted* object : objects)
            EXPECT_EQ(1 + c.retainsEach, object->GetRefCount());
        for (Counted* object : objects)
            object->Release(1 + c.retainsEach, kMemAudio);
        EXPECT_EQ(c.objects, destroyed);
    }
}

TEST(RetainBatchTest, AnObjectReleasedByAllWhileTheBatchIsOpenIsFreedOnceWhenItCloses)
{
    int destroyed = 0;
    Counted* object = ORVEX_NEW(Counted, kMemAudio)(&destroyed);
    {
        RetainBatch batch;
        // This claims 64, making the count 65, and the two retains leave 62 unspent. The three
        // releases below bring the count to 62, and the closing batch releases those in one call,
        // which destroys the object.
        RetainBatch::Retain(*object, kMemAudio);
        RetainBatch::Retain(*object, kMemAudio);
        object->Release(kMemAudio);
        object->Release(kMemAudio);
        object->Release(kMemAudio); // the creator's: logically the last
        EXPECT_EQ(0, destroyed);    // the unused reserve still holds it
    }
    EXPECT_EQ(1, destroyed);
}

TEST(RetainBatchTest, NestedBatchesAndNoBatchCountTheSame)
{
    int destroyed = 0;
    Counted* object = ORVEX_NEW(Counted, kMemAudio)(&destroyed);
    RetainBatch::Retain(*object, kMemAudio); // no batch open: a plain retain
    EXPECT_EQ(2, object->GetRefCount());
    {
        RetainBatch outer;
        RetainBatch::Retain(*object, kMemAudio);
        {
            RetainBatch inner;
            // The inner batch claims 64 of its own and gives 63 back, so it adds exactly one and
            // leaves the outer reserve alone.
            RetainBatch::Retain(*object, kMemAudio);
        }
        RetainBatch::Retain(*object, kMemAudio); // the outer batch's again
    }
    // The creator's reference, the plain retain and three batched ones.
    EXPECT_EQ(5, object->GetRefCount());
    object->Release(5, kMemAudio);
    EXPECT_EQ(1, destroyed);
}

namespace
{
struct BatchRace
{
    Counted* object;
    int retains;
};

void* RetainInBatch(void* data)
{
    BatchRace* race = static_cast<BatchRace*>(data);
    // The open batch is recorded per thread, so each thread needs its own. Its 1000 retains take
    // 16 claims of 64, 1024 in all, and the destructor returns the other 24 before the function
    // ends.
    RetainBatch batch;
    for (int i = 0; i < race->retains; ++i)
        RetainBatch::Retain(*race->object, kMemAudio);
    return nullptr;
}
}

TEST(RetainBatchThreadTest, BatchesOnSeveralThreadsAddUp)
{
    int destroyed = 0;
    BatchRace race{ ORVEX_NEW(Counted, kMemAudio)(&destroyed), 1000 };
    Thread threads[3];
    for (Thread& t : threads)
        t.Run(&RetainInBatch, &race);
    RetainInBatch(&race);
    for (Thread& t : threads)
        t.WaitForExit();
    // Three started threads and the test's own make four: 1 + 4 * 1000 = 4001.
    EXPECT_EQ(1 + 4 * race.retains, race.object->GetRefCount());
    race.object->Release(1 + 4 * race.retains, kMemAudio);
    EXPECT_EQ(1, destroyed);
}

namespace
{
struct SpinState
{
    SpinLockWord word{ 0 };
    Semaphore trying;
    std::atomic<bool> entered{ false };
    int shared = 0;
    int rounds = 0;
};

void* LockOnce(void* data)
{
    SpinState* s = static_cast<SpinState*>(data);
    // Signalled before locking: the test holds the lock until this signal comes, so the other
    // order would leave both waiting for ever.
    s->trying.Signal();
    ScopedSpinLock lock(s->word);
    s->entered = true;
    return nullptr;
}

void* AddUnderLock(void* data)
{
    SpinState* s = static_cast<SpinState*>(data);
    for (int i = 0; i < s->rounds; ++i)
    {
        ScopedSpinLock lock(s->word);
        ++s->shared; // plain: the lock alone orders it
    }
    return nullptr;
}
}

TEST(ScopedSpinLockThreadTest, SecondThreadProceedsOnlyAfterTheHolderLeaves)
{
    SpinState state;
    // Declared outside the block so that it can be joined after the lock is dropped; joining
    // inside would hang, with LockOnce still spinning.
    Thread thread;
    {
        ScopedSpinLock lock(state.word);
        EXPECT_EQ(ScopedSpinLock::kHeld, state.word.load());
        thread.Run(&LockOnce, &state);
        state.trying.WaitForSignal();
        // Holds whether the thread is already spinning or has not yet reached the lock.
        EXPECT_FALSE(state.entered.load());
    }
    thread.WaitForExit();
    EXPECT_TRUE(state.entered.load());
    EXPECT_EQ(0u, state.word.load());
}

TEST(ScopedSpinLockThreadTest, GuardsAPlainCounter)
{
    SpinState state;
    state.rounds = 20000;
    Thread threads[3];
    for (Thread& t : threads)
        t.Run(&AddUnderLock, &state);
    // The test's thread adds as well, so 80000 increments must all survive.
    AddUnderLock(&state);
    for (Thread& t : threads)
        t.WaitForExit();
    EXPECT_EQ(4 * 20000, state.shared);
}
