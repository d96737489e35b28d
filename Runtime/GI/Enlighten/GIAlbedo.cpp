// Albedo and emission for the solver: a full render of a system's renderers through the meta
// pass when the system joins or a renderer asks, and the cheap path that changes one
// material's emissive colour for an animated emission without rendering.
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"

#include "Runtime/GI/Enlighten/GIEnvironment.h"
#include "Runtime/GI/Enlighten/MetaPass.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Renderers/Renderer.h"

#include <algorithm>
#include <cstring>

namespace gialbedo_detail
{
// Yields null for a zero size as well as for a failed allocation, so callers check a single
// result. The memory is 16-byte aligned and goes back through Geo::AlignedFree under the same
// name.
void* KitAlloc(size_t size, const char* name) { return size != 0 ? Geo::AlignedMalloc(size, 16, name) : nullptr; }

// Both kit calls in UpdateEmissiveColor pass this next to the material ID; they have to agree, or
// the colour would be set on a different entry than the one made dynamic.
const Geo::GeoGuid kAllOnes(~0ull, ~0ull);
// Shared by the full render and the cheap emissive path, so both fill the emissive buffer with the
// same limit.
constexpr float kEmissiveMaximum = 97.0f;
} // namespace gialbedo_detail

using namespace gialbedo_detail;

// Makes whatever is missing of the workspace and the two kit buffers, so a call after a partial
// failure keeps what already exists. The two textures are always replaced by zeroed ones, which
// drops earlier renders. True only when all five are there.
bool RadiosityData::CreateDynamicBuffers()
{
    if (m_RadSystemCore == nullptr || m_MaterialData == nullptr || m_InputWorkspace == nullptr)
        return false;
    if (m_MaterialWorkspace == nullptr)
    {
        // The kit builds its object inside this block, and ReleaseDynamicBuffers later frees the
        // object's pointer, so the object has to start at the block's address.
        void* memory = KitAlloc(Enlighten::CalcDynamicMaterialWorkspaceSize(m_MaterialData), "DynamicMaterialWorkspace");
        m_MaterialWorkspace = memory != nullptr ? Enlighten::CreateDynamicMaterialWorkspace(m_MaterialData, memory) : nullptr;
        // Without an object no member remembers the block, so it is given back here.
        if (m_MaterialWorkspace == nullptr)
            Geo::AlignedFree(memory, "DynamicMaterialWorkspace");
    }
    if (m_AlbedoBuffer == nullptr)
    {
        void* memory = KitAlloc(Enlighten::CalcAlbedoBufferSize(m_InputWorkspace), "AlbedoBuffer");
        m_AlbedoBuffer = memory != nullptr ? Enlighten::CreateAlbedoBuffer(m_InputWorkspace, memory) : nullptr;
        if (m_AlbedoBuffer == nullptr)
            Geo::AlignedFree(memory, "AlbedoBuffer");
    }
    if (m_EmissiveBuffer == nullptr)
    {
        void* memory = KitAlloc(Enlighten::CalcEmissiveBufferSize(m_InputWorkspace), "EmissiveBuffer");
        m_EmissiveBuffer = memory != nullptr ? Enlighten::CreateEmissiveBuffer(m_InputWorkspace, memory) : nullptr;
        if (m_EmissiveBuffer == nullptr)
            Geo::AlignedFree(memory, "EmissiveBuffer");
    }
    int32_t width = 0, height = 0;
    Enlighten::GetTextureSize(m_RadSystemCore, 1, width, height);
    // Negative sizes count as 0 and the product is taken in size_t, so it can't overflow 32 bits:
    // 64 x 32 gives 8192 bytes. An empty size gives 0 bytes, KitAlloc then returns null and the
    // function reports failure.
    const size_t bytes = static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0)) * 4u;
    Geo::AlignedFree(m_AlbedoTexture, "AlbedoTexture");
    Geo::AlignedFree(m_EmissiveTexture, "EmissiveTexture");
    m_AlbedoTexture = static_cast<uint8_t*>(KitAlloc(bytes, "AlbedoTexture"));
    m_EmissiveTexture = static_cast<uint8_t*>(KitAlloc(bytes, "EmissiveTexture"));
    if (m_AlbedoTexture != nullptr)
        std::memset(m_AlbedoTexture, 0, bytes);
    if (m_EmissiveTexture != nullptr)
        std::memset(m_EmissiveTexture, 0, bytes);
    return m_AlbedoTexture != nullptr && m_EmissiveTexture != nullptr && m_MaterialWorkspace != nullptr && m_AlbedoBuffer != nullptr &&
           m_EmissiveBuffer != nullptr;
}

