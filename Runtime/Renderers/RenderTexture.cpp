/*
 * Keeps a texture whose pixels live on the graphics device as a render target, from an editable
 * description to device surfaces and back. Creation checks the description against the device's
 * abilities, makes colour, resolved and depth surfaces, then records them in a global list and a
 * surface registry. The registry lets a bound surface be traced back to its texture, and the list
 * lets everything be released before the device goes. Binding another target first resolves the
 * multisampled textures it displaces. Description setters refuse changes while surfaces exist, so
 * callers release first, change, then create again.
 */
#include "Runtime/Renderers/RenderTexture.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/IVRDevice.h"
#include "Runtime/GfxDevice/RenderBufferIdMap.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/Meshes/Renderers/ImmediateDraws.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Renderers/LowerResBlitTexture.h"
#include "Runtime/Renderers/SparseTexture.h"
#include "Runtime/Renderers/CustomRenderTexture.h"
#include "Runtime/Renderers/TempRenderTextureManager.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Textures/SharedTextureData.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

ORVEX_DEFINE_OBJECT_CLASS(RenderTexture)

namespace rendertexture_detail
{
// Every loaded or created render texture, newest first.
RenderTexture* s_First = nullptr;

// Device surface -> the render texture it belongs to; emptied when the device goes.
std::unordered_map<const RenderSurfaceBase*, RenderTexture*>& SurfaceRegistry()
{
    // Allocated once and never deleted, so a texture released while static objects are being
    // destroyed still finds a live map.
    static auto* registry = new std::unordered_map<const RenderSurfaceBase*, RenderTexture*>();
    return *registry;
}

// Clearing the lowest set bit leaves zero for a power of two: 64 & 63 is 0, but 96 & 95 is 64.
// Zero and negative sizes answer false.
bool IsPowerOfTwo(int32_t v) { return v > 0 && (v & (v - 1)) == 0; }

bool IsDepthLike(int32_t format) { return format == RenderTexture::kFormatDepth || format == RenderTexture::kFormatShadowmap; }

int32_t DefaultFormat()
{
    // Without a device the answer is format 0, so a description can still be filled in before
    // there is one.
    GfxDevice* device = Texture::Device();
    return device != nullptr ? device->GetDefaultTargetFormat() : 0;
}

int32_t SecondDefaultFormat()
{
    GfxDevice* device = Texture::Device();
    return device != nullptr ? device->GetDefaultHdrTargetFormat() : RenderTexture::kFormatARGBHalf;
}

// 7 and 9 stand for the device's two default formats.
int32_t ResolveFormat(int32_t format)
{
    // One step only: the format the device names is returned as it is, not resolved again.
    if (format == RenderTexture::kFormatDefault)
        return DefaultFormat();
    if (format == RenderTexture::kFormatDefaultHDR)
        return SecondDefaultFormat();
    return format;
}

int32_t ColorBytesPerPixel(int32_t format)
{
    // Formats are counted as they are stored, without resolving the default ones: format 9 counts
    // as 8 bytes whatever the device would pick for it. Formats not listed count as 4 bytes.
    switch (format)
    {
        case 2: case 9: case 10: case 12: case 18: case 24: return 8;
        case 4: case 5: case 6: case 15: case 25: return 2;
        case 11: case 17: return 16;
        case 16: return 1;
        default: return 4;
    }
}

int32_t DepthBytesPerPixel(int32_t depthFormat) { return depthFormat == kDepthFormatNone ? 0 : depthFormat == kDepthFormat16 ? 2 : 4; }

// Bit n of the mask stands for n samples, so 4 samples test bit 4 (value 16), not bit 2. One
// sample passes whatever the mask says.
bool SampleCountAllowed(uint32_t mask, int32_t samples) { return samples <= 1 || (mask & (1u << samples)) != 0; }

void ForgetSurface(RenderSurfaceBase* surface)
{
    if (surface != nullptr)
        SurfaceRegistry().erase(surface);
}

// The textures holding each surface that more than one texture holds (a surface handed to
// CreateWithSurfaces): the last one to release it destroys it, and the surface registry names
// one of the holders while any is left.
std::unordered_map<const RenderSurfaceBase*, std::vector<RenderTexture*>>& SharedSurfaceHolders()
{
    static auto* holders = new std::unordered_map<const RenderSurfaceBase*, std::vector<RenderTexture*>>();
    return *holders;
}

// Records one more holder of a surface. Say texture A made S and B is created with S: the list is
// empty, the registry names A, so the holders become A, B. For a surface the registry doesn't
// know, the list holds B alone, and B's release then destroys the surface.
void ShareSurface(RenderSurfaceBase* surface, RenderTexture* texture)
{
    std::vector<RenderTexture*>& holders = SharedSurfaceHolders()[surface];
    if (holders.empty())
    {
        // The first holder is whoever made it (a texture), or nobody the registry knows.
        auto owner = SurfaceRegistry().find(surface);
        // The owner is added only when it is another texture; listing the same texture twice would
        // upset the count that decides who destroys the surface.
        if (owner != SurfaceRegistry().end() && owner->second != texture)
            holders.push_back(owner->second);
    }
    holders.push_back(texture);
}

// Drops the texture's hold on a shared surface; true when others still hold it (it must stay).
bool LeaveSharedSurface(const RenderSurfaceBase* surface, RenderTexture* texture)
{
    auto found = SharedSurfaceHolders().find(surface);
    if (found == SharedSurfaceHolders().end())
        return false;
    std::vector<RenderTexture*>& holders = found->second;
    // With holders A and B, A leaving gives B alone: the registry moves to B and true tells the
    // caller not to destroy. When B leaves later there is no entry any more, so the answer is
    // false and B destroys the surface.
    holders.erase(std::remove(holders.begin(), holders.end(), texture), holders.end());
    if (holders.empty())
    {
        // Nobody else is left, so the caller is the one to destroy the surface.
        SharedSurfaceHolders().erase(found);
        return false;
    }
    // The registry must name a texture that still holds the surface: FindBySurface would otherwise
    // return one that let go, and ShareSurface takes the first holder from here when the surface
    // is shared again.
    SurfaceRegistry()[surface] = holders.back();
    // A single holder is ordinary ownership, which needs no entry here; the registry alone
    // describes it.
    if (holders.size() == 1)
        SharedSurfaceHolders().erase(found);
    return true;
}

// While the device is going nothing is bound again: its back buffer may already be gone.
bool s_DeviceGoing = false;

void ReleaseAllBeforeDeviceGoes()
{
    // Release checks this flag before rebinding the back buffer. The walk relies on Release
    // leaving the list links alone, so the next pointer is still good after each call.
    s_DeviceGoing = true;
    for (RenderTexture* texture = s_First; texture != nullptr; texture = texture->GetNextInList())
        texture->Release();
    s_DeviceGoing = false;
    // Cleared last, since the releases above still look up and update both maps.
    SurfaceRegistry().clear();
    SharedSurfaceHolders().clear();
}

// Whether render targets share the sampled textures' origin (the OpenGL convention), so that
// nothing renders upside down or samples flipped; devices with the other origin invert the
// projection for upside-down textures and flip their texel height (docs/render-texture-origin.md).
bool DeviceHasTextureOrigin() { return GetGraphicsCapabilities().usesOpenGLTextureCoords; }
} // namespace rendertexture_detail

