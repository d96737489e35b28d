// RenderTexture: a texture the device renders into: a colour surface (sampled through the
// texture's ID) and a depth surface made on Create, the settings they are made from, the active
// render target (SetActive, GetActive) and the framebuffer grab into it. The temporary pool is
// TempRenderTextureManager.h. Main thread.
//
// Done here: sizes, colour and depth formats, dimension, volume depth, sample count, sRGB and VR
// usage; create, release, activation with mip, face and slice, discard, grab. Not done here: the
// stored form, mip generation, random-write targets and the resolve of multisampled surfaces.
#pragma once

#include "Runtime/Textures/Texture.h"

#include <cstdint>

struct RenderSurfaceBase;

class RenderTexture : public Texture
{
    ORVEX_DECLARE_OBJECT_CLASS(RenderTexture, Texture)
public:
    static constexpr int32_t kClassID = 84;
    enum Format : int32_t
    {
        kFormatARGB32 = 0,
        kFormatDepth = 1,
        kFormatARGBHalf = 2,
        kFormatShadowmap = 3,
        kFormatDefault = 7,
    };

    explicit RenderTexture(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~RenderTexture() override;

    void CleanupBeforeDestroy() override;

    int32_t GetDataWidth() const override { return m_Width; }
    int32_t GetDataHeight() const override { return m_Height; }
    int32_t GetGLWidth() const override { return m_Width; }
    int32_t GetGLHeight() const override { return m_Height; }
    int32_t GetImageDepth() const override { return m_VolumeDepth; }
    TextureDimension GetDimension() const override { return static_cast<TextureDimension>(m_Dimension); }
    // The VR eye-texture usage.
    bool GetAuxiliaryFlag() const override { return m_VRUsage != 0; }
    bool IsReadable() const override { return false; }
    bool IsCompareFormat() const override { return IsCompareRenderTextureFormat(m_ColorFormat); }
    void UnloadFromGfxDevice(bool forceUnloadAll) override;
    void UploadToGfxDevice() override {}
    bool ExtractImage(ImageReference& destination, BlitMode blitMode, int32_t imageIndex) override;

    // The settings; each is refused (with a message) once the surfaces exist.
    void SetWidth(int32_t width);
    void SetHeight(int32_t height);
    void SetVolumeDepth(int32_t depth);
    void SetColorFormat(int32_t format);
    // Depth-buffer bits: 0, 16 or 24.
    void SetDepthFormat(int32_t depthBits);
    void SetDimension(int32_t dimension);
    void SetAntiAliasing(int32_t samples);
    void SetSRGBReadWrite(bool sRGB);
    void SetVRUsage(int32_t usage) { m_VRUsage = usage; }

    int32_t GetColorFormat() const { return m_ColorFormat; }
    int32_t GetDepthFormat() const { return m_DepthFormat; }
    int32_t GetAntiAliasing() const { return m_AntiAliasing; }
    bool GetSRGBReadWrite() const { return m_SRGB; }
    int32_t GetVRUsage() const { return m_VRUsage; }
    bool IsDepthFormat() const { return m_ColorFormat == kFormatDepth || m_ColorFormat == kFormatShadowmap; }

    // Makes the surfaces; true when they exist afterwards.
    bool Create();
    bool IsCreated() const { return m_ColorHandle != nullptr || m_DepthHandle != nullptr; }
    void Release();
    RenderSurfaceBase* GetColorSurface() const { return m_ColorHandle; }
    RenderSurfaceBase* GetDepthSurface() const { return m_DepthHandle; }

    // Binds the texture's surfaces (made when needed; null: the back buffer) as the device's
    // render target. Flags: bit 0 keeps the viewport, else it becomes the whole target.
    static bool SetActive(RenderTexture* texture, int32_t mipLevel = 0, int32_t cubeFace = -1, int32_t depthSlice = 0, uint32_t flags = 0);
    static RenderTexture* GetActive();
    // Forgets the active texture without touching the device (the device went away).
    static void ResetActive();

    // The colour (when not the back buffer) and depth contents are not needed any more.
    void DiscardContents(bool color, bool depth);
    // Copies the rectangle (pixels, bottom-left origin) of the current framebuffer into the
    // texture's bottom-left corner, clipped to the texture.
    void GrabPixels(int32_t left, int32_t bottom, int32_t width, int32_t height);

private:
    bool RefuseChange(const char* what) const;

    int32_t m_Width = 256;
    int32_t m_Height = 256;
    int32_t m_VolumeDepth = 1;
    int32_t m_AntiAliasing = 1;
    int32_t m_ColorFormat = kFormatARGB32;
    int32_t m_DepthFormat = 24;
    int32_t m_Dimension = kTexDim2D;
    int32_t m_VRUsage = 0;
    bool m_SRGB = false;
    RenderSurfaceBase* m_ColorHandle = nullptr;
    RenderSurfaceBase* m_DepthHandle = nullptr;
};

// Every created render texture makes its surfaces again (their contents are lost); the device's
// reload of its resources calls it.
void RecreateAllRenderTextures();

// The colour format is a half, float or depth format.
bool IsHalfOrFloatOrDepthRenderTextureFormat(int32_t format);

void RegisterRenderTextureClass();
