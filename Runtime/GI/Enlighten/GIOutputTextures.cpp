// Where the solver writes: each system's output rectangle inside its atlas's textures, the
// objects that present that place to the kit, and the atlas records with their references.
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GI/Enlighten/GITextures.h"
#include "Runtime/Images/Image.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Textures/Texture2D.h"

#include <new>

namespace gioutput_detail
{
// Texture format of each output slot: the first entry is irradiance, the second directionality.
// GetOutputRowPitch sizes rows from this table while PlaceSystemOutput sizes its offset from the
// texture's own format, so the two must agree or rows land in the wrong place.
int32_t s_OutputFormats[4] = { kTexFormatRGB9e5Float, kTexFormatRGBA32, kTexFormatRGBA32, 0 };

// ID 0 means no texture, and the ID of a destroyed texture also resolves to null, so callers test
// the result and not the ID.
Texture2D* TextureOf(int32_t instanceID) { return instanceID != 0 ? dynamic_pptr_cast<Texture2D>(Object::IDToPointer(instanceID)) : nullptr; }

// Looked up again on each call, because the pointer refers into the current LightmapSettings
// object. Null without settings, which callers treat like an unknown system.
const EnlightenSceneMapping* CurrentMapping()
{
    LightmapSettings* settings = GetLightmapSettings();
    return settings != nullptr ? &settings->GetSceneMapping() : nullptr;
}
} // namespace gioutput_detail

using namespace gioutput_detail;

int32_t* GetGIOutputFormats() { return s_OutputFormats; }

// Only irradiance depends on the device; without the shared-exponent format it falls back to 8
// bits. Textures that already exist are not rebuilt here.
void UpdateGIOutputFormat() { s_OutputFormats[0] = GetGraphicsCapabilities().textureFormatSupported[kTexFormatRGB9e5Float] ? kTexFormatRGB9e5Float : kTexFormatRGBA32; }

bool IsOutputFormatRGB9e5() { return s_OutputFormats[0] == kTexFormatRGB9e5Float; }

// ---- Atlas records ---------------------------------------------------------------------------

GIAtlas::GIAtlas() : m_RefCount(1), m_ReleaseGuard(1)
{
    for (int i = 0; i < 3; ++i)
    {
        m_Textures[i] = 0;
        m_Dirty[i].store(0);
        m_Ready[i].store(0);
    }
    // The guard drops to 0 once the slots are filled. m_RefCount keeps its 1, which is the
    // creator's own reference.
    m_ReleaseGuard.fetch_sub(1, std::memory_order_seq_cst);
}

GIAtlas* CreateGIAtlas()
{
    void* block = AllocateMemory(sizeof(GIAtlas), 16, kMemGI, 0, __FILE__, __LINE__);
    return new (block) GIAtlas();
}

// Counterpart of CreateGIAtlas: placement new needs the explicit destructor call, and the block
// goes back to kMemGI. This body leaves the textures alone; ReleaseAtlasTextures destroys them.
void FreeGIAtlas(GIAtlas* atlas)
{
    if (atlas == nullptr)
        return;
    atlas->~GIAtlas();
    FreeMemory(atlas, kMemGI);
}

bool ReleaseAtlasTextures(GIAtlas& atlas)
{
    // A system that still holds a reference may have the solver writing into these pixels, so
    // nothing is touched and false tells the caller to keep the record.
    if (atlas.m_RefCount.load(std::memory_order_seq_cst) >= 1)
    {
        ErrorString("Attempting to release atlas texture that is in use. Cannot release texture.");
        return false;
    }
    for (int32_t& id : atlas.m_Textures)
    {
        if (Texture2D* texture = TextureOf(id))
            DestroyObjectHighLevel(texture);
        id = 0;
    }
    return true;
}

// ---- The kit's view of a place --------------------------------------------------------------

void OrvexGPUTextureUpdater::Release()
{
    this->~OrvexGPUTextureUpdater();
    Geo::AlignedFree(this, "OrvexGPUTextureUpdater");
}

void OrvexGPUTexture::Release()
{
    // The texture owns its updater, so the updater goes first, while the member can still be read.
    if (m_Updater != nullptr)
        m_Updater->Release();
    m_Updater = nullptr;
    this->~OrvexGPUTexture();
    Geo::AlignedFree(this, "OrvexGPUTexture");
}

OrvexGPUTextureUpdater* CreateGPUTextureUpdater(int32_t kitFormat, int32_t rowPitch, int32_t width, int32_t height, void* address, int32_t colorSpace,
                                                int32_t slot)
{
    void* block = Geo::AlignedMalloc(sizeof(OrvexGPUTextureUpdater), 8, "OrvexGPUTextureUpdater");
    return block != nullptr ? new (block) OrvexGPUTextureUpdater(kitFormat, rowPitch, width, height, address, colorSpace, slot) : nullptr;
}

// Accepts a null updater, so a failed CreateGPUTextureUpdater can be passed straight in. When this
// allocation fails, the updater is not released here.
OrvexGPUTexture* CreateGPUTexture(OrvexGPUTextureUpdater* updater)
{
    if (updater == nullptr)
        return nullptr;
    void* block = Geo::AlignedMalloc(sizeof(OrvexGPUTexture), 8, "OrvexGPUTexture");
    return block != nullptr ? new (block) OrvexGPUTexture(updater) : nullptr;
}

// ---- Placement ---------------------------------------------------------------------------------

