/*
 * Exercises the double-word compare-exchange and the three intrusive containers built from
 * AtomicNode, first single-threaded and then under contention. Test payloads are small integers
 * stored in the nodes' pointer slots, so order and loss can be checked by value. The stack hands
 * back the very node that was pushed, while both queues keep a dummy node and return the former
 * dummy filled with the oldest item's data. That difference decides who frees which node and runs
 * through all the queue tests. In the stress tests, worker threads tally errors in shared atomics
 * or finish their pushes, and the main thread checks totals after joining them.
 */
#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Threads/AtomicStack.h"
#include "Runtime/Threads/LockFreeQueue.h"

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <sched.h>
#include <cstdint>
#include <vector>

namespace
{
// The result is a number in pointer form and must never be dereferenced; Value(0) is simply a null
// slot.
void* Value(uintptr_t v)
{
    return reinterpret_cast<void*>(v);
}

uintptr_t ValueOf(const AtomicNode* node, int i = 0)
{
    return reinterpret_cast<uintptr_t>(node->GetData(i));
}

// Queue tests need heap nodes, because a node that was enqueued may end up as the dummy that the
// queue frees. The label matches the FreeMemory calls that release dequeued nodes.
AtomicNode* NewNode(uintptr_t v)
{
    void* memory = AllocateMemory(sizeof(AtomicNode), 16, kMemThread, 0, __FILE__, __LINE__);
    return new (memory) AtomicNode{ nullptr, { Value(v), nullptr, nullptr } };
}

// The vector owns the nodes, so they suit the stack tests only, and it must not grow or die while
// a stack still links to them. Slot 1 starts null, which StackStressWorker reads as "not held".
std::vector<AtomicNode> MakeNodes(size_t count)
{
    std::vector<AtomicNode> nodes(count);
    for (size_t i = 0; i < count; ++i)
        nodes[i] = AtomicNode{ nullptr, { Value(i), nullptr, nullptr } };
    return nodes;
}
}

TEST(AtomicPairTest, StaleCounterFailsEvenWhenThePointerCameBack)
{
    int a = 0;
    AtomicPair word{ &a, 0 };
    AtomicPair seen = AtomicLoadPair(&word);
    // Someone else changes it and puts the same pointer back.
    AtomicPair other = seen;
    ASSERT_TRUE(AtomicCompareExchangePair(&word, other, AtomicPair{ nullptr, 1 }));
    // The expected pair must be the one just stored, or the second exchange would not match.
    other = AtomicPair{ nullptr, 1 };
    ASSERT_TRUE(AtomicCompareExchangePair(&word, other, AtomicPair{ &a, 2 }));

    // Both pairs hold &a; only the counters, 0 against 2, make this exchange fail.
    EXPECT_FALSE(AtomicCompareExchangePair(&word, seen, AtomicPair{ nullptr, 1 }));
    EXPECT_EQ((AtomicPair{ &a, 2 }), seen); // the failed exchange reports the current value
    EXPECT_EQ((AtomicPair{ &a, 2 }), AtomicExchangePair(&word, AtomicPair{ nullptr, 3 }));
    EXPECT_EQ((AtomicPair{ nullptr, 3 }), AtomicLoadPair(&word));
}

TEST(AtomicStackTest, LastInFirstOutAndEmpty)
{
    AtomicStack* stack = CreateAtomicStack();
    EXPECT_TRUE(stack->IsEmpty());
    EXPECT_EQ(nullptr, stack->Pop());
    EXPECT_EQ(nullptr, stack->PopAll());

    std::vector<AtomicNode> nodes = MakeNodes(3);
    for (AtomicNode& node : nodes)
        stack->Push(&node);
    EXPECT_FALSE(stack->IsEmpty());
    EXPECT_EQ(&nodes[2], stack->Pop());
    EXPECT_EQ(&nodes[1], stack->Pop());
    EXPECT_EQ(&nodes[0], stack->Pop());
    EXPECT_EQ(nullptr, stack->Pop());
    EXPECT_TRUE(stack->IsEmpty());
    DestroyAtomicStack(stack);
}

TEST(AtomicStackTest, ChainsGoOnAndComeOffInOneStep)
{
    AtomicStack stack;
    std::vector<AtomicNode> nodes = MakeNodes(4);
    stack.Push(&nodes[3]);
    // Chain 0 -> 1 -> 2; the last link is overwritten with the old top.
    nodes[0].Link(&nodes[1]);
    nodes[1].Link(&nodes[2]);
    // Until it is replaced, this link closes a cycle 0, 1, 2, 0, and the walk over the popped
    // chain below would never end.
    nodes[2].Link(&nodes[0]); // garbage that PushAll must replace
    stack.PushAll(&nodes[0], &nodes[2]);

    AtomicNode* chain = stack.PopAll();
    EXPECT_TRUE(stack.IsEmpty());
    std::vector<uintptr_t> order;
    for (AtomicNode* n = chain; n != nullptr; n = n->Next())
        order.push_back(ValueOf(n));
    EXPECT_EQ((std::vector<uintptr_t>{ 0, 1, 2, 3 }), order);
}

