// Game managers: engine-wide settings and services stored as serialized objects, each at a
// fixed slot of one process-wide table of 29 entries. Global managers (slots 0-24) are
// loaded from the global managers file at start-up; level managers (25-28) come with the
// scene. Main thread only; the table has no lock.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Objects/Object.h"

class GameManager : public Object
{
    ORVEX_DECLARE_OBJECT_CLASS(GameManager, Object)
public:
    explicit GameManager(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Object(label, mode) {}

    void CleanupBeforeDestroy() override;
    const char* GetName() const override { return GetRuntimeType()->className; }

    virtual bool HasContent() const { return true; }
    virtual void OnPlayerQuit() {}
    virtual void ManagerUpdate() {}
};

class LevelGameManager : public GameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(LevelGameManager, GameManager)
public:
    explicit LevelGameManager(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : GameManager(label, mode) {}
};

class GlobalGameManager : public GameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(GlobalGameManager, GameManager)
public:
    explicit GlobalGameManager(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : GameManager(label, mode) {}
};

// The manager table's slots.
enum GameManagerSlot : int32_t
{
    kPlayerSettingsSlot = 0,
    kInputManagerSlot = 1,
    kTagManagerSlot = 2,
    kAudioManagerSlot = 3,
    kScriptMapperSlot = 4,
    kMonoManagerSlot = 5,
    kGraphicsSettingsSlot = 6,
    kTimeManagerSlot = 7,
    kDelayedCallManagerSlot = 8,
    kPhysicsManagerSlot = 9,
    kBuildSettingsSlot = 10,
    kQualitySettingsSlot = 11,
    kResourceManagerSlot = 12,
    kNetworkManagerSlot = 13,
    kMasterServerInterfaceSlot = 14,
    kNavMeshProjectSettingsSlot = 15,
    kPhysics2DSettingsSlot = 16,
    kAdsManagerSlot = 17,
    kClusterInputManagerSlot = 18,
    kRuntimeInitializeOnLoadManagerSlot = 19,
    kCloudWebServicesManagerSlot = 20,
    kAnalyticsManagerSlot = 21,
    kConnectSettingsSlot = 22,
    kCrashReportManagerSlot = 23,
    kPerformanceReportingManagerSlot = 24,
    kGlobalManagerCount = 25,
    kOcclusionCullingSettingsSlot = 25,
    kRenderSettingsSlot = 26,
    kLightmapSettingsSlot = 27,
    kNavMeshSettingsSlot = 28,
    kGameManagerCount = 29,
};

// The class name stored at each slot.
const char* GetGameManagerClassName(int32_t slot);

Object* GetGameManager(int32_t slot);
Object* FindGameManager(int32_t slot);
bool GameManagerExists(int32_t slot);
void SetGameManager(int32_t slot, Object* manager);
Object** GetGameManagerTable();
const RuntimeTypeInfo* GetGameManagerType(int32_t slot);

// Sets each slot's type record by exact name; unregistered classes leave null.
void FillGameManagerTypes();

// Start-up loads from the global managers file; each returns the error text (empty on
// success).
core::string LoadEssentialGameManagers(const char* globalManagersPath);
core::string LoadGlobalGameManagers(const char* globalManagersPath, const char* preloadPath, uint32_t slotMask);
