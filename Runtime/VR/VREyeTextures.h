// VREyeTextureManager: the render textures the cameras render the two eyes into while a VR
// device is active, in one of three layouts (a texture per eye, one double-wide texture with the
// eyes side by side, one two-slice array), one set per frame in flight. When the layout the
// cameras render with is not one the device takes (or the device asks for it), cameras render
// into intermediate textures that are copied into the device's set after rendering. Main thread.
#pragma once

#include "Runtime/GfxDevice/IVRDevice.h"
#include "Runtime/VR/VRDeviceContract.h"

#include <cstdint>
#include <memory>
#include <vector>

class RenderTexture;
class VRDistortionResources;
struct RenderSurfaceBase;

struct VREyeTextureSet
{
    RenderTexture* textures[2] = { nullptr, nullptr }; // eye 1's is null for the one-texture layouts
    RenderSurfaceBase* surfaces[2] = { nullptr, nullptr }; // as handed to the device implementation
    int32_t layout = kVRLayoutNone;
};

class VREyeTextureManager
{
public:
    VREyeTextureManager() = default;
    ~VREyeTextureManager();
    VREyeTextureManager(const VREyeTextureManager&) = delete;
    VREyeTextureManager& operator=(const VREyeTextureManager&) = delete;

    void Configure(int32_t layout, bool sRGB, int32_t sampleCount);
    void CopyRuntimeConfig(const VRDeviceRuntime& runtime);
    // Creates every texture at the scale (clamped to 0.01-10); false when one cannot be made.
    bool Build(float renderScale);
    // Destroys every texture; whether any existed.
    bool ReleaseAll();
    // This frame's set: frame index modulo the set count.
    void SelectSet(uint32_t frameIndex);
    RenderTexture* GetEyeTexture(int32_t eye) const;
    int32_t GetCurrentLayout() const { return m_Current != nullptr ? m_Current->layout : kVRLayoutNone; }
    int32_t GetEffectiveLayout() const;
    // The engine depth format for the device's depth key (0 none, 1 16-bit, 2 24-bit).
    int32_t GetDepthFormat() const;
    VREyeTextureDesc GetEyeTextureDesc() const;
    // The per-eye size at the current scale (double-wide widths rounded up to 128 unless asked not).
    int32_t ScaledWidth(int32_t layout) const;
    int32_t ScaledHeight() const;
    float GetScale() const { return m_Scale; }
    int32_t GetSampleCount() const { return m_SampleCount; }
    bool UsesIntermediate() const { return m_UseIntermediate; }
    const std::vector<VREyeTextureSet>& GetSets() const { return m_Sets; }
    const VREyeTextureSet& GetIntermediate() const { return m_Intermediate; }
    // Copies the intermediates into this frame's device set (only with intermediates).
    void CopyToDeviceTextures();
    // Every texture to transparent black, depth 1, stencil 0; the active target stays.
    void ClearAll();

    // The graphics back end's questions about a surface it creates or releases.
    bool CreateSurface(const VRDeviceRuntime& runtime, void* data, RenderSurfaceBase* surface, bool* usedDirectly, intptr_t* nativeTexture);
    bool ReleaseSurface(const VRDeviceRuntime& runtime, RenderSurfaceBase* surface);

    // The bytes the current set's first texture takes at the scale (0: none or too large).
    int64_t EstimateCurrentMemory(float scale) const;
    bool HasCurrentTexture() const { return m_Current != nullptr && m_Current->textures[0] != nullptr; }
    // The mirror's distortion shader, material and meshes, made on first use (VRMirror.h).
    VRDistortionResources& GetDistortion();

private:
    bool CreateSet(int32_t layout, bool deviceAllocated, int32_t samples, int32_t index, VREyeTextureSet& target);
    bool CreateEyeTexture(RenderTexture*& slot, int32_t eye, bool deviceAllocated, int32_t vrUsage, int32_t width, int32_t height, int32_t samples,
                          bool isArray, const char* name);
    int64_t EstimateMemory(const RenderTexture& texture, float scale) const;
    bool FindSurface(const RenderSurfaceBase* surface, bool native, int32_t& eye, int32_t& set);
    uint32_t CreationFlags() const;
    void ForgetSharedSurfaces();

    std::vector<VREyeTextureSet> m_Sets;
    // Per eye, the surfaces the device textures of every set of one build share: one depth
    // surface, and the multisampled colour surface where the device cannot resolve on its own.
    RenderSurfaceBase* m_ColorSurfaces[2] = { nullptr, nullptr };
    RenderSurfaceBase* m_DepthSurfaces[2] = { nullptr, nullptr };
    VREyeTextureSet m_Intermediate;
    VREyeTextureSet* m_Current = nullptr;
    VREyeTextureSet* m_ResolveTarget = nullptr;
    int32_t m_RequestedLayout = kVRLayoutSeparate;
    int32_t m_SupportedLayouts = 0;
    uint32_t m_Width = 0, m_Height = 0;
    uint32_t m_SetCount = 0;
    int32_t m_ColorFormat = 0;
    int32_t m_DepthKey = 0;
    uint32_t m_Flags = 0;
    float m_Scale = 1.0f;
    int32_t m_SampleCount = 1;
    bool m_UseIntermediate = false;
    bool m_SRGB = false;
    std::unique_ptr<VRDistortionResources> m_Distortion;
};