TEST(AtomicQueueTest, EmptyDequeueKeepsTheDummy)
{
    AtomicQueue* queue = CreateAtomicQueue();
    AtomicNode* dummy = queue->GetTailNode();
    EXPECT_TRUE(queue->IsEmpty());
    EXPECT_EQ(nullptr, queue->Dequeue());
    EXPECT_EQ(dummy, queue->GetTailNode());
    EXPECT_TRUE(queue->IsEmpty());
    DestroyAtomicQueue(queue);
}

// Follows one item through the dummy swap: the item's three data slots come out in the old dummy,
// and the item's own node stays behind in the queue.
TEST(AtomicQueueTest, DequeueReturnsTheFormerDummyWithTheItemsData)
{
    AtomicQueue* queue = CreateAtomicQueue();
    AtomicNode* dummy = queue->GetTailNode();
    AtomicNode item{ nullptr, { Value(11), Value(22), Value(33) } };
    queue->Enqueue(&item);
    EXPECT_FALSE(queue->IsEmpty());

    AtomicNode* out = queue->Dequeue();
    EXPECT_EQ(dummy, out);
    EXPECT_EQ(11u, ValueOf(out, 0));
    EXPECT_EQ(22u, ValueOf(out, 1));
    EXPECT_EQ(33u, ValueOf(out, 2));
    EXPECT_TRUE(queue->IsEmpty());
    EXPECT_EQ(&item, queue->GetTailNode()); // the item's node is the new dummy

    // The queue now owns `item` and frees it as its tail; hand it `out` instead.
    out->data[0] = Value(44);
    // The local `item` must leave the queue before destruction, since it is not heap memory. With
    // `out` queued behind it, the next Dequeue moves 44 into `item`, returns it and leaves `out`
    // as the dummy.
    queue->Enqueue(out);
    AtomicNode* again = queue->Dequeue();
    EXPECT_EQ(&item, again);
    EXPECT_EQ(44u, ValueOf(again));
    DestroyAtomicQueue(queue); // frees `out`, the dummy it first had
}

TEST(AtomicQueueTest, FirstInFirstOutWithChains)
{
    AtomicQueue* queue = CreateAtomicQueue();
    AtomicNode* nodes[5];
    for (uintptr_t i = 0; i < 5; ++i)
        nodes[i] = NewNode(i);
    queue->Enqueue(nodes[0]);
    nodes[1]->Link(nodes[2]);
    nodes[2]->Link(nodes[3]);
    queue->EnqueueAll(nodes[1], nodes[3]);
    queue->Enqueue(nodes[4]);

    std::vector<uintptr_t> order;
    while (AtomicNode* n = queue->Dequeue())
    {
        order.push_back(ValueOf(n));
        // The node freed is not the one that brought the value: 0 arrives in the queue's first
        // dummy, 1 in nodes[0], and so on up to 4 in nodes[3].
        FreeMemory(n, kMemThread); // the caller owns what it dequeued
    }
    EXPECT_EQ((std::vector<uintptr_t>{ 0, 1, 2, 3, 4 }), order);
    EXPECT_EQ(nodes[4], queue->GetTailNode());
    DestroyAtomicQueue(queue); // frees nodes[4], the dummy now
}

