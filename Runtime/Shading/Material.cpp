/*
 * Keeps a material's serialized values (shader reference, keyword text, saved floats, colours and
 * textures) in step with a reference-counted SharedMaterialData block that holds the property
 * sheet and hashes built from them. BuildProperties derives the sheet from the shader's defaults
 * overlaid with the saved values, and most accessors build it on demand through
 * EnsurePropertiesBuilt. Holders of a retained block see no later edits, because setters call
 * UnshareMaterialData first and write to a private copy. Changes that affect hashes set a stale
 * flag, and the hashes are recomputed when a pass is set or the block is acquired. Loading goes
 * through Transfer and then AwakeAfterLoad.
 */
#include "Runtime/Shading/Material.h"

#include "Runtime/Assets/UnusedAssets.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Core/StringUtilities.h"
#include "Runtime/Serialize/SerializedValueTypes.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/Passes/RuntimeShader.h"
#include "Runtime/Shading/ScriptMapper.h"
#include "Runtime/Shading/Serialized/SerializedShader.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Threads/RetainBatch.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

ORVEX_DEFINE_OBJECT_CLASS(Material)

namespace material_detail
{
// These are raw pointers that hold no reference. CleanupBeforeDestroy clears the matching one when
// its material goes away, so a getter does not return a destroyed object.
Material* s_DefaultMaterial = nullptr;
Material* s_StencilWriteMaterial = nullptr;
Material* s_BlankMaterial = nullptr;
// Null until SetProceduralMaterialCloner is called. GetInstantiatedMaterial then makes a plain
// material for procedural sources too.
ProceduralMaterialCloner s_ProceduralCloner = nullptr;

// True for the back end that rewrites object references. Transfer uses it to skip data that holds
// no references, such as floats and keyword text.
template<class T>
constexpr bool kIsRemap = std::is_same_v<T, transfer::RemapPPtr>;
template<class T>
constexpr bool kIsSafeRead = std::is_same_v<T, transfer::SafeRead>;

// A saved map entry as stored: the name's text, or (stored version 2 and below) a name record.
template<class Key, class Value>
struct SavedPair
{
    // The stored field names are "first" and "second" as passed below. The name-checked reader
    // matches on them, so renaming the strings would leave old data unread.
    Key first{};
    Value second{};
    static const char* GetTypeString() { return "pair"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

// Two overloads let readAll treat both element types alike: text is looked up in the name table,
// while an already converted name passes through.
FastPropertyName KeyName(const core::string& text) { return FastPropertyName::IndexOf(text.c_str()); }
FastPropertyName KeyName(const FastPropertyName& name) { return name; }

// One saved map in every back end: written sorted by the names' text, read with the first entry
// of a name kept. The name-checked reader reuses one element for all, as stored data may leave a
// field out of an element.
template<class Value, class TransferFunction>
void TransferSavedMap(TransferFunction& transfer, std::map<FastPropertyName, Value>& map, const char* name, const Value& initial)
{
    if constexpr (kIsSafeRead<TransferFunction>)
    {
        // Generic over the element type, so the same loop serves name records and plain text. The
        // element is taken by value and filled again on each turn. A field that one entry lacks
        // therefore still holds what the entry before it left there, and `initial` only where no
        // earlier entry set it.
        auto readAll = [&](auto element) {
            // When the stored data has no such field, the map is left as it was instead of being
            // emptied.
            if (transfer.BeginTransfer(name, "map", nullptr, true) == 0)
                return;
            int32_t size = 0;
            if (transfer.BeginArrayTransfer("Array", "Array", size))
            {
                // Cleared only once the array has been opened, so old entries go exactly when
                // stored ones are about to replace them.
                map.clear();
                const int32_t count = transfer.BoundCount(size);
                for (int32_t i = 0; i < count; ++i)
                {
                    transfer.Transfer(element, "data");
                    // emplace does nothing when the key exists, which gives the first-entry rule:
                    // "_Gloss" stored as 0.2 and again as 0.7 loads as 0.2.
                    map.emplace(KeyName(element.first), element.second);
                }
                transfer.EndArrayTransfer();
            }
            transfer.EndTransfer();
        };
        if (transfer.StoredVersionAtMost(2))
            readAll(SavedPair<FastPropertyName, Value>{ FastPropertyName(), initial });
        else
            readAll(SavedPair<core::string, Value>{ core::string(), initial });
    }
    else
    {
        // The other back ends go through a temporary list of text pairs. Property names are stored
        // as text because the index behind a FastPropertyName comes from a table filled at run
        // time.
        dynamic_array<SavedPair<core::string, Value>> pairs(kMemTempAlloc);
        if (transfer.IsWriting())
        {
            for (const auto& entry : map)
                pairs.push_back(SavedPair<core::string, Value>{ core::string(entry.first.GetName()), entry.second });
            // The map is ordered by its key type, not by text. Sorting with strcmp makes the
            // output order depend on the names alone, so equal materials write their entries in
            // the same order.
            std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return std::strcmp(a.first.c_str(), b.first.c_str()) < 0; });
        }
        transfer.TransferSTLStyleArray(pairs, name, "map");
        if (transfer.IsReading())
        {
            // Unlike the name-checked reader, this path replaces the map on each read, so an empty
            // stored list leaves an empty map.
            map.clear();
            for (const auto& pair : pairs)
                map.emplace(KeyName(pair.first), pair.second);
        }
    }
}

void AppendCRC(uint32_t& crc, const void* data, size_t size) { crc = CRC32Update(crc, data, size); }

// Yields a material that is ready for use before a shader has been assigned: GetShader falls back
// to the error shader, whose defaults then fill the sheet. ResetToDefaults can return early when
// no shader is available, so AwakeAfterLoad still runs to set the keywords and flags. Material's
// override ignores the 4 it is given.
Material* MakeMaterial(MemLabelIdentifier label)
{
    Material* material = Object::Produce<Material>(0, label);
    material->ResetToDefaults();
    material->AwakeAfterLoad(4);
    return material;
}

// Tries the named shader, then the error shader, and returns null when neither exists. The cached
// getters store that null, so their next call tries again.
Material* MakeBuiltinMaterial(const char* shaderName)
{
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader(core::string(shaderName)) : nullptr;
    if (shader == nullptr)
        shader = Shader::GetErrorShader();
    return shader != nullptr ? Material::CreateMaterial(shader, kHideAndDontSave) : nullptr;
}

// Restores the context's keywords however the application is left.
struct KeywordScope
{
    // Held by reference, so the context must outlive the scope. The keyword set beside it is a
    // full copy taken before the caller changes anything.
    GlobalShaderContext& context;
    ShaderKeywordSet saved;
    explicit KeywordScope(GlobalShaderContext& c) : context(c), saved(c.keywords) {}
    ~KeywordScope() { context.keywords = saved; }
};
} // namespace material_detail

