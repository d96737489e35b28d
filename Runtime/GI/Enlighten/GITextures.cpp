/*
 * Turns one system's GI data into a texture and draws that texture over the screen, with the
 * object's lightmap UVs as a wireframe on top. GetGIDebugTexture asks GetGIDebugTextureSize for
 * the size, gathers texels through ReadGIDebugTexels or from a rectangle of the output atlas, and
 * copies them into a texture from BuildSystemTexture. ComputeGIDebugTextureHash gives a key that
 * shows when such a texture is out of date. The drawing functions share materials kept by instance
 * ID in static variables, so they set the material's values anew before drawing, and they put back
 * the device matrices they changed.
 */
#include "Runtime/GI/Enlighten/GITextures.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/MetaPass.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Geometry/Hash.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/Meshes/Renderers/ImmediateDraws.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Renderers/ScreenManager.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/ScriptMapper.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace gitextures_detail
{
// What BuildSystemTexture needs to know about a texture type: suffix goes into the texture's name,
// lightmapFormat to its usage mode, colorSpace to its stored colour space, and point asks for
// nearest filtering, which keeps texels apart as visible squares.
struct TypeRow
{
    const char* suffix;
    int32_t format;
    int32_t lightmapFormat;
    int32_t colorSpace;
    bool point;
};

// Irradiance is the one type whose format depends on the device: RGB9e5 where supported, else RGBM
// in RGBA32. An unlisted type logs an error but still gets an RGBA32 row, with no suffix.
TypeRow RowOf(int32_t type)
{
    const bool rgb9e5 = GetGraphicsCapabilities().textureFormatSupported[kTexFormatRGB9e5Float];
    switch (type)
    {
        case kGITextureCharting:
            return { " Charting", kTexFormatRGBA32, 0, 1, true };
        case kGITextureAlbedo:
            return { " Albedo", kTexFormatRGBA32, 0, 1, true };
        case kGITextureEmissive:
            return { " Emissive RGBM", kTexFormatRGBA32, 2, 0, true };
        case kGITextureIrradiance:
            return rgb9e5 ? TypeRow{ " Irradiance RGB9e5", kTexFormatRGB9e5Float, 0, 0, false } : TypeRow{ " Irradiance RGBM", kTexFormatRGBA32, 2, 0, false };
        case kGITextureDirectionality:
            return { " Directionality RGBM", kTexFormatRGBA32, 2, 0, false };
        case kGITextureBaked:
            return { " Baked", kTexFormatRGBA32, 2, 1, false };
        case kGITextureBakedDirectionality:
            return { " Baked Dir", kTexFormatRGBA32, 0, 1, false };
        case kGITextureInputWorkspace:
            return { " Input Workspace", kTexFormatRGBA32, 0, 1, true };
        case kGITextureBakedAlbedo:
            return { " Baked Albedo", kTexFormatARGB32, 0, 1, true };
        case kGITextureBakedEmissive:
            return { " Baked Emissive", kTexFormatARGB32, 0, 1, true };
        case kGITextureBakedCharting:
            return { " Baked Charting", kTexFormatRGBA32, 0, 1, true };
        case kGITextureBakedTexelValidity:
            return { " Baked Texel Validity", kTexFormatRGBA32, 0, 1, true };
        default:
            ErrorString("Explicitly handle all the GI texture types in BuildSystemTexture.");
            return { "", kTexFormatRGBA32, 0, 1, false };
    }
}

// Goes from identifier to hash to loaded data, so the answer is null for a system that is not
// recorded as being in the solver, even if its files are loaded.
const RadiosityData* DataOfSystem(EnlightenRuntimeManager& manager, const Geo::GeoGuid& system)
{
    const auto hash = manager.m_SystemHashByGuid.find(system);
    return hash != manager.m_SystemHashByGuid.end() ? manager.FindRadiosityData(hash->second) : nullptr;
}

// A float colour channel as an 8-bit texel byte: clamped to [0, 1], times 255, rounded.
uint8_t ToTexelByte(float value) { return static_cast<uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f); }

