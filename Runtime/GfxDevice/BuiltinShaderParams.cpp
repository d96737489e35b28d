/*
 * Maps shader parameter names to fixed slots in the value block, and slots back to names. Constant
 * name arrays, in which a name's position is its index, are merged with alias and array names into
 * sorted tables that lookups search by halving. Get builds the tables on the first lookup under
 * s_Mutex and publishes them through s_Tables, so later lookups read them without a lock.
 * CleanupBuiltinParamNames takes them down, after which the next lookup builds them again. Going
 * from index to name needs no tables, but the array sizes are stored in them.
 */
#include "Runtime/GfxDevice/BuiltinShaderParams.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

BuiltinShaderParamValues::BuiltinShaderParamValues()
{
    // Matrices start as all zeros, not as identity.
    std::memset(vectors, 0, sizeof(vectors));
    std::memset(matrices, 0, sizeof(matrices));
    // Slots 8 to 15 start as (1, 0, 0, 0), since the memset has already zeroed the other three
    // components.
    for (int i = 0; i < 8; ++i)
        vectors[kBuiltinVectorLightPosition0 + i][0] = 1.0f;
    vectors[kBuiltinVectorStereoScaleOffset][0] = 1.0f;
    vectors[kBuiltinVectorStereoScaleOffset][1] = 1.0f;
    for (BuiltinTextureEntry& t : textures)
        t = BuiltinTextureEntry{ 0, 0, 1, 0, -1 };
}

