/*
 * Builds a camera's motion vector texture in two layers: a full-screen quad first writes the
 * motion caused by the camera, then selected opaque objects are drawn over it with their previous
 * matrices. The render loop picks the objects, copies what the jobs need into a shared loop
 * object, sorts the draws in a job and splits the sorted list into ranges for device jobs. Those
 * jobs share the loop read-only and each has its own scratch with a shader context copy. The
 * target must be bound, cleared and filled by the quad before the object draws, and the camera's
 * target is bound again before returning.
 */
#include "Runtime/RenderLoops/MotionVectorRenderLoop.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/CameraRenderTextures.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderStateRoutines.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/Lighting/RenderNodeQueue.h"
#include "Runtime/Meshes/Renderers/ImmediateDraws.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/RenderLoops/BatchRenderer.h"
#include "Runtime/RenderLoops/DeferredLighting.h"
#include "Runtime/RenderLoops/DeferredRenderLoop.h"
#include "Runtime/RenderLoops/ObjectShaderState.h"
#include "Runtime/RenderLoops/RenderJobDrawing.h"
#include "Runtime/RenderLoops/SortRenderPassData.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Passes/RuntimeShader.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Threads/JobSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

using namespace renderjob_detail;

namespace motionvectors_detail
{
constexpr int32_t kMotionVectorTextureType = 15;
constexpr int32_t kMotionVectorFormat = 13; // two half-float channels
// Lower bound on a job's share, so that short lists are not cut into many tiny jobs.
constexpr int32_t kMinDrawsPerJob = 128;

// Compares element by element with an absolute tolerance, not a relative one. A translation that
// changes by 0.000005 in a frame counts as still, one that changes by 0.00002 counts as moved.
bool NearlyEqual(const Matrix4x4f& a, const Matrix4x4f& b)
{
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a.m_Data[i] - b.m_Data[i]) > 1e-5f)
            return false;
    return true;
}

// Everything a job needs for one draw, resolved beforehand on the calling thread. The two
// view-projection matrices are the same for all draws of a render; previousWorld differs by
// object.
struct MotionDraw
{
    // Borrowed: it points either into the node's materials or at the loop's own material
    // reference.
    const SharedMaterialData* material;
    Shader* shader;
    int32_t pass;
    // Index into the loop's objects, not into the nodes; the node is reached through that object's
    // nodeIndex.
    uint32_t objectIndex;
    bool lastPositionData;
    bool forceNoMotion;
    Matrix4x4f previousViewProjection;
    Matrix4x4f previousWorld;
    Matrix4x4f nonJitteredViewProjection;
};

// Shared by the sort job and all draw jobs of one render. The draws refer to objects by index, so
// the objects array must not be reordered once draws have been built; sorting moves the draws
// alone.
class MotionVectorLoop : public ThreadSharedObject
{
public:
    // The constructor is private, so this is the way to make one. Returns null when the allocation
    // fails; the caller then skips the object draws and still returns the texture with the
    // camera's motion.
    static MotionVectorLoop* Create()
    {
        void* block = AllocateLabelled(sizeof(MotionVectorLoop), kMemTempJobAlloc, alignof(MotionVectorLoop), __FILE__, __LINE__);
        return block != nullptr ? new (block) MotionVectorLoop() : nullptr;
    }
    // Gives back the reference taken with AcquireSharedMaterialData. The null check covers a loop
    // destroyed before its material was set.
    ~MotionVectorLoop() override
    {
        if (material != nullptr)
            material->Release(kMemMaterial);
    }
    dynamic_array<RenderObjectData> objects{ kMemTempJobAlloc };
    dynamic_array<MotionDraw> draws{ kMemTempJobAlloc };
    const RenderNode* nodes = nullptr;
    SharedMaterialData* material = nullptr; // one reference

private:
    MotionVectorLoop() = default;
};

// One per draw job. The job draws through its own copy of the shader context, so parallel jobs do
// not write to a common one. The range is half open: first is drawn, end is not.
struct MotionVectorScratch : GfxDeviceAsyncCommandArgs
{
    RenderLoopContext* context = nullptr;
    GlobalShaderContext shaderContext;
    uint32_t first = 0, end = 0;
    // Balances the Retain made when the scratch was filled. Clearing the pointer makes a second
    // call do nothing.
    static void AfterRun(GfxDeviceAsyncCommandArgs* self)
    {
        MotionVectorScratch* scratch = static_cast<MotionVectorScratch*>(self);
        if (scratch->context != nullptr)
            scratch->context->Release();
        scratch->context = nullptr;
    }
};