// The emission view is an RGBM texture of this range: the overlay decodes it as RGB times M times
// the range (its decode vector's x), the most the emission buffer holds.
constexpr float kEmissionViewRange = 97.0f;

// Created on first use from its shader, kept for the process.
Material* DebugMaterial(const char* shaderName, int32_t& cachedID)
{
    // Only the instance ID is cached, not a pointer, so a material destroyed in the meantime is
    // simply not found and is made again.
    if (Material* material = dynamic_pptr_cast<Material>(Object::IDToPointer(cachedID)))
        return material;
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader(core::string(shaderName)) : nullptr;
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::CreateMaterial(shader, 61, kMemGI);
    cachedID = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}
int32_t s_TextureUVMaterial = 0, s_ColorMaterial = 0, s_UVPositionsMaterial = 0;

const ColorRGBA kChartColour(125.0f / 255.0f, 176.0f / 255.0f, 250.0f / 255.0f, 95.0f / 255.0f);

int32_t ApplyPass0(Material& material)
{
    Shader* shader = material.GetShader();
    return shader != nullptr ? material.SetPass(0, GetGlobalShaderContext(), shader->GetActiveSubShaderIndex()) : -1;
}

// channels: the vertex inputs of the pass just set (what ApplyPass0 returned); a draw that
// feeds none of them draws nothing.
void DrawUnitQuad(GfxDevice& device, int32_t channels)
{
    device.ImmBegin(kPrimitiveQuads, static_cast<uint32_t>(channels));
    const float corners[4][2] = { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } };
    for (const auto& c : corners)
    {
        // The texture coordinate is given before the vertex, as in immediate mode the vertex takes
        // up the values set so far.
        device.ImmTexCoordAll(c[0], c[1], 0.0f);
        device.ImmVertex(c[0], c[1], 0.0f);
    }
    device.ImmEnd();
}

int32_t BuiltinVectorIndexOf(const char* name, int32_t fallback)
{
    int index = fallback;
    return FindBuiltinVectorParam(name, &index) ? index : fallback;
}

// Writes the same rectangle to the static and the dynamic lightmap parameter, so the result does
// not depend on which of the two the shader reads. The indices are looked up once, at the first
// call.
void SetLightmapScaleOffset(GfxDevice& device, const Vector4f& st)
{
    const float v[4] = { st.x, st.y, st.z, st.w };
    static const int32_t kLightmapST = BuiltinVectorIndexOf("orvex_LightmapST", 64);
    static const int32_t kDynamicLightmapST = BuiltinVectorIndexOf("orvex_DynamicLightmapST", 65);
    std::memcpy(device.GetBuiltinParamValues().GetVector(kLightmapST), v, sizeof(v));
    std::memcpy(device.GetBuiltinParamValues().GetVector(kDynamicLightmapST), v, sizeof(v));
}
} // namespace gitextures_detail

using namespace gitextures_detail;

// Gives back a zero-filled texture, or null when it cannot be created or its storage cannot be set
// up. Nothing here holds on to the texture, so it belongs to the caller, who must call Apply again
// after changing the pixels.
Texture2D* BuildSystemTexture(int32_t width, int32_t height, int32_t type)
{
    const TypeRow row = RowOf(type);
    Texture2D* texture = Object::Produce<Texture2D>(0, kMemBaseObject);
    if (texture == nullptr)
        return nullptr;
    texture->ResetToDefaults();
    texture->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    texture->SetHideFlags(61);
    if (!texture->InitTexture(width, height, row.format, 0, 1))
    {
        DestroyObjectHighLevel(texture);
        return nullptr;
    }
    texture->SetName(FormatString("Orvex GI (%dx%d)%s", width, height, row.suffix).c_str());
    texture->SetUsageMode(row.lightmapFormat);
    texture->SetWrapMode(1);
    texture->SetStoredColorSpace(row.colorSpace);
    texture->UnshareTextureData();
    if (uint8_t* pixels = texture->GetRawImageData(0))
        std::memset(pixels, 0, texture->GetImageDataSize());
    texture->Apply(false, false);
    if (row.point)
        texture->SetFilterMode(kTexFilterNearest);
    return texture;
}

