// Fuzz target: byte 0 picks the readers (bits 0-1 for the light probes, bits 2-3 for the
// lightmap settings: streamed, byte-swapped streamed, name-checked, byte-swapped name-checked),
// bytes 1-2 the length of the stored LightProbes that follow (little-endian), byte 3 the start
// cell of the walk; the rest is a stored LightmapSettings. The settings become the current
// manager with the probes, one walk runs from the start cell to the first probe (and through the
// job batches), and the settings are merged as an additive load and unloaded again.
#include "Runtime/Lighting/LightProbeInterpolation.h"

#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Renderers/Testing/RendererFuzzSupport.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TypeTree* s_ProbesTree = rendererfuzz::StartFuzzEngine<LightProbes>(&RegisterLightmapClasses);
    rendererfuzz::ForgetRecordings();
    static TypeTree* s_SettingsTree = MakeDefaultsTypeTree(LightmapSettings::GetTypeStatic());
    if (size < 4)
        return 0;
    const size_t probesSize = std::min<size_t>(size - 4, static_cast<size_t>(data[1]) | (static_cast<size_t>(data[2]) << 8));
    dynamic_array<uint8_t> probeBytes(kMemTempAlloc), settingsBytes(kMemTempAlloc);
    probeBytes.assign(data + 4, data + 4 + probesSize);
    settingsBytes.assign(data + 4 + probesSize, data + size);

    LightProbes* probes = Object::Produce<LightProbes>();
    ReadObjectWithFuzzedReaderOf4(*probes, *s_ProbesTree, probeBytes, data[0] & 3);
    probes->AwakeAfterLoad(0);
    LightmapSettings* loaded = Object::Produce<LightmapSettings>();
    loaded->ResetToDefaults();
    ReadObjectWithFuzzedReaderOf4(*loaded, *s_SettingsTree, settingsBytes, (data[0] >> 2) & 3);
    loaded->AwakeAfterLoad(0);
    loaded->SetLightProbesID(probes->GetInstanceID());

    LightmapSettings* current = Object::Produce<LightmapSettings>();
    current->ResetToDefaults();
    Object* saved = GetGameManager(kLightmapSettingsSlot);
    SetGameManager(kLightmapSettingsSlot, loaded);
    if (LightProbes* found = GetCurrentLightProbes())
    {
        const LightProbeData& probeData = found->GetData();
        const Vector3f target = probeData.GetProbeCount() != 0 ? probeData.m_Positions[0] : Vector3f(0.5f, 0.5f, 0.5f);
        LightProbeSample sample;
        if (InterpolateLightProbes(found, target, static_cast<int32_t>(data[3]) - 8, sample))
        {
            SphericalHarmonicsL2 sh;
            BlendLightProbeCoefficients(*found, sample, 1.0f, sh);
            float occlusion[4];
            BlendLightProbeOcclusion(*found, sample, occlusion);
        }
        const Vector3f points[3] = { target, Vector3f(-3, 2, 1), Vector3f(1e6f, -1e6f, 0) };
        LightProbeSample samples[3];
        InterpolateLightProbesInJobs(*found, points, 3, data[3], samples);
    }

    SetGameManager(kLightmapSettingsSlot, current);
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Add(loaded);
    LightmapSettings::OnSceneLoaded(7, queue, 1);
    LightmapSettings::OnSceneUnloaded(7);
    float decode[4];
    current->GetLightmapDecodeValues(decode);
    SetGameManager(kLightmapSettingsSlot, saved);

    DestroyObjectHighLevel(current, true);
    DestroyObjectHighLevel(loaded, true);
    DestroyObjectHighLevel(probes, true);
    return 0;
}
