// Fuzz target: the first byte picks the reader (bits 0-1: streamed, byte-swapped streamed,
// name-checked, byte-swapped name-checked) and what is read (bits 2-3: a ParticleSystem on a game
// object, a MinMaxCurve, a MinMaxGradient, a ParticleSystem again); the rest is the stored form.
// What was read is then used as a system would use it: a played system is simulated for a
// moment, a curve evaluated and its ranges found, a gradient evaluated and optimized.
#include "Runtime/ParticleSystem/ParticleSystem.h"

#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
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
} // namespace particlesystemfuzz

using namespace particlesystemfuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TypeTree* s_Tree = rendererfuzz::StartFuzzEngine<ParticleSystem>(&RegisterParticleSystemClasses);
    if (size < 1)
        return 0;
    const int reader = data[0] & 3;
    const int target = (data[0] >> 2) & 3;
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
    GameObject* go = CreateGameObject("particles", "Transform", nullptr);
    ParticleSystem* system = static_cast<ParticleSystem*>(AddComponent(*go, ParticleSystem::GetTypeStatic()));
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