using namespace material_detail;

// Registered in RegisterMaterialClass to run once engine graphics are initialised. The check makes
// a repeated callback harmless, since the existing blank material is kept.
void CreateBlankMaterial()
{
    if (s_BlankMaterial != nullptr)
        return;
    s_BlankMaterial = MakeMaterial(kMemBaseObject);
    s_BlankMaterial->SetHideFlags(kHideAndDontSave);
}

template<class TransferFunction>
void OrvexPropertySheet::Transfer(TransferFunction& transfer)
{
    // Reference rewriting needs just the texture pointers, and the map keys stay unchanged, so the
    // entries can be updated in place without the list round trip.
    if constexpr (kIsRemap<TransferFunction>)
    {
        for (auto& entry : m_TexEnvs)
            transfer.Transfer(entry.second.m_Texture, "m_Texture");
    }
    else
    {
        TransferSavedMap(transfer, m_TexEnvs, "m_TexEnvs", OrvexTexEnv());
        TransferSavedMap(transfer, m_Floats, "m_Floats", 0.0f);
        TransferSavedMap(transfer, m_Colors, "m_Colors", ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f));
    }
}

// The saved properties are read and written on their own too (tools and tests).
template void OrvexPropertySheet::Transfer(transfer::SafeRead&);
// The template's body lives in this .cpp file, so other translation units can link only against
// the instantiations listed here. A further back end needs its own line.
template void OrvexPropertySheet::Transfer(transfer::StreamedRead&);
template void OrvexPropertySheet::Transfer(transfer::StreamedReadSwapped&);
template void OrvexPropertySheet::Transfer(transfer::StreamedWrite&);
template void OrvexPropertySheet::Transfer(transfer::TypeTree&);
template void OrvexPropertySheet::Transfer(transfer::RemapPPtr&);

// ---- SharedMaterialData

SharedMaterialData::SharedMaterialData() : properties(kMemMaterial), disabledShaderPasses(kMemMaterial), overrideTags(kMemMaterial) {}

// The base is default-constructed on purpose instead of copied: the new block starts its own
// reference count and does not inherit the number of holders of the old one. UnshareMaterialData
// relies on this when it swaps in the copy. A field added to the block must also be added to this
// list, or unsharing would silently reset it.
SharedMaterialData::SharedMaterialData(const SharedMaterialData& other)
    : ThreadSharedObject(), shader(other.shader), properties(other.properties, kMemMaterial), keywords(other.keywords), shadowCasterHash(other.shadowCasterHash),
      stateKey(other.stateKey), flags(other.flags), materialInstanceID(other.materialInstanceID), disabledShaderPasses(other.disabledShaderPasses),
      overrideTags(other.overrideTags)
{
}

// ---- Lifetime

Material::Material(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode), m_ShaderKeywords(kMemMaterial) {}

// CleanupBeforeDestroy nulls the pointer after its own release, so the reference is dropped once
// whichever of the two runs first.
Material::~Material()
{
    if (m_SharedData != nullptr)
        m_SharedData->Release(kMemMaterial);
}

// Creates the block on first use, so callers need no null check. The reference is good only until
// UnshareMaterialData replaces the block, which is why methods here fetch it after unsharing.
SharedMaterialData& Material::Shared()
{
    if (m_SharedData == nullptr)
        m_SharedData = ORVEX_NEW(SharedMaterialData, kMemMaterial)();
    return *m_SharedData;
}

// Copy on write. With a count of 1 this material is the sole holder and may write in place. With
// 3, it makes a copy, lets go of the old block, which stays at 2 for its other holders, and
// continues on the copy. Call it before writing to the block.
void Material::UnshareMaterialData()
{
    if (m_SharedData == nullptr || m_SharedData->GetRefCount() == 1)
        return;
    SharedMaterialData* copy = ORVEX_NEW(SharedMaterialData, kMemMaterial)(*m_SharedData);
    m_SharedData->Release(kMemMaterial);
    m_SharedData = copy;
}

// The returned sheet is private to this material at the time of the call. Writing through it
// bypasses the saved properties and does not flag the hashes as out of date, so a caller that
// changes values must see to both.
ShaderPropertySheet& Material::GetWritableProperties()
{
    EnsurePropertiesBuilt();
    UnshareMaterialData();
    return Shared().properties;
}

void Material::CleanupBeforeDestroy()
{
    if (m_SharedData != nullptr)
    {
        // Unsharing first means the built flag is cleared on a private copy, and other holders of
        // the old block still see it as built.
        UnshareMaterialData();
        m_SharedData->flags &= static_cast<uint8_t>(~SharedMaterialData::kPropertiesBuilt);
        m_SharedData->Release(kMemMaterial);
        m_SharedData = nullptr;
    }
    if (s_DefaultMaterial == this)
        s_DefaultMaterial = nullptr;
    if (s_StencilWriteMaterial == this)
        s_StencilWriteMaterial = nullptr;
    if (s_BlankMaterial == this)
        s_BlankMaterial = nullptr;
    NamedObject::CleanupBeforeDestroy();
}

// Turns freshly loaded fields into run-time state: the keyword text becomes a set, the instancing
// bool becomes a flag, and the sheet is emptied and rebuilt. Transfer leaves these steps to this
// method, so it has to run after a read.
void Material::AwakeAfterLoad(int32_t /*mode*/)
{
    Shared();
    UnshareMaterialData();
    SharedMaterialData& shared = Shared();
    ParseKeywordText(m_ShaderKeywords, shared.keywords);
    shared.properties.Clear(false);
    shared.flags &= static_cast<uint8_t>(~SharedMaterialData::kPropertiesBuilt);
    if (m_EnableInstancingVariants)
        shared.flags |= SharedMaterialData::kInstancingEnabled;
    else
        shared.flags &= static_cast<uint8_t>(~SharedMaterialData::kInstancingEnabled);
    // Returns without building when there is no runtime shader. The built flag was cleared above,
    // so EnsurePropertiesBuilt tries again at the next use.
    BuildProperties();
}

