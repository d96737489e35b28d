// Texture2D: the two-dimensional texture asset. Keeps its pixels in a reference-counted
// SharedTextureData, held in the base class's pixel storage reference (copied before a write
// while shared), is created from code in every valid format, uploads through the main device
// (scaled and padded where the device cannot take its size, top mips dropped under the master
// texture limit, decoded in software where the device lacks a compressed format), frees its CPU
// copy after upload unless readable, reloads from its file, and offers script pixel access,
// read-back, encoding and resizing. Main thread, except the async-upload instruction on the
// loading thread.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture.h"

#include <cstddef>
#include <cstdint>

class Texture2D : public Texture
{
    ORVEX_DECLARE_OBJECT_CLASS(Texture2D, Texture)
public:
    static constexpr int32_t kClassID = 28;
    static constexpr int kSerializeVersion = 2;
    enum { kMaxTextureSize = 16384 };
    // InitTexture flags.
    enum : uint32_t
    {
        kInitMipmaps = 0x01,
        kInitDontFill = 0x04,           // new memory keeps whatever it holds
        kInitKeepDeviceTexture = 0x08,  // re-initialising keeps the uploaded texture
        kInitNativeTexture = 0x10,      // no CPU pixels: a native texture is registered
    };
    // EncodeTo encoders.
    enum Encoder
    {
        kEncodePNG = 0,
        kEncodeJPG = 1,
        kEncodeEXR = 2,
    };

    explicit Texture2D(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Texture2D() override;

    // ---- Object and Texture operations
    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    void AwakeOnLoadingThread() override;
    void ResetToDefaults() override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void TransferSafeRead(transfer::SafeRead& t) override;
    void TransferRemapPPtr(transfer::RemapPPtr& t) override;
    void TransferStreamedWrite(transfer::StreamedWrite& t) override;
    void TransferStreamedRead(transfer::StreamedRead& t) override;
    void TransferTypeTree(transfer::TypeTree& t) override;
    void TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) override;
    void ApplySettings() override;
    TextureID GetUnscaledTextureID() const override { return m_UnscaledUploaded ? m_UnscaledTextureID : m_TexID; }
    int32_t GetGLWidth() const override { return m_GLWidth; }
    int32_t GetGLHeight() const override { return m_GLHeight; }
    void GetTexelSize(float& x, float& y) const override;
    bool SupportsNPOTUpload() const override;
    bool HasReloadableData() const override;
    int32_t GetDataWidth() const override { return m_Width; }
    int32_t GetDataHeight() const override { return m_Height; }
    TextureDimension GetDimension() const override { return static_cast<TextureDimension>(m_TextureDimension); }
    void FillAsyncUploadInstruction(AsyncUploadRequest& request) override;
    bool AwaitAsyncUpload() override;
    bool IsReadable() const override { return m_IsReadable; }
    void UnloadFromGfxDevice(bool forceUnloadAll) override;
    void UploadToGfxDevice() override;
    bool ExtractImage(ImageReference& destination, BlitMode blitMode, int32_t imageIndex) override;

    // ---- Added operations, in slot order
    virtual void UploadTexture();
    virtual int32_t GetTextureFormat() const;
    // Allocates imageCount images of the format (mip count -1: the full chain of the GL size
    // with kInitMipmaps); binds nativeTexture to the ID when given. Refuses sizes outside
    // 1..16384, invalid formats, formats 15-22 the device lacks and sizes that overflow; the
    // previous pixels stay then.
    virtual bool InitTexture(int32_t width, int32_t height, int32_t format, uint32_t flags = kInitMipmaps, int32_t imageCount = 1,
                             int32_t mipCount = -1, intptr_t nativeTexture = 0);
    // Rebuilds the mips, then uploads.
    virtual void UpdateImageData();
    virtual void UpdateImageDataDontTouchMipmap();
    virtual void RebuildMipMap();

    // (update mipmaps, make no longer readable): the script member.
    void Apply(bool updateMipmaps, bool makeNoLongerReadable);
    // Deletes the device textures.
    void Unload();
    void UnshareTextureData();
    // Unshares, then describes (image, mip); false without pixels or for block formats.
    bool GetWriteImageReference(ImageReference& out, int32_t imageIndex, int32_t mipLevel);
    // The upload size of one side: block-aligned, then a power of two where the device needs it.
    static int32_t GetGLSize(int32_t size, bool hasMipMap, TextureFormat format);
    // The most pixel bytes (all images together) a stored texture may claim; a larger claim is
    // corrupt data and its pixels are dropped. 2 GiB - 1 unless a process with a smaller memory
    // budget (a fuzz run) lowers it.
    static uint64_t GetLargestStoredPixelBytes();
    static void SetLargestStoredPixelBytes(uint64_t bytes);
    int32_t GetMipmapCountForPixels() const;
    // The script side's "not readable any more": the CPU copy goes at the next upload and the
    // texture is never reloaded.
    void MakeNoLongerReadable();
    void SetIsReadable(bool readable) { m_IsReadable = readable; }