using namespace rendertexture_detail;

// Judges the literal format value. The placeholder for the HDR default (9) is not resolved and
// answers false, so a caller that means the real format has to resolve it first.
bool IsHalfOrFloatOrDepthRenderTextureFormat(int32_t format)
{
    // ARGBHalf, ARGBFloat, RGFloat, RFloat, RGHalf, RHalf, RGB111110Float, Depth, Shadowmap.
    switch (format)
    {
        case 1: case 2: case 3: case 11: case 12: case 13: case 14: case 15: case 22: return true;
        default: return false;
    }
}

RenderTexture::RenderTexture(MemLabelIdentifier label, ObjectCreationMode mode) : Texture(label, mode)
{
    // A render texture has two texture IDs: m_TexID for what is normally sampled, and this one for
    // its depth buffer when that can be sampled as well. With no device the ID comes from the
    // global source, so the object can exist before the device does.
    GfxDevice* device = Device();
    m_DepthTexID = device != nullptr ? device->CreateTextureID() : CreateTextureIDGlobal();
    m_TextureSettings.m_WrapMode = kTexWrapClamp;
    UpdateTexelSizeAndMipCount();
}

RenderTexture::~RenderTexture()
{
    // When CleanupBeforeDestroy has already run, surfaces and list links are gone. Otherwise both
    // are dropped here, as a list entry pointing at a destroyed object would break the next walk.
    if (HasRunCleanupBeforeDestroy())
        return;
    Release();
    Unlink();
}

void RenderTexture::CleanupBeforeDestroy()
{
    // Cameras still drawing into this texture are told before its surfaces go, so they fall
    // back to the screen with the reason logged rather than silently.
    Camera::OnTargetTextureReleased(this);
    Release();
    // The null surface marks this as notice about the texture itself; ReleaseSurface has already
    // reported the individual surfaces.
    Camera::OnRenderTextureReleased(nullptr, this);
    Unlink();
    // Release returns early for a texture without surfaces, before it unregisters the IDs, so the
    // depth ID is unregistered here too.
    UnregisterTextureID(m_DepthTexID);
    Texture::CleanupBeforeDestroy();
}

void RenderTexture::UnloadFromGfxDevice(bool /*forceUnloadAll*/) { Release(); }

bool RenderTexture::ExtractImage(ImageReference& /*destination*/, BlitMode /*blitMode*/, int32_t /*imageIndex*/)
{
    // The pixels live on the device only; they are read back through the active target.
    return false;
}

void RenderTexture::LinkFirst()
{
    // Unlinking first makes a second call harmless: the texture just moves to the front instead of
    // corrupting the links around its old place.
    Unlink();
    m_Next = s_First;
    if (s_First != nullptr)
        s_First->m_Previous = this;
    s_First = this;
    m_Linked = true;
}

void RenderTexture::Unlink()
{
    if (!m_Linked)
        return;
    // Without a predecessor the texture is the list's head, so the head moves on to the next one.
    if (m_Previous != nullptr)
        m_Previous->m_Next = m_Next;
    else
        s_First = m_Next;
    if (m_Next != nullptr)
        m_Next->m_Previous = m_Previous;
    m_Previous = m_Next = nullptr;
    m_Linked = false;
}

// ---- Description ------------------------------------------------------------------------------

bool RenderTexture::RefuseChange(const char* what) const
{
    // True means the caller must leave the value alone. The surfaces were made from the
    // description, so changing it under them would make size, format and memory figures disagree
    // with what the device holds. Release lifts the refusal.
    if (!IsCreated())
        return false;
    ErrorStringObject(FormatString("Setting %s of already created render texture is not supported!", what).c_str(), GetInstanceID());
    return true;
}

bool RenderTexture::MipMapsAllowed(bool requested) const
{
    // A request is granted only if the device can do mips on render targets, and for volume
    // textures only if it has no restriction against them there.
    const GraphicsCaps& caps = GetGraphicsCapabilities();
    if (!requested || !caps.hasRenderTextureMipMaps)
        return false;
    return m_Dimension != kTexDim3D || !caps.hasVolumeRenderTextureWithoutMipMaps;
}

void RenderTexture::UpdateTexelSizeAndMipCount()
{
    // A size of zero leaves the previous texel size standing. The mip count follows from the flag
    // and the size, so whoever changes either calls this afterwards.
    if (m_Width != 0 && m_Height != 0)
        SetTexelSize(m_Width, m_Height);
    m_MipCount = GetUseMipMap() ? CalculateMipMapCount3D(m_Width, m_Height, 1) : 1;
}

void RenderTexture::SetWidth(int32_t width)
{
    if (RefuseChange("width"))
        return;
    m_Width = width;
    UpdateTexelSizeAndMipCount();
}

void RenderTexture::SetHeight(int32_t height)
{
    if (RefuseChange("height"))
        return;
    m_Height = height;
    UpdateTexelSizeAndMipCount();
}

void RenderTexture::SetAntiAliasing(int32_t samples)
{
    // The value is checked before the refusal, so a bad count is reported as invalid even on a
    // created texture. Setting the count it already has does nothing and logs nothing.
    if (samples != 1 && samples != 2 && samples != 4 && samples != 8)
    {
        ErrorStringObject("Invalid antiAliasing value (must be 1, 2, 4 or 8)", GetInstanceID());
        return;
    }
    if (samples != m_AntiAliasing && !RefuseChange("anti-aliasing"))
        m_AntiAliasing = samples;
}

void RenderTexture::SetVolumeDepth(int32_t depth)
{
    if (depth != m_VolumeDepth && !RefuseChange("volume depth"))
        m_VolumeDepth = depth;
}

void RenderTexture::SetColorFormat(int32_t format)
{
    // The plain default becomes the device's real format at once, while the HDR default is stored
    // as a placeholder and resolved during creation.
    if (format == kFormatDefault)
        format = DefaultFormat();
    if (format < 0 || format >= kFormatCount)
    {
        ErrorStringObject("Invalid RenderTextureFormat!", 0);
        return;
    }
    if (RefuseChange("color format"))
        return;
    m_ColorFormat = format;
    // Depth and eye textures are never sampled anisotropically.
    if (IsDepthFormat() || (m_Flags & kFlagEyeTexture) != 0)
        m_TextureSettings.m_Aniso = 0;
}

void RenderTexture::SetDepthFormat(int32_t format)
{
    if (format < 0 || format > kDepthFormat24)
    {
        ErrorStringObject("Invalid DepthBufferFormat!", 0);
        return;
    }
    if (format != m_DepthFormat && !RefuseChange("depth format"))
        m_DepthFormat = format;
}