void Material::ResetToDefaults()
{
    Shared();
    UnshareMaterialData();
    SharedMaterialData& shared = Shared();
    shared.properties.Clear(false);
    shared.flags &= static_cast<uint8_t>(~SharedMaterialData::kPropertiesBuilt);
    m_SavedProperties = OrvexPropertySheet();
    // Takes the assigned shader as it is, without the error shader that GetShader would
    // substitute. If neither is available the method stops here, with the sheet empty and the
    // built flag clear.
    shared.shader = PPtr<Shader>::Dereference(m_Shader.GetInstanceID());
    if (shared.shader == nullptr && Shader::GetErrorShader() == nullptr)
        return;
    m_EnableInstancingVariants = false;
    m_DoubleSidedGI = false;
    // Also resets the render queue, reparses the keyword text and rebuilds the sheet, which puts
    // the shader's defaults back into the emptied saved properties.
    ApplyShaderChange();
}

// Drops the built sheet but keeps the saved values, so the next EnsurePropertiesBuilt makes it
// afresh from them.
void Material::InvalidateProperties()
{
    UnshareMaterialData();
    SharedMaterialData& shared = Shared();
    shared.properties.Clear(false);
    shared.flags &= static_cast<uint8_t>(~SharedMaterialData::kPropertiesBuilt);
}

size_t Material::GetExtraMemorySize() const
{
    size_t size = NamedObject::GetExtraMemorySize();
    if (m_SharedData != nullptr && (m_SharedData->flags & SharedMaterialData::kPropertiesBuilt))
    {
        const ShaderPropertySheet& sheet = m_SharedData->properties;
        // Counted only while the sheet is built. For 100 value bytes and 5 properties this adds
        // 100 + 40 + 32 + 152 = 324 bytes.
        size += sheet.GetValueByteCount() + 8 * static_cast<size_t>(sheet.GetPropertyCount()) + 32 + 152;
    }
    return size;
}

// ---- Creation and copies

Material* Material::CreateMaterial(Shader* shader, uint32_t hideFlags, MemLabelIdentifier label)
{
    Material* material = MakeMaterial(label);
    material->SetHideFlags(hideFlags);
    if (shader != nullptr)
        material->SetName(shader->GetShaderName().c_str());
    // MakeMaterial has already built a sheet for the fallback shader, so the reference must change
    // before BuildProperties runs again for the requested one. A null shader leaves the reference
    // empty, and GetShader goes on supplying the error shader.
    material->m_Shader = PPtr<Shader>(shader);
    material->Shared().shader = shader;
    material->BuildProperties();
    return material;
}

Material* Material::CreateMaterialFromMaterial(Material* source, uint32_t hideFlags)
{
    Material* material = MakeMaterial(kMemBaseObject);
    material->SetHideFlags(hideFlags);
    // A null source is allowed and gives a material with default contents, not null.
    if (source == nullptr)
        return material;
    material->SetName(source->GetName());
    material->m_Shader = source->m_Shader;
    material->Shared().shader = source->GetShader();
    for (const auto& entry : source->m_SavedProperties.m_Floats)
        material->m_SavedProperties.m_Floats.emplace(entry);
    for (const auto& entry : source->m_SavedProperties.m_Colors)
        material->m_SavedProperties.m_Colors.emplace(entry);
    for (const auto& entry : source->m_SavedProperties.m_TexEnvs)
        material->m_SavedProperties.m_TexEnvs.emplace(entry);
    // The shader and saved values have to be in place by now, because the sheet is derived from
    // them here. Queue, keywords and tags follow separately through CopySettingsFrom.
    material->BuildProperties();
    material->CopySettingsFrom(*source);
    return material;
}

// Copies what lies outside the property values: keywords, instancing, lightmap flags, queue,
// override tags and disabled passes. Shader, name and saved properties are left to the caller.
void Material::CopySettingsFrom(Material& other)
{
    EnsurePropertiesBuilt();
    m_ShaderKeywords = other.m_ShaderKeywords;
    m_EnableInstancingVariants = other.m_EnableInstancingVariants;
    m_DoubleSidedGI = other.m_DoubleSidedGI;
    m_LightmapFlags = other.m_LightmapFlags;
    m_CustomRenderQueue = other.m_CustomRenderQueue;
    UnshareMaterialData();
    SharedMaterialData& shared = Shared();
    const SharedMaterialData& theirs = other.Shared();
    shared.keywords = theirs.keywords;
    // The two are the same block when a material is copied onto itself, and the list assignments
    // are then skipped.
    if (&shared != &theirs)
    {
        shared.overrideTags = theirs.overrideTags;
        shared.disabledShaderPasses = theirs.disabledShaderPasses;
    }
    // Moves just the instancing bit. The built and stale bits describe this material's own sheet
    // and hashes, so they keep their values.
    shared.flags = static_cast<uint8_t>((shared.flags & ~SharedMaterialData::kInstancingEnabled) | (theirs.flags & SharedMaterialData::kInstancingEnabled));
}

// Returns the material that belongs to one renderer, making it on first request. The renderer's
// instance ID is recorded as owner, so asking again with the returned material gives the same one
// back and no second copy. A null material stands for the default one, and null comes back only if
// that cannot be made either.
Material* Material::GetInstantiatedMaterial(Material* material, const Object& renderer, bool allowInEditMode)
{
    if (material == nullptr)
        material = GetDefaultMaterial();
    if (material == nullptr)
        return nullptr;
    if (material->m_OwnerRenderer == renderer.GetInstanceID())
        return material;
    // This logs an error but does not stop the call; the instance is still created.
    if (!allowInEditMode && !IsWorldPlaying())
        ErrorStringObject("Instantiating material due to calling renderer.material during edit mode. This will leak materials into the scene. You most "
                          "likely want to use renderer.sharedMaterial instead.",
                          renderer.GetInstanceID());
    material->EnsurePropertiesBuilt();
    Material* instance = nullptr;
    // The cloner may decline by returning null, in which case the plain path below takes over.
    if (material->IsProceduralMaterial() && s_ProceduralCloner != nullptr)
        instance = s_ProceduralCloner(*material);
    if (instance == nullptr)
        instance = MakeMaterial(kMemBaseObject);
    core::string name(material->GetName());
    // The suffix is added on each instantiation: "Rock" becomes "Rock (Instance)", and instancing
    // that one for another renderer gives "Rock (Instance) (Instance)".
    name += " (Instance)";
    instance->SetName(name.c_str());
    instance->m_Shader = material->m_Shader;
    instance->m_OwnerRenderer = renderer.GetInstanceID();
    if (instance->m_SharedData != nullptr)
        instance->m_SharedData->Release(kMemMaterial);
    // A real copy, not another reference to the source's block. It brings the built sheet and
    // hashes along, so a source that is already built costs no rebuild here.
    instance->m_SharedData = ORVEX_NEW(SharedMaterialData, kMemMaterial)(material->Shared());
    // The copied block still carries the source's ID, so it must be stamped with the instance's
    // own.
    instance->m_SharedData->materialInstanceID = instance->GetInstanceID();
    instance->CopySettingsFrom(*material);
    instance->m_SavedProperties = material->m_SavedProperties;
    return instance;
}

