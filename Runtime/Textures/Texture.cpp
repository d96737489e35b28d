#include "Runtime/Textures/Texture.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

ORVEX_DEFINE_OBJECT_CLASS(Texture)

Texture::Texture(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode), m_TexID(CreateTextureIDGlobal()) {}

Texture::~Texture()
{
    ReleaseDeviceTexture();
}

GfxDevice* Texture::Device()
{
    return GetMainGfxDevice();
}

void Texture::ReleaseDeviceTexture()
{
    if (!m_Uploaded)
        return;
    if (GfxDevice* device = Device())
        device->DeleteTexture(m_TexID);
    m_Uploaded = false;
}

void Texture::ApplySettings()
{
    GfxDevice* device = Device();
    if (device == nullptr || !m_Uploaded)
        return;
    const TextureWrapMode wrap = TextureWrapMode(m_TextureSettings.wrapMode);
    device->SetTextureSampling(m_TexID, GetDimension(), TextureFilterMode(m_TextureSettings.filterMode), wrap, wrap, wrap,
                               m_TextureSettings.aniso, m_TextureSettings.mipBias, HasMipMap(), TextureColorSpace(m_ColorSpace));
}

void* Texture::GetNativeTexturePtr() const
{
    GfxDevice* device = Device();
    return device != nullptr ? device->GetNativeTextureHandle(m_TexID) : nullptr;
}

void Texture::SetTexelSize(int32_t width, int32_t height)
{
    m_TexelSizeX = width > 0 ? 1.0f / float(width) : 1.0f;
    m_TexelSizeY = height > 0 ? 1.0f / float(height) : 1.0f;
}