void RenderTexture::SetDimension(int32_t dimension)
{
    if (dimension < kTexDim2D || dimension > kTexDimCubeArray)
    {
        ErrorStringObject(
            FormatString("Setting unsupported RenderTexture dimension %d (only 2D, Cube, 3D, 2DArray, CubeArray are supported)", dimension).c_str(),
            GetInstanceID());
        return;
    }
    if (dimension != m_Dimension && !RefuseChange("dimension"))
        m_Dimension = dimension;
}

void RenderTexture::SetUseMipMap(bool mipMap)
{
    if (RefuseChange("mipmap mode"))
        return;
    m_Flags = MipMapsAllowed(mipMap) ? (m_Flags | kFlagMipMap) : (m_Flags & ~uint32_t(kFlagMipMap));
    UpdateTexelSizeAndMipCount();
}

void RenderTexture::SetGenerateMips(bool generate)
{
    if (generate == ((m_Flags & kFlagGenerateMips) != 0) || RefuseChange("mipmap generation"))
        return;
    m_Flags ^= kFlagGenerateMips;
}

void RenderTexture::SetSRGB(bool sRGB)
{
    // The flag is kept only if the colour space is 1 and the format is not the device's HDR
    // default. The result depends on m_ColorFormat, so the format has to be set before this.
    if (RefuseChange("sRGB mode"))
        return;
    const bool stored = sRGB && GetColorSpace() == 1 && m_ColorFormat != SecondDefaultFormat();
    m_Flags = stored ? (m_Flags | kFlagSRGB) : (m_Flags & ~uint32_t(kFlagSRGB));
}

void RenderTexture::SetVRUsage(int32_t usage)
{
    if (usage != m_VRUsage && !RefuseChange("VR usage"))
        m_VRUsage = usage;
}

void RenderTexture::SetEyeTexture(bool eyeTexture)
{
    if (eyeTexture == ((m_Flags & kFlagEyeTexture) != 0) || RefuseChange("eye texture"))
        return;
    m_Flags ^= kFlagEyeTexture;
}

void RenderTexture::SetAllocateWithVRDevice(bool allocate)
{
    if (allocate != m_AllocateWithVRDevice && !RefuseChange("allocate with VR device"))
        m_AllocateWithVRDevice = allocate;
}

void RenderTexture::SetDepthSamplingMode(int32_t mode)
{
    // Works on a created texture, unlike the other setters, because it touches sampling state and
    // not storage; ApplySettings passes it to the device. Creating a shadow map puts the mode back
    // to 0, so another mode takes effect when set after creation.
    if (m_ColorFormat != kFormatShadowmap || mode == m_DepthSamplingMode)
        return;
    m_DepthSamplingMode = mode;
    ApplySettings();
}

void RenderTexture::SetDescription(const RenderTextureDesc& desc)
{
    // Checked once up front, so a created texture gives one error and keeps its whole old
    // description instead of one error from each setter below.
    if (IsCreated())
    {
        ErrorStringObject("Setting render texture desc of already created render texture is not supported!", GetInstanceID());
        return;
    }
    m_VRUsage = desc.vrUsage;
    // The whole flag word goes in first because later setters read it: SetColorFormat looks at the
    // eye-texture flag. The setters for mips and sRGB then switch their bits off again where
    // device, colour space or format don't allow them, which is why they follow the colour format.
    m_Flags = desc.flags;
    SetWidth(desc.width);
    SetHeight(desc.height);
    SetColorFormat(desc.colorFormat);
    SetDepthFormat(desc.depthFormat);
    SetUseMipMap((desc.flags & kFlagMipMap) != 0);
    SetSRGB((desc.flags & kFlagSRGB) != 0);
    m_Flags = (m_Flags & ~uint32_t(kFlagBindDepthTexture)) | (desc.flags & kFlagBindDepthTexture);
    SetAntiAliasing(desc.samples);
    if (m_ColorFormat == kFormatShadowmap)
        m_DepthSamplingMode = desc.depthSamplingMode;
    SetDimension(desc.dimension);
    SetVolumeDepth(desc.volumeDepth);
}

void RenderTexture::AwakeAfterLoad(int32_t awakeMode)
{
    // Loaded values bypass the setters, so the limits they would have kept are restored here
    // before the texture joins the list.
    Texture::AwakeAfterLoad(awakeMode);
    // A loaded size below 2 becomes 1, so loading never keeps an uncreatable size.
    m_Width = m_Width < 2 ? 1 : m_Width;
    m_Height = m_Height < 2 ? 1 : m_Height;
    m_VolumeDepth = m_VolumeDepth < 2 ? 1 : m_VolumeDepth;
    m_AntiAliasing = std::clamp(m_AntiAliasing, 1, 8);
    if (IsDepthFormat())
        m_Flags &= ~uint32_t(kFlagMipMap);
    // Cube faces are square and creation refuses others, so the width decides for both.
    if (m_Dimension == kTexDimCube)
        m_Height = m_Width;
    // Repeat wrapping is kept only for power-of-two sizes: 256 by 256 keeps it, 300 by 256 is
    // switched to clamp.
    if ((!IsPowerOfTwo(m_Width) || !IsPowerOfTwo(m_Height)) && m_TextureSettings.m_WrapMode == kTexWrapRepeat)
        m_TextureSettings.m_WrapMode = kTexWrapClamp;
    if (IsDepthFormat())
        m_TextureSettings.m_WrapMode = kTexWrapClamp;
    LinkFirst();
    // Last, because it needs the corrected size and the mip flag as it stands after the depth
    // check.
    UpdateTexelSizeAndMipCount();
}

int64_t EstimateRenderTextureMemory(int32_t width, int32_t height, int32_t volumeDepth, int32_t colorFormat, int32_t depthFormat, int32_t dimension,
                                    bool mipMaps)
{
    // An estimate from the description, with no device surface involved. A 256 by 256 texture at 4
    // bytes a pixel takes 262144 bytes of colour; mips add a third (87381), and a 4-byte depth
    // buffer another 262144. Slices and cube faces multiply the colour part, while depth is
    // counted once.
    const GraphicsCaps& caps = GetGraphicsCapabilities();
    const bool depthColor = colorFormat == RenderTexture::kFormatDepth || colorFormat == RenderTexture::kFormatShadowmap;
    const int64_t pixels = int64_t(width) * int64_t(height);
    // On devices with native depth textures a depth-format texture has its pixels in the depth
    // buffer, so counting colour as well would count them twice.
    int64_t colorBytes = (depthColor && caps.hasNativeDepthTexture) ? 0 : ColorBytesPerPixel(colorFormat);
    // The 64-bit product matters: 16384 by 16384 at 16 bytes is 4 GiB, past the range of 32 bits.
    int64_t color = colorBytes * pixels;
    if (dimension == kTexDim3D || dimension == kTexDim2DArray || dimension == kTexDimCubeArray)
        color *= volumeDepth;
    else if (dimension == kTexDimCube)
        color *= 6;
    if (mipMaps && caps.hasRenderTextureMipMaps)
        color += color / 3;
    const int64_t depth = int64_t(DepthBytesPerPixel(depthFormat)) * pixels;
    return color + depth;
}