// Takes over the other material's values and settings but not its shader: m_Shader stays as it is,
// while the sheet is replaced by a copy of the other's. A later BuildProperties lays the sheet out
// again from this material's own shader and the copied saved values.
void Material::CopyPropertiesFromMaterial(Material& other)
{
    if (&other == this)
        return;
    m_SavedProperties = other.m_SavedProperties;
    UnshareMaterialData();
    other.EnsurePropertiesBuilt();
    SharedMaterialData& shared = Shared();
    shared.properties.CopyFrom(other.Shared().properties);
    shared.flags |= SharedMaterialData::kPropertiesBuilt;
    CopySettingsFrom(other);
    // The sheet and keywords have both been replaced, so the hashes no longer match them. The
    // block is fetched again because CopySettingsFrom may have changed which one is current.
    Shared().flags |= SharedMaterialData::kHashesOutOfDate;
}

Material* Material::GetDefaultMaterial()
{
    if (s_DefaultMaterial == nullptr)
        s_DefaultMaterial = MakeBuiltinMaterial("Standard");
    return s_DefaultMaterial;
}

Material* Material::GetDefaultMaterialIfMade() { return s_DefaultMaterial; }

Material* Material::GetStencilWriteMaterial()
{
    if (s_StencilWriteMaterial == nullptr)
        s_StencilWriteMaterial = MakeBuiltinMaterial("Hidden/Internal-StencilWrite");
    return s_StencilWriteMaterial;
}

Material* Material::GetBlankMaterial() { return s_BlankMaterial; }

// ---- Shader, queue, passes

Shader* Material::GetShader() const
{
    Shader* shader = PPtr<Shader>::Dereference(m_Shader.GetInstanceID());
    return shader != nullptr ? shader : Shader::GetErrorShader();
}

void Material::SetShader(Shader* shader)
{
    m_Shader = PPtr<Shader>(shader);
    ApplyShaderChange();
}

void Material::ApplyShaderChange()
{
    // A negative value means no override, so GetActualRenderQueue goes back to the new shader's
    // own queue.
    m_CustomRenderQueue = -1;
    // Drops a RenderType override made for the previous shader. This works as an erase because
    // SetOverrideTag removes the entry for values of zero or below.
    SetOverrideTag(kShaderTagRenderType, kShaderTagInvalid);
    UnshareMaterialData();
    // The keyword text survives a shader change, and the set is rebuilt from it. This is why the
    // keyword setters must keep the text current.
    ParseKeywordText(m_ShaderKeywords, Shared().keywords);
    BuildProperties();
}

int32_t Material::GetActualRenderQueue() const
{
    // Zero counts as a real override. With a shader queue of 3000, a custom value of 2450 gives
    // 2450 and -1 gives 3000; without a runtime shader the result is 2000.
    if (m_CustomRenderQueue >= 0)
        return m_CustomRenderQueue;
    const Shader* shader = GetShader();
    const ShaderLab::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    return runtime != nullptr ? runtime->queue : 2000;
}

int32_t Material::GetPassCount()
{
    const Shader* shader = GetShader();
    const ShaderLab::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    const ShaderLab::SubShader* active = runtime != nullptr ? runtime->GetActiveSubShader() : nullptr;
    return active != nullptr ? active->GetPassCount() : 0;
}

int32_t Material::SetPass(int32_t pass, GlobalShaderContext& context, int32_t subShader)
{
    return SetPassWithShader(pass, context, GetShader(), subShader);
}

// Applies one pass with this material's keywords added to those already in the context. Bad
// indices or a missing runtime shader return -1 before the context is touched.
int32_t Material::SetPassWithShader(int32_t pass, GlobalShaderContext& context, Shader* shader, int32_t subShader)
{
    ShaderLab::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr || subShader < 0 || subShader >= runtime->GetSubShaderCount())
        return -1;
    ShaderLab::SubShader* sub = runtime->GetSubShader(subShader);
    if (pass < 0 || pass >= sub->GetPassCount())
        return -1;
    // Must come before the union below, as it saves the keywords to restore. The material's
    // keywords thus last for this one call and do not leak into the next draw.
    KeywordScope scope(context);
    context.keywords.Union(Shared().keywords);
    EnsurePropertiesBuilt();
    if (Shared().flags & SharedMaterialData::kHashesOutOfDate)
        UpdateHashes();
    ShaderLab::SubProgram* chosen[ShaderLab::kStageCount];
    // Taken after the build and hash steps, since both can replace the block and would leave an
    // earlier reference pointing at the old one.
    const SharedMaterialData& shared = Shared();
    return sub->GetPass(pass)->ApplyPass(shared.stateKey, &shared.properties, context, shader, nullptr, chosen);
}

// ---- Keywords

void Material::RefreshKeywordText()
{
    m_ShaderKeywords = KeywordSetToText(Shared().keywords);
    Shared().flags |= SharedMaterialData::kHashesOutOfDate;
}

void Material::EnableKeyword(const char* name)
{
    UnshareMaterialData();
    const int32_t index = ShaderKeywordRegistry::FindOrAdd(name);
    // Enabling a keyword that is already on ends here, so the text is not rebuilt and valid hashes
    // stay valid.
    if (Shared().keywords.IsEnabled(index))
        return;
    Shared().keywords.Enable(index);
    RefreshKeywordText();
}

void Material::DisableKeyword(const char* name)
{
    UnshareMaterialData();
    // Looks the name up with FindOrAdd as well, so disabling an unknown keyword registers it and
    // then returns with the set unchanged.
    const int32_t index = ShaderKeywordRegistry::FindOrAdd(name);
    if (!Shared().keywords.IsEnabled(index))
        return;
    Shared().keywords.Disable(index);
    RefreshKeywordText();
}

void Material::SetShaderKeywords(const ShaderKeywordSet& keywords)
{
    UnshareMaterialData();
    if (Shared().keywords == keywords)
        return;
    Shared().keywords = keywords;
    RefreshKeywordText();
}

// The reference points into the current block. A later edit that unshares can leave it showing the
// old block, so copy the set if it has to be kept.
const ShaderKeywordSet& Material::GetShaderKeywords() { return Shared().keywords; }

