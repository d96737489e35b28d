// Memory-barrier bookkeeping of the OpenGL ES device: GPU writes carry the operation counter as
// their stamp, reads of a resource written after the last barrier of that kind mark the kind
// pending, and the pending kinds the next operation needs are issued in one glMemoryBarrier
// before it. Device thread only.
#pragma once

#include "Runtime/GfxDevice/opengles/GLESIncludes.h"

#include <cstdint>

class GLInterfaceGLES;

enum MemoryBarrierKind
{
    kBarrierVertexAttribArray = 0,
    kBarrierElementArray,
    kBarrierUniform,
    kBarrierTextureFetch,
    kBarrierShaderImageAccess,
    kBarrierCommand,
    kBarrierPixelBuffer,
    kBarrierTextureUpdate,
    kBarrierBufferUpdate,
    kBarrierFramebuffer,
    kBarrierTransformFeedback,
    kBarrierAtomicCounter,
    kBarrierShaderStorage,
    kBarrierKindCount
};

// The GL bit of each kind, in kind order.
extern const uint32_t kMemoryBarrierBits[kBarrierKindCount];

enum : uint32_t
{
    kBarrierMaskDraw = 0x3C2F,         // all but command, pixel buffer, texture and buffer update
    kBarrierMaskIndirectDraw = 0x3C6F, // with command
    kBarrierMaskDispatch = 0x382C,     // uniform, fetch, image, feedback, atomic counter, storage
};

class MemoryBarrierGLES
{
public:
    void Reset();
    // Issues the kind's barrier at once when stamp is newer than its last barrier.
    void IssueBarrierNow(GLInterfaceGLES& gl, uint64_t writeStamp, MemoryBarrierKind kind);
    // A read of a resource last written at stamp: marks the kind pending when needed.
    void MarkRead(uint64_t writeStamp, MemoryBarrierKind kind);
    void IssuePendingBarriers(GLInterfaceGLES& gl);
    void SetMask(uint32_t mask) { m_Mask = mask; }

    uint64_t Counter() const { return m_Counter; }
    uint32_t Pending() const { return m_Pending; }
    uint32_t Mask() const { return m_Mask; }
    uint64_t LastBarrier(MemoryBarrierKind kind) const { return m_LastBarrier[kind]; }
    // GL barrier calls made, and the bits of the last one: read by tests.
    uint32_t IssuedCount() const { return m_Issued; }
    uint32_t LastIssuedBits() const { return m_LastBits; }

private:
    void Issue(GLInterfaceGLES& gl, uint32_t bits);
    uint64_t m_Counter = 0;
    uint64_t m_LastBarrier[kBarrierKindCount] = {};
    uint32_t m_Pending = 0;
    uint32_t m_Mask = kBarrierMaskDraw;
    uint32_t m_Issued = 0;
    uint32_t m_LastBits = 0;
};
