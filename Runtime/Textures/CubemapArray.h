// CubemapArray: N cube maps of one square size, format and mip count in one owned pixel block
// (face f of cube c is face c x 6 + f, each face with its whole mip chain), uploaded as one
// cube-map-array texture where the device has them. Its block, upload and unload are
// PixelBlockTexture's, with the faces as the block's depth. Main thread, except the async-upload
// instruction on the loading thread.
#pragma once

#include "Runtime/Textures/PixelBlockTexture.h"

#include <cstdint>

class CubemapArray : public PixelBlockTexture
{
    ORVEX_DECLARE_OBJECT_CLASS(CubemapArray, PixelBlockTexture)
public:
    static constexpr int32_t kClassID = 188;
    enum { kFacesPerCube = 6 };

    explicit CubemapArray(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void TransferSafeRead(transfer::SafeRead& t) override;
    void TransferRemapPPtr(transfer::RemapPPtr& t) override;
    void TransferStreamedWrite(transfer::StreamedWrite& t) override;
    void TransferStreamedRead(transfer::StreamedRead& t) override;
    void TransferTypeTree(transfer::TypeTree& t) override;
    void TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) override;
    size_t GetExtraMemorySize() const override { return size_t(m_DataSize); }
    TextureDimension GetDimension() const override { return kTexDimCubeArray; }
    // The element count: six faces per cube, which copies index.
    int32_t GetImageDepth() const override { return GetCubemapCount() * kFacesPerCube; }
    void FillAsyncUploadInstruction(AsyncUploadRequest& request) override;
    void RebuildMipMaps() override;
    // The block texture's reset without its colour-space clear: a cube array keeps its value.
    void ResetToDefaults() override;

    // Storage for cubemapCount cubes of width x width faces, every byte 0xFF; the height is only
    // checked. Refused (logged, false, the old storage kept) where the device has no cube-map
    // arrays, for invalid formats, sizes or counts beyond the device's limits and totals of 2 GB
    // or more.
    bool InitTexture(int32_t width, int32_t height, int32_t cubemapCount, int32_t format, bool mipChain);
    virtual int32_t GetCubemapCount() const { return m_Depth / kFacesPerCube; }
    // Bytes of one face with its mips: the stride between faces.
    uint64_t GetFaceSize() const { return m_FaceSize; }

    // Whether the device makes textures of this kind (true without a device: tools).
    static bool IsSupported();

private:
    bool DeviceMakesTextures() const override { return IsSupported(); }
    bool SendBlockToDevice(GfxDevice& device) override;
    void UploadAfterLoad() override;

    uint64_t m_FaceSize = 0;
};
