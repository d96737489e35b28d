// ReflectionProbe (class 215): supplies a cubemap of its surroundings to the renderers near it.
// The cubemap is baked with the scene, a custom one, or rendered at run time from the probe's
// position by the manager's hidden camera (ReflectionProbeManager.h), in steps that may spread
// over several frames. While enabled on an active game object the probe is in the manager's
// list, which gives each cube probe a data entry the renderers' selection reads every frame.
// Main thread only.
#pragma once

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/PlayerLoop/Behaviour.h"

#include <cstdint>

class RenderTexture;
class Texture;
struct ProbeRenderTargets;

class ReflectionProbe : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(ReflectionProbe, Behaviour)
public:
    static constexpr int32_t kClassID = 215;

    enum ProbeType { kTypeCube = 0, kTypeCard = 1 };
    enum ProbeMode { kModeBaked = 0, kModeRealtime = 1, kModeCustom = 2 };
    enum RefreshMode { kRefreshOnAwake = 0, kRefreshEveryFrame = 1, kRefreshViaScripting = 2 };
    enum TimeSlicingMode { kAllFacesAtOnce = 0, kIndividualFaces = 1, kNoTimeSlicing = 2 };

    explicit ReflectionProbe(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~ReflectionProbe() override;

    void AwakeAfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void CleanupBeforeDestroy() override;

    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The texture the probe shows now (instance ID, 0 for none): by mode, the custom cubemap, the
    // realtime one once a refresh finished (the baked one before), or the baked one.
    int32_t GetCurrentTexture() const;
    // The world position plus the box offset (neither rotated nor scaled), and half the box size.
    Vector3f GetBoxCentre() const;
    Vector3f GetBoxExtents() const;
    AABB GetBounds() const { return AABB(GetBoxCentre(), GetBoxExtents()); }
    bool IsHDRUsable() const;

    // Queues a refresh by the time-slicing mode (nothing while one is pending).
    void RequestRefresh();
    // A render texture of the probe's resolution (clamped to 16-2048 with a warning), cube for
    // cube probes, made on the device.
    RenderTexture* CreateRealtimeCubemap(bool mipMaps) const;
    // Destroys the realtime cubemap and drops the render targets; the data entry goes back to
    // what GetCurrentTexture shows without it.
    void ReleaseRealtimeCubemap();

    // ---- Run-time state (the manager's)
    int32_t GetDataIndex() const { return m_DataIndex; }
    void SetDataIndex(int32_t index) { m_DataIndex = index; }
    bool IsRefreshPending() const { return m_RefreshPending; }
    void SetRefreshPending(bool pending) { m_RefreshPending = pending; }
    bool NeedsDataUpdate() const { return m_NeedsDataUpdate; }
    void SetNeedsDataUpdate(bool needs) { m_NeedsDataUpdate = needs; }
    RenderTexture* GetRealtimeCubemap() const;
    void SetRealtimeCubemap(RenderTexture* texture);
    bool IsRealtimeCubemapValid() const { return m_RealtimeCubemapValid; }
    void SetRealtimeCubemapValid(bool valid) { m_RealtimeCubemapValid = valid; }
    ProbeRenderTargets* GetRenderTargets() const { return m_RenderTargets; }
    void SetRenderTargets(ProbeRenderTargets* targets) { m_RenderTargets = targets; }

    // ---- Stored settings
    int32_t m_Type = kTypeCube;
    int32_t m_Mode = kModeBaked;
    int32_t m_RefreshMode = kRefreshOnAwake;
    int32_t m_TimeSlicingMode = kAllFacesAtOnce;
    int32_t m_Resolution = 128;
    int32_t m_UpdateFrequency = 0;
    Vector3f m_BoxSize{ 10, 10, 10 };
    Vector3f m_BoxOffset{ 0, 0, 0 };
    float m_NearClip = 0.3f;
    float m_FarClip = 1000.0f;
    float m_ShadowDistance = 100.0f;
    uint32_t m_ClearFlags = 1;
    ColorRGBA m_BackGroundColor{ 0.192157f, 0.301961f, 0.47451f, 0.0f };
    uint32_t m_CullingMask = 0xFFFFFFFFu;
    float m_IntensityMultiplier = 1.0f;
    float m_BlendDistance = 1.0f;
    bool m_HDR = true;
    bool m_BoxProjection = false;
    bool m_RenderDynamicObjects = false;
    bool m_UseOcclusionCulling = true;
    int16_t m_Importance = 1;
    PPtr<Texture> m_CustomBakedTexture;
    PPtr<Texture> m_BakedTexture;

private:
    bool m_RefreshPending = false;
    int32_t m_DataIndex = -1;
    bool m_NeedsDataUpdate = true;
    int32_t m_RealtimeCubemap = 0; // instance ID of the owned render texture
    bool m_RealtimeCubemapValid = false;
    ProbeRenderTargets* m_RenderTargets = nullptr; // borrowed from the manager's pool
};

extern const char* const kUnknownProbeMode;
extern const char* const kProbeHDRNotSupported;
extern const char* const kCubemapResolutionTooSmall;
extern const char* const kCubemapResolutionTooLarge;

// Registers ReflectionProbe (with the render settings, whose class owns the manager).
void RegisterReflectionProbeClass();