int32_t EnlightenRuntimeManager::GetOutputRowPitch(const Geo::GeoGuid& system, int32_t slot) const
{
    const EnlightenSceneMapping* mapping = CurrentMapping();
    const EnlightenSystemAtlasInformation* atlas = nullptr;
    if (mapping == nullptr || mapping->FindSystemByInputHash(ToHash128(system), nullptr, &atlas) < 0 || atlas == nullptr)
        return 0;
    // The pitch spans the whole atlas row, not the system's rectangle: a 4-wide system in a
    // 16-wide atlas with 4-byte texels gets 64, which steps over its neighbours.
    return static_cast<int32_t>(GetTextureRowSize(atlas->atlasSize, static_cast<TextureFormat>(s_OutputFormats[slot])));
}

// Runs once per output kind, and each call that finds the system takes one atlas reference: two
// systems with two kinds each make 4. The reference stays taken even if null is returned further
// down, and m_Atlas records where to give it back.
void* EnlightenRuntimeManager::PlaceSystemOutput(const Geo::GeoGuid& system, AtlasedSystem& kitSystem, int32_t kind)
{
    const int32_t slot = kind == 1 ? 1 : 0;
    const EnlightenSceneMapping* mapping = CurrentMapping();
    const EnlightenSystemInformation* record = nullptr;
    const EnlightenSystemAtlasInformation* atlasRecord = nullptr;
    if (mapping == nullptr || mapping->FindSystemByInputHash(ToHash128(system), &record, &atlasRecord) < 0 || record == nullptr || atlasRecord == nullptr)
    {
        kitSystem.m_Atlas = nullptr;
        return nullptr;
    }
    // A reference to the map's own slot, so a new record is stored by assigning to it.
    // CreateGIAtlas already counts this call, hence no increment on that branch.
    GIAtlas*& entry = m_Atlases[atlasRecord->atlasHash];
    if (entry != nullptr)
        entry->m_RefCount.fetch_add(1, std::memory_order_seq_cst);
    else
        entry = CreateGIAtlas();
    GIAtlas& atlas = *entry;
    kitSystem.m_Atlas = &atlas;

    const int32_t size = atlasRecord->atlasSize;
    // The first system placed in an atlas builds the texture and later ones share it. If the build
    // fails the ID stays 0, and the next placement tries again.
    if (TextureOf(atlas.m_Textures[slot]) == nullptr)
    {
        Texture2D* texture = BuildSystemTexture(size, size, slot == 0 ? kGITextureIrradiance : kGITextureDirectionality);
        atlas.m_Textures[slot] = texture != nullptr ? texture->GetInstanceID() : 0;
        atlas.m_Dirty[slot].store(1);
        atlas.m_Ready[slot].store(0);
    }
    if (slot == 1)
    {
        Texture2D* copy = TextureOf(atlas.m_Textures[2]);
        if (copy == nullptr)
            copy = BuildSystemTexture(size, size, kGITextureDirectionality);
        if (copy != nullptr)
        {
            // The systems' RGBX images side by side, as the output lies in the atlas.
            const RadiosityData* data = FindRadiosityData(record->radiositySystemHash);
            ImageReference destination;
            if (data != nullptr && data->m_RGBX != nullptr && data->m_RGBX->GetData() != nullptr && copy->GetWriteImageReference(destination, 0, 0))
            {
                const TextureFormat format = static_cast<TextureFormat>(copy->GetTextureFormat());
                const int32_t width = data->m_RGBX->GetWidth();
                // The source wraps the loaded words without copying them; the cast is needed
                // because ImageReference takes a mutable pointer, though the blit only reads from
                // it.
                ImageReference source(width, data->m_RGBX->GetHeight(), static_cast<int32_t>(GetTextureRowSize(width, format)), format,
                                      const_cast<uint32_t*>(data->m_RGBX->GetData()));
                // Only this system's rectangle is written, so images placed earlier by other
                // systems survive.
                destination.BlitImageAt(source, record->atlasOffsetX, record->atlasOffsetY);
            }
            atlas.m_Textures[2] = copy->GetInstanceID();
        }
        // Marked again for each system added, so the new rectangle gets uploaded. Ready is set at
        // once because this slot is filled from loaded data and waits for no solve.
        atlas.m_Dirty[2].store(1);
        atlas.m_Ready[2].store(1);
    }

    Texture2D* texture = TextureOf(atlas.m_Textures[slot]);
    if (texture == nullptr)
        return nullptr;
    // Must come before the address is taken, so that the solver writes to pixels belonging to this
    // texture alone.
    texture->UnshareTextureData();
    uint8_t* pixels = texture->GetRawImageData(0);
    if (pixels == nullptr)
        return nullptr;
    const TextureFormat format = static_cast<TextureFormat>(texture->GetTextureFormat());
    // First texel of the rectangle: offset (8, 4) in a 16-wide atlas with 4-byte texels gives 4 *
    // 64 + 8 * 4 = 288 bytes.
    return pixels + static_cast<size_t>(record->atlasOffsetY) * GetTextureRowSize(size, format) +
           static_cast<size_t>(record->atlasOffsetX) * static_cast<size_t>(GetBytesFromTextureFormat(format));
}

// Goes from data hash to system GUID, then to the system, its atlas and the slot's texture; a miss
// at any step gives null. Slots run from 0 to 2.
Texture2D* EnlightenRuntimeManager::GetAtlasTexture(const Hash128& systemHash, int32_t slot)
{
    const Hash128Pair<Geo::GeoGuid>* entry = m_SystemsInSolver.Find(systemHash);
    if (entry == m_SystemsInSolver.end() || slot < 0 || slot > 2)
        return nullptr;
    const auto system = m_Systems.find(entry->value);
    if (system == m_Systems.end() || system->second == nullptr)
        return nullptr;
    // The cast is unchecked, so whatever is stored in m_Systems has to be an AtlasedSystem.
    const GIAtlas* atlas = static_cast<AtlasedSystem*>(system->second)->m_Atlas;
    return atlas != nullptr ? TextureOf(atlas->m_Textures[slot]) : nullptr;
}