// ---- Shared data

void Material::AddMissingSavedProperties(const ShaderPropertySheet& defaults)
{
    for (int i = defaults.GetRangeBegin(kShaderPropFloat); i < defaults.GetRangeEnd(kShaderPropFloat); ++i)
        m_SavedProperties.m_Floats.emplace(defaults.GetName(i), defaults.GetFloat(i));
    for (int i = defaults.GetRangeBegin(kShaderPropVector); i < defaults.GetRangeEnd(kShaderPropVector); ++i)
    {
        // Companion vectors belong to another property, such as a texture's scale and offset, and
        // must not show up as colours of their own.
        if (defaults.GetDescriptor(i) & kPropertyCompanionFlag)
            continue;
        float v[4];
        defaults.GetVector(i, v);
        m_SavedProperties.m_Colors.emplace(defaults.GetName(i), ColorRGBA(v[0], v[1], v[2], v[3]));
    }
    for (int i = defaults.GetRangeBegin(kShaderPropTexture); i < defaults.GetRangeEnd(kShaderPropTexture); ++i)
    {
        OrvexTexEnv env;
        // The companion packs scale first, then offset: { 2, 2, 0.5, 0 } becomes scale (2, 2) and
        // offset (0.5, 0). Without one, the entry keeps OrvexTexEnv's own defaults. The texture
        // reference is left unset in both cases.
        if (const float* st = defaults.GetTextureCompanion(i, 0))
        {
            env.m_Scale = Vector2f(st[0], st[1]);
            env.m_Offset = Vector2f(st[2], st[3]);
        }
        m_SavedProperties.m_TexEnvs.emplace(defaults.GetName(i), env);
    }
}

// Rebuilds the sheet from scratch: the shader's defaults first, then the saved values on top.
// Values that exist only in the sheet, such as matrices, arrays and those from SetSheetVector, are
// lost in a rebuild. Without a runtime shader nothing changes and the built flag stays as it was.
void Material::BuildProperties()
{
    Shader* shader = GetShader();
    const ShaderLab::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr)
        return;
    UnshareMaterialData();
    SharedMaterialData& shared = Shared();
    shared.properties.CopyFrom(runtime->GetDefaultProperties());
    AddMissingSavedProperties(runtime->GetDefaultProperties());
    ShaderPropertySheet& sheet = shared.properties;
    for (const auto& entry : m_SavedProperties.m_Floats)
        if (sheet.FindPropertyIndex(entry.first, kShaderPropFloat) >= 0)
            sheet.SetFloat(entry.first, entry.second);
    for (const auto& entry : m_SavedProperties.m_Colors)
        if (sheet.FindPropertyIndex(entry.first, kShaderPropVector) >= 0)
            sheet.SetVector(entry.first, &entry.second.r);
    for (const auto& entry : m_SavedProperties.m_TexEnvs)
    {
        if (sheet.FindPropertyIndex(entry.first, kShaderPropTexture) < 0)
            continue;
        const Texture* texture = PPtr<Texture>::Dereference(entry.second.m_Texture.GetInstanceID());
        const float scale[2] = { entry.second.m_Scale.x, entry.second.m_Scale.y };
        const float offset[2] = { entry.second.m_Offset.x, entry.second.m_Offset.y };
        sheet.SetTextureWithScaleOffset(entry.first, texture, scale, offset);
    }
    // The shader and the built flag must both be set before UpdateHashes, which otherwise returns
    // early and leaves both hashes at 0.
    shared.shader = shader;
    shared.flags |= SharedMaterialData::kPropertiesBuilt;
    shared.materialInstanceID = GetInstanceID();
    UpdateHashes();
}

void Material::UpdateHashes()
{
    UnshareMaterialData();
    SharedMaterialData& shared = Shared();
    // The stale flag is cleared and the hashes zeroed before the checks, so a material without a
    // usable shader holds 0 and not values from an earlier shader, and is not hashed again on each
    // use.
    shared.flags &= static_cast<uint8_t>(~SharedMaterialData::kHashesOutOfDate);
    shared.shadowCasterHash = 0;
    shared.stateKey = 0;
    if (shared.shader == nullptr || (shared.flags & SharedMaterialData::kPropertiesBuilt) == 0)
        return;
    ShaderLab::RuntimeShader* runtime = shared.shader->GetRuntimeShader();
    if (runtime == nullptr)
        return;
    GlobalShaderContext& context = GetGlobalShaderContext();
    if (ShaderLab::Pass* shadowCaster = shared.shader->GetShadowCasterPass())
        shared.shadowCasterHash = shadowCaster->ComputeVariantParameterHash(shared.keywords, &shared.properties, context);
    shared.stateKey = ShaderLab::ComputeRenderStateKey(runtime->stateProperties, &shared.properties, &context.properties);
    // Uses the key computed just above, so the render states are prepared under the same key that
    // SetPassWithShader later passes to ApplyPass.
    ShaderLab::PrepareRenderStates(*runtime, shared.stateKey, &shared.properties, &context.properties);
}

// Marks the hashes stale when the changed property can influence them, and leaves the
// recomputation to the next SetPassWithShader or AcquireSharedMaterialData. Several edits in a row
// thus cost one update. An unbuilt sheet needs no mark, as BuildProperties hashes at its end.
void Material::UpdateHashesOnPropertyChange(FastPropertyName name)
{
    if (m_SharedData == nullptr || m_SharedData->shader == nullptr || (m_SharedData->flags & SharedMaterialData::kPropertiesBuilt) == 0)
        return;
    UnshareMaterialData();
    SharedMaterialData& shared = Shared();
    shared.shader = GetShader();
    if (shared.shader == nullptr)
        return;
    bool relevant = false;
    // The shadow caster hash depends on the names that pass uses, held as a sorted list. The state
    // properties below are scanned one by one, which asks for no order.
    if (const ShaderLab::Pass* shadowCaster = shared.shader->GetShadowCasterPass())
        relevant = ShaderLab::ContainsSortedName(shadowCaster->usedNames, name.index);
    if (const ShaderLab::RuntimeShader* runtime = shared.shader->GetRuntimeShader())
        relevant = relevant || std::find(runtime->stateProperties.begin(), runtime->stateProperties.end(), name.index) != runtime->stateProperties.end();
    // Set but not cleared here: an irrelevant property must not cancel the mark left by an earlier
    // relevant one.
    if (relevant)
        shared.flags |= SharedMaterialData::kHashesOutOfDate;
}

