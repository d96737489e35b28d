/*
 * Keeps the process-wide table of game managers and fills it from the global managers file. Three
 * arrays share one index, the slot: live objects, type records and class names.
 * FillGameManagerTypes has to run before either load, because both read the type records. The
 * essential load stops at its first missing or wrong manager; the global load passes over slots
 * without a type record and then brings in the preload assets. A manager that is destroyed takes
 * itself out of the table.
 */
#include "Runtime/Objects/GameManager.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Objects/PersistentManagerInterface.h"

ORVEX_DEFINE_OBJECT_CLASS(GameManager)
ORVEX_DEFINE_OBJECT_CLASS(LevelGameManager)
ORVEX_DEFINE_OBJECT_CLASS(GlobalGameManager)

namespace gamemanager_detail
{
// Raw pointers that this code never deletes; an entry goes back to null through
// CleanupBeforeDestroy or a later store.
Object* s_Managers[kGameManagerCount] = {};
const RuntimeTypeInfo* s_ManagerTypes[kGameManagerCount] = {};

// The position is the slot, so the order has to match GameManagerSlot: entry 8 is
// DelayedCallManager and kDelayedCallManagerSlot is 8.
const char* const kManagerClassNames[kGameManagerCount] = {
    "PlayerSettings", "InputManager", "TagManager", "AudioManager", "ScriptMapper", "MonoManager", "GraphicsSettings",
    "TimeManager", "DelayedCallManager", "PhysicsManager", "BuildSettings", "QualitySettings", "ResourceManager",
    "NetworkManager", "MasterServerInterface", "NavMeshProjectSettings", "Physics2DSettings", "OrvexAdsManager",
    "ClusterInputManager", "RuntimeInitializeOnLoadManager", "CloudWebServicesManager", "OrvexAnalyticsManager",
    "OrvexConnectSettings", "CrashReportManager", "PerformanceReportingManager", "OcclusionCullingSettings",
    "RenderSettings", "LightmapSettings", "NavMeshSettings",
};

bool ValidSlot(int32_t slot) { return slot >= 0 && slot < kGameManagerCount; }

// Loads the object at (path, slot + 1); null when missing or not an object.
Object* LoadManagerObject(const char* path, int32_t slot)
{
    PersistentManagerInterface* pm = GetPersistentManagerInterface();
    if (pm == nullptr)
        return nullptr;
    // The managers' local IDs start at 1 while slots start at 0: InputManager, slot 1, is stored
    // under ID 2.
    const int32_t id = pm->GetPersistentInstanceID(path, slot + 1);
    return dynamic_pptr_cast<Object>(DereferenceInstanceID(id));
}
} // namespace gamemanager_detail

using namespace gamemanager_detail;

void GameManager::CleanupBeforeDestroy()
{
    // One manager may sit in several slots, so the search goes on after a hit; an entry left
    // behind would point at freed memory.
    for (Object*& entry : s_Managers)
        if (entry == this)
            entry = nullptr;
}

const char* GetGameManagerClassName(int32_t slot) { return ValidSlot(slot) ? kManagerClassNames[slot] : ""; }
Object* GetGameManager(int32_t slot) { return ValidSlot(slot) ? s_Managers[slot] : nullptr; }
Object* FindGameManager(int32_t slot) { return GetGameManager(slot); }
bool GameManagerExists(int32_t slot) { return GetGameManager(slot) != nullptr; }
void SetGameManager(int32_t slot, Object* manager)
{
    if (ValidSlot(slot))
        s_Managers[slot] = manager;
}
Object** GetGameManagerTable() { return s_Managers; }
const RuntimeTypeInfo* GetGameManagerType(int32_t slot) { return ValidSlot(slot) ? s_ManagerTypes[slot] : nullptr; }

void FillGameManagerTypes()
{
    for (int32_t slot = 0; slot < kGameManagerCount; ++slot)
        s_ManagerTypes[slot] = GetTypeRegistry().FindTypeByName(kManagerClassNames[slot], false);
}

core::string LoadEssentialGameManagers(const char* globalManagersPath)
{
    static const int32_t kEssential[] = { kPlayerSettingsSlot, kInputManagerSlot, kBuildSettingsSlot, kGraphicsSettingsSlot,
                                          kQualitySettingsSlot, kRuntimeInitializeOnLoadManagerSlot };
    for (int32_t slot : kEssential)
    {
        Object* object = LoadManagerObject(globalManagersPath, slot);
        // Stored before the checks, so a missing manager also overwrites an older entry with null.
        s_Managers[slot] = object;
        // A manager of the wrong class must not be used in its place: a later cast from the
        // slot would reach into an object of another layout.
        const bool wrongClass = object != nullptr && !object->IsDerivedFrom(s_ManagerTypes[slot]);
        if (object == nullptr || wrongClass)
        {
            if (wrongClass)
                s_Managers[slot] = nullptr;
            return FormatString("Failed to load %s (internal index #%i).\r\nMost likely data file is corrupted, or built with mismatching\r\n"
                                "editor and platform support versions.",
                                kManagerClassNames[slot], slot);
        }
    }
    return core::string();
}

core::string LoadGlobalGameManagers(const char* globalManagersPath, const char* preloadPath, uint32_t slotMask)
{
    for (int32_t slot = 0; slot < kGlobalManagerCount; ++slot)
    {
        // A slot left out by the mask or without a registered class keeps its present entry. Mask
        // 0x2, for example, can load slot 1 only.
        if ((slotMask & (1u << slot)) == 0 || s_ManagerTypes[slot] == nullptr)
            continue;
        s_Managers[slot] = LoadManagerObject(globalManagersPath, slot);
    }

    PersistentManagerInterface* pm = GetPersistentManagerInterface();
    Object* preload = pm != nullptr ? DereferenceInstanceID(pm->GetPersistentInstanceID(preloadPath, 1)) : nullptr;
    int32_t* ids = nullptr;
    int32_t count = 0;
    // A null pm leaves preload null, so the second test is never reached with a null pm. Managers
    // stored above stay in the table on this failure.
    if (preload == nullptr || !pm->GetPreloadDataAssetInstanceIDs(preload, &ids, &count))
        return core::string("PreloadData is missing. It should always be there.");
    dynamic_array<int32_t> copy(kMemTempAlloc);
    copy.assign(ids, ids + count);
    pm->LoadObjects(copy.data(), static_cast<int32_t>(copy.size()));
    if (pm->LoadFileCompletely(preloadPath) != 0)
        return core::string("PlayerInitEngineGraphics: Loading game manager assets failed");
    return core::string();
}