int64_t RenderTexture::EstimateMemorySize() const
{
    // Uses the requested sample count for both colour and depth, so 4 samples give four times the
    // single-sample figure.
    return EstimateRenderTextureMemory(m_Width, m_Height, m_VolumeDepth, m_ColorFormat, m_DepthFormat, m_Dimension, GetUseMipMap()) *
           std::max(m_AntiAliasing, 1);
}

void RenderTexture::ApplySettings()
{
    GfxDevice* device = Device();
    // Done before the device check, so the stored settings are corrected even when there is
    // nothing to apply them to.
    if (IsDepthFormat() || m_DepthIsSampled || (m_Flags & kFlagEyeTexture) != 0)
        m_TextureSettings.m_Aniso = 0;
    if (device == nullptr)
        return;
    // The filter is limited on a copy, so m_TextureSettings keeps what was asked for and a later
    // change of format starts from that again.
    GLTextureSettings settings = m_TextureSettings;
    ClampFilterForRenderFormat(settings, m_ColorFormat);
    const bool npot = !IsPowerOfTwo(m_Width) || !IsPowerOfTwo(m_Height);
    const TextureDimension dim = static_cast<TextureDimension>(m_Dimension);
    const int32_t compare = m_ColorFormat == kFormatShadowmap ? m_DepthSamplingMode : GetSamplerCompareMode();
    settings.Apply(m_TexID, *device, dim, HasMipMap(), GetActiveColorSpace(), compare, npot);
    // The depth buffer has a sampler of its own under the second ID and is applied without mips,
    // since mips are made for colour only.
    if (m_DepthIsSampled)
        settings.Apply(m_DepthTexID, *device, dim, false, GetActiveColorSpace(), compare, npot);
}

// ---- Creation -----------------------------------------------------------------------------------

bool RenderTexture::Create() { return CreateSurfaces(nullptr, nullptr); }

// Either surface may be null, in which case the device makes that one. Surfaces passed in become
// held by this texture and are destroyed with their last holder. On a texture that is already
// created this returns true without taking them, so release it first.
bool RenderTexture::CreateWithSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth) { return CreateSurfaces(color, depth); }

RenderTexture* RenderTexture::EnsureCreated(RenderTexture* texture)
{
    if (texture == nullptr)
        return nullptr;
    // A failed creation gives null, which SetActive then treats as the back buffer.
    return texture->IsCreated() || texture->Create() ? texture : nullptr;
}