// Builds when there is no block, no built sheet or no shader pointer. The build can fail for want
// of a runtime shader, so callers may still find an empty sheet afterwards.
void Material::EnsurePropertiesBuilt()
{
    if (m_SharedData == nullptr || (m_SharedData->flags & SharedMaterialData::kPropertiesBuilt) == 0 || m_SharedData->shader == nullptr)
        BuildProperties();
}

const ShaderPropertySheet& Material::GetProperties()
{
    EnsurePropertiesBuilt();
    return Shared().properties;
}

// Returns the block with its sheet built, where a shader allows it, and its hashes current, plus
// one reference that the caller must release. While that reference is held, edits to this material
// go to a new copy and the caller's block stays as it was handed out.
SharedMaterialData* Material::AcquireSharedMaterialData()
{
    EnsurePropertiesBuilt();
    if (Shared().flags & SharedMaterialData::kHashesOutOfDate)
        UpdateHashes();
    m_SharedData->Retain();
    return m_SharedData;
}

// The variant that does no work: it returns null instead of building or hashing, and the caller
// can then fall back to AcquireSharedMaterialData. The reference is taken through RetainBatch, not
// by a direct Retain.
SharedMaterialData* Material::TryAcquireSharedMaterialData()
{
    if (m_SharedData == nullptr)
        return nullptr;
    const uint8_t flags = m_SharedData->flags;
    if ((flags & SharedMaterialData::kPropertiesBuilt) == 0 || (flags & SharedMaterialData::kHashesOutOfDate) != 0)
        return nullptr;
    RetainBatch::Retain(*m_SharedData, kMemMaterial);
    return m_SharedData;
}

// ---- Property access

void Material::SetFloat(FastPropertyName name, float value)
{
    auto saved = m_SavedProperties.m_Floats.find(name);
    if (saved != m_SavedProperties.m_Floats.end())
        saved->second = value;
    EnsurePropertiesBuilt();
    UnshareMaterialData();
    Shared().properties.SetFloat(name, value);
    UpdateHashesOnPropertyChange(name);
}

// Returns whether the name had a saved entry. It does not add one and does not touch the sheet.
bool Material::UpdateSavedVector(FastPropertyName name, const float value[4])
{
    auto saved = m_SavedProperties.m_Colors.find(name);
    if (saved == m_SavedProperties.m_Colors.end())
        return false;
    saved->second = ColorRGBA(value[0], value[1], value[2], value[3]);
    return true;
}

void Material::SetColor(FastPropertyName name, const ColorRGBA& value)
{
    UpdateSavedVector(name, &value.r);
    EnsurePropertiesBuilt();
    UnshareMaterialData();
    Shared().properties.SetVector(name, &value.r);
    UpdateHashesOnPropertyChange(name);
}

void Material::SetColorComponent(FastPropertyName name, int component, float value)
{
    if (component < 0 || component > 3)
        return;
    auto saved = m_SavedProperties.m_Colors.find(name);
    // Treats r, g, b and a as four consecutive floats, so component 3 is alpha. The range check
    // above keeps the index inside them.
    if (saved != m_SavedProperties.m_Colors.end())
        (&saved->second.r)[component] = value;
    EnsurePropertiesBuilt();
    UnshareMaterialData();
    const float none[4] = { 0, 0, 0, 0 };
    Shared().properties.SetVectorComponent(name, component, value, none);
    UpdateHashesOnPropertyChange(name);
}

// Writes to the sheet alone, so unlike SetColor the value is not serialized and does not survive a
// rebuild.
void Material::SetSheetVector(FastPropertyName name, const float value[4])
{
    EnsurePropertiesBuilt();
    UnshareMaterialData();
    Shared().properties.SetVector(name, value);
    UpdateHashesOnPropertyChange(name);
}

// The saved properties have no map for matrices or arrays. These setters reach only the sheet, and
// the values must be set again after a shader change or reload.
void Material::SetMatrix(FastPropertyName name, const Matrix4x4f& value)
{
    EnsurePropertiesBuilt();
    UnshareMaterialData();
    Shared().properties.SetMatrix(name, value);
    UpdateHashesOnPropertyChange(name);
}

void Material::SetFloatArray(FastPropertyName name, const float* values, int32_t count)
{
    EnsurePropertiesBuilt();
    UnshareMaterialData();
    Shared().properties.SetArray(name, kShaderPropFloat, values, count);
    UpdateHashesOnPropertyChange(name);
}

void Material::SetVectorArray(FastPropertyName name, const float* values, int32_t count)
{
    EnsurePropertiesBuilt();
    UnshareMaterialData();
    Shared().properties.SetArray(name, kShaderPropVector, values, count);
    UpdateHashesOnPropertyChange(name);
}

void Material::SetTexture(FastPropertyName name, Texture* texture)
{
    auto saved = m_SavedProperties.m_TexEnvs.find(name);
    if (saved != m_SavedProperties.m_TexEnvs.end())
        saved->second.m_Texture = PPtr<Texture>(texture);
    // Resolves the assigned shader directly, without the error fallback. While that shader is
    // missing, the texture is kept in the saved entry alone, and a later build puts it into the
    // sheet.
    const Shader* shader = PPtr<Shader>::Dereference(m_Shader.GetInstanceID());
    if (shader != nullptr && shader->GetRuntimeShader() != nullptr)
    {
        EnsurePropertiesBuilt();
        UnshareMaterialData();
        Shared().properties.SetTexture(name, texture);
    }
    UpdateHashesOnPropertyChange(name);
}

void Material::SetTextureScaleAndOffset(FastPropertyName name, const Vector2f& scale, const Vector2f& offset)
{
    auto saved = m_SavedProperties.m_TexEnvs.find(name);
    if (saved != m_SavedProperties.m_TexEnvs.end())
    {
        saved->second.m_Scale = scale;
        saved->second.m_Offset = offset;
    }
    EnsurePropertiesBuilt();
    UnshareMaterialData();
    const float s[2] = { scale.x, scale.y }, o[2] = { offset.x, offset.y };
    Shared().properties.SetTextureScaleOffset(name, s, o);
    UpdateHashesOnPropertyChange(name);
}

void Material::SetTextureScaleOffsetComponent(FastPropertyName name, int component, float value)
{
    if (component < 0 || component > 3)
        return;
    auto saved = m_SavedProperties.m_TexEnvs.find(name);
    if (saved != m_SavedProperties.m_TexEnvs.end())
    {
        // The order matches the packed companion vector, scale before offset: component 1 is the
        // vertical scale and component 2 the horizontal offset. Saved entry and sheet thus change
        // the same value.
        float* fields[4] = { &saved->second.m_Scale.x, &saved->second.m_Scale.y, &saved->second.m_Offset.x, &saved->second.m_Offset.y };
        *fields[component] = value;
    }
    EnsurePropertiesBuilt();
    UnshareMaterialData();
    Shared().properties.SetTextureScaleOffsetComponent(name, component, value);
    UpdateHashesOnPropertyChange(name);
}

