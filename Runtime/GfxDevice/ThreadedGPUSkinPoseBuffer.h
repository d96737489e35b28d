// The threaded client's stand-in for a device pose buffer: the main thread hands it out at once,
// keeps the bone count of the last WriteSkinPoses, and the render thread fills the device object
// when it performs the creating command.
#pragma once

#include "Runtime/GfxDevice/GPUSkinPoseBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

class ThreadedGPUSkinPoseBuffer : public GPUSkinPoseBuffer
{
public:
    int GetBoneCount() const override { return m_BoneCount; }
    ~ThreadedGPUSkinPoseBuffer() override {}

    int32_t m_BoneCount = 0;
    GPUSkinPoseBuffer* m_DeviceBuffer = nullptr;
};

// The payload of the skinning command: the source stream with its buffer record, the skin
// stream, pose and destination records, then the counts, the channel flags and the flush flag.
struct SkinVerticesPayload
{
    VertexStreamBinding source;
    GfxBuffer* skinStream;
    GPUSkinPoseBuffer* poses;
    GfxBuffer* destination;
    int32_t vertexCount;
    int32_t bonesPerVertex;
    uint32_t channelFlags;
    uint8_t flush;
    uint8_t padding[3];
};
static_assert(sizeof(SkinVerticesPayload) == 56, "the skinning payload is 56 bytes");
