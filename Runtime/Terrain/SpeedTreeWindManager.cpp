/*
 * Lends wind records to their users and advances them in a cycle of request and step. An
 * acquisition picks the asset's shared record, a private local wind or null, and marks what it
 * found in use; the next Update retargets and simulates just the marked records, then clears the
 * marks. A user's own clocks add up the deltas of the last step. The manager's time moves only at
 * the end of Update, and both the cached directional wind and the once-per-step clock advance are
 * keyed on it.
 */
#include "Runtime/Terrain/SpeedTreeWindManager.h"

#include "Runtime/Core/StaticInitialize.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Terrain/SpeedTreeWindAsset.h"
#include "Runtime/Terrain/WindZone.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace speedtreewindmanager_detail
{
// Chunks of 20 local winds, in whole pages.
constexpr uint32_t kLocalWindBubble = (20u * uint32_t(sizeof(SpeedTreeLocalWind)) + 4095u) / 4096u * 4096u;

SpeedTreeWindManager* s_Manager = nullptr;

void StartWindManager(void*)
{
    GetSpeedTreeWindManager();
    GetPlayerLoopCallbacks()[kPlayerLoopTreeWindUpdate] = &SpeedTreeWindUpdate;
    ComputeZeroWindSheetHashes();
}

void StopWindManager(void*)
{
    // The entry is cleared only while it still holds this step, so a callback installed by other
    // code survives.
    if (GetPlayerLoopCallbacks()[kPlayerLoopTreeWindUpdate] == &SpeedTreeWindUpdate)
        GetPlayerLoopCallbacks()[kPlayerLoopTreeWindUpdate] = nullptr;
    if (s_Manager != nullptr)
        ORVEX_DELETE(s_Manager, kMemTerrain);
    s_Manager = nullptr;
}

// After the wind-zone list (order 0).
const StaticInitCleanupRegistration s_WindManagerRegistration(&StartWindManager, &StopWindManager, 1);

bool IsZeroWind(const Vector3f& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }
} // namespace speedtreewindmanager_detail

SpeedTreeWindManager& GetSpeedTreeWindManager()
{
    using namespace speedtreewindmanager_detail;
    if (s_Manager == nullptr)
        s_Manager = ORVEX_NEW(SpeedTreeWindManager, kMemTerrain)();
    return *s_Manager;
}

SpeedTreeWindManager* GetSpeedTreeWindManagerIfExists() { return speedtreewindmanager_detail::s_Manager; }

void SpeedTreeWindUpdate()
{
    const TimeManager* time = GetTimeManagerIfExists();
    // Without a time manager the step runs at time 0.
    GetSpeedTreeWindManager().Update(time != nullptr ? float(time->GetCurTime()) : 0.0f);
}

SpeedTreeWindManager::SpeedTreeWindManager()
    : m_Entries(kMemTerrain), m_LocalWinds(kMemTerrain),
      m_Pool(kMemTerrain, false, "SpeedTreeLocalWind", uint32_t(sizeof(SpeedTreeLocalWind)), speedtreewindmanager_detail::kLocalWindBubble,
             uint32_t(alignof(SpeedTreeLocalWind)))
{
}

SpeedTreeWindManager::~SpeedTreeWindManager()
{
    for (SpeedTreeLocalWind* block : m_LocalWinds)
    {
        block->~SpeedTreeLocalWind();
        m_Pool.Deallocate(block);
    }
}

int32_t SpeedTreeWindManager::Find(const SpeedTreeWind& wind) const
{
    for (size_t i = 0; i < m_Entries.size(); ++i)
        if (m_Entries[i].wind == &wind)
            return int32_t(i);
    return -1;
}

void SpeedTreeWindManager::RegisterWind(SpeedTreeWind& wind)
{
    if (Find(wind) >= 0)
        return;
    wind.Simulate(false, m_Time);
    m_Entries.push_back(Entry{ &wind, false });
}

void SpeedTreeWindManager::UnregisterWind(SpeedTreeWind& wind)
{
    const int32_t at = Find(wind);
    if (at >= 0)
        m_Entries.erase(m_Entries.begin() + at);
}

Vector3f SpeedTreeWindManager::GetGlobalWind()
{
    // Zones changed after the first request are seen once the manager's time has moved. The flag
    // is needed for the very first call, when both times are still 0 and would look like a match.
    if (!m_GlobalWindValid || m_GlobalWindTime != m_Time)
    {
        m_GlobalWind = ComputeSpeedTreeZoneWind(AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)), 0);
        m_GlobalWindTime = m_Time;
        m_GlobalWindValid = true;
    }
    return m_GlobalWind;
}

// The wind dies down without turning when there is none.
void SpeedTreeWindManager::TargetFrom(SpeedTreeWind& wind, const Vector3f& c)
{
    // Splits c into a unit direction and a strength: (0, 0, 0.5) gives (0, 0, 1) and 0.5. The
    // threshold also keeps the division away from a zero length.
    const float length = Magnitude(c);
    if (length > 1e-6f)
        wind.SetWindTarget(c / length, length);
    else
        wind.SetWindTarget(wind.m_TargetDirection, 0.0f);
}

