// The threaded client's stand-in for a device pose buffer: the main thread hands it out at once,
// keeps the bone count of the last WriteSkinPoses, and the render thread fills the device object
// when it performs the creating command.
#pragma once

#include "Runtime/GfxDevice/GPUSkinPoseBuffer.h"

#include <cstdint>

class ThreadedGPUSkinPoseBuffer : public GPUSkinPoseBuffer
{
public:
    int GetBoneCount() const override { return m_BoneCount; }
    ~ThreadedGPUSkinPoseBuffer() override {}

    int32_t m_BoneCount = 0;
    GPUSkinPoseBuffer* m_DeviceBuffer = nullptr;
};
