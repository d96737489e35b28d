// Light: the component that makes a game object emit light. Its settings live in one
// reference-counted SharedLightData that render jobs may hold while the main thread edits the
// light: every write unshares first (copy on write), then stores, then recomputes. The
// process-wide light list holds every light enabled on an active game object, in the order they
// were enabled. Main thread only.
//
// Done here: the component, its stored form with old-data conversions, the light list and its
// queries, transform changes, halo and flare updates through the managers' hooks, the animated
// properties. Not done here: the halo list (Runtime/Camera/Halo.h fills the halo hooks) and the
// flare manager (Runtime/Camera/LensFlare.h: the Flare class's initialisation fills the flare
// hooks; before it, or without it, no slot is taken).
#pragma once

#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/PlayerLoop/Behaviour.h"

#include <cstdint>
#include <vector>

class Flare;
struct Color32;

class Light : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(Light, Behaviour)
public:
    static constexpr int32_t kClassID = 108;

    explicit Light(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Light() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Makes the render data this light's own before a write (a copy when anyone else holds it).
    void UnshareLightData();
    void Precalc();
    void UpdateHalo();
    void UpdateFlare();
    // The transform moved: new matrices and derived values while the light is in the list.
    void OnTransformChanged();

    const SharedLightData& GetLightData() const { return *m_LightData; }
    // For writers: unshares first.
    SharedLightData& GetLightDataForWrite()
    {
        UnshareLightData();
        return *m_LightData;
    }
    // For the culling: the record itself, to take a reference to.
    SharedLightData* GetSharedLightData() const { return m_LightData; }

    ColorRGBA GetColor() const { return m_LightData->m_Color; }
    void SetColor(const ColorRGBA& color);
    float GetIntensity() const { return m_LightData->m_Intensity; }
    void SetIntensity(float intensity);
    float GetShadowStrength() const { return m_LightData->m_Shadows.m_Strength; }
    void SetShadowStrength(float strength);
    int32_t GetType() const { return m_LightData->m_Type; }
    int32_t GetFlare() const { return m_Flare.GetInstanceID(); }
    void SetFlare(int32_t flareInstanceID) { m_Flare.SetInstanceID(flareInstanceID); }
    int32_t GetHaloHandle() const { return m_HaloHandle; }
    int32_t GetFlareHandle() const { return m_FlareHandle; }
    bool IsInLightList() const { return m_ListNode.IsLinked(); }
    BehaviourListNode& GetListNode() { return m_ListNode; }

    static void InitializeClass();
    static void CleanupClass();

private:
    BehaviourListNode m_ListNode;
    SharedLightData* m_LightData;
    PPtr<Flare> m_Flare;
    int32_t m_HaloHandle = 0;
    int32_t m_FlareHandle = -1;
};

// The light list's sentinel; iteration from its successor visits lights in enabling order.
BehaviourListNode& GetLights();
template<class Visit>
void ForEachLight(Visit visit)
{
    BehaviourListNode& head = GetLights();
    for (BehaviourListNode* node = head.next; node != nullptr && node != &head;)
    {
        BehaviourListNode* next = node->next;
        visit(*static_cast<Light*>(node->owner));
        node = next;
    }
}
size_t CountLights();

// The main-light rule: intensity × luminance, × 16 with shadows; render mode 2 never chosen;
// the first of equal scores wins. -1 when none.
int32_t ChooseMainLight(const SharedLightData* const* lights, size_t count);
// The type-1 light the rule picks, optionally only among those visible for all layers.
Light* FindMainDirectionalLight(bool visibleOnly);
std::vector<Light*> GetLightsOfTypeInLayer(int32_t type, int32_t layer);

// What the render settings give the halo and flare updates (defaults until they install theirs).
struct LightHaloFlareSettings
{
    float haloStrength = 0.5f;
    float flareStrength = 1.0f;
    float flareFadeSpeed = 3.0f;
};
typedef LightHaloFlareSettings (*LightHaloFlareSettingsQuery)();
void SetLightHaloFlareSettingsQuery(LightHaloFlareSettingsQuery query);

// The halo and flare managers, installed by them; null entries mean the manager is absent.
struct LightHaloFlareManagers
{
    int32_t (*addHalo)() = nullptr; // 0: no record
    void (*updateHalo)(int32_t handle, const Vector3f& position, const Color32& color, uint32_t layerMask, float size) = nullptr;
    void (*removeHalo)(int32_t handle) = nullptr;
    int32_t (*addFlare)() = nullptr;
    void (*updateFlare)(int32_t handle, int32_t flare, const Vector3f& positionOrAxis, bool directional, const ColorRGBA& color,
                        uint32_t layerMask, uint32_t ignoreMask, float brightness, float fadeSpeed) = nullptr;
    void (*freeFlare)(int32_t handle) = nullptr;
};
LightHaloFlareManagers& GetLightHaloFlareManagers();

// The animated properties (binding type 25), registered only when an animation module exists;
// the class initialisation and clean-up call these.
void InitializeLightAnimationBindings();
void CleanupLightAnimationBindings();

void RegisterLightClasses();
