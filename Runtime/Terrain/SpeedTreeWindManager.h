// SpeedTreeWindManager: the one process-wide owner of the tree-wind records in use. Every loaded
// wind asset registers its record; the trees of an asset share it while only directional zones
// blow on them. A tree inside a spherical zone gets a local wind, a private copy that follows the
// directional plus the spherical wind at its bounds, given back once it settles to the shared
// wind. Once per frame the manager advances exactly the records some user asked for in the
// previous frame. Main thread; nothing is locked.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Memory/PoolAllocator.h"
#include "Runtime/Terrain/SpeedTreeWind.h"

class SpeedTreeWindAsset;

// A user's private wind: a whole record, the user's bounds, and whether it was used since the
// last update.
struct SpeedTreeLocalWind
{
    AABB bounds;
    SpeedTreeWind wind;
    bool active = false;
};

class SpeedTreeWindManager
{
public:
    SpeedTreeWindManager();
    ~SpeedTreeWindManager();
    SpeedTreeWindManager(const SpeedTreeWindManager&) = delete;
    SpeedTreeWindManager& operator=(const SpeedTreeWindManager&) = delete;

    // An asset's record joins (once), stamped with the manager's time and its wind off.
    void RegisterWind(SpeedTreeWind& wind);
    void UnregisterWind(SpeedTreeWind& wind);

    // The wind a user renders with this frame (null: none), its own clocks advanced once per
    // manager time. The slot holds the user's local wind, null when it has none.
    const SpeedTreeWind* GetWindForRenderer(RendererWindState& state, SpeedTreeLocalWind*& slot, const AABB& bounds, const SpeedTreeWindAsset& asset);
    // The decision step of GetWindForRenderer: the shared record, a local wind, or null.
    const SpeedTreeWind* AcquireLocalWind(const AABB& bounds, SpeedTreeLocalWind*& slot, const SpeedTreeWindAsset& asset);
    // A user that stops rendering with wind gives its local wind back (null: nothing) and clears
    // its slot.
    void ReleaseLocalWind(SpeedTreeLocalWind* block);
    // The directional wind, summed at most once per manager time.
    Vector3f GetGlobalWind();
    // The frame step: the records used since the last step are targeted and advanced to t.
    void Update(float time);

    float GetTime() const { return m_Time; }
    size_t GetRegisteredCount() const { return m_Entries.size(); }
    size_t GetLocalWindCount() const { return m_LocalWinds.size(); }
    bool IsRegistered(const SpeedTreeWind& wind) const { return Find(wind) >= 0; }

private:
    struct Entry
    {
        SpeedTreeWind* wind;
        bool used;
    };
    int32_t Find(const SpeedTreeWind& wind) const;
    void TargetFrom(SpeedTreeWind& wind, const Vector3f& c);

    dynamic_array<Entry> m_Entries;
    dynamic_array<SpeedTreeLocalWind*> m_LocalWinds; // sorted by address
    PoolAllocator m_Pool;
    Vector3f m_GlobalWind = Vector3f(0, 0, 0);
    float m_GlobalWindTime = 0.0f;
    bool m_GlobalWindValid = false;
    float m_Time = 0.0f;
};

// The process's manager (made by the start-up pass, or at the first call before it).
SpeedTreeWindManager& GetSpeedTreeWindManager();
SpeedTreeWindManager* GetSpeedTreeWindManagerIfExists();
// The player-loop step: the manager's update at the game time.
void SpeedTreeWindUpdate();