// Orders the draws by layering, then queue, then coarse distance, with finer keys breaking ties.
// It reorders the draws in place, so no draw job may read them until it has finished.
struct MotionSortJob
{
    MotionVectorLoop* loop;
    static void Run(void* data)
    {
        MotionVectorLoop& loop = *static_cast<MotionSortJob*>(data)->loop;
        const RenderObjectData* objects = loop.objects.data();
        const RenderNode* nodes = loop.nodes;
        SortRenderPassData(loop.draws.begin(), loop.draws.end(), [objects, nodes](const MotionDraw& da, const MotionDraw& db) {
            const RenderObjectData& a = objects[da.objectIndex];
            const RenderObjectData& b = objects[db.objectIndex];
            if (a.layering != b.layering)
                return a.layering < b.layering;
            if (a.queue != b.queue)
                return a.queue < b.queue;
            // The top byte of a float holds its sign and the upper seven exponent bits, which
            // groups distances into coarse bands. 2.0 and 7.9 both give 0x40 and share a band,
            // while 8.0 gives 0x41 and sorts after them.
            uint32_t ba, bb;
            std::memcpy(&ba, &a.distance, 4);
            std::memcpy(&bb, &b.distance, 4);
            if ((ba >> 24) != (bb >> 24))
                return (ba >> 24) < (bb >> 24);
            // Inside a band, equal static batch words end up next to each other, the larger word
            // first. This ranks above the exact distance.
            if (a.staticBatchWord != b.staticBatchWord)
                return a.staticBatchWord > b.staticBatchWord;
            // The exact distance runs the other way from the bands: the larger value goes first.
            if (a.distance != b.distance)
                return a.distance > b.distance;
            const int16_t oa = nodes[a.nodeIndex].batchOrder, ob = nodes[b.nodeIndex].batchOrder;
            if (oa != ob)
                return oa > ob;
            // An object is selected at most once, so this last key never ties and the order comes
            // out the same whatever the sorting algorithm does with equal elements.
            return da.objectIndex < db.objectIndex;
        });
    }
};

// Draws one range of the sorted list. Several of these may run at once over the same loop, hence
// the const access; what it changes belongs to its own scratch, device and batch.
void MotionJob(GfxDeviceAsyncCommandArgs* args, void* userData)
{
    MotionVectorScratch& scratch = *static_cast<MotionVectorScratch*>(args);
    const MotionVectorLoop& loop = *static_cast<const MotionVectorLoop*>(userData);
    GfxDevice& device = *scratch.device;
    static const FastPropertyName hasLast("_HasLastPositionData"), forceNone("_ForceNoMotion"), bias("_MotionVectorDepthBias"), nonJittered("_NonJitteredVP"),
        previousVP("_PreviousVP"), previousM("_PreviousM");
    BatchRenderer batch(device, loop.nodes, false, false, false, &scratch.shaderContext);
    for (uint32_t i = scratch.first; i < scratch.end; ++i)
    {
        const MotionDraw& draw = loop.draws[i];
        const RenderObjectData& object = loop.objects[draw.objectIndex];
        const RenderNode& node = loop.nodes[object.nodeIndex];
        // Draws still held by the batch belong to the previous object, so they go out before the
        // fade and the transform sign change.
        batch.Flush();
        // A fading object draws its motion whole: only the direction of the fade picks the variant.
        SetLodFadeDirect(device, scratch.shaderContext, node.lodFade < 0.0f ? -1.0f : (node.lodFade > 0.0f ? 1.0f : 0.0f));
        SetWorldTransformSign(device, (node.transformType & 4u) != 0);
        ShaderPropertySheet& sheet = batch.GetProperties();
        sheet.SetFloat(hasLast, draw.lastPositionData ? 1.0f : 0.0f);
        sheet.SetFloat(forceNone, draw.forceNoMotion ? 1.0f : 0.0f);
        sheet.SetFloat(bias, -0.001f);
        sheet.SetMatrix(nonJittered, draw.nonJitteredViewProjection);
        sheet.SetMatrix(previousVP, draw.previousViewProjection);
        sheet.SetMatrix(previousM, draw.previousWorld);
        const ShaderLab::RuntimeShader* runtime = draw.shader != nullptr ? draw.shader->GetRuntimeShader() : nullptr;
        const ShaderLab::SubShader* sub = runtime != nullptr ? runtime->GetActiveSubShader() : nullptr;
        // A draw without a usable pass or material is dropped by itself and the rest of the range
        // goes on. Its properties do no harm, since the next draw sets all six again.
        if (sub == nullptr || draw.pass < 0 || draw.pass >= sub->GetPassCount() || draw.material == nullptr)
            continue;
        // Alone: each draw has its own matrices. A renderer that keeps last frame's positions draws
        // its own motion.
        const uint64_t subMesh = object.submesh | (draw.lastPositionData ? kRenderSingleSpecialDraw : 0u);
        batch.RenderSingle(scratch.shaderContext, *draw.material, draw.shader, *sub->GetPass(draw.pass), object.nodeIndex, subMesh);
    }
    batch.Flush();
}

