// LowerResBlitTexture: a texture with no pixels of its own whose texture ID stands for the colour
// buffer of the lower-resolution rendering surface, so that the final blit to the display samples
// that buffer like any texture (the shell registers the buffer under this ID). One per run, made
// by the screen manager on first request (CreateLowerResBlitTexture). Main thread.
#pragma once

#include "Runtime/Textures/Texture.h"

#include <cstdint>

class LowerResBlitTexture : public Texture
{
    ORVEX_DECLARE_OBJECT_CLASS(LowerResBlitTexture, Texture)
public:
    static constexpr int32_t kClassID = 1480428607;

    explicit LowerResBlitTexture(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    // Its ID leaves the device's texture-ID table (the buffer registered under it stays the shell's).
    void CleanupBeforeDestroy() override;

    void ApplySettings() override {}
    int32_t GetDataWidth() const override { return m_Width; }
    int32_t GetDataHeight() const override { return m_Height; }
    TextureDimension GetDimension() const override { return kTexDim2D; }
    void UnloadFromGfxDevice(bool /*forceUnloadAll*/) override {}
    void UploadToGfxDevice() override {}
    bool ExtractImage(ImageReference& /*destination*/, BlitMode /*blitMode*/, int32_t /*imageIndex*/) override { return false; }

    // The lower-resolution surface's size and texel size, as the shell made it.
    void SetSize(int32_t width, int32_t height, float texelX, float texelY);

private:
    int32_t m_Width = 0;
    int32_t m_Height = 0;
};

// The run's blit texture (hide flags 61), made on the first request and kept (made again only
// when something destroyed it). ScreenManager::GetLowerResBlitTexture answers with it; start-up
// asks for it right after the graphics device exists.
LowerResBlitTexture* GetOrCreateLowerResBlitTexture();
// RenderingSurfaceServices::lowerResBlitTexture: the blit texture's ID.
TextureID GetLowerResBlitTextureID();
// RenderingSurfaceServices::setBlitTextureSize: where the shell's lower-resolution size goes.
void SetLowerResBlitTextureSize(int width, int height, float texelX, float texelY);

void RegisterLowerResBlitTextureClass();
