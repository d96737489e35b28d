// Baked occlusion culling: OcclusionCullingData (class 363), the asset holding the kit's tome
// and the table of scenes baked together into it, and OcclusionCullingSettings (class 29, the
// per-scene manager at game-manager slot 25) naming the data a scene uses, the scene's baked
// renderers and portals, and the GUID it was baked under.
//
// The index scheme between the bake and the run time: the scenes baked together form one
// combined renderer list (scene k's m_StaticRenderers[j] at its entry's indexRenderers + j) and
// one combined portal list (through indexPortals); T is the sum of the entries' sizeRenderers.
// A tome object with user ID u is the renderer at position u; a tome gate with user ID g the
// portal at position g - T. Only loaded scenes whose settings use the same data and whose GUID
// has an entry contribute; other positions are empty.
//
// Stored scene entries are not trusted: an entry whose renderer or portal range reaches outside
// the combined lists is ignored, with an error naming the data, whenever the table is read.
// Main thread; culling jobs read the tome through the culling scene.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Settings/SettingsTransferHelpers.h"

#include <cstdint>

class OcclusionPortal;
class Renderer;
namespace OcclusionKit
{
struct Tome;
}

struct OcclusionScene
{
    int32_t indexRenderers = 0;
    int32_t sizeRenderers = 0;
    int32_t indexPortals = 0;
    int32_t sizePortals = 0;
    OrvexGUID scene;

    static const char* GetTypeString() { return "OcclusionScene"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(indexRenderers, "indexRenderers");
        transfer.Transfer(sizeRenderers, "sizeRenderers");
        transfer.Transfer(indexPortals, "indexPortals");
        transfer.Transfer(sizePortals, "sizePortals");
        transfer.Transfer(scene, "scene");
    }
};

class OcclusionCullingData : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(OcclusionCullingData, NamedObject)
public:
    static constexpr int32_t kClassID = 363;

    explicit OcclusionCullingData(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~OcclusionCullingData() override;

    void CleanupBeforeDestroy() override { ReleaseTome(); }
    void AwakeAfterLoad(int32_t) override {}
    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Gives the tome back to the kit; a culling scene bound to it forgets its binding first.
    void ReleaseTome();
    // Loads a tome from bytes through the occlusion module (the old one released first); null
    // bytes or none leave no tome.
    void LoadTome(const uint8_t* bytes, size_t size);
    const OcclusionKit::Tome* GetTome() const { return m_Tome; }

    // The first usable entry for the GUID, or null.
    const OcclusionScene* FindScene(const OrvexGUID& scene) const;
    // T, and the length of the combined portal list.
    int32_t GetTotalRendererCount() const;
    int32_t GetTotalPortalCount() const;
    // Whether an entry's ranges lie inside the combined lists (non-negative, within the totals).
    bool IsSceneUsable(const OcclusionScene& entry) const;

    const dynamic_array<OcclusionScene>& GetScenes() const { return m_Scenes; }
    // Replaces the table (the bake); entries out of range are reported as when read.
    void SetScenes(const OcclusionScene* scenes, size_t count);

private:
    void ReportUnusableScenes() const;

    const OcclusionKit::Tome* m_Tome = nullptr;
    dynamic_array<OcclusionScene> m_Scenes;
};

class OcclusionCullingSettings : public LevelGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(OcclusionCullingSettings, LevelGameManager)
public:
    static constexpr int32_t kClassID = 29;

    explicit OcclusionCullingSettings(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~OcclusionCullingSettings() override;

    // Loading or unloading the settings makes the culling scene bind its occlusion data anew.
    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    // The game-manager data check: the settings name data that resolves.
    bool HasContent() const override { return GetOcclusionCullingData() != nullptr; }
    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    OcclusionCullingData* GetOcclusionCullingData() const;

    PPtr<OcclusionCullingData> m_OcclusionCullingData;
    dynamic_array<PPtr<Renderer>> m_StaticRenderers;
    dynamic_array<PPtr<OcclusionPortal>> m_Portals;
    OrvexGUID m_SceneGUID;
};

// The active scene's settings (game-manager slot 25), null when it has none.
OcclusionCullingSettings* GetOcclusionCullingSettings();

// One loaded scene that contributes to a data object's combined lists, with its entry.
struct OcclusionSceneBinding
{
    const OcclusionScene* entry;
    const OcclusionCullingSettings* settings;
};
// The loaded scenes whose settings use the data and whose GUID has a usable entry, in load order.
// Through their own data: every loaded scene of the data's bake (its GUID known to the data),
// each with the entry of the data its own settings name (the portals' placing).
void CollectOcclusionSceneBindings(const OcclusionCullingData& data, dynamic_array<OcclusionSceneBinding>& out, bool throughOwnData = false);
// The instance ID at a position of the combined renderer or portal list; 0 for an empty one.
// A scene fills only its own entry's range, however long its settings' lists are.
int32_t GetCombinedRendererID(const dynamic_array<OcclusionSceneBinding>& scenes, int64_t position);
int32_t GetCombinedPortalID(const dynamic_array<OcclusionSceneBinding>& scenes, int64_t position);

// OcclusionCullingData, OcclusionCullingSettings and OcclusionArea, with the process-wide registry
// or the given one. OcclusionPortal is the occlusion module's own (RegisterUmbraModuleClasses).
void RegisterOcclusionCullingClasses();
void RegisterOcclusionCullingClassesInto(TypeRegistry& registry);
