// The lights the solver bounces: each frame the realtime GI lights are hashed and compared with
// what the solver has; a new hash is sent, a vanished one removed, so a changed light leaves
// under its old hash and comes back under its new one.
#include "Runtime/GI/Enlighten/GILights.h"

#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"

#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/GI/Enlighten/GIEnvironment.h"
#include "Runtime/GI/Enlighten/MetaPass.h"
#include "Runtime/Lighting/ForwardLightSetup.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Renderers/LightmapSettings.h"

#include <algorithm>
#include <cmath>

// Turns light data into solver records and keeps the solver's set of lights in step with the
// scene. UpdateLights keys each collected light by a hash of its state and diffs the keys against
// m_Lights; a key that has gone is removed from the solver, and a new one is stored and passed to
// IssueLightUpdate, which chooses the record builder by light type. The key also serves as the
// light's GUID in the solver, so a removal needs nothing but the old key. The builders share the
// colour and cone helpers and one falloff table owned by the manager.
float GetSpotInnerAngle(const SharedLightData& light)
{
    if (light.m_Type != kLightSpot)
        return 0.0f;
    // Converts the full cone in degrees to half of it in radians: 90 gives pi/4, whose tangent is
    // 1, so the result is 2 atan(0.71875), about 1.246 radians against an outer angle of 1.571.
    const double half = static_cast<double>(light.m_SpotAngle) * 0.5 / 360.0 * 2.0 * 3.14159265358979323846;
    return static_cast<float>(2.0 * std::atan(0.71875 * std::tan(half)));
}

ColorRGBA GetLightGIColor(const SharedLightData& light)
{
    const GraphicsSettings* graphics = GetGraphicsSettings();
    const float bounce = light.m_BounceIntensity;
    // Null graphics settings take the gamma path below. The linear path reads m_FinalColor alone,
    // so intensity is not multiplied in here.
    if (graphics != nullptr && graphics->m_LightsUseLinearIntensity)
        return ColorRGBA(light.m_FinalColor.r * bounce, light.m_FinalColor.g * bounce, light.m_FinalColor.b * bounce, light.m_FinalColor.a * bounce);
    // Scaling comes before the conversion because the curve is not linear: white at intensity 2
    // gives 2^2.2, about 4.59, not twice the converted white.
    const float scale = light.m_Intensity * bounce;
    return ColorRGBA(GammaToLinear(light.m_Color.r * scale), GammaToLinear(light.m_Color.g * scale), GammaToLinear(light.m_Color.b * scale),
                     light.m_Color.a * scale);
}

namespace gilights_detail
{
void Put4(float out[4], const Vector3f& v, float w) { out[0] = v.x, out[1] = v.y, out[2] = v.z, out[3] = w; }
void Put4(float out[4], const ColorRGBA& c) { out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a; }
} // namespace gilights_detail

using namespace gilights_detail;

Enlighten::DirectionalLight MakeDirectionalLightRecord(const Geo::GeoGuid& guid, const SharedLightData& light)
{
    Enlighten::DirectionalLight record{};
    record.m_Type = 2;
    // The fourth component is 0 for directions and 1 for positions in all three builders.
    Put4(record.m_Direction, light.GetForward(), 0.0f);
    Put4(record.m_Colour, GetLightGIColor(light));
    record.m_Reserved = -1;
    record.m_Guid = guid;
    record.m_Flags[0] = 1, record.m_Flags[1] = 1;
    record.m_Values[0] = 0, record.m_Values[1] = 1;
    return record;
}

Enlighten::PointLight MakePointLightRecord(const Geo::GeoGuid& guid, const SharedLightData& light, const Enlighten::LightFalloffTable* falloff)
{
    Enlighten::PointLight record{};
    record.m_Type = 1;
    Put4(record.m_Position, light.GetWorldPosition(), 1.0f);
    Put4(record.m_Colour, GetLightGIColor(light));
    record.m_Reserved = 0;
    record.m_Radius = light.m_Range;
    record.m_Falloff = falloff;
    record.m_Guid = guid;
    record.m_Flags[0] = 0, record.m_Flags[1] = 1;
    record.m_Values[0] = 0, record.m_Values[1] = 1;
    return record;
}

Enlighten::Spotlight MakeSpotlightRecord(const Geo::GeoGuid& guid, const SharedLightData& light, const Enlighten::LightFalloffTable* falloff)
{
    Enlighten::Spotlight record{};
    record.m_Type = 0;
    Put4(record.m_Position, light.GetWorldPosition(), 1.0f);
    Put4(record.m_Direction, light.GetForward(), 0.0f);
    Put4(record.m_Colour, GetLightGIColor(light));
    record.m_Reserved = 0;
    record.m_Radius = light.m_Range;
    record.m_OuterAngle = light.m_SpotAngle * 2.0f * 3.14159265f / 360.0f;
    record.m_InnerAngle = GetSpotInnerAngle(light);
    record.m_Falloff = falloff;
    record.m_Guid = guid;
    record.m_Flags[0] = 0, record.m_Flags[1] = 1;
    record.m_Values[0] = 0, record.m_Values[1] = 1;
    return record;
}