// Precondition: the solver no longer reads these buffers, because commands queued by
// IssueAlbedoUpdate carry their addresses.
void RadiosityData::ReleaseDynamicBuffers()
{
    Geo::AlignedFree(m_MaterialWorkspace, "DynamicMaterialWorkspace");
    Geo::AlignedFree(m_AlbedoBuffer, "AlbedoBuffer");
    Geo::AlignedFree(m_EmissiveBuffer, "EmissiveBuffer");
    Geo::AlignedFree(m_AlbedoTexture, "AlbedoTexture");
    Geo::AlignedFree(m_EmissiveTexture, "EmissiveTexture");
    // The null members are what the render and update paths test to decide whether
    // CreateDynamicBuffers must run again.
    m_MaterialWorkspace = nullptr;
    m_AlbedoBuffer = nullptr;
    m_EmissiveBuffer = nullptr;
    m_AlbedoTexture = nullptr;
    m_EmissiveTexture = nullptr;
}

// Moves each system whose render succeeded on to the pending updates. A system that failed leaves
// the queue too and is rendered again only after a new request.
void EnlightenRuntimeManager::ProcessPendingAlbedoRenders()
{
    const bool emission = GetGISettings().m_EnableRealtimeLightmaps;
    for (const Geo::GeoGuid& system : m_PendingAlbedoRenders)
        if (RenderSystemAlbedo(system, emission))
            m_PendingAlbedoUpdates.Insert(system);
    m_PendingAlbedoRenders.Clear();
}

