// Material: a shader reference, keywords, saved property values (textures with scale and offset,
// floats, colours) and flags, from which it builds the property sheet a pass reads and the hashes
// that select cached render states. The built state lives in a reference-counted
// SharedMaterialData that draw code keeps as a snapshot; every change first makes the material's
// copy private (copy-on-write). Also property access, the stored form, per-renderer instances and
// the built-in materials. Changed on the main thread; acquired snapshots are read anywhere.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Shading/ShaderKeywords.h"
#include "Runtime/Shading/ShaderTags.h"
#include "Runtime/Threads/ThreadSharedObject.h"

#include <cstdint>
#include <map>
#include <utility>

class GenerateIDFunctor;
class Shader;
class Texture;
struct GlobalShaderContext;

struct OrvexTexEnv
{
    Vector2f m_Scale{ 1.0f, 1.0f };
    Vector2f m_Offset{ 0.0f, 0.0f };
    PPtr<Texture> m_Texture;

    static const char* GetTypeString() { return "OrvexTexEnv"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Texture, "m_Texture");
        transfer.Transfer(m_Scale, "m_Scale");
        transfer.Transfer(m_Offset, "m_Offset");
    }
};

// The saved properties: three maps ordered by the name handle.
struct OrvexPropertySheet
{
    static constexpr int kSerializeVersion = 3;

    std::map<FastPropertyName, OrvexTexEnv> m_TexEnvs;
    std::map<FastPropertyName, float> m_Floats;
    std::map<FastPropertyName, ColorRGBA> m_Colors;

    static const char* GetTypeString() { return "OrvexPropertySheet"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class SharedMaterialData : public ThreadSharedObject
{
public:
    enum Flags : uint8_t
    {
        kPropertiesBuilt = 1 << 0,
        kInstancingEnabled = 1 << 1,
        kHashesOutOfDate = 1 << 2,
    };

    SharedMaterialData();
    // A private copy (reference count 1) of another's state.
    explicit SharedMaterialData(const SharedMaterialData& other);

    Shader* shader = nullptr;
    ShaderPropertySheet properties;
    ShaderKeywordSet keywords;
    uint32_t shadowCasterHash = 0;
    uint32_t stateKey = 0;
    uint8_t flags = 0;
    int32_t materialInstanceID = 0;
    dynamic_array<ShaderTagID> disabledShaderPasses;
    dynamic_array<std::pair<ShaderTagID, ShaderTagID>> overrideTags; // sorted by tag ID
};

class Material : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(Material, NamedObject)
public:
    static constexpr int32_t kClassID = 21;
    static constexpr int kSerializeVersion = 6;

    explicit Material(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Material() override;

    // ---- Object operations
    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t mode) override;
    void ResetToDefaults() override;
    size_t GetExtraMemorySize() const override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void TransferSafeRead(transfer::SafeRead& t) override;
    void TransferRemapPPtr(transfer::RemapPPtr& t) override;
    void TransferStreamedWrite(transfer::StreamedWrite& t) override;
    void TransferStreamedRead(transfer::StreamedRead& t) override;
    void TransferTypeTree(transfer::TypeTree& t) override;
    void TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) override;

    // ---- Creation and copies
    static Material* CreateMaterial(Shader* shader, uint32_t hideFlags, MemLabelIdentifier label = kMemBaseObject);
    static Material* CreateMaterialFromMaterial(Material* source, uint32_t hideFlags);
    // The renderer's own instance of a material (null: the default material).
    static Material* GetInstantiatedMaterial(Material* material, const Object& renderer, bool allowInEditMode);
    void CopyPropertiesFromMaterial(Material& other);
    static Material* GetDefaultMaterial();
    // Null until GetDefaultMaterial made it: job threads take it only when it exists.
    static Material* GetDefaultMaterialIfMade();
    static Material* GetStencilWriteMaterial();
    static Material* GetBlankMaterial();

    // ---- Shader, queue, passes
    Shader* GetShader() const;
    int32_t GetShaderInstanceID() const { return m_Shader.GetInstanceID(); }
    void SetShader(Shader* shader);
    int32_t GetActualRenderQueue() const;
    int32_t GetCustomRenderQueue() const { return m_CustomRenderQueue; }
    void SetCustomRenderQueue(int32_t queue) { m_CustomRenderQueue = queue; }
    int32_t GetPassCount();
    int32_t SetPass(int32_t pass, GlobalShaderContext& context, int32_t subShader);
    int32_t SetPassWithShader(int32_t pass, GlobalShaderContext& context, Shader* shader, int32_t subShader);