namespace
{
// Every node carries an ownership flag in data[1]: a thread that pops a node must find it
// free, or two threads hold the same node (a lost or duplicated entry).
struct StackStress
{
    AtomicStack stack;
    std::atomic<int> duplicates{ 0 };
    int rounds = 0;
};

// Four threads wanting two nodes each compete for six, so a pop may return null and is skipped.
// Pushing b before a restores the order they were popped in, so the same pointer often returns to
// the top while other threads are in the middle of a pop.
void* StackStressWorker(void* data)
{
    StackStress* s = static_cast<StackStress*>(data);
    for (int i = 0; i < s->rounds; ++i)
    {
        AtomicNode* a = s->stack.Pop();
        AtomicNode* b = s->stack.Pop();
        for (AtomicNode* n : { a, b })
        {
            if (n == nullptr)
                continue;
            void* expected = nullptr;
            // Claims the node by swapping null for 1; a failure means another thread holds it at
            // this moment.
            if (!__atomic_compare_exchange_n(&n->data[1], &expected, Value(1), false, __ATOMIC_ACQ_REL, __ATOMIC_RELAXED))
                s->duplicates.fetch_add(1);
        }
        for (AtomicNode* n : { b, a })
        {
            if (n == nullptr)
                continue;
            // The flag has to be cleared before the push, because another thread may pop the node
            // and claim it immediately afterwards.
            n->SetData(1, nullptr);
            s->stack.Push(n);
        }
    }
    return nullptr;
}

struct QueueStress
{
    AtomicQueue* queue = nullptr;
    // Nodes circulate from here through the queue and back, so a small pool carries all the items
    // and gets reused constantly.
    AtomicStack freeNodes;
    int itemsPerProducer = 0;
    std::atomic<int> consumed{ 0 };
    int totalItems = 0;
    std::atomic<int> orderErrors{ 0 };
    std::atomic<uint64_t> sum{ 0 };
};

struct Producer
{
    QueueStress* s;
    uintptr_t id;
};

// An empty pool makes the producer yield until a consumer returns a node, which bounds how many
// items are queued at once. After Enqueue the node is no longer the producer's to touch.
void* QueueProducer(void* data)
{
    Producer* p = static_cast<Producer*>(data);
    for (int i = 0; i < p->s->itemsPerProducer; ++i)
    {
        AtomicNode* node;
        while ((node = p->s->freeNodes.Pop()) == nullptr)
            sched_yield();
        node->SetData(0, Value(p->id));
        node->SetData(1, Value(static_cast<uintptr_t>(i)));
        p->s->queue->Enqueue(node);
    }
    return nullptr;
}

void* QueueConsumer(void* data)
{
    QueueStress* s = static_cast<QueueStress*>(data);
    // Indexed by producer id, so ids must stay below 8. Starting at -1 lets sequence 0 pass the
    // order check.
    std::vector<long> last(8, -1);
    // An empty queue does not end the loop, since producers may still be adding; only the shared
    // count of consumed items does.
    while (s->consumed.load() < s->totalItems)
    {
        AtomicNode* node = s->queue->Dequeue();
        if (node == nullptr)
        {
            sched_yield();
            continue;
        }
        // Both slots are read before the node goes back to the pool, where a producer may
        // overwrite them.
        const uintptr_t producer = ValueOf(node, 0);
        const long sequence = static_cast<long>(ValueOf(node, 1));
        // One producer's items leave in the order they went in.
        if (sequence <= last[producer])
            s->orderErrors.fetch_add(1);
        // Each consumer keeps its own record and sees gaps where others took items: 0, 3, 7 is
        // valid, while 3 followed by 3 or 2 is an error.
        last[producer] = sequence;
        s->sum.fetch_add(static_cast<uint64_t>(sequence));
        s->consumed.fetch_add(1);
        s->freeNodes.Push(node);
    }
    return nullptr;
}
}

TEST(AtomicStackTest, ConcurrentPopPushNeverHandsOneNodeToTwoThreads)
{
    StackStress s;
    s.rounds = 20000;
    std::vector<AtomicNode> nodes = MakeNodes(6);
    for (AtomicNode& n : nodes)
        s.stack.Push(&n);
    Thread threads[4];
    for (Thread& t : threads)
        t.Run(&StackStressWorker, &s);
    for (Thread& t : threads)
        t.WaitForExit();
    EXPECT_EQ(0, s.duplicates.load());
    size_t count = 0;
    for (AtomicNode* n = s.stack.PopAll(); n != nullptr; n = n->Next())
        ++count;
    EXPECT_EQ(nodes.size(), count); // nothing lost, nothing doubled
}

TEST(AtomicQueueTest, ManyProducersAndConsumersKeepEveryItemOnceInOrder)
{
    QueueStress s;
    s.queue = CreateAtomicQueue();
    s.itemsPerProducer = 5000;
    const int producers = 3;
    s.totalItems = producers * s.itemsPerProducer;
    const int nodeCount = 16;
    for (int i = 0; i < nodeCount; ++i)
        s.freeNodes.Push(NewNode(0));

    Producer p[producers];
    Thread producerThreads[producers];
    Thread consumerThreads[3];
    // Consumers start first, so they also meet the queue while it is empty.
    for (Thread& t : consumerThreads)
        t.Run(&QueueConsumer, &s);
    for (int i = 0; i < producers; ++i)
    {
        // The entry is filled before its thread starts, and the array outlives the joins because
        // the threads keep pointers into it.
        p[i] = Producer{ &s, static_cast<uintptr_t>(i) };
        producerThreads[i].Run(&QueueProducer, &p[i]);
    }
    for (Thread& t : producerThreads)
        t.WaitForExit();
    for (Thread& t : consumerThreads)
        t.WaitForExit();

    EXPECT_EQ(0, s.orderErrors.load());
    // The sequences 0 to 4999 add up to 12,497,500 per producer, 37,492,500 for all three. A lost
    // or repeated item would shift the sum.
    const uint64_t perProducer = static_cast<uint64_t>(s.itemsPerProducer) * (s.itemsPerProducer - 1) / 2;
    EXPECT_EQ(perProducer * producers, s.sum.load());
    EXPECT_TRUE(s.queue->IsEmpty());
    // All nodes but the queue's dummy are back on the free stack.
    int freeCount = 0;
    AtomicNode* n = s.freeNodes.PopAll();
    while (n != nullptr)
    {
        // The link is read before the node holding it is freed.
        AtomicNode* next = n->Next();
        FreeMemory(n, kMemThread);
        n = next;
        ++freeCount;
    }
    // With the queue's first dummy there are 17 nodes; one remains as the dummy, so 16 come back.
    EXPECT_EQ(nodeCount, freeCount);
    DestroyAtomicQueue(s.queue);
}

