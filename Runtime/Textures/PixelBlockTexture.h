// PixelBlockTexture: what Texture2DArray and Texture3D share. Their pixels are one owned block
// (a TexturePixelBlock, lent to the device while an upload reads it) of width x height x depth
// with its levels, uploaded whole in one device call of the subclass's kind, freed after the
// upload unless readable, never reloaded once unreloadable. Not a class of the object model:
// each subclass registers with Texture as its base. Main thread, except the async-upload
// instruction on the loading thread.
#pragma once

#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/TexturePixelBlock.h"

#include <cstdint>

class PixelBlockTexture : public Texture
{
public:
    explicit PixelBlockTexture(MemLabelIdentifier label, ObjectCreationMode mode);
    ~PixelBlockTexture() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    void AwakeOnLoadingThread() override;
    void ResetToDefaults() override;
    void ApplySettings() override;
    bool HasReloadableData() const override;
    int32_t GetDataWidth() const override { return m_Width; }
    int32_t GetDataHeight() const override { return m_Height; }
    int32_t GetImageDepth() const override { return m_Depth; }
    bool IsReadable() const override { return m_IsReadable; }
    void UnloadFromGfxDevice(bool forceUnloadAll) override;
    void UploadToGfxDevice() override;
    // The first layer (or slice) of level 0 into the destination.
    bool ExtractImage(ImageReference& destination, BlitMode blitMode, int32_t imageIndex) override;

    // Rebuilds the mips when asked, then uploads.
    void Apply(bool updateMipmaps);
    virtual void RebuildMipMaps() = 0;
    // Deletes the device texture.
    void Unload();

    int32_t GetFormat() const { return m_Format; }
    uint64_t GetDataSize() const { return m_DataSize; }
    // The pixel block kept on the CPU side, while there is one.
    size_t GetExtraMemorySize() const override { return GetPixelData() != nullptr ? size_t(m_DataSize) : 0; }
    bool IsUploaded() const { return m_Uploaded; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    void SetIsUnreloadable(bool unreloadable) { m_IsUnreloadable = unreloadable; }
    const uint8_t* GetPixelData() const { return m_Block != nullptr ? m_Block->GetData() : nullptr; }
    // The pixels for writing: a private copy first when the device still reads them.
    uint8_t* GetWritablePixelData();

protected:
    // Whether the device makes textures of the subclass's kind (true without a device).
    virtual bool DeviceMakesTextures() const = 0;
    // The rule each kind's answer follows: no device (tools), the in-memory Metal device, or the
    // OpenGL capability of the kind.
    static bool DeviceMakesKind(bool glCapability);
    // The subclass's device upload of the block (the block stays valid during the call; the
    // device keeps its own reference until it has read it); false when its shape cannot be sent.
    virtual bool SendBlockToDevice(GfxDevice& device) = 0;
    // The upload after a load that was not streamed: the device upload path by default.
    virtual void UploadAfterLoad() { UploadToGfxDevice(); }
    void UploadBlock();
    void FreePixelData();
    // The instruction fields both kinds fill; chainSize is what the levels of the stored shape
    // take (crunched formats use the stream's size).
    void FillBlockAsyncUploadInstruction(AsyncUploadRequest& request, uint64_t chainSize);
    // What both layered kinds (arrays, cube-map arrays) check before their layer count, each
    // refusal logged under the kind's name: device support, a valid format, sides within the
    // device's maximum.
    bool CheckLayeredRequest(const char* kind, int32_t width, int32_t height, int32_t format) const;
    // A layered kind's new storage of total bytes, every byte 0xFF, with its shape; refused (the
    // old storage kept) at 2 GB or more or when the memory cannot be had.
    bool MakeLayeredStorage(const char* kind, uint64_t total, int32_t width, int32_t height, int32_t layers, int32_t format, int32_t mipCount);
    // Frees the old storage and device texture, then takes the new block (total bytes of
    // pixels) and its shape.
    void InstallBlock(TexturePixelBlock* block, uint64_t total, int32_t width, int32_t height, int32_t depth, int32_t format, int32_t mipCount);
    // Each of the depth layers (layerSize bytes apart) gets its mip chain rebuilt from level 0;
    // nothing with one level or no pixels, the message for compressed formats.
    void RebuildLayerMipMaps(uint64_t layerSize, const char* compressedMessage);
    // The stored pixel count ("image data") and, writing, the bytes and the stream reference;
    // true for a read, which goes on with the count (the old pixels and device texture gone).
    template<class TransferFunction>
    bool TransferBlockBytes(TransferFunction& transfer, uint32_t& size);
    // After TransferBlockBytes on a read: the stored byte count as the data size and a block (with
    // padding bytes after) holding them when they fit the stored shape; else the bytes are skipped
    // with the message and the data size is 0. False when no block holds the pixels it read.
    template<class TransferFunction>
    bool ReadStoredBlock(TransferFunction& transfer, uint32_t size, bool fits, size_t padding);
    // A stored mip count within 1 and the full chain of the stored sides (chainDepth 1 for
    // layers, the depth for a volume), whether or not pixels came with it.
    void ClampStoredMipCount(int32_t chainDepth);

    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Depth = 0;
    int32_t m_Format = 5;
    TexturePixelBlock* m_Block = nullptr;
    uint64_t m_DataSize = 0;
    bool m_Uploaded = false;
    bool m_IsReadable = true;
    bool m_IsUnreloadable = false;
};
