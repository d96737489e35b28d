// SplatMaterials: the materials one registered terrain draws with: up to eight splat pass
// materials (one per alphamap texture, four layers each; the first on the first-pass shader, the
// others on the add-pass shader) and the base-map material for distant patches, with every
// property they take from the terrain data's layers. The shaders come from the material template
// (custom material type) or the shader-name table of the terrain's material type, "Diffuse"
// standing in for any that is missing. Main thread.
#pragma once

#include "Runtime/Math/Color.h"
#include "Runtime/Objects/Object.h"

#include <cstdint>

class Material;
class Shader;
class TerrainData;

// The three shader names of a material type: first pass, add pass, base map.
struct SplatShaderNames
{
    const char* firstPass;
    const char* addPass;
    const char* baseMap;
};
// The table of a material type (0 standard, 1 legacy diffuse, 2 legacy specular, 3 custom);
// any other type uses the legacy diffuse row.
const SplatShaderNames& GetSplatShaderNames(int32_t materialType);

class SplatMaterials
{
public:
    static constexpr int kMaxPassMaterials = 8;

    SplatMaterials(PPtr<TerrainData> terrainData, PPtr<Material> materialTemplate, const SplatShaderNames& names, const Color32& legacySpecular,
                   float legacyShininess);
    ~SplatMaterials();
    SplatMaterials(const SplatMaterials&) = delete;
    SplatMaterials& operator=(const SplatMaterials&) = delete;

    void FindShaders();
    // Brings the materials up to the template, the data's layers and alphamaps.
    void Update();
    void SetTemplate(PPtr<Material> materialTemplate, const SplatShaderNames& names);
    void DestroyMaterials();

    PPtr<TerrainData> GetTerrainData() const { return m_TerrainData; }
    void SetTerrainData(PPtr<TerrainData> data) { m_TerrainData = data; }
    // The pass materials from the first on, up to the first empty slot.
    int32_t GetPassMaterials(Material* out[kMaxPassMaterials]) const;
    Material* GetPassMaterial(int index) const { return m_PassMaterials[index]; }
    Material* GetBaseMapMaterial() const { return m_BaseMapMaterial; }
    Shader* GetFirstPassShader() const { return m_FirstPassShader; }
    Shader* GetAddPassShader() const { return m_AddPassShader; }
    Shader* GetBaseMapShader() const { return m_BaseMapShader; }

private:
    void UpdatePassMaterials(Material* materialTemplate, bool changed);
    void UpdateBaseMapMaterial(Material* materialTemplate, bool changed);
    void ApplyLegacyColours(Material& material) const;

    PPtr<TerrainData> m_TerrainData;
    PPtr<Material> m_Template;
    int32_t m_CachedTemplateHash = -1;
    int32_t m_CachedTemplateShaderID = 0;
    SplatShaderNames m_Names;
    Color32 m_LegacySpecular;
    float m_LegacyShininess;
    Shader* m_BaseMapShader = nullptr;
    Shader* m_FirstPassShader = nullptr;
    Shader* m_AddPassShader = nullptr;
    Material* m_PassMaterials[kMaxPassMaterials] = {};
    Material* m_BaseMapMaterial = nullptr;
};
