// Texture3D: a volume texture, the twin of Texture2DArray (both PixelBlockTexture): one owned
// block of every depth layer of every level, each side at most 2048, no compressed formats.
// Main thread, except the async-upload instruction on the loading thread.
#pragma once

#include "Runtime/Textures/PixelBlockTexture.h"

#include <cstdint>

class Texture3D : public PixelBlockTexture
{
    ORVEX_DECLARE_OBJECT_CLASS(Texture3D, PixelBlockTexture)
public:
    static constexpr int32_t kClassID = 117;
    static constexpr int kSerializeVersion = 2;
    enum { kMaxSize = 2048 };

    explicit Texture3D(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void TransferSafeRead(transfer::SafeRead& t) override;
    void TransferRemapPPtr(transfer::RemapPPtr& t) override;
    void TransferStreamedWrite(transfer::StreamedWrite& t) override;
    void TransferStreamedRead(transfer::StreamedRead& t) override;
    void TransferTypeTree(transfer::TypeTree& t) override;
    void TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) override;
    TextureDimension GetDimension() const override { return kTexDim3D; }
    void FillAsyncUploadInstruction(AsyncUploadRequest& request) override;
    void RebuildMipMaps() override;

    bool InitTexture(int32_t width, int32_t height, int32_t depth, int32_t format, bool mipChain);
    // Bytes of the levels of a volume: bytes per pixel x each side shifted by the level.
    static uint64_t VolumeChainSize(int32_t width, int32_t height, int32_t depth, int32_t format, int32_t mipCount);

    // Whether the device makes textures of this kind (true without a device: tools).
    static bool IsSupported();

private:
    bool DeviceMakesTextures() const override { return IsSupported(); }
    bool SendBlockToDevice(GfxDevice& device) override;
};
