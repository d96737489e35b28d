#include "Runtime/Renderers/RenderTexture.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/DestroyObject.h"

#include <algorithm>

ORVEX_DEFINE_OBJECT_CLASS(RenderTexture)

namespace rendertexture_detail
{
// The active texture by instance ID, so a destroyed texture is never dereferenced.
int32_t s_Active = 0;

DepthBufferFormat DepthFormatFromBits(int32_t bits)
{
    return bits == 0 ? kDepthFormatNone : bits <= 16 ? kDepthFormat16 : kDepthFormat24;
}
} // namespace rendertexture_detail

using namespace rendertexture_detail;

bool IsHalfOrFloatOrDepthRenderTextureFormat(int32_t format)
{
    // ARGBHalf, ARGBFloat, RGFloat, RFloat, RGHalf, RHalf, RGB111110Float, Depth, Shadowmap.
    switch (format)
    {
        case 1: case 2: case 3: case 11: case 12: case 13: case 14: case 15: case 22: return true;
        default: return false;
    }
}

RenderTexture::RenderTexture(MemLabelIdentifier label, ObjectCreationMode mode) : Texture(label, mode) { SetTexelSize(m_Width, m_Height); }

RenderTexture::~RenderTexture() { Release(); }

void RenderTexture::CleanupBeforeDestroy()
{
    Release();
    Texture::CleanupBeforeDestroy();
}

void RenderTexture::UnloadFromGfxDevice(bool /*forceUnloadAll*/) { Release(); }

bool RenderTexture::ExtractImage(ImageReference& /*destination*/, BlitMode /*blitMode*/, int32_t /*imageIndex*/)
{
    // The pixels live on the device only; they are read back through the active target.
    return false;
}

bool RenderTexture::RefuseChange(const char* what) const
{
    if (!IsCreated())
        return false;
    ErrorStringObject(FormatString("Setting %s of already created render texture is not supported!", what).c_str(), GetInstanceID());
    return true;
}

void RenderTexture::SetWidth(int32_t width)
{
    if (width == m_Width || RefuseChange("width"))
        return;
    m_Width = width;
    SetTexelSize(m_Width, m_Height);
}

void RenderTexture::SetHeight(int32_t height)
{
    if (height == m_Height || RefuseChange("height"))
        return;
    m_Height = height;
    SetTexelSize(m_Width, m_Height);
}

void RenderTexture::SetVolumeDepth(int32_t depth)
{
    if (depth != m_VolumeDepth && !RefuseChange("volume depth"))
        m_VolumeDepth = std::max(depth, 1);
}

void RenderTexture::SetColorFormat(int32_t format)
{
    if (format != m_ColorFormat && !RefuseChange("color format"))
        m_ColorFormat = format;
}

void RenderTexture::SetDepthFormat(int32_t depthBits)
{
    if (depthBits == m_DepthFormat)
        return;
    if (depthBits != 0 && depthBits != 16 && depthBits != 24)
    {
        ErrorStringObject("Invalid DepthBufferFormat!", GetInstanceID());
        return;
    }
    if (IsCreated())
    {
        ErrorStringObject("Setting depth format of already created render texture is not supported!", GetInstanceID());
        return;
    }
    m_DepthFormat = depthBits;
}

void RenderTexture::SetDimension(int32_t dimension)
{
    if (dimension != m_Dimension && !RefuseChange("dimension"))
        m_Dimension = dimension;
}

void RenderTexture::SetAntiAliasing(int32_t samples)
{
    if (samples != m_AntiAliasing && !RefuseChange("anti-aliasing"))
        m_AntiAliasing = std::clamp(samples, 1, 8);
}

void RenderTexture::SetSRGBReadWrite(bool sRGB)
{
    if (sRGB != m_SRGB && !RefuseChange("sRGB mode"))
        m_SRGB = sRGB;
}

bool RenderTexture::Create()
{
    if (IsCreated())
        return true;
    GfxDevice* device = Device();
    if (device == nullptr || m_Width <= 0 || m_Height <= 0)
        return false;
    const TextureDimension dim = static_cast<TextureDimension>(m_Dimension);
    const int32_t depth = m_Dimension == kTexDim2D || m_Dimension == kTexDimCube ? 1 : m_VolumeDepth;
    if (IsDepthFormat())
    {
        // The depth surface is the sampled texture.
        m_DepthHandle = device->CreateDepthSurface(m_TexID, m_Width, m_Height, m_AntiAliasing, dim,
                                                   DepthFormatFromBits(std::max(m_DepthFormat, 16)),
                                                   m_ColorFormat == kFormatShadowmap ? uint32_t(kSurfaceCreateShadowMap) : 0u);
    }
    else
    {
        m_ColorHandle = device->CreateColorSurface(m_TexID, m_Width, m_Height, m_AntiAliasing, depth, dim, m_ColorFormat,
                                                   (m_SRGB ? uint32_t(kSurfaceCreateSRGB) : 0u) | (m_VRUsage != 0 ? uint32_t(kSurfaceCreateVRTexture) : 0u));
        m_DepthHandle = device->CreateDepthSurface(0, m_Width, m_Height, m_AntiAliasing, dim, DepthFormatFromBits(m_DepthFormat), 0);
    }
    RegisterTextureID(m_TexID);
    m_TextureSettings.Apply(m_TexID, *device, dim, false, GetActiveColorSpace(), 2, false);
    return IsCreated();
}

