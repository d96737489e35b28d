// Fuzz target: the first byte picks the reader (streamed, byte-swapped streamed, name-checked,
// byte-swapped name-checked), the rest is read as a stored BillboardAsset; then three billboard
// renderers use it as a camera would: nodes queued, batched and their vertices written by the
// geometry jobs, and the asset's property sheet filled.
#include "Runtime/Renderers/BillboardRenderer.h"

#include "Runtime/GfxDevice/DrawBatching.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Lighting/RenderNodeQueue.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Renderers/Testing/RendererFuzzSupport.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Transform/Transform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TypeTree* s_Tree = rendererfuzz::StartFuzzEngine<BillboardAsset>(&RegisterBillboardClasses);
    rendererfuzz::ForgetRecordings();
    if (size < 1)
        return 0;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    BillboardAsset* asset = Object::Produce<BillboardAsset>();
    ReadObjectWithFuzzedReaderOf4(*asset, *s_Tree, bytes, data[0] % 4);
    asset->AwakeAfterLoad(0);
    Material* material = Material::CreateMaterial(nullptr, 0);
    asset->SetMaterialID(material->GetInstanceID());

    ShaderPropertySheet sheet(kMemTempAlloc);
    SetBillboardMaterialProperties(sheet, asset->GetData());
    asset->GetBounds();

    GameObject* objects[3];
    BaseRenderer* renderers[3];
    for (int i = 0; i < 3; ++i)
    {
        objects[i] = CreateGameObject("billboard", "Transform", nullptr);
        BillboardRenderer* r = static_cast<BillboardRenderer*>(AddComponent(*objects[i], BillboardRenderer::GetTypeStatic()));
        r->SetBillboard(asset);
        r->GetTransformPtr()->SetPosition(Vector3f(static_cast<float>(i), 0, 0));
        r->UpdateTransformState(1);
        renderers[i] = r;
    }
    {
        RenderNodeQueue queue(kMemDefault);
        queue.AddVisibleRenderers(renderers, nullptr, 3);
        BatchRunContext context;
        context.device = &rendererfuzz::FuzzDevice();
        context.nodes = queue.GetNodes();
        const BatchPair pairs[3] = { { 0, 0 }, { 1, 0 }, { 2, 0 } };
        BatchRun run;
        run.pairs = pairs;
        run.count = static_cast<int>(queue.GetNodeCount());
        DrawBillboardBatch(context, run, 0x19);
        if (queue.GetNodeCount() != 0)
            DrawBillboard(context, 0, 0x19, 0);
    }
    for (GameObject* go : objects)
        DestroyObjectHighLevel(go, true);
    DestroyObjectHighLevel(material, true);
    DestroyObjectHighLevel(asset, true);
    return 0;
}
