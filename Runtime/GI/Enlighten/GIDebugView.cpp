// What the runtime shows of itself: the lighting the solver last gathered at a system's input
// points, and the GI overlay that draws one GI texture of one object's system after a camera
// has rendered and can step through the objects of the scene's systems.
#include "Runtime/GI/Enlighten/GIDebugView.h"

#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GITextures.h"
#include "Runtime/GI/Enlighten/MetaPass.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Textures/Texture2D.h"

#include <cstring>
#include <new>

// Appends to out without clearing it. Returns false, leaving out alone, when the system is
// unknown, there is no update manager, or the system has no input workspace.
bool EnlightenRuntimeManager::GetSystemInputLighting(const Geo::GeoGuid& system, dynamic_array<InputLightingRecord>& out)
{
    const auto hash = m_SystemHashByGuid.find(system);
    if (hash == m_SystemHashByGuid.end() || m_UpdateManager == nullptr)
        return false;
    const RadiosityData* data = FindRadiosityData(hash->second);
    if (data == nullptr || data->m_InputWorkspace == nullptr)
        return false;
    // The queued command is given the address of this local, so FlushSolver has to stand between
    // queueing it and the first read of copy, and before the function returns.
    void* copy = nullptr;
    m_UpdateManager->EnqueueCommand(Enlighten::WorkerFunctionParameterCommand<Enlighten::CopyInputLightingBufferInfo>(
        &Enlighten::CopyInputLightingBuffer, Enlighten::CopyInputLightingBufferInfo{ system, &copy }));
    FlushSolver();
    const int32_t points = Enlighten::GetNumberOfPointsInInputWorkspace(data->m_InputWorkspace);
    for (int32_t i = 0; i < points; ++i)
    {
        Enlighten::InputWorkspaceDebugPoint point{};
        // Points the kit does not deliver are skipped, so a record's place in out need not equal
        // its point index.
        if (!Enlighten::GetInputWorkspaceDebugPoint(data->m_InputWorkspace, i, point))
            continue;
        float lit[3] = { 0, 0, 0 };
        Enlighten::GetInputWorkspaceLitDebugPoint(data->m_InputWorkspace, copy, i, lit);
        InputLightingRecord record{};
        // Keeps the low 24 bits and sets the top byte to 1: 0xAB123456 becomes 0x01123456.
        record.word = 0x01000000u | (point.m_LastWord & 0x00FFFFFFu);
        record.colour[0] = lit[0], record.colour[1] = lit[1], record.colour[2] = lit[2], record.colour[3] = 1.0f;
        std::memcpy(record.position, point.m_Position, sizeof(record.position));
        record.values[0] = point.m_Values[0], record.values[1] = point.m_Values[1];
        out.push_back(record);
    }
    // The copied buffer belongs to this function once the command has run. There is no return
    // between the flush and this line, so it is freed on each path that queued the command.
    Geo::AlignedFree(copy, "InputLighting copy");
    return true;
}

namespace giinspection_detail
{
GIOverlayState* s_Overlay = nullptr;
} // namespace giinspection_detail

// Asks without creating; calling GetGIOverlay for the same test would build the state.
bool HasGIOverlay() { return giinspection_detail::s_Overlay != nullptr; }

GIOverlayState& GetGIOverlay()
{
    if (giinspection_detail::s_Overlay == nullptr)
    {
        // The state is built by placement new in a raw block, so DestroyGIOverlay must call the
        // destructor itself and give the block back with the same memory label.
        void* block = AllocateMemory(sizeof(GIOverlayState), 16, kMemGI, 0, __FILE__, __LINE__);
        giinspection_detail::s_Overlay = new (block) GIOverlayState();
    }
    return *giinspection_detail::s_Overlay;
}

void DestroyGIOverlay()
{
    GIOverlayState* state = giinspection_detail::s_Overlay;
    if (state == nullptr)
        return;
    // Only the texture's instance ID is kept, so it is looked up again here, and a texture that is
    // no longer found is skipped.
    if (Texture2D* texture = dynamic_pptr_cast<Texture2D>(Object::IDToPointer(state->textureID)))
        DestroyObjectHighLevel(texture);
    state->~GIOverlayState();
    FreeMemory(state, kMemGI);
    // Clearing the pointer lets a later GetGIOverlay start over with default values.
    giinspection_detail::s_Overlay = nullptr;
}

