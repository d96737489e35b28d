// Skinning: the SkinJob's life (allocation, references, the run on a job thread), the CPU path
// (blend shapes, then the packed vectorised kernels or the general strided kernel of
// Runtime/Math/VertexKernels.h) and the hand-off of one job to the device, on the GPU through its
// pose buffers or on the CPU as an asynchronous write into the renderer's output buffer; and the
// requests through which renderers without bones take their matrices from an animator.
// Jobs are made and dispatched on the main thread; ExecuteSkinJob runs on any thread.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/AnimatorSkinRequest.h"
#include "Runtime/Meshes/SkinJob.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"

class GPUSkinPoseBuffer;
class Mesh;
class JobBatchDispatcher;

// One block under the temporary job label, 64-byte aligned: the header, the skin matrices (room
// for at least one) on a 64-byte boundary, then the weights. Zeroed; one reference;
// releaseAfterRun set.
SkinJob* AllocateSkinJob(uint32_t boneCount, uint32_t blendShapeCount);
// The job's own storage for its weights (null when allocated without any).
float* GetSkinJobWeightStorage(SkinJob& job);
void RetainSkinJob(SkinJob* job);
// The release that reaches 0 waits for the dependency, drops the mesh data and frees the block.
void ReleaseSkinJob(SkinJob* job);

// Whether a bones-per-vertex count can be skinned (1, 2, 4).
inline bool IsSupportedBonesPerVertex(int bonesPerVertex) { return bonesPerVertex == 1 || bonesPerVertex == 2 || bonesPerVertex == 4; }

// Skins, blends or copies the job's source into its destination. False when the job has bones
// but its bones-per-vertex count cannot be skinned: then nothing is written.
bool ExecuteSkinJob(SkinJob& job);
// The vectorised kernels over stream 0 packed as position, normal, tangent (12, 24 or 40
// bytes); false when they decline (tangents without normals, another layout) or the count is
// not 1, 2 or 4. The general kernel is SkinVerticesGeneral.
bool SkinPackedVertices(const SkinJob& job, const uint8_t* source);
// The device's asynchronous-write function: the first write target becomes the destination,
// then ExecuteSkinJob, then the release when releaseAfterRun is set.
void RunSkinJob(void* job);

// What a dispatch needs of its renderer: the mesh, the GPU pose buffer, the output buffer and
// the renderer's pending asynchronous-write handle (ended first, replaced for a CPU job).
struct SkinDispatchTarget
{
    Mesh* mesh = nullptr;
    GPUSkinPoseBuffer* poseBuffer = nullptr;
    GfxBuffer* output = nullptr;
    uint32_t* asyncWriteHandle = nullptr;
};
// A GPU job goes to the device at once (its reference is dropped here) and counts one skinned
// mesh in the device's frame statistics, and the answer is false; for a CPU job record is filled
// and the answer is true: the caller gathers the batch's records and hands them to
// BeginAsyncBufferWrites(RunSkinJob, ...) after the batch.
bool DispatchSkinJob(const SkinDispatchTarget& target, SkinJob* job, bool lastInBatch, GfxDevice& device, AsyncWriteRecord& record);
// The batch's records live on the stack up to this many (below 2000 bytes).
constexpr size_t kStackAsyncWriteRecords = 1999 / sizeof(AsyncWriteRecord);

// ---- Matrices from an animator's skeleton
// A request in one block (16-byte aligned, under the label) holding its own copy of the bone
// indices, so that a renderer unbinding meanwhile changes nothing a pending job reads.
AnimatorSkinRequest* AllocateAnimatorSkinRequest(const uint16_t* boneIndices, uint32_t count, MemLabelIdentifier label);
// Drops the mesh-data reference and frees the block (null is ignored).
void FreeAnimatorSkinRequest(AnimatorSkinRequest* request);
// Logs "Skin matrices must be 16-byte aligned" for an unaligned output, and keeps it anyway.
void SetSkinMatricesOutput(AnimatorSkinRequest& request, Matrix4x4f* out);
// Runs the module's callback on the request here and now; an on-demand request is freed after.
void RunAnimatorSkinRequest(AnimatorSkinRequest* request, VudaravAnimation::SkinningCallback callback);
// The same as a job after dependsOn (the animator's own work); its fence is returned. With a
// job group the job joins it and reaches the workers when the group is closed (KickJobs).
JobFence ScheduleAnimatorSkinRequest(AnimatorSkinRequest* request, VudaravAnimation::SkinningCallback callback, const JobFence& dependsOn,
                                     JobBatchDispatcher* jobGroup = nullptr);