void RenderTexture::Release()
{
    if (!IsCreated())
        return;
    if (s_Active == GetInstanceID())
    {
        ErrorStringObject("Releasing render texture that is set to be RenderTexture.active!", GetInstanceID());
        SetActive(nullptr);
    }
    if (GfxDevice* device = Device())
    {
        device->DestroySurface(m_ColorHandle);
        device->DestroySurface(m_DepthHandle);
    }
    m_ColorHandle = m_DepthHandle = nullptr;
    UnregisterTextureID(m_TexID);
}

bool RenderTexture::SetActive(RenderTexture* texture, int32_t mipLevel, int32_t cubeFace, int32_t depthSlice, uint32_t flags)
{
    GfxDevice* device = Texture::Device();
    if (device == nullptr)
        return false;
    if (texture != nullptr && !texture->Create())
        return false;
    RenderTargetBinding binding;
    if (texture != nullptr)
    {
        binding.color[0] = texture->m_ColorHandle;
        binding.colorCount = texture->m_ColorHandle != nullptr ? 1 : 0;
        binding.depth = texture->m_DepthHandle;
    }
    else
    {
        binding.color[0] = device->GetBackBufferColor();
        binding.colorCount = 1;
        binding.depth = device->GetBackBufferDepth();
    }
    binding.mipLevel = mipLevel;
    binding.cubemapFace = cubeFace;
    binding.depthSlice = depthSlice;
    device->SetRenderTargets(binding);
    s_Active = texture != nullptr ? texture->GetInstanceID() : 0;
    if ((flags & 1u) == 0)
    {
        const int32_t width = texture != nullptr ? std::max(texture->m_Width >> mipLevel, 1) : device->GetActiveTargetWidth();
        const int32_t height = texture != nullptr ? std::max(texture->m_Height >> mipLevel, 1) : device->GetActiveTargetHeight();
        device->SetViewport(RectInt{ 0, 0, width, height });
    }
    return true;
}

RenderTexture* RenderTexture::GetActive() { return dynamic_pptr_cast<RenderTexture>(Object::IDToPointer(s_Active)); }

void RenderTexture::ResetActive() { s_Active = 0; }

void RenderTexture::DiscardContents(bool color, bool depth)
{
    GfxDevice* device = Device();
    if (device == nullptr)
        return;
    if (color && m_ColorHandle != nullptr)
        device->DiscardContents(m_ColorHandle);
    if (depth && m_DepthHandle != nullptr)
        device->DiscardContents(m_DepthHandle);
}

void RenderTexture::GrabPixels(int32_t left, int32_t bottom, int32_t width, int32_t height)
{
    // Negative corners shrink the rectangle; it never reaches past the texture.
    if (left < 0)
    {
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
    GfxDevice* device = Device();
    if (device == nullptr || width <= 0 || height <= 0 || !Create() || m_ColorHandle == nullptr)
        return;
    device->CopyFramebufferToTexture(m_ColorHandle, m_DepthHandle, left, bottom, width, height);
}

void RecreateAllRenderTextures()
{
    dynamic_array<Object*> textures(kMemTempAlloc);
    Object::FindObjectsOfType(RenderTexture::GetTypeStatic(), textures);
    RenderTexture* active = RenderTexture::GetActive();
    for (Object* object : textures)
    {
        RenderTexture* texture = static_cast<RenderTexture*>(object);
        if (!texture->IsCreated())
            continue;
        if (texture == active)
            RenderTexture::ResetActive(); // released and made again without the warning
        texture->Release();
        texture->Create();
    }
    if (active != nullptr)
        RenderTexture::SetActive(active);
}

void RegisterRenderTextureClass()
{
    ObjectClassOptions options;
    // A device that lost or reloaded its resources asks for the render targets again here.
    options.initializeClass = [] { GetGfxDeviceServices().recreateAllRenderTextures = &RecreateAllRenderTextures; };
    options.cleanupClass = [] {
        if (GetGfxDeviceServices().recreateAllRenderTextures == &RecreateAllRenderTextures)
            GetGfxDeviceServices().recreateAllRenderTextures = nullptr;
    };
    RegisterObjectClass<RenderTexture>("RenderTexture", RenderTexture::kClassID, options);
}
