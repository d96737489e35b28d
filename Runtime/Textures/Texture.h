// Texture: the abstract base of every texture asset. Holds the sampler settings and applies
// them to the device (GLTextureSettings::Apply, within the global anisotropy limits), the device
// texture ID, the reference to the CPU pixel storage (null here; a Texture2D keeps its
// SharedTextureData in it), usage mode, colour space, texel size, mip count and the out-of-file
// pixel reference (m_StreamData); with the process-wide texture state: the texture-ID map, the anisotropic
// filtering mode and limits, the master texture limit and the reload of every texture. Main
// thread, except CreateAsyncUploadInstruction on the loading thread.
#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Images/Image.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Serialize/TransferFlags.h"

#include <cstdint>

class GfxDevice;
class SharedTextureData;
struct AsyncUploadRequest;

// The sampler settings; serialized as "GLTextureSettings".
struct GLTextureSettings
{
    int32_t m_FilterMode = kTexFilterBilinear; // 0 point, 1 bilinear, 2 trilinear
    int32_t m_Aniso = 1;                       // 0: off
    float m_MipBias = 0.0f;
    int32_t m_WrapMode = kTexWrapRepeat; // 0 repeat, 1 clamp

    static const char* GetTypeString() { return "GLTextureSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_FilterMode, "m_FilterMode");
        transfer.Transfer(m_Aniso, "m_Aniso");
        transfer.Transfer(m_MipBias, "m_MipBias");
        transfer.Transfer(m_WrapMode, "m_WrapMode");
    }

    // Filter 1, aniso 1, mip bias 0, wrap 0.
    void Reset() { *this = GLTextureSettings(); }
    // The single place where sampler settings reach the device: repeat becomes clamp for a
    // non-power-of-two 2D texture without full NPOT support; anisotropy within the user limits
    // (and 1..16 whatever the limits say).
    void Apply(TextureID texture, GfxDevice& device, TextureDimension dimension, bool hasMipMap, int32_t colorSpace, int32_t compareMode,
               bool isNPOT) const;
};

