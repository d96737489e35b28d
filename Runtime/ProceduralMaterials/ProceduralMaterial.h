// ProceduralMaterial: a Material whose textures are the outputs of a procedural graph in a
// package. Holds the graph's inputs with their values and the rules of when its outputs are
// generated, hands the generation system snapshots of its generation data and takes finished
// jobs back; sets inputs with clamping, feeds "$time", clones itself for renderers, and takes part
// in the global texture reload. Main thread only: the generation thread sees snapshots.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/ProceduralMaterials/SubstanceTypes.h"
#include "Runtime/Shading/Material.h"

class ProceduralTexture;
class SubstanceArchive;

class ProceduralMaterial : public Material
{
    ORVEX_DECLARE_OBJECT_CLASS(ProceduralMaterial, Material)
public:
    static constexpr int32_t kClassID = 185;
    static constexpr int32_t kDefaultAnimationUpdateRate = 42;

    explicit ProceduralMaterial(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~ProceduralMaterial() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t mode) override;
    void AwakeOnLoadingThread() override {}
    bool IsProceduralMaterial() const override { return true; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void TransferSafeRead(transfer::SafeRead& t) override;
    void TransferRemapPPtr(transfer::RemapPPtr& t) override;
    void TransferStreamedWrite(transfer::StreamedWrite& t) override;
    void TransferStreamedRead(transfer::StreamedRead& t) override;
    void TransferTypeTree(transfer::TypeTree& t) override;
    void TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) override;

    // ---- Material operations
    void RebuildData();
    SubstanceInput* FindInput(const char* name);
    // value: the four scalars; textureID the texture of a texture input.
    void SetInput(const char* name, const float value[4], int32_t textureID);
    void Regenerate();
    void UpdateAnimation(float now);
    static ProceduralMaterial* Clone(ProceduralMaterial& source);
    void CloneTextures(bool rename);
    void ReleaseLink();
    ProceduralMaterialData* TakeSnapshot();
    void TakeSnapshotInto(ProceduralMaterialData& snapshot);
    void ApplySnapshot(const ProceduralMaterialData& snapshot);
    // Raises the invalid-operation exception when the material is frozen.
    void CheckNotFrozen(const char* operation) const;
    static void ReloadAllProceduralMaterials(bool unload, bool reload);

    // ---- State
    ProceduralMaterialData& GetData() { return m_Data; }
    const ProceduralMaterialData& GetData() const { return m_Data; }
    uint32_t GetFlags() const { return m_Data.m_Flags; }
    bool HasFlag(uint32_t flag) const { return m_Data.HasFlag(flag); }
    void SetFlags(uint32_t flags) { m_Data.m_Flags = flags; }
    int32_t GetLoadingBehavior() const { return m_Data.m_LoadingBehavior; }
    void SetLoadingBehavior(int32_t behavior) { m_Data.m_LoadingBehavior = behavior; }
    PPtr<SubstanceArchive> GetSubstancePackage() const { return m_SubstancePackage; }
    void SetSubstancePackage(PPtr<SubstanceArchive> package) { m_SubstancePackage = package; }
    dynamic_array<PPtr<ProceduralTexture>>& GetTextures() { return m_Textures; }
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    void SetSize(int32_t width, int32_t height) { m_Width = width, m_Height = height; }
    bool GetGenerateMipmaps() const { return m_GenerateMipmaps; }
    int32_t GetAnimationUpdateRate() const { return m_AnimationUpdateRate; }
    void SetAnimationUpdateRate(int32_t rate) { m_AnimationUpdateRate = rate; }
    float GetLastAnimationTime() const { return m_LastAnimationTime; }

private:
    PPtr<SubstanceArchive> m_SubstancePackage;
    int32_t m_Width = 9;
    int32_t m_Height = 9;
    bool m_GenerateMipmaps = true;
    dynamic_array<PPtr<ProceduralTexture>> m_Textures = dynamic_array<PPtr<ProceduralTexture>>(kMemSubstance);
    ProceduralMaterialData m_Data;
    int32_t m_AnimationUpdateRate = kDefaultAnimationUpdateRate;
    float m_LastAnimationTime = 0.0f;
};