// The identifier and the type are always part of the key. Albedo and emission add the albedo
// counter; irradiance, directionality and the input workspace add the output counter. A key thus
// changes with its own source: after an output update the irradiance key differs while the albedo
// key stays. Other types keep one key for as long as the system has the same identifier.
Hash128 ComputeGIDebugTextureHash(const EnlightenRuntimeManager& manager, const Geo::GeoGuid& system, int32_t type)
{
    Hash128 hash(system.A, system.B);
    SpookyHash128(&type, sizeof(type), hash);
    if (type == kGITextureAlbedo || type == kGITextureEmissive)
        SpookyHash128(&manager.m_AlbedoUpdateCount, sizeof(uint32_t), hash);
    else if (type == kGITextureIrradiance || type == kGITextureDirectionality || type == kGITextureInputWorkspace)
        SpookyHash128(&manager.m_OutputUpdateCount, sizeof(uint32_t), hash);
    return hash;
}

// Returns true only for a type whose size follows from the loaded data; baked types always give
// false, which makes GetGIDebugTexture return null for them. On false the caller must not use
// width and height.
bool GetGIDebugTextureSize(EnlightenRuntimeManager& manager, const Geo::GeoGuid& system, int32_t type, int32_t& width, int32_t& height)
{
    const RadiosityData* data = DataOfSystem(manager, system);
    switch (type)
    {
        case kGITextureAlbedo:
        case kGITextureEmissive:
        {
            if (data == nullptr || data->m_RadSystemCore == nullptr)
                return false;
            if ((type == kGITextureAlbedo ? static_cast<const void*>(data->m_AlbedoBuffer) : static_cast<const void*>(data->m_EmissiveBuffer)) == nullptr)
                return false;
            return Enlighten::GetTextureSize(data->m_RadSystemCore, 1, width, height);
        }
        case kGITextureCharting:
        case kGITextureIrradiance:
        case kGITextureDirectionality:
            return data != nullptr && data->m_RadSystemCore != nullptr && Enlighten::GetTextureSize(data->m_RadSystemCore, 0, width, height);
        case kGITextureInputWorkspace:
        {
            const int32_t points = data != nullptr ? Enlighten::GetNumberOfPointsInInputWorkspace(data->m_InputWorkspace) : 0;
            if (points <= 0)
                return false;
            // The points are put in a nearly square grid. Ten points give a width of 3 and a
            // height of 10 / 3 + 1 = 4, twelve texels in all; nine points also give 3 by 4, with
            // the last row empty. The added 1 before the cut to a whole number ensures there is
            // room for every point.
            width = std::max(1, static_cast<int32_t>(std::sqrt(static_cast<double>(points))));
            height = static_cast<int32_t>(static_cast<double>(points) / width + 1.0);
            return true;
        }
        default:
            return false;
    }
}

