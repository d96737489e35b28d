/*
 * Creates the textures a VR device's eyes are rendered into and picks the ones each frame uses.
 * Configure and CopyRuntimeConfig store the inputs, so both come before Build, which makes one
 * texture set per index and, where the device does not take the requested layout or a flag asks
 * for it, an intermediate set to render into. SelectSet then chooses by frame index, GetEyeTexture
 * answers from that choice, and CopyToDeviceTextures moves an intermediate's image into the
 * device's set. CreateSurface and ReleaseSurface match a surface to its eye and set before calling
 * the device's callbacks.
 */
#include "Runtime/VR/VREyeTextures.h"

#include "Runtime/VR/VRMirror.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Renderers/RenderTexture.h"

#include <algorithm>
#include <cmath>

namespace vreyetextures_detail
{
// Clears the caller's pointer as well, so a second call on the same slot does nothing.
void DestroyTexture(RenderTexture*& texture)
{
    if (texture == nullptr)
        return;
    texture->Release();
    DestroyObjectHighLevel(texture, true);
    texture = nullptr;
}

bool ReleaseSet(VREyeTextureSet& set)
{
    // Has to be read first, because DestroyTexture nulls the slots. The assignment below also
    // resets the layout and the remembered surfaces.
    const bool any = set.textures[0] != nullptr || set.textures[1] != nullptr;
    DestroyTexture(set.textures[0]);
    DestroyTexture(set.textures[1]);
    set = VREyeTextureSet();
    return any;
}

// A missing texture becomes a default-constructed id instead of a null dereference.
TextureID TextureOf(const RenderTexture* texture) { return texture != nullptr ? texture->GetTextureID() : TextureID(); }
} // namespace vreyetextures_detail

using namespace vreyetextures_detail;

VREyeTextureManager::~VREyeTextureManager() { ReleaseAll(); }

// Created on first use; ReleaseAll leaves it alone, so it outlasts rebuilds of the textures.
VRDistortionResources& VREyeTextureManager::GetDistortion()
{
    if (m_Distortion == nullptr)
        m_Distortion = std::make_unique<VRDistortionResources>();
    return *m_Distortion;
}

void VREyeTextureManager::Configure(int32_t layout, bool sRGB, int32_t sampleCount)
{
    m_RequestedLayout = layout;
    m_SRGB = sRGB;
    // At least 1, because the memory estimate is multiplied by this count and CreateEyeTexture
    // treats an estimate of 0 as a failure.
    m_SampleCount = std::max(sampleCount, 1);
}

void VREyeTextureManager::CopyRuntimeConfig(const VRDeviceRuntime& runtime)
{
    m_SupportedLayouts = static_cast<int32_t>(runtime.supportedLayouts);
    m_Width = runtime.eyeTextureWidth;
    m_Height = runtime.eyeTextureHeight;
    // A negative count becomes 0; cast to unsigned as it is, it would ask Build for billions of
    // sets.
    m_SetCount = static_cast<uint32_t>(std::max(runtime.eyeTextureSetCount, 0));
    m_ColorFormat = runtime.eyeTextureColorFormat;
    m_DepthKey = runtime.depthFormatKey;
    m_Flags = runtime.eyeTextureFlags;
}

// Prefers the requested layout where the device supports it, then separate textures, then whatever
// the device lists. With only separate supported and double-wide requested, the result is
// separate; Build sees that it differs from the request and adds intermediates.
int32_t VREyeTextureManager::GetEffectiveLayout() const
{
    if ((m_SupportedLayouts & m_RequestedLayout) != 0)
        return m_SupportedLayouts & m_RequestedLayout;
    if ((m_SupportedLayouts & kVRLayoutSeparate) != 0)
        return kVRLayoutSeparate;
    return m_SupportedLayouts;
}

int32_t VREyeTextureManager::GetDepthFormat() const
{
    // Keys 0 and 1 are 24-bit, 2 is 16-bit, 3 is none.
    static const int32_t kFormats[4] = { 2, 2, 1, 0 };
    // Guards the table index. The error is logged on each call with a bad key, not just once.
    if (m_DepthKey < 0 || m_DepthKey > 3)
    {
        ErrorString("The assigned VR depth buffer format is invalid.  Defaulting to a 24 bit depth buffer.");
        return 2;
    }
    return kFormats[m_DepthKey];
}

