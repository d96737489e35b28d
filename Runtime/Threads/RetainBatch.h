// References taken in bulk on one thread. Render nodes prepared on several job threads point
// at the same few shared meshes and materials; one atomic add per node on the same counter
// makes the threads fight over its cache line. While a RetainBatch is open on a thread,
// RetainBatch::Retain hands out references from a per-object reserve claimed kReserve at a
// time; closing the batch gives the unused part back. The real count never falls below the
// references handed out, so a Release while the batch is open cannot free an object early;
// one whose last holder let go meanwhile is freed when the batch gives its reserve back.
// Batches nest: an inner one keeps its own reserves. Without a batch, Retain is the plain one.
#pragma once

#include "Runtime/Threads/ThreadSharedObject.h"

#include <cstdint>

class RetainBatch
{
public:
    static constexpr int32_t kReserve = 64;

    RetainBatch();
    ~RetainBatch();
    RetainBatch(const RetainBatch&) = delete;
    RetainBatch& operator=(const RetainBatch&) = delete;

    // One reference to `object`, freed under `label` by its last release.
    static void Retain(ThreadSharedObject& object, MemLabelIdentifier label);

private:
    static constexpr int kSlots = 64;   // a power of two
    static constexpr int kMaxUsed = 48; // past this the batch gives everything back and starts over

    struct Entry
    {
        ThreadSharedObject* object;
        MemLabelIdentifier label;
        int32_t reserve;
    };

    void Take(ThreadSharedObject& object, MemLabelIdentifier label);
    void GiveBack();

    Entry m_Entries[kSlots];
    int m_Used = 0;
    RetainBatch* m_Outer;
};