// Fills destination, which must have room for count texels. Whenever the result is false, nothing
// has been written yet, since all checks come before the first write.
bool ReadGIDebugTexels(EnlightenRuntimeManager& manager, const Geo::GeoGuid& system, int32_t type, uint32_t* destination, int32_t count)
{
    if (count < 0)
        return false;
    if (type == kGITextureInputWorkspace)
    {
        dynamic_array<EnlightenRuntimeManager::InputLightingRecord> records(kMemTempAlloc);
        if (!manager.GetSystemInputLighting(system, records))
            return false;
        // The grid may have more texels than there are points, as with ten points in twelve
        // texels; those past the last point stay zero.
        std::memset(destination, 0, static_cast<size_t>(count) * 4u);
        for (size_t i = 0; i < records.size() && i < static_cast<size_t>(count); ++i)
        {
            uint8_t bytes[4];
            for (int c = 0; c < 4; ++c)
                bytes[c] = ToTexelByte(records[i].colour[c]);
            std::memcpy(&destination[i], bytes, 4);
        }
        return true;
    }
    const RadiosityData* data = DataOfSystem(manager, system);
    if (data == nullptr || (type != kGITextureAlbedo && type != kGITextureEmissive))
        return false;
    // The buffers, not the RGBA images they were made from: a dynamic emission colour is set
    // in the emission buffer alone, and the buffers are what the solver is handed.
    const float* source = nullptr;
    int32_t bufferWidth = 0, bufferHeight = 0;
    if (type == kGITextureAlbedo && data->m_AlbedoBuffer != nullptr)
        source = Enlighten::GetBufferTexels(data->m_AlbedoBuffer, bufferWidth, bufferHeight);
    else if (type == kGITextureEmissive && data->m_EmissiveBuffer != nullptr)
        source = Enlighten::GetBufferTexels(data->m_EmissiveBuffer, bufferWidth, bufferHeight);
    int32_t width = 0, height = 0;
    if (source == nullptr || !Enlighten::GetTextureSize(data->m_RadSystemCore, 1, width, height))
        return false;
    const int64_t texels = static_cast<int64_t>(width) * height;
    // Two separate checks: the caller must not ask for more than the core's size allows, and the
    // buffer must truly hold that many texels, else the loop would read past its end. The products
    // are taken in 64 bits so they cannot overflow.
    if (texels < count || static_cast<int64_t>(bufferWidth) * bufferHeight < texels)
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        const float* texel = source + static_cast<size_t>(i) * 4u;
        if (type == kGITextureEmissive)
        {
            // Emission goes above 1: encoded as the view's RGBM, so the overlay's decode gives
            // the buffer's colour back.
            destination[i] = Enlighten::EncodeRGBM(texel, kEmissionViewRange);
            continue;
        }
        uint8_t bytes[4];
        for (int c = 0; c < 4; ++c)
            bytes[c] = ToTexelByte(texel[c]);
        std::memcpy(&destination[i], bytes, 4);
    }
    return true;
}

