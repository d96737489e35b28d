/*
 * Releases the device texture of a sparse texture and serializes its settings. The destructor and
 * CleanupBeforeDestroy share one release function, guarded by m_Created, so running both deletes
 * the texture once.
 */
#include "Runtime/Renderers/SparseTexture.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Serialize/TransferUtility.h"

ORVEX_DEFINE_OBJECT_CLASS(SparseTexture)

SparseTexture::SparseTexture(MemLabelIdentifier label, ObjectCreationMode mode) : Texture(label, mode) {}

SparseTexture::~SparseTexture() { DestroyDeviceTexture(); }

void SparseTexture::CleanupBeforeDestroy()
{
    DestroyDeviceTexture();
    Texture::CleanupBeforeDestroy();
}

void SparseTexture::DestroyDeviceTexture()
{
    if (!m_Created)
        return;
    // Without a device nothing is deleted, but the flag is still cleared.
    if (GfxDevice* device = Device())
        device->DeleteTexture(m_TexID);
    m_Created = false;
}

template<class TransferFunction>
void SparseTexture::Transfer(TransferFunction& transfer)
{
    // The name is reached through accessors, so a local copy is transferred and set back only when
    // reading.
    core::string name(GetName());
    transfer.Transfer(name, "m_Name");
    if (transfer.IsReading())
        SetName(name.c_str());
    // Streamed data is read in the order it was written, so this order is part of the stored form.
    // m_TexID and m_Created are not stored.
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_MipCount, "m_MipCount");
    transfer.Transfer(m_Format, "m_Format");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
}

void SparseTexture::TransferSafeRead(transfer::SafeRead& t) { Transfer(t); }
void SparseTexture::TransferRemapPPtr(transfer::RemapPPtr&) {}
void SparseTexture::TransferStreamedWrite(transfer::StreamedWrite& t) { Transfer(t); }
void SparseTexture::TransferStreamedRead(transfer::StreamedRead& t) { Transfer(t); }
void SparseTexture::TransferTypeTree(transfer::TypeTree& t) { Transfer(t); }
void SparseTexture::TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) { Transfer(t); }

void RegisterSparseTextureClass() { RegisterObjectClass<SparseTexture>("SparseTexture", SparseTexture::kClassID); }