// Renders into a temporary image, copies that into the system's stored textures and fills the
// kit's albedo and emissive buffers from them. Nothing reaches the solver here; IssueAlbedoUpdate
// does that.
bool EnlightenRuntimeManager::RenderSystemAlbedo(const Geo::GeoGuid& system, bool renderEmission)
{
    const auto hash = m_SystemHashByGuid.find(system);
    RadiosityData* data = hash != m_SystemHashByGuid.end() ? FindRadiosityData(hash->second) : nullptr;
    if (data == nullptr)
        return false;
    if ((data->m_AlbedoTexture == nullptr || data->m_EmissiveTexture == nullptr || data->m_AlbedoBuffer == nullptr || data->m_EmissiveBuffer == nullptr ||
         data->m_MaterialWorkspace == nullptr) &&
        !data->CreateDynamicBuffers())
        return false;
    if (data->m_MaterialData == nullptr)
        return false;
    int32_t w = 0, h = 0;
    if (!Enlighten::GetTextureSize(data->m_RadSystemCore, 1, w, h) || w <= 0 || h <= 0)
        return false;
    const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4u;
    // One RGBA image of w x h texels, used for albedo first and then for emission. A failed albedo
    // pass therefore leaves the stored textures as they were.
    uint8_t* image = static_cast<uint8_t*>(Geo::AlignedMalloc(bytes, 16, "GI albedo render"));
    if (image == nullptr)
        return false;

    dynamic_array<MetaPassObject> objects(kMemTempAlloc);
    // Without settings, or when the mapping doesn't know the system, the list stays empty and the
    // passes still run.
    if (LightmapSettings* settings = GetLightmapSettings())
    {
        const EnlightenSceneMapping& mapping = settings->GetSceneMapping();
        const int32_t systemIndex = mapping.FindSystemByInputHash(ToHash128(system));
        const EnlightenRendererInformation* first = systemIndex >= 0 ? mapping.GetSystemFirstRenderer(systemIndex) : nullptr;
        const uint32_t count = systemIndex >= 0 ? mapping.GetSystemRendererCount(systemIndex) : 0;
        for (uint32_t i = 0; first != nullptr && i < count; ++i)
        {
            const EnlightenRendererInformation& record = first[i];
            MetaPassObject object{};
            object.m_InstanceID = record.renderer.GetInstanceID();
            const Vector4f& st = record.dynamicLightmapSTInSystem;
            object.m_LightmapST[0] = st.x, object.m_LightmapST[1] = st.y, object.m_LightmapST[2] = st.z, object.m_LightmapST[3] = st.w;
            object.m_TerrainTextureScale[0] = object.m_TerrainTextureScale[1] = 1.0f;
            Vector4f chunk;
            // Only a terrain with a chunk in this system takes this branch; other renderers keep
            // the texture scale of 1 and the record's own lightmap transform.
            if (Object* terrain = FindLoadedTerrain(object.m_InstanceID);
                terrain != nullptr && mapping.GetTerrainChunkScaleOffset(object.m_InstanceID, ToHash128(system), chunk))
            {
                object.m_TerrainTextureScale[0] = chunk.x, object.m_TerrainTextureScale[1] = chunk.y;
                object.m_TerrainTextureOffset[0] = chunk.z, object.m_TerrainTextureOffset[1] = chunk.w;
                const Vector4f own = GetTerrainManager()->GetGIScaleOffset(*terrain);
                // Chains two transforms, the terrain's own first and then the record's: scale =
                // st.x * own.x, offset = st.z + st.x * own.z. With st.x 0.5, st.z 0.25, own.x 0.5
                // and own.z 0.5 the scale is 0.25 and the offset 0.5.
                object.m_LightmapST[2] = st.z + st.x * own.z;
                object.m_LightmapST[3] = st.w + st.y * own.w;
                object.m_LightmapST[0] = st.x * own.x;
                object.m_LightmapST[1] = st.y * own.y;
            }
            objects.push_back(object);
        }
    }
    // Holds a bare pointer into objects, so it is taken after the last push_back, which may move
    // the storage.
    const MetaPassObjectList list{ objects.data(), objects.size() };
    // Asks for twice the size in each direction while the image has room for w x h texels: a 64 x
    // 32 system requests 128 x 64 and gets 8192 bytes back.
    if (!RenderGIAlbedo(2 * w, 2 * h, list, image, 1, 1, kMetaPassFlagAlbedo, true, data->m_TexelIds))
    {
        Geo::AlignedFree(image, "GI albedo render");
        return false;
    }
    // Has to happen before the emission pass, which overwrites the image.
    std::memcpy(data->m_AlbedoTexture, image, bytes);
    // With emission off the texture is cleared, so light from an earlier render doesn't stay in
    // the solver's input.
    if (renderEmission)
    {
        if (!RenderGIEmission(2 * w, 2 * h, list, image, 1, 1, kMetaPassFlagRealtimeEmission, true, data->m_TexelIds))
        {
            Geo::AlignedFree(image, "GI albedo render");
            return false;
        }
        std::memcpy(data->m_EmissiveTexture, image, bytes);
    }
    else
        std::memset(data->m_EmissiveTexture, 0, bytes);
    Geo::AlignedFree(image, "GI albedo render");

    const Enlighten::TextureParam albedo{ data->m_AlbedoTexture, w, h, 4 * w };
    if (!Enlighten::InitialiseAlbedoBufferFromTexture(data->m_MaterialWorkspace, data->m_MaterialData, albedo, 1, data->m_AlbedoBuffer))
        return false;
    // The stored texture outlives this call because UpdateEmissiveColor builds the emissive buffer
    // from it again without rendering.
    const Enlighten::TextureParam emissive{ data->m_EmissiveTexture, w, h, 4 * w };
    return Enlighten::InitialiseEmissiveBufferFromTexture(data->m_MaterialWorkspace, data->m_MaterialData, emissive, 1, data->m_EmissiveBuffer,
                                                          kEmissiveMaximum);
}

// Brings both buffers up to date from the material workspace, then queues them for the solver.
// True means the command was queued, not that the solver has applied it.
bool EnlightenRuntimeManager::IssueAlbedoUpdate(const Geo::GeoGuid& system)
{
    const auto hash = m_SystemHashByGuid.find(system);
    RadiosityData* data = hash != m_SystemHashByGuid.end() ? FindRadiosityData(hash->second) : nullptr;
    if (data == nullptr)
        return false;
    // The textures aren't tested because only the workspace and the buffers are read here.
    if ((data->m_AlbedoBuffer == nullptr || data->m_EmissiveBuffer == nullptr || data->m_MaterialWorkspace == nullptr) && !data->CreateDynamicBuffers())
        return false;
    if (data->m_MaterialData == nullptr || m_UpdateManager == nullptr)
        return false;
    // Both refreshes come before the command is queued, so the solver can't pick up the buffers
    // while they are being rewritten for this update.
    Enlighten::UpdateAlbedoBuffer(data->m_MaterialWorkspace, data->m_MaterialData, data->m_AlbedoBuffer);
    Enlighten::UpdateEmissiveBuffer(data->m_MaterialWorkspace, data->m_MaterialData, data->m_EmissiveBuffer);
    Enlighten::SystemAlbedoData parameter{};
    parameter.m_AlbedoBuffer = data->m_AlbedoBuffer;
    parameter.m_EmissiveBuffer = data->m_EmissiveBuffer;
    parameter.m_TransparencyBuffer = nullptr;
    parameter.m_CopyOnSet = true;
    m_UpdateManager->EnqueueCommand(
        Enlighten::SetParameterCommand<Enlighten::BaseSystem, Enlighten::SystemAlbedoData>(system, &Enlighten::BaseSystem::SetAlbedoData, parameter));
    return true;
}

