#include "Runtime/GfxDevice/DynamicVBO.h"

#include <atomic>

namespace dynamicvbo_detail
{
std::atomic<uint32_t> s_ChunkSequence{ 1 };
}

DynamicVBOChunkHandle DynamicVBO::AllocateChunkHandle() const
{
    DynamicVBOChunkHandle handle;
    handle.identity = dynamicvbo_detail::s_ChunkSequence.fetch_add(1, std::memory_order_relaxed);
    handle.frameTag = m_FrameTag;
    return handle;
}