namespace builtinparams_detail
{
// The array position is the index a lookup returns. Some names are also in kMatrixNames under
// another index: orvex_MatrixV is 2 for a per-draw lookup but 1 for a matrix lookup.
const char* const kPerDrawNames[kBuiltinPerDrawMatrixCount] = {
    "orvex_ObjectToWorld", "orvex_WorldToObject", "orvex_MatrixV", "orvex_MatrixInvV", "glstate_matrix_projection", "orvex_MatrixVP",
};

// The order is tied to the kBuiltinVector constants and to the literal indices in the alias
// tables: orvex_LightPosition0 stands ninth and is slot 8, _Time is slot 73. A name inserted in
// the middle shifts every later slot. The declared length rejects an extra name at compile time,
// but a missing one leaves a null pointer that Sort would pass to strcmp.
const char* const kVectorNames[kBuiltinVectorCount] = {
    "orvex_LightColor0", "orvex_LightColor1", "orvex_LightColor2", "orvex_LightColor3", "orvex_LightColor4", "orvex_LightColor5",
    "orvex_LightColor6", "orvex_LightColor7", "orvex_LightPosition0", "orvex_LightPosition1", "orvex_LightPosition2",
    "orvex_LightPosition3", "orvex_LightPosition4", "orvex_LightPosition5", "orvex_LightPosition6", "orvex_LightPosition7",
    "orvex_SpotDirection0", "orvex_SpotDirection1", "orvex_SpotDirection2", "orvex_SpotDirection3", "orvex_SpotDirection4",
    "orvex_SpotDirection5", "orvex_SpotDirection6", "orvex_SpotDirection7", "orvex_LightAtten0", "orvex_LightAtten1",
    "orvex_LightAtten2", "orvex_LightAtten3", "orvex_LightAtten4", "orvex_LightAtten5", "orvex_LightAtten6", "orvex_LightAtten7",
    "orvex_VertexLightParams", "glstate_lightmodel_ambient", "_WorldSpaceLightPos0", "_LightColor0", "_WorldSpaceCameraPos",
    "orvex_WorldTransformParams", "_ProjectionParams", "_ScreenParams", "_ZBufferParams", "orvex_OrthoParams", "_LightPositionRange",
    "orvex_Ambient", "orvex_LightmapFade", "orvex_OcclusionMaskSelector", "orvex_ProbesOcclusion", "_ShadowOffsets0",
    "_ShadowOffsets1", "_ShadowOffsets2", "_ShadowOffsets3", "_LightShadowData", "orvex_LightShadowBias", "_LightSplitsNear",
    "_LightSplitsFar", "orvex_ShadowSplitSpheres0", "orvex_ShadowSplitSpheres1", "orvex_ShadowSplitSpheres2",
    "orvex_ShadowSplitSpheres3", "orvex_ShadowSplitSqRadii", "orvex_ShadowCascadeScales", "orvex_ShadowFadeCenterAndType",
    "orvex_ShadowColor", "orvex_LODFade", "orvex_LightmapST", "orvex_DynamicLightmapST", "orvex_SHAr", "orvex_SHAg", "orvex_SHAb",
    "orvex_SHBr", "orvex_SHBg", "orvex_SHBb", "orvex_SHC", "_Time", "_SinTime", "_CosTime", "_PiTime", "orvex_DeltaTime",
    "orvex_4LightPosX0", "orvex_4LightPosY0", "orvex_4LightPosZ0", "orvex_4LightAtten0", "orvex_FogStart", "orvex_FogEnd",
    "orvex_FogDensity", "orvex_FogColor", "orvex_FogParams", "orvex_CameraWorldClipPlanes0", "orvex_CameraWorldClipPlanes1",
    "orvex_CameraWorldClipPlanes2", "orvex_CameraWorldClipPlanes3", "orvex_CameraWorldClipPlanes4", "orvex_CameraWorldClipPlanes5",
    "orvex_AmbientSky", "orvex_AmbientEquator", "orvex_AmbientGround", "orvex_IndirectSpecColor", "orvex_SpecCube0_HDR",
    "orvex_SpecCube0_BoxMax", "orvex_SpecCube0_BoxMin", "orvex_SpecCube0_ProbePosition", "orvex_SpecCube1_HDR",
    "orvex_SpecCube1_BoxMax", "orvex_SpecCube1_BoxMin", "orvex_SpecCube1_ProbePosition", "orvex_BillboardNormal",
    "orvex_BillboardTangent", "orvex_BillboardCameraParams", "orvex_ProbeVolumeMin", "orvex_ProbeVolumeSizeInv",
    "orvex_ProbeVolumeParams", "orvex_StereoEyeIndex", "orvex_StereoScaleOffset", "orvex LightIndicesOffsetAndCount",
};

const char* const kMatrixNames[kBuiltinMatrixCount] = {
    "glstate_matrix_projection", "orvex_MatrixV", "orvex_MatrixInvV", "orvex_MatrixVP", "orvex_WorldToCamera", "orvex_CameraToWorld",
    "orvex_WorldToShadow0", "orvex_WorldToShadow1", "orvex_WorldToShadow2", "orvex_WorldToShadow3", "orvex_LightmapMatrix",
    "orvex_Projector", "orvex_ProjectorDistance", "orvex_ProjectorClip", "orvex_GUIClipTextureMatrix", "orvex_WorldToLight",
    "orvex_CameraProjection", "orvex_CameraInvProjection", "orvex_ProbeVolumeWorldToObject",
};

// Spelling variants such as gray and grey are separate entries, 3 and 4, each with its own slot.
const char* const kTextureNames[kBuiltinTextureCount] = {
    "white", "black", "red", "gray", "grey", "grayscaleRamp", "greyscaleRamp", "bump", "blackCube", "lightmap", "orvex_Lightmap",
    "orvex_LightmapInd", "orvex_ShadowMask", "orvex_DynamicLightmap", "orvex_DynamicDirectionality", "orvex_DynamicNormal",
    "_DitherMaskLOD", "_DitherMaskLOD2D", "orvex_RandomRotation16", "orvex_NHxRoughness", "orvex_SpecCube0", "orvex_SpecCube1",
    "orvex_ProbeVolumeSH",
};

struct NamePair
{
    const char* name;
    int index;
};
// A name that stands for arraySize consecutive slots starting at index.
struct AliasArray
{
    const char* name;
    int index;
    int arraySize;
};

const NamePair kPerDrawAliases[] = { { "_Object2World", 0 }, { "_World2Object", 1 } };
// Second names for slots that already have one in kVectorNames. The indices are literals, so they
// have to be changed by hand if that array's order changes.
const NamePair kVectorAliases[] = {
    { "glstate_light0_diffuse", 0 },       { "glstate_light1_diffuse", 1 },       { "glstate_light2_diffuse", 2 },
    { "glstate_light3_diffuse", 3 },       { "glstate_light0_position", 8 },      { "glstate_light1_position", 9 },
    { "glstate_light2_position", 10 },     { "glstate_light3_position", 11 },     { "glstate_light0_attenuation", 24 },
    { "glstate_light1_attenuation", 25 },  { "glstate_light2_attenuation", 26 },  { "glstate_light3_attenuation", 27 },
    { "glstate_light0_spotDirection", 16 }, { "glstate_light1_spotDirection", 17 }, { "glstate_light2_spotDirection", 18 },
    { "glstate_light3_spotDirection", 19 },
};
// The name without a number addresses the array from its first element: _ShadowOffsets covers
// slots 47 to 50, the same ones as _ShadowOffsets0 to _ShadowOffsets3.
const AliasArray kVectorArrays[] = {
    { "orvex_LightColor", 0, 8 },        { "orvex_LightPosition", 8, 8 },       { "orvex_SpotDirection", 16, 8 },
    { "orvex_LightAtten", 24, 8 },       { "_ShadowOffsets", 47, 4 },           { "orvex_ShadowSplitSpheres", 55, 4 },
    { "orvex_CameraWorldClipPlanes", 87, 6 },
};
const NamePair kMatrixAliases[] = {
    { "_World2Shadow", 6 },        { "_World2Shadow0", 6 },       { "_World2Shadow1", 7 },          { "_World2Shadow2", 8 },
    { "_World2Shadow3", 9 },       { "orvex_World2Shadow", 6 },   { "orvex_World2Shadow0", 6 },     { "orvex_World2Shadow1", 7 },
    { "orvex_World2Shadow2", 8 },  { "orvex_World2Shadow3", 9 },  { "_WorldToCamera", 4 },          { "_CameraToWorld", 5 },
    { "_GUIClipTextureMatrix", 14 }, { "_LightMatrix0", 15 },     { "_Projector", 11 },             { "_ProjectorDistance", 12 },
    { "_ProjectorClip", 13 },
};
const AliasArray kMatrixArrays[] = { { "orvex_WorldToShadow", 6, 4 } };

// One searchable name list. The names point to string literals and are not owned. arraySizes is
// indexed by parameter index, not by position in sorted, so sorting does not disturb it; the
// per-draw and texture tables leave it empty.
struct Table
{
    std::vector<NamePair> sorted;
    std::vector<uint16_t> arraySizes;