// Changes one material entry and rebuilds the emissive buffer from the stored texture; no meta
// pass runs and the albedo stays as it is.
bool EnlightenRuntimeManager::UpdateEmissiveColor(Renderer* renderer, const ColorRGBA& color)
{
    LightmapSettings* settings = GetLightmapSettings();
    if (settings == nullptr)
        return false;
    const EnlightenSceneMapping& mapping = settings->GetSceneMapping();
    const int32_t instanceID = renderer != nullptr ? renderer->GetInstanceID() : 0;
    const EnlightenRendererInformation* record = mapping.FindRenderer(instanceID);
    // The index comes from scene data, so it is checked against both ends before it is used on
    // m_Systems.
    if (record == nullptr || record->systemId < 0 || static_cast<size_t>(record->systemId) >= mapping.m_Systems.size())
        return false;
    // The entry is found by the renderer's instance hash, so the colour applies to the renderer as
    // a whole, not to one of its materials.
    const Hash128 materialID = mapping.GetInstanceHash(instanceID);
    const EnlightenSystemInformation& system = mapping.m_Systems[static_cast<size_t>(record->systemId)];
    // Two hashes with different roles: the input hash names the system in the solver and in the
    // queues, the radiosity hash finds its loaded data.
    const Geo::GeoGuid guid = ToGeoGuid(system.inputSystemHash);
    RadiosityData* data = FindRadiosityData(system.radiositySystemHash);
    if (data == nullptr)
        return false;
    if ((data->m_MaterialWorkspace == nullptr || data->m_EmissiveTexture == nullptr || data->m_EmissiveBuffer == nullptr) && !data->CreateDynamicBuffers())
        return false;
    if (data->m_MaterialData == nullptr || data->m_RadSystemCore == nullptr)
        return false;
    // The solver side gets linear values; alpha is not used.
    const float linear[3] = { GammaToLinear(color.r), GammaToLinear(color.g), GammaToLinear(color.b) };
    const size_t scratchBytes = Enlighten::CalcMaterialGuidsLookupWorkspaceSize(data->m_MaterialData);
    // A size of 0 becomes 16 bytes, so a null result can only mean that the allocation failed.
    void* scratch = Geo::AlignedMalloc(scratchBytes != 0 ? scratchBytes : 16, 16, "MaterialGuidsLookup");
    // The order matters: the entry is made dynamic first, and the colour is set only if that
    // worked.
    const bool set = scratch != nullptr &&
                     Enlighten::InitialiseMaterialEmissiveAsDynamic(data->m_MaterialWorkspace, data->m_MaterialData, &materialID, kAllOnes, kAllOnes, scratch) &&
                     Enlighten::SetMaterialEmissiveColour(data->m_MaterialWorkspace, data->m_MaterialData, &materialID, kAllOnes, kAllOnes, linear, scratch);
    Geo::AlignedFree(scratch, "MaterialGuidsLookup");
    if (!set)
        return false;
    int32_t w = 0, h = 0;
    Enlighten::GetTextureSize(data->m_RadSystemCore, 1, w, h);
    const Enlighten::TextureParam emissive{ data->m_EmissiveTexture, w, h, 4 * w };
    if (!Enlighten::InitialiseEmissiveBufferFromTexture(data->m_MaterialWorkspace, data->m_MaterialData, emissive, 1, data->m_EmissiveBuffer, kEmissiveMaximum))
        return false;
    // Goes straight to the updates queue, since going through the render queue would cost the meta
    // pass this path avoids.
    m_PendingAlbedoUpdates.Insert(guid);
    return true;
}

// Queues the renderer's whole system, so its other renderers are rendered again as well. True
// means queued; ProcessPendingAlbedoRenders does the work later.
bool EnlightenRuntimeManager::RequestAlbedoUpdate(int32_t rendererInstanceID)
{
    LightmapSettings* settings = GetLightmapSettings();
    if (settings == nullptr)
        return false;
    const Hash128 system = settings->GetSceneMapping().GetInputSystemHash(rendererInstanceID);
    // A zero hash stands for a renderer that belongs to no system.
    if (system == Hash128())
        return false;
    m_PendingAlbedoRenders.Insert(ToGeoGuid(system));
    return true;
}
