/*
 * Builds and refreshes the materials a terrain is drawn with, from a template material or a row of
 * shader names plus the layers in the terrain's SplatDatabase. FindShaders settles three shaders,
 * and Update then creates, fills or destroys the materials that use them. Update compares the
 * template's shader ID and CRC with cached values to choose between rebuilding everything, copying
 * the template again, or only refreshing layer data. Pass materials are handled before the
 * base-map material, because the latter and the database's material requirements are derived from
 * the properties the pass materials expose.
 */
#include "Runtime/Terrain/SplatMaterials.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/ScriptMapper.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Shading/ShaderKeywords.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Textures/Texture2D.h"

namespace splatmaterials_detail
{
// Indexed by material type, so the row order matters. The strings are literals, so the pointers
// SplatMaterials copies stay valid for the whole run.
const SplatShaderNames kShaderNames[4] = {
    { "Nature/Terrain/Standard", "Hidden/TerrainEngine/Splatmap/Standard-AddPass", "Diffuse" },
    { "Nature/Terrain/Diffuse", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass", "Diffuse" },
    { "Nature/Terrain/Specular", "Hidden/TerrainEngine/Splatmap/Specular-AddPass", "Hidden/TerrainEngine/Splatmap/Specular-Base" },
    { "Nature/Terrain/Diffuse", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass", "Diffuse" },
};

// The shader properties the materials receive, resolved once.
struct PropertyNames
{
    FastPropertyName mainTex{ "_MainTex" }, control{ "_Control" }, specColor{ "_SpecColor" }, shininess{ "_Shininess" };
    FastPropertyName specularTex{ "_SpecularTex" }, metallicTex{ "_MetallicTex" };
    FastPropertyName splat[4] = { FastPropertyName("_Splat0"), FastPropertyName("_Splat1"), FastPropertyName("_Splat2"), FastPropertyName("_Splat3") };
    FastPropertyName normal[4] = { FastPropertyName("_Normal0"), FastPropertyName("_Normal1"), FastPropertyName("_Normal2"), FastPropertyName("_Normal3") };
    FastPropertyName specular[4] = { FastPropertyName("_Specular0"), FastPropertyName("_Specular1"), FastPropertyName("_Specular2"),
                                     FastPropertyName("_Specular3") };
    FastPropertyName metallic[4] = { FastPropertyName("_Metallic0"), FastPropertyName("_Metallic1"), FastPropertyName("_Metallic2"),
                                     FastPropertyName("_Metallic3") };
    FastPropertyName smoothness[4] = { FastPropertyName("_Smoothness0"), FastPropertyName("_Smoothness1"), FastPropertyName("_Smoothness2"),
                                       FastPropertyName("_Smoothness3") };
};
// A function-local static, so the names are resolved on the first call rather than during static
// initialisation.
const PropertyNames& Names()
{
    static const PropertyNames names;
    return names;
}

// Gives null both when there is no script mapper and when the mapper finds no such shader;
// FindShaders relies on this to go on to its next choice.
Shader* FindMappedShader(const char* name)
{
    ScriptMapper* mapper = GetScriptMapper();
    return mapper != nullptr ? mapper->FindShader(core::string(name)) : nullptr;
}

// Takes the pointer by reference so that the slot itself becomes null, which the update methods
// read as "create a material here".
void DestroySlot(Material*& material)
{
    if (material != nullptr)
        Object::DestroyAndFree(material);
    material = nullptr;
}

void SetTextureIfPresent(Material& material, FastPropertyName name, Texture* texture)
{
    if (material.HasProperty(name))
        material.SetTexture(name, texture);
}
} // namespace splatmaterials_detail

using namespace splatmaterials_detail;

const SplatShaderNames& GetSplatShaderNames(int32_t materialType)
{
    return kShaderNames[materialType >= 0 && materialType <= 3 ? materialType : 1];
}

// Only stores its arguments. Without a template, FindShaders has to run before the first Update:
// the template shader ID is then 0, equal to the initial cached ID, so Update does not look the
// shaders up itself.
SplatMaterials::SplatMaterials(PPtr<TerrainData> terrainData, PPtr<Material> materialTemplate, const SplatShaderNames& names,
                               const Color32& legacySpecular, float legacyShininess)
    : m_TerrainData(terrainData), m_Template(materialTemplate), m_Names(names), m_LegacySpecular(legacySpecular), m_LegacyShininess(legacyShininess)
{
}

SplatMaterials::~SplatMaterials() { DestroyMaterials(); }

// Destroys the owned materials but leaves the shader pointers, which are only looked up, not
// owned. The cached hash goes back to -1 so that the next Update counts as a change even without a
// template, whose hash is 0.
void SplatMaterials::DestroyMaterials()
{
    for (Material*& material : m_PassMaterials)
        DestroySlot(material);
    DestroySlot(m_BaseMapMaterial);
    m_CachedTemplateHash = -1;
    m_CachedTemplateShaderID = 0;
}

// Entries of out beyond the returned count are left untouched.
int32_t SplatMaterials::GetPassMaterials(Material* out[kMaxPassMaterials]) const
{
    int32_t count = 0;
    while (count < kMaxPassMaterials && m_PassMaterials[count] != nullptr)
    {
        out[count] = m_PassMaterials[count];
        ++count;
    }
    return count;
}

// Each shader is sought in order of preference: the template's shader or its declared dependency,
// then the name table, then "Diffuse". The first pass must be settled first, since the other two
// are read from its dependencies. A pointer can still be null afterwards if "Diffuse" is not found
// either.
void SplatMaterials::FindShaders()
{
    Material* materialTemplate = m_Template;
    m_FirstPassShader = materialTemplate != nullptr ? materialTemplate->GetShader() : nullptr;
    if (m_FirstPassShader == nullptr)
        m_FirstPassShader = FindMappedShader(m_Names.firstPass);
    m_AddPassShader = m_FirstPassShader != nullptr ? m_FirstPassShader->GetDependency("AddPassShader") : nullptr;
    m_BaseMapShader = m_FirstPassShader != nullptr ? m_FirstPassShader->GetDependency("BaseMapShader") : nullptr;
    if (m_AddPassShader == nullptr)
        m_AddPassShader = FindMappedShader(m_Names.addPass);
    if (m_BaseMapShader == nullptr)
        m_BaseMapShader = FindMappedShader(m_Names.baseMap);
    // One error is logged per call, however many of the three shaders needed the fallback.
    bool fellBack = false;
    for (Shader** shader : { &m_FirstPassShader, &m_AddPassShader, &m_BaseMapShader })
        if (*shader == nullptr)
        {
            *shader = FindMappedShader("Diffuse");
            fellBack = true;
        }
    if (fellBack)
        ErrorString("Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse shader in Graphics settings.");
}

void SplatMaterials::SetTemplate(PPtr<Material> materialTemplate, const SplatShaderNames& names)
{
    // Shader names are compared by address, not by text.
    if (materialTemplate == m_Template && names.firstPass == m_Names.firstPass && names.addPass == m_Names.addPass && names.baseMap == m_Names.baseMap)
        return;
    m_Template = materialTemplate;
    m_Names = names;
    DestroyMaterials();
    // Needed here because Update looks shaders up only when the template's shader ID differs from
    // the cached one, which DestroyMaterials has just set to 0; with no template both are 0.
    FindShaders();
    Update();
}

void SplatMaterials::Update()
{
    Material* materialTemplate = m_Template;
    const int32_t hash = materialTemplate != nullptr ? int32_t(materialTemplate->ComputeCRC()) : 0;
    const int32_t shaderID = materialTemplate != nullptr ? materialTemplate->GetShaderInstanceID() : 0;
    bool changed;
    // A different shader means the existing materials sit on the wrong one, so they are recreated.
    // Removing a template whose shader ID was nonzero also lands here, which discards the
    // properties copied from it. With the same shader, a different CRC only causes the properties
    // to be copied again.
    if (shaderID != m_CachedTemplateShaderID)
    {
        DestroyMaterials();
        FindShaders();
        changed = true;
    }
    else
        changed = hash != m_CachedTemplateHash;
    UpdatePassMaterials(materialTemplate, changed);
    UpdateBaseMapMaterial(materialTemplate, changed);
    if (TerrainData* data = m_TerrainData)
    {
        // One pass material with the property is enough, and index 0 stands for the group of four.
        bool smooth = false, metal = false;
        for (Material* material : m_PassMaterials)
            if (material != nullptr)
            {
                smooth = smooth || material->HasProperty(Names().smoothness[0]);
                metal = metal || material->HasProperty(Names().metallic[0]);
            }
        data->GetSplatDatabase().SetMaterialRequirements(metal, smooth);
    }
    // Stored last, because DestroyMaterials in the branch above resets both values.
    m_CachedTemplateHash = hash;
    m_CachedTemplateShaderID = shaderID;
}

// Used only without a template, so template values are not overwritten. The colour bytes are
// scaled to 0 to 1: 128 becomes about 0.502.
void SplatMaterials::ApplyLegacyColours(Material& material) const
{
    const PropertyNames& n = Names();
    if (material.HasProperty(n.specColor))
        material.SetColor(n.specColor, ColorRGBA(m_LegacySpecular.r / 255.0f, m_LegacySpecular.g / 255.0f, m_LegacySpecular.b / 255.0f,
                                                 m_LegacySpecular.a / 255.0f));
    if (material.HasProperty(n.shininess))
        material.SetFloat(n.shininess, m_LegacyShininess);
}

void SplatMaterials::UpdatePassMaterials(Material* materialTemplate, bool changed)
{
    const PropertyNames& n = Names();
    TerrainData* data = m_TerrainData;
    const size_t alphamaps = data != nullptr ? data->GetSplatDatabase().GetAlphaTextures().size() : 0;
    // At least one pass exists even without alphamaps or terrain data. Three alphamaps fill slots
    // 0 to 2 and empty slots 3 to 7; alphamaps beyond the eighth get no material.
    const int32_t count = int32_t(std::max<size_t>(1, alphamaps));
    static const int32_t normalMapKeyword = ShaderKeywordRegistry::FindOrAdd("_TERRAIN_NORMAL_MAP");
    for (int32_t i = 0; i < kMaxPassMaterials; ++i)
    {
        Material*& slot = m_PassMaterials[i];
        if (i >= count)
        {
            DestroySlot(slot);
            continue;
        }
        bool created = false;
        if (slot == nullptr)
        {
            slot = Material::CreateMaterial(i == 0 ? m_FirstPassShader : m_AddPassShader, kHideAndDontSave);
            if (slot == nullptr)
                continue;
            // Offsets the queue by the slot index so that passes sort in slot order: with a shader
            // queue of 2000, slot 2 gets 2002.
            slot->SetCustomRenderQueue(slot->GetActualRenderQueue() + i);
            created = true;
        }
        Material& material = *slot;
        if (materialTemplate != nullptr && (created || changed))
        {
            // The queue is kept across the copy so the slot's offset survives. The copy comes
            // before the layer properties are set, so that the layers' values win over the
            // template's.
            const int32_t queue = material.GetCustomRenderQueue();
            material.CopyPropertiesFromMaterial(*materialTemplate);
            material.SetCustomRenderQueue(queue);
        }
        if (data != nullptr)
        {
            SplatDatabase& splats = data->GetSplatDatabase();
            if (material.HasProperty(n.mainTex))
                material.SetTexture(n.mainTex, splats.GetBasemap());
            if (material.HasProperty(n.control))
                material.SetTexture(n.control, size_t(i) < splats.GetAlphaTextures().size() ? static_cast<Texture2D*>(splats.GetAlphaTextures()[i]) : nullptr);
            ShaderKeywordSet keywords = material.GetShaderKeywords();
            // Cleared first and enabled again if one of this pass's layers has a normal map;
            // otherwise the keyword would stay on after the last normal map was removed.
            keywords.Disable(normalMapKeyword);
            const Vector3f size = data->GetHeightmap().GetSize();
            const dynamic_array<SplatPrototype>& layers = splats.GetSplatPrototypes();
            for (int32_t j = 0; j < 4; ++j)
            {
                // Pass 2 with j = 1 takes layer 9, matching the green channel of alphamap 2.
                const size_t k = size_t(4 * i + j);
                if (k < layers.size())
                {
                    const SplatPrototype& layer = layers[k];
                    Texture2D* texture = layer.texture;
                    if (material.HasProperty(n.splat[j]))
                    {
                        material.SetTexture(n.splat[j], texture);
                        // Tile sizes are in terrain units, and tileSize.y runs along the terrain's
                        // z axis. A terrain 600 wide with tiles of 15 repeats the texture 40
                        // times, and an offset of 3 becomes 0.2 of a tile.
                        material.SetTextureScaleAndOffset(n.splat[j], Vector2f(size.x / layer.tileSize.x, size.z / layer.tileSize.y),
                                                          Vector2f(layer.tileOffset.x / layer.tileSize.x, layer.tileOffset.y / layer.tileSize.y));
                    }
                    Texture2D* normalMap = layer.normalMap;
                    SetTextureIfPresent(material, n.normal[j], normalMap);
                    if (normalMap != nullptr)
                        keywords.Enable(normalMapKeyword);
                    const Vector4f& v = layer.specularMetallic;
                    if (material.HasProperty(n.specular[j]))
                        material.SetColor(n.specular[j], ColorRGBA(v.x, v.y, v.z, 0.0f));
                    if (material.HasProperty(n.metallic[j]))
                        material.SetFloat(n.metallic[j], v.w);
                    // A texture whose format has an alpha channel replaces the layer's smoothness
                    // with 1; a layer value of 0.3 takes effect only with an alpha-less texture or
                    // none.
                    if (material.HasProperty(n.smoothness[j]))
                        material.SetFloat(n.smoothness[j], texture != nullptr && HasAlphaTextureFormat(TextureFormat(texture->GetTextureFormat()))
                                                               ? 1.0f
                                                               : layer.smoothness);
                }
                else
                {
                    // Materials are reused between updates, so unused positions are cleared or a
                    // removed layer would stay bound. With five layers, pass 1 fills position 0
                    // and clears 1 to 3.
                    SetTextureIfPresent(material, n.splat[j], nullptr);
                    SetTextureIfPresent(material, n.normal[j], nullptr);
                    if (material.HasProperty(n.specular[j]))
                        material.SetColor(n.specular[j], ColorRGBA(0, 0, 0, 0));
                    if (material.HasProperty(n.metallic[j]))
                        material.SetFloat(n.metallic[j], 0.0f);
                }
            }
            material.SetShaderKeywords(keywords);
        }
        else
        {
            SetTextureIfPresent(material, n.mainTex, nullptr);
            SetTextureIfPresent(material, n.control, nullptr);
            for (int32_t j = 0; j < 4; ++j)
            {
                SetTextureIfPresent(material, n.splat[j], nullptr);
                SetTextureIfPresent(material, n.normal[j], nullptr);
            }
        }
        if (materialTemplate == nullptr)
            ApplyLegacyColours(material);
    }
}

void SplatMaterials::UpdateBaseMapMaterial(Material* materialTemplate, bool changed)
{
    const PropertyNames& n = Names();
    TerrainData* data = m_TerrainData;
    if (data == nullptr || m_BaseMapShader == nullptr)
    {
        DestroySlot(m_BaseMapMaterial);
        return;
    }
    if (m_BaseMapMaterial == nullptr)
    {
        m_BaseMapMaterial = Material::CreateMaterial(m_BaseMapShader, kHideAndDontSave);
        if (m_BaseMapMaterial == nullptr)
            return;
        // A new material must receive the template's properties even when the template itself has
        // not changed.
        changed = true;
    }
    Material& material = *m_BaseMapMaterial;
    // Reads the current pass materials, so UpdatePassMaterials has to run first. If none has the
    // first metallic property, the generated texture is bound as the specular one.
    bool metallic = false;
    for (Material* pass : m_PassMaterials)
        metallic = metallic || (pass != nullptr && pass->HasProperty(n.metallic[0]));
    const FastPropertyName textureName = metallic ? n.metallicTex : n.specularTex;
    if (materialTemplate != nullptr && changed)
    {
        material.CopyPropertiesFromMaterial(*materialTemplate);
        // The two textures set below need entries in the saved properties.
        for (FastPropertyName name : { n.mainTex, textureName })
            material.GetSavedProperties().m_TexEnvs.emplace(name, OrvexTexEnv());
    }
    SplatDatabase& splats = data->GetSplatDatabase();
    material.SetTexture(n.mainTex, splats.GetBasemap());
    Texture2D* metallicSpecular = splats.GetMetallicSpecularTexture();
    // A texture object without an instance ID is bound as null, in line with what GetBasemap
    // returns for the base map.
    material.SetTexture(textureName, metallicSpecular != nullptr && metallicSpecular->GetInstanceID() != 0 ? metallicSpecular : nullptr);
    if (materialTemplate == nullptr)
        ApplyLegacyColours(material);
}
