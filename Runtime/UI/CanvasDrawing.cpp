/*
 * Draws overlay canvases straight to the graphics device and hands camera and world canvases to
 * cameras as intermediate renderers that draw during the camera's own render. Both paths start
 * from a copy of the root canvas list, wait for a canvas's jobs before reading its batches, and
 * recurse into nested canvases at the places where the batch list marks them. Batch vertices are
 * placed by the root canvas's transform, also for nested canvases. The two paths share the global
 * GUI depth test property: overlay drawing sets it to always, emission sets it to less-equal.
 */
#include "Runtime/UI/CanvasDrawing.h"


#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Core/ReusedVector.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGeometry.h"

#include <vector>

namespace UI
{
namespace canvasdrawing_detail
{
constexpr uint32_t kClearStencilOnly = 4;

// Runs once per DrawOverlayCanvases call, before the first canvas drawn on the display.
void PrepareDevice(GfxDevice& device, int32_t display)
{
    const float clearColour[4] = { 0, 0, 0, 0 };
    device.Clear(kClearStencilOnly, clearColour, 1.0f, 0);
    int width = 0, height = 0;
    GetCanvasDisplaySize(display, width, height);
    RectInt viewport;
    viewport.width = width;
    viewport.height = height;
    device.SetViewport(viewport);
    int screenParams = -1;
    // The size check guards the divisions below. A 200 by 100 display yields (200, 100, 1.005,
    // 1.01).
    if (width > 0 && height > 0 && FindBuiltinVectorParam("_ScreenParams", &screenParams))
    {
        float* v = device.GetBuiltinParamValues().GetVector(screenParams);
        v[0] = static_cast<float>(width);
        v[1] = static_cast<float>(height);
        v[2] = 1.0f + 1.0f / static_cast<float>(width);
        v[3] = 1.0f + 1.0f / static_cast<float>(height);
    }
    SetGUIZTestMode(kGUIZTestAlways);
}

// Used by both DrawBatch and EmitBatch, so a sub-batch covers the same indices and vertices
// whether it is drawn as an overlay or through a camera.
DrawRange SubBatchRange(const CanvasSubBatch& sub)
{
    DrawRange range;
    range.topology = static_cast<PrimitiveTopology>(sub.topology);
    range.firstIndexByte = static_cast<int32_t>(sub.firstIndexByte);
    range.indexCount = static_cast<int32_t>(sub.indexCount);
    range.baseVertex = sub.baseVertex;
    range.firstVertex = static_cast<int32_t>(sub.firstVertex);
    range.vertexCount = static_cast<int32_t>(sub.vertexCount);
    return range;
}

// Stays empty and lives as long as the program, so EmissionRoots can return a reference even when
// there is no canvas manager.
const std::vector<Canvas*> s_NoRoots;

// The roots emission walks; it copies them (ReusedCopy): emission waits on jobs and must not
// see the list change under it.
const std::vector<Canvas*>& EmissionRoots()
{
    CanvasManager* manager = GetCanvasManagerPtr();
    return manager != nullptr ? manager->GetRootCanvases() : s_NoRoots;
}

// Turns one batch into a renderer owned by the camera's intermediate renderer list. Geometry comes
// from the canvas itself, while bounds and sort key come from its sorting canvas. Nothing is added
// when the bounds are empty or a buffer is missing. The caller must have synced the canvas's jobs.
void EmitBatch(Canvas& canvas, const CanvasBatch& batch, const Matrix4x4f& matrix, int32_t layer, Camera& camera, uint16_t order)
{
    // The bounds and the sorting of the canvas that sorts this one (itself when it overrides
    // sorting or is a root), so a nested canvas sorts with its parent.
    Canvas& sorting = const_cast<Canvas&>(canvas.GetSortingCanvas());
    const CanvasBounds& bounds = sorting.GetCanvasBounds();
    if (bounds.IsEmpty())
        return;
    CanvasBatchData& data = canvas.GetBatchData();
    if (data.vertexBuffer == nullptr || data.indexBuffer == nullptr)
        return;
    // AABB takes a centre and half extents: min (0, 0, 0) and max (4, 2, 0) give centre (2, 1, 0)
    // and extent (2, 1, 0). The box is in canvas space; the matrix passed along places it in the
    // world.
    const AABB box((bounds.min + bounds.max) * 0.5f, (bounds.max - bounds.min) * 0.5f);
    CanvasBatchIntermediateRenderer* renderer = CanvasBatchIntermediateRenderer::Create(
        canvas.GetAssetUsers(), data.vertexBuffer, data.vertexDeclaration, data.channelMask, data.vertexStride, data.indexBuffer, matrix,
        static_cast<int16_t>(order), box, batch.materialID, layer, 0, false, &camera.GetIntermediateRenderers());
    if (renderer == nullptr)
        return;
    renderer->SetSortKey(CanvasBatchSortKey(sorting.GetSortingLayerValue(), sorting.m_SortingOrder));
    for (int32_t i = 0; i < batch.subBatchCount; ++i)
    {
        const CanvasSubBatch& sub = data.subBatches[batch.firstSubBatch + i];
        renderer->AddSubBatch(SubBatchRange(sub), sub.sheet);
    }
}

// Gives null when the id no longer resolves or belongs to something other than a camera, and
// callers then skip it.
Camera* EmissionCamera(int32_t id) { return dynamic_pptr_cast<Camera>(Object::IDToPointer(id)); }
} // namespace canvasdrawing_detail

using namespace canvasdrawing_detail;

// The value is global and stays until the next call, so each path sets it before its own drawing
// or hand-over.
void SetGUIZTestMode(float mode)
{
    static const FastPropertyName name = FastPropertyName::IndexOf("orvex_GUIZTestMode");
    GetGlobalShaderContext().properties.SetFloat(name, mode);
}

// Includes the root's local-to-world matrix, which is why DrawCanvas can leave view and world at
// identity. On an 800 by 600 display, a vertex that the root places at (400, 300) lands in the
// middle of the screen.
Matrix4x4f CanvasOverlayProjection(Canvas& canvas)
{
    int width = 0, height = 0;
    GetCanvasDisplaySize(canvas.GetTargetDisplay(), width, height);
    Matrix4x4f ortho;
    ortho.SetOrtho(0, static_cast<float>(width), 0, static_cast<float>(height), -1000, 1000);
    const Transform* root = canvas.GetRootCanvas().GetTransformPtr();
    return root != nullptr ? ortho * root->GetLocalToWorldMatrix() : ortho;
}

void DrawOverlayCanvases(int32_t display)
{
    CanvasManager* manager = GetCanvasManagerPtr();
    GfxDevice* device = GetMainGfxDevice();
    if (manager == nullptr || device == nullptr)
        return;
    // A copy: drawing waits on jobs but must not see the list change under it.
    const ReusedCopy<Canvas*> roots(manager->GetRootCanvases());
    // Preparation waits for the first matching canvas, so a display without overlays leaves the
    // device and the depth test property untouched.
    bool prepared = false;
    for (Canvas* canvas : roots)
    {
        if (canvas->GetTargetDisplay() != display || canvas->GetRenderMode() != kRenderModeScreenSpaceOverlay)
            continue;
        if (!prepared)
            PrepareDevice(*device, display);
        prepared = true;
        DrawCanvas(*device, *canvas);
    }
}

void DrawCanvas(GfxDevice& device, Canvas& canvas)
{
    CanvasBatchData& data = canvas.GetBatchData();
    SyncCanvasJobs(data);
    const std::vector<Canvas*>& children = canvas.GetChildren();
    // Without batches there are no markers to place the children, so they are visited directly in
    // list order.
    if (data.batches.empty())
    {
        for (Canvas* child : children)
            DrawCanvas(device, *child);
        return;
    }
    // Each nested marker takes the next child. Batches [own, nested, own] draw the first own
    // batch, then the whole child, then the last own batch, which keeps the child between them.
    size_t nextChild = 0;
    Matrix4x4f identity;
    identity.SetIdentity();
    for (const CanvasBatch& batch : data.batches)
    {
        if (batch.nestedCanvas)
        {
            if (nextChild < children.size())
                DrawCanvas(device, *children[nextChild++]);
            continue;
        }
        // Set again for each batch because a nested canvas drawn in between leaves its own
        // matrices on the device.
        device.SetProjectionMatrix(CanvasOverlayProjection(canvas));
        device.SetViewMatrix(identity);
        device.SetWorldMatrix(identity);
        if (data.vertexBuffer != nullptr && data.indexBuffer != nullptr)
            DrawBatch(device, canvas, batch);
    }
}

// Expects synced jobs and non-null buffers, both ensured by DrawCanvas. A material that no longer
// resolves skips the batch.
void DrawBatch(GfxDevice& device, Canvas& canvas, const CanvasBatch& batch)
{
    Material* material = dynamic_pptr_cast<Material>(Object::IDToPointer(batch.materialID));
    if (material == nullptr)
        return;
    CanvasBatchData& data = canvas.GetBatchData();
    VertexDeclaration* declaration = data.vertexDeclaration;
    VertexStreamBinding stream;
    stream.buffer = data.vertexBuffer->GetBuffer();
    stream.stride = data.vertexStride;
    const int32_t passes = material->GetPassCount();
    // Passes are the outer loop: two passes over three sub-batches draw all three with the first
    // pass, then all three with the second.
    for (int32_t pass = 0; pass < passes; ++pass)
    {
        if (material->SetPass(pass, GetGlobalShaderContext(), 0) == -1)
            continue;
        for (int32_t i = 0; i < batch.subBatchCount; ++i)
        {
            const CanvasSubBatch& sub = data.subBatches[batch.firstSubBatch + i];
            if (sub.sheet != nullptr)
                device.SetShaderValuesByCopy(*sub.sheet);
            const DrawRange range = SubBatchRange(sub);
            device.DrawBuffers(data.indexBuffer->GetBuffer(), &stream, 1, &range, 1, declaration, data.channelMask);
        }
    }
}

// Packs layer and order so that plain unsigned comparison sorts by signed layer, then signed
// order. Flipping the top bit and adding 0x8000 move negative values below positive ones: (0, 0)
// gives low bits 0x80008000, (0, -3) gives 0x80007FFD and (-1, 32767) gives 0x7FFFFFFF. The order
// must lie within -32768 to 32767, or it spills into the layer bits.
uint64_t CanvasBatchSortKey(int32_t sortingLayerValue, int32_t sortingOrder)
{
    const uint32_t low = ((static_cast<uint32_t>(sortingLayerValue) << 16) ^ 0x80000000u) | static_cast<uint32_t>(sortingOrder + 0x8000);
    return 0xFFFFF00000000000ull | low;
}

// Mirrors DrawCanvas's walk but creates renderers instead of drawing. With explicitRender set, a
// disabled camera is served too.
void EmitCanvas(Canvas& canvas, Camera& camera, uint16_t& counter, bool explicitRender)
{
    CanvasBatchData& data = canvas.GetBatchData();
    SyncCanvasJobs(data);
    if (!explicitRender && !camera.GetEnabled())
        return;
    const std::vector<Canvas*>& children = canvas.GetChildren();
    if (data.batches.empty())
    {
        for (Canvas* child : children)
            EmitCanvas(*child, camera, counter, explicitRender);
        return;
    }
    const Transform* root = canvas.GetRootCanvas().GetTransformPtr();
    Matrix4x4f matrix;
    matrix.SetIdentity();
    if (root != nullptr)
        matrix = root->GetLocalToWorldMatrix();
    const GameObject* go = canvas.GetGameObjectPtr();
    const int32_t layer = go != nullptr ? static_cast<int32_t>(go->GetLayer()) : 0;
    size_t nextChild = 0;
    for (const CanvasBatch& batch : data.batches)
    {
        if (batch.nestedCanvas)
        {
            if (nextChild < children.size())
                EmitCanvas(*children[nextChild++], camera, counter, explicitRender);
            continue;
        }
        // Advances before EmitBatch, which may still skip the batch, so numbers can have gaps but
        // keep rising in drawing order, starting from 1.
        ++counter;
        EmitBatch(canvas, batch, matrix, layer, camera, counter);
    }
}

void EmitCanvasesToCameras(const std::vector<int32_t>& cameras)
{
    SetGUIZTestMode(kGUIZTestLessEqual);
    // One counter spans all canvases and cameras of the call. Two world canvases of one batch
    // each, sent to two enabled cameras, give the first camera 1 and 3 and the second 2 and 4.
    uint16_t counter = 0;
    for (Canvas* canvas : ReusedCopy<Canvas*>(EmissionRoots()))
    {
        const CanvasRenderMode mode = canvas->GetRenderMode();
        if (mode != kRenderModeScreenSpaceCamera && mode != kRenderModeWorldSpace)
            continue;
        for (int32_t id : cameras)
        {
            Camera* camera = EmissionCamera(id);
            // World canvases go to each listed camera, camera canvases only to the one their root
            // names.
            if (camera != nullptr && (mode == kRenderModeWorldSpace || camera == canvas->GetRootCamera()))
                EmitCanvas(*canvas, *camera, counter, false);
        }
    }
}

void EmitCanvasesToOffscreenCameras()
{
    // The ids are copied because emission waits on jobs, and the manager's list may change
    // meanwhile.
    const ReusedCopy<int32_t> cameras(GetCameraManager().GetOffscreenCameras());
    EmitCanvasesToCameras(cameras.Items());
}

void EmitCanvasesToOnscreenCameras()
{
    const ReusedCopy<int32_t> cameras(GetCameraManager().GetOnscreenCameras());
    EmitCanvasesToCameras(cameras.Items());
}

// Serves a camera rendered on its own, so it passes explicitRender as true and numbers its batches
// from 1 again.
void EmitCanvasesForCamera(Camera& camera)
{
    SetGUIZTestMode(kGUIZTestLessEqual);
    uint16_t counter = 0;
    for (Canvas* canvas : ReusedCopy<Canvas*>(EmissionRoots()))
    {
        const CanvasRenderMode mode = canvas->GetRenderMode();
        if (mode == kRenderModeWorldSpace || (mode == kRenderModeScreenSpaceCamera && canvas->GetRootCamera() == &camera))
            EmitCanvas(*canvas, camera, counter, true);
    }
}
} // namespace UI