bool RenderTexture::CreateSurfaces(RenderSurfaceBase* nativeColor, RenderSurfaceBase* nativeDepth)
{
    // Runs in three stages: checks that may adjust the description, the choice of samples, texture
    // IDs and flags, and then the surfaces with their registration. Failing in the first stage
    // leaves no surface to undo, though a halved size or a raised depth format stays in the
    // description.
    if (IsCreated())
        return true;
    Release();
    GfxDevice* device = Device();
    if (device == nullptr)
        return false;
    const GraphicsCaps& caps = GetGraphicsCapabilities();
    const int32_t id = GetInstanceID();
    // Logs against this texture and returns false, so each check can refuse in one statement.
    auto fail = [id](const char* message) {
        ErrorStringObject(message, id);
        return false;
    };

    if (m_Width <= 0 || m_Height <= 0)
        return fail("RenderTexture.Create failed: width & height must be larger than 0");
    if (m_Dimension == kTexDimCube && (!IsPowerOfTwo(m_Width) || m_Width != m_Height))
        return fail("RenderTexture.Create failed: cube maps must be power of two and width must match height");
    if (!device->IsTargetSizeSupported(m_Width, m_Height))
    {
        const int32_t maxSize = GfxDevice::GetMaxTargetSize();
        // Only power-of-two sizes are shrunk to fit; others fail, because halving would not keep
        // their exact proportions.
        if (!IsPowerOfTwo(m_Width) || !IsPowerOfTwo(m_Height))
            return fail("RenderTexture.Create failed: requested size is too large.");
        // The halving below never goes under 4, so with a limit of 3 or less its loop would not
        // end.
        if (maxSize <= 3)
            return fail(FormatString("RenderTexture.Create failed: maxRenderTextureSize(%d) is too small", maxSize).c_str());
        // A power-of-two request halves (never below 4) until it fits; the halved size stays.
        while (m_Width > maxSize || m_Height > maxSize)
        {
            // Both sides halve together to keep the shape: with a limit of 4096, 16384 by 1024
            // becomes 8192 by 512 and then 4096 by 256.
            m_Width = std::max(m_Width / 2, 4);
            m_Height = std::max(m_Height / 2, 4);
        }
        UpdateTexelSizeAndMipCount();
    }
    // Only the local value is resolved. m_ColorFormat keeps the HDR placeholder, so creating again
    // on another device picks that device's format. The range test stands before the table lookup
    // because the resolved value is used as an index.
    const int32_t surfaceFormat = ResolveFormat(m_ColorFormat);
    if (surfaceFormat < 0 || surfaceFormat >= kFormatCount || !caps.renderTextureFormatSupported[surfaceFormat])
        return fail(FormatString("RenderTexture.Create failed: format unsupported - %d.", m_ColorFormat).c_str());
    const bool randomWrite = (m_Flags & kFlagRandomWrite) != 0;
    if (randomWrite && !caps.randomWriteFormatSupported[surfaceFormat])
        return fail(FormatString("RenderTexture.Create failed: format unsupported for random writes - %d.", m_ColorFormat).c_str());
    const bool npot = !IsPowerOfTwo(m_Width) || !IsPowerOfTwo(m_Height);
    if (npot && caps.npotRenderTextureSupport == 0)
        return fail("RenderTexture.Create failed: non-power-of-two sizes not supported.");
    if (m_Dimension == kTexDimCube && (!caps.hasRenderToCubemap || IsDepthFormat()))
        return fail("RenderTexture.Create failed: cubemap not supported.");
    if (m_Dimension == kTexDim3D && (!caps.hasRenderTo3D || (caps.hasRenderTo3DOnlyRandomWrite && !randomWrite)))
        return fail("RenderTexture.Create failed: volume texture not supported.");
    if (m_Dimension == kTexDim2DArray && !caps.hasRenderTo2DArray)
        return fail("RenderTexture.Create failed: 2DArray textures are not supported.");
    if (m_Dimension == kTexDimCubeArray && !caps.hasRenderToCubeArray)
        return fail("RenderTexture.Create failed: CubeArray textures are not supported.");
    // With native depth textures the depth buffer is the storage of such a texture, so having none
    // would leave it with nothing to render into or sample.
    if (IsDepthFormat() && caps.hasNativeDepthTexture && m_DepthFormat == kDepthFormatNone)
    {
        WarningStringObject("RenderTexture.Create: Depth|ShadowMap RenderTexture requested without a depth buffer. Changing to a 16 bit depth buffer.", id);
        m_DepthFormat = kDepthFormat16;
    }

    // Sizes that aren't powers of two need support level 2 for mips; level 1 allows the texture
    // without them, and level 0 was refused above.
    bool mipMaps = MipMapsAllowed(GetUseMipMap()) && (!npot || caps.npotRenderTextureSupport == 2);
    // Fewer samples until both the colour and the depth format take the count.
    int32_t samples = 1;
    const bool isArray = m_Dimension == kTexDim2DArray;
    // Multisampling is tried for 2D, and for 2D arrays where the device can do it; other
    // dimensions stay at one sample whatever was asked.
    if (m_Dimension == kTexDim2D || (isArray && caps.hasMultiSample2DArray))
    {
        samples = std::clamp(m_AntiAliasing, 1, 8);
        const uint32_t colorMask = caps.renderTextureSampleMask[GetSRGBReadWrite() ? 1 : 0][surfaceFormat];
        const uint32_t depthMask = caps.depthSampleMask[std::clamp(m_DepthFormat, 0, 2)];
        // Asked for 8 where both masks have bits 2 and 4 set, this fails at 8, halves to 4 and
        // stops. If nothing fits it ends at 1, which needs no mask bit.
        while (samples > 1 && !(SampleCountAllowed(colorMask, samples) && SampleCountAllowed(depthMask, samples)))
        {
            const bool last = samples <= 3;
            samples /= 2;
            if (last)
                break;
        }
    }
    const bool multisampled = samples >= 2;
    // A multisampled texture is made without mips, so the flag is also cleared from the
    // description at the end.
    if (multisampled)
        mipMaps = false;
    const bool autoResolve = isArray ? caps.hasMultiSampleAutoResolve2DArray : caps.hasMultiSampleAutoResolve;
    const bool needsResolved = multisampled && !autoResolve;

    // m_TexID must name the surface that shaders can read. If the device doesn't resolve by
    // itself, that is the separate resolved surface, and the multisampled one gets ID 0. Otherwise
    // the colour surface takes the ID directly.
    TextureID colorID = needsResolved ? TextureID(0) : m_TexID;
    const TextureID resolvedID = needsResolved ? m_TexID : TextureID(0);
    TextureID depthID = 0;
    bool depthSampled = false;
    if (IsDepthFormat())
    {
        // In a depth-format texture the main ID goes to the depth surface, so sampling the texture
        // reads depth. With multisampling that happens only when the bind-depth flag asks for it.
        colorID = 0;
        if (!multisampled || (m_Flags & kFlagBindDepthTexture) != 0)
            depthID = m_TexID;
    }
    else if (m_DepthFormat != kDepthFormatNone && caps.renderTextureFormatSupported[kFormatDepth] &&
             ((m_Dimension == kTexDim2D && !multisampled) || (isArray && (!multisampled || (autoResolve && m_VRUsage != 0)))))
    {
        // Here colour keeps the main ID and the depth buffer becomes readable under the second
        // one. ApplySettings and the ID registration below follow depthSampled.
        depthID = m_DepthTexID;
        depthSampled = true;
    }

    const TextureDimension dim = static_cast<TextureDimension>(m_Dimension);
    // Depth slices count for volumes and both kinds of array; a plain cube passes 1, as its six
    // faces follow from the dimension.
    const int32_t volumeDepth = m_Dimension == kTexDim3D || isArray || m_Dimension == kTexDimCubeArray ? m_VolumeDepth : 1;
    uint32_t colorFlags = (mipMaps ? uint32_t(kSurfaceCreateMipmap) : 0u) | (GetSRGBReadWrite() ? uint32_t(kSurfaceCreateSRGB) : 0u) |
                          (randomWrite ? 16u : 0u) | ((m_Flags & kFlagGenerateMips) != 0 && mipMaps ? uint32_t(kSurfaceCreateAutoGenMips) : 0u) |
                          (m_VRUsage != 0 ? uint32_t(kSurfaceCreateMultiview) : 0u) |
                          (m_AllocateWithVRDevice ? uint32_t(kSurfaceCreateVRTexture) : 0u);
    // A colour surface that nothing renders to or samples is still created but marked as having no
    // storage, so the rest of the code can count on a colour handle being there.
    if (IsDepthFormat() || (!multisampled && colorID == 0))
        colorFlags |= kSurfaceCreateNeverUsed;
    uint32_t depthFlags = (m_ColorFormat == kFormatShadowmap ? uint32_t(kSurfaceCreateShadowMap) : 0u) |
                          ((m_Flags & kFlagDepthCreationFlag) != 0 ? 32u : 0u) | (m_DepthFormat == kDepthFormatNone ? 4096u : 0u) |
                          (depthID == 0 && m_DepthFormat == kDepthFormatNone ? uint32_t(kSurfaceCreateNeverUsed) : 0u) |
                          (m_VRUsage != 0 ? uint32_t(kSurfaceCreateMultiview) : 0u);
    if (m_ColorFormat == kFormatShadowmap)
        m_DepthSamplingMode = 0;

    // A surface asked to hold storage that comes back flagged as never used failed on the device.
    auto madeAsAsked = [](const RenderSurfaceBase* surface, uint32_t asked) {
        return surface != nullptr && ((asked & kSurfaceCreateNeverUsed) != 0 || (surface->flags & kSurfaceCreateNeverUsed) == 0);
    };
    bool ok = true;
    if (nativeColor != nullptr)
    {
        // Taken as it is, without comparing its size or format with the description; the caller
        // has to hand in one that matches.
        m_ColorHandle = nativeColor;
        ShareSurface(nativeColor, this);
    }
    else
    {
        m_ColorHandle = device->CreateColorSurface(colorID, m_Width, m_Height, samples, volumeDepth, dim, surfaceFormat, colorFlags);
        ok = madeAsAsked(m_ColorHandle, colorFlags);
    }
    if (ok && needsResolved && (m_Flags & kFlagNoResolvedSurface) == 0)
    {
        // The resolved surface really holds pixels, so it must not inherit the never-used mark
        // from the colour surface. It is skipped altogether when the texture's owner resolves by
        // itself, for example through ResolveInto.
        const uint32_t resolvedFlags = colorFlags & ~uint32_t(kSurfaceCreateNeverUsed);
        m_ResolvedColorHandle = device->CreateColorSurface(resolvedID, m_Width, m_Height, 1, volumeDepth, dim, surfaceFormat, resolvedFlags);
        ok = madeAsAsked(m_ResolvedColorHandle, resolvedFlags);
    }
    if (ok)
    {
        if (nativeDepth != nullptr)
        {
            m_DepthHandle = nativeDepth;
            ShareSurface(nativeDepth, this);
        }
        else
        {
            m_DepthHandle = device->CreateDepthSurface(depthID, m_Width, m_Height, samples, dim, static_cast<DepthBufferFormat>(m_DepthFormat), depthFlags);
            ok = madeAsAsked(m_DepthHandle, depthFlags);
        }
    }
    // A half-made texture is taken down again through Release, which also gives up the hold on
    // surfaces passed in.
    if (!ok || m_ColorHandle == nullptr || m_DepthHandle == nullptr)
    {
        ErrorStringObject("RenderTexture.Create failed", id);
        Release();
        return false;
    }

    m_DepthIsSampled = depthSampled;
    // A created texture is in the global list, so that ReleaseAll reaches its surfaces.
    if (!m_Linked)
        LinkFirst();
    // The amount is remembered so that Release gives back exactly what was added here; estimating
    // again later could differ, as the mip flag may change just below.
    m_AccountedMemory = EstimateMemorySize();
    device->AddRenderTextureMemory(m_AccountedMemory);
    RegisterTextureID(m_TexID);
    if (m_DepthIsSampled)
        RegisterTextureID(m_DepthTexID);
    // Surfaces already registered keep their entry: a shared one stays under its present owner,
    // and LeaveSharedSurface moves it when that owner lets go.
    for (RenderSurfaceBase* surface : { m_ColorHandle, m_ResolvedColorHandle, m_DepthHandle })
        if (surface != nullptr && SurfaceRegistry().count(surface) == 0)
            SurfaceRegistry()[surface] = this;
    // Its two render buffers are found by the IDs the texture gave them.
    SetRenderBufferSurface(m_TexID, m_ColorHandle);
    SetRenderBufferSurface(m_DepthTexID, m_DepthHandle);
    // The description now tells what was really made. It has to come before the next two calls,
    // which take the mip count and sampler settings from it.
    m_Flags = mipMaps ? (m_Flags | kFlagMipMap) : (m_Flags & ~uint32_t(kFlagMipMap));
    UpdateTexelSizeAndMipCount();
    ApplySettings();
    return true;
}

