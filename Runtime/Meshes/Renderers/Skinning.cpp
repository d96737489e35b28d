/*
 * Turns a mesh's source vertices into skinned, blended or copied output, and manages the
 * single-block allocations that carry this work between threads. A SkinJob is allocated, filled
 * and given to DispatchSkinJob, which either passes its matrices to the device at once or fills a
 * write record for a later CPU run. That run waits for the job's dependency, blends shapes into a
 * scratch buffer, then tries the packed kernels before the general one. The job's reference count
 * decides when its block is freed. Animator requests follow a similar pattern: allocate, set the
 * output, run directly or as a scheduled job, and free afterwards when on demand.
 */
#include "Runtime/Meshes/Renderers/Skinning.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/Math/VertexKernels.h"
#include "Runtime/Meshes/BlendShape.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/JobBatchDispatcher.h"
#include "Runtime/Threads/JobSystem.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <new>

namespace skinning_detail
{
constexpr size_t kBlockAlignment = 64;

// Rounds the header up so that the matrices behind it start on a 64-byte boundary: a 200-byte
// SkinJob would take (200 + 63) & ~63 = 256 bytes.
constexpr size_t HeaderSize() { return (sizeof(SkinJob) + kBlockAlignment - 1) & ~(kBlockAlignment - 1); }
// Without bones there is still room for one matrix, the slot ExecuteSkinJob reads as the root
// transform of a boneless job.
constexpr size_t MatrixBytes(uint32_t boneCount) { return sizeof(Matrix4x4f) * (boneCount > 0 ? boneCount : 1); }

// Release callback set by DispatchSkinJob. It steps back from the request to the enclosing job, so
// it may only be given a request that is the gpuRequest member of a SkinJob.
void ReleaseGpuRequest(const SkinningRequest* request)
{
    // The request lives inside its job; the device is done with the matrices.
    const size_t offset = offsetof(SkinJob, gpuRequest);
    SkinJob* job = reinterpret_cast<SkinJob*>(const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(request)) - offset);
    ReleaseSkinJob(job);
}

// A cloth renderer without bones: its root's rotation and scale (no translation) applied to the
// copied positions.
void TransformPositions(const Matrix4x4f& m, const SkinJob& job)
{
    const uint8_t* src = job.source;
    uint8_t* dst = job.destination;
    for (uint32_t v = 0; v < job.vertexCount; ++v, src += job.sourceStride, dst += job.destinationStride)
    {
        // Each position goes through a local copy, so the input needs no float alignment and is
        // read in full before the output is written. Elements 12 to 14, the translation, are left
        // out. With 2 at elements 0, 5 and 10 and zeros elsewhere, (1, 2, 3) becomes (2, 4, 6).
        float p[3];
        std::memcpy(p, src, 12);
        const float out[3] = {
            m.m_Data[0] * p[0] + m.m_Data[4] * p[1] + m.m_Data[8] * p[2],
            m.m_Data[1] * p[0] + m.m_Data[5] * p[1] + m.m_Data[9] * p[2],
            m.m_Data[2] * p[0] + m.m_Data[6] * p[1] + m.m_Data[10] * p[2],
        };
        std::memcpy(dst, out, 12);
    }
}
} // namespace skinning_detail

SkinJob* AllocateSkinJob(uint32_t boneCount, uint32_t blendShapeCount)
{
    using namespace skinning_detail;
    const size_t size = HeaderSize() + MatrixBytes(boneCount) + sizeof(float) * blendShapeCount;
    uint8_t* block = static_cast<uint8_t*>(ORVEX_MALLOC_ALIGNED(kMemTempJobAlloc, size, kBlockAlignment));
    // Clears the matrices and weights too, which the constructor below doesn't reach. A boneless
    // job must therefore have its one matrix filled in before it runs: left at zero, it would
    // collapse every position to the origin.
    std::memset(block, 0, size);
    SkinJob* job = new (block) SkinJob();
    job->releaseAfterRun = true;
    job->skinMatrices = reinterpret_cast<Matrix4x4f*>(block + HeaderSize());
    if (blendShapeCount > 0)
        job->blendShapeWeights = reinterpret_cast<float*>(block + HeaderSize() + MatrixBytes(boneCount));
    return job;
}

float* GetSkinJobWeightStorage(SkinJob& job)
{
    // The storage the allocation set up; the job owns it, the pointer is const for the readers.
    return const_cast<float*>(job.blendShapeWeights);
}

void RetainSkinJob(SkinJob* job)
{
    job->referenceCount.fetch_add(1, std::memory_order_acq_rel);
}