// Builds a new texture at each call and does not keep it, so the caller owns it and can compare
// ComputeGIDebugTextureHash to avoid rebuilding. Null comes back when the system is unknown to the
// mapping, when its data is missing, or when the atlas cannot be read.
Texture2D* GetGIDebugTexture(EnlightenRuntimeManager& manager, const Geo::GeoGuid& system, int32_t type)
{
    int32_t width = 0, height = 0;
    if (!GetGIDebugTextureSize(manager, system, type, width, height))
        return nullptr;
    LightmapSettings* settings = GetLightmapSettings();
    const EnlightenSceneMapping* mapping = settings != nullptr ? &settings->GetSceneMapping() : nullptr;
    const EnlightenSystemInformation* record = nullptr;
    const int32_t systemIndex = mapping != nullptr ? mapping->FindSystemByInputHash(ToHash128(system), &record) : -1;
    if (systemIndex < 0 || record == nullptr)
        return nullptr;

    std::vector<uint32_t> texels;
    const bool output = type == kGITextureIrradiance || type == kGITextureDirectionality;
    // A terrain split into chunk systems shows all its chunks side by side: its own system is
    // the first chunk, the others follow it in the mapping's system list, row by row.
    int32_t tilesX = 0, tilesY = 0;
    const bool chunked = mapping->FindTerrainChunksByInputHash(ToHash128(system), tilesX, tilesY) && tilesX > 0 && tilesY > 0;
    if (!output && chunked)
    {
        const int32_t chunkW = width, chunkH = height;
        width = chunkW * tilesX;
        height = chunkH * tilesY;
        texels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0u);
        std::vector<uint32_t> chunk(static_cast<size_t>(chunkW) * static_cast<size_t>(chunkH));
        // A single chunk that cannot be read gives up the whole view, so a partly filled terrain
        // is never returned.
        for (int32_t i = 0; i < tilesX * tilesY; ++i)
        {
            const size_t chunkSystem = static_cast<size_t>(systemIndex + i);
            if (chunkSystem >= mapping->m_Systems.size() ||
                !ReadGIDebugTexels(manager, ToGeoGuid(mapping->m_Systems[chunkSystem].inputSystemHash), type, chunk.data(), static_cast<int32_t>(chunk.size())))
                return nullptr;
            // The chunk's rectangle in the terrain's charts: scale (1/x, 1/y), offset (column/x, row/y).
            const float scaleX = 1.0f / static_cast<float>(tilesX), scaleY = 1.0f / static_cast<float>(tilesY);
            const float offsetX = static_cast<float>(i % tilesX) * scaleX, offsetY = static_cast<float>(i / tilesX) * scaleY;
            // Adding 0.5 before floor guards against a float quotient just below a whole number.
            // In a terrain three chunks wide, chunk 5 has offset 2/3 and scale 1/3, which gives
            // column 2, and it lies in row 1.
            const int32_t column = static_cast<int32_t>(std::floor(offsetX / scaleX + 0.5f)), row = static_cast<int32_t>(std::floor(offsetY / scaleY + 0.5f));
            // Copies line by line because the chunk and the terrain can differ in width. With 16
            // by 16 chunks in a 2 by 2 terrain, chunk 3 starts at texel 16 * 32 + 16 = 528.
            for (int32_t y = 0; y < chunkH; ++y)
                std::copy(chunk.begin() + static_cast<long>(y) * chunkW, chunk.begin() + static_cast<long>(y + 1) * chunkW,
                          texels.begin() + (static_cast<long>(row) * chunkH + y) * width + static_cast<long>(column) * chunkW);
        }
    }
    else if (!output)
    {
        texels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0u);
        if (!ReadGIDebugTexels(manager, system, type, texels.data(), static_cast<int32_t>(texels.size())))
            return nullptr;
    }
    else
    {
        // Neighbouring chunks share their border texels in the atlas.
        if (chunked)
        {
            // Two chunks of 33 texels thus cover 2 * 32 + 1 = 65 texels, not 66.
            width = tilesX * (width - 1) + 1;
            height = tilesY * (height - 1) + 1;
        }
        Texture2D* atlas = manager.GetAtlasTexture(record->radiositySystemHash, type == kGITextureIrradiance ? 0 : 1);
        if (atlas == nullptr)
            return nullptr;
        const bool raw = type == kGITextureIrradiance && IsOutputFormatRGB9e5();
        const uint8_t* pixels = atlas->GetRawImageData(0);
        const TextureFormat format = static_cast<TextureFormat>(atlas->GetTextureFormat());
        if (pixels == nullptr || record->atlasOffsetX + width > atlas->GetDataWidth() || record->atlasOffsetY + height > atlas->GetDataHeight())
            return nullptr;
        texels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0u);
        const uint64_t rowSize = GetTextureRowSize(atlas->GetDataWidth(), format);
        for (int32_t y = 0; y < height; ++y)
        {
            // The step from line to line comes from the atlas's own width and format, while the
            // step along a line is 4 bytes, the texel size of both RGBA32 and RGB9e5. Lines that
            // are not copied stay at zero.
            const uint8_t* row = pixels + static_cast<size_t>(record->atlasOffsetY + y) * rowSize + static_cast<size_t>(record->atlasOffsetX) * 4u;
            if (raw || format == kTexFormatRGBA32)
                std::memcpy(&texels[static_cast<size_t>(y) * width], row, static_cast<size_t>(width) * 4u);
        }
    }
    Texture2D* texture = BuildSystemTexture(width, height, type);
    if (texture == nullptr)
        return nullptr;
    // The pixels change after BuildSystemTexture has already applied its zeros, hence the second
    // Apply. The copy is capped at the smaller of the two blocks.
    if (uint8_t* pixels = texture->GetRawImageData(0))
        std::memcpy(pixels, texels.data(), std::min<size_t>(texels.size() * 4u, texture->GetImageDataSize()));
    texture->Apply(false, false);
    return texture;
}

