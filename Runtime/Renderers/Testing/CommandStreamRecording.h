// The tests' recorder of rendering command streams: one routine that appends a command in the
// stream format (the record at the next 4-byte offset, counted data right after it; a pointer
// kind's tail at its 8-byte aligned P), and record builders for the kinds the tests use.
#pragma once

#include "Runtime/Renderers/RenderingCommandBuffer.h"

#include <cstring>

namespace commandstreamtest
{
// record: the command's fixed part, kind word first (for a pointer kind, the kind word alone).
// extra: counted data after the fixed part, or a pointer kind's tail at P.
inline void RecordCommand(RenderingCommandBuffer& buffer, const void* record, size_t bytes, const void* extra = nullptr, size_t extraBytes = 0)
{
    GrowableByteBuffer& stream = buffer.GetStream();
    uint32_t kind;
    std::memcpy(&kind, record, 4);
    const bool pointerKind = kind == kRenderingCommandCopyCounterValue || kind == kRenderingCommandIssuePluginEvent ||
                             kind == kRenderingCommandMarkerA || kind == kRenderingCommandMarkerB;
    stream.Append(record, bytes, 4);
    if (extraBytes != 0)
        stream.Append(extra, extraBytes, pointerKind ? 8 : 1);
}

template<class CommandRecord>
void Record(RenderingCommandBuffer& buffer, const CommandRecord& record, const void* extra = nullptr, size_t extraBytes = 0)
{
    RecordCommand(buffer, &record, sizeof(record), extra, extraBytes);
}

inline RenderTargetRef TargetByID(int32_t id) { return RenderTargetRef{ id, kRenderTargetNone, -1 }; }
inline RenderTargetRef TargetByName(int32_t name) { return RenderTargetRef{ 0, kRenderTargetNone, name }; }
inline RenderTargetRef TargetBuiltin(int32_t type) { return RenderTargetRef{ 0, type, -1 }; }

inline SetRenderTargetCommand SetRenderTarget(const RenderTargetRef& target)
{
    return SetRenderTargetCommand{ kRenderingCommandSetRenderTarget, target, 0, -1, 0 };
}

inline ClearRenderTargetCommand ClearRenderTarget(float r, float g, float b, float a)
{
    return ClearRenderTargetCommand{ kRenderingCommandClearRenderTarget, { r, g, b, a }, 1u, 1.0f, 0u };
}

inline GetTemporaryRTCommand GetTemporaryRT(int32_t name, int32_t width, int32_t height)
{
    GetTemporaryRTCommand c{};
    c.kind = kRenderingCommandGetTemporaryRT;
    c.name = name;
    c.desc.width = width;
    c.desc.height = height;
    c.desc.samples = 1;
    c.desc.volumeDepth = 1;
    c.desc.dimension = 2;
    c.filterMode = 1;
    return c;
}

inline BlitCommand Blit(const RenderTargetRef& source, const RenderTargetRef& destination)
{
    return BlitCommand{ kRenderingCommandBlit, source, destination, 0, -1, 0 };
}

inline SetShaderKeywordCommand SetShaderKeyword(int32_t keyword, bool enable)
{
    return SetShaderKeywordCommand{ kRenderingCommandSetShaderKeyword, keyword, uint8_t(enable ? 1 : 0), { 0, 0, 0 } };
}
} // namespace commandstreamtest
