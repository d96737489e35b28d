// Helpers for the lighting tests: a fixture that makes lights on their own game objects and
// destroys them after the test (the light list is process-wide), and a halo manager that
// records what the lights ask of it.
#pragma once

#include "Runtime/Lighting/Light.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace lighttest
{
class LightScene : public ::testing::Test
{
public:
    LightScene()
    {
        LogCapture quiet;
        EnsureObjectModel();
    }
    ~LightScene() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObjectHighLevel(*it, true);
    }
    void TestBody() override {}

    Light* AddLight(int32_t type, float intensity = 1.0f, const Vector3f& position = Vector3f(0, 0, 0),
                    const Quaternionf& rotation = Quaternionf(0, 0, 0, 1))
    {
        GameObject* go = CreateGameObject("light", "Transform", nullptr);
        m_Objects.push_back(go);
        go->GetTransform().SetPosition(position);
        go->GetTransform().SetRotation(rotation);
        Light* light = static_cast<Light*>(AddComponent(*go, Light::GetTypeStatic()));
        light->GetLightDataForWrite().m_Type = type;
        light->SetIntensity(intensity);
        return light;
    }

private:
    std::vector<GameObject*> m_Objects;
};

// Installs itself as the halo manager for one scope.
class FakeHaloManager
{
public:
    FakeHaloManager()
    {
        s_Current = this;
        LightHaloFlareManagers& m = GetLightHaloFlareManagers();
        m_Previous = m;
        m.addHalo = [] { return s_Current->Add(); };
        m.updateHalo = [](int32_t handle, const Vector3f&, const Color32&, uint32_t, float size) {
            s_Current->updates.push_back(handle);
            s_Current->lastSize = size;
        };
        m.removeHalo = [](int32_t handle) { s_Current->live.erase(handle); };
    }
    ~FakeHaloManager()
    {
        // The real halo list's hooks (installed with the camera classes) come back.
        GetLightHaloFlareManagers() = m_Previous;
        s_Current = nullptr;
    }
    int32_t Add()
    {
        live.insert(++m_Next);
        return m_Next;
    }

    std::set<int32_t> live;
    std::vector<int32_t> updates;
    float lastSize = 0.0f;

private:
    static inline FakeHaloManager* s_Current = nullptr;
    LightHaloFlareManagers m_Previous;
    int32_t m_Next = 0;
};
} // namespace lighttest

#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Threads/JobSystem.h"

namespace lighttest
{
// A camera at the origin looking along +z whose frustum is the box |x| < 10, |y| < 10,
// 0.3 < z < 100, projected orthographically (so rectangles are easy to predict).
inline LightCullingCameraData MakeBoxCamera()
{
    LightCullingCameraData camera;
    camera.position = Vector3f(0, 0, 0);
    camera.forward = Vector3f(0, 0, 1);
    camera.projectionNear = camera.nearClip = 0.3f;
    camera.farClip = 100.0f;
    camera.frustumPlanes[0] = Plane(Vector3f(1, 0, 0), 10);
    camera.frustumPlanes[1] = Plane(Vector3f(-1, 0, 0), 10);
    camera.frustumPlanes[2] = Plane(Vector3f(0, 1, 0), 10);
    camera.frustumPlanes[3] = Plane(Vector3f(0, -1, 0), 10);
    camera.frustumPlanes[4] = Plane(Vector3f(0, 0, 1), -0.3f);
    camera.frustumPlanes[5] = Plane(Vector3f(0, 0, -1), 100);
    camera.planeCount = 6;
    Matrix4x4f projection, flip;
    projection.SetOrtho(-10, 10, -10, 10, 0.3f, 100);
    flip.SetScale(Vector3f(1, 1, -1));
    camera.viewProjection[0] = camera.viewProjection[1] = projection * flip;
    return camera;
}

} // namespace lighttest
