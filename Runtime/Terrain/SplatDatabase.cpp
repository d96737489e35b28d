/*
 * Blends a terrain's splat layers into two smaller base textures, one for colour and one for
 * metallic or specular, weighted by alphamaps that hold four layers each. After the stored fields
 * are read, AwakeAfterLoad fills empty alphamap slots and then either generates the base textures
 * or registers those a loading thread has made. GenerateBaseMap picks a mip for every layer, takes
 * the weights from GetAlphamapBytes and walks both images in 16.16 fixed point. An instance ID of
 * 0 marks a base texture that the main thread has yet to register, and GetBasemap withholds it
 * until then.
 */
#include "Runtime/Terrain/SplatDatabase.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Images/Image.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainTransfer.h"
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace splatdatabase_detail
{
// A float to an integer the way a cast truncates, but defined for every value: NaN gives 0 and
// the infinities the type's ends (stored tilings may be zero).
int64_t Truncate(double value)
{
    // NaN is the one value that differs from itself.
    if (!(value == value))
        return 0;
    // The limits lie just inside the 64-bit range, which ends near 9.223e18, so the cast at the
    // end cannot overflow.
    if (value >= 9.2e18)
        return std::numeric_limits<int64_t>::max();
    if (value <= -9.2e18)
        return std::numeric_limits<int64_t>::min();
    // Rounds towards zero: 2.9 gives 2 and -2.9 gives -2.
    return int64_t(value);
}

// One layer's reader over its texels in 16.16 fixed point; wrapping by AND assumes power-of-two
// sizes.
struct SplatSampler
{
    // Borrowed, not owned: points into the layer's texel array in GenerateBaseMap, or at kWhite
    // when the texture is missing.
    const Color32* pixels = nullptr;
    // Size times 65536, less one. For 256 texels that is 0xFFFFFF: 8 bits of texel index above 16
    // bits of fraction.
    uint32_t xMask = 0, yMask = 0;
    // Advance per base map pixel, in texels times 65536.
    uint32_t xStep = 0, yStep = 0;
    // Kept apart from x because every row begins again here, whereas y runs on from row to row.
    uint32_t xStart = 0;
    uint32_t y = 0;
    // The defaults describe a 1 by 1 image: with zero masks every read lands on texel 0, so a
    // missing texture needs just its pixel pointer set.
    uint32_t stride = 1;
    uint32_t x = 0;
    // First texel of the current line, worked out once per base map row.
    const Color32* row = nullptr;
};

// Its address doubles as a marker: GenerateBaseMap compares against it to tell a layer that has no
// texel array of its own.
const Color32 kWhite(255, 255, 255, 255);

// Gives log messages their context object; a database without an owner reports 0.
int32_t SplatOwnerID(const TerrainData* owner) { return owner != nullptr ? owner->GetInstanceID() : 0; }

// The loading thread must use the thread-safe lookup. Callers have to handle null, which also
// covers an object that is not a Texture2D.
Texture2D* ResolveTexture(int32_t instanceID, bool threaded)
{
    Object* object = threaded ? InstanceIDToObjectThreadSafe(instanceID, 1) : DereferenceInstanceID(instanceID);
    return dynamic_pptr_cast<Texture2D>(object);
}

// A packed pixel weighted by w / 256, two channels at a time.
uint32_t WeightPacked(uint32_t pixel, uint32_t w)
{
    // Every second channel is masked out, so each product has 16 bits to itself: 255 * 255 = 65025
    // still fits and cannot spill into its neighbour. Dividing by 256 makes a full weight of 255
    // turn 255 into 254.
    const uint32_t low = (((pixel & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
    const uint32_t high = ((((pixel >> 8) & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
    return low | (high << 8);
}

// Copies the bytes in memory order, so a word written back to an RGBA32 row keeps its channels in
// place whatever the byte order of the machine.
uint32_t PackColor(const Color32& c)
{
    uint32_t word;
    std::memcpy(&word, &c, 4);
    return word;
}
} // namespace splatdatabase_detail

using namespace splatdatabase_detail;

// The names and their order are the stored format, so changing either changes how existing terrain
// data is read.
template<class TransferFunction>
void SplatPrototype::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(texture, "texture");
    transfer.Transfer(normalMap, "normalMap");
    terrain_transfer::TransferVector2(transfer, tileSize, "tileSize");
    terrain_transfer::TransferVector2(transfer, tileOffset, "tileOffset");
    transfer.Transfer(specularMetallic, "specularMetallic");
    transfer.Transfer(smoothness, "smoothness");
}
TERRAIN_INSTANTIATE_TRANSFER(SplatPrototype)

SplatDatabase::SplatDatabase(TerrainData* owner) : m_Owner(owner), m_Splats(kMemTerrain), m_AlphaTextures(kMemTerrain) {}

SplatDatabase::~SplatDatabase() = default;

// The base textures and the dirty flag are not stored; they are derived from these fields and made
// again after loading.
template<class TransferFunction>
void SplatDatabase::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Splats, "m_Splats");
    transfer.Transfer(m_AlphaTextures, "m_AlphaTextures");
    transfer.Transfer(m_AlphamapResolution, "m_AlphamapResolution");
    transfer.Transfer(m_BaseMapResolution, "m_BaseMapResolution");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    transfer.Transfer(m_MaterialRequiresMetallic, "m_MaterialRequiresMetallic");
    transfer.Transfer(m_MaterialRequiresSmoothness, "m_MaterialRequiresSmoothness");
    // The two flags leave the stream off a four-byte boundary, so padding follows before whatever
    // is stored next.
    transfer.Align();
}
TERRAIN_INSTANTIATE_TRANSFER(SplatDatabase)

void SplatDatabase::SetMaterialRequirements(bool metallic, bool smoothness)
{
    // Compared before the assignment, since both settings shape the baked pixels: one the layer
    // alpha, the other the metallic or specular colour. Setting the same values again costs no
    // rebuild.
    if (metallic != m_MaterialRequiresMetallic || smoothness != m_MaterialRequiresSmoothness)
        m_BaseMapDirty = true;
    m_MaterialRequiresMetallic = metallic;
    m_MaterialRequiresSmoothness = smoothness;
}

void SplatDatabase::DestroyBaseTextures()
{
    // Iterates over the addresses of the members so that each pointer is also cleared, which makes
    // a second call harmless.
    for (Texture2D** texture : { &m_BaseMap, &m_MetallicSpecularBaseMap })
    {
        if (*texture != nullptr)
            Object::DestroyAndFree(*texture);
        *texture = nullptr;
    }
}

void SplatDatabase::CreateMissingAlphamaps()
{
    // Rounds up to whole textures of four layers: 4 layers need one, 5 need two. The loop fills
    // empty slots up to that number and adds no slots.
    const size_t needed = (m_Splats.size() + 3) / 4;
    for (size_t i = 0; i < needed && i < m_AlphaTextures.size(); ++i)
    {
        if (m_AlphaTextures[i].IsValid())
            continue;
        Texture2D* texture = CreateTexture2DObject(4, kMemTexture);
        if (texture == nullptr)
            continue;
        texture->Resize(m_AlphamapResolution, m_AlphamapResolution, kTexFormatARGB32, true);
        texture->SetWrapMode(1);
        // The first texture gives layer 0 full weight and the others give nothing, so new
        // alphamaps show the first layer everywhere and the weights of a texel add up to one.
        const ColorRGBA fill = i == 0 ? ColorRGBA(1, 0, 0, 0) : ColorRGBA(0, 0, 0, 0);
        texture->SetName(FormatString("SplatAlpha %u", unsigned(m_AlphaTextures.size())).c_str());
        m_AlphaTextures[i] = PPtr<Texture2D>(texture);
        m_BaseMapDirty = true;
        ImageReference image;
        if (!texture->GetWriteImageReference(image, 0, 0))
        {
            ErrorString("Unable to retrieve image reference");
            continue;
        }
        // ARGB32 keeps the channels as alpha, red, green, blue.
        const Color32 c = ToColor32(fill);
        // For the first texture the fill becomes the bytes 0, 255, 0, 0: alpha none, red full.
        const uint8_t bytes[4] = { c.a, c.r, c.g, c.b };
        for (int32_t y = 0; y < image.height; ++y)
        {
            uint8_t* row = image.GetRowPtr(y);
            for (int32_t x = 0; x < image.width; ++x)
                std::memcpy(row + 4 * x, bytes, 4);
        }
        texture->UpdateImageData();
    }
}

// Finishes base textures on the main thread. An ID is assigned once, but the awake step runs on
// every call, so that freshly written pixels are taken up after a rebuild too.
void SplatDatabase::RegisterBaseTextures()
{
    for (Texture2D* texture : { m_BaseMap, m_MetallicSpecularBaseMap })
    {
        if (texture == nullptr)
            continue;
        if (texture->GetInstanceID() == 0)
        {
            Object::AssignNewInstanceID(texture);
            // These textures are derived data, so they are hidden and kept out of saved files.
            texture->SetHideFlags(kHideAndDontSave);
        }
        texture->AwakeAfterLoad(0);
    }
}

void SplatDatabase::AwakeAfterLoad()
{
    // Has to come first, because generating the base map reads its weights from the alphamaps.
    CreateMissingAlphamaps();
    // No base map means the loading thread made none, and one with an ID belongs to an earlier
    // load and may be out of date; both are generated here. An ID of 0 means it was just filled
    // and lacks only registration.
    if (m_BaseMap == nullptr || m_BaseMap->GetInstanceID() != 0)
        GenerateBaseMap(false);
    else
        RegisterBaseTextures(); // made on the loading thread
}

Texture2D* SplatDatabase::GetBasemap()
{
    // The blend depends on the colour space, so a base map baked under another one is rebuilt on
    // demand.
    if (m_ColorSpace != ::GetColorSpace())
        GenerateBaseMap(false);
    // A texture still without an ID is reported as missing, so callers cannot pick it up before it
    // has been registered.
    return m_BaseMap != nullptr && m_BaseMap->GetInstanceID() != 0 ? m_BaseMap : nullptr;
}

// One unresolved layer or alphamap is enough for false, because a bake without it would put wrong
// colours into the base map.
bool SplatDatabase::AreTexturesAvailableThreaded() const
{
    for (const SplatPrototype& splat : m_Splats)
        if (ResolveTexture(splat.texture.GetInstanceID(), true) == nullptr)
            return false;
    for (const PPtr<Texture2D>& alpha : m_AlphaTextures)
        if (ResolveTexture(alpha.GetInstanceID(), true) == nullptr)
            return false;
    return true;
}

// Fills out with one byte per layer for each texel, the layers of a texel side by side: layer k of
// texel t is at t * n + k. It can also change m_AlphamapResolution, so callers should read that
// field afterwards.
void SplatDatabase::GetAlphamapBytes(dynamic_array<uint8_t>& out, bool mainThread)
{
    const int32_t context = SplatOwnerID(m_Owner);
    for (size_t i = 0; i < m_AlphaTextures.size(); ++i)
    {
        const Texture2D* texture = ResolveTexture(m_AlphaTextures[i].GetInstanceID(), !mainThread);
        if (texture == nullptr)
        {
            LogMessage(FormatString("splatdatabase alphamap %d is null", int(i)).c_str(), 0, __FILE__, __LINE__, kLogModeError, context);
            continue;
        }
        if (texture->GetDataWidth() == m_AlphamapResolution)
            continue;
        if (i > 0)
            LogMessage(FormatString("splatdatabase alphamap %d texture size doesn't match to other alphamap textures.", int(i)).c_str(), 0, __FILE__,
                       __LINE__, kLogModeError, context);
        else
        {
            LogMessage(FormatString("splatdatabase alphamap %d texture size doesn't match alphamap resolution setting: please resave the terrain asset.",
                                    int(i))
                           .c_str(),
                       0, __FILE__, __LINE__, kLogModeScriptingWarning, context);
            // The first alphamap overrules the setting. If the setting says 512 and texture 0 is
            // 1024 wide, 1024 is used from here on and the later textures are measured against it,
            // so the loop must start at index 0.
            m_AlphamapResolution = texture->GetDataWidth();
        }
    }
    const size_t a = size_t(std::max(m_AlphamapResolution, 0));
    const size_t n = m_Splats.size();
    const size_t texels = a * a;
    out.clear();
    // Starts from zero, so layers beyond the existing alphamaps simply have no weight.
    out.resize(texels * n, uint8_t(0));
    if (texels == 0 || n == 0)
        return;
    // The scratch image: on the stack when small.
    Color32 small[500];
    // 500 colours are 2000 bytes: a 22 by 22 alphamap needs 1936 and stays on the stack, while 23
    // by 23 needs 2116 and is allocated. The same comparison with small decides at the end whether
    // to free it.
    Color32* scratch = texels * sizeof(Color32) < 2000 ? small : static_cast<Color32*>(ORVEX_MALLOC_ALIGNED(kMemTempAlloc, texels * sizeof(Color32), 16));
    for (size_t i = 0; i < m_AlphaTextures.size() && 4 * i < n; ++i)
    {
        // The last texture may be partly used: with 6 layers, texture 1 supplies two channels.
        const size_t channels = std::min<size_t>(4, n - 4 * i);
        const Texture2D* texture = ResolveTexture(m_AlphaTextures[i].GetInstanceID(), !mainThread);
        if (texture == nullptr || size_t(texture->GetDataWidth()) != a || size_t(texture->GetDataHeight()) != a || !texture->GetPixels32(0, scratch, texels))
        {
            LogMessage(FormatString("splatdatabase alphamap %d is invalid", int(i)).c_str(), 0, __FILE__, __LINE__, kLogModeError, context);
            // Cleared because the scratch image is shared by all textures; otherwise these layers
            // would take over the weights of the texture read before.
            std::memset(static_cast<void*>(scratch), 0, texels * sizeof(Color32));
        }
        for (size_t t = 0; t < texels; ++t)
        {
            // Red, green, blue and alpha hold four consecutive layers. With 5 layers, red of
            // texture 1 at texel 2 goes to 2 * 5 + 4 = 14.
            const uint8_t bytes[4] = { scratch[t].r, scratch[t].g, scratch[t].b, scratch[t].a };
            for (size_t c = 0; c < channels; ++c)
                out[t * n + 4 * i + c] = bytes[c];
        }
    }
    if (scratch != small)
        ORVEX_FREE(kMemTempAlloc, scratch);
}

// Makes the texture or brings an existing one to the wanted size, format and mip chain. The
// pointer is passed by reference so that a new texture lands in the member itself. One that
// already fits is kept, along with its instance ID.
bool SplatDatabase::PrepareBaseTexture(Texture2D*& texture, int32_t size, bool onLoadingThread)
{
    if (texture == nullptr)
    {
        // Made without an instance ID: the main thread registers it once it is filled.
        Object* made = Texture2D::GetTypeStatic()->factory(kMemTexture, onLoadingThread ? kCreateObjectFromNonMainThread : kCreateObjectDefault);
        texture = static_cast<Texture2D*>(made);
        if (texture == nullptr)
            return false;
        // The factory is called directly here, so the type index and the defaults are set by hand
        // before the pixels are allocated.
        texture->SetRuntimeTypeIndex(Texture2D::GetTypeStatic()->runtimeTypeIndex);
        texture->ResetToDefaults();
        return texture->InitTexture(size, size, kTexFormatRGBA32, Texture2D::kInitMipmaps, 1);
    }
    if (texture->GetDataWidth() != size || texture->GetDataHeight() != size || texture->GetTextureFormat() != kTexFormatRGBA32 || texture->GetMipCount() <= 1)
        return texture->Resize(size, size, kTexFormatRGBA32, true);
    return true;
}

// Runs on either thread, and onLoadingThread must tell which: it selects the way textures are
// looked up and created, and leaves registration to the main thread.
void SplatDatabase::GenerateBaseMap(bool onLoadingThread)
{
    // Returning before anything is made leaves a null base map null, and AwakeAfterLoad takes that
    // as the request to generate it on the main thread.
    if (onLoadingThread && !AreTexturesAvailableThreaded())
        return;
    const int32_t context = SplatOwnerID(m_Owner);
    const int32_t r = m_BaseMapResolution;
    if (!PrepareBaseTexture(m_BaseMap, r, onLoadingThread))
    {
        LogMessage("Unable to create base map", 0, __FILE__, __LINE__, kLogModeError, context);
        return;
    }
    // Each layer has one flat colour in this texture, so detail comes from the alphamap alone and
    // a quarter of the base size is the upper limit: alphamap 512 and base map 1024 give 256.
    const int32_t m = std::min(m_AlphamapResolution, r / 4);
    if (!PrepareBaseTexture(m_MetallicSpecularBaseMap, m, onLoadingThread))
    {
        LogMessage("Unable to create base map", 0, __FILE__, __LINE__, kLogModeError, context);
        return;
    }
    const Vector3f terrainSize = m_Owner != nullptr ? m_Owner->GetHeightmap().GetSize() : Vector3f(1, 1, 1);
    const size_t n = m_Splats.size();

    // Each layer read at the mip whose texels per tile come closest to the base map's.
    bool anySRGB = false;
    dynamic_array<dynamic_array<Color32>> pixels(kMemTempAlloc);
    dynamic_array<SplatSampler> samplers(kMemTempAlloc);
    pixels.resize(n);
    samplers.resize(n);
    for (size_t k = 0; k < n; ++k)
    {
        const SplatPrototype& splat = m_Splats[k];
        SplatSampler& s = samplers[k];
        const Texture2D* texture = ResolveTexture(splat.texture.GetInstanceID(), onLoadingThread);
        if (texture == nullptr)
        {
            LogMessage(FormatString("TerrainData is missing splat texture %d.", int(k)).c_str(), 0, __FILE__, __LINE__, kLogModeError, context);
            // The sampler keeps its defaults, so the layer still takes part in the blend as plain
            // white.
            s.pixels = &kWhite;
            continue;
        }
        // One layer with sRGB data is enough to make the base map sRGB.
        anySRGB |= texture->GetStoredColorSpace() != 0;
        const int64_t w = texture->GetDataWidth(), h = texture->GetDataHeight();
        // A tile size of zero gives infinity or NaN here, which Truncate turns into defined
        // integers further down.
        const double tilesX = double(terrainSize.x) / splat.tileSize.x, tilesZ = double(terrainSize.z) / splat.tileSize.y;
        // Base map pixels that one tile covers, at least 1 to keep the next division defined. A
        // 1000 unit terrain with 10 unit tiles has 100 tiles, so a 1024 pixel base map gives each
        // 10 pixels.
        const int64_t perTileX = std::max<int64_t>(1, Truncate(double(r) / tilesX));
        const int64_t perTileZ = std::max<int64_t>(1, Truncate(double(r) / tilesZ));
        const int64_t ratio = (w * h) / (perTileX * perTileZ);
        // The ratio counts texels per pixel by area and each mip divides the area by four, hence
        // half the logarithm. A 1024 square texture over 10 by 10 pixels gives 10485, half of log2
        // is 6.68, and mip 6 with 16 by 16 texels is read.
        int64_t mip = ratio > 0 ? Truncate(0.5 * std::log2(double(ratio))) : 0;
        mip = std::min<int64_t>(mip, texture->GetMipCount() - 1);
        mip = std::clamp<int64_t>(mip, 0, 30);
        const int64_t block = GetTextureBlockSize(TextureFormat(texture->GetTextureFormat()));
        // The smallest mips of a block format still take up a whole block, so the size read does
        // not drop below one.
        const int64_t mipW = std::max<int64_t>(w >> mip, block), mipH = std::max<int64_t>(h >> mip, block);
        dynamic_array<Color32>& texels = pixels[k];
        texels.set_memory_label(kMemTempAlloc);
        texels.resize(size_t(mipW * mipH), Color32(0, 0, 0, 0));
        if (!texture->GetPixels32(int32_t(mip), texels.data(), texels.size()))
        {
            std::fill(texels.begin(), texels.end(), Color32(0, 0, 0, 0));
            LogMessage("Failed to get pixels of splat texture", 0, __FILE__, __LINE__, kLogModeError, context);
        }
        // Smoothness belongs in alpha. A texture with its own alpha channel keeps it; the others
        // get the layer's constant, 0.5 becoming 127.
        if (m_MaterialRequiresSmoothness && !HasAlphaTextureFormat(TextureFormat(texture->GetTextureFormat())))
        {
            const uint8_t alpha = uint8_t(std::clamp<int64_t>(Truncate(double(splat.smoothness) * 255.0), 0, 255));
            for (Color32& c : texels)
                c.a = alpha;
        }
        // The pointer goes into pixels[k], so that array must not be resized after this line.
        s.pixels = texels.data();
        s.xMask = uint32_t(mipW * 65536 - 1);
        s.yMask = uint32_t(mipH * 65536 - 1);
        s.xStep = uint32_t(Truncate(tilesX * double(mipW) / double(r) * 65536.0));
        s.yStep = uint32_t(Truncate(tilesZ * double(mipH) / double(r) * 65536.0));
        // A negative offset wraps through the unsigned conversion and the mask. Minus a quarter
        // tile of 256 texels is -64, which becomes texel 192. This holds because the mip sizes are
        // powers of two.
        s.xStart = uint32_t(Truncate(double(splat.tileOffset.x / splat.tileSize.x) * double(mipW) * 65536.0));
        // Half a step moves the first sample to the middle of its pixel; x gets the same shift at
        // the start of each row.
        s.y = (uint32_t(Truncate(double(splat.tileOffset.y / splat.tileSize.y) * double(mipH) * 65536.0)) + s.yStep / 2) & s.yMask;
        s.stride = uint32_t(mipW);
    }

    const bool linear = ::GetColorSpace() == 1;
    // A changed colour space needs the texture storage set up again, with the flag set first. This
    // must happen before the pixels are written, since it starts the texture afresh.
    if (linear && anySRGB != (m_BaseMap->GetStoredColorSpace() != 0))
    {
        m_BaseMap->SetStoredColorSpaceNoDirty(anySRGB ? 1 : 0);
        m_BaseMap->InitTexture(r, r, kTexFormatRGBA32, Texture2D::kInitMipmaps, 1);
    }
    else
        m_BaseMap->SetStoredColorSpaceNoDirty(anySRGB ? 1 : 0);
    // Blending in linear light makes sense only for sRGB texels in a linear project; all other
    // cases use the cheaper integer path.
    const bool linearBlend = anySRGB && linear && n > 0;
    dynamic_array<dynamic_array<float>> linearPixels(kMemTempAlloc);
    if (linearBlend)
    {
        linearPixels.resize(n);
        for (size_t k = 0; k < n; ++k)
        {
            // A missing texture has the single white texel and no array of its own, so its count
            // cannot be taken from pixels[k].
            const size_t count = samplers[k].pixels == &kWhite ? 1 : pixels[k].size();
            linearPixels[k].set_memory_label(kMemTempAlloc);
            linearPixels[k].resize_uninitialized(count * 4);
            for (size_t t = 0; t < count; ++t)
            {
                const Color32& c = samplers[k].pixels[t];
                float* f = &linearPixels[k][t * 4];
                f[0] = c.r / 255.0f, f[1] = c.g / 255.0f, f[2] = c.b / 255.0f, f[3] = c.a / 255.0f;
            }
        }
    }

    dynamic_array<uint8_t> weights(kMemTempAlloc);
    // Called before the resolution is read on the next line, because the call may correct it.
    GetAlphamapBytes(weights, !onLoadingThread);
    const uint64_t a = uint64_t(std::max(m_AlphamapResolution, 0));

    // The base map, row by row; the alphamap cursor steps by A / R per pixel and per row.
    m_BaseMap->UnshareTextureData();
    ImageReference image;
    if (m_BaseMap->GetWriteImageReference(image, 0, 0))
    {
        // Alphamap cells per pixel in 16.16. An alphamap of 512 and a base map of 1024 give 32768,
        // half a cell, so each cell serves two pixels in a row.
        const uint32_t step = r > 0 ? uint32_t((a * 65536) / uint64_t(r)) : 0;
        uint32_t yAcc = 0;
        for (int32_t y = 0; y < image.height; ++y, yAcc += step)
        {
            uint32_t* out = reinterpret_cast<uint32_t*>(image.GetRowPtr(y));
            for (SplatSampler& s : samplers)
            {
                // Every row starts from the same column, so tiling errors do not build up from row
                // to row.
                s.x = (s.xStart + s.xStep / 2) & s.xMask;
                s.row = s.pixels + size_t(s.y >> 16) * s.stride;
            }
            uint32_t xAcc = 0;
            for (int32_t x = 0; x < image.width; ++x, xAcc += step)
            {
                // The cell index is held to the last row and column, then multiplied by the layer
                // count to reach that cell's first weight.
                const size_t cell = a > 0 ? (size_t(std::min<uint64_t>(yAcc >> 16, a - 1)) * a + std::min<uint64_t>(xAcc >> 16, a - 1)) * n : 0;
                uint32_t word = 0;
                if (linearBlend)
                {
                    float acc[4] = { 0, 0, 0, 0 };
                    for (size_t k = 0; k < n; ++k)
                    {
                        const SplatSampler& s = samplers[k];
                        // The float texels are laid out like the packed ones, so the packed row
                        // pointer also yields the index into them.
                        const size_t texel = size_t(s.row - s.pixels) + (s.x >> 16);
                        const float* f = &linearPixels[k][texel * 4];
                        const float w = weights.empty() ? 0.0f : weights[cell + k] / 255.0f;
                        // Squaring stands in for the sRGB curve, and the square root below undoes
                        // it. White at weight 128 over black adds up to 0.502 and comes out as
                        // 180, where a direct blend would give 128.
                        for (int c = 0; c < 4; ++c)
                            acc[c] += f[c] * f[c] * w;
                    }
                    uint8_t bytes[4];
                    for (int c = 0; c < 4; ++c)
                        bytes[c] = acc[c] > 0.0f ? uint8_t(std::min(std::sqrt(acc[c]) * 255.0f, 255.0f)) : 0;
                    std::memcpy(&word, bytes, 4);
                }
                else
                    for (size_t k = 0; k < n; ++k)
                    {
                        const SplatSampler& s = samplers[k];
                        // Packed words are added without a check for carries. As long as the
                        // weights of a cell add up to 255 at most, a channel reaches no more than
                        // 254 and stays within its byte.
                        word += WeightPacked(PackColor(s.row[s.x >> 16]), weights.empty() ? 0u : weights[cell + k]);
                    }
                out[x] = word;
                for (SplatSampler& s : samplers)
                    s.x = (s.x + s.xStep) & s.xMask;
            }
            // The rows advance together with the alphamap cursor, wrapping at the mip height,
            // which repeats the tile.
            for (SplatSampler& s : samplers)
                s.y = (s.y + s.yStep) & s.yMask;
        }
        // Without layers the base map is opaque white.
        if (n == 0)
            for (int32_t y = 0; y < image.height; ++y)
                std::memset(image.GetRowPtr(y), 255, size_t(image.width) * 4);
    }

    // The metallic/specular base texture: each layer's one colour, weighted alike.
    dynamic_array<uint32_t> layerColours(kMemTempAlloc);
    layerColours.resize_uninitialized(n);
    for (size_t k = 0; k < n; ++k)
    {
        const Vector4f& v = m_Splats[k].specularMetallic;
        // A metallic material reads one value from w and spreads it over the three colour
        // channels; otherwise x, y and z are the specular colour.
        const ColorRGBA colour = m_MaterialRequiresMetallic ? ColorRGBA(v.w, v.w, v.w, 1.0f) : ColorRGBA(v.x, v.y, v.z, 1.0f);
        Color32 c = ToColor32(colour);
        // Alpha goes through the same weighting as the colour, so it starts from full in every
        // layer.
        c.a = 255;
        layerColours[k] = PackColor(c);
    }
    m_MetallicSpecularBaseMap->UnshareTextureData();
    if (m_MetallicSpecularBaseMap->GetWriteImageReference(image, 0, 0))
    {
        // The step is worked out anew for this size: an alphamap of 512 over 256 pixels moves two
        // cells at a time and reads one of them, without averaging.
        const uint32_t step = m > 0 ? uint32_t((a * 65536) / uint64_t(m)) : 0;
        uint32_t yAcc = 0;
        for (int32_t y = 0; y < image.height; ++y, yAcc += step)
        {
            uint32_t* out = reinterpret_cast<uint32_t*>(image.GetRowPtr(y));
            uint32_t xAcc = 0;
            for (int32_t x = 0; x < image.width; ++x, xAcc += step)
            {
                const size_t cell = a > 0 ? (size_t(std::min<uint64_t>(yAcc >> 16, a - 1)) * a + std::min<uint64_t>(xAcc >> 16, a - 1)) * n : 0;
                uint32_t word = 0;
                // The same packed sum as above, but with a constant per layer, so no sampler is
                // needed.
                for (size_t k = 0; k < n; ++k)
                    word += WeightPacked(layerColours[k], weights.empty() ? 0u : weights[cell + k]);
                out[x] = word;
            }
        }
    }

    for (Texture2D* texture : { m_BaseMap, m_MetallicSpecularBaseMap })
    {
        texture->SetFilterMode(1);
        texture->SetAnisoLevel(1);
        texture->SetMipMapBias(0.0f);
        texture->SetWrapMode(1);
        // The smaller mips are derived from level 0, so this has to follow all pixel writes.
        texture->RebuildMipMap();
    }
    // On the loading thread the textures keep ID 0, which tells AwakeAfterLoad to register them
    // instead of baking again.
    if (!onLoadingThread)
        RegisterBaseTextures();
    // Recorded only after a complete bake. GetBasemap compares this value with the current colour
    // space to decide on a rebuild, and the early returns above leave the dirty flag as it was.
    m_ColorSpace = ::GetColorSpace();
    m_BaseMapDirty = false;
}
