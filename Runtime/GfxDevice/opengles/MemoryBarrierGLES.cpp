/*
 * Compares each write's stamp with the counter recorded at a kind's last barrier, so only newer
 * writes cost a barrier, at once or batched through the pending bits.
 */
#include "Runtime/GfxDevice/opengles/MemoryBarrierGLES.h"

#include "Runtime/GfxDevice/opengles/GLInterfaceGLES.h"

// The bits skip 0x10, so from the fifth entry on they can't be computed as 1 << kind.
const uint32_t kMemoryBarrierBits[kBarrierKindCount] = { 0x1, 0x2, 0x4, 0x8, 0x20, 0x40, 0x80, 0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000 };

void MemoryBarrierGLES::Reset() { *this = MemoryBarrierGLES(); }

void MemoryBarrierGLES::Issue(GLInterfaceGLES& gl, uint32_t bits)
{
    if (gl.gl.glMemoryBarrier != nullptr)
        gl.gl.glMemoryBarrier(bits);
    ++m_Issued;
    m_LastBits = bits;
}

void MemoryBarrierGLES::IssueBarrierNow(GLInterfaceGLES& gl, uint64_t writeStamp, MemoryBarrierKind kind)
{
    if (m_LastBarrier[kind] >= writeStamp)
        return;
    Issue(gl, kMemoryBarrierBits[kind]);
    // Recorded before the counter steps, so writes stamped afterwards compare as newer and need
    // another barrier.
    m_LastBarrier[kind] = m_Counter;
    ++m_Counter;
    m_Pending &= ~kMemoryBarrierBits[kind];
}

void MemoryBarrierGLES::MarkRead(uint64_t writeStamp, MemoryBarrierKind kind)
{
    if (writeStamp > m_LastBarrier[kind])
        m_Pending |= kMemoryBarrierBits[kind];
}

void MemoryBarrierGLES::IssuePendingBarriers(GLInterfaceGLES& gl)
{
    // Nothing pending: the mask chosen for this operation stays for the next one.
    if (m_Pending == 0)
        return;
    // Kinds outside the mask stay pending: 0x48 under the draw mask 0x3C2F issues 0x8 and keeps
    // 0x40.
    const uint32_t bits = m_Pending & m_Mask;
    if (bits != 0)
    {
        Issue(gl, bits);
        for (int k = 0; k < kBarrierKindCount; ++k)
            if (bits & kMemoryBarrierBits[k])
                m_LastBarrier[k] = m_Counter;
        m_Pending &= ~bits;
    }
    ++m_Counter;
    m_Mask = kBarrierMaskDraw;
}
