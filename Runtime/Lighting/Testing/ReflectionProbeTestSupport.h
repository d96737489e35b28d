// Helpers for the reflection probe tests: a scene of probes on their own game objects over a
// recording device that notes the cube faces drawn into, with quality and render settings of
// the test's own (realtime probes on, a chosen number of bounces); every object goes with the
// fixture, and the manager's pool and queues are left empty.
#pragma once

#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/Testing/BlitTestSupport.h"
#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/Lighting/ReflectionProbe.h"
#include "Runtime/Lighting/ReflectionProbeManager.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Shading/Testing/ShaderTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace probetest
{
// Notes the cube face of every target it is asked to apply (-1 for 2D targets).
class FaceRecordingDevice : public shadertest::ProgramDevice
{
public:
    FaceRecordingDevice() : ProgramDevice(kRendererNone) {}
    void ApplyRenderTargets(const RenderTargetBinding& binding) override
    {
        Count("ApplyRenderTargets");
        faces.push_back(binding.cubemapFace);
        lastColor = binding.colorCount > 0 ? binding.color[0] : nullptr;
    }
    // The first colour surface of the last targets applied.
    RenderSurfaceBase* lastColor = nullptr;
    // The faces drawn since the last call.
    std::vector<int32_t> TakeCubeFaces()
    {
        std::vector<int32_t> out;
        for (int32_t face : faces)
            if (face >= 0)
                out.push_back(face);
        faces.clear();
        return out;
    }
    std::vector<int32_t> faces;
};

class ProbeScene : public ::testing::Test
{
protected:
    void SetUp() override
    {
        environment.reset(new blittest::BlitEnvironment(device, objects));
        quality = objects.Keep(Object::Produce<QualitySettings>());
        quality->ResetToDefaults();
        for (QualitySetting& level : quality->m_QualitySettings)
            level.realtimeReflectionProbes = true;
        m_PreviousQuality = GetGameManager(kQualitySettingsSlot);
        SetGameManager(kQualitySettingsSlot, quality);
        settings = objects.Keep(Object::Produce<RenderSettings>());
        settings->ResetToDefaults();
        settings->m_ReflectionBounces = 1;
        m_PreviousSettings = GetGameManager(kRenderSettingsSlot);
        SetGameManager(kRenderSettingsSlot, settings);
        ASSERT_NE(GetReflectionProbeManager(), nullptr);
        manager = GetReflectionProbeManager();
    }
    void TearDown() override
    {
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            DestroyObjectHighLevel(*it, true);
        m_Made.clear();
        SetGlobalIlluminationSystemsUpToDateQuery(nullptr);
        manager->PurgeRenderTargets(true);
        SetGameManager(kRenderSettingsSlot, m_PreviousSettings);
        SetGameManager(kQualitySettingsSlot, m_PreviousQuality);
        environment.reset();
    }

    // A probe on its own active game object, configured before it joins the manager.
    template<class Configure>
    ReflectionProbe* AddProbe(const char* name, const Vector3f& position, Configure configure)
    {
        GameObject* go = CreateGameObject(name, "Transform", nullptr);
        m_Made.push_back(go);
        go->GetTransform().SetPosition(position);
        go->Deactivate(0);
        ReflectionProbe* probe = static_cast<ReflectionProbe*>(AddComponent(*go, ReflectionProbe::GetTypeStatic()));
        configure(*probe);
        go->Activate();
        return probe;
    }
    ReflectionProbe* AddProbe(const char* name, const Vector3f& position = Vector3f(0, 0, 0))
    {
        return AddProbe(name, position, [](ReflectionProbe&) {});
    }
    ReflectionProbe* AddRealtimeProbe(const char* name, int32_t refreshMode, int32_t timeSlicing)
    {
        return AddProbe(name, Vector3f(0, 0, 0), [&](ReflectionProbe& p) {
            p.m_Mode = ReflectionProbe::kModeRealtime;
            p.m_RefreshMode = refreshMode;
            p.m_TimeSlicingMode = timeSlicing;
            p.m_Resolution = 16;
            p.m_HDR = false;
        });
    }
    // One frame of the camera manager: the off-screen cameras, then the probes' step.
    void Frame() { GetCameraManager().RenderOffscreenCameras(); }

    FaceRecordingDevice device;
    shadertest::Objects objects;
    std::unique_ptr<blittest::BlitEnvironment> environment;
    QualitySettings* quality = nullptr;
    RenderSettings* settings = nullptr;
    ReflectionProbeManager* manager = nullptr;

private:
    std::vector<GameObject*> m_Made;
    Object* m_PreviousQuality = nullptr;
    Object* m_PreviousSettings = nullptr;
};
} // namespace probetest
