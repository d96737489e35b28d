#include "Runtime/Textures/Cubemap.h"

#include "Runtime/GfxDevice/GfxDevice.h"

ORVEX_DEFINE_OBJECT_CLASS(Cubemap)

Cubemap::Cubemap(MemLabelIdentifier label, ObjectCreationMode mode) : Texture2D(label, mode) {}

bool Cubemap::InitCubemap(int32_t size, int32_t format, bool mipChain)
{
    return InitTexture(size, size, format, mipChain ? kInitMipmaps : 0u, kFaceCount);
}

void Cubemap::UploadTexture()
{
    GfxDevice* device = Device();
    const uint8_t* data = GetImageCount() == kFaceCount ? GetRawImageData(0) : nullptr;
    if (device == nullptr || data == nullptr)
        return;
    const size_t face = GetImageDataSize();
    device->UploadTextureCube(GetTextureID(), data, face, face * kFaceCount, GetDataWidth(), GetTextureFormat(), CountMipmaps(), 0,
                              static_cast<TextureColorSpace>(GetActiveColorSpace()));
    RegisterTextureID(GetTextureID());
    GetSettings().Apply(GetTextureID(), *device, kTexDimCube, HasMipMap(), GetActiveColorSpace(), GetSamplerCompareMode(), false);
}