// The candidate list is rebuilt from the scene mapping on each call, so currentIndex is a position
// in a list that may have changed since the last step.
void CycleGIOverlay(GIOverlayState& state, int32_t step)
{
    LightmapSettings* settings = GetLightmapSettings();
    if (settings == nullptr)
        return;
    const EnlightenSceneMapping& mapping = settings->GetSceneMapping();
    struct Candidate
    {
        int32_t object;
        Geo::GeoGuid system;
    };
    dynamic_array<Candidate> candidates(kMemTempAlloc);
    for (size_t i = 0; i < mapping.m_Renderers.size(); ++i)
    {
        // Must stay a reference: the terrain test below compares its address with the mapping's
        // own first record.
        const EnlightenRendererInformation& record = mapping.m_Renderers[i];
        const int32_t object = record.renderer.GetInstanceID();
        Geo::GeoGuid system;
        // A negative or out-of-range system index leaves the system at its default, and the
        // renderer still becomes a candidate.
        const bool hasSystem = record.systemId >= 0 && static_cast<size_t>(record.systemId) < mapping.m_Systems.size();
        if (hasSystem)
            system = ToGeoGuid(mapping.m_Systems[static_cast<size_t>(record.systemId)].inputSystemHash);
        // A terrain counts once: with the record that is its system's first.
        if (FindLoadedTerrain(object) != nullptr && hasSystem && mapping.GetSystemFirstRenderer(record.systemId) != &record)
            continue;
        candidates.push_back(Candidate{ object, system });
    }
    const int32_t n = static_cast<int32_t>(candidates.size());
    if (n == 0)
        return;
    // The remainder lies between -(n-1) and n-1, so one correction wraps a valid index. With n =
    // 5, index 4 and step 1 give 5, then 0; index 0 and step -1 give -1, then 4.
    int32_t index = step % n + state.currentIndex;
    if (index >= n)
        index -= n;
    if (index < 0)
        index += n;
    // Matters when the list has shrunk: with n = 3, an old index of 9 and step 1 give 10, then 7,
    // which is clamped to 2.
    index = index < 0 ? 0 : (index > n - 1 ? n - 1 : index);
    // Stored before the object is checked, so a candidate that is not loaded keeps the old target
    // for now and the next step moves past it.
    state.currentIndex = index;
    const Candidate& chosen = candidates[static_cast<size_t>(index)];
    if (chosen.object != 0 && FindLoadedObject(chosen.object) != nullptr)
    {
        state.targetInstanceID = chosen.object;
        state.system = chosen.system;
    }
}

void DrawGIOverlay(GIOverlayState& state)
{
    EnlightenRuntimeManager* manager = GetEnlightenRuntimeManager();
    if (!IsWorldPlaying() || manager == nullptr)
        return;
    const uint16_t flags = state.cyclingFlags;
    // 0x0001 cycles, while 0x0101 and 0x0100 do not.
    if ((flags & 0xFFu) != 0 && (flags >> 8) == 0)
    {
        const double now = GetTimeManager().GetRealtimeSinceStartup();
        if (now > state.nextCycleTime)
        {
            // Counted from now and not from the missed due time, so a long pause leads to one step
            // instead of a burst.
            state.nextCycleTime = now + state.cycleInterval;
            CycleGIOverlay(state, 1);
        }
    }
    // Looked up after cycling, so a target chosen just above is drawn in this same call.
    Object* target = FindLoadedObject(state.targetInstanceID);
    if (target == nullptr)
        return;
    const Hash128 key = ComputeGIDebugTextureHash(*manager, state.system, state.textureType);
    // The texture is rebuilt only when the key changes. The old one is destroyed first, because
    // overwriting textureID would lose the only handle to it. The key is stored even when nothing
    // was built, so the build is not repeated on each draw.
    if (key != state.cachedHash)
    {
        if (Texture2D* old = dynamic_pptr_cast<Texture2D>(Object::IDToPointer(state.textureID)))
            DestroyObjectHighLevel(old);
        Texture2D* built = GetGIDebugTexture(*manager, state.system, state.textureType);
        state.textureID = built != nullptr ? built->GetInstanceID() : 0;
        state.cachedHash = key;
    }
    Texture2D* texture = dynamic_pptr_cast<Texture2D>(Object::IDToPointer(state.textureID));
    if (texture == nullptr)
        return;
    // The overlay's filter is set only for this draw. No return lies between here and the
    // restoring call at the end.
    const int32_t savedFilter = texture->GetFilterMode();
    texture->SetFilterMode(state.filterMode);
    if (MeshRenderer* renderer = FindLoadedMeshRenderer(state.targetInstanceID))
    {
        const AABB bounds = renderer->GetWorldBounds();
        DrawGIDebugBounds(bounds.m_Center, bounds.m_Extent);
    }
    if (Object* terrain = FindLoadedTerrain(state.targetInstanceID))
    {
        const AABB bounds = GetTerrainManager()->GetWorldBounds(*terrain);
        DrawGIDebugBounds(bounds.m_Center, bounds.m_Extent);
    }
    DrawGIDebugTexture(*texture, 1, target, state.textureType, 1.0f);
    texture->SetFilterMode(savedFilter);
}
