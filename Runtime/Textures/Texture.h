// Texture: the base of the texture classes. Holds the texture's device ID, its sampler settings
// (filter, anisotropy, mip bias, wrap mode), colour space and usage mode, the texel size and the
// readable-from-scripts flag, and reaches the graphics device for the native handle and sampler
// state. Main thread (the device calls go to the current main device).
#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Objects/Component.h"

#include <cstdint>

class GfxDevice;

struct GLTextureSettings
{
    int32_t filterMode = kTexFilterBilinear; // 0-2
    int32_t aniso = 1;
    float mipBias = 0.0f;
    int32_t wrapMode = kTexWrapRepeat; // 0 repeat, 1 clamp
};

class Texture : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(Texture, NamedObject)
public:
    static constexpr int32_t kClassID = 27;
    explicit Texture(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Texture() override;

    virtual int32_t GetDataWidth() const = 0;
    virtual int32_t GetDataHeight() const = 0;
    virtual TextureDimension GetDimension() const = 0;
    virtual bool HasMipMap() const = 0;
    // Readable from scripts: the CPU copy of the pixels is kept.
    virtual bool IsReadable() const { return m_IsReadable; }
    // Pushes the sampler settings to the device.
    virtual void ApplySettings();

    TextureID GetTextureID() const { return m_TexID; }
    // The graphics API's handle of the uploaded texture (null before the upload or without a device).
    void* GetNativeTexturePtr() const;
    // 1 / width and 1 / height of the data.
    float GetTexelSizeX() const { return m_TexelSizeX; }
    float GetTexelSizeY() const { return m_TexelSizeY; }

    GLTextureSettings& GetSettings() { return m_TextureSettings; }
    const GLTextureSettings& GetSettings() const { return m_TextureSettings; }
    int32_t GetWrapMode() const { return m_TextureSettings.wrapMode; }
    void SetWrapMode(int32_t wrapMode) { m_TextureSettings.wrapMode = wrapMode; }
    void SetFilterMode(int32_t filterMode) { m_TextureSettings.filterMode = filterMode; }
    void SetAnisoLevel(int32_t aniso) { m_TextureSettings.aniso = aniso; }

    // 1 colour data (sRGB), 0 linear data.
    int32_t GetStoredColorSpace() const { return m_ColorSpace; }
    void SetStoredColorSpace(bool sRGB) { m_ColorSpace = sRGB ? 1 : 0; }
    int32_t GetUsageMode() const { return m_LightmapFormat; }
    void SetUsageMode(int32_t mode) { m_LightmapFormat = mode; }

    // Whether the device holds this texture's pixels.
    bool IsUploaded() const { return m_Uploaded; }
    // Releases the device texture; the ID and any CPU pixels stay.
    void UnloadFromGfxDevice() { ReleaseDeviceTexture(); }

protected:
    // The device this texture uploads to: the main device, or null (headless tools, tests).
    static GfxDevice* Device();
    void SetTexelSize(int32_t width, int32_t height);
    // Releases the device texture (the ID stays this texture's).
    void ReleaseDeviceTexture();

    TextureID m_TexID;
    GLTextureSettings m_TextureSettings;
    int32_t m_ColorSpace = 1;
    int32_t m_LightmapFormat = 0;
    float m_TexelSizeX = 1.0f;
    float m_TexelSizeY = 1.0f;
    bool m_IsReadable = true;
    bool m_Uploaded = false;
};
