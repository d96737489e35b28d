// Fuzz target: the first byte picks the reader (bits 0-1: streamed, byte-swapped streamed,
// name-checked, byte-swapped name-checked) and what is read (bits 2-5, modulo 9: a ParticleSystem
// on a game object, a MinMaxCurve, a MinMaxGradient, the system's ParticleSystemRenderer, then the
// legacy ellipsoid emitter, mesh emitter, animator, world collider and renderer of a legacy
// effect); the rest is the stored form. What was read is then used as a system would use it: a
// played system is simulated for a moment, a curve evaluated and its ranges found, a gradient
// evaluated and optimized, a renderer prepared for a camera with a few particles and its node
// drawn, a legacy effect stepped for a few frames.
#include "Runtime/ParticleSystem/ParticleSystem.h"

#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/GfxDevice/DrawBatching.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Lighting/RenderNodeQueue.h"
#include "Runtime/ParticleSystem/Legacy/LegacyParticleRenderer.h"
#include "Runtime/ParticleSystem/Legacy/LegacyParticles.h"
#include "Runtime/ParticleSystem/ParticleGeometry.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystemRuntimeState.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"
#include "Runtime/Renderers/Testing/RendererFuzzSupport.h"
#include "Runtime/Serialize/Testing/ValueTransferTestSupport.h"

#include <vector>

namespace particlesystemfuzz
{
template<class T>
struct Holder
{
    T value;
    static const char* GetTypeString() { return "Holder"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value, "value");
    }
};

template<class T>
const TypeTree& TreeOf()
{
    static TypeTree* s_Tree = [] {
        TypeTree* tree = new TypeTree();
        Holder<T> holder;
        transfertest::GenerateTree(holder, *tree);
        return tree;
    }();
    return *s_Tree;
}

template<class T>
void ReadValue(Holder<T>& holder, const std::vector<uint8_t>& bytes, int reader)
{
    switch (reader)
    {
    case 0: transfertest::ReadStreamed<StreamedReadTransfer>(bytes, holder); break;
    case 1: transfertest::ReadStreamed<StreamedReadSwappedTransfer>(bytes, holder); break;
    default: transfertest::ReadSafe(TreeOf<T>(), bytes, holder, reader == 3 ? uint32_t(kByteSwapped) : 0u); break;
    }
}

void UseCurve(const MinMaxCurve& curve)
{
    const float t[4] = { 0.0f, 0.3f, 0.7f, 1.0f };
    const float r[4] = { 0.0f, 0.5f, 1.0f, 0.25f };
    float out[4];
    curve.Evaluate4(t, r, out);
    curve.FindValueRange();
    curve.FindIntegralRange();
    curve.FindDoubleIntegralRange();
    curve.SupportsPiecewiseForm();
}