// A missing property reads as 0, the same as one stored as 0. HasProperty tells the two apart. The
// call is not const, as it may have to build the sheet.
float Material::GetFloat(FastPropertyName name)
{
    const ShaderPropertySheet& sheet = GetProperties();
    const int index = sheet.FindPropertyIndex(name, kShaderPropFloat);
    return index >= 0 ? sheet.GetFloat(index) : 0.0f;
}

ColorRGBA Material::GetColor(FastPropertyName name)
{
    const ShaderPropertySheet& sheet = GetProperties();
    const int index = sheet.FindPropertyIndex(name, kShaderPropVector);
    if (index < 0)
        return ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f);
    float v[4];
    sheet.GetVector(index, v);
    return ColorRGBA(v[0], v[1], v[2], v[3]);
}

// Reads the saved entry and not the sheet, so it builds nothing and can be const. Returns null for
// an unlisted name or a reference that does not resolve.
Texture* Material::GetTexture(FastPropertyName name) const
{
    const auto saved = m_SavedProperties.m_TexEnvs.find(name);
    return saved != m_SavedProperties.m_TexEnvs.end() ? PPtr<Texture>::Dereference(saved->second.m_Texture.GetInstanceID()) : nullptr;
}

void Material::GetTextureScaleAndOffset(FastPropertyName name, float out[4])
{
    // Starts from the identity mapping, scale (1, 1) and offset (0, 0), which is the answer when
    // neither source has data.
    out[0] = out[1] = 1.0f;
    out[2] = out[3] = 0.0f;
    const ShaderPropertySheet& sheet = GetProperties();
    const int index = sheet.FindPropertyIndex(name, kShaderPropTexture);
    if (index >= 0)
    {
        if (const float* st = sheet.GetTextureCompanion(index, 0))
            std::memcpy(out, st, 16);
        // Once the sheet knows the texture, the saved entry is not consulted, even when there is
        // no companion and the identity values stand.
        return;
    }
    const auto saved = m_SavedProperties.m_TexEnvs.find(name);
    if (saved != m_SavedProperties.m_TexEnvs.end())
    {
        out[0] = saved->second.m_Scale.x;
        out[1] = saved->second.m_Scale.y;
        out[2] = saved->second.m_Offset.x;
        out[3] = saved->second.m_Offset.y;
    }
}

bool Material::HasProperty(FastPropertyName name) { return GetProperties().HasProperty(name); }

// ---- Other

uint32_t Material::ComputeCRC() const
{
    uint32_t crc = CRC32Begin();
    const int32_t shaderID = m_Shader.GetInstanceID();
    AppendCRC(crc, &shaderID, 4);
    // Without a block an empty keyword set is used; the serialized text is not parsed for this.
    const ShaderKeywordSet keywords = m_SharedData != nullptr ? m_SharedData->keywords : ShaderKeywordSet();
    AppendCRC(crc, keywords.words, sizeof(keywords.words));
    for (const auto& entry : m_SavedProperties.m_TexEnvs)
    {
        const int32_t texture = entry.second.m_Texture.GetInstanceID();
        AppendCRC(crc, &entry.first.index, 4);
        AppendCRC(crc, &entry.second.m_Scale, 8);
        AppendCRC(crc, &entry.second.m_Offset, 8);
        AppendCRC(crc, &texture, 4);
    }
    for (const auto& entry : m_SavedProperties.m_Floats)
    {
        AppendCRC(crc, &entry.first.index, 4);
        AppendCRC(crc, &entry.second, 4);
    }
    for (const auto& entry : m_SavedProperties.m_Colors)
    {
        AppendCRC(crc, &entry.first.index, 4);
        AppendCRC(crc, &entry.second.r, 16);
    }
    return CRC32End(crc);
}

// Reports the shader and the saved textures, the same references MarkMaterialReferences marks. A
// new reference field has to be added to both.
void Material::CollectDependencies(GenerateIDFunctor& collector) const
{
    collector.GenerateInstanceID(m_Shader.GetInstanceID(), 0);
    for (const auto& entry : m_SavedProperties.m_TexEnvs)
        collector.GenerateInstanceID(entry.second.m_Texture.GetInstanceID(), 0);
}

void Material::SetOverrideTag(ShaderTagID tag, ShaderTagID value)
{
    UnshareMaterialData();
    auto& tags = Shared().overrideTags;
    // The list is kept sorted by tag with one entry per tag, so the search finds either the entry
    // or the place to insert it. With tags 3 and 9 present, setting 5 lands between them, and the
    // order holds without another sort.
    auto it = std::lower_bound(tags.begin(), tags.end(), tag, [](const std::pair<ShaderTagID, ShaderTagID>& p, ShaderTagID t) { return p.first < t; });
    const bool present = it != tags.end() && it->first == tag;
    // Zero or below means no override: an existing entry is removed, and removing an absent one
    // does nothing.
    if (value <= 0)
    {
        if (present)
            tags.erase(it);
        return;
    }
    if (present)
        it->second = value;
    else
        tags.insert(it, std::make_pair(tag, value));
}

ShaderTagID Material::GetOverrideTag(ShaderTagID tag) const
{
    if (m_SharedData == nullptr)
        return kShaderTagInvalid;
    for (const auto& pair : m_SharedData->overrideTags)
        if (pair.first == tag)
            return pair.second;
    return kShaderTagInvalid;
}

// Replaces a shader that is going away in the blocks of all loaded materials, so none of them
// keeps the raw pointer to it in its current block. The serialized m_Shader reference is left
// alone. Where no error shader is loaded the pointer becomes null, and EnsurePropertiesBuilt then
// builds again at the next use.
void Material::ResetShaderPointers(Shader* shader)
{
    Shader* error = Shader::GetLoadedErrorShader();
    // A dying error shader is replaced by nothing, not by itself.
    if (error == shader)
        error = nullptr;
    dynamic_array<Object*> materials(kMemTempAlloc);
    Object::FindObjectsOfType(Material::GetTypeStatic(), materials);
    for (Object* object : materials)
    {
        Material* material = static_cast<Material*>(object);
        if (material->m_SharedData == nullptr)
            continue;
        material->UnshareMaterialData();
        if (material->m_SharedData->shader == shader)
            material->m_SharedData->shader = error;
    }
}