const SpeedTreeWind* SpeedTreeWindManager::AcquireLocalWind(const AABB& bounds, SpeedTreeLocalWind*& slot, const SpeedTreeWindAsset& asset)
{
    using namespace speedtreewindmanager_detail;
    const Vector3f g = GetGlobalWind();
    SpeedTreeWind* shared = nullptr;
    const int32_t at = Find(asset.GetWind());
    if (at >= 0)
    {
        SpeedTreeWind& wind = *m_Entries[size_t(at)].wind;
        // A non-zero g has to count by itself: a fresh record has target strength 0 and gets its
        // first target only in Update, which skips unmarked records, so without this test its wind
        // could not start. The transition test keeps a record in use while it dies down.
        if (wind.m_TargetStrength != 0.0f || wind.IsInTransition() || !IsZeroWind(g))
        {
            // Marked even if the user ends up with a local wind, so the shared record keeps moving
            // and can take over when that one is given back.
            m_Entries[size_t(at)].used = true;
            shared = &wind;
        }
    }
    const Vector3f l = ComputeSpeedTreeZoneWind(bounds, 1);
    if (slot == nullptr)
    {
        if (IsZeroWind(l))
            return shared;
        void* memory = m_Pool.Allocate();
        std::memset(memory, 0, sizeof(SpeedTreeLocalWind));
        SpeedTreeLocalWind* block = new (memory) SpeedTreeLocalWind();
        // A running shared record is copied whole, so the local wind continues from its clocks and
        // direction without a jump. Otherwise only the stored part is copied and the run-time part
        // keeps its initial values.
        if (shared != nullptr)
            std::memcpy(static_cast<void*>(&block->wind), shared, sizeof(SpeedTreeWind));
        else
        {
            std::memcpy(static_cast<void*>(&block->wind), &asset.GetWind(), SpeedTreeWind::kStoredSize);
            block->wind.Simulate(true, m_Time);
        }
        // Must come before the settle test below: with g zero, a new block whose target was still
        // zero would be released in this same call.
        TargetFrom(block->wind, g + l);
        const auto position = std::lower_bound(m_LocalWinds.begin(), m_LocalWinds.end(), block);
        if (position == m_LocalWinds.end() || *position != block)
            m_LocalWinds.insert(position, block);
        slot = block;
    }
    SpeedTreeLocalWind& block = *slot;
    // Refreshed at each acquisition, because the next Update samples the spherical zones at these
    // bounds.
    block.bounds = bounds;
    if (!block.wind.IsInTransition())
    {
        // Once the user has left the zones, Update targets g alone; when that transition ends, the
        // target equals g within 1e-5 and the private copy is no longer needed.
        const Vector3f target = block.wind.m_TargetDirection * block.wind.m_TargetStrength;
        if (SqrMagnitude(g - target) <= 1e-5f * 1e-5f)
        {
            ReleaseLocalWind(slot);
            // ReleaseLocalWind gets the pointer by value, so the user's slot has to be cleared
            // here.
            slot = nullptr;
            return shared;
        }
    }
    block.active = true;
    return &block.wind;
}

const SpeedTreeWind* SpeedTreeWindManager::GetWindForRenderer(RendererWindState& state, SpeedTreeLocalWind*& slot, const AABB& bounds,
                                                                 const SpeedTreeWindAsset& asset)
{
    const SpeedTreeWind* wind = AcquireLocalWind(bounds, slot, asset);
    if (wind == nullptr)
    {
        ResetRendererWindState(state);
        return nullptr;
    }
    // A user that asks several times between two steps adds the deltas only once.
    if (state.lastTime != m_Time)
    {
        state.lastTime = m_Time;
        if (state.resync)
        {
            std::copy(wind->m_OscillatorTime, wind->m_OscillatorTime + 10, state.times);
            state.resync = false;
        }
        else
            for (int i = 0; i < 10; ++i)
                state.times[i] += wind->m_OscillatorDelta[i];
    }
    return wind;
}

void SpeedTreeWindManager::ReleaseLocalWind(SpeedTreeLocalWind* block)
{
    if (block == nullptr)
        return;
    // Only a listed block is this manager's to free: a second release of one block is refused.
    const auto position = std::lower_bound(m_LocalWinds.begin(), m_LocalWinds.end(), block);
    if (position == m_LocalWinds.end() || *position != block)
        return;
    m_LocalWinds.erase(position);
    block->~SpeedTreeLocalWind();
    m_Pool.Deallocate(block);
}

void SpeedTreeWindManager::Update(float time)
{
    // Read while m_Time still holds the previous step's time, so the records are targeted with the
    // same sum the acquisitions since then have used.
    const Vector3f g = GetGlobalWind();
    for (Entry& entry : m_Entries)
    {
        if (entry.used)
        {
            TargetFrom(*entry.wind, g);
            entry.wind->Simulate(true, time);
            entry.used = false;
        }
        else
            entry.wind->m_LastTime = time; // an idle record's next advance covers one frame
    }
    for (SpeedTreeLocalWind* block : m_LocalWinds)
    {
        if (block->active)
        {
            TargetFrom(block->wind, g + ComputeSpeedTreeZoneWind(block->bounds, 1));
            block->wind.Simulate(true, time);
            block->active = false;
        }
        else
            block->wind.m_LastTime = time;
    }
    // Set last: the new time makes the next acquisitions sum the zones again and advance their
    // users' clocks.
    m_Time = time;
}