// Built on first use and then reused, so point and spot records all carry the same pointer and the
// table has to outlive them.
const Enlighten::LightFalloffTable* EnlightenRuntimeManager::GetFalloffTable()
{
    if (m_FalloffTable == nullptr)
    {
        static const float kDistances[13] = { 0.68138516f, 0.5345225f, 0.44320264f, 0.37796447f, 0.32732683f, 0.2857143f, 0.25f,
                                              0.2182179f,  0.18898223f, 0.1611646f, 0.13363062f, 0.10482848f, 0.071428575f };
        m_FalloffTable = new Enlighten::LightFalloffTable();
        m_FalloffTable->m_Values[0] = 0.0f;
        m_FalloffTable->m_Values[1] = 0.0f;
        // The attenuation takes a squared distance. Entries run from far to near: i = 6 is
        // distance 0.25, passes 0.0625 and fills slot 8. The last slot written is 14; slot 15
        // keeps its constructed value.
        for (int i = 0; i < 13; ++i)
            m_FalloffTable->m_Values[2 + i] = LightAttenuationWithFade(kDistances[i] * kDistances[i]);
    }
    return m_FalloffTable;
}

// Returns true only when a command was queued. UpdateLights ignores the result, so a light with
// zero bounce stays in m_Lights and is not seen as new again on the next frame.
bool EnlightenRuntimeManager::IssueLightUpdate(const Hash128Pair<uint64_t>& entry, const SharedLightData& light)
{
    if (m_UpdateManager == nullptr)
        return false;
    if (light.m_Type != kLightSpot && light.m_Type != kLightDirectional && light.m_Type != kLightPoint)
        return false;
    if (light.m_BounceIntensity == 0.0f)
        return false;
    const Geo::GeoGuid guid = ToGeoGuid(entry.key);
    if (light.m_Type == kLightDirectional)
        m_UpdateManager->EnqueueCommand(Enlighten::UpdateLightCommandGeneric<Enlighten::DirectionalLight>(MakeDirectionalLightRecord(guid, light)));
    else if (light.m_Type == kLightPoint)
        m_UpdateManager->EnqueueCommand(Enlighten::UpdateLightCommandGeneric<Enlighten::PointLight>(MakePointLightRecord(guid, light, GetFalloffTable())));
    else
        m_UpdateManager->EnqueueCommand(Enlighten::UpdateLightCommandGeneric<Enlighten::Spotlight>(MakeSpotlightRecord(guid, light, GetFalloffTable())));
    return true;
}

void EnlightenRuntimeManager::UpdateLights()
{
    dynamic_array<Light*> lights(kMemTempAlloc);
    // The mask is 0x10000 with realtime lightmaps enabled and 0 otherwise. A mask of 0 collects
    // nothing, so switching the setting off makes the diff remove every known light.
    CollectRealtimeGILights(lights, static_cast<uint32_t>(GetGISettings().m_EnableRealtimeLightmaps ? 1 : 0) << 16);
    Hash128Map<uint64_t> wanted(kMemTempAlloc);
    for (Light* light : lights)
    {
        Hash128 hash = ComputeLightHash(*light);
        const uint32_t mode = GetLightGIModeWord(light->GetLightData());
        // Chains the mode word onto the light's hash, so a change of mode alone also gives the
        // light a new key.
        SpookyHash128(&mode, sizeof(mode), hash);
        Hash128Pair<uint64_t>& entry = wanted.Add();
        entry.key = hash;
        // The cast to 32 bits stops a negative ID from sign-extending into the upper half: -2 is
        // stored as 0xFFFFFFFE and cast back to -2 for the lookup below.
        entry.value = static_cast<uint32_t>(light->GetInstanceID());
    }

    Hash128Diff<Hash128Pair<uint64_t>, Hash128Pair<uint64_t>> diff;
    if (CompareHash128Containers(m_Lights, wanted, diff) == 0)
        return;
    for (const Hash128Pair<uint64_t>& removed : diff.remove)
        if (m_UpdateManager != nullptr)
            m_UpdateManager->RemoveLight(ToGeoGuid(removed.key));
    if (!diff.remove.empty())
    {
        // All removed keys at once: positions ascending, then filled from the back, highest
        // first, so that no position still to be removed is moved. The positions of a frame's
        // few removals stay on the stack; a larger count takes a temporary block.
        constexpr size_t kStackPositions = 499;
        uint32_t onStack[kStackPositions];
        dynamic_array<uint32_t> onHeap(kMemTempAlloc);
        uint32_t* positions = onStack;
        if (diff.remove.size() > kStackPositions)
        {
            onHeap.resize_uninitialized(diff.remove.size());
            positions = onHeap.data();
        }
        size_t count = 0;
        for (const Hash128Pair<uint64_t>& removed : diff.remove)
        {
            Hash128Pair<uint64_t>* found = m_Lights.Find(removed.key);
            if (found != m_Lights.end())
                positions[count++] = static_cast<uint32_t>(found - m_Lights.begin());
        }
        std::sort(positions, positions + count);
        // With entries a b c d e and positions 1 and 4, erasing 4 first drops e, then d fills slot
        // 1. Starting at 1 would move e there and leave position 4 past the end.
        for (size_t i = count; i-- > 0;)
            m_Lights.EraseSwapAt(positions[i]);
    }
    for (const Hash128Pair<uint64_t>& added : diff.add)
    {
        m_Lights.Add(added);
        // The light is looked up again by instance ID; if none is found, the entry stays recorded
        // but nothing is sent.
        if (const Light* light = FindLoadedLight(static_cast<int32_t>(added.value)))
            IssueLightUpdate(added, light->GetLightData());
    }
    // Reached only when the diff is not empty, so an unchanged frame leaves both flags as they
    // were.
    m_LightsChanged[0] = m_LightsChanged[1] = true;
}