class Texture : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(Texture, NamedObject)
public:
    static constexpr int32_t kClassID = 27;
    enum { kUsageAlwaysPadded = 6 };

    explicit Texture(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Texture() override;

    void CleanupBeforeDestroy() override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void SetName(const char* name) override;
    bool QueryClassTrait() const override { return true; } // skipped by the unused-asset scan

    // Added operations, in slot order.
    virtual void ApplySettings();
    virtual TextureID GetUnscaledTextureID() const { return m_TexID; }
    virtual int32_t GetGLWidth() const { return GetDataWidth(); }
    virtual int32_t GetGLHeight() const { return GetDataHeight(); }
    virtual void GetTexelSize(float& x, float& y) const
    {
        x = m_TexelSizeX;
        y = m_TexelSizeY;
    }
    virtual bool HasMipMap() const { return m_MipCount > 1; }
    virtual int32_t CountMipmaps() const { return m_MipCount; }
    virtual int32_t GetSamplerCompareMode() const { return 2; }
    virtual bool IsCompareFormat() const { return false; }
    virtual bool SupportsNPOTUpload() const { return false; }
    virtual bool HasReloadableData() const { return true; }
    virtual int32_t GetDataWidth() const = 0;
    virtual int32_t GetDataHeight() const = 0;
    virtual int32_t GetImageDepth() const { return 1; }
    virtual TextureDimension GetDimension() const = 0;
    virtual bool GetAuxiliaryFlag() const { return false; }
    virtual void FillAsyncUploadInstruction(AsyncUploadRequest& /*request*/) {}
    virtual bool AwaitAsyncUpload();
    // The upload request in flight for this texture and the sequence it is done after.
    bool GetPendingAsyncUpload(AsyncUploadRequest*& request, uint32_t& sequence) const
    {
        request = m_AsyncUpload;
        sequence = m_AsyncUploadFence;
        return m_AsyncUpload != nullptr;
    }
    virtual bool IsReadable() const { return true; }
    virtual void UnloadFromGfxDevice(bool forceUnloadAll) = 0;
    virtual void UploadToGfxDevice() = 0;
    virtual bool ExtractImage(ImageReference& destination, BlitMode blitMode, int32_t imageIndex) = 0;

    // Setters: unchanged values do nothing, others are stored and applied.
    void SetFilterMode(int32_t mode);
    void SetAnisoLevel(int32_t aniso);
    void SetMipMapBias(float bias);
    void SetWrapMode(int32_t mode);
    void SetUsageMode(int32_t mode);
    // 1 colour data (sRGB), 0 linear data.
    void SetStoredColorSpace(int32_t colorSpace);
    void SetStoredColorSpaceNoDirty(int32_t colorSpace) { m_ColorSpace = colorSpace; }

    TextureID GetTextureID() const { return m_TexID; }
    const GLTextureSettings& GetSettings() const { return m_TextureSettings; }
    GLTextureSettings& GetSettingsForWrite() { return m_TextureSettings; }
    int32_t GetFilterMode() const { return m_TextureSettings.m_FilterMode; }
    int32_t GetAnisoLevel() const { return m_TextureSettings.m_Aniso; }
    int32_t GetWrapMode() const { return m_TextureSettings.m_WrapMode; }
    int32_t GetStoredColorSpace() const { return m_ColorSpace; }
    // The colour space handed to the device: the texture's own only in a linear project.
    int32_t GetActiveColorSpace() const;
    int32_t GetUsageMode() const { return m_LightmapFormat; }
    float GetTexelSizeX() const;
    float GetTexelSizeY() const;
    StreamingInfo& GetStreamData() { return m_StreamData; }
    const StreamingInfo& GetStreamData() const { return m_StreamData; }
    // The graphics API's handle of the uploaded texture (null before the upload or without a device).
    void* GetNativeTexturePtr() const;
    // Persistent and its file can still provide it.
    bool HasPersistentData() const;

    static Texture* FindTextureByID(TextureID id);
    static void SetMasterTextureLimit(int32_t limit, bool reloadTextures);
    static int32_t GetMasterTextureLimit();
    static void ReloadAll(bool unload, bool load, bool forceUnloadAll);
    // 0 disabled, 1 per texture, 2 forced on.
    static void SetAnisotropicFiltering(int32_t mode, bool force);
    static int32_t GetAnisotropicFiltering();
    static void SetGlobalAnisoLimits(int32_t minimum, int32_t maximum);
    static void GetGlobalAnisoLimits(int32_t& minimum, int32_t& maximum);
    // Point filtering for render-texture formats the device cannot filter.
    static void ClampFilterForRenderFormat(GLTextureSettings& settings, int32_t renderTextureFormat);

    // The device this texture uploads to: the main device, or null (headless tools, tests).
    static GfxDevice* Device();
    // The device's non-power-of-two level: 0 none, 1 restricted, 2 full (the in-memory Metal
    // device takes any size).
    static int32_t GetNPOTSupport();

    // The CPU pixel storage of a kind that keeps it in the shared record (a Texture2D and its
    // cube map); null for every other kind and for a texture whose copy was freed after upload.
    bool HasPixelData() const { return m_TexData != nullptr; }
    const SharedTextureData* GetTextureData() const { return m_TexData; }

protected:
    // Asks the async upload manager for an instruction when m_StreamData names a file, fills it
    // and queues it (loading thread).
    void CreateAsyncUploadInstruction(int32_t argumentA, int32_t argumentB);
    // Reloads the object from its file when it has no CPU pixels and is not readable; true when
    // it did (the run-time sampler settings survive).
    bool ReloadFromDisk(bool hasPixelData, bool isReadable);
    void SetTexelSize(int32_t width, int32_t height);
    // The texture-ID map entries of this texture.
    void RegisterTextureID(TextureID id);
    void UnregisterTextureID(TextureID id);
    bool HasPendingAsyncUpload() const { return m_AsyncUpload != nullptr; }

    GLTextureSettings m_TextureSettings;
    TextureID m_TexID;
    // Owned by the kind that fills it (one reference, released by it): the base only holds it.
    SharedTextureData* m_TexData = nullptr;
    int32_t m_LightmapFormat = 0; // the usage mode
    int32_t m_ColorSpace = 0;
    int32_t m_Reserved = 0;
    float m_TexelSizeX = 1.0f;
    float m_TexelSizeY = 1.0f;
    int32_t m_MipCount = 1;
    StreamingInfo m_StreamData;
    AsyncUploadRequest* m_AsyncUpload = nullptr;
    uint32_t m_AsyncUploadFence = 0;
};

// What a reload of every texture also asks of the subsystems above: procedural materials
// re-upload their textures, sprites refresh what depends on their textures. Null until installed.
struct TextureReloadHooks
{
    void (*reloadProceduralMaterials)(bool unload, bool load) = nullptr;
    void (*markSpritesForTextureRefresh)() = nullptr;
};
TextureReloadHooks& GetTextureReloadHooks();

// Render-texture formats 1, 2, 3, 11, 12, 13, 14, 15 and 22.
bool IsHDRRenderTextureFormat(int32_t renderTextureFormat);
// Render-texture formats 1 and 3.
bool IsCompareRenderTextureFormat(int32_t renderTextureFormat);

// The texture unit's start-up and shut-down hooks: the texture-ID map.
void CreateTextureObjectIDMap();
void DestroyTextureObjectIDMap();
// Puts another map (or none) in the process's place and answers the one that was there: a test
// that runs the hooks above keeps the process's map, and the textures it names, aside meanwhile.
struct TextureObjectIDMap;
TextureObjectIDMap* ExchangeTextureObjectIDMap(TextureObjectIDMap* map);