// Fits the texture into the part of the screen that scale allows, keeping its proportions; a scale
// of zero or less keeps the texture's own size. A 512 by 256 texture on a 1920 by 1080 screen at
// scale 0.5 has 955 by 535 pixels available: the height becomes min(477, 535) = 477 and the width
// 477 / 0.5 = 954.
void ComputeGIOverlaySize(int32_t textureWidth, int32_t textureHeight, int32_t screenWidth, int32_t screenHeight, float scale, int32_t& width, int32_t& height)
{
    width = textureWidth;
    height = textureHeight;
    if (scale <= 0.0f || textureWidth <= 0)
        return;
    const int32_t availableW = static_cast<int32_t>((static_cast<float>(screenWidth) - 10.0f + 0.5f) * scale);
    const int32_t availableH = static_cast<int32_t>((static_cast<float>(screenHeight) - 10.0f + 0.5f) * scale);
    const float aspect = static_cast<float>(textureHeight) / static_cast<float>(textureWidth);
    height = std::min(static_cast<int32_t>(aspect * static_cast<float>(availableW)), availableH);
    width = static_cast<int32_t>(static_cast<float>(height) / aspect);
}

namespace gitextures_detail
{
// The object's lightmap UVs drawn as a wireframe at their place in the lightmap (st), one draw
// per sub-mesh as the object itself draws them (a renderer's extra streams may carry its
// lightmap UVs), over the overlay's texture.
void DrawUVCharts(GfxDevice& device, int32_t lightmapKind, const Vector4f& st, Mesh& mesh, Mesh* additionalStreams, const int32_t* subMeshes,
                  size_t subMeshCount)
{
    Material* charts = DebugMaterial("Hidden/GIDebug/UV1sAsPositions", s_UVPositionsMaterial);
    if (charts == nullptr)
        return;
    static const FastPropertyName kColor("_Color"), kStaticUV1("_StaticUV1");
    charts->SetColor(kColor, kChartColour);
    charts->SetFloat(kStaticUV1, lightmapKind == 0 ? 1.0f : 0.0f);
    SetLightmapScaleOffset(device, st);
    const int32_t channels = ApplyPass0(*charts);
    if (channels < 0)
        return;
    // Wireframe is a device state, so it is switched off again after the last sub-mesh; left on,
    // later drawing would come out as lines.
    device.SetWireframe(true);
    for (size_t i = 0; i < subMeshCount; ++i)
        DrawMeshNow(device, static_cast<uint32_t>(channels), mesh, subMeshes[i], additionalStreams);
    device.SetWireframe(false);
}
} // namespace gitextures_detail

