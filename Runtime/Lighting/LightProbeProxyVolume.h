// LightProbeProxyVolume (class 259): lights a large object, or a group of them, from a grid of
// probe samples instead of one interpolated probe: each frame an enabled volume takes a box
// (around its proxy-volume renderers, or a custom one), a grid of at most 32 x 32 x 32 points,
// samples the scene's light probes at every point on job workers and writes the result into a
// 3D texture "LPPV_SHCoefficients" (per point the three "A" harmonics vectors and the probe
// occlusion). LightProbeProxyVolumeManager keeps the active volumes and one render record per
// volume per frame. Main thread, except the sampling jobs.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/PlayerLoop/Behaviour.h"

class BaseRenderer;
class Texture3D;

struct LightProbeProxyVolumeRenderData
{
    TextureID texture = 0;
    float texelWidth = 1.0f;
    Vector3f boxCentre = Vector3f(0, 0, 0);
    Vector3f boxExtent = Vector3f(INFINITY, INFINITY, INFINITY); // enlarged for cell-corner mode
    Matrix4x4f worldToVolume;
    bool localSpace = true; // the matrix applies (bounding modes 0 and 2)
};

class LightProbeProxyVolume : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(LightProbeProxyVolume, Behaviour)
public:
    static constexpr int32_t kClassID = 259;
    static constexpr uint32_t kMaxResolution = 32;
    enum BoundingBoxMode { kAutomaticLocal = 0, kAutomaticWorld = 1, kCustom = 2 };

    explicit LightProbeProxyVolume(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);

    void CleanupBeforeDestroy() override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void TransferSafeRead(transfer::SafeRead& t) override;
    void TransferRemapPPtr(transfer::RemapPPtr& t) override;
    void TransferStreamedWrite(transfer::StreamedWrite& t) override;
    void TransferStreamedRead(transfer::StreamedRead& t) override;
    void TransferTypeTree(transfer::TypeTree& t) override;
    void TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) override;

    // One frame of the volume at render index `index`: bounds, resolution and, when the manager
    // is enabled and the volume due, a refill and upload of its texture.
    void UpdateVolume(int32_t index);
    void UpdateBounds();
    void UpdateResolution();
    void GetRenderData(LightProbeProxyVolumeRenderData& out) const;

    void SetBoundingBoxMode(int32_t mode) { m_BoundingBoxMode = mode; }
    void SetResolutionMode(int32_t mode) { m_ResolutionMode = mode; }
    void SetRefreshMode(int32_t mode) { m_RefreshMode = mode; }
    void SetProbePositionMode(int32_t mode) { m_ProbePositionMode = mode; }
    void SetResolution(uint32_t x, uint32_t y, uint32_t z) { m_ResolutionX = x, m_ResolutionY = y, m_ResolutionZ = z; }
    void SetProbesPerUnit(float density) { m_ResolutionProbesPerUnit = density; }
    void SetCustomBox(const Vector3f& size, const Vector3f& origin) { m_BoundingBoxSize = size, m_BoundingBoxOrigin = origin; }
    uint32_t GetResolutionX() const { return m_ResolutionX; }
    float GetProbesPerUnit() const { return m_ResolutionProbesPerUnit; }
    const Vector3f& GetBoundingBoxSize() const { return m_BoundingBoxSize; }
    const uint32_t* GetEffectiveResolution() const { return m_EffectiveResolution; }
    const Vector3f& GetBoxCentre() const { return m_BoxCentre; }
    const Vector3f& GetBoxExtent() const { return m_BoxExtent; }
    int32_t GetRenderIndex() const { return m_RenderIndex; }
    bool IsDirty() const { return m_Dirty; }
    void SetDirty() { m_Dirty = true; }
    int32_t GetRefreshMode() const { return m_RefreshMode; }
    // The texture that holds the latest data, null before the first refill.
    Texture3D* GetCurrentTexture() const;

