/*
 * Checks the transform dispatchers through small hierarchies built straight from storage, with no
 * Transform objects behind them. A test marks nodes as changed, queues the hierarchy, dispatches
 * one system, and then compares the collected nodes with what remains on the dispatcher's list.
 * The list position stored in each hierarchy must agree with its actual place after every removal
 * or compaction. Hierarchies are taken off the test's dispatcher before they are destroyed while
 * still listed.
 */
#include "Runtime/Transform/TransformChangeDispatch.h"

#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Threads/JobSystem.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace transformchangedispatch_tests
{
// A chain of hierarchies built straight from storage: node i's parent is node i - 1.
TransformHierarchy* MakeChain(uint32_t count, uint32_t interested)
{
    TransformHierarchy* h = CreateTransformHierarchy(count);
    // Every slot is used as a node, so nothing may be left on the free chain that creation set up;
    // its next links 0, 1, 2 ... serve as the node chain.
    h->firstFreeNode = -1;
    for (uint32_t i = 0; i < count; ++i)
    {
        h->parentIndices[i] = static_cast<int32_t>(i) - 1;
        // The count includes the node itself: a chain of 3 gets 3, 2, 1.
        h->deepChildCounts[i] = count - i;
        h->changedSystems[i] = 0;
        h->interestedSystems[i] = interested;
        h->hierarchySystems[i] = 0;
        h->changeFlags[i] = 0;
        h->transforms[i] = nullptr;
        h->localTRS[i].SetPosition(Vector3f(0, 0, 0));
        h->localTRS[i].SetRotation(Quaternionf::Identity());
        h->localTRS[i].SetScale(Vector3f(1, 1, 1));
    }
    return h;
}

// The mutex guards the two vectors, because batches of one dispatch can arrive from several job
// threads at once.
struct Collected
{
    std::mutex mutex;
    std::vector<unsigned> batchSizes;
    std::vector<TransformAccess> nodes;
    int finished = 0;
};

// Copies the batch instead of keeping its pointer, so the nodes can be examined after the
// dispatch. Batches from different jobs land in whatever order they take the lock.
void Collect(void* userData, unsigned, const TransformAccess* batch, unsigned count)
{
    Collected& c = *static_cast<Collected*>(userData);
    std::lock_guard<std::mutex> lock(c.mutex);
    c.batchSizes.push_back(count);
    c.nodes.insert(c.nodes.end(), batch, batch + count);
}

void Finish(void* userData) { ++static_cast<Collected*>(userData)->finished; }

// The fixture owns its dispatcher, separate from the process-wide one. The permanent system is
// registered first and gets index 0, so its mask is 1; m_A then gets 1 and watches position, m_B
// gets 2 and watches rotation.
class TransformChangeDispatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Dispatch.SetPermanentSystems(1u << m_Dispatch.RegisterChangeSystem(kTransformChangeAllKinds));
        m_A = m_Dispatch.RegisterChangeSystem(kTransformChangePositionBit);
        m_B = m_Dispatch.RegisterChangeSystem(kTransformChangeRotationBit);
    }
    void Mark(TransformHierarchy& h, uint32_t node, uint32_t kinds)
    {
        // Creation copies kind masks only from the process-wide dispatcher, so the fixture's masks
        // must be put in before marking; otherwise the kinds would not map to m_A and m_B.
        m_Dispatch.CopyKindMasksTo(h);
        MarkTransformChanged(h, node, kinds);
        // Marking only records the change in the nodes; dispatch finds the hierarchy through the
        // list it is queued on here.
        m_Dispatch.QueueChangedHierarchy(h);
    }
    TransformChangeDispatch m_Dispatch;
    int32_t m_A = -1;
    int32_t m_B = -1;
};
} // namespace transformchangedispatch_tests

using namespace transformchangedispatch_tests;

TEST(TransformChangeDispatchRegistry, ThirtyTwoSystemsAtMost)
{
    TransformChangeDispatch dispatch;
    for (int32_t i = 0; i < 32; ++i)
        EXPECT_EQ(i, dispatch.RegisterChangeSystem(kTransformChangePositionBit));
    LogCapture log;
    EXPECT_EQ(-1, dispatch.RegisterChangeSystem(kTransformChangePositionBit));
    EXPECT_EQ(1u, log.Count("Only up to 32 systems are supported in TransformChangeDispatch"));
}

