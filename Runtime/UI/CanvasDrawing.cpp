#include "Runtime/UI/CanvasDrawing.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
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

// The canvas layout's channels in the order the geometry copy writes them.
VertexDeclaration* CanvasDeclaration(GfxDevice& device, uint32_t channelMask)
{
    const uint8_t formats[kShaderChannelCount] = { kChannelFormatFloat, kChannelFormatFloat, kChannelFormatUNorm8, kChannelFormatFloat,
                                                   kChannelFormatFloat, kChannelFormatFloat, kChannelFormatFloat, kChannelFormatFloat };
    const uint8_t dimensions[kShaderChannelCount] = { 3, 3, 4, 2, 2, 2, 2, 4 };
    const uint8_t sizes[kShaderChannelCount] = { 12, 12, 4, 8, 8, 8, 8, 16 };
    VertexLayoutKey key = {};
    uint8_t offset = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if (!(channelMask & (1u << channel)))
            continue;
        key.channels[channel] = ChannelInfo{ 0, offset, formats[channel], dimensions[channel] };
        offset = static_cast<uint8_t>(offset + sizes[channel]);
    }
    return device.GetVertexDeclaration(key);
}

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
} // namespace canvasdrawing_detail

using namespace canvasdrawing_detail;

void SetGUIZTestMode(float mode)
{
    static const FastPropertyName name = FastPropertyName::IndexOf("orvex_GUIZTestMode");
    GetGlobalShaderContext().properties.SetFloat(name, mode);
}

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
    const std::vector<Canvas*> roots = manager->GetRootCanvases();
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
    if (data.batches.empty())
    {
        for (Canvas* child : children)
            DrawCanvas(device, *child);
        return;
    }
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
        device.SetProjectionMatrix(CanvasOverlayProjection(canvas));
        device.SetViewMatrix(identity);
        device.SetWorldMatrix(identity);
        if (data.vertexBuffer != nullptr && data.indexBuffer != nullptr)
            DrawBatch(device, canvas, batch);
    }
}

void DrawBatch(GfxDevice& device, Canvas& canvas, const CanvasBatch& batch)
{
    Material* material = dynamic_pptr_cast<Material>(Object::IDToPointer(batch.materialID));
    if (material == nullptr)
        return;
    CanvasBatchData& data = canvas.GetBatchData();
    VertexDeclaration* declaration = CanvasDeclaration(device, data.channelMask);
    VertexStreamBinding stream;
    stream.buffer = data.vertexBuffer->GetBuffer();
    stream.stride = data.vertexStride;
    const int32_t passes = material->GetPassCount();
    for (int32_t pass = 0; pass < passes; ++pass)
    {
        if (material->SetPass(pass, GetGlobalShaderContext(), 0) == -1)
            continue;
        for (int32_t i = 0; i < batch.subBatchCount; ++i)
        {
            const CanvasSubBatch& sub = data.subBatches[batch.firstSubBatch + i];
            if (sub.sheet != nullptr)
                device.SetShaderValuesByCopy(*sub.sheet);
            DrawRange range;
            range.topology = static_cast<PrimitiveTopology>(sub.topology);
            range.firstIndexByte = static_cast<int32_t>(sub.firstIndexByte);
            range.indexCount = static_cast<int32_t>(sub.indexCount);
            range.baseVertex = sub.baseVertex;
            range.firstVertex = static_cast<int32_t>(sub.firstVertex);
            range.vertexCount = static_cast<int32_t>(sub.vertexCount);
            device.DrawBuffers(data.indexBuffer->GetBuffer(), &stream, 1, &range, 1, declaration, data.channelMask);
        }
    }
}
} // namespace UI