// ---- The many-producer, one-consumer queue

TEST(LockFreeQueueTest, PopHandsBackTheFormerDummyWithTheOldestItem)
{
    LockFreeQueue* queue = CreateLockFreeQueue();
    EXPECT_TRUE(queue->IsEmpty());
    EXPECT_EQ(nullptr, queue->Pop());
    queue->Push(NewLockFreeQueueNode(Value(1)));
    AtomicNode* last = NewLockFreeQueueNode(Value(2));
    queue->Push(last);
    EXPECT_FALSE(queue->IsEmpty());
    for (uintptr_t expected : { 1u, 2u })
    {
        AtomicNode* node = queue->Pop();
        ASSERT_NE(nullptr, node);
        EXPECT_EQ(expected, ValueOf(node));
        // The caller owns each popped node: first the original dummy carrying 1, then the node
        // pushed for 1, now carrying 2.
        FreeLockFreeQueueNode(node);
    }
    EXPECT_TRUE(queue->IsEmpty());
    EXPECT_EQ(last, queue->GetHeadNode()) << "the last item's node is the dummy now";
    DestroyLockFreeQueue(queue);
}

namespace
{
struct LockFreeProducer
{
    LockFreeQueue* queue;
    uintptr_t id;
    int items;
};

// Allocates a fresh node per item instead of recycling, and sets both slots before Push makes the
// node visible to the consumer.
void* LockFreeQueueProducer(void* data)
{
    LockFreeProducer* p = static_cast<LockFreeProducer*>(data);
    for (int i = 0; i < p->items; ++i)
    {
        AtomicNode* node = NewLockFreeQueueNode(Value(p->id));
        node->SetData(1, Value(static_cast<uintptr_t>(i)));
        p->queue->Push(node);
    }
    return nullptr;
}
}

// Several threads push while this one pops: every item comes off once, each producer's items
// in the order it pushed them.
TEST(LockFreeQueueTest, SeveralProducersAndOneConsumerTakeEveryItemOnceInEachProducersOrder)
{
    LockFreeQueue* queue = CreateLockFreeQueue();
    constexpr int kProducers = 4;
    constexpr int kItems = 5000;
    LockFreeProducer producers[kProducers];
    Thread threads[kProducers];
    for (int i = 0; i < kProducers; ++i)
    {
        producers[i] = LockFreeProducer{ queue, static_cast<uintptr_t>(i), kItems };
        threads[i].Run(&LockFreeQueueProducer, &producers[i]);
    }
    // Holds the sequence expected next from each producer. With a single consumer there are no
    // gaps, so the check can demand an exact match.
    long next[kProducers] = {};
    int taken = 0, orderErrors = 0;
    while (taken < kProducers * kItems)
    {
        AtomicNode* node = queue->Pop();
        if (node == nullptr)
        {
            sched_yield();
            continue;
        }
        const uintptr_t producer = ValueOf(node);
        const long sequence = static_cast<long>(ValueOf(node, 1));
        FreeLockFreeQueueNode(node);
        // An ASSERT here would return from the test while producers still use the queue and the
        // local array.
        EXPECT_LT(producer, static_cast<uintptr_t>(kProducers));
        if (producer >= static_cast<uintptr_t>(kProducers))
            break; // the producers are joined below however the loop ends
        if (sequence != next[producer])
            ++orderErrors;
        // Continuing from the number received counts a gap once: 0, 1, 3, 4 gives one error, not
        // two.
        next[producer] = sequence + 1;
        ++taken;
    }
    for (Thread& t : threads)
        t.WaitForExit();
    EXPECT_EQ(0, orderErrors);
    for (long n : next)
        EXPECT_EQ(kItems, n);
    EXPECT_TRUE(queue->IsEmpty());
    EXPECT_EQ(nullptr, queue->Pop());
    DestroyLockFreeQueue(queue);
}
