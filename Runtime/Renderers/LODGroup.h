// The LOD group component: groups renderers into levels of detail, each used down to a
// screen-relative height. While enabled on an active game object it holds a record in the
// global LOD group manager and links its listed renderers to itself (a renderer belongs to at
// most one group); culling then draws only the renderers of the level the manager chose for
// the camera. Main thread.
//
// Done here: levels, the stored form (version 2), registration and the renderer links (kept
// with the groups, GetRendererLODGroup answers; the renderers' scene nodes are rewritten through
// Renderer::UpdateSceneNodeLOD whenever a link or the record index changes), the record updates
// on transform changes, bounds of the listed renderers.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/Objects/Component.h"

#include <cstdint>

class Renderer;
struct LODGroupDescription;

struct LODRendererEntry
{
    int32_t renderer = 0; // instance ID
};

struct LOD
{
    float screenRelativeHeight = 0.0f;
    float fadeTransitionWidth = 0.0f;
    dynamic_array<LODRendererEntry> renderers{ kMemRenderer };
};

class LODGroup : public Component
{
    ORVEX_DECLARE_OBJECT_CLASS(LODGroup, Component)
public:
    static constexpr int32_t kClassID = 205;

    explicit LODGroup(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~LODGroup() override;

    void AwakeAfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void ResetFromContext() override;
    void Deactivate(int32_t operation) override;
    bool SupportsEnabledFlag() const override { return true; }
    bool GetEnabled() const override { return m_Enabled; }
    void SetEnabled(bool enabled) override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void TransferSafeRead(transfer::SafeRead& t) override;
    void TransferRemapPPtr(transfer::RemapPPtr& t) override;
    void TransferStreamedWrite(transfer::StreamedWrite& t) override;
    void TransferStreamedRead(transfer::StreamedRead& t) override;
    void TransferTypeTree(transfer::TypeTree& t) override;
    void TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) override;

    void Register();
    void Unregister();
    // -1 unregistered; 0 registered without a record (disabled or the manager full).
    int32_t GetRecordIndex() const { return m_RecordIndex; }
    // The manager moved the group's record: its renderers' scene nodes follow.
    void SetRecordIndex(int32_t index);
    // What a linked renderer's scene node carries: the group's record index and the renderer's
    // level mask (bit i: listed in level i); both 0 for a renderer this group does not hold.
    struct RendererLODData
    {
        uint32_t recordIndex = 0;
        uint8_t mask = 0;
    };
    RendererLODData GetRendererLODData(const Renderer& renderer) const;
    // Forgets a renderer that is going away; nothing when the group does not hold it.
    void RemoveRenderer(const Renderer& renderer);

    const dynamic_array<LOD>& GetLODs() const { return m_LODs; }
    void SetLODs(const LOD* lods, size_t count);
    const LOD& GetLOD(size_t index) const { return m_LODs[index]; }
    Vector3f GetLocalReferencePoint() const { return m_LocalReferencePoint; }
    void SetLocalReferencePoint(const Vector3f& point) { m_LocalReferencePoint = point; }
    float GetSize() const { return m_Size; }
    void SetSize(float size) { m_Size = size; }
    int32_t GetFadeMode() const { return m_FadeMode; }
    void SetFadeMode(int32_t mode) { m_FadeMode = mode; }
    void SetAnimateCrossFading(bool animate) { m_AnimateCrossFading = animate; }
    // The largest absolute component of the transform's lossy world scale.
    float GetWorldSizeScale() const;
    // The box of the listed mesh and billboard renderers in the group's local space (empty:
    // minimum above maximum, when none gives bounds).
    MinMaxAABB CalculateBounds() const;
    // What a LOD group manager records of the group (its levels' thresholds and fades).
    void FillDescription(LODGroupDescription& out) const;
    // The transform changed (flags as the transform change message carries them).
    void OnTransformChanged(uint32_t changes);

    static void InitializeClass();
    static void CleanupClass();

private:
    void RegisterRenderers();
    void UpdateRegisteredSceneNodes() const;

    Vector3f m_LocalReferencePoint{ 0, 0, 0 };
    float m_Size = 1.0f;
    int32_t m_FadeMode = 0;
    bool m_AnimateCrossFading = false;
    dynamic_array<LOD> m_LODs;
    int32_t m_RecordIndex = -1;
    bool m_Enabled = true;
    dynamic_array<int32_t> m_RegisteredRenderers; // instance IDs
};

// The group a renderer is linked to, or null.
LODGroup* GetRendererLODGroup(const Renderer& renderer);

// Registers LODGroup; its class initialisation makes the global LOD group manager.
void RegisterLODGroupClasses();
