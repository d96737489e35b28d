// Fuzz target: the first byte picks the reader (bits 0-1: streamed, byte-swapped streamed,
// name-checked, byte-swapped name-checked) and the object (bit 2: a Sprite, else a
// SpriteRenderer); the rest is read as that stored object. A read sprite is shown by three
// renderers (simple, sliced, tiled); a read renderer shows a quad sprite beside two others. The
// renderers are then queued as a camera would and their nodes batched, dynamically and one by
// one, on a recording device.
#include "Runtime/Renderers/Sprites/Sprite.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/DrawBatching.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Testing/DrawRecordingDevice.h"
#include "Runtime/Lighting/RenderNodeQueue.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/Renderers/Sprites/SpriteDrawing.h"
#include "Runtime/Renderers/Sprites/SpriteRenderer.h"
#include "Runtime/Serialize/Testing/FuzzReadSupport.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Textures.h"

#include <vector>

namespace spritefuzz
{
bool Silence(const LogEntry&, void*) { return false; }

// InitializeObjectModel comes after this has been handed over in the Engine constructor, so the
// list has to name each class family the target creates or reads, textures and sprites included.
void RegisterClasses()
{
    RegisterPlayerLoopClasses();
    RegisterTextureClasses();
    RegisterMeshClasses();
    RegisterRendererClasses();
    RegisterSpriteClasses();
}

// The state that outlives a single input: two type trees and the recording device. It is built
// once per process, so whatever an input leaves in the device is still there for the next one.
struct Engine
{
    TypeTree* spriteTree = nullptr;
    TypeTree* rendererTree = nullptr;
    gfxtest::DrawRecordingDevice* device = nullptr;

    Engine()
    {
        AddLogListener(&Silence, nullptr);
        AddClassRegistrationFunction(&RegisterClasses);
        InitializeObjectModel();
        RegisterBuiltinConverters();
        device = new gfxtest::DrawRecordingDevice();
        SetMainGfxDevice(device);
        spriteTree = MakeDefaultsTypeTree(Sprite::GetTypeStatic());
        rendererTree = MakeDefaultsTypeTree(SpriteRenderer::GetTypeStatic());
    }
};

// Puts all nodes of the queue into one run, one pair per node, and draws that run twice with
// different channel sets. The pairs vector has to live until both draws return, since the run just
// points into it.
void Draw(RenderNodeQueue& queue, gfxtest::DrawRecordingDevice& device, bool dynamic)
{
    std::vector<BatchPair> pairs;
    for (size_t i = 0; i < queue.GetNodeCount(); ++i)
        pairs.push_back(BatchPair{ static_cast<int32_t>(i), 0 });
    // A queue can end up without nodes, as the fill returns -1 for a renderer with no sprite or
    // with a submesh count other than one.
    if (pairs.empty())
        return;
    BatchRunContext context;
    context.device = &device;
    context.nodes = queue.GetNodes();
    BatchRun run;
    run.pairs = pairs.data();
    run.count = static_cast<int>(pairs.size());
    run.allowDynamicBatching = dynamic;
    const uint32_t channels = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
    DrawSpriteRenderNodeBatch(context, run, channels);
    // ResizeSpriteVertices gives a sprite mesh positions and texture coordinates alone, so this
    // second draw asks for normals and tangents that such a mesh does not hold.
    DrawSpriteRenderNodeBatch(context, run, channels | (1u << kShaderChannelNormal) | (1u << kShaderChannelTangent));
}
} // namespace spritefuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static spritefuzz::Engine* s_Engine = new spritefuzz::Engine();
    // The selector byte must exist before data[0] is read below. One byte is enough: the payload
    // is then empty and the read starts with no data.
    if (size < 1)
        return 0;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    // A first byte of 6 (binary 110) gives reader 2 and sets bit 2, so the rest is read into a
    // sprite.
    const int reader = data[0] & 3;
    const bool intoSprite = (data[0] & 4) != 0;

    Texture2D* texture = Object::Produce<Texture2D>();
    texture->InitTexture(64, 64, 4, 0);
    std::vector<Sprite*> sprites;
    for (int i = 0; i < 3; ++i)
    {
        Sprite* s = Object::Produce<Sprite>();
        // The sprites are complete before anything is read, so the fuzzed read overwrites a
        // working object instead of a blank one.
        s->Initialize(texture, Rectf(0, 0, 32, 32), Vector2f(0.5f, 0.5f), 0, 0, Vector4f(8, 8, 8, 8), false, 32, -1.0f, nullptr);
        sprites.push_back(s);
    }
    std::vector<GameObject*> objects;
    std::vector<SpriteRenderer*> renderers;
    for (int i = 0; i < 3; ++i)
    {
        GameObject* go = CreateGameObject("Fuzzed", "Transform", nullptr);
        objects.push_back(go);
        auto* r = static_cast<SpriteRenderer*>(AddComponent(*go, SpriteRenderer::GetTypeStatic()));
        r->SetSprite(sprites[static_cast<size_t>(i)]);
        renderers.push_back(r);
    }
    if (intoSprite)
    {
        ReadObjectWithFuzzedReaderOf4(*sprites[0], *s_Engine->spriteTree, bytes, reader);
        sprites[0]->AwakeAfterLoad(kDidLoadThreaded);
        for (size_t i = 0; i < renderers.size(); ++i)
        {
            // The loop index doubles as the draw mode, so the one sprite that was read goes
            // through modes 0, 1 and 2.
            renderers[i]->SetSprite(sprites[0]);
            renderers[i]->SetDrawMode(static_cast<int32_t>(i));
        }
        // The results of these queries are dropped; they are called to run over the data just
        // read.
        dynamic_array<Polygon2D> outlines;
        sprites[0]->GetPhysicsShapeOutlines(200, true, outlines, 0, 0.25f);
        sprites[0]->GetInnerUV();
        sprites[0]->GetOuterUV();
    }
    else
    {
        ReadObjectWithFuzzedReaderOf4(*renderers[0], *s_Engine->rendererTree, bytes, reader);
        renderers[0]->AwakeAfterLoad(kDidLoadThreaded);
    }
    {
        // The nodes hold references on mesh and buffer records, so the queue lives in its own
        // block, which ends before the objects are destroyed.
        RenderNodeQueue queue(kMemDefault);
        std::vector<BaseRenderer*> list(renderers.begin(), renderers.end());
        queue.AddVisibleRenderers(list.data(), nullptr, list.size());
        spritefuzz::Draw(queue, *s_Engine->device, true);
        spritefuzz::Draw(queue, *s_Engine->device, false);
    }
    // The device is shared by all inputs, so recordings kept here would pile up from one input to
    // the next.
    s_Engine->device->ForgetRecordings();
    // Users go before what they use: the objects with their renderers, then the sprites, then the
    // texture.
    for (GameObject* go : objects)
        DestroyObjectHighLevel(go, true);
    for (Sprite* s : sprites)
        DestroyObjectHighLevel(s, true);
    DestroyObjectHighLevel(texture, true);
    return 0;
}
