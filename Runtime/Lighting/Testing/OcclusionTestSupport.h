// Fixtures of the occlusion culling tests: the occlusion module for a scope, and loaded scenes
// baked together into one data object, each with its settings as level manager 0, whose
// objects are all destroyed with the scope. Header only.
#pragma once

#include "Platform/OcclusionKit/OcclusionKit.h"
#include "Runtime/Lighting/CullingScene.h"
#include "Runtime/Lighting/OcclusionCullingData.h"
#include "Runtime/Lighting/OcclusionPortal.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/RenderLoops/Testing/RenderLoopTestSupport.h"
#include "Runtime/RenderLoops/UmbraModule.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/SceneManager/SceneManager.h"

#include <vector>

namespace occlusiontest
{
// Adds the occlusion and umbra module registrations after those of the render loop tests.
inline void RegisterOcclusionTestClasses()
{
    renderlooptest::RegisterRenderLoopTestClasses();
    AddClassRegistrationFunction(&RegisterOcclusionCullingClasses);
    AddClassRegistrationFunction(&RegisterUmbraModuleClasses);
}

// The module installed for the scope, as engine start installs it.
class ScopedUmbraModule
{
public:
    ScopedUmbraModule() { InitializeUmbraModule(); }
    ~ScopedUmbraModule() { CleanupUmbraModule(); }
    ScopedUmbraModule(const ScopedUmbraModule&) = delete;
    ScopedUmbraModule& operator=(const ScopedUmbraModule&) = delete;
    // Both operators ask for the current module at each use, so a reference taken here must not
    // outlive the scope.
    UmbraModule& operator*() const { return *GetUmbraModule(); }
    UmbraModule* operator->() const { return GetUmbraModule(); }
};

// A recognisable GUID made from one number: distinct words give distinct GUIDs. Word 1 puts 1 in
// data[0] and 0xFFFFFFFE in data[3], and even word 0 leaves data[3] nonzero.
inline OrvexGUID Guid(uint32_t word)
{
    OrvexGUID guid;
    guid.data[0] = word;
    guid.data[3] = ~word;
    return guid;
}

// Remembers the active occlusion settings at construction and puts them back at destruction, so a
// test may call Activate freely. What the Make and Add methods create is recorded here and must
// not be used after the scope.
class BakedScenes
{
public:
    BakedScenes()
    {
        cameratest::EnsureCameraObjectModel();
        m_PreviousActive = GetGameManagerTable()[kOcclusionCullingSettingsSlot];
    }
    ~BakedScenes()
    {
        // The slot is restored first, because it may still point to settings that are destroyed
        // further down.
        SetGameManager(kOcclusionCullingSettingsSlot, m_PreviousActive);
        RuntimeSceneManager& manager = GetRuntimeSceneManager();
        for (OrvexScene* scene : m_Scenes)
        {
            // Each scene drops its reference to the settings before it is removed, so no scene
            // names an object destroyed below.
            scene->SetLevelManagerID(0, 0);
            manager.RemoveScene(scene);
        }
        // Newest first. The IDs are looked up again, so an object that a test already destroyed
        // resolves to null and is skipped.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (Object* object = Object::IDToPointer(*it))
                DestroyObjectHighLevel(object, true);
        GetRendererScene().RequestOcclusionRebuild();
    }
    BakedScenes(const BakedScenes&) = delete;
    BakedScenes& operator=(const BakedScenes&) = delete;

    OcclusionCullingData* MakeData(const std::vector<uint8_t>& tome, const std::vector<OcclusionScene>& entries)
    {
        OcclusionCullingData* data = Keep(Object::Produce<OcclusionCullingData>());
        data->SetName("Baked corridor");
        // An empty tome skips loading, which gives a test a data object that has scene entries but
        // no baked data.
        if (!tome.empty())
            data->LoadTome(tome.data(), tome.size());
        data->SetScenes(entries.data(), entries.size());
        return data;
    }

    // A loaded scene whose settings use the data under the GUID, with the renderers and portals
    // (null entries stay empty positions).
    OcclusionCullingSettings* AddScene(OcclusionCullingData* data, const OrvexGUID& guid, const std::vector<Renderer*>& renderers,
                                       const std::vector<OcclusionPortal*>& portals)
    {
        RuntimeSceneManager& manager = GetRuntimeSceneManager();
        OrvexScene* scene = manager.CreateScene();
        m_Scenes.push_back(scene);
        // Whatever managers the new scene came with are destroyed and every slot is zeroed, so the
        // settings put in slot 0 below are the only level manager left.
        for (int i = 0; i < OrvexScene::kLevelManagerCount; ++i)
        {
            if (Object* made = manager.GetLevelManager(scene, i))
                DestroyObjectHighLevel(made, true);
            scene->SetLevelManagerID(i, 0);
        }
        OcclusionCullingSettings* settings = Keep(Object::Produce<OcclusionCullingSettings>());
        settings->m_SceneGUID = guid;
        settings->m_OcclusionCullingData = PPtr<OcclusionCullingData>(data);
        // Nulls are pushed too, because the position is the index: { r0, null, r2 } must leave r2
        // at index 2.
        for (Renderer* renderer : renderers)
            settings->m_StaticRenderers.push_back(PPtr<Renderer>(renderer));
        for (OcclusionPortal* portal : portals)
            settings->m_Portals.push_back(PPtr<OcclusionPortal>(portal));
        scene->SetLevelManagerID(0, settings->GetInstanceID());
        return settings;
    }

    // The settings become the active scene's.
    void Activate(OcclusionCullingSettings* settings) { SetGameManager(kOcclusionCullingSettingsSlot, settings); }

    // A renderer object without a game object: only its instance ID is bound.
    Renderer* MakeLooseRenderer() { return Keep(Object::Produce<MeshRenderer>()); }

    OcclusionPortal* MakePortal(bool open, bool active = true)
    {
        GameObject* go = CreateGameObject("Door", "Transform", nullptr);
        // The game object is recorded, not the portal: the component goes with its owner.
        m_Made.push_back(go->GetInstanceID());
        OcclusionPortal* portal = static_cast<OcclusionPortal*>(AddComponent(*go, OcclusionPortal::GetTypeStatic()));
        // The open state is set while the object is still active; deactivation comes last.
        portal->SetOpen(open);
        if (!active)
            go->SetActive(false);
        return portal;
    }

private:
    // Records the instance ID instead of the pointer, which lets the destructor detect objects
    // that are already gone.
    template<class T>
    T* Keep(T* object)
    {
        m_Made.push_back(object->GetInstanceID());
        return object;
    }

    std::vector<OrvexScene*> m_Scenes;
    std::vector<int32_t> m_Made;
    Object* m_PreviousActive = nullptr;
};
} // namespace occlusiontest
