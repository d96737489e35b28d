// SparseTexture: a texture whose device texture exists only while it is created. This program
// runs no tile operations: the class carries its description, reads and writes it, and releases
// the device texture when unloaded or destroyed. Main thread.
#pragma once

#include "Runtime/Textures/Texture.h"

#include <cstdint>

class SparseTexture : public Texture
{
    ORVEX_DECLARE_OBJECT_CLASS(SparseTexture, Texture)
public:
    static constexpr int32_t kClassID = 171;

    explicit SparseTexture(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~SparseTexture() override;
    void CleanupBeforeDestroy() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void TransferSafeRead(transfer::SafeRead& t) override;
    void TransferRemapPPtr(transfer::RemapPPtr& t) override;
    void TransferStreamedWrite(transfer::StreamedWrite& t) override;
    void TransferStreamedRead(transfer::StreamedRead& t) override;
    void TransferTypeTree(transfer::TypeTree& t) override;
    void TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) override;

    int32_t GetDataWidth() const override { return m_Width; }
    int32_t GetDataHeight() const override { return m_Height; }
    TextureDimension GetDimension() const override { return kTexDim2D; }
    void UnloadFromGfxDevice(bool /*forceUnloadAll*/) override { DestroyDeviceTexture(); }
    void UploadToGfxDevice() override {}
    bool ExtractImage(ImageReference& /*destination*/, BlitMode /*blitMode*/, int32_t /*imageIndex*/) override { return false; }

    int32_t GetFormat() const { return m_Format; }
    bool IsCreated() const { return m_Created; }
    // The device texture was made (by the tile code of a platform that has one).
    void MarkCreated() { m_Created = true; }

private:
    // When created, the device deletes the texture by its ID.
    void DestroyDeviceTexture();

    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_TileWidth = 1;  // not stored
    int32_t m_TileHeight = 1; // not stored
    int32_t m_Format = 5;
    bool m_Created = false;
};

void RegisterSparseTextureClass();