// Draws up to three layers into the same corner of the screen: a frame, the texture, and the
// object's charts. The viewport and matrices are saved first and put back at the end, so code
// drawing after this sees no change in them; a return added between the two would break that.
void DrawGIDebugTexture(Texture2D& texture, int32_t lightmapKind, Object* object, int32_t type, float scale)
{
    GfxDevice* device = GetMainGfxDevice();
    if (device == nullptr)
        return;
    const RectInt savedViewport = device->GetViewport();
    const Matrix4x4f savedWorld = device->GetWorldMatrix(), savedView = device->GetViewMatrix(), savedProjection = device->GetProjectionMatrix();
    ScreenManager* screen = GetScreenManagerPtr();
    int32_t w = 0, h = 0;
    ComputeGIOverlaySize(texture.GetDataWidth(), texture.GetDataHeight(), screen != nullptr ? screen->GetWidth() : 0, screen != nullptr ? screen->GetHeight() : 0,
                         scale, w, h);
    // With this projection, coordinates from 0 to 1 fill the viewport, so DrawUnitQuad covers it
    // and lightmap UVs fall where their texels are shown.
    Matrix4x4f ortho;
    ortho.SetOrtho(0.0f, 1.0f, 1.0f, 0.0f, -1.0f, 1.0f);
    device->SetProjectionMatrix(ortho);
    device->SetViewMatrix(Matrix4x4f::identity);
    device->SetWorldMatrix(Matrix4x4f::identity);

    if (Material* frame = DebugMaterial("Unlit/Color", s_ColorMaterial))
    {
        static const FastPropertyName kColor("_Color");
        frame->SetColor(kColor, scale > 0.0f ? ColorRGBA(1, 1, 1, 1) : ColorRGBA(242.0f / 255.0f, 184.0f / 255.0f, 68.0f / 255.0f, 1.0f));
        const int32_t channels = ApplyPass0(*frame);
        if (channels >= 0)
        {
            // The frame is one pixel larger on each side. For a 200 by 100 view it covers columns
            // 4 to 205, the texture drawn over it columns 5 to 204.
            device->SetViewport(RectInt{ 4, 4, w + 2, h + 2 });
            DrawUnitQuad(*device, channels);
        }
    }
    int32_t pass = -1;
    if (Material* material = DebugMaterial("Hidden/GIDebug/TextureUV", s_TextureUVMaterial))
    {
        static const FastPropertyName kMainTex("_MainTex"), kStaticUV1("_StaticUV1"), kDecode("_Decode_HDR"), kLinear("_ConvertToLinearSpace");
        const bool gamma = GetColorSpace() != 1;
        float decode[4] = { -1, 1, 0, 0 };
        float toLinear = 0.0f;
        if (type == kGITextureEmissive || type == kGITextureBakedEmissive)
        {
            // Must be the same range that ReadGIDebugTexels encodes with, or the view would be too
            // bright or too dark.
            decode[0] = kEmissionViewRange;
            toLinear = gamma ? 1.0f : 0.0f;
        }
        else if (type == kGITextureIrradiance)
        {
            decode[0] = GetGraphicsCapabilities().textureFormatSupported[kTexFormatRGB9e5Float] ? -1.0f : 5.0f;
            toLinear = gamma ? 1.0f : 0.0f;
        }
        else if (type == kGITextureBaked)
        {
            if (const LightmapSettings* settings = GetLightmapSettings())
                settings->GetLightmapDecodeValues(decode);
        }
        const bool staticUV1 = type == kGITextureBaked || type == kGITextureBakedDirectionality || type == 8 || type == kGITextureBakedAlbedo ||
                               type == kGITextureBakedEmissive || type == kGITextureBakedCharting || type == kGITextureBakedTexelValidity;
        material->SetTexture(kMainTex, &texture);
        material->SetFloat(kStaticUV1, staticUV1 ? 1.0f : 0.0f);
        material->SetSheetVector(kDecode, decode);
        material->SetFloat(kLinear, toLinear);
        SetLightmapScaleOffset(*device, Vector4f(1, 1, 0, 0));
        pass = ApplyPass0(*material);
        if (pass >= 0)
        {
            device->SetViewport(RectInt{ 5, 5, w, h });
            DrawUnitQuad(*device, pass);
        }
    }
    // At a scale of zero or less the texture is shown at its own size and without charts.
    if (object != nullptr && scale > 0.0f && pass >= 0 && lightmapKind >= 0)
    {
        LightmapSettings* settings = GetLightmapSettings();
        // The realtime charts sit where the object's system places it; the baked ones where its
        // own lightmap rectangle does.
        const EnlightenRendererInformation* inSystem =
            lightmapKind == 1 && settings != nullptr ? settings->GetSceneMapping().FindRenderer(object->GetInstanceID()) : nullptr;
        ITerrainManager* terrains = GetTerrainManager();
        if (MeshRenderer* renderer = dynamic_pptr_cast<MeshRenderer>(object))
        {
            Vector4f st(1, 1, 0, 0);
            // The system's placement comes first, then for kind 0 the renderer's own rectangle;
            // otherwise the identity (1, 1, 0, 0) is used, as for a lightmap index of 0xFFFE or
            // above.
            if (inSystem != nullptr)
                st = inSystem->dynamicLightmapSTInSystem;
            else if (lightmapKind == 0 && renderer->GetRendererData().node.lightmapIndex < 0xFFFE)
                st = renderer->GetRendererData().node.lightmapScaleOffset;
            if (Mesh* mesh = renderer->GetCachedMesh())
            {
                dynamic_array<int32_t> subMeshes(kMemTempAlloc);
                for (int32_t slot = 0; slot < renderer->GetMaterialCount(); ++slot)
                    subMeshes.push_back(renderer->GetSubsetIndex(slot));
                DrawUVCharts(*device, lightmapKind, st, *mesh, renderer->GetCachedAdditionalStreamsMesh(), subMeshes.data(), subMeshes.size());
            }
        }
        else if (terrains != nullptr && terrains->IsTerrain(object->GetInstanceID()))
        {
            Vector4f st = terrains->GetLightmapScaleOffset(*object, lightmapKind);
            if (inSystem != nullptr)
                st = inSystem->dynamicLightmapSTInSystem;
            const int32_t subMesh = 0;
            if (Mesh* mesh = terrains->GetQuadMesh(*object))
                DrawUVCharts(*device, lightmapKind, st, *mesh, nullptr, &subMesh, 1);
        }
    }
    device->SetViewport(savedViewport);
    device->SetProjectionMatrix(savedProjection);
    device->SetViewMatrix(savedView);
    device->SetWorldMatrix(savedWorld);
}

