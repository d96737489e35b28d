// Fuzz target: the first byte picks the reader (streamed, byte-swapped streamed, name-checked,
// byte-swapped name-checked), the rest is read as a stored SkinnedMeshRenderer on a game object
// beside a skinned mesh of three bones and two blend shapes; then the renderer is used as
// loading and a frame would (awake, blend-shape weights, bounds, one skin job run on the CPU,
// a node queued and released) over a device whose buffers are memory.
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Testing/CountingGfxDevice.h"
#include "Runtime/Meshes/Renderers/MeshRendererFuzzSupport.h"
#include "Runtime/Meshes/Renderers/Skinning.h"

#include <vector>

namespace skinnedfuzz
{
void RegisterClasses()
{
    meshrendererfuzz::RegisterClasses();
    RegisterSkinnedMeshRendererClass();
}

TypeTree* Start()
{
    AddLogListener(&meshrendererfuzz::Silence, nullptr);
    AddClassRegistrationFunction(&RegisterClasses);
    InitializeObjectModel();
    RegisterBuiltinConverters();
    static gfxtest::CountingGfxDevice device;
    SetMainGfxDevice(&device);
    return MakeDefaultsTypeTree(SkinnedMeshRenderer::GetTypeStatic());
}

// Three bones along x, a quad whose vertices each follow two of them, two one-frame shapes.
Mesh* MakeMesh()
{
    Mesh* mesh = Object::Produce<Mesh>();
    const Vector3f p[4] = { Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0), Vector3f(-1, 1, 0) };
    mesh->SetVertices(p, 4);
    const uint16_t indices[6] = { 0, 1, 2, 0, 2, 3 };
    mesh->SetSubMeshCount(1);
    mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
    BoneInfluence w[4];
    for (int v = 0; v < 4; ++v)
        w[v] = BoneInfluence{ { 0.5f, 0.5f, 0, 0 }, { v % 3, (v + 1) % 3, 0, 0 } };
    mesh->SetBoneWeights(w, 4);
    mesh->GetBindPosesForWrite().resize_initialized(3, Matrix4x4f::identity);
    BlendShapeData& shapes = mesh->GetBlendShapeDataForWrite();
    for (int s = 0; s < 2; ++s)
    {
        shapes.vertices.push_back(BlendShapeVertex{ Vector3f(0, 0, 1), Vector3f(0, 0, 0), Vector3f(0, 0, 0), uint32_t(s) });
        shapes.shapes.push_back(MeshBlendShape{ uint32_t(s), 1, false, false });
        MeshBlendShapeChannel channel;
        channel.frameIndex = s;
        channel.frameCount = 1;
        shapes.channels.push_back(channel);
        shapes.fullWeights.push_back(100.0f);
    }
    return mesh;
}
} // namespace skinnedfuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TypeTree* s_Tree = skinnedfuzz::Start();
    if (size < 1)
        return 0;
    Mesh* mesh = skinnedfuzz::MakeMesh();
    const int32_t meshID = mesh->GetInstanceID();
    GameObject* go = CreateGameObject("Fuzzed", "Transform", nullptr);
    SkinnedMeshRenderer* renderer = static_cast<SkinnedMeshRenderer*>(AddComponent(*go, SkinnedMeshRenderer::GetTypeStatic()));
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    ReadObjectWithFuzzedReaderOf4(*renderer, *s_Tree, bytes, data[0] % 4);
    // Whatever mesh the input named, the one made here is the one that exists.
    renderer->SetMesh(mesh);
    renderer->AwakeAfterLoad(0);
    for (uint32_t i = 0; i < 4; ++i)
    {
        renderer->GetBlendShapeWeight(i);
        renderer->SetBlendShapeWeight(i, renderer->GetBlendShapeWeight(i));
    }
    renderer->GetActualRootBone();
    renderer->UpdateTransformInfo();
    if (SkinJob* job = renderer->PrepareSkin(SkinnedMeshRenderer::kPrepareNoOutputBuffer))
    {
        std::vector<uint8_t> out(size_t(job->vertexCount) * job->destinationStride);
        job->destination = out.data();
        ExecuteSkinJob(*job);
        ReleaseSkinJob(job);
    }
    RenderNodeQueue queue(kMemDefault);
    BaseRenderer* list[] = { renderer };
    queue.AddVisibleRenderers(list, nullptr, 1);
    DestroyObjectHighLevel(go, true);
    if (Object* made = Object::IDToPointer(meshID))
        DestroyObjectHighLevel(made, true);
    return 0;
}