    void Add(const char* name, int index) { sorted.push_back(NamePair{ name, index }); }
    void Sort()
    {
        // Uses the same comparison as Find; with another order the binary search would miss names.
        // The sort is not stable, so a name added with two indices could resolve to either.
        std::sort(sorted.begin(), sorted.end(), [](const NamePair& a, const NamePair& b) { return std::strcmp(a.name, b.name) < 0; });
    }
    bool Find(const char* name, int* index) const
    {
        auto it = std::lower_bound(sorted.begin(), sorted.end(), name,
                                   [](const NamePair& p, const char* n) { return std::strcmp(p.name, n) < 0; });
        // lower_bound gives the first name not less than the one sought, which may be a different
        // name or the end. On a miss *index is left untouched.
        if (it == sorted.end() || std::strcmp(it->name, name) != 0)
            return false;
        *index = it->index;
        return true;
    }
};

struct Tables
{
    Table perDraw, vectors, matrices, textures;
};

std::mutex s_Mutex;
// Read without the mutex by lookups on any thread once built.
std::atomic<Tables*> s_Tables{ nullptr };

// Must be called without s_Mutex held, because InitBuiltinParamNames locks it and it is not
// recursive. The reference lasts until CleanupBuiltinParamNames deletes the tables.
const Tables& Get()
{
    // One load: a second one could see the tables freed by the engine's clean-up in between.
    Tables* tables = s_Tables.load(std::memory_order_acquire);
    if (tables == nullptr)
    {
        InitBuiltinParamNames();
        tables = s_Tables.load(std::memory_order_acquire);
    }
    return *tables;
}
} // namespace builtinparams_detail

