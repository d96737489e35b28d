#include "Runtime/Renderers/LowerResBlitTexture.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/TextureIdMap.h"

ORVEX_DEFINE_OBJECT_CLASS(LowerResBlitTexture)

LowerResBlitTexture::LowerResBlitTexture(MemLabelIdentifier label, ObjectCreationMode mode) : Texture(label, mode) {}

void LowerResBlitTexture::CleanupBeforeDestroy()
{
    // The record the display blit made under this ID borrows the shell's buffer: the device
    // drops the record (under the table's writer lock, which guards the render thread's reads)
    // and leaves the buffer alone.
    if (GfxDevice* device = Device())
        device->ReleaseNativeTexture(m_TexID);
    else if (GetTextureIdMapTable() != nullptr)
        EraseTextureRecord(m_TexID);
    Texture::CleanupBeforeDestroy();
}

void LowerResBlitTexture::SetSize(int32_t width, int32_t height, float texelX, float texelY)
{
    m_Width = width;
    m_Height = height;
    m_TexelSizeX = texelX;
    m_TexelSizeY = texelY;
}

namespace lowerresblittexture_detail
{
// By instance ID: the object model may destroy every object at shut-down.
int32_t s_Texture = 0;
} // namespace lowerresblittexture_detail

LowerResBlitTexture* GetOrCreateLowerResBlitTexture()
{
    using namespace lowerresblittexture_detail;
    if (LowerResBlitTexture* existing = dynamic_pptr_cast<LowerResBlitTexture>(Object::IDToPointer(s_Texture)))
        return existing;
    LowerResBlitTexture* texture = Object::Produce<LowerResBlitTexture>();
    if (texture == nullptr)
        return nullptr; // the class is not registered: no rendering classes in this program
    texture->SetHideFlags(kHideAndDontSave);
    s_Texture = texture->GetInstanceID();
    return texture;
}

TextureID GetLowerResBlitTextureID()
{
    const LowerResBlitTexture* texture = GetOrCreateLowerResBlitTexture();
    return texture != nullptr ? texture->GetTextureID() : TextureID(0);
}

void SetLowerResBlitTextureSize(int width, int height, float texelX, float texelY)
{
    if (LowerResBlitTexture* texture = GetOrCreateLowerResBlitTexture())
        texture->SetSize(width, height, texelX, texelY);
}

void RegisterLowerResBlitTextureClass() { RegisterObjectClass<LowerResBlitTexture>("LowerResBlitTexture", LowerResBlitTexture::kClassID); }