    int32_t GetMipCount() const { return m_MipCount; }
    int32_t GetImageCount() const { return m_TexData != nullptr ? m_TexData->GetImageCount() : 0; }
    uint32_t GetInitFlags() const { return m_InitFlags; }
    bool IsUploaded() const { return m_Uploaded; }
    bool IsUnscaledUploaded() const { return m_UnscaledUploaded; }
    bool IsUnreloadable() const { return m_IsUnreloadable; }
    // Content written straight to the device (nothing on the CPU side can restore it).
    void SetIsUnreloadable(bool unreloadable) { m_IsUnreloadable = unreloadable; }
    TextureID GetUnscaledID() const { return m_UnscaledTextureID; }
    // Image i's pixels (null without any); writers unshare first.
    uint8_t* GetRawImageData(int32_t image = 0);
    const uint8_t* GetRawImageData(int32_t image = 0) const;
    size_t GetImageDataSize() const { return m_TexData != nullptr ? m_TexData->GetImageSize() : 0; }
    // The pixel data kept on the CPU side: every image (six for a cube map).
    size_t GetExtraMemorySize() const override { return GetImageDataSize() * size_t(GetImageCount()); }

    // ---- Pixel access (each script entry point checks IsReadable first)
    // Pixel storage of non-zero size, else false with the reason logged once per text.
    bool CheckPixelAccess() const;
    void SetPixel(int32_t imageIndex, int32_t x, int32_t y, const ColorRGBA& color);
    ColorRGBA GetPixel(int32_t imageIndex, int32_t x, int32_t y) const;
    ColorRGBA GetPixelBilinear(int32_t imageIndex, float u, float v) const;
    void SetPixels(int32_t x, int32_t y, int32_t width, int32_t height, size_t count, const ColorRGBA* colors, int32_t mipLevel = 0,
                   int32_t imageIndex = 0);
    bool GetPixels(int32_t x, int32_t y, int32_t width, int32_t height, int32_t mipLevel, ColorRGBA* out, int32_t imageIndex = 0) const;
    bool GetPixels32Block(int32_t x, int32_t y, int32_t width, int32_t height, int32_t mipLevel, Color32* out, int32_t imageIndex = 0) const;
    // The whole level as 8-bit colours, compressed formats decoded.
    bool GetPixels32(int32_t mipLevel, Color32* buffer, size_t count) const;
    void SetPixels32(int32_t mipLevel, const Color32* colors, size_t count);
    // Copies a rectangle of the current render target into image 0 (or the image) at (x, y).
    void ReadPixels(int32_t imageIndex, int32_t x, int32_t y, int32_t width, int32_t height, int32_t destinationX, int32_t destinationY,
                    bool flip, bool rebuildMipMaps);
    // Appends the encoded image 0 to the output; option: JPG quality or EXR flags.
    bool EncodeTo(dynamic_array<uint8_t>& output, int32_t encoder, int32_t option);
    bool Resize(int32_t width, int32_t height, int32_t format, bool hasMipMap);

protected:
    // What a kind built on these images (the cube map) needs of them.
    void ReleaseTextureData();
    // Point filtering for half and float formats the device cannot filter linearly.
    void ApplyFilterFallback();
    SharedTextureData* GetSharedTextureData() { return m_TexData; }
    void SetUploaded(bool uploaded) { m_Uploaded = uploaded; }
    int32_t GetStoredImageSize() const { return m_CompleteImageSize; }
    int32_t GetStoredImageCount() const { return m_ImageCount; }

private:
    bool InitTextureInternal(int32_t width, int32_t height, int32_t format, size_t imageSize, int32_t imageCount, int32_t mipCount, uint32_t flags);
    // The two upload sources: the main one and the unscaled one (null when the storage itself
    // is the main source at its GL size). Each holds a reference the caller gives back.
    void PrepareUploadData(SharedTextureData*& main, SharedTextureData*& unscaled);
    void UploadLevels(TextureID texture, SharedTextureData& source, int32_t mipCount, uint32_t uploadFlags);
    void ApplySettingsTo(TextureID texture, bool isNPOT, bool hasMipMap);
    bool IsPixelImageIndexValid(int32_t imageIndex, const char* operation) const;
    template<class Colour, class Reader>
    bool ReadPixelBlock(int32_t x, int32_t y, int32_t width, int32_t height, int32_t mipLevel, int32_t imageIndex, Colour* out, Reader read) const;
    template<class TransferFunction>
    void TransferPixels(TransferFunction& transfer);

    int32_t m_TextureDimension = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Format = -1;
    int32_t m_CompleteImageSize = 0;
    int32_t m_ImageCount = 0;
    int32_t m_GLWidth = 0;
    int32_t m_GLHeight = 0;
    uint32_t m_InitFlags = 0;
    bool m_IsPowerOfTwo = true;
    bool m_Uploaded = false;
    bool m_UnscaledUploaded = false;
    bool m_IsReadable = true;
    bool m_IsUnreloadable = false;
    TextureID m_UnscaledTextureID;
};

// A new empty Texture2D with an instance ID: constructed, reset to defaults and awoken with the mode.
Texture2D* CreateTexture2DObject(int32_t awakeMode, MemLabelIdentifier label);
// The formats ReadPixels reads into: RGB24, RGBA32, ARGB32, ARGBFloat, RGBAHalf, RGBAFloat, and
// Alpha8 on OpenGL ES 2, OpenGL ES 3 and Metal.
bool IsValidReadPixelsFormat(TextureFormat format);
// The sources of an upload at the device size (padded's size and mip count): every level of
// scaled (when given) blitted bilinearly from the best-fitting source level, and of padded
// copied unscaled with its border repeated (blocks copied into the larger grid, padding cleared).
void BuildConvertedUploadImages(const SharedTextureData& source, SharedTextureData* scaled, SharedTextureData& padded);
