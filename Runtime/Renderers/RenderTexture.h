// RenderTexture: a texture the device renders into. Its description (size, samples, volume depth,
// colour and depth formats, dimension, VR usage, the flag word) is set while it is not created;
// Create checks the description against the device's capabilities, falls back where it may
// (halved size, fewer samples, a 16-bit depth buffer for depth formats) and makes the colour,
// resolved colour and depth surfaces. SetActive makes a texture (or the back buffer) the render
// target; the surface registry maps device surfaces back to their textures. The temporary pool
// is TempRenderTextureManager.h. Main thread.
//
// Done here: description and setters, creation with every capability check, release, activation
// with mip, face and slice, resolve, discard, grab, memory estimate, sampler settings, the loaded
// description's clean-up, the stored description. Not done here: random-write access itself.
#pragma once

#include "Runtime/Textures/Texture.h"

#include <cstdint>

struct RenderSurfaceBase;
struct RenderTextureDesc;

// The bytes a render texture of that description takes on the device, for one sample.
int64_t EstimateRenderTextureMemory(int32_t width, int32_t height, int32_t volumeDepth, int32_t colorFormat, int32_t depthFormat, int32_t dimension,
                                    bool mipMaps);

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
        kFormatDefaultHDR = 9,
        kFormatCount = 26,
    };
    // The flag word.
    enum Flags : uint32_t
    {
        kFlagMipMap = 1u << 0,
        kFlagGenerateMips = 1u << 1,
        kFlagSRGB = 1u << 2,
        kFlagEyeTexture = 1u << 3,
        kFlagRandomWrite = 1u << 4,
        kFlagCreatedLater = 1u << 5, // a request of the temporary pool: surfaces made on first use
        kFlagDepthCreationFlag = 1u << 6,
        kFlagRenderUpsideDown = 1u << 7,
        kFlagNoResolvedSurface = 1u << 8, // the caller resolves the multisampled surface
        kFlagBindDepthTexture = 1u << 9,
        kDefaultFlags = kFlagGenerateMips | kFlagRenderUpsideDown,
    };

    explicit RenderTexture(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~RenderTexture() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    void ApplySettings() override;
    // The stored description (also the first part of every texture class derived from it).
    void TransferSafeRead(transfer::SafeRead& t) override;
    void TransferRemapPPtr(transfer::RemapPPtr& t) override;
    void TransferStreamedWrite(transfer::StreamedWrite& t) override;
    void TransferStreamedRead(transfer::StreamedRead& t) override;
    void TransferTypeTree(transfer::TypeTree& t) override;
    void TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) override;
    // Bytes the surfaces take on the device.
    int64_t EstimateMemorySize() const;
    // The surfaces as created (nothing before Create or after Release).
    size_t GetExtraMemorySize() const override { return size_t(m_AccountedMemory); }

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

    // The description; each setter is refused (with a message) once the surfaces exist, and an
    // invalid value is logged and leaves the field as it was.
    void SetWidth(int32_t width);
    void SetHeight(int32_t height);
    void SetAntiAliasing(int32_t samples); // 1, 2, 4 or 8
    void SetVolumeDepth(int32_t depth);
    void SetColorFormat(int32_t format); // 0-25; 7 becomes the device's default format
    void SetDepthFormat(int32_t format); // 0 none, 1 16-bit, 2 24-bit with stencil
    void SetDimension(int32_t dimension); // 2 2D, 3 volume, 4 cube, 5 2D array, 6 cube array
    void SetUseMipMap(bool mipMap);
    void SetGenerateMips(bool generate);
    void SetSRGB(bool sRGB);
    void SetVRUsage(int32_t usage);
    void SetEyeTexture(bool eyeTexture);
    void SetAllocateWithVRDevice(bool allocate);
    void SetDepthSamplingMode(int32_t mode);
    void SetDescription(const RenderTextureDesc& desc);
    // The flag word as given (no checks): the temporary pool's created-later request.
    void SetFlags(uint32_t flags) { m_Flags = flags; }

    int32_t GetAntiAliasing() const { return m_AntiAliasing; }
    int32_t GetColorFormat() const { return m_ColorFormat; }
    int32_t GetDepthFormat() const { return m_DepthFormat; }
    int32_t GetDepthSamplingMode() const { return m_DepthSamplingMode; }
    int32_t GetVRUsage() const { return m_VRUsage; }
    uint32_t GetFlags() const { return m_Flags; }
    bool GetUseMipMap() const { return (m_Flags & kFlagMipMap) != 0; }
    bool GetSRGBReadWrite() const { return (m_Flags & kFlagSRGB) != 0; }
    bool IsDepthFormat() const { return m_ColorFormat == kFormatDepth || m_ColorFormat == kFormatShadowmap; }
    bool IsDepthSampled() const { return m_DepthIsSampled; }
    TextureID GetDepthTextureID() const { return m_DepthTexID; }

    // Makes the surfaces; true when they exist afterwards (already created: true at once).
    bool Create();
    // As Create, sharing the given surfaces (either may be null: made as Create makes it) instead
    // of making new ones. A shared surface stays until the last texture holding it releases it.
    bool CreateWithSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth);
    bool IsCreated() const { return m_ColorHandle != nullptr || m_DepthHandle != nullptr; }
    // Creates when needed; null when that failed (or for null).
    static RenderTexture* EnsureCreated(RenderTexture* texture);
    void Release();
    // Releases every render texture, the back buffer made current first (before the device is
    // reset or goes).
    static void ReleaseAll();
    // The next texture of the global list (newest first).
    RenderTexture* GetNextInList() const { return m_Next; }
    RenderSurfaceBase* GetColorSurface() const { return m_ColorHandle; }
    RenderSurfaceBase* GetResolvedColorSurface() const { return m_ResolvedColorHandle; }
    RenderSurfaceBase* GetDepthSurface() const { return m_DepthHandle; }

    // Binds the texture's surfaces (made when needed; null or uncreatable: the back buffer) as the
    // device's render target. Flags: bit 0 keeps the viewport, bit 1 passes on as setup bit 3,
    // bits 2 and 3 drop the colour and depth contents, bits 4 and 5 pass on (bit 5: no resolve
    // of the targets left).
    static bool SetActive(RenderTexture* texture, int32_t mipLevel = 0, int32_t cubeFace = -1, int32_t depthSlice = 0, uint32_t flags = 0);
    // The texture owning the device's active colour surface of that index, else the one owning
    // its active depth surface, else null (the back buffer).
    static RenderTexture* GetActive(int32_t index = 0);
    // The texture a surface belongs to (null for the back buffer or unknown surfaces).
    static RenderTexture* FindBySurface(const RenderSurfaceBase* surface);
    // Resolves the multisampled textures whose surfaces the device has bound, but for the
    // surfaces about to be bound (count colours and the depth).
    static void ResolveTexturesLeftBound(GfxDevice& device, RenderSurfaceBase* const* colors, int count, const RenderSurfaceBase* depth);

    // The colour (and resolved colour) and depth contents need not be kept.
    void DiscardContents(bool color, bool depth);
    // The back buffer's contents need not be kept.
    static void DiscardBackBufferContents(bool color, bool depth);
    void ResolveAntiAliasing();
    void ResolveInto(RenderTexture& destination);
    // Copies the rectangle (pixels, bottom-left origin) of the current render target into the
    // texture's bottom-left corner, clipped to the texture.
    void GrabPixels(int32_t left, int32_t bottom, int32_t width, int32_t height);
    void ClipRect(int32_t& left, int32_t& bottom, int32_t& width, int32_t& height) const;
    // Unless the device has a top-left origin, a flipped texture samples with a negative texel height.
    void SetFlipped(bool flipped);

