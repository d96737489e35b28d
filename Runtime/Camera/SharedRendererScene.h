// The reference-counted snapshot of what a camera's render loop needs after culling: the render
// node queue of its visible renderers and a second queue beside it, held by the cull results and
// by every render loop context that uses them, so render jobs can read it after the main thread
// moved on. Made on the main thread; read by render jobs; freed with its last reference.
//
// Done here: the two queues. Not done here: the visible lights and their preparation fence, the
// probe, proxy-volume, sorting-group and lighting snapshots, the lightmap data reference.
#pragma once

#include "Runtime/Lighting/RenderNodeQueue.h"
#include "Runtime/Threads/ThreadSharedObject.h"

#include <cstddef>

class SharedRendererScene : public ThreadSharedObject
{
public:
    // Reference count 1; the first queue filled from the visible renderers (lodFades may be null).
    static SharedRendererScene* Create(BaseRenderer* const* visible, const float* lodFades, size_t count);
    void Release() { ThreadSharedObject::Release(kMemTempJobAlloc); }

    RenderNodeQueue& GetRenderNodeQueue() { return m_Queue; }
    const RenderNodeQueue& GetRenderNodeQueue() const { return m_Queue; }
    RenderNodeQueue& GetSecondRenderNodeQueue() { return m_SecondQueue; }

private:
    SharedRendererScene() : m_Queue(kMemTempJobAlloc), m_SecondQueue(kMemTempJobAlloc) {}
    ~SharedRendererScene() override = default;
    friend class ThreadSharedObject;

    RenderNodeQueue m_Queue;
    RenderNodeQueue m_SecondQueue;
};