// Draws the box in world space through the view and projection already set on the device; only the
// world matrix is replaced, and restored at the end.
void DrawGIDebugBounds(const Vector3f& centre, const Vector3f& extents)
{
    GfxDevice* device = GetMainGfxDevice();
    Material* material = DebugMaterial("Unlit/Color", s_ColorMaterial);
    if (device == nullptr || material == nullptr)
        return;
    const Matrix4x4f savedWorld = device->GetWorldMatrix();
    device->SetWorldMatrix(Matrix4x4f::identity);
    static const FastPropertyName kColor("_Color");
    material->SetColor(kColor, kChartColour);
    const int32_t channels = ApplyPass0(*material);
    if (channels >= 0)
    {
        // The box is one percent larger than the given extents, so its lines lie just outside the
        // bounds: an extent of 10 becomes 10.1.
        const Vector3f lo = centre - extents * 1.01f, hi = centre + extents * 1.01f;
        const Vector3f corners[8] = { { lo.x, lo.y, lo.z }, { hi.x, lo.y, lo.z }, { hi.x, lo.y, hi.z }, { lo.x, lo.y, hi.z },
                                      { lo.x, hi.y, lo.z }, { hi.x, hi.y, lo.z }, { hi.x, hi.y, hi.z }, { lo.x, hi.y, hi.z } };
        // Corners 0 to 3 go round the bottom and 4 to 7 round the top in the same order, so corner
        // i + 4 lies above corner i. The edges are the bottom ring, the top ring and the four
        // uprights, 24 line ends in all.
        static const int kEdges[12][2] = { { 0, 1 }, { 1, 2 }, { 2, 3 }, { 3, 0 }, { 4, 5 }, { 5, 6 }, { 6, 7 }, { 7, 4 }, { 0, 4 }, { 1, 5 }, { 2, 6 }, { 3, 7 } };
        device->ImmBegin(kPrimitiveLines, static_cast<uint32_t>(channels));
        for (const auto& edge : kEdges)
            for (int end : edge)
                device->ImmVertex(corners[end].x, corners[end].y, corners[end].z);
        device->ImmEnd();
    }
    device->SetWorldMatrix(savedWorld);
}