private:
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    bool RefuseChange(const char* what) const;
    bool MipMapsAllowed(bool requested) const;
    void UpdateTexelSizeAndMipCount();
    bool CreateSurfaces(RenderSurfaceBase* nativeColor, RenderSurfaceBase* nativeDepth);
    void ReleaseSurface(RenderSurfaceBase*& surface);
    bool OwnsSurface(const RenderSurfaceBase* surface) const;
    void LinkFirst();
    void Unlink();

    int32_t m_Width = 256;
    int32_t m_Height = 256;
    int32_t m_AntiAliasing = 1;
    int32_t m_VolumeDepth = 1;
    int32_t m_ColorFormat = kFormatARGB32;
    int32_t m_DepthFormat = kDepthFormat24;
    int32_t m_Dimension = kTexDim2D;
    int32_t m_DepthSamplingMode = 2;
    int32_t m_VRUsage = 0;
    uint32_t m_Flags = kDefaultFlags;
    TextureID m_DepthTexID;
    RenderSurfaceBase* m_ColorHandle = nullptr;
    RenderSurfaceBase* m_ResolvedColorHandle = nullptr;
    RenderSurfaceBase* m_DepthHandle = nullptr;
    int64_t m_AccountedMemory = 0;
    RenderTexture* m_Previous = nullptr;
    RenderTexture* m_Next = nullptr;
    bool m_Linked = false;
    bool m_DepthIsSampled = false;
    bool m_AllocateWithVRDevice = false;
};

// Every created render texture makes its surfaces again (their contents are lost); the device's
// reload of its resources calls it.
void RecreateAllRenderTextures();
// The back-buffer setter a back end's frame start goes through (installed as the device
// service): on the device the textures render through, multisampled textures left bound
// resolve first; then the surfaces are bound with their load and store actions taken, and the
// viewport and projection are those of the back buffer.
void SetRenderTargetsToBackBuffer(GfxDevice& device, int count, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth, int mipLevel, int cubeFace);

// The colour format is a half, float or depth format.
bool IsHalfOrFloatOrDepthRenderTextureFormat(int32_t format);

// The VR device layer's shut-down: while the graphics device exists the pool's free textures go.
void ShutdownVRDeviceRenderTextures();

// Registers RenderTexture, SparseTexture and LowerResBlitTexture.
void RegisterRenderTextureClass();