    // ---- Keywords
    void EnableKeyword(const char* name);
    void DisableKeyword(const char* name);
    void SetShaderKeywords(const ShaderKeywordSet& keywords);
    const ShaderKeywordSet& GetShaderKeywords();
    const core::string& GetShaderKeywordText() const { return m_ShaderKeywords; }
    void SetShaderKeywordText(const core::string& text) { m_ShaderKeywords = text; }

    // ---- Shared data
    void UnshareMaterialData();
    SharedMaterialData* AcquireSharedMaterialData();
    SharedMaterialData* TryAcquireSharedMaterialData();
    const SharedMaterialData* GetSharedMaterialData() const { return m_SharedData; }
    void BuildProperties();
    void UpdateHashes();
    void UpdateHashesOnPropertyChange(FastPropertyName name);
    void InvalidateProperties();
    void EnsurePropertiesBuilt();
    const ShaderPropertySheet& GetProperties();
    // The built sheet, made private to this material, for a caller that writes it directly (the
    // screen-space texture draw binds its texture there).
    ShaderPropertySheet& GetWritableProperties();

    // ---- Property access
    void SetFloat(FastPropertyName name, float value);
    void SetColor(FastPropertyName name, const ColorRGBA& value);
    void SetColorComponent(FastPropertyName name, int component, float value);
    void SetSheetVector(FastPropertyName name, const float value[4]);
    void SetMatrix(FastPropertyName name, const Matrix4x4f& value);
    void SetFloatArray(FastPropertyName name, const float* values, int32_t count);
    void SetVectorArray(FastPropertyName name, const float* values, int32_t count);
    void SetTexture(FastPropertyName name, Texture* texture);
    void SetTextureScaleAndOffset(FastPropertyName name, const Vector2f& scale, const Vector2f& offset);
    void SetTextureScaleOffsetComponent(FastPropertyName name, int component, float value);
    float GetFloat(FastPropertyName name);
    ColorRGBA GetColor(FastPropertyName name);
    Texture* GetTexture(FastPropertyName name) const;
    // (scale x, scale y, offset x, offset y).
    void GetTextureScaleAndOffset(FastPropertyName name, float out[4]);
    bool HasProperty(FastPropertyName name);

    // ---- Other
    uint32_t ComputeCRC() const;
    void CollectDependencies(GenerateIDFunctor& collector) const;
    void SetOverrideTag(ShaderTagID tag, ShaderTagID value);
    ShaderTagID GetOverrideTag(ShaderTagID tag) const;
    // Points every material built from the shader (null: from no shader) at the error shader.
    static void ResetShaderPointers(Shader* shader);

    OrvexPropertySheet& GetSavedProperties() { return m_SavedProperties; }
    const OrvexPropertySheet& GetSavedProperties() const { return m_SavedProperties; }
    bool GetEnableInstancingVariants() const { return m_EnableInstancingVariants; }
    void SetEnableInstancingVariants(bool enable) { m_EnableInstancingVariants = enable; }
    bool GetDoubleSidedGI() const { return m_DoubleSidedGI; }
    void SetDoubleSidedGI(bool value) { m_DoubleSidedGI = value; }
    uint32_t GetLightmapFlags() const { return m_LightmapFlags; }
    void SetLightmapFlags(uint32_t flags) { m_LightmapFlags = flags; }
    int32_t GetOwnerRenderer() const { return m_OwnerRenderer; }
    // A procedural material (a subclass) is cloned by its own subsystem for per-renderer copies.
    virtual bool IsProceduralMaterial() const { return false; }

private:
    SharedMaterialData& Shared();
    void ApplyShaderChange();
    void RefreshKeywordText();
    void AddMissingSavedProperties(const ShaderPropertySheet& defaults);
    void CopySettingsFrom(Material& other);
    bool UpdateSavedVector(FastPropertyName name, const float value[4]);

    PPtr<Shader> m_Shader;
    int32_t m_CustomRenderQueue = -1;
    int32_t m_OwnerRenderer = 0;
    OrvexPropertySheet m_SavedProperties;
    core::string m_ShaderKeywords;
    bool m_EnableInstancingVariants = false;
    bool m_DoubleSidedGI = false;
    uint32_t m_LightmapFlags = 4;
    SharedMaterialData* m_SharedData = nullptr;
};

// The procedural-material subsystem's clone of one of its materials for a renderer; none here.
typedef Material* (*ProceduralMaterialCloner)(Material& source);
void SetProceduralMaterialCloner(ProceduralMaterialCloner cloner);

// Registers the class and puts CreateBlankMaterial in the engine-graphics list.
void RegisterMaterialClass();
// The materials' entry in the list run at the end of the engine's graphics initialisation:
// makes the blank material once.
void CreateBlankMaterial();
// Forgets the built-in materials (they are not destroyed).
void CleanupMaterialStatics();
