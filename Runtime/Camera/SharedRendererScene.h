// The reference-counted snapshot of what a camera's render loop needs after culling: the render
// node queue of its visible renderers and a second queue beside it, held by the cull results and
// by every render loop context that uses them, so render jobs can read it after the main thread
// moved on. Made on the main thread; read by render jobs; freed with its last reference.
//
// Done here: the two queues and the sorting-group snapshot. Not done here: the visible lights and
// their preparation fence, the probe, proxy-volume and lighting snapshots, the lightmap data
// reference.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Lighting/RenderNodeQueue.h"
#include "Runtime/Renderers/SortingGroupSortData.h"
#include "Runtime/Threads/ThreadSharedObject.h"

#include <cstddef>

class SharedRendererScene : public ThreadSharedObject
{
public:
    // Reference count 1; the first queue filled from the visible renderers (lodFades may be null),
    // and the sorting groups' sort data as the manager last rebuilt it.
    static SharedRendererScene* Create(BaseRenderer* const* visible, const float* lodFades, size_t count);
    void Release() { ThreadSharedObject::Release(kMemTempJobAlloc); }

    RenderNodeQueue& GetRenderNodeQueue() { return m_Queue; }
    const RenderNodeQueue& GetRenderNodeQueue() const { return m_Queue; }
    RenderNodeQueue& GetSecondRenderNodeQueue() { return m_SecondQueue; }
    // Indexed by group number: the outermost groups' entries stand in for their members' nodes.
    const dynamic_array<SortingGroupSortData>& GetSortingGroups() const { return m_SortingGroups; }

private:
    SharedRendererScene() : m_Queue(kMemTempJobAlloc), m_SecondQueue(kMemTempJobAlloc), m_SortingGroups(kMemTempJobAlloc) {}
    ~SharedRendererScene() override = default;
    friend class ThreadSharedObject;

    RenderNodeQueue m_Queue;
    RenderNodeQueue m_SecondQueue;
    // A copy, so render jobs never read the manager while the main thread rebuilds it.
    dynamic_array<SortingGroupSortData> m_SortingGroups;
};