bool RenderTexture::OwnsSurface(const RenderSurfaceBase* surface) const
{
    return surface != nullptr && (surface == m_ColorHandle || surface == m_ResolvedColorHandle || surface == m_DepthHandle);
}

void RenderTexture::ReleaseSurface(RenderSurfaceBase*& surface)
{
    if (surface == nullptr)
        return;
    // A surface other textures still hold stays for them.
    if (LeaveSharedSurface(surface, this))
    {
        surface = nullptr;
        return;
    }
    // The registry entry goes before the surface does: the device could hand out the same address
    // for a new surface, which would then be traced to this texture. Cameras are likewise told
    // while the pointer is still valid.
    ForgetSurface(surface);
    Camera::OnRenderTextureReleased(surface, this);
    if (GfxDevice* device = Device())
        device->DestroySurface(surface);
    surface = nullptr;
}

void RenderTexture::Release()
{
    GfxDevice* device = Device();
    // A bound surface must not be destroyed, so the back buffer is bound first. SetActive also
    // resolves the texture it displaces, which needs the handles that are released further down.
    // The check looks at colour target 0.
    if (device != nullptr && !s_DeviceGoing && IsCreated() && OwnsSurface(device->GetActiveColorTarget(0)))
    {
        WarningStringObject("Releasing render texture that is set to be RenderTexture.active!", GetInstanceID());
        SetActive(nullptr);
    }
    // A resolved surface may be left even if the texture doesn't count as created, so it is tested
    // separately.
    if (!IsCreated() && m_ResolvedColorHandle == nullptr)
        return;
    if (device != nullptr)
        device->AddRenderTextureMemory(-m_AccountedMemory);
    m_AccountedMemory = 0;
    ReleaseSurface(m_ColorHandle);
    ReleaseSurface(m_ResolvedColorHandle);
    ReleaseSurface(m_DepthHandle);
    m_ColorHandle = m_ResolvedColorHandle = m_DepthHandle = nullptr;
    EraseRenderBufferSurface(m_TexID);
    EraseRenderBufferSurface(m_DepthTexID);
    // The IDs are unregistered but kept in the members, so the next creation puts new surfaces
    // under the same IDs.
    UnregisterTextureID(m_TexID);
    UnregisterTextureID(m_DepthTexID);
    m_DepthIsSampled = false;
}

void RenderTexture::ReleaseAll()
{
    // Unbinding once here spares the releases below the warning about an active texture. Textures
    // stay in the list and can be created again.
    if (Device() != nullptr)
        SetActive(nullptr);
    for (RenderTexture* texture = s_First; texture != nullptr; texture = texture->m_Next)
        texture->Release();
}

// ---- Activation -------------------------------------------------------------------------------

