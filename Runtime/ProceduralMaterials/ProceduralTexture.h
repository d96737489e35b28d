// ProceduralTexture: the texture one output of a procedural material's graph generates into.
// Carries the output's descriptor (what to render, at which format, with which alpha), owns the
// device texture that receives generated results, baked data or the 1 x 1 placeholder, keeps a
// CPU copy of readable RAW results for GetPixels32, and rebinds a clone's material after its
// first upload. Main thread only.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/ProceduralMaterials/SubstanceTypes.h"
#include "Runtime/Textures/Texture.h"

class ProceduralMaterial;

class ProceduralTexture : public Texture
{
    ORVEX_DECLARE_OBJECT_CLASS(ProceduralTexture, Texture)
public:
    static constexpr int32_t kClassID = 186;

    explicit ProceduralTexture(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~ProceduralTexture() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t mode) override;
    void AwakeOnLoadingThread() override;
    bool QueryClassTrait() const override { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void TransferSafeRead(transfer::SafeRead& t) override;
    void TransferRemapPPtr(transfer::RemapPPtr& t) override;
    void TransferStreamedWrite(transfer::StreamedWrite& t) override;
    void TransferStreamedRead(transfer::StreamedRead& t) override;
    void TransferTypeTree(transfer::TypeTree& t) override;
    void TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) override;

    // ---- Texture slots
    bool HasMipMap() const override { return m_TextureParameters.mipLevels != 1; }
    int32_t CountMipmaps() const override { return m_TextureParameters.mipLevels; }
    int32_t GetDataWidth() const override { return m_TextureParameters.width; }
    int32_t GetDataHeight() const override { return m_TextureParameters.height; }
    TextureDimension GetDimension() const override { return kTexDim2D; }
    void UnloadFromGfxDevice(bool forceUnloadAll) override;
    void UploadToGfxDevice() override;
    // The CPU copy into the image (GetPixels32 support).
    bool ExtractImage(ImageReference& destination, BlitMode blitMode, int32_t imageIndex) override;

    // ---- Operations
    void ReleaseGpuTexture();
    void UploadGpuTexture();
    void UploadPlaceholder();
    void UploadBakedData();
    void UploadGenerated(const SubstanceTextureResult& result);
    void RebindMaterial();
    bool CopyImageTo(ImageReference& target, BlitMode blitMode);
    // width x height RGBA bytes of the CPU copy; false (with the messages) when there is none.
    bool GetPixels32(dynamic_array<uint8_t>& rgba);
    static ProceduralTexture* CloneProceduralTexture(ProceduralTexture& source, ProceduralMaterial* material);

    // ---- State
    SubstanceTextureOutput& GetDescriptor() { return m_Descriptor; }
    const SubstanceTextureOutput& GetDescriptor() const { return m_Descriptor; }
    PPtr<ProceduralMaterial> GetSubstanceMaterial() const { return m_SubstanceMaterial; }
    void SetSubstanceMaterial(PPtr<ProceduralMaterial> material) { m_SubstanceMaterial = material; }
    int32_t GetOwningMaterial() const { return m_OwningMaterial; }
    void SetOwningMaterial(int32_t materialID) { m_OwningMaterial = materialID; }
    const TextureParameters& GetTextureParameters() const { return m_TextureParameters; }
    TextureParameters& GetBakedParameters() { return m_BakedParameters; }
    dynamic_array<uint8_t>& GetBakedData() { return m_BakedData; }
    bool HasContent() const { return m_HasContent; }
    void SetHasContent(bool content) { m_HasContent = content; }
    int32_t GetUploadState() const { return m_Descriptor.uploadState; }
    TextureID GetCloneSourceTextureID() const { return m_CloneSourceTextureID; }

private:
    void ApplySamplerSettings(bool mipmaps);
    void SetUploaded();

    PPtr<ProceduralMaterial> m_SubstanceMaterial;
    int32_t m_OwningMaterial = 0;
    TextureParameters m_TextureParameters;
    dynamic_array<uint8_t> m_BakedData = dynamic_array<uint8_t>(kMemSubstance);
    TextureParameters m_BakedParameters;
    TextureID m_CloneSourceTextureID = 0;
    SubstanceTextureOutput m_Descriptor;
    bool m_HasContent = false;
};
