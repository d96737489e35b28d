// Fixtures of the camera tests: a screen of a chosen size, cameras on game objects that are
// destroyed with the scope, and a main device that records each clear's colour.
#pragma once

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Lighting/CullingScene.h"
#include "Runtime/GfxDevice/Testing/CountingGfxDevice.h"
#include "Runtime/GfxDevice/Testing/MainDeviceHandover.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Textures/Textures.h"

#include <vector>

namespace cameratest
{
// The classes cameras stand on are handed in, not called, so each registers once however
// many test files name them.
inline void RegisterTestCameraClasses()
{
    AddClassRegistrationFunction(&RegisterPlayerLoopClasses);
    AddClassRegistrationFunction(&RegisterTextureClasses);
    AddClassRegistrationFunction(&RegisterCameraClasses);
}

// Each test file registers RegisterTestCameraClasses with ORVEX_TEST_CLASS_REGISTRATION.
inline void EnsureCameraObjectModel()
{
    LogCapture quiet;
    EnsureObjectModel();
}

// The screen cameras size themselves by, until the scope ends.
class ScopedScreen
{
public:
    ScopedScreen(int32_t width, int32_t height)
    {
        s_Width = width;
        s_Height = height;
        Install();
    }
    ~ScopedScreen() { SetCameraScreenServices(CameraScreenServices()); }
    ScopedScreen(const ScopedScreen&) = delete;
    ScopedScreen& operator=(const ScopedScreen&) = delete;
    void Install()
    {
        CameraScreenServices services;
        services.screenSize = [](int32_t& w, int32_t& h) {
            w = s_Width;
            h = s_Height;
        };
        SetCameraScreenServices(services);
    }

private:
    static inline int32_t s_Width = 0;
    static inline int32_t s_Height = 0;
};

// Cameras on their own game objects; every one is destroyed with the scope, and the manager
// forgets whatever is left.
class CameraObjects
{
public:
    CameraObjects() { EnsureCameraObjectModel(); }
    ~CameraObjects()
    {
        for (GameObject* go : m_Made)
            DestroyObjectHighLevel(go, true);
        GetCameraManager().Clear();
    }
    CameraObjects(const CameraObjects&) = delete;
    CameraObjects& operator=(const CameraObjects&) = delete;

    Camera& Make(float depth)
    {
        GameObject* go = CreateGameObject("Camera", "Transform", nullptr);
        m_Made.push_back(go);
        Camera* camera = static_cast<Camera*>(AddComponent(*go, Camera::GetTypeStatic()));
        camera->SetDepth(depth);
        return *camera;
    }
    // Made disabled: it joins the manager only when enabled.
    Camera& MakeDisabled(float depth)
    {
        Camera& camera = Make(depth);
        camera.SetEnabled(false);
        return camera;
    }

private:
    std::vector<GameObject*> m_Made;
};

// The main device for the scope; each clear's red channel is recorded.
class ClearRecordingDevice : public gfxtest::CountingGfxDevice
{
public:
    ClearRecordingDevice() { SetMainGfxDevice(this); }
    ~ClearRecordingDevice() override { gfxtest::GiveBackMainDevice(this, nullptr); }
    void Clear(uint32_t flags, const float color[4], float depth, int stencil) override
    {
        gfxtest::CountingGfxDevice::Clear(flags, color, depth, stencil);
        reds.push_back(color[0]);
    }
    std::vector<float> reds;
};
// A terrain module whose trees are the given culling nodes and bounds.
class TreeNodeTerrains : public ITerrainManager
{
public:
    void CollectTreeSceneNodes(Camera&, dynamic_array<SceneNode, 8>& outNodes, dynamic_array<AABB>& outBounds) override
    {
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            outNodes.push_back(nodes[i]);
            outBounds.push_back(bounds[i]);
        }
    }
    bool SampleHeight(Object*, const Vector3f&, const Vector3f&, float&) const override { return false; }
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
};

// The given terrains are the terrain module for the scope, whose intermediate renderers the
// scene's list and the camera's take (pools ready); at its end the previous module is back and
// the scene's intermediate renderers are gone.
class TerrainsScope
{
public:
    explicit TerrainsScope(ITerrainManager* terrains)
    {
        InitializeIntermediateRendererPools(nullptr);
        SetTerrainManager(terrains);
    }
    ~TerrainsScope()
    {
        SetTerrainManager(m_Previous);
        GetSceneIntermediateRenderers().Clear(0);
    }
    TerrainsScope(const TerrainsScope&) = delete;
    TerrainsScope& operator=(const TerrainsScope&) = delete;

private:
    ITerrainManager* m_Previous = GetTerrainManager();
};
} // namespace cameratest
