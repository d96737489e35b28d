#include "Runtime/GfxDevice/DynamicVBO.h"

#include <atomic>

namespace dynamicvbo_detail
{
std::atomic<uint32_t> s_ChunkSequence{ 1 };
// The buffers start in frame 0, so the first frame handed out is 1: otherwise a chunk of the first
// frame would still count as current in the second.
std::atomic<uint32_t> s_Frame{ 1 };
}

uint32_t AdvanceDynamicVBOFrame() { return dynamicvbo_detail::s_Frame.fetch_add(1, std::memory_order_relaxed); }

DynamicVBOChunkHandle DynamicVBO::AllocateChunkHandle() const
{
    DynamicVBOChunkHandle handle;
    handle.identity = dynamicvbo_detail::s_ChunkSequence.fetch_add(1, std::memory_order_relaxed);
    handle.frameTag = m_FrameTag;
    return handle;
}

uint32_t TriangulateQuads(const uint16_t* quads, uint32_t count, uint16_t* triangles)
{
    for (uint32_t q = 0; q + 3 < count; q += 4, triangles += 6)
    {
        const uint16_t a = quads != nullptr ? quads[q] : static_cast<uint16_t>(q), b = quads != nullptr ? quads[q + 1] : static_cast<uint16_t>(q + 1),
                       c = quads != nullptr ? quads[q + 2] : static_cast<uint16_t>(q + 2), d = quads != nullptr ? quads[q + 3] : static_cast<uint16_t>(q + 3);
        triangles[0] = a, triangles[1] = b, triangles[2] = c;
        triangles[3] = a, triangles[4] = c, triangles[5] = d;
    }
    return count / 4 * 6;
}