// Gives the width of one eye, rounded to the nearest pixel; users of the double-wide layout double
// it themselves. For that layout it is also raised to a multiple of 128 unless a flag forbids it:
// 1000 becomes 1024, while 1024 stays.
int32_t VREyeTextureManager::ScaledWidth(int32_t layout) const
{
    int32_t width = static_cast<int32_t>(std::floor(static_cast<float>(m_Width) * m_Scale + 0.5f));
    if (layout == kVRLayoutDoubleWide && (m_Flags & kVREyeFlagNoWidthRounding) == 0)
        width = (width + 127) / 128 * 128;
    return width;
}

int32_t VREyeTextureManager::ScaledHeight() const { return static_cast<int32_t>(std::floor(static_cast<float>(m_Height) * m_Scale + 0.5f)); }

uint32_t VREyeTextureManager::CreationFlags() const
{
    uint32_t flags = RenderTexture::kFlagEyeTexture;
    // The device flag works in reverse: the upside-down flag is set unless kVREyeFlagNoFlag80 is
    // present.
    if ((m_Flags & kVREyeFlagNoFlag80) == 0)
        flags |= RenderTexture::kFlagRenderUpsideDown;
    if (m_SRGB)
        flags |= RenderTexture::kFlagSRGB;
    return flags;
}

VREyeTextureDesc VREyeTextureManager::GetEyeTextureDesc() const
{
    VREyeTextureDesc desc;
    // While there is no current layout, the requested one is described instead, so the sizes can
    // be asked for before a set is selected.
    const int32_t layout = GetCurrentLayout() != kVRLayoutNone ? GetCurrentLayout() : m_RequestedLayout;
    desc.width = ScaledWidth(layout);
    desc.height = ScaledHeight();
    desc.colorFormat = m_ColorFormat;
    desc.depthFormat = GetDepthFormat();
    if (layout == kVRLayoutArray)
    {
        // Here 2 goes with one texture that carries both eyes and 1 with a texture per eye,
        // matching what CreateSet passes on.
        desc.vrUsage = 2;
        desc.volumeDepth = 2;
        desc.dimension = kTexDim2DArray;
    }
    else if (layout == kVRLayoutDoubleWide)
    {
        desc.vrUsage = 2;
        desc.width *= 2;
    }
    else
        desc.vrUsage = 1;
    desc.flags = CreationFlags();
    return desc;
}

bool VREyeTextureManager::Build(float renderScale)
{
    m_Scale = std::clamp(renderScale, 0.01f, 10.0f);
    m_UseIntermediate = false;
    // Sharing stays within one build: surfaces from an earlier one could have another size or
    // sample count.
    ForgetSharedSurfaces();
    const int32_t effective = GetEffectiveLayout();
    bool built = true;
    const bool intermediate = m_RequestedLayout != effective || (m_Flags & kVREyeFlagIntermediate) != 0;
    // Must be set before the sets are created, since CreateEyeTexture reads it to decide whether
    // the device's textures get depth.
    m_UseIntermediate = intermediate;
    m_Sets.resize(m_SetCount);
    // Stops at the first failure. With intermediates the device's textures are single-sampled,
    // because the multisampling takes place in the intermediate.
    for (uint32_t i = 0; i < m_SetCount && built; ++i)
        built = CreateSet(intermediate ? effective : m_RequestedLayout, true, intermediate ? 1 : m_SampleCount, static_cast<int32_t>(i), m_Sets[i]);
    if (built && intermediate)
        built = CreateSet(m_RequestedLayout, false, m_SampleCount, 0, m_Intermediate);
    // Both point at sets, and the resize above may have moved those. GetEyeTexture returns null
    // until SelectSet runs.
    m_Current = nullptr;
    m_ResolveTarget = nullptr;
    ClearAll();
    return built;
}

