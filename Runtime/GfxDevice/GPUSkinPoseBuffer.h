// GPU skinning types of the device interface: GPUSkinPoseBuffer, the device object that holds a
// skinned mesh's bone matrices for the GPU, and SkinningRequest, the per-draw skin mesh record
// WriteSkinPoses consumes. A pose buffer is used on its device's thread.
#pragma once

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Threads/JobTypes.h"

class GPUSkinPoseBuffer
{
public:
    virtual int GetBoneCount() const = 0;
    virtual ~GPUSkinPoseBuffer() {}
};

// The skin mesh record of one skinned draw: its bone matrices, the job that computes them (when
// there is one) and how to free the record once the poses are written.
struct SkinningRequest
{
    const Matrix4x4f* bones = nullptr;
    int boneCount = 0;
    JobFence fence;
    void (*release)(const SkinningRequest* request) = nullptr;
};