bool RenderTexture::SetActive(RenderTexture* texture, int32_t mipLevel, int32_t cubeFace, int32_t depthSlice, uint32_t flags)
{
    GfxDevice* device = Texture::Device();
    if (device == nullptr)
        return false;
    // A null texture means the back buffer, and so does one that can't be created: the call then
    // binds the back buffer and still returns true.
    texture = EnsureCreated(texture);
    RenderSurfaceBase* color = texture != nullptr ? texture->m_ColorHandle : device->GetBackBufferColor();
    RenderSurfaceBase* depth = texture != nullptr ? texture->m_DepthHandle : device->GetBackBufferDepth();
    int32_t mip = texture != nullptr && texture->HasMipMap() ? mipLevel : 0;

    RenderTargetBinding binding;
    binding.color[0] = color;
    binding.colorCount = color != nullptr ? 1 : 0;
    binding.depth = depth;
    if (color != nullptr)
    {
        // Flag 4 for colour and flag 8 for depth override the surface's own load action with 2.
        // The surface's load and store actions are used up by this one binding and go back to 0,
        // so they don't carry over to the next.
        binding.colorLoadAction[0] = (flags & 4u) != 0 ? 2 : color->loadAction;
        binding.colorStoreAction[0] = color->storeAction;
        color->loadAction = color->storeAction = 0;
    }
    if (depth != nullptr)
    {
        binding.depthLoadAction = (flags & 8u) != 0 ? 2 : depth->loadAction;
        binding.depthStoreAction = depth->storeAction;
        depth->loadAction = depth->storeAction = 0;
    }
    const int32_t mipCount = texture != nullptr ? std::max(texture->CountMipmaps(), 1) : 1;
    // Requests beyond the chain use its last level, and textures without mips use level 0. The
    // viewport below relies on this clamped value.
    binding.mipLevel = std::clamp(mip, 0, mipCount - 1);
    binding.cubemapFace = cubeFace;
    binding.depthSlice = depthSlice;
    // Translates the caller's bits into the binding's: 4 becomes 1, 8 becomes 2, 2 becomes 8, and
    // 0x10 and 0x20 pass through. Flags of 12 thus give 3.
    binding.flags = ((flags & 4u) ? 1u : 0u) | ((flags & 8u) ? 2u : 0u) | ((flags & 2u) ? 8u : 0u) | (flags & 0x30u);

    // Multisampled textures left as targets resolve now, unless their owner resolves them.
    if ((binding.flags & 0x20u) == 0)
        ResolveTexturesLeftBound(*device, &color, 1, depth);
    // Must follow the resolve above, which asks the device for the targets still bound; after this
    // call they would be the new ones.
    device->SetRenderTargets(binding);

    // Flag 1 leaves the viewport as it is, for callers that set their own.
    if ((flags & 1u) == 0)
    {
        Camera* camera = GetCameraManager().GetCurrentCamera();
        const bool stereo = camera != nullptr && camera->GetStereoEnabled();
        Rectf viewport;
        if (texture != nullptr)
        {
            // The viewport has the size of the chosen mip: a 256-wide texture at level 2 gives 64,
            // and never less than 1.
            const float w = float(std::max(texture->m_Width >> binding.mipLevel, 1));
            const float h = float(std::max(texture->m_Height >> binding.mipLevel, 1));
            if (!stereo)
                viewport = Rectf(0.0f, 0.0f, w, h);
            else if ((texture->m_Flags & kFlagEyeTexture) != 0)
            {
                // The camera's normalized rectangle picks its part of the eye texture: (0.5, 0,
                // 0.5, 1) on 2048 by 1024 becomes x 1024, width 1024 and full height.
                const Rectf& eye = camera->GetNormalizedViewportRect();
                viewport = Rectf(eye.x * w, eye.y * h, eye.width * w, eye.height * h);
            }
            else
            {
                const float scale = GetVREyeTextureScale();
                viewport = Rectf(0.0f, 0.0f, scale * w, scale * h);
            }
        }
        else if (camera != nullptr && camera->GetPixelRect().width > 0.0f && camera->GetPixelRect().height > 0.0f)
            viewport = camera->GetPixelRect();
        else
        {
            viewport = Camera::GetCameraOrScreenRect(nullptr);
            // No screen (tests, tools): the back buffer's own size.
            if (viewport.width <= 0.0f || viewport.height <= 0.0f)
                viewport = Rectf(0.0f, 0.0f, float(device->GetActiveTargetWidth()), float(device->GetActiveTargetHeight()));
        }
        device->SetViewport(RoundRectToRectInt(viewport));
    }
    // Set on each activation, also to false, so an inversion left by the previous target doesn't
    // carry over.
    device->SetInvertProjectionMatrix(texture != nullptr && (texture->m_Flags & kFlagRenderUpsideDown) != 0 && !DeviceHasTextureOrigin());
    return true;
}

// Walks the targets bound now and resolves the textures that are not among the new targets. Call
// it before binding, as it reads the outgoing targets from the device. Textures flagged as having
// no resolved surface are left to their owner.
void RenderTexture::ResolveTexturesLeftBound(GfxDevice& device, RenderSurfaceBase* const* colors, int count, const RenderSurfaceBase* depth)
{
    // One slot more than the colour limit, so the depth surface can follow the last colour and
    // share the loop; the count is capped for the same reason.
    RenderSurfaceBase* bound[kMaxSupportedRenderTargets + 1] = {};
    RenderSurfaceBase* boundDepth = nullptr;
    const int boundCount = std::min(device.GetActiveTargets(bound, &boundDepth), int(kMaxSupportedRenderTargets));
    bound[boundCount] = boundDepth;
    for (int i = 0; i <= boundCount; ++i)
    {
        RenderSurfaceBase* surface = bound[i];
        // A surface that stays bound is still being drawn to, so resolving it now would be too
        // early.
        if (surface == nullptr || surface == depth || std::find(colors, colors + count, surface) != colors + count)
            continue;
        RenderTexture* owner = FindBySurface(surface);
        if (owner != nullptr && owner->m_AntiAliasing > 1 && (owner->m_Flags & kFlagNoResolvedSurface) == 0)
            owner->ResolveAntiAliasing();
    }
}

void SetRenderTargetsToBackBuffer(GfxDevice& device, int count, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth, int mipLevel, int cubeFace)
{
    // The textures' registry and their resolves belong to the thread that drives the textures'
    // device; a back end behind a threaded client never holds a texture's surfaces unresolved
    // there, so only that device resolves here.
    if (&device == Texture::Device())
        RenderTexture::ResolveTexturesLeftBound(device, colors, count, depth);
    SetRenderTargetsFromSurfaces(device, count, colors, depth, mipLevel, cubeFace, 0, 0);
    // The size is asked for after binding, so it is that of the new targets.
    device.SetViewport(RectInt{ 0, 0, device.GetActiveTargetWidth(), device.GetActiveTargetHeight() });
    device.SetInvertProjectionMatrix(false);
}

RenderTexture* RenderTexture::FindBySurface(const RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return nullptr;
    // For a shared surface this gives one of its holders, not necessarily the one that bound it.
    auto it = SurfaceRegistry().find(surface);
    return it != SurfaceRegistry().end() ? it->second : nullptr;
}

RenderTexture* RenderTexture::GetActive(int32_t index)
{
    GfxDevice* device = Texture::Device();
    if (device == nullptr)
        return nullptr;
    if (RenderTexture* texture = FindBySurface(device->GetActiveColorTarget(index)))
        return texture;
    // If the colour target belongs to no texture, the depth target may still lead to one.
    return FindBySurface(device->GetActiveDepthTarget());
}

// ---- Contents ---------------------------------------------------------------------------------

void RenderTexture::DiscardContents(bool color, bool depth)
{
    GfxDevice* device = Device();
    if (device == nullptr || !IsCreated())
        return;
    if (color && m_ColorHandle != nullptr)
        device->DiscardContents(m_ColorHandle);
    if (color && m_ResolvedColorHandle != nullptr)
        device->DiscardContents(m_ResolvedColorHandle);
    if (depth && m_DepthHandle != nullptr)
        device->DiscardContents(m_DepthHandle);
}

void RenderTexture::DiscardBackBufferContents(bool color, bool depth)
{
    GfxDevice* device = Device();
    if (device == nullptr)
        return;
    RenderSurfaceBase* backColor = device->GetBackBufferColor();
    RenderSurfaceBase* backDepth = device->GetBackBufferDepth();
    if (color && backColor != nullptr)
        device->DiscardContents(backColor);
    if (depth && backDepth != nullptr)
        device->DiscardContents(backDepth);
}

void RenderTexture::ResolveAntiAliasing()
{
    // Does nothing for textures without a separate resolved surface, so callers needn't check
    // whether the device resolves by itself.
    if (m_ResolvedColorHandle != nullptr)
        if (GfxDevice* device = Device())
            device->ResolveColorTarget(m_ColorHandle, m_ResolvedColorHandle);
}

void RenderTexture::ResolveInto(RenderTexture& destination)
{
    if (destination.m_ColorHandle != nullptr)
        if (GfxDevice* device = Device())
            device->ResolveColorTarget(m_ColorHandle, destination.m_ColorHandle);
}