void InitBuiltinParamNames()
{
    using namespace builtinparams_detail;
    std::lock_guard<std::mutex> lock(s_Mutex);
    // Two threads can both find no tables in Get and come here; the second to get the lock sees
    // the first one's tables and returns.
    if (s_Tables.load(std::memory_order_acquire) != nullptr)
        return;
    Tables* t = new Tables();
    for (int i = 0; i < kBuiltinPerDrawMatrixCount; ++i)
        t->perDraw.Add(kPerDrawNames[i], i);
    for (const NamePair& a : kPerDrawAliases)
        t->perDraw.Add(a.name, a.index);
    // Sized before the array loop below, which overwrites single entries. A slot counts as one
    // element unless an array starts there.
    t->vectors.arraySizes.assign(kBuiltinVectorCount, 1);
    for (int i = 0; i < kBuiltinVectorCount; ++i)
        t->vectors.Add(kVectorNames[i], i);
    for (const NamePair& a : kVectorAliases)
        t->vectors.Add(a.name, a.index);
    for (const AliasArray& a : kVectorArrays)
    {
        t->vectors.Add(a.name, a.index);
        // The size belongs to the slot, not to the name: slot 8 reports 8 for orvex_LightPosition
        // and orvex_LightPosition0 alike, while slot 9 reports 1.
        t->vectors.arraySizes[a.index] = static_cast<uint16_t>(a.arraySize);
    }
    t->matrices.arraySizes.assign(kBuiltinMatrixCount, 1);
    for (int i = 0; i < kBuiltinMatrixCount; ++i)
        t->matrices.Add(kMatrixNames[i], i);
    for (const NamePair& a : kMatrixAliases)
        t->matrices.Add(a.name, a.index);
    for (const AliasArray& a : kMatrixArrays)
    {
        t->matrices.Add(a.name, a.index);
        t->matrices.arraySizes[a.index] = static_cast<uint16_t>(a.arraySize);
    }
    for (int i = 0; i < kBuiltinTextureCount; ++i)
        t->textures.Add(kTextureNames[i], i);
    t->perDraw.Sort();
    t->vectors.Sort();
    t->matrices.Sort();
    t->textures.Sort();
    // Published last, once everything is added and sorted. The release store pairs with the
    // acquire loads, so a thread that sees the pointer also sees the finished tables.
    s_Tables.store(t, std::memory_order_release);
}

void CleanupBuiltinParamNames()
{
    std::lock_guard<std::mutex> lock(builtinparams_detail::s_Mutex);
    // Without tables the exchange yields null and the delete does nothing, so a second call has no
    // effect.
    delete builtinparams_detail::s_Tables.exchange(nullptr);
}

bool BuiltinParamNamesBuilt() { return builtinparams_detail::s_Tables.load(std::memory_order_acquire) != nullptr; }

// The lookups match the exact, case-sensitive name. An alias gives the slot of its main name:
// glstate_light0_position finds 8.
bool FindBuiltinVectorParam(const char* name, int* index) { return builtinparams_detail::Get().vectors.Find(name, index); }
bool FindBuiltinMatrixParam(const char* name, int* index) { return builtinparams_detail::Get().matrices.Find(name, index); }
bool FindBuiltinTextureParam(const char* name, int* index) { return builtinparams_detail::Get().textures.Find(name, index); }
bool FindBuiltinPerDrawMatrix(const char* name, int* index) { return builtinparams_detail::Get().perDraw.Find(name, index); }

// Gives the slot's main name even if the slot was found through an alias: 8 gives
// orvex_LightPosition0.
const char* GetBuiltinVectorName(int index)
{
    return index >= 0 && index < kBuiltinVectorCount ? builtinparams_detail::kVectorNames[index] : "<noninit>";
}
const char* GetBuiltinMatrixName(int index)
{
    return index >= 0 && index < kBuiltinMatrixCount ? builtinparams_detail::kMatrixNames[index] : "<noninit>";
}
const char* GetBuiltinTextureName(int index)
{
    return index >= 0 && index < kBuiltinTextureCount ? builtinparams_detail::kTextureNames[index] : "<noninit>";
}
// The range test comes first, so an index outside 0 to 113 gives 0 without building the tables.
int GetBuiltinVectorArraySize(int index)
{
    return index >= 0 && index < kBuiltinVectorCount ? builtinparams_detail::Get().vectors.arraySizes[index] : 0;
}
// Slot 6 gives 4, the length of orvex_WorldToShadow; slots 7 to 9 give 1, though they lie inside
// that array.
int GetBuiltinMatrixArraySize(int index)
{
    return index >= 0 && index < kBuiltinMatrixCount ? builtinparams_detail::Get().matrices.arraySizes[index] : 0;
}
