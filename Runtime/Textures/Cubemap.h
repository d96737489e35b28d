// Cubemap: a cube texture kept as a Texture2D of six images (faces +X, -X, +Y, -Y, +Z, -Z in the
// device's cube-face order), each with its mip chain, uploaded as one cube texture and always
// sampled clamped. Main thread, except the async-upload instruction on the loading thread.
//
// Done here: the face rules on creation (square, non-power-of-two only where the device takes
// it), the cube upload, per-face mip rebuilding, the streamed-upload request, the stored list of
// source textures. Not done here: face pixel access beyond Texture2D's image index, seamless-edge
// fix-ups.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Textures/Texture2D.h"

#include <cstdint>

class Cubemap : public Texture2D
{
    ORVEX_DECLARE_OBJECT_CLASS(Cubemap, Texture2D)
public:
    static constexpr int32_t kClassID = 89;
    enum { kFaceCount = 6 };

    explicit Cubemap(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);

    void TransferSafeRead(transfer::SafeRead& t) override;
    void TransferRemapPPtr(transfer::RemapPPtr& t) override;
    void TransferStreamedWrite(transfer::StreamedWrite& t) override;
    void TransferStreamedRead(transfer::StreamedRead& t) override;
    void TransferTypeTree(transfer::TypeTree& t) override;
    void TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) override;

    TextureDimension GetDimension() const override { return kTexDimCube; }
    int32_t GetImageDepth() const override { return kFaceCount; }
    void ApplySettings() override;
    void FillAsyncUploadInstruction(AsyncUploadRequest& request) override;
    void UploadTexture() override;
    // Faces are width x width whatever the height and image count asked for; a non-square or
    // non-power-of-two size the device cannot take is refused (logged, false).
    bool InitTexture(int32_t width, int32_t height, int32_t format, uint32_t flags = kInitMipmaps, int32_t imageCount = kFaceCount,
                     int32_t mipCount = -1, intptr_t nativeTexture = 0) override;
    void RebuildMipMap() override;

    // Only stored: nothing of the cube map reads them.
    const dynamic_array<PPtr<Texture2D>>& GetSourceTextures() const { return m_SourceTextures; }

private:
    template<class TransferFunction>
    void TransferSourceTextures(TransferFunction& transfer);

    dynamic_array<PPtr<Texture2D>> m_SourceTextures;
};