private:
    void InitCustomBox();
    // The automatic box of the proxy-volume renderers under the volume (world or local space).
    void ComputeAutomaticBox(bool world, Vector3f& min, Vector3f& max) const;
    void GetSamplingBox(Vector3f& centre, Vector3f& extent) const;
    // The sampling-to-world matrix; false when positions are already in world space.
    bool GetSamplingToWorld(Matrix4x4f& out) const;
    Matrix4x4f GetWorldToVolume() const;
    void EnsureTextures();
    void FillTexture();
    int32_t FindStartHint() const;

    int32_t m_BoundingBoxMode = 0;
    int32_t m_ResolutionMode = 0;
    int32_t m_RefreshMode = 0;
    uint32_t m_ResolutionX = 2, m_ResolutionY = 2, m_ResolutionZ = 2;
    float m_ResolutionProbesPerUnit = 0.25f;
    Vector3f m_BoundingBoxSize = Vector3f(INFINITY, INFINITY, INFINITY); // infinite: not set yet
    Vector3f m_BoundingBoxOrigin = Vector3f(0, 0, 0);
    int32_t m_ProbePositionMode = 0; // 0 cell corners, otherwise cell centres

    Vector3f m_BoxCentre = Vector3f(0, 0, 0);
    Vector3f m_BoxExtent = Vector3f(0, 0, 0);
    float m_LastWorldBox[6] = {};
    uint32_t m_EffectiveResolution[3] = { 1, 1, 1 };
    int16_t m_RenderIndex = -1;
    bool m_Dirty = true;
    int32_t m_Textures[2] = { 0, 0 };
    int32_t m_CurrentTexture = 0;
};

class LightProbeProxyVolumeManager
{
public:
    LightProbeProxyVolumeManager();
    ~LightProbeProxyVolumeManager();

    void Add(LightProbeProxyVolume& volume);
    // The last volume takes the place of the removed one.
    void Remove(LightProbeProxyVolume& volume);
    void Update();

    bool IsEnabled() const { return m_Enabled; }
    const dynamic_array<LightProbeProxyVolume*>& GetVolumes() const { return m_Volumes; }
    const dynamic_array<LightProbeProxyVolumeRenderData>& GetRenderData() const { return m_RenderData; }
    // The record of a volume index, the default one (no volume, or past the records) otherwise.
    LightProbeProxyVolumeRenderData GetRenderDataOrDefault(int32_t index) const;

private:
    friend void UpdateProxyVolumeSupport(LightProbeProxyVolumeManager& registry);
    static void OnLightProbesUpdated();
    dynamic_array<LightProbeProxyVolume*> m_Volumes;
    dynamic_array<LightProbeProxyVolumeRenderData> m_RenderData;
    LightProbeProxyVolumeRenderData m_DefaultRenderData;
    bool m_Enabled = false;
};

class GfxDevice;
// The proxy-volume built-ins of a draw: "orvex_ProbeVolumeMin", "orvex_ProbeVolumeSizeInv",
// "orvex_ProbeVolumeWorldToObject", "orvex_ProbeVolumeParams" and the 3D texture
// "orvex_ProbeVolumeSH", from the record and whether the manager is enabled.
void SetupProbeVolumeShaderParams(GfxDevice& device, const LightProbeProxyVolumeRenderData& data, bool enabled);

// Null outside the class's life (its initialise and clean-up hooks make and destroy it).
LightProbeProxyVolumeManager* GetLightProbeProxyVolumeManager();
// Empties the registry's records and sets its switch: on when the scene has light probes, the
// device supports proxy volumes and the current graphics tier enables them.
void UpdateProxyVolumeSupport(LightProbeProxyVolumeManager& registry);
// The volume index a renderer's node samples: -1 unless the registry is on and the renderer's
// light probe usage is a proxy volume; then the volume on its own game object (the component
// renderer kinds 1-8), else the one on its override game object; -1 when neither has one.
int32_t GetProxyVolumeIndex(const LightProbeProxyVolumeManager* registry, const BaseRenderer& renderer);
// The volumes' records as a snapshot: the destination keeps its own label.
void CopyProxyVolumeTable(dynamic_array<LightProbeProxyVolumeRenderData>& destination, const dynamic_array<LightProbeProxyVolumeRenderData>& source);

// Renderer codes 2, 18, 17, 14, 13, 21, 16 (not the OpenGL ES ones) with 3D textures and
// texture format 6 or 20.
bool IsLightProbeProxyVolumeSupported();

// Automatic resolution of one axis: the power of two nearest size x density (ties to the
// larger), 1 below 2, at most 32.
uint32_t ComputeProxyVolumeResolution(float size, float probesPerUnit);

void RegisterLightProbeProxyVolumeClass();
