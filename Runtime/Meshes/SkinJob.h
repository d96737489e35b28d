// The work unit of one renderer's skinning in one frame: where its vertices come from and go,
// the bone influences and skin matrices, the blend-shape weights, and what keeps the mesh's data
// alive while a job thread reads it. Made and filled on the main thread, run once on a job
// thread (or handed to the device for GPU skinning); see Runtime/Meshes/Renderers/Skinning.h.
#pragma once

#include "Runtime/GfxDevice/GPUSkinPoseBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Threads/JobTypes.h"

#include <atomic>
#include <cstdint>

class GfxBuffer;
class SharedMeshData;
struct BlendShapeData;

struct SkinJob
{
    // Filled by the device when it maps the output for an asynchronous write; must stay first.
    AsyncWriteTargets writeTargets{};
    int32_t bonesPerVertex = 0; // 1, 2 or 4
    const void* boneInfluences = nullptr;
    uint32_t boneCount = 0; // 0 = no bone skinning
    const uint8_t* source = nullptr;
    uint8_t* destination = nullptr; // null = nothing to do
    uint32_t sourceStride = 0;
    uint32_t destinationStride = 0;
    uint32_t normalOffset = 0;
    uint32_t tangentOffset = 0;
    bool hasNormals = false;
    bool hasTangents = false;
    uint32_t vertexCount = 0;
    // Without bones: a cloth's root rotation-and-scale (no translation), or null.
    Matrix4x4f* skinMatrices = nullptr;
    const float* blendShapeWeights = nullptr; // in the job's block (SkinJobWeights writes them)
    uint32_t blendShapeCount = 0;
    const BlendShapeData* blendShapeData = nullptr;
    JobFence dependency; // the job that writes skinMatrices, when an animator does
    bool releaseAfterRun = false;
    bool onGpu = false;
    GfxBuffer* gpuBoneInfluences = nullptr;
    SharedMeshData* sharedMeshData = nullptr; // one reference, held while a CPU job may read
    // The device's record of a GPU job's poses; its release drops the job's reference.
    SkinningRequest gpuRequest;
    std::atomic<int32_t> referenceCount{ 1 };
};