// Tests the layout as bits, so in a mask with several of them separate wins, then double-wide,
// then array. If the left eye fails, the right one is not attempted. No known bit leaves the set
// empty and still counts as success.
bool VREyeTextureManager::CreateSet(int32_t layout, bool deviceAllocated, int32_t samples, int32_t index, VREyeTextureSet& target)
{
    const int32_t width = ScaledWidth(layout), height = ScaledHeight();
    if ((layout & kVRLayoutSeparate) != 0)
    {
        target.layout = kVRLayoutSeparate;
        return CreateEyeTexture(target.textures[0], 0, deviceAllocated, 1, width, height, samples, false, FormatString("RTEyeTextureLeft%d", index).c_str()) &&
               CreateEyeTexture(target.textures[1], 1, deviceAllocated, 1, width, height, samples, false, FormatString("RTEyeTextureRight%d", index).c_str());
    }
    if ((layout & kVRLayoutDoubleWide) != 0)
    {
        target.layout = kVRLayoutDoubleWide;
        return CreateEyeTexture(target.textures[0], 0, deviceAllocated, 2, 2 * width, height, samples, false, FormatString("RTEyeTextureDoubleWide%d", index).c_str());
    }
    if ((layout & kVRLayoutArray) != 0)
    {
        target.layout = kVRLayoutArray;
        return CreateEyeTexture(target.textures[0], 0, deviceAllocated, 2, width, height, samples, true, FormatString("RTEyeTextureArray%d", index).c_str());
    }
    target.layout = kVRLayoutNone;
    return true;
}

bool VREyeTextureManager::CreateEyeTexture(RenderTexture*& slot, int32_t eye, bool deviceAllocated, int32_t vrUsage, int32_t width, int32_t height,
                                           int32_t samples, bool isArray, const char* name)
{
    RenderTexture* texture = Object::Produce<RenderTexture>();
    texture->ResetToDefaults();
    texture->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    texture->SetWidth(width);
    texture->SetHeight(height);
    texture->SetColorFormat(m_ColorFormat);
    // With intermediates the device's own textures carry no depth: the intermediates do.
    texture->SetDepthFormat(deviceAllocated && m_UseIntermediate ? 0 : GetDepthFormat());
    texture->SetSRGB(m_SRGB);
    texture->SetAntiAliasing(samples);
    texture->SetHideFlags(kHideAndDontSave);
    texture->SetVRUsage(vrUsage);
    texture->SetEyeTexture(true);
    texture->SetAllocateWithVRDevice(deviceAllocated);
    // The upside-down bit is set or cleared explicitly, whatever the defaults left there; the
    // other bits are kept.
    uint32_t flags = texture->GetFlags();
    flags = (m_Flags & kVREyeFlagNoFlag80) == 0 ? (flags | RenderTexture::kFlagRenderUpsideDown) : (flags & ~uint32_t(RenderTexture::kFlagRenderUpsideDown));
    texture->SetFlags(flags);
    if (isArray)
    {
        texture->SetDimension(kTexDim2DArray);
        texture->SetVolumeDepth(2);
    }
    texture->SetName(name);
    // Stored before the checks that can fail, so the set owns the texture even then and ReleaseAll
    // can destroy it.
    slot = texture;
    if (EstimateMemory(*texture, m_Scale) == 0)
        return false;
    if (!deviceAllocated)
        return texture->Create();
    // The device's textures of one eye alias the surfaces the first set made (the render texture
    // keeps a shared surface until the last texture holding it goes).
    if (!texture->CreateWithSurfaces(m_ColorSurfaces[eye], m_DepthSurfaces[eye]))
        return false;
    // An array's resolve is its own capability: a device may resolve plain textures only.
    const GraphicsCaps& caps = GetGraphicsCapabilities();
    const bool autoResolve = isArray ? caps.hasMultiSampleAutoResolve2DArray : caps.hasMultiSampleAutoResolve;
    // Only a multisampled colour surface that the engine resolves is kept for the next sets.
    // Otherwise each set has its own colour surface.
    if (m_ColorSurfaces[eye] == nullptr && samples > 1 && !autoResolve)
        m_ColorSurfaces[eye] = texture->GetColorSurface();
    if (m_DepthSurfaces[eye] == nullptr)
        m_DepthSurfaces[eye] = texture->GetDepthSurface();
    return true;
}

// Drops the pointers without releasing anything; the textures hold the surfaces. ReleaseAll needs
// this too, as the pointers would otherwise outlive them.
void VREyeTextureManager::ForgetSharedSurfaces()
{
    for (int eye = 0; eye < 2; ++eye)
        m_ColorSurfaces[eye] = m_DepthSurfaces[eye] = nullptr;
}