void RenderTexture::ClipRect(int32_t& left, int32_t& bottom, int32_t& width, int32_t& height) const
{
    // Negative corners shrink the rectangle; it never reaches past the texture.
    if (left < 0)
    {
        // Adding the negative corner removes the part outside: left -10 with width 100 becomes
        // left 0 with width 90. A rectangle wholly outside ends with a width or height of zero or
        // less, which the caller has to test for.
        width += left;
        left = 0;
    }
    if (bottom < 0)
    {
        height += bottom;
        bottom = 0;
    }
    width = std::min(width, m_Width);
    height = std::min(height, m_Height);
}

void RenderTexture::GrabPixels(int32_t left, int32_t bottom, int32_t width, int32_t height)
{
    GfxDevice* device = Device();
    // Create returns true at once for a texture that already has surfaces, so this only allocates
    // on first use.
    if (device == nullptr || !Create())
        return;
    ClipRect(left, bottom, width, height);
    // The copy goes to the surface that is sampled: the resolved one if there is one, else the
    // colour surface.
    RenderSurfaceBase* target = m_ResolvedColorHandle != nullptr ? m_ResolvedColorHandle : m_ColorHandle;
    if (width <= 0 || height <= 0 || target == nullptr)
        return;
    device->CopyFramebufferToTexture(target, m_DepthHandle, left, bottom, width, height);
}

void RenderTexture::SetFlipped(bool flipped)
{
    if (DeviceHasTextureOrigin())
        return;
    // Starting from the absolute value makes repeated calls harmless: a height of 1/256 becomes
    // -1/256 when flipped, however often it is asked. On devices with the texture origin the sign
    // is left alone.
    const float height = std::fabs(m_TexelSizeY);
    m_TexelSizeY = flipped ? -height : height;
}

// ---- Process-wide -----------------------------------------------------------------------------

void RecreateAllRenderTextures()
{
    dynamic_array<Object*> textures(kMemTempAlloc);
    Object::FindObjectsOfType(RenderTexture::GetTypeStatic(), textures);
    GfxDevice* device = Texture::Device();
    // Remembered before unbinding, since the active texture is found through the bound surfaces
    // and could not be asked for afterwards.
    RenderTexture* active = RenderTexture::GetActive();
    // Released and made again without the warning about the active texture.
    if (active != nullptr && device != nullptr)
        RenderTexture::SetActive(nullptr);
    for (Object* object : textures)
    {
        RenderTexture* texture = static_cast<RenderTexture*>(object);
        // Textures that had no surfaces are skipped, so this doesn't allocate ones nobody has used
        // yet.
        if (!texture->IsCreated())
            continue;
        texture->Release();
        texture->Create();
    }
    if (active != nullptr)
        RenderTexture::SetActive(active);
}

void ShutdownVRDeviceRenderTextures()
{
    // The pool is reached only while there is a device, and the pointer may be null if no pool
    // exists.
    if (Texture::Device() != nullptr)
        if (TempRenderTextureManager* pool = GetTempRenderTextureManagerPtr())
            pool->GarbageCollect(0);
}

// ---- Stored description -------------------------------------------------------------------------------------

template<class TransferFunction>
void RenderTexture::Transfer(TransferFunction& transfer)
{
    // The same body reads, writes and describes the stored form, so the order, names and types of
    // these calls are the data layout. Changing them changes what stored textures load as.
    TransferNamedObjectName(transfer, *this);
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_AntiAliasing, "m_AntiAliasing");
    transfer.Transfer(m_DepthFormat, "m_DepthFormat");
    transfer.Transfer(m_ColorFormat, "m_ColorFormat");
    // The three stored bools are bits 0-2 of the flag word.
    bool mipMap = (m_Flags & kFlagMipMap) != 0, generateMips = (m_Flags & kFlagGenerateMips) != 0, sRGB = (m_Flags & kFlagSRGB) != 0;
    transfer.Transfer(mipMap, "m_MipMap");
    transfer.Transfer(generateMips, "m_GenerateMips");
    transfer.Transfer(sRGB, "m_SRGB");
    // Three one-byte bools leave the stream off a four-byte boundary; the padding must be there
    // for both reading and writing.
    transfer.Align();
    // Reading replaces just the three stored bits and keeps the others, such as random write or
    // eye texture, which are not part of the stored form.
    if (transfer.IsReading())
        m_Flags = (m_Flags & ~uint32_t(kFlagMipMap | kFlagGenerateMips | kFlagSRGB)) | (mipMap ? kFlagMipMap : 0u) |
                  (generateMips ? kFlagGenerateMips : 0u) | (sRGB ? kFlagSRGB : 0u);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_Dimension, "m_Dimension");
    transfer.Transfer(m_VolumeDepth, "m_VolumeDepth");
}

void RenderTexture::TransferSafeRead(transfer::SafeRead& t) { Transfer(t); }
// The description holds no references.
void RenderTexture::TransferRemapPPtr(transfer::RemapPPtr&) {}
void RenderTexture::TransferStreamedWrite(transfer::StreamedWrite& t) { Transfer(t); }
void RenderTexture::TransferStreamedRead(transfer::StreamedRead& t) { Transfer(t); }
void RenderTexture::TransferTypeTree(transfer::TypeTree& t) { Transfer(t); }
void RenderTexture::TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) { Transfer(t); }

void RegisterRenderTextureClass()
{
    ObjectClassOptions options;
    // A device that lost or reloaded its resources asks for the render targets again here; the
    // VR layer's shut-down lets the pool's free textures go.
    options.initializeClass = [] {
        GetGfxDeviceServices().recreateAllRenderTextures = &RecreateAllRenderTextures;
        GetGfxDeviceServices().setRenderTargetsToBackBuffer = &SetRenderTargetsToBackBuffer;
        SetVRDeviceShutdownHook(&ShutdownVRDeviceRenderTextures);
        // The surfaces belong to the device: they and their registry entries go before it does.
        static bool registered = false;
        // The class may be initialized more than once, but the callback list should hold this
        // entry a single time.
        if (!registered)
            g_GfxDeviceDestroyingCallbacks.Register(&ReleaseAllBeforeDeviceGoes);
        registered = true;
    };
    options.cleanupClass = [] {
        // A hook is cleared only if it is still the one set here, so a replacement installed by
        // other code survives.
        if (GetGfxDeviceServices().recreateAllRenderTextures == &RecreateAllRenderTextures)
            GetGfxDeviceServices().recreateAllRenderTextures = nullptr;
        if (GetGfxDeviceServices().setRenderTargetsToBackBuffer == &SetRenderTargetsToBackBuffer)
            GetGfxDeviceServices().setRenderTargetsToBackBuffer = nullptr;
        SetVRDeviceShutdownHook(nullptr);
    };
    RegisterObjectClass<RenderTexture>("RenderTexture", RenderTexture::kClassID, options);
    // The texture kinds the render-texture code keeps beside it.
    RegisterSparseTextureClass();
    RegisterLowerResBlitTextureClass();
    RegisterCustomRenderTextureClass();
}
