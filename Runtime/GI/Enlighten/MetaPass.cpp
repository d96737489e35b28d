/*
 * Produces the albedo and emission images of a set of objects and prepares them for their
 * consumer. RenderKind hands the object list to the render driver as an opaque pointer; the driver
 * comes back through the service object at the end, which casts the pointer and runs the draw
 * loop. That loop writes global shader properties, built-in vector parameters and sometimes a
 * terrain material, so the draws depend on shared state and must run in order. The image is then
 * copied as it is, or dilated and halved in two temporary buffers before the result reaches the
 * caller's memory.
 */
#include "Runtime/GI/Enlighten/MetaPass.h"

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Images/Image.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/ImmediateDraws.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/RenderGlue/MetaPassReadback.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Passes/RuntimeShader.h"
#include "Runtime/Shading/ScriptMapper.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Shading/ShaderTags.h"

#include <cstring>
#include <utility>

namespace metapass_gi_detail
{
// Resolved once: the three output properties keep their values between calls.
const FastPropertyName& OneOverOutputBoost()
{
    static const FastPropertyName name("orvex_OneOverOutputBoost");
    return name;
}
const FastPropertyName& MaxOutputValue()
{
    static const FastPropertyName name("orvex_MaxOutputValue");
    return name;
}
const FastPropertyName& UseLinearSpace()
{
    static const FastPropertyName name("orvex_UseLinearSpace");
    return name;
}

// The fallback is returned whenever the name is unknown, even if the lookup wrote something into
// index on its way to failing.
int32_t LookupBuiltinVector(const char* name, int32_t fallback)
{
    int index = fallback;
    return FindBuiltinVectorParam(name, &index) ? index : fallback;
}

// The fallback material for materials without a META pass; made once, again only when
// something destroyed it.
int32_t s_DefaultMaterialID = 0;

// The material is remembered by instance ID and not by pointer, so one that was destroyed in the
// meantime shows up as a failed lookup instead of a dangling pointer. The error shader stands in
// when there is no script mapper or it does not know "Standard"; null comes back only when that
// fails too.
Material* DefaultMetaMaterial()
{
    if (Material* material = dynamic_pptr_cast<Material>(Object::IDToPointer(s_DefaultMaterialID)))
        return material;
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader(core::string("Standard")) : nullptr;
    if (shader == nullptr)
        shader = Shader::GetErrorShader();
    Material* material = shader != nullptr ? Material::CreateMaterial(shader, kHideAndDontSave) : nullptr;
    // Storing 0 after a failed creation makes the next call try again.
    s_DefaultMaterialID = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

// The type index must be equal, so an object of a derived class is refused. The lookups below rely
// on this for their static_cast.
bool IsExactly(const Object* object, const RuntimeTypeInfo* type) { return object != nullptr && object->GetRuntimeTypeIndex() == type->runtimeTypeIndex; }

void SetGlobalVector(const char* name, float x, float y, float z, float w)
{
    const float value[4] = { x, y, z, w };
    GetGlobalShaderContext().properties.SetVector(FastPropertyName(name), value);
}

// An empty name counts as missing too, and the result is never null, so it can go straight into a
// %s.
const char* NameOr(const char* name) { return name != nullptr && name[0] != '\0' ? name : "N/A"; }

// A device of kind kRendererNone exists but draws nothing, so it counts as no device.
bool HasUsableDevice()
{
    if (!IsGfxDeviceCreated())
        return false;
    const GfxDevice* device = GetMainGfxDevice();
    return device != nullptr && device->GetRenderer() != kRendererNone;
}

// The destination is written only after the render has succeeded, so every false return leaves it
// as it was. With postProcess false the downsample count, the dilation passes and the texel grid
// play no part, and the destination must hold the full width x height x 4 bytes.
bool RenderKind(int32_t kind, int32_t width, int32_t height, const MetaPassObjectList& objects, uint8_t* destination, int32_t downsampleCount,
                int32_t dilationPasses, uint32_t flags, bool postProcess, const TexelIdGrid* texelIds)
{
    if (width <= 0 || height <= 0 || destination == nullptr)
        return false;
    Image image(width, height, kTexFormatARGB32);
    if (!image.IsValidImage())
        return false;
    // The list travels as a bare address and is read again during this call, so it must stay alive
    // until the driver returns. The rows are taken as R, G, B, A from here on, whatever order the
    // format's name suggests; nothing below reorders channels.
    if (!renderglue::RenderMetaPassToImage(kind, &objects, flags, image))
        return false;
    if (!postProcess)
    {
        // The destination is tightly packed, while image rows are reached only through GetRowPtr.
        // Copying row by row avoids assuming that the image has no padding between rows.
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(destination + static_cast<size_t>(y) * static_cast<size_t>(width) * 4u, image.GetRowPtr(y), static_cast<size_t>(width) * 4u);
        return true;
    }
    DilateAndDownsample(image, downsampleCount, dilationPasses, destination, texelIds);
    return true;
}

// Alpha-weighted average of the covered texels among centre + offsets, in exact integer
// arithmetic: with a = alpha / 255, trunc(sum(c a) / sum(a) x 255) is sum(c x alpha) /
// sum(alpha) and trunc(sum(a) / n x 255) is sum(alpha) / n. Texels are R, G, B, A in memory,
// so the word holds alpha in its top byte (little-endian).
// The offset count is a template argument so that the taps unroll. With kClearEmpty a texel
// with no covered neighbour is written as 0 (a target that was not cleared first).
template<bool kGrouped, int32_t kOffsetCount, bool kClearEmpty>
inline void AverageNeighbours(const uint32_t* source, uint32_t* target, int32_t centre, const int32_t* offsets, const uint32_t* ids)
{
    // 32 bits are enough: with nine taps a colour sum reaches at most 9 x 255 x 255 = 585225.
    uint32_t n = 0, alphaSum = 0, r = 0, g = 0, b = 0;
    for (int32_t i = 0; i < kOffsetCount; ++i)
    {
        // There is no bounds check here. The offset tables in DilateRows leave out the taps that
        // would fall outside the image, so a table must be used only at the position it was built
        // for.
        const int32_t index = centre + offsets[i];
        // ids is null in the ungrouped variant; kGrouped is tested first so that it is not read
        // there.
        if (kGrouped && ids[index] != ids[centre])
            continue;
        const uint32_t texel = source[index];
        const uint32_t alpha = texel >> 24;
        // Uncovered neighbours count neither in the colour nor in the mean alpha. The centre's own
        // tap (offset 0) drops out here too, as this function is called only for uncovered texels.
        if (alpha == 0)
            continue;
        ++n;
        alphaSum += alpha;
        r += (texel & 0xFFu) * alpha;
        g += ((texel >> 8) & 0xFFu) * alpha;
        b += ((texel >> 16) & 0xFFu) * alpha;
    }
    // This also guards the divisions below: with n at least 1, alphaSum is at least 1.
    if (n == 0)
    {
        if (kClearEmpty)
            target[centre] = 0;
        return;
    }
    // Each quotient is at most 255, so the four bytes cannot run into each other. One opaque red
    // and one opaque blue neighbour give r = b = 65025 / 510 = 127 and alpha 510 / 2 = 255.
    target[centre] = (r / alphaSum) | ((g / alphaSum) << 8) | ((b / alphaSum) << 16) | ((alphaSum / n) << 24);
}

// One texel: a covered one is copied, an uncovered one averaged over the offsets.
template<bool kGrouped, int32_t kOffsetCount, bool kClearEmpty>
inline void DilateTexel(const uint32_t* source, uint32_t* target, int32_t index, const int32_t* offsets, const uint32_t* ids)
{
    // Source and target have to be different buffers. Filling in place would let a texel filled a
    // moment ago feed its right and lower neighbours, and one pass would spread colour further
    // than one texel.
    const uint32_t texel = source[index];
    if ((texel >> 24) != 0)
        target[index] = texel;
    else
        AverageNeighbours<kGrouped, kOffsetCount, kClearEmpty>(source, target, index, offsets, ids);
}

// One row: its two end texels with kEndCount taps, the rest with kMiddleCount.
template<bool kGrouped, bool kClearEmpty, int32_t kEndCount, int32_t kMiddleCount>
inline void DilateRow(const uint32_t* source, uint32_t* target, int32_t row, int32_t w, const int32_t* first, const int32_t* middle, const int32_t* last,
                      const uint32_t* ids)
{
    // With w = 2 the loop is empty and the two end calls cover the row. With w = 1 both would hit
    // the same texel and tap outside it, which is why narrower images do not come here.
    DilateTexel<kGrouped, kEndCount, kClearEmpty>(source, target, row, first, ids);
    for (int32_t x = 1; x < w - 1; ++x)
        DilateTexel<kGrouped, kMiddleCount, kClearEmpty>(source, target, row + x, middle, ids);
    DilateTexel<kGrouped, kEndCount, kClearEmpty>(source, target, row + w - 1, last, ids);
}

// w and h are at least 2.
template<bool kGrouped, bool kClearEmpty>
void DilateRows(const uint32_t* source, uint32_t* target, int32_t w, int32_t h, const uint32_t* ids)
{
    // Offsets are relative to the centre in a grid with row length w. For w = 3 the interior table
    // is -4 to 4, so centre 4 reads indices 0 to 8, and the top-left table { 0, 1, 3, 4 } reads
    // just the 2 x 2 corner.
    const int32_t interior[9] = { -w - 1, -w, -w + 1, -1, 0, 1, w - 1, w, w + 1 };
    const int32_t topLeft[4] = { 0, 1, w, w + 1 }, topRight[4] = { -1, 0, w - 1, w };
    const int32_t bottomLeft[4] = { -w, -w + 1, 0, 1 }, bottomRight[4] = { -w - 1, -w, -1, 0 };
    const int32_t top[6] = { -1, 0, 1, w - 1, w, w + 1 }, bottom[6] = { -w - 1, -w, -w + 1, -1, 0, 1 };
    const int32_t left[6] = { -w, -w + 1, 0, 1, w, w + 1 }, right[6] = { -w - 1, -w, -1, 0, w - 1, w };
    // The counts follow the tables: corners have 4 taps, edges 6, the interior 9. With h = 2 the
    // loop below is empty and the top and bottom rows make up the whole image.
    DilateRow<kGrouped, kClearEmpty, 4, 6>(source, target, 0, w, topLeft, top, topRight, ids);
    for (int32_t y = 1; y < h - 1; ++y)
        DilateRow<kGrouped, kClearEmpty, 6, 9>(source, target, y * w, w, left, interior, right, ids);
    DilateRow<kGrouped, kClearEmpty, 4, 6>(source, target, (h - 1) * w, w, bottomLeft, bottom, bottomRight, ids);
}

// A grid whose width or height differs is ignored as a whole, since its identifiers would be read
// at the wrong texels. The dilation then runs as if no grid had been given.
const uint32_t* MatchingTexelIds(const TexelIdGrid* texelIds, int32_t w, int32_t h)
{
    return texelIds != nullptr && texelIds->m_Data != nullptr && texelIds->m_Width == w && texelIds->m_Height == h ? texelIds->m_Data : nullptr;
}
} // namespace metapass_gi_detail

using namespace metapass_gi_detail;

// The device is checked before anything is allocated or drawn, so a refusal costs one logged error
// and leaves the destination alone.
bool RenderGIAlbedo(int32_t width, int32_t height, const MetaPassObjectList& objects, uint8_t* destination, int32_t downsampleCount,
                    int32_t dilationPasses, uint32_t flags, bool postProcess, const TexelIdGrid* texelIds)
{
    if (!HasUsableDevice())
    {
        ErrorString("Error: Global Illumination requires a graphics device to render albedo.");
        return false;
    }
    return RenderKind(kMetaPassKindAlbedo, width, height, objects, destination, downsampleCount, dilationPasses, flags, postProcess, texelIds);
}

bool RenderGIEmission(int32_t width, int32_t height, const MetaPassObjectList& objects, uint8_t* destination, int32_t downsampleCount,
                      int32_t dilationPasses, uint32_t flags, bool postProcess, const TexelIdGrid* texelIds)
{
    return RenderKind(kMetaPassKindEmission, width, height, objects, destination, downsampleCount, dilationPasses, flags, postProcess, texelIds);
}

// A material without a shader is looked up through the error shader. The returned index counts
// passes within the active subshader, so it is valid only together with that same subshader index
// when the pass is set.
ShaderLab::Pass* FindMetaPass(Material& material, int32_t& index)
{
    // Reset first, so that a value from an earlier search cannot survive one of the null returns.
    index = -1;
    Shader* shader = material.GetShader();
    if (shader == nullptr)
        shader = Shader::GetErrorShader();
    ShaderLab::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    const int32_t active = shader != nullptr ? shader->GetActiveSubShaderIndex() : -1;
    if (runtime == nullptr || active < 0 || active >= runtime->GetSubShaderCount())
        return nullptr;
    const ShaderLab::SubShader* subShader = runtime->GetSubShader(active);
    // Searching from the back makes the last matching pass win. The LightMode tag decides, not the
    // name of the pass.
    for (int32_t i = subShader->GetPassCount() - 1; i >= 0; --i)
    {
        ShaderLab::Pass* pass = subShader->GetPass(i);
        if (FindPassTypeForLightMode(FindTagValue(pass->tags, kShaderTagLightMode)) == kPassMeta)
        {
            index = i;
            return pass;
        }
    }
    return nullptr;
}

// 0 stands for no object and is answered without asking the object table.
Object* FindLoadedObject(int32_t instanceID) { return instanceID != 0 ? Object::IDToPointer(instanceID) : nullptr; }

MeshRenderer* FindLoadedMeshRenderer(int32_t instanceID)
{
    Object* object = FindLoadedObject(instanceID);
    return IsExactly(object, MeshRenderer::GetTypeStatic()) ? static_cast<MeshRenderer*>(object) : nullptr;
}

// The terrain manager decides whether the ID is a terrain, because the terrain's type is not known
// here. Without a manager no ID is a terrain.
Object* FindLoadedTerrain(int32_t instanceID)
{
    const ITerrainManager* terrains = GetTerrainManager();
    if (terrains == nullptr || !terrains->IsTerrain(instanceID))
        return nullptr;
    return FindLoadedObject(instanceID);
}

Light* FindLoadedLight(int32_t instanceID)
{
    Object* object = FindLoadedObject(instanceID);
    return IsExactly(object, Light::GetTypeStatic()) ? static_cast<Light*>(object) : nullptr;
}

// Each object goes through three steps: collect its mesh and its (material, submesh) pairs, write
// its rectangle into the built-in parameters, then set and draw one pass per pair. An object or
// slot that cannot be drawn is skipped and the others still render.
void RenderMetaPassObjects(uint32_t /*flags*/, const MetaPassObjectList& objects, int32_t kind)
{
    GfxDevice* device = GetMainGfxDevice();
    if (device == nullptr)
        return;
    // The fallback and its pass are found once, ahead of the loop. fallbackPass stays -1 when
    // there is no fallback material or it has no META pass, and the slot loop tests for exactly
    // that.
    Material* defaultMaterial = DefaultMetaMaterial();
    int32_t fallbackPass = -1;
    if (defaultMaterial != nullptr)
        FindMetaPass(*defaultMaterial, fallbackPass);

    GlobalShaderContext& context = GetGlobalShaderContext();
    // The vertex control is the same for both kinds; the fragment control alone tells the shader
    // which output to write, x for albedo and y for emission.
    SetGlobalVector("orvex_MetaVertexControl", 0.0f, 1.0f, 0.0f, 0.0f);
    if (kind == kMetaPassKindAlbedo)
        SetGlobalVector("orvex_MetaFragmentControl", 1.0f, 0.0f, 0.0f, 0.0f);
    else
        SetGlobalVector("orvex_MetaFragmentControl", 0.0f, 1.0f, 0.0f, 0.0f);
    const float boost = GetGISettings().m_AlbedoBoost;
    // The shader gets the reciprocal: a boost of 2 is passed as 0.5.
    context.properties.SetFloat(OneOverOutputBoost(), 1.0f / boost);
    context.properties.SetFloat(MaxOutputValue(), 0.97f);
    context.properties.SetFloat(UseLinearSpace(), GetColorSpace() == 1 ? 1.0f : 0.0f);

    // Function statics, so the names are looked up on the first call only. 64 and 65 are used when
    // the lookup does not know a name.
    static const int32_t kLightmapST = LookupBuiltinVector("orvex_LightmapST", 64);
    static const int32_t kDynamicLightmapST = LookupBuiltinVector("orvex_DynamicLightmapST", 65);

    dynamic_array<std::pair<Material*, uint32_t>> drawList(kMemTempAlloc);
    for (size_t e = 0; e < objects.count; ++e)
    {
        const MetaPassObject& entry = objects.objects[e];
        // One list serves all objects to save allocations. Without the clear an object would also
        // draw the materials of the ones before it.
        drawList.clear();
        Mesh* mesh = nullptr;
        Mesh* additional = nullptr;
        ShaderPropertySheet* overrides = nullptr;
        Object* owner = nullptr;
        Material* terrainMaterial = nullptr;
        if (MeshRenderer* renderer = FindLoadedMeshRenderer(entry.m_InstanceID))
        {
            owner = renderer;
            // A slot whose material is null stays in the list on purpose: the loop below replaces
            // it with the fallback, so that part of the mesh is still drawn.
            for (int32_t slot = 0; slot < renderer->GetMaterialCount(); ++slot)
                drawList.push_back({ PPtr<Material>::Dereference(renderer->GetMaterial(slot)), static_cast<uint32_t>(renderer->GetSubsetIndex(slot)) });
            mesh = renderer->GetCachedMesh();
            additional = renderer->GetCachedAdditionalStreamsMesh();
            overrides = renderer->GetRendererData().node.customProperties;
        }
        else if (Object* terrain = FindLoadedTerrain(entry.m_InstanceID))
        {
            ITerrainManager& terrains = *GetTerrainManager();
            if (Material* material = terrains.GetBaseMapMaterial(*terrain))
            {
                owner = terrain;
                terrainMaterial = material;
                // This changes the terrain's material itself and not a copy, so every way out of
                // this iteration has to put scale 1 and offset 0 back.
                material->SetTextureScaleAndOffset(FastPropertyName(terrains.GetMainTexPropertyName()),
                                                   Vector2f(entry.m_TerrainTextureScale[0], entry.m_TerrainTextureScale[1]),
                                                   Vector2f(entry.m_TerrainTextureOffset[0], entry.m_TerrainTextureOffset[1]));
                drawList.push_back({ material, 0u });
                mesh = terrains.GetQuadMesh(*terrain);
                overrides = terrains.GetPropertyOverrides(*terrain);
            }
        }
        // The material was already changed if the terrain had one but no mesh, hence the reset
        // before moving on.
        if (mesh == nullptr || drawList.empty())
        {
            if (terrainMaterial != nullptr)
                terrainMaterial->SetTextureScaleAndOffset(FastPropertyName(GetTerrainManager()->GetMainTexPropertyName()), Vector2f(1, 1), Vector2f(0, 0));
            continue;
        }

        // Both parameters get the same rectangle, so a shader finds it under either name. With
        // scale (0.5, 0.5) and offset (0.5, 0), coordinates from 0 to 1 land in x 0.5 to 1 and y 0
        // to 0.5. It is written once per object, as all slots share it.
        for (float* st : { device->GetBuiltinParamValues().GetVector(kLightmapST), device->GetBuiltinParamValues().GetVector(kDynamicLightmapST) })
            std::memcpy(st, entry.m_LightmapST, sizeof(entry.m_LightmapST));

        const char* ownerName = NameOr(owner != nullptr ? owner->GetName() : nullptr);
        for (const auto& [slotMaterial, subMesh] : drawList)
        {
            Material* material = slotMaterial;
            int32_t passIndex = -1;
            if (material == nullptr || FindMetaPass(*material, passIndex) == nullptr)
            {
                material = defaultMaterial;
                passIndex = fallbackPass;
            }
            // Reached only when the slot's own material has no META pass and the fallback has none
            // either. The message names the slot's material, not the fallback.
            if (passIndex == -1 || material == nullptr)
            {
                PrintToConsole("GI: material '%s' does not have Meta pass, and could not find default material. Object '%s' will not be affecting GI.\n",
                               NameOr(slotMaterial != nullptr ? slotMaterial->GetName() : nullptr), ownerName);
                continue;
            }
            // Bit 0 must be set and bit 2 clear: flags 1 and 3 are drawn, while 0, 2, 4 and 5 are
            // not. The test comes after the replacement, so for a slot drawn with the fallback it
            // is the fallback's flags that count.
            if (kind == kMetaPassKindEmission && (material->GetLightmapFlags() & 5u) != 1u)
                continue;
            Shader* shader = material->GetShader();
            // passIndex was found in the active subshader, so the same subshader is named here.
            // The result is the set of vertex channels the draw needs, or negative on failure.
            const int32_t channels = material->SetPass(passIndex, context, shader != nullptr ? shader->GetActiveSubShaderIndex() : -1);
            if (channels < 0)
            {
                char message[512];
                // Long names are cut to fit the buffer; snprintf keeps the terminator.
                std::snprintf(message, sizeof(message),
                              "GI: Setting up material '%s' failed. Does your shader have compilation errors? Object '%s' will not be affecting GI.",
                              NameOr(material->GetName()), ownerName);
                ErrorStringObject(message, owner != nullptr ? owner->GetInstanceID() : 0);
                continue;
            }
            // The object's own values follow SetPass and precede the draw, so that they apply on
            // top of what the material has just set.
            if (overrides != nullptr)
                device->SetShaderValuesShared(*overrides);
            DrawMeshNow(*device, static_cast<uint32_t>(channels), *mesh, static_cast<int32_t>(subMesh), additional);
        }
        // Done after the last slot, since all draws of the terrain need the changed scale and
        // offset.
        if (terrainMaterial != nullptr)
            terrainMaterial->SetTextureScaleAndOffset(FastPropertyName(GetTerrainManager()->GetMainTexPropertyName()), Vector2f(1, 1), Vector2f(0, 0));
    }
    // The controls are global and would otherwise still be set for whatever is rendered next. The
    // boost, maximum and colour space values stay as they are.
    SetGlobalVector("orvex_MetaVertexControl", 0.0f, 0.0f, 0.0f, 0.0f);
    SetGlobalVector("orvex_MetaFragmentControl", 0.0f, 0.0f, 0.0f, 0.0f);
}

// ---- Image steps -------------------------------------------------------------------------------

void DilationPass(const uint32_t* source, uint32_t* target, int32_t w, int32_t h, const TexelIdGrid* texelIds)
{
    if (w <= 0 || h <= 0)
        return;
    if (w == 1 || h == 1)
    {
        // A single row or column has no proper neighbourhood in the tables: covered texels are
        // copied, uncovered ones keep what the target holds.
        for (int32_t i = 0; i < w * h; ++i)
            if ((source[i] >> 24) != 0)
                target[i] = source[i];
        return;
    }
    // These variants do not clear: an uncovered texel without covered neighbours keeps what the
    // target held, so the caller decides what that is.
    if (const uint32_t* ids = MatchingTexelIds(texelIds, w, h))
        DilateRows<true, false>(source, target, w, h, ids);
    else
        DilateRows<false, false>(source, target, w, h, nullptr);
}

void Downsample2x2(uint32_t* pixels, int32_t w, int32_t h, int32_t rowLength)
{
    // Four bytes at once: the even and the odd bytes of the four texels summed in 16-bit
    // lanes (at most 4 x 255), each lane's sum shifted down by two.
    constexpr uint32_t kLanes = 0x00FF00FFu;
    // Output rows are packed at half the input row length, so a following step must be given
    // rowLength / 2.
    const int32_t outRow = rowLength / 2;
    for (int32_t y = 0; y < (h + 1) / 2; ++y)
    {
        const uint32_t* upper = pixels + static_cast<size_t>(2 * y) * static_cast<size_t>(rowLength);
        const uint32_t* lower = upper + rowLength;
        // Writing in place is safe: output texel (x, y) lies at or before every input it still needs.
        uint32_t* out = pixels + static_cast<size_t>(y) * static_cast<size_t>(outRow);
        for (int32_t x = 0; x < (w + 1) / 2; ++x)
        {
            const uint32_t a = upper[2 * x], b = upper[2 * x + 1], c = lower[2 * x], d = lower[2 * x + 1];
            // Four bytes sum to at most 1020, which fits a 16-bit lane without a carry into the
            // next. The mask after the shift drops the two bits that slide from the upper lane
            // into the lower one. Bytes 10, 20, 30 and 41 give 101 >> 2 = 25.
            const uint32_t even = (a & kLanes) + (b & kLanes) + (c & kLanes) + (d & kLanes);
            // The odd bytes are moved down to use the same lanes and moved back up when the result
            // is put together. All four channels are plain averages; colour is not weighted by
            // alpha here, unlike in the dilation.
            const uint32_t odd = ((a >> 8) & kLanes) + ((b >> 8) & kLanes) + ((c >> 8) & kLanes) + ((d >> 8) & kLanes);
            out[x] = ((even >> 2) & kLanes) | (((odd >> 2) & kLanes) << 8);
        }
    }
}

// All work happens on copies, so the image is only read. Dilation runs first, at full resolution,
// where the texel grid matches; the halving follows.
void DilateAndDownsample(const Image& image, int32_t downsampleCount, int32_t dilationPasses, uint8_t* destination, const TexelIdGrid* texelIds)
{
    int32_t w = image.width, h = image.height;
    const size_t texels = static_cast<size_t>(w) * static_cast<size_t>(h);
    // The first buffer is filled whole by the copy. The second counts as cleared, as uncovered
    // texels without covered neighbours keep what it holds: the first pass writes their zeros
    // itself instead of a clear beforehand (a single row or column is cleared).
    dynamic_array<uint32_t> first(kMemTempAlloc), second(kMemTempAlloc);
    first.resize_uninitialized(texels);
    const bool writesEveryTexel = w >= 2 && h >= 2;
    if (dilationPasses > 0 && writesEveryTexel)
        second.resize_uninitialized(texels);
    else if (dilationPasses > 0)
        second.resize_initialized(texels, 0u);
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(first.data() + static_cast<size_t>(y) * w, image.GetRowPtr(y), static_cast<size_t>(w) * 4u);
    uint32_t* current = first.data();
    uint32_t* other = second.data();
    for (int32_t pass = 0; pass < dilationPasses; ++pass)
    {
        // Only the first pass meets a second buffer with undefined contents. Every later pass
        // writes into a buffer that has been filled whole before.
        if (pass == 0 && writesEveryTexel)
        {
            if (const uint32_t* ids = MatchingTexelIds(texelIds, w, h))
                DilateRows<true, true>(current, other, w, h, ids);
            else
                DilateRows<false, true>(current, other, w, h, nullptr);
        }
        else
            DilationPass(current, other, w, h, texelIds);
        // After the swap current is the newest result whether the number of passes is odd or even.
        // With no passes it is simply the copied image, and the empty second buffer is not
        // touched.
        std::swap(current, other);
    }
    int32_t rowLength = w;
    // Width, height and row length halve together, so the rows stay packed. An 8 x 4 image with
    // two steps becomes 4 x 2 and then 2 x 1, and 8 bytes are copied out.
    for (int32_t step = 0; step < downsampleCount; ++step)
    {
        Downsample2x2(current, w, h, rowLength);
        w /= 2;
        h /= 2;
        rowLength /= 2;
    }
    std::memcpy(destination, current, static_cast<size_t>(w) * static_cast<size_t>(h) * 4u);
}

// ---- The services over the main device -----------------------------------------------------------

bool GIMetaPassServices::IsInsideFrame() const { return GetMainGfxDevice()->IsInsideFrame(); }
// These forwards ask for the main device at each call and keep no pointer to it, so they follow a
// change of device. They need one to exist when called.
void GIMetaPassServices::BeginFrame() { GetMainGfxDevice()->BeginFrame(); }
void GIMetaPassServices::EndFrame() { GetMainGfxDevice()->EndFrame(); }
bool GIMetaPassServices::GetSRGBWrite() const { return GetMainGfxDevice()->GetSRGBWrite(); }
void GIMetaPassServices::SetSRGBWrite(bool enable) { GetMainGfxDevice()->SetSRGBWrite(enable); }
// The device takes the colour as four floats in r, g, b, a order.
void GIMetaPassServices::Clear(uint32_t clearFlags, const ColorRGBA& color, float depth, uint32_t stencil)
{
    const float rgba[4] = { color.r, color.g, color.b, color.a };
    GetMainGfxDevice()->Clear(clearFlags, rgba, depth, static_cast<int>(stencil));
}
Matrix4x4f GIMetaPassServices::GetWorldMatrix() const { return GetMainGfxDevice()->GetWorldMatrix(); }
Matrix4x4f GIMetaPassServices::GetViewMatrix() const { return GetMainGfxDevice()->GetViewMatrix(); }
Matrix4x4f GIMetaPassServices::GetProjectionMatrix() const { return GetMainGfxDevice()->GetProjectionMatrix(); }
void GIMetaPassServices::SetWorldMatrix(const Matrix4x4f& m) { GetMainGfxDevice()->SetWorldMatrix(m); }
void GIMetaPassServices::SetViewMatrix(const Matrix4x4f& m) { GetMainGfxDevice()->SetViewMatrix(m); }
void GIMetaPassServices::SetProjectionMatrix(const Matrix4x4f& m) { GetMainGfxDevice()->SetProjectionMatrix(m); }
void GIMetaPassServices::SetInvertProjectionMatrix(bool invert) { GetMainGfxDevice()->SetInvertProjectionMatrix(invert); }
bool GIMetaPassServices::GetWireframe() const { return GetMainGfxDevice()->GetWireframe(); }
void GIMetaPassServices::SetWireframe(bool enable) { GetMainGfxDevice()->SetWireframe(enable); }
bool GIMetaPassServices::ReadbackImage(Image& image, int32_t x, int32_t y, int32_t width, int32_t height, int32_t destX, int32_t destY)
{
    return GetMainGfxDevice()->ReadPixelsToImage(image, x, y, width, height, destX, destY);
}
// The pointer must be the MetaPassObjectList that RenderKind gave the driver; the cast cannot
// check it. The leading :: is needed, as the plain name would find this member instead of the draw
// loop.
void GIMetaPassServices::RenderMetaPassObjects(uint32_t drawFlags, const void* objects, int32_t mode)
{
    if (objects != nullptr)
        ::RenderMetaPassObjects(drawFlags, *static_cast<const MetaPassObjectList*>(objects), mode);
}

// One instance for the whole process, built on first use, so its address can stay installed.
GIMetaPassServices& GetGIMetaPassServices()
{
    static GIMetaPassServices services;
    return services;
}