int64_t VREyeTextureManager::EstimateMemory(const RenderTexture& texture, float scale) const
{
    // The cast truncates where ScaledWidth rounds: 15 at scale 0.5 counts as 7.
    const int32_t width = static_cast<int32_t>(static_cast<float>(texture.GetDataWidth()) * scale);
    const int32_t height = static_cast<int32_t>(static_cast<float>(texture.GetDataHeight()) * scale);
    return EstimateRenderTextureMemory(width, height, texture.GetImageDepth(), texture.GetColorFormat(), texture.GetDepthFormat(), texture.GetDimension(),
                                       texture.GetUseMipMap()) *
           m_SampleCount;
}

int64_t VREyeTextureManager::EstimateCurrentMemory(float scale) const
{
    return HasCurrentTexture() ? EstimateMemory(*m_Current->textures[0], scale) : 0;
}

bool VREyeTextureManager::ReleaseAll()
{
    bool any = false;
    // ReleaseSet stands on the left of the || on purpose: with "any" first, the short circuit
    // would skip releasing the remaining sets once one had held a texture.
    if (m_UseIntermediate)
        any = ReleaseSet(m_Intermediate) || any;
    for (VREyeTextureSet& set : m_Sets)
        any = ReleaseSet(set) || any;
    m_Sets.clear();
    m_Current = m_ResolveTarget = nullptr;
    ForgetSharedSurfaces();
    return any;
}

void VREyeTextureManager::SelectSet(uint32_t frameIndex)
{
    // Also keeps the modulo below from dividing by zero. With three sets, frame index 4 selects
    // set 1.
    if (m_Sets.empty())
        return;
    VREyeTextureSet& set = m_Sets[frameIndex % m_Sets.size()];
    if (m_UseIntermediate)
    {
        // Rendering goes into the same intermediate every frame; only the set it is copied to
        // rotates.
        m_Current = &m_Intermediate;
        m_ResolveTarget = &set;
    }
    else
        m_Current = &set;
}

RenderTexture* VREyeTextureManager::GetEyeTexture(int32_t eye) const
{
    if (m_Current == nullptr)
        return nullptr;
    // One texture serves both eyes in these layouts, so the eye index does not matter.
    if (m_Current->layout == kVRLayoutDoubleWide || m_Current->layout == kVRLayoutArray)
        return m_Current->textures[0];
    return m_Current->textures[eye & 1];
}

// Does nothing unless intermediates are in use and a set is selected. Matching shapes are copied
// directly; wide to separate, or anything else to wide, is drawn.
void VREyeTextureManager::CopyToDeviceTextures()
{
    if (!m_UseIntermediate || m_Current == nullptr || m_ResolveTarget == nullptr || m_ResolveTarget->layout == kVRLayoutNone || !IsGfxDeviceCreated())
        return;
    GfxDevice& device = *GetMainGfxDevice();
    const VREyeTextureSet& source = *m_Current;
    const VREyeTextureSet& destination = *m_ResolveTarget;
    const bool sourceWide = source.layout == kVRLayoutDoubleWide, destinationWide = destination.layout == kVRLayoutDoubleWide;
    // The width of one eye without the rounding to 128, which is the part the region copies
    // transfer.
    const int32_t width = ScaledWidth(kVRLayoutSeparate), height = ScaledHeight();
    if (sourceWide == destinationWide)
    {
        if (sourceWide)
            device.CopyTexture(TextureOf(source.textures[0]), TextureOf(destination.textures[0]));
        else
            for (int32_t eye = 0; eye < 2; ++eye)
            {
                // An array is addressed by slice and separate textures by slot, so the eye index
                // goes into one or the other on each side.
                const RenderTexture* from = source.layout == kVRLayoutArray ? source.textures[0] : source.textures[eye];
                const RenderTexture* to = destination.layout == kVRLayoutArray ? destination.textures[0] : destination.textures[eye];
                device.CopyTextureRegion(TextureOf(from), source.layout == kVRLayoutArray ? eye : 0, 0, 0, 0, width, height, TextureOf(to),
                                         destination.layout == kVRLayoutArray ? eye : 0, 0, 0, 0);
            }
        return;
    }
    // Drawing into the targets can change the active render texture, so it is kept here and put
    // back at the end.
    RenderTexture* active = RenderTexture::GetActive();
    if (sourceWide && destination.layout == kVRLayoutArray)
    {
        // Each half of the wide texture into its slice.
        const int32_t wideEyeWidth = ScaledWidth(kVRLayoutDoubleWide);
        for (int32_t eye = 0; eye < 2; ++eye)
            device.CopyTextureRegion(TextureOf(source.textures[0]), 0, 0, eye * wideEyeWidth, 0, width, height, TextureOf(destination.textures[0]), eye, 0, 0,
                                     0);
    }
    else if (sourceWide)
    {
        // The halves drawn into the device's two textures.
        for (int32_t eye = 0; eye < 2; ++eye)
        {
            // Normalised coordinates: the left eye covers 0 to 0.5 of the wide texture, the right
            // eye 0.5 to 1.
            const float x = eye == 0 ? 0.0f : 0.5f;
            DrawTexturedQuad(source.textures[0], Vector2f(x, 0.0f), Vector2f(x + 0.5f, 1.0f), destination.textures[eye], Vector2f(0.0f, 0.0f),
                             Vector2f(1.0f, 1.0f), false, false);
        }
    }
    else
        ComposeDoubleWide(source.textures[0], source.layout == kVRLayoutArray ? source.textures[0] : source.textures[1], destination.textures[0]);
    RenderTexture::SetActive(active);
}

