// Fuzz target: the first byte picks the reader (streamed, byte-swapped streamed, name-checked,
// byte-swapped name-checked), the rest is read as a stored LineRenderer on a game object; then
// the line is used as loading and a camera would: consistency, bounds, the geometry job of a
// camera render (with a second line of the same records), nodes queued and drawn one by one and
// batched.
#include "Runtime/Renderers/LineRenderer.h"

#include "Runtime/GfxDevice/DrawBatching.h"
#include "Runtime/Lighting/RenderNodeQueue.h"
#include "Runtime/Meshes/Renderers/LineRendererDrawCallbacks.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Renderers/Testing/RendererFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TypeTree* s_Tree = rendererfuzz::StartFuzzEngine<LineRenderer>(&RegisterLineRendererClasses);
    rendererfuzz::ForgetRecordings();
    if (size < 1)
        return 0;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    GameObject* go = CreateGameObject("line", "Transform", nullptr);
    LineRenderer* line = static_cast<LineRenderer*>(AddComponent(*go, LineRenderer::GetTypeStatic()));
    ReadObjectWithFuzzedReaderOf4(*line, *s_Tree, bytes, data[0] % 4);
    line->CheckConsistency();
    line->AwakeAfterLoad(0);
    line->UpdateBounds();

    GameObject* go2 = CreateGameObject("line", "Transform", nullptr);
    LineRenderer* second = static_cast<LineRenderer*>(AddComponent(*go2, LineRenderer::GetTypeStatic()));
    second->SetPositions(line->GetPositions().data(), line->GetPositions().size());
    {
        Matrix4x4f view;
        view.SetIdentity();
        view.Get(2, 3) = 10.0f;
        BaseRenderer* list[2] = { line, second };
        LineRenderer::PrepareGeometryJobs(list, 2, nullptr, view);
        RenderNodeQueue queue(kMemDefault);
        queue.AddVisibleRenderers(list, nullptr, 2);
        BatchRunContext context;
        context.device = &rendererfuzz::FuzzDevice();
        context.nodes = queue.GetNodes();
        for (size_t i = 0; i < queue.GetNodeCount(); ++i)
            DrawDynamicGeometryNode(context, static_cast<int>(i), kDynamicGeometryChannels, 0);
        const BatchPair pairs[2] = { { 0, 0 }, { 1, 0 } };
        BatchRun run;
        run.pairs = pairs;
        run.count = static_cast<int>(queue.GetNodeCount());
        DrawDynamicGeometryNodeBatch(context, run, kDynamicGeometryChannels);
    }
    DestroyObjectHighLevel(go, true);
    DestroyObjectHighLevel(go2, true);
    return 0;
}