// ---- Serialized form

template<class TransferFunction>
void Material::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kSerializeVersion);
    core::string objectName(NamedObject::GetName());
    transfer.Transfer(objectName, "m_Name");
    if (transfer.IsReading())
        NamedObject::SetName(objectName.c_str());
    // A stored material always lists its shader's properties.
    if (transfer.IsWriting() && (m_SharedData == nullptr || (m_SharedData->flags & SharedMaterialData::kPropertiesBuilt) == 0))
    {
        const Shader* shader = GetShader();
        if (shader != nullptr && shader->GetRuntimeShader() != nullptr)
            AddMissingSavedProperties(shader->GetRuntimeShader()->GetDefaultProperties());
    }
    transfer.Transfer(m_Shader, "m_Shader");
    if constexpr (!kIsRemap<TransferFunction>)
    {
        transfer.Transfer(m_ShaderKeywords, "m_ShaderKeywords");
        transfer.Transfer(m_LightmapFlags, "m_LightmapFlags");
        transfer.Transfer(m_EnableInstancingVariants, "m_EnableInstancingVariants");
        transfer.Transfer(m_DoubleSidedGI, "m_DoubleSidedGI");
        // Pads after the two bools so that the queue starts on an aligned offset. Writer and
        // readers share this code, so the padding always agrees.
        transfer.Align();
        transfer.Transfer(m_CustomRenderQueue, "m_CustomRenderQueue");

        // The override tags and disabled passes as texts; a field the data lacks keeps them.
        typedef serializedshader_detail::Pair<core::string> TextPair;
        dynamic_array<TextPair> tags(kMemTempAlloc);
        dynamic_array<core::string> disabled(kMemTempAlloc);
        // Filling the lists from the current state serves writing, and also reading: a field
        // missing from the data leaves its list untouched, and the block is then refilled with
        // what it had.
        if (m_SharedData != nullptr)
        {
            for (const auto& pair : m_SharedData->overrideTags)
                tags.push_back(TextPair{ GetShaderTagName(pair.first), GetShaderTagName(pair.second) });
            std::stable_sort(tags.begin(), tags.end(), [](const TextPair& a, const TextPair& b) { return serializedshader_detail::TextLess()(a.first, b.first); });
            for (ShaderTagID id : m_SharedData->disabledShaderPasses)
                disabled.push_back(GetShaderTagName(id));
        }
        transfer.TransferSTLStyleArray(tags, "stringTagMap", "map");
        transfer.Transfer(disabled, "disabledShaderPasses");
        if (transfer.IsReading())
        {
            // Gathers by text first to settle repeated names, before the texts are turned into
            // IDs. The keyword text read above is not parsed here; AwakeAfterLoad does that.
            std::map<core::string, core::string, serializedshader_detail::TextLess> texts;
            for (const TextPair& pair : tags)
                texts.emplace(pair.first, pair.second); // a repeated name keeps its first value
            Shared();
            UnshareMaterialData();
            SharedMaterialData& shared = Shared();
            shared.overrideTags.clear();
            for (const auto& pair : texts)
                shared.overrideTags.push_back(std::make_pair(GetShaderTagID(pair.first), GetShaderTagID(pair.second)));
            // The pairs arrive in text order, which need not be ID order: "A" with ID 9 and "B"
            // with ID 4 come in as 9, 4 and must become 4, 9. SetOverrideTag's binary search
            // depends on this. The stable sort also puts equal IDs side by side in their former
            // order, so unique keeps the first.
            std::stable_sort(shared.overrideTags.begin(), shared.overrideTags.end(),
                             [](const std::pair<ShaderTagID, ShaderTagID>& a, const std::pair<ShaderTagID, ShaderTagID>& b) { return a.first < b.first; });
            shared.overrideTags.erase(std::unique(shared.overrideTags.begin(), shared.overrideTags.end(),
                                                  [](const auto& a, const auto& b) { return a.first == b.first; }),
                                      shared.overrideTags.end());
            shared.disabledShaderPasses.clear();
            for (const core::string& name : disabled)
                shared.disabledShaderPasses.push_back(GetShaderTagID(name));
        }
    }
    transfer.Transfer(m_SavedProperties, "m_SavedProperties");
}

// One plain entry point per back end, each instantiating the Transfer template above with its own
// reader or writer type.
void Material::TransferSafeRead(transfer::SafeRead& t) { Transfer(t); }
void Material::TransferRemapPPtr(transfer::RemapPPtr& t) { Transfer(t); }
void Material::TransferStreamedWrite(transfer::StreamedWrite& t) { Transfer(t); }
void Material::TransferStreamedRead(transfer::StreamedRead& t) { Transfer(t); }
void Material::TransferTypeTree(transfer::TypeTree& t) { Transfer(t); }
void Material::TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) { Transfer(t); }

// ---- Registration

void SetProceduralMaterialCloner(ProceduralMaterialCloner cloner) { s_ProceduralCloner = cloner; }

// Forgets the cached materials without destroying them. After a new initialisation the getters and
// CreateBlankMaterial make fresh ones.
void CleanupMaterialStatics()
{
    s_DefaultMaterial = nullptr;
    s_StencilWriteMaterial = nullptr;
    s_BlankMaterial = nullptr;
}

namespace material_detail
{
// The unused-asset collection reads a material's shader and its saved textures, the only
// references it serializes, instead of walking its serialized data.
void MarkMaterialReferences(Object& object, GenericSlowGarbageCollector& collector)
{
    // The cast holds because the function is registered for Material's type alone. References are
    // marked by instance ID, without resolving them. A reference added to Transfer must be marked
    // here as well, or the collection could treat its target as unused.
    const Material& material = static_cast<const Material&>(object);
    MarkInstanceID(material.GetShaderInstanceID(), collector);
    for (const auto& entry : material.GetSavedProperties().m_TexEnvs)
        MarkInstanceID(entry.second.m_Texture.GetInstanceID(), collector);
}
} // namespace material_detail

void RegisterMaterialClass()
{
    ObjectClassOptions options;
    options.initializeClass = [] { RegisterUnusedAssetMarkFunction(Material::GetTypeStatic(), &material_detail::MarkMaterialReferences); };
    options.cleanupClass = &CleanupMaterialStatics;
    RegisterObjectClass<Material>("Material", Material::kClassID, options);
    // The blank material is made in this callback and not during registration, since building it
    // needs a shader to take defaults from.
    GetGlobalCallbacks().didInitializeEngineGraphics.Register(&CreateBlankMaterial);
}
