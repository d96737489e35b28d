/*
 * Answers shader lookups by name from a table of shader references that is stored with the
 * project. The sorted array m_Shaders is the stored form, and m_NameToShader is an index derived
 * from it, so Rebuild has to run after a read or an insertion. FindShader tries the exact name
 * first and falls back to the legacy table when that gives nothing. The index holds instance IDs
 * instead of pointers, so a lookup resolves them each time and passes over those that no longer
 * give an object.
 */
#include "Runtime/Shading/ScriptMapper.h"

#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shading/Shader.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

ORVEX_DEFINE_OBJECT_CLASS(ScriptMapper)

namespace scriptmapper_detail
{
// Both pointers refer to string literals, so a name taken from a row stays valid for the whole
// run.
struct LegacyName
{
    const char* oldName;
    const char* currentName;
};
// Joins adjacent literals, so the argument must itself be a string literal: "Decal" becomes {
// "Decal", "Legacy Shaders/Decal" }.
#define ORVEX_LEGACY_SHADER(name) { name, "Legacy Shaders/" name }
// A leading space is part of the old name: " Diffuse" and "Diffuse" are two rows that lead to the
// same current name. Rows written out in full are those whose current name is not just the old one
// with the prefix.
const LegacyName kLegacyNames[] = {
    ORVEX_LEGACY_SHADER("Diffuse"),
    ORVEX_LEGACY_SHADER("Bumped Specular"),
    ORVEX_LEGACY_SHADER("Bumped Diffuse"),
    ORVEX_LEGACY_SHADER("VertexLit"),
    ORVEX_LEGACY_SHADER("Parallax Specular"),
    ORVEX_LEGACY_SHADER("Parallax Diffuse"),
    ORVEX_LEGACY_SHADER("Specular"),
    ORVEX_LEGACY_SHADER("Diffuse Detail"),
    ORVEX_LEGACY_SHADER("Decal"),
    ORVEX_LEGACY_SHADER("Reflective/Bumped Diffuse"),
    ORVEX_LEGACY_SHADER("Reflective/VertexLit"),
    ORVEX_LEGACY_SHADER("Reflective/Parallax Specular"),
    ORVEX_LEGACY_SHADER("Reflective/Parallax Diffuse"),
    ORVEX_LEGACY_SHADER("Reflective/Specular"),
    ORVEX_LEGACY_SHADER("Reflective/Diffuse"),
    ORVEX_LEGACY_SHADER("Reflective/Bumped VertexLit"),
    ORVEX_LEGACY_SHADER("Reflective/Bumped Specular"),
    ORVEX_LEGACY_SHADER("Reflective/Bumped Unlit"),
    ORVEX_LEGACY_SHADER("Self-Illumin/Bumped Diffuse"),
    ORVEX_LEGACY_SHADER("Self-Illumin/Parallax Specular"),
    ORVEX_LEGACY_SHADER("Self-Illumin/Parallax Diffuse"),
    ORVEX_LEGACY_SHADER("Self-Illumin/Specular"),
    ORVEX_LEGACY_SHADER("Self-Illumin/Diffuse"),
    ORVEX_LEGACY_SHADER("Self-Illumin/Bumped Specular"),
    ORVEX_LEGACY_SHADER("Self-Illumin/VertexLit"),
    ORVEX_LEGACY_SHADER("Transparent/Bumped Diffuse"),
    ORVEX_LEGACY_SHADER("Transparent/VertexLit"),
    ORVEX_LEGACY_SHADER("Transparent/Parallax Specular"),
    ORVEX_LEGACY_SHADER("Transparent/Parallax Diffuse"),
    ORVEX_LEGACY_SHADER("Transparent/Specular"),
    ORVEX_LEGACY_SHADER("Transparent/Diffuse"),
    ORVEX_LEGACY_SHADER("Transparent/Bumped Specular"),
    ORVEX_LEGACY_SHADER("Transparent/Cutout/VertexLit"),
    ORVEX_LEGACY_SHADER("Transparent/Cutout/Soft Edge Unlit"),
    ORVEX_LEGACY_SHADER("Transparent/Cutout/Specular"),
    ORVEX_LEGACY_SHADER("Transparent/Cutout/Diffuse"),
    ORVEX_LEGACY_SHADER("Transparent/Cutout/Bumped Specular"),
    ORVEX_LEGACY_SHADER("Transparent/Cutout/Bumped Diffuse"),
    ORVEX_LEGACY_SHADER("Lightmapped/VertexLit"),
    ORVEX_LEGACY_SHADER("Lightmapped/Diffuse"),
    ORVEX_LEGACY_SHADER("Lightmapped/Specular"),
    ORVEX_LEGACY_SHADER("Lightmapped/Bumped Diffuse"),
    ORVEX_LEGACY_SHADER("Lightmapped/Bumped Specular"),
    ORVEX_LEGACY_SHADER("Diffuse Fast"),
    { "RenderFX/Skybox Cubed", "Skybox/Cubemap" },
    { "RenderFX/Skybox", "Skybox/6 Sided" },
    { " VertexLit", "Legacy Shaders/VertexLit" },
    { " Diffuse", "Legacy Shaders/Diffuse" },
    { " Glossy", "Legacy Shaders/Specular" },
    { " Bumped", "Legacy Shaders/Bumped Diffuse" },
    { " BumpedSpecular", "Legacy Shaders/Bumped Specular" },
    { "ParallaxBump/Diffuse", "Legacy Shaders/Parallax Diffuse" },
    { "ParallaxBump/Specular", "Legacy Shaders/Parallax Specular" },
    { "Alpha/VertexLit", "Legacy Shaders/Transparent/VertexLit" },
    { "Alpha/Diffuse", "Legacy Shaders/Transparent/Diffuse" },
    { "Alpha/Glossy", "Legacy Shaders/Transparent/Specular" },
    { "Alpha/Bumped", "Legacy Shaders/Transparent/Bumped Diffuse" },
    { "Alpha/BumpedSpecular", "Legacy Shaders/Transparent/Bumped Specular" },
    { "ParallaxBump/AlphaDiffuse", "Legacy Shaders/Transparent/Parallax Diffuse" },
    { "ParallaxBump/AlphaSpecular", "Legacy Shaders/Transparent/Parallax Specular" },
    { "Reflective/Glossy", "Legacy Shaders/Reflective/Specular" },
    { "Reflective/Bumped", "Legacy Shaders/Reflective/Bumped Diffuse" },
    { "Reflective/BumpedSpecular", "Legacy Shaders/Reflective/Bumped Specular" },
    { "ParallaxBump/ReflectDiffuse", "Legacy Shaders/Reflective/Parallax Diffuse" },
    { "ParallaxBump/ReflectSpecular", "Legacy Shaders/Reflective/Parallax Specular" },
    { "Lightmapped/Glossy", "Legacy Shaders/Lightmapped/Specular" },
    { "Lightmapped/Bumped", "Legacy Shaders/Lightmapped/Bumped Diffuse" },
    { "Lightmapped/BumpedSpecular", "Legacy Shaders/Lightmapped/Bumped Specular" },
    { "Self-Illumin/Glossy", "Legacy Shaders/Self-Illumin/Specular" },
    { "Self-Illumin/Bumped", "Legacy Shaders/Self-Illumin/Bumped Diffuse" },
    { "Self-Illumin/BumpedSpecular", "Legacy Shaders/Self-Illumin/Bumped Specular" },
    { "ParallaxBump/IlluminDiffuse", "Legacy Shaders/Self-Illumin/Parallax Diffuse" },
    { "ParallaxBump/IlluminSpecular", "Legacy Shaders/Self-Illumin/Parallax Specular" },
    { " DiffuseDetail", "Legacy Shaders/Diffuse Detail" },
    { " Diffuse (fast)", "Legacy Shaders/Diffuse Fast" },
    { " Decal", "Legacy Shaders/Decal" },
    { "Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass", "Nature/Terrain/Diffuse" },
    { "Hidden/TerrainEngine/Splatmap/Lightmap-AddPass", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass" },
};
#undef ORVEX_LEGACY_SHADER
// Adding or removing a row must change this count too; otherwise the build stops here.
static_assert(sizeof(kLegacyNames) / sizeof(kLegacyNames[0]) == 78, "the legacy table has 78 rows");
} // namespace scriptmapper_detail

// Scans the rows in order with a case-sensitive comparison, so name must not be null. One step is
// enough, because no current name is also an old name: " Glossy" gives "Legacy Shaders/Specular",
// and asking again with that result gives null.
const char* GetReplacementShaderName(const char* name)
{
    for (const scriptmapper_detail::LegacyName& row : scriptmapper_detail::kLegacyNames)
        if (std::strcmp(row.oldName, name) == 0)
            return row.currentName;
    return nullptr;
}

template<class TransferFunction>
void NameToObjectMap::Transfer(TransferFunction& transfer)
{
    // The remapping back end gets the array alone; the clearing, the map layout and the sorting
    // belong to the other back ends.
    if constexpr (std::is_same_v<TransferFunction, transfer::RemapPPtr>)
        transfer.Transfer(m_ObjectToName, "m_ObjectToName");
    else
    {
        // Starts a read from an empty array, so entries of an earlier load cannot mix with the new
        // ones.
        if (transfer.IsReading())
            m_ObjectToName.clear();
        transfer.TransferSTLStyleArray(m_ObjectToName, "m_ObjectToName", "map");
        // AddShader searches this array by bisection, so data in another order must be sorted
        // before use. The sort has to be stable for the first name to survive: references 5 "A", 3
        // "B", 5 "C" become 3 "B", 5 "A", 5 "C", and then 3 "B", 5 "A".
        if (transfer.IsReading())
        {
            // Ordered by reference; a reference read twice keeps its first name.
            std::stable_sort(m_ObjectToName.begin(), m_ObjectToName.end(), [](const Entry& a, const Entry& b) { return a.first < b.first; });
            // std::unique drops only neighbouring duplicates, so it has to follow the sort.
            m_ObjectToName.erase(std::unique(m_ObjectToName.begin(), m_ObjectToName.end(), [](const Entry& a, const Entry& b) { return a.first == b.first; }),
                                 m_ObjectToName.end());
        }
    }
}

ScriptMapper::ScriptMapper(MemLabelIdentifier label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

ScriptMapper::~ScriptMapper() = default;

template<class TransferFunction>
void ScriptMapper::Transfer(TransferFunction& transfer)
{
    // Flag 0x2 leaves the map out unless the shaders are preloaded (as the object holds it).
    const bool withShaders = (transfer.GetFlags() & 0x2u) == 0 || m_PreloadShaders;
    // The choice is made before m_PreloadShaders is transferred below, so it rests on the value
    // the object had on entry. With flag 0x2 set and the default of false, the map is skipped.
    if (withShaders)
    {
        transfer.Transfer(m_Shaders, "m_Shaders");
        // The name index is not transferred; without this step lookups would still answer from the
        // earlier contents.
        if (transfer.IsReading())
            Rebuild();
    }
    // A bool holds no object reference, so the remapping back end has nothing to do with it.
    if constexpr (!std::is_same_v<TransferFunction, transfer::RemapPPtr>)
        transfer.Transfer(m_PreloadShaders, "m_PreloadShaders");
}

// Virtual functions cannot be templates, so each override names one back end and instantiates the
// shared Transfer for it in this source file.
void ScriptMapper::TransferSafeRead(transfer::SafeRead& t) { Transfer(t); }
void ScriptMapper::TransferRemapPPtr(transfer::RemapPPtr& t) { Transfer(t); }
void ScriptMapper::TransferStreamedWrite(transfer::StreamedWrite& t) { Transfer(t); }
void ScriptMapper::TransferStreamedRead(transfer::StreamedRead& t) { Transfer(t); }
void ScriptMapper::TransferTypeTree(transfer::TypeTree& t) { Transfer(t); }
void ScriptMapper::TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) { Transfer(t); }

// Entries with the same name are all kept, and std::multimap keeps equal keys in insertion order,
// which here is the order of m_ObjectToName. FindShaderInMap depends on that order.
void ScriptMapper::Rebuild()
{
    m_NameToShader.clear();
    for (const NameToObjectMap::Entry& entry : m_Shaders.m_ObjectToName)
        m_NameToShader.emplace(entry.second, entry.first.GetInstanceID());
}

// Inserts at the position that keeps the array sorted: with references 3 and 7 present, 5 goes
// before 7. A shader already present keeps its first name and the new one is ignored. Each
// insertion rebuilds the whole index, so adding many shaders costs time for every entry already
// held.
void ScriptMapper::AddShader(Shader* shader, const core::string& name)
{
    const PPtr<Shader> reference(shader);
    auto it = std::lower_bound(m_Shaders.m_ObjectToName.begin(), m_Shaders.m_ObjectToName.end(), reference,
                               [](const NameToObjectMap::Entry& e, const PPtr<Shader>& r) { return e.first < r; });
    if (it != m_Shaders.m_ObjectToName.end() && it->first == reference)
        return;
    NameToObjectMap::Entry entry;
    entry.first = reference;
    entry.second = name;
    m_Shaders.m_ObjectToName.insert(it, entry);
    Rebuild();
}

// Among live shaders of the same name the last one wins, except that a hidden one cannot displace
// an earlier result. With a visible, a second visible and a hidden shader in that order, the
// second is returned; a hidden shader that comes first is returned if no visible one follows.
Shader* ScriptMapper::FindShaderInMap(const core::string& name) const
{
    Shader* result = nullptr;
    const auto range = m_NameToShader.equal_range(name);
    for (auto it = range.first; it != range.second; ++it)
    {
        Shader* shader = PPtr<Shader>::Dereference(it->second);
        // The ID may belong to a shader that is not available now; the search goes on to the next
        // of that name.
        if (shader == nullptr)
            continue;
        // A hidden shader made at run time never replaces one found before it.
        if (result != nullptr && shader->TestHideFlag(kHideAndDontSave))
            continue;
        result = shader;
    }
    return result;
}

// A shader in the map under the requested name takes precedence over the legacy table. If
// "Diffuse" is absent, "Legacy Shaders/Diffuse" is tried once, and null is returned if that is
// absent too.
Shader* ScriptMapper::FindShader(const core::string& name) const
{
    if (Shader* found = FindShaderInMap(name))
        return found;
    const char* current = GetReplacementShaderName(name.c_str());
    return current != nullptr ? FindShaderInMap(core::string(current)) : nullptr;
}

// Reads the manager slot on each call and keeps no pointer of its own.
ScriptMapper* GetScriptMapper() { return dynamic_pptr_cast<ScriptMapper>(GetGameManager(kScriptMapperSlot)); }

void RegisterScriptMapperClass() { RegisterObjectClass<ScriptMapper>("ScriptMapper", ScriptMapper::kClassID); }