void VREyeTextureManager::ClearAll()
{
    RenderTexture* active = RenderTexture::GetActive();
    auto clearSet = [](const VREyeTextureSet& set) {
        for (RenderTexture* texture : set.textures)
            ClearTexture(texture, 7);
    };
    for (const VREyeTextureSet& set : m_Sets)
        clearSet(set);
    if (m_UseIntermediate)
        clearSet(m_Intermediate);
    RenderTexture::SetActive(active);
}

// Works in two modes. Without native it matches by texture id and remembers the surface in the
// set; with native it matches that remembered pointer. ReleaseSurface can therefore find only
// surfaces that CreateSurface has matched before. The intermediates are not searched.
bool VREyeTextureManager::FindSurface(const RenderSurfaceBase* surface, bool native, int32_t& eye, int32_t& set)
{
    for (size_t i = 0; i < m_Sets.size(); ++i)
        for (int32_t e = 0; e < 2; ++e)
        {
            VREyeTextureSet& candidate = m_Sets[i];
            const bool match = native ? candidate.surfaces[e] == surface
                                      : candidate.textures[e] != nullptr && candidate.textures[e]->GetTextureID() == surface->textureID;
            if (match)
            {
                if (!native)
                    candidate.surfaces[e] = const_cast<RenderSurfaceBase*>(surface);
                eye = e;
                set = static_cast<int32_t>(i);
                return true;
            }
        }
    return false;
}

bool VREyeTextureManager::CreateSurface(const VRDeviceRuntime& runtime, void* data, RenderSurfaceBase* surface, bool* usedDirectly, intptr_t* nativeTexture)
{
    int32_t eye = 0, set = 0;
    if (surface == nullptr || !FindSurface(surface, false, eye, set))
        return false;
    // Written as soon as the surface is recognised, so the caller gets it even when there is no
    // callback and the result is false.
    if (usedDirectly != nullptr)
        *usedDirectly = (m_Flags & kVREyeFlagIntermediate) == 0;
    if (runtime.createEyeTextureSurface == nullptr)
        return false;
    const VREyeSurfaceDesc desc{ surface->width, surface->height, surface->depth, surface->samples, m_SRGB ? 1u : 0u };
    return runtime.createEyeTextureSurface(eye, set, data, GetEffectiveLayout(), &desc, nativeTexture);
}

bool VREyeTextureManager::ReleaseSurface(const VRDeviceRuntime& runtime, RenderSurfaceBase* surface)
{
    int32_t eye = 0, set = 0;
    if (surface == nullptr || runtime.releaseEyeTextureSurface == nullptr || !FindSurface(surface, true, eye, set))
        return false;
    // Only the lowest bit of the callback's answer counts.
    return (runtime.releaseEyeTextureSurface(eye, set) & 1u) != 0;
}