TEST(TransformHierarchyChangeDispatchRegistry, KindsZeroTakesNoSlotAndThirtyOneAtMost)
{
    TransformHierarchyChangeDispatch dispatch;
    auto none = [](const TransformAccess*, unsigned) {};
    // Zero is returned although no slot is taken, which the next registration shows by getting
    // index 0 too.
    EXPECT_EQ(0, dispatch.RegisterHierarchySystem(0, none));
    EXPECT_EQ(0, dispatch.RegisterHierarchySystem(1, none));
    for (int32_t i = 1; i < 31; ++i)
        EXPECT_EQ(i, dispatch.RegisterHierarchySystem(2, none));
    LogCapture log;
    EXPECT_EQ(-1, dispatch.RegisterHierarchySystem(2, none));
    EXPECT_EQ(1u, log.Count("TransformHierarchyChangeDispatch only supports up to 31 systems"));
}

// One hierarchy cannot be split over ranges, so the batch order is fixed: 70 nodes give 32 + 32 +
// 6, with indices running from 0 to 69.
TEST_F(TransformChangeDispatchTest, SeventyChangedNodesComeInBatchesOf32InChainOrder)
{
    TransformHierarchy* h = MakeChain(70, (1u << m_A) | m_Dispatch.GetPermanentSystems());
    Mark(*h, 0, kTransformChangePositionBit);
    Collected c;
    m_Dispatch.DispatchChanges(m_A, &Collect, &c, &Finish);
    EXPECT_EQ((std::vector<unsigned>{ 32, 32, 6 }), c.batchSizes);
    ASSERT_EQ(70u, c.nodes.size());
    for (uint32_t i = 0; i < 70; ++i)
        EXPECT_EQ(i, c.nodes[i].index);
    EXPECT_EQ(1, c.finished);
    EXPECT_EQ(0u, m_Dispatch.GetChangedHierarchyCount());
    EXPECT_EQ(-1, h->dispatchListIndex);
    DestroyTransformHierarchy(h);
}

TEST_F(TransformChangeDispatchTest, AHierarchyStaysListedUntilEverySystemHasItsChanges)
{
    TransformHierarchy* h = MakeChain(3, (1u << m_A) | (1u << m_B) | m_Dispatch.GetPermanentSystems());
    TransformHierarchy* onlyPermanent = MakeChain(2, m_Dispatch.GetPermanentSystems());
    Mark(*onlyPermanent, 0, kTransformChangeAllKinds);
    EXPECT_EQ(-1, onlyPermanent->dispatchListIndex); // the has-changed system alone lists nothing
    // A child moved and its parent turned: one report per system per dispatch.
    Mark(*h, 2, kTransformChangePositionBit);
    // Marking covers the subtree, so nodes 1 and 2 get both kinds. Node 2 now has its position
    // marked twice, yet A must see 2 nodes, not 3, and the hierarchy must not be listed a second
    // time.
    Mark(*h, 1, kTransformChangePositionBit | kTransformChangeRotationBit);
    ASSERT_EQ(1u, m_Dispatch.GetChangedHierarchyCount());
    Collected a;
    m_Dispatch.DispatchChanges(m_A, &Collect, &a, nullptr);
    EXPECT_EQ(2u, a.nodes.size());
    // A's changes are consumed, but the rotation bits of nodes 1 and 2 still wait for B, which
    // keeps the hierarchy listed at index 0.
    EXPECT_EQ(1u, m_Dispatch.GetChangedHierarchyCount());
    EXPECT_EQ(0, h->dispatchListIndex);
    Collected b;
    m_Dispatch.DispatchChanges(m_B, &Collect, &b, nullptr);
    EXPECT_EQ(2u, b.nodes.size());
    EXPECT_EQ(0u, m_Dispatch.GetChangedHierarchyCount());
    EXPECT_EQ(-1, h->dispatchListIndex);
    // Nothing listed: only the finish callback runs.
    Collected none;
    m_Dispatch.DispatchChanges(m_A, &Collect, &none, &Finish);
    EXPECT_TRUE(none.nodes.empty());
    EXPECT_EQ(1, none.finished);
    DestroyTransformHierarchy(h);
    DestroyTransformHierarchy(onlyPermanent);
}

TEST_F(TransformChangeDispatchTest, DestroyingAListedHierarchyKeepsTheListIndexed)
{
    std::vector<TransformHierarchy*> hs;
    for (int i = 0; i < 4; ++i)
    {
        hs.push_back(MakeChain(2, 1u << m_A));
        Mark(*hs.back(), 0, kTransformChangePositionBit);
    }
    // Removing from the middle forces the list to close the gap, and the hierarchy that fills it
    // must have its stored index updated.
    m_Dispatch.RemoveHierarchy(*hs[1]);
    ASSERT_EQ(3u, m_Dispatch.GetChangedHierarchyCount());
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(static_cast<int32_t>(i), m_Dispatch.GetChangedHierarchy(i)->dispatchListIndex);
    for (TransformHierarchy* h : hs)
    {
        // This also covers hs[1], which was removed above: removing an unlisted hierarchy has to
        // be harmless.
        m_Dispatch.RemoveHierarchy(*h);
        DestroyTransformHierarchy(h);
    }
}

