// The node of the lock-free stack and queue: a link and three data words. Nodes are never
// freed while a container may still touch them (they are recycled through other stacks), so
// a stale reader can still look at one; link and data are therefore read and written
// atomically (relaxed for data, acquire/release for the link).
#pragma once

struct alignas(16) AtomicNode
{
    AtomicNode* _next;
    void* data[3];

    AtomicNode* Next() const { return __atomic_load_n(&_next, __ATOMIC_ACQUIRE); }
    void Link(AtomicNode* next) { __atomic_store_n(&_next, next, __ATOMIC_RELEASE); }
    void* GetData(int i) const { return __atomic_load_n(&data[i], __ATOMIC_RELAXED); }
    void SetData(int i, void* value) { __atomic_store_n(&data[i], value, __ATOMIC_RELAXED); }
};

static_assert(sizeof(AtomicNode) == 32, "next node, then three data words");
