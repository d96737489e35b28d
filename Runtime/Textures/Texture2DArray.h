// Texture2DArray: equally sized 2D slices sampled as one texture, made from engine code within
// the device's limits or loaded from files; its pixel block and upload are PixelBlockTexture's
// (shared with Texture3D). Main thread, except the async-upload instruction on the loading
// thread.
#pragma once

#include "Runtime/Textures/PixelBlockTexture.h"

#include <cstdint>

class Texture2DArray : public PixelBlockTexture
{
    ORVEX_DECLARE_OBJECT_CLASS(Texture2DArray, PixelBlockTexture)
public:
    static constexpr int32_t kClassID = 187;
    static constexpr int kSerializeVersion = 1;

    explicit Texture2DArray(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void TransferSafeRead(transfer::SafeRead& t) override;
    void TransferRemapPPtr(transfer::RemapPPtr& t) override;
    void TransferStreamedWrite(transfer::StreamedWrite& t) override;
    void TransferStreamedRead(transfer::StreamedRead& t) override;
    void TransferTypeTree(transfer::TypeTree& t) override;
    void TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) override;
    TextureDimension GetDimension() const override { return kTexDim2DArray; }
    void FillAsyncUploadInstruction(AsyncUploadRequest& request) override;
    void RebuildMipMaps() override;

    bool InitTexture(int32_t width, int32_t height, int32_t depth, int32_t format, bool mipChain);
    uint64_t GetSliceSize() const { return m_SliceSize; }

    // Whether the device makes textures of this kind (true without a device: tools).
    static bool IsSupported();

private:
    bool DeviceMakesTextures() const override { return IsSupported(); }
    bool SendBlockToDevice(GfxDevice& device) override;

    uint64_t m_SliceSize = 0;
};