// A function-local static, constructed on first use, so the slot persists from one render to the
// next.
PPtr<Material>& MotionMaterialSlot()
{
    static PPtr<Material> s_Slot;
    return s_Slot;
}
} // namespace motionvectors_detail

using namespace motionvectors_detail;

// Returns the index of the first motion vector pass in the active subshader, or -1 when there is
// none or when the shader, its runtime data or the subshader is null. The index is valid for that
// subshader alone.
int32_t FindMotionVectorPass(const Shader* shader)
{
    const ShaderLab::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    const ShaderLab::SubShader* sub = runtime != nullptr ? runtime->GetActiveSubShader() : nullptr;
    if (sub == nullptr)
        return -1;
    for (int32_t p = 0; p < sub->GetPassCount(); ++p)
        if (sub->GetPass(p)->state.passType == kPassMotionVectors)
            return p;
    return -1;
}

// The gate for the whole path. It also answers for null graphics settings, which is why the render
// loop can use the settings afterwards without a check of its own.
bool IsMotionVectorShaderUsable()
{
    const GraphicsSettings* settings = GetGraphicsSettings();
    if (settings == nullptr)
        return false;
    const BuiltinShaderSettings& record = settings->GetBuiltinShaderSettings(kBuiltinShaderMotionVectors);
    const Shader* shader = PPtr<Shader>::Dereference(record.m_Shader.GetInstanceID());
    // The vectors go into a two-half-float render texture: a device that cannot render one
    // draws none.
    return record.m_Mode != 0 && shader != nullptr && shader->IsSupported() && GetGraphicsCapabilities().renderTextureFormatSupported[kMotionVectorFormat];
}

// Fills out with the objects that need a draw of their own, in ascending object index. Earlier
// contents of out are discarded. Objects left out keep the motion the full-screen quad wrote for
// them.
void SelectMotionVectorObjects(const dynamic_array<RenderObjectData>& objects, const RenderNode* nodes, dynamic_array<MotionVectorSelection>& out)
{
    out.clear();
    for (uint32_t i = 0; i < objects.size(); ++i)
    {
        const RenderObjectData& object = objects[i];
        const RenderNode& node = nodes[object.nodeIndex];
        const uint32_t mode = (node.data.flags & kRendererMotionVectorMask) >> kRendererMotionVectorShift;
        if (mode == kMotionVectorCamera)
            continue;
        const bool last = (node.data.flags & kRendererHasLastPositionData) != 0;
        const bool own = FindMotionVectorPass(object.shader) >= 0;
        // An object is skipped here when nothing sets it apart from the camera's motion: no kept
        // positions, no pass of its own, no forced zero and a matrix that has not changed.
        // Force-none objects are kept even when still, because they must overwrite the quad's
        // motion.
        if (!last && !own && mode != kMotionVectorForceNone && NearlyEqual(node.worldMatrix, node.previousWorldMatrix))
            continue;
        out.push_back(MotionVectorSelection{ i, own, mode == kMotionVectorForceNone, last });
    }
}