// Many hierarchies over the job threads: each node is reported exactly once and the kept
// hierarchies are packed and re-indexed.
TEST_F(TransformChangeDispatchTest, JobRangesReportEveryNodeOnceAndCompactTheList)
{
    // A queue that already exists is used and left running; one created here is destroyed at the
    // end.
    const bool ownQueue = !HasJobQueue();
    if (ownQueue)
        CreateJobQueue("Transform test jobs", "Worker Thread", 3);
    std::vector<TransformHierarchy*> hs;
    for (int i = 0; i < 50; ++i)
    {
        // Chain lengths cycle from 5 to 11 nodes, so the ranges carry uneven amounts of work.
        hs.push_back(MakeChain(5 + i % 7, (1u << m_A) | (1u << m_B)));
        // Every third hierarchy also turns: i = 0, 3, ... 48, which makes the 17 that stay listed
        // for B.
        Mark(*hs.back(), 0, i % 3 == 0 ? kTransformChangePositionBit | kTransformChangeRotationBit : kTransformChangePositionBit);
    }
    Collected c;
    m_Dispatch.DispatchChanges(m_A, &Collect, &c, nullptr);
    // MakeChain fills each hierarchy to its capacity, so the capacities add up to the number of
    // marked nodes.
    size_t expected = 0;
    for (TransformHierarchy* h : hs)
        expected += h->capacity;
    EXPECT_EQ(expected, c.nodes.size());
    // Hierarchies with rotation changes stay for system B.
    EXPECT_EQ(17u, m_Dispatch.GetChangedHierarchyCount());
    for (size_t i = 0; i < m_Dispatch.GetChangedHierarchyCount(); ++i)
        EXPECT_EQ(static_cast<int32_t>(i), m_Dispatch.GetChangedHierarchy(i)->dispatchListIndex);
    for (TransformHierarchy* h : hs)
    {
        m_Dispatch.RemoveHierarchy(*h);
        DestroyTransformHierarchy(h);
    }
    if (ownQueue)
        DestroyJobQueue();
}

// Four hierarchies over the job threads make four ranges of one. Those with rotation changes
// stay listed for system B; the hole a range leaves is filled from the end of the last range
// that still keeps some.
TEST_F(TransformChangeDispatchTest, KeptHierarchiesFillEarlierHolesFromTheLastRange)
{
    const bool ownQueue = !HasJobQueue();
    if (ownQueue)
        CreateJobQueue("Transform test jobs", "Worker Thread", 2);
    // Without workers the list is not split into the four ranges that the order checked below
    // depends on.
    if (GetJobWorkerCount() == 0)
        GTEST_SKIP() << "the job queue has no worker threads";
    std::vector<TransformHierarchy*> hs;
    for (int i = 0; i < 4; ++i)
    {
        hs.push_back(MakeChain(1, (1u << m_A) | (1u << m_B)));
        // The odd ones, hs[1] and hs[3], also turn and are therefore kept for B.
        Mark(*hs.back(), 0, i % 2 == 1 ? kTransformChangePositionBit | kTransformChangeRotationBit : kTransformChangePositionBit);
    }
    Collected a;
    m_Dispatch.DispatchChanges(m_A, &Collect, &a, nullptr);
    EXPECT_EQ(4u, a.nodes.size());
    ASSERT_EQ(2u, m_Dispatch.GetChangedHierarchyCount());
    // Range 0 keeps nothing and leaves a hole at 0. The last range with a kept entry is that of
    // hs[3], so it moves to the front, while hs[1] is already at index 1 and stays. The kept order
    // is thus not the queueing order.
    EXPECT_EQ(hs[3], m_Dispatch.GetChangedHierarchy(0));
    EXPECT_EQ(hs[1], m_Dispatch.GetChangedHierarchy(1));
    EXPECT_EQ(0, hs[3]->dispatchListIndex);
    EXPECT_EQ(1, hs[1]->dispatchListIndex);
    EXPECT_EQ(-1, hs[0]->dispatchListIndex);
    EXPECT_EQ(-1, hs[2]->dispatchListIndex);
    for (TransformHierarchy* h : hs)
    {
        m_Dispatch.RemoveHierarchy(*h);
        DestroyTransformHierarchy(h);
    }
    if (ownQueue)
        DestroyJobQueue();
}