void ReleaseSkinJob(SkinJob* job)
{
    // fetch_sub returns the count before the subtraction, so 1 marks the last reference. With two
    // holders, the first release sees 2 and returns, and the second sees 1 and goes on to the
    // cleanup.
    if (job == nullptr || job->referenceCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    std::atomic_thread_fence(std::memory_order_seq_cst);
    // An animator job may still be writing the matrices inside the block.
    if (job->dependency.HasFence())
        SyncFence(job->dependency);
    if (job->sharedMeshData != nullptr)
        job->sharedMeshData->Release();
    // The job was built by placement new at the start of its block, so its destructor is called by
    // hand, and freeing the job's address also frees the matrices and weights.
    job->~SkinJob();
    ORVEX_FREE(kMemTempJobAlloc, job);
}

// Takes the source separately from the job because the vertices may come from the blend shape
// scratch buffer instead of job.source. Returning false leaves the destination untouched, so the
// caller can still try the general kernel.
bool SkinPackedVertices(const SkinJob& job, const uint8_t* source)
{
    if (job.hasTangents && !job.hasNormals)
        return false;
    // Position, normal and tangent give 12 + 12 + 16 = 40 bytes, which puts normals at offset 12
    // and tangents at 24, the offsets checked below.
    const uint32_t packed = 12u + (job.hasNormals ? 12u : 0u) + (job.hasTangents ? 16u : 0u);
    // The kernels step by the packed size: any other layout goes to the general kernel.
    if (job.sourceStride != packed || job.destinationStride != packed || (job.hasNormals && job.normalOffset != 12) ||
        (job.hasTangents && job.tangentOffset != 24))
        return false;
    const Matrix4x4f* m = job.skinMatrices;
    const uint8_t* end = source + size_t(packed) * job.vertexCount;
    void* d = job.destination;
    // Picks the kernel variant: 0 for positions only, 1 with normals, 2 with normals and tangents.
    const int kind = job.hasTangents ? 2 : (job.hasNormals ? 1 : 0);
    switch (job.bonesPerVertex)
    {
    case 1:
    {
        // With one bone per vertex the influences are read as plain int32_t values; the other
        // cases read a BoneInfluence structure.
        const int32_t* i = static_cast<const int32_t*>(job.boneInfluences);
        if (kind == 0) SkinVertices1BonePos(m, source, end, i, d);
        else if (kind == 1) SkinVertices1BonePosNormal(m, source, end, i, d);
        else SkinVertices1BonePosNormalTangent(m, source, end, i, d);
        return true;
    }
    case 2:
    {
        const BoneInfluence2* i = static_cast<const BoneInfluence2*>(job.boneInfluences);
        if (kind == 0) SkinVertices2BonesPos(m, source, end, i, d);
        else if (kind == 1) SkinVertices2BonesPosNormal(m, source, end, i, d);
        else SkinVertices2BonesPosNormalTangent(m, source, end, i, d);
        return true;
    }
    case 4:
    {
        const BoneInfluence4* i = static_cast<const BoneInfluence4*>(job.boneInfluences);
        if (kind == 0) SkinVertices4BonesPos(m, source, end, i, d);
        else if (kind == 1) SkinVertices4BonesPosNormal(m, source, end, i, d);
        else SkinVertices4BonesPosNormalTangent(m, source, end, i, d);
        return true;
    }
    default:
        return false;
    }
}

bool ExecuteSkinJob(SkinJob& job)
{
    using namespace skinning_detail;
    // The matrices may still be being written by the job behind this fence, so the wait comes
    // before anything reads them.
    if (job.dependency.HasFence())
        SyncFence(job.dependency);
    // With nowhere to write, the job counts as done, not failed.
    if (job.destination == nullptr)
        return true;
    const size_t bytes = size_t(job.vertexCount) * job.sourceStride;
    const bool bones = job.boneCount > 0;
    const bool shapes = job.blendShapeCount > 0 && job.blendShapeData != nullptr;
    if (!bones && !shapes)
    {
        // The whole vertices are copied first, so normals and other channels arrive unchanged; the
        // transform then overwrites only the 12 position bytes of each vertex.
        std::memcpy(job.destination, job.source, bytes);
        if (job.skinMatrices != nullptr)
            TransformPositions(*job.skinMatrices, job);
        return true;
    }
    // Checked before anything is written: a count no kernel handles leaves the output alone.
    if (bones && (!IsSupportedBonesPerVertex(job.bonesPerVertex) || job.boneInfluences == nullptr))
        return false;
    uint8_t* blended = nullptr;
    const uint8_t* source = job.source;
    if (shapes)
    {
        // Blending goes to a scratch buffer because the skinning kernels need the blended vertices
        // as their input. An empty mesh still asks for one byte.
        blended = static_cast<uint8_t*>(ORVEX_MALLOC(kMemTempJobAlloc, bytes > 0 ? bytes : 1));
        ApplyBlendShapes(job, blended);
        if (!bones)
        {
            std::memcpy(job.destination, blended, bytes);
            ORVEX_FREE(kMemTempJobAlloc, blended);
            return true;
        }
        source = blended;
    }
    bool done = SkinPackedVertices(job, source);
    if (!done)
    {
        SkinStridedLayout layout;
        layout.source = source;
        layout.destination = job.destination;
        layout.vertexCount = job.vertexCount;
        layout.sourceStride = job.sourceStride;
        layout.destinationStride = job.destinationStride;
        // An offset of -1 tells the general kernel that the channel is absent.
        layout.normalOffset = job.hasNormals ? static_cast<int32_t>(job.normalOffset) : -1;
        layout.tangentOffset = job.hasTangents ? static_cast<int32_t>(job.tangentOffset) : -1;
        done = SkinVerticesGeneral(job.bonesPerVertex, job.skinMatrices, job.boneInfluences, layout);
    }
    // Reached whether or not a kernel succeeded, so the scratch buffer is freed on both outcomes.
    if (blended != nullptr)
        ORVEX_FREE(kMemTempJobAlloc, blended);
    return done;
}

void RunSkinJob(void* userData)
{
    SkinJob* job = static_cast<SkinJob*>(userData);
    // Without a write target, the destination already set on the job stays in use.
    if (job->writeTargets.data[0] != nullptr)
        job->destination = static_cast<uint8_t*>(job->writeTargets.data[0]);
    ExecuteSkinJob(*job);
    // This may free the job, so nothing may touch it afterwards. With releaseAfterRun cleared, the
    // reference stays with whoever holds it.
    if (job->releaseAfterRun)
        ReleaseSkinJob(job);
}

bool DispatchSkinJob(const SkinDispatchTarget& target, SkinJob* job, bool lastInBatch, GfxDevice& device, AsyncWriteRecord& record)
{
    // A handle of 0 means no write is pending. An earlier write is ended before this dispatch uses
    // the same output again, and the zero keeps it from being ended twice.
    if (target.asyncWriteHandle != nullptr && *target.asyncWriteHandle != 0)
    {
        device.EndAsyncBufferWrite(*target.asyncWriteHandle);
        *target.asyncWriteHandle = 0;
    }
    Mesh& mesh = *target.mesh;
    if (job->onGpu)
    {
        // This extra reference belongs to the device, which gives it back through request.release.
        // A fresh job goes from 1 to 2 here, and the release below drops only the dispatch's own
        // reference, so the matrices outlive this call while the device needs them.
        RetainSkinJob(job);
        SkinningRequest& request = job->gpuRequest;
        request.bones = job->skinMatrices;
        request.boneCount = static_cast<int>(job->boneCount);
        request.fence = job->dependency;
        request.release = &skinning_detail::ReleaseGpuRequest;
        device.WriteSkinPoses(target.poseBuffer, request);
        const uint32_t channels = mesh.GetMeshData().m_VertexData.GetStream(0).channelMask;
        MeshBuffers buffers;
        if (mesh.GetMeshBuffers(buffers, channels) && buffers.streamCount > 0)
            device.SkinVerticesOnGPU(buffers.streams[0], job->gpuBoneInfluences, target.poseBuffer, target.output, static_cast<int>(job->vertexCount),
                                     job->bonesPerVertex, channels, lastInBatch);
        device.CountSkinnedMesh(static_cast<int>(job->vertexCount));
        ReleaseSkinJob(job);
        return false;
    }
    // The reference is held until ReleaseSkinJob drops it, so the mesh data stays available to a
    // run that happens after this function returns.
    job->sharedMeshData = mesh.AcquireSharedMeshData();
    record = AsyncWriteRecord();
    record.handle = device.CreateAsyncWriteHandle();
    record.userData = &job->writeTargets;
    record.buffer = target.output;
    record.offset = 0;
    record.size = target.output != nullptr ? static_cast<size_t>(target.output->m_Desc.size) : 0;
    // Stored with the renderer so that its next dispatch can end this write first.
    if (target.asyncWriteHandle != nullptr)
        *target.asyncWriteHandle = record.handle;
    return true;
}

// ---- Matrices from an animator's skeleton ------------------------------------------------------

namespace skinning_detail
{
// The request's block: the request, what a scheduled run calls, the label it was taken from,
// then the bone indices.
struct AnimatorSkinRequestBlock
{
    // Must stay the first member: BlockOf casts the request's address straight to the block.
    AnimatorSkinRequest request;
    // A job function receives a single pointer, so the callback travels inside the block.
    VudaravAnimation::SkinningCallback callback = nullptr;
    MemLabelIdentifier label;
};
constexpr size_t kRequestAlignment = 16;

AnimatorSkinRequestBlock& BlockOf(AnimatorSkinRequest* request)
{
    // The request is the block's first member.
    return *reinterpret_cast<AnimatorSkinRequestBlock*>(request);
}

void RunScheduledAnimatorSkinRequest(void* userData)
{
    AnimatorSkinRequest* request = static_cast<AnimatorSkinRequest*>(userData);
    RunAnimatorSkinRequest(request, BlockOf(request).callback);
}
} // namespace skinning_detail

AnimatorSkinRequest* AllocateAnimatorSkinRequest(const uint16_t* boneIndices, uint32_t count, MemLabelIdentifier label)
{
    using namespace skinning_detail;
    // Rounds up to a multiple of 16, so a 72-byte block would put the indices at offset 80.
    const size_t header = (sizeof(AnimatorSkinRequestBlock) + kRequestAlignment - 1) & ~(kRequestAlignment - 1);
    uint8_t* bytes = static_cast<uint8_t*>(ORVEX_MALLOC_ALIGNED(label, header + sizeof(uint16_t) * (count > 0 ? count : 1), kRequestAlignment));
    AnimatorSkinRequestBlock* block = new (bytes) AnimatorSkinRequestBlock();
    block->label = label;
    uint16_t* indices = reinterpret_cast<uint16_t*>(bytes + header);
    // With a count of 0 the source pointer is never read, so it may be null.
    if (count > 0)
        std::memcpy(indices, boneIndices, sizeof(uint16_t) * count);
    block->request.boneIndices = indices;
    block->request.boneCount = count;
    return &block->request;
}

void FreeAnimatorSkinRequest(AnimatorSkinRequest* request)
{
    using namespace skinning_detail;
    if (request == nullptr)
        return;
    if (request->sharedMeshData != nullptr)
        request->sharedMeshData->Release();
    AnimatorSkinRequestBlock& block = BlockOf(request);
    // Copied out first because the destructor ends the life of the block that holds it, and the
    // free needs the label the block was allocated under.
    const MemLabelIdentifier label = block.label;
    block.~AnimatorSkinRequestBlock();
    ORVEX_FREE(label, &block);
}

void SetSkinMatricesOutput(AnimatorSkinRequest& request, Matrix4x4f* out)
{
    // An address such as 0x1008 leaves a remainder of 8 and logs the error; null leaves 0 and
    // passes silently.
    if (reinterpret_cast<uintptr_t>(out) % 16 != 0)
        ErrorString("Skin matrices must be 16-byte aligned");
    request.output = out;
}

void RunAnimatorSkinRequest(AnimatorSkinRequest* request, VudaravAnimation::SkinningCallback callback)
{
    if (request == nullptr)
        return;
    // A null callback skips the matrix work, but an on-demand request is still freed below.
    if (callback != nullptr)
        callback(*request);
    // After this the caller's pointer is dangling. A request that isn't on demand stays alive and
    // must be freed with FreeAnimatorSkinRequest.
    if (request->onDemand)
        FreeAnimatorSkinRequest(request);
}

JobFence ScheduleAnimatorSkinRequest(AnimatorSkinRequest* request, VudaravAnimation::SkinningCallback callback, const JobFence& dependsOn,
                                     JobBatchDispatcher* jobGroup)
{
    using namespace skinning_detail;
    // Stored before scheduling, since a worker may start the job at once and reads the callback
    // from the block. The request must come from AllocateAnimatorSkinRequest, and null isn't
    // accepted here.
    BlockOf(request).callback = callback;
    JobFence fence;
    if (jobGroup != nullptr)
        jobGroup->ScheduleJob(fence, &RunScheduledAnimatorSkinRequest, request, dependsOn);
    else
        ScheduleJobDepends(fence, &RunScheduledAnimatorSkinRequest, request, dependsOn);
    return fence;
}
