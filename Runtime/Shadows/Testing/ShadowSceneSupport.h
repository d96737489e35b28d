// A render-loop test scene with shadows on: quality settings with shadows to a chosen distance,
// graphics settings whose tiers allow cascades, and lights on their own game objects, all put
// back or destroyed with the scope. The camera looks along +z from (0, 0, -3).
#pragma once

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/RenderLoops/Testing/RenderLoopTestSupport.h"
#include "Runtime/Shadows/ShadowMaps.h"

#include <vector>

namespace shadowtest
{
class ShadowScene : public renderlooptest::Scene
{
public:
    ShadowScene() : m_PreviousQuality(GetGameManager(kQualitySettingsSlot)), m_PreviousGraphics(GetGameManager(kGraphicsSettingsSlot))
    {
        quality = shaders.Keep(Object::Produce<QualitySettings>());
        quality->ResetToDefaults();
        SetGameManager(kQualitySettingsSlot, quality);
        QualitySetting& level = Level();
        level.shadows = 2;
        level.shadowDistance = 50.0f;
        level.shadowCascades = 1;
        level.shadowProjection = 0;
        level.shadowNearPlaneOffset = 0.0f;
        graphics = shaders.Keep(Object::Produce<GraphicsSettings>());
        graphics->ResetToDefaults();
        for (int32_t tier = 0; tier < GraphicsSettings::kTierCount; ++tier)
        {
            graphics->GetTierSettingsForWrite(tier).useCascadedShadowMaps = true;
            graphics->GetTierSettingsForWrite(tier).renderingPath = kRenderPathForward; // vertex-lit cameras draw no shadows
        }
        SetGameManager(kGraphicsSettingsSlot, graphics);
    }
    ~ShadowScene()
    {
        for (auto it = m_Lights.rbegin(); it != m_Lights.rend(); ++it)
            if (Object* object = Object::IDToPointer(*it))
                DestroyObjectHighLevel(object, true);
        SetGameManager(kGraphicsSettingsSlot, m_PreviousGraphics);
        SetGameManager(kQualitySettingsSlot, m_PreviousQuality);
    }

    QualitySetting& Level() { return quality->m_QualitySettings[static_cast<size_t>(quality->m_CurrentQuality)]; }

    // A light with hard shadows; forward is where it shines (spot and directional).
    Light& AddLight(int32_t type, const Vector3f& position, const Vector3f& forward, float range = 20.0f, int32_t shadowType = 1)
    {
        GameObject* go = CreateGameObject("Light", "Transform", nullptr);
        m_Lights.push_back(go->GetInstanceID());
        go->GetTransform().SetPosition(position);
        go->GetTransform().SetRotation(LookRotation(forward));
        Light* light = static_cast<Light*>(AddComponent(*go, Light::GetTypeStatic()));
        SharedLightData& data = light->GetLightDataForWrite();
        data.m_Type = type;
        data.m_Range = range;
        data.m_SpotAngle = 60.0f;
        data.m_Shadows.m_Type = shadowType;
        light->OnTransformChanged();
        light->Precalc();
        return *light;
    }

    // The rotation taking +z to the direction (up +y, or +z when looking straight up or down).
    static Quaternionf LookRotation(const Vector3f& forward)
    {
        const Vector3f z = Normalize(forward);
        const Vector3f up = std::fabs(z.y) > 0.99f ? Vector3f(0, 0, 1) : Vector3f(0, 1, 0);
        const Vector3f x = Normalize(Cross(up, z));
        const Vector3f y = Cross(z, x);
        Matrix4x4f m;
        m.SetIdentity();
        for (int r = 0; r < 3; ++r)
        {
            m.Get(r, 0) = (&x.x)[r];
            m.Get(r, 1) = (&y.x)[r];
            m.Get(r, 2) = (&z.x)[r];
        }
        Quaternionf q;
        MatrixToQuaternion(m, q);
        return q;
    }

    QualitySettings* quality = nullptr;
    GraphicsSettings* graphics = nullptr;

private:
    Object* m_PreviousQuality;
    Object* m_PreviousGraphics;
    std::vector<int32_t> m_Lights;
};

// The record of the cull's active light of that type that casts (its shadow slot set), or null.
inline const ActiveLight* ShadowedRecord(const CullResults& results, int32_t type)
{
    for (const ActiveLight& record : results.activeLights.records)
        if (record.type == type && record.shadowSlot >= 0)
            return &record;
    return nullptr;
}
} // namespace shadowtest