void UseGradient(const MinMaxGradient& gradient)
{
    const float t[4] = { 0.0f, 0.3f, 0.7f, 1.0f };
    const float r[4] = { 0.0f, 0.5f, 1.0f, 0.25f };
    Color32 out[4];
    gradient.Evaluate4(t, r, out);
    OptimizedMinMaxGradient optimized;
    gradient.BuildOptimizedGradients(optimized);
}
// Reads the system's renderer and draws three particles with it.
void UseRenderer(ParticleSystem& system, dynamic_array<uint8_t>& bytes, const TypeTree& tree, int reader)
{
    ParticleSystemRenderer& renderer = *system.GetRenderer();
    ReadObjectWithFuzzedReaderOf4(renderer, tree, bytes, reader);
    renderer.CheckConsistency();
    renderer.AwakeAfterLoad(kActivateAwakeFromLoad);
    system.Stop(kParticleStopAndClear);
    ParticleStorage& storage = system.GetStorage();
    storage.Reserve(3);
    storage.Resize(3);
    for (size_t i = 0; i < 3; ++i)
    {
        storage.position[0][i] = static_cast<float>(i);
        storage.position[2][i] = -2.0f;
        storage.velocity[1][i] = 1.0f;
        storage.size[0][i] = 0.5f;
        storage.age[i] = 40.0f * static_cast<float>(i);
        storage.invStartLifetime[i] = 1.0f;
        storage.randomSeed[i] = static_cast<uint32_t>(i * 977);
    }
    Matrix4x4f view;
    view.SetIdentity();
    BaseRenderer* list[1] = { &renderer };
    ParticleSystemRenderer::PrepareParticleRenderers(list, 1, nullptr, view);
    RenderNodeQueue queue(kMemDefault);
    queue.AddVisibleRenderers(list, nullptr, 1);
    if (queue.GetNodeCount() == 1)
    {
        BatchRunContext context;
        context.device = GetMainGfxDevice();
        context.nodes = queue.GetNodes();
        queue.GetNodes()[0].drawCallback(context, 0, 0xFF, 0);
    }
    system.Clear();
}
// A legacy effect (an emitter of the kind, an animator, a world collider and a renderer) with
// one of its components read from the bytes, then stepped for three frames.
void UseLegacyEffect(int which, dynamic_array<uint8_t>& bytes, int reader)
{
    GameObject* go = CreateGameObject("legacy", "Transform", nullptr);
    const RuntimeTypeInfo* emitterType = which == 1 ? MeshParticleEmitter::GetTypeStatic() : EllipsoidParticleEmitter::GetTypeStatic();
    ParticleEmitter* emitter = static_cast<ParticleEmitter*>(AddComponent(*go, emitterType));
    Object* parts[5] = { emitter, emitter, AddComponent(*go, ParticleAnimator::GetTypeStatic()), AddComponent(*go, WorldParticleCollider::GetTypeStatic()),
                         AddComponent(*go, ParticleRenderer::GetTypeStatic()) };
    Object& read = *parts[which];
    static TypeTree* s_Trees[5] = {};
    if (s_Trees[which] == nullptr)
    {
        s_Trees[which] = new TypeTree();
        GenerateTypeTree(read, *s_Trees[which], 0);
    }
    ReadObjectWithFuzzedReaderOf4(read, *s_Trees[which], bytes, reader);
    read.CheckConsistency();
    read.AwakeAfterLoad(kActivateAwakeFromLoad);
    for (int frame = 0; frame < 3; ++frame)
        emitter->UpdateEmitter(0.05f);
    DestroyObjectHighLevel(go, true);
}
} // namespace particlesystemfuzz

using namespace particlesystemfuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TypeTree* s_Tree = rendererfuzz::StartFuzzEngine<ParticleSystem>(&RegisterParticleSystemClasses);
    rendererfuzz::ForgetRecordings();
    if (size < 1)
        return 0;
    const int reader = data[0] & 3;
    const int target = ((data[0] >> 2) & 15) % 9;
    if (target == 1 || target == 2)
    {
        const std::vector<uint8_t> bytes(data + 1, data + size);
        if (target == 1)
        {
            Holder<MinMaxCurve> holder;
            ReadValue(holder, bytes, reader);
            UseCurve(holder.value);
        }
        else
        {
            Holder<MinMaxGradient> holder;
            ReadValue(holder, bytes, reader);
            UseGradient(holder.value);
        }
        return 0;
    }
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    if (target >= 4)
    {
        UseLegacyEffect(target - 4, bytes, reader);
        return 0;
    }
    GameObject* go = CreateGameObject("particles", "Transform", nullptr);
    ParticleSystem* system = static_cast<ParticleSystem*>(AddComponent(*go, ParticleSystem::GetTypeStatic()));
    if (target == 3)
    {
        static TypeTree* s_RendererTree = [&] {
            TypeTree* tree = new TypeTree();
            GenerateTypeTree(*system->GetRenderer(), *tree, 0);
            return tree;
        }();
        UseRenderer(*system, bytes, *s_RendererTree, reader);
        DestroyObjectHighLevel(go, true);
        return 0;
    }
    ReadObjectWithFuzzedReaderOf4(*system, *s_Tree, bytes, reader);
    system->AwakeAfterLoad(kActivateAwakeFromLoad);
    system->Stop(kParticleStopAndClear);
    system->Play(true);
    system->Simulate(kParticleSimulateFixedStep, 0.05f);
    UseCurve(system->GetSettings().startDelay);
    system->IsAlive();
    DestroyObjectHighLevel(go, true);
    return 0;
}