// Returns null, with the device's target untouched, when a precondition fails or no texture can be
// had. Otherwise it returns the filled texture and leaves the camera's target bound.
RenderTexture* DoMotionVectorRenderLoop(RenderLoopContext& context)
{
    if (context.m_Camera == nullptr || context.m_Queue == nullptr || !IsGfxDeviceCreated())
        return nullptr;
    Camera& camera = *context.m_Camera;
    const int32_t mode = camera.GetDepthTextureMode();
    // Both bits are required: a camera that asks for motion vectors without depth gets no texture.
    if ((mode & kDepthTextureDepth) == 0 || (mode & kDepthTextureMotionVectors) == 0 || !IsMotionVectorShaderUsable())
        return nullptr;
    GraphicsSettings* settings = GetGraphicsSettings();
    Material* material = settings->GetBuiltinShaderSettings(kBuiltinShaderMotionVectors).CreateMaterial(MotionMaterialSlot(), 3);
    CameraStackRenderingState* stack = GetCameraManager().GetCurrentStack();
    if (material == nullptr || stack == nullptr)
        return nullptr;
    const int32_t motionPass = FindMotionVectorPass(material->GetShader());
    if (motionPass < 0)
        return nullptr;
    GfxDevice& device = *GetMainGfxDevice();

    const Matrix4x4f previousViewProjection = camera.GetPreviousViewProjectionMatrix();
    // The projection without jitter is used so that the jitter itself does not show up as motion.
    // It is converted to the device's conventions before the view matrix is multiplied in.
    Matrix4x4f projection = camera.GetNonJitteredProjectionMatrix();
    device.MakeDeviceProjectionMatrix(projection, GetGraphicsCapabilities().usesOpenGLClipSpace, device.GetInvertProjectionMatrix());
    const Matrix4x4f nonJittered = projection * camera.GetWorldToCameraMatrix();

    // Target: a single-sampled camera texture lends its size and depth; else the camera's pixel
    // size with a depth buffer of its own.
    RenderTexture* cameraTarget = dynamic_pptr_cast<RenderTexture>(camera.GetCurrentTargetTexture());
    // Decides the quad's pass, the size, the depth and the clear together. A camera texture with
    // anti-aliasing 1 lends its depth: pass 1, no depth bits, clear mask 1. With anti-aliasing 4,
    // or no texture at all, it is pass 2, 24 depth bits and mask 3.
    const bool shareDepth = cameraTarget != nullptr && cameraTarget->GetAntiAliasing() < 2;
    const int32_t cameraPass = shareDepth ? 1 : 2;
    const Rectf pixels = camera.GetPixelRect();
    const int32_t width = shareDepth ? cameraTarget->GetDataWidth() : static_cast<int32_t>(pixels.width);
    const int32_t height = shareDepth ? cameraTarget->GetDataHeight() : static_cast<int32_t>(pixels.height);
    RenderTexture* texture = GetTemporaryBuiltinRenderTexture(*stack, kMotionVectorTextureType, width, height, shareDepth ? 0 : 24, kMotionVectorFormat, 0, 1, 0);
    if (texture == nullptr)
        return nullptr;
    RenderTexture::EnsureCreated(texture);
    RenderSurfaceBase* colour = texture->GetColorSurface();
    RenderSurfaceBase* depth = camera.GetRendersIntoExplicitTargetBuffers() ? camera.GetTargetDepthBuffer()
                               : shareDepth                                 ? cameraTarget->GetDepthSurface()
                                                                            : texture->GetDepthSurface();
    deferredpath::BindSurfaces(device, 1, &colour, depth, 0, width, height);
    const float clear[4] = { 0, 0, 0, 0 };
    device.Clear(shareDepth ? 1u : 3u, clear, 1.0f, 0);

    GlobalShaderContext& shaderContext = GetGlobalShaderContext();
    static const FastPropertyName previousVP("_PreviousVP"), nonJitteredVP("_NonJitteredVP");
    {
        // Keeps the quad's orthographic matrices inside this block. If SetPass fails, the quad is
        // skipped and the target keeps its cleared zeros, meaning no motion.
        GfxDeviceMatrixScope scope(device);
        LoadOrthoMatrices(device, 0.0f, camera.GetProjectionFar());
        material->SetMatrix(previousVP, previousViewProjection);
        material->SetMatrix(nonJitteredVP, nonJittered);
        if (material->SetPass(cameraPass, shaderContext, material->GetShader()->GetRuntimeShader()->activeSubShader) >= 0)
            DrawLightQuad(device, camera, Rectf(0, 0, static_cast<float>(width), static_cast<float>(height)), camera.GetProjectionNear());
    }

    MotionVectorLoop* loop = MotionVectorLoop::Create();
    if (loop != nullptr)
    {
        // The list is copied so that the jobs do not depend on the context's own array; the nodes
        // are merely borrowed from the queue. Selection runs on this copy, so its indices match
        // what the jobs look up.
        loop->objects.assign(context.m_Opaque.begin(), context.m_Opaque.end());
        loop->nodes = context.m_Queue->GetNodes();
        loop->material = material->AcquireSharedMaterialData();
        dynamic_array<MotionVectorSelection> selected(kMemTempJobAlloc);
        SelectMotionVectorObjects(loop->objects, loop->nodes, selected);
        loop->draws.reserve(selected.size());
        for (const MotionVectorSelection& s : selected)
        {
            const RenderObjectData& object = loop->objects[s.objectIndex];
            const RenderNode& node = loop->nodes[object.nodeIndex];
            MotionDraw draw;
            // An object with its own pass uses its own material, shader and pass index; the rest
            // fall back together on the motion material. The three must come from the same source,
            // because the pass index means nothing in another shader.
            draw.material = s.ownPass ? node.materials[object.materialIndex].shared : loop->material;
            draw.shader = s.ownPass ? object.shader : material->GetShader();
            draw.pass = s.ownPass ? FindMotionVectorPass(object.shader) : motionPass;
            draw.objectIndex = s.objectIndex;
            draw.lastPositionData = s.lastPositionData;
            draw.forceNoMotion = s.forceNoMotion;
            draw.previousViewProjection = previousViewProjection;
            draw.previousWorld = node.previousWorldMatrix;
            draw.nonJitteredViewProjection = nonJittered;
            loop->draws.push_back(draw);
        }
        // Lives on this stack frame while the job may still be using it, so the fence has to be
        // completed before the block ends.
        MotionSortJob sort{ loop };
        JobFence sorted;
        if (HasJobQueue())
            ScheduleJob(sorted, &MotionSortJob::Run, &sort);
        else
            MotionSortJob::Run(&sort);
        // Sorting does not change the number of draws, so the count can be read before the sort is
        // done.
        const int32_t drawCount = static_cast<int32_t>(loop->draws.size());
        const int32_t workers = std::max(HasJobQueue() ? GetJobWorkerCount() : 1, 1);
        // With 1000 draws and 4 workers a job takes max(128, 251) = 251 draws, which makes 4 jobs,
        // the last covering 753 to 1000. With 300 draws and 8 workers the minimum of 128 wins and
        // makes 3 jobs. No draws make no jobs.
        const int32_t perJob = std::max(kMinDrawsPerJob, drawCount / workers + 1);
        const int32_t jobCount = drawCount == 0 ? 0 : (drawCount + perJob - 1) / perJob;
        std::vector<MotionVectorScratch*> scratches(static_cast<size_t>(jobCount));
        std::vector<GfxDeviceAsyncCommandArgs*> args(static_cast<size_t>(jobCount));
        for (int32_t j = 0; j < jobCount; ++j)
        {
            MotionVectorScratch* s = ORVEX_NEW(MotionVectorScratch, kMemTempJobAlloc)();
            shaderContext.CopyTo(s->shaderContext);
            // One reference per scratch, given back by AfterRun.
            context.Retain();
            s->context = &context;
            s->first = static_cast<uint32_t>(std::min(drawCount, j * perJob));
            s->end = static_cast<uint32_t>(std::min(drawCount, (j + 1) * perJob));
            s->release = &MotionVectorScratch::AfterRun;
            scratches[static_cast<size_t>(j)] = s;
            args[static_cast<size_t>(j)] = s;
        }
        // Set after the quad's matrix scope has closed, so the objects are drawn with the camera's
        // view.
        device.SetViewMatrix(camera.GetWorldToCameraMatrix());
        if (jobCount > 0)
            device.ExecuteAsync(jobCount, &MotionJob, args.data(), loop, sorted);
        CompleteJobFence(sorted);
        for (MotionVectorScratch* s : scratches)
            ORVEX_DELETE(s, kMemTempJobAlloc);
        // The jobs read the loop through a plain pointer, so its release goes through the device
        // instead of happening directly here.
        device.ReleaseRenderLoopArgument(loop);
    }

    // Back to the camera's target.
    if (camera.GetRendersIntoExplicitTargetBuffers())
    {
        RenderSurfaceBase* previous = camera.GetTargetColorBuffer(0);
        int32_t w = 0, h = 0;
        deferredpath::CameraTargetSize(camera, device, w, h);
        deferredpath::BindSurfaces(device, 1, &previous, depth, 0, w, h);
    }
    else
        ActivateCameraTarget(camera);
    // Reached on success alone: after a null return, whatever was set under this name before stays
    // in place.
    shaderContext.properties.SetTexture(FastPropertyName::IndexOf("_CameraMotionVectorsTexture"), texture);
    return texture;
}
