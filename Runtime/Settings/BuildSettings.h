// BuildSettings: the global game manager (slot 10) that says which scenes the build holds,
// in which order and under which data-file names, what the build was made with, and the
// hashes of its classes and scripts. Data older than 5.0.0a1 stops the player. Main thread.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Geometry/Hash128.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Settings/SettingsTransferHelpers.h"

#include <string_view>
#include <utility>

struct RuntimeClassHashPair
{
    const RuntimeTypeInfo* first = nullptr;
    Hash128 second;

    static const char* GetTypeString() { return "pair"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        settings_transfer::TransferTypePointer(transfer, first, "first");
        transfer.Transfer(second, "second");
    }
};

struct ScriptHashPair
{
    Hash128 first;
    Hash128 second;

    static const char* GetTypeString() { return "pair"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

class BuildSettings : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(BuildSettings, GlobalGameManager)
public:
    static constexpr int32_t kClassID = 141;
    static constexpr int kSerializeVersion = 2;

    explicit BuildSettings(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);

    void AwakeAfterLoad(int32_t awakeMode) override;

    // The class's entry in didInitializeEngineNoGraphics (registered by its initialise callback,
    // taken out by its clean-up): once the global game managers are in, the level names stand
    // for the loaded scene list, whether or not the manager was awakened after its read.
    static void InitializeClass();
    static void CleanupClass();
    static void OnEngineInitializedNoGraphics();

    void TransferSafeRead(transfer::SafeRead& t) override { Transfer(t); }
    void TransferStreamedWrite(transfer::StreamedWrite& t) override { Transfer(t); }
    void TransferStreamedRead(transfer::StreamedRead& t) override { Transfer(t); }
    void TransferTypeTree(transfer::TypeTree& t) override { Transfer(t); }
    void TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) override { Transfer(t); }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    const core::string& GetLevelNameByBuildIndex(int32_t index) const;
    int32_t FindSceneBuildIndex(std::string_view nameOrPath) const;
    Hash128 GetRuntimeClassHash(const RuntimeTypeInfo* type) const;
    Hash128 GetScriptHash(const Hash128& key) const;

    // Members other subsystems read directly.
    dynamic_array<core::string> scenes;
    dynamic_array<core::string> preloadedPlugins;
    dynamic_array<core::string> enabledVRDevices;
    dynamic_array<core::string> buildTags;
    OrvexGUID buildGUID;
    bool isEmbedded;
    bool hasShadows;
    bool hasSoftShadows;
    bool hasLocalLightShadows;
    bool enableDynamicBatching;
    bool isDebugBuild;
    bool usesOnMouseEvents;
    bool hasClusterRendering;
    core::string m_Version;
    core::string m_AuthToken;
    dynamic_array<RuntimeClassHashPair> runtimeClassHashes; // sorted by type after every read
    dynamic_array<ScriptHashPair> scriptHashes;             // stored order, ascending by key
    dynamic_array<int32_t> m_GraphicsAPIs;

    const dynamic_array<core::string>& GetLevelNames() const { return m_LevelNames; }

private:
    void CheckVersionOrQuit() const;
    void SortRuntimeClassHashes();

    dynamic_array<core::string> m_LevelNames; // "level%d", one per scene, rebuilt after load
};

BuildSettings& GetBuildSettings();
BuildSettings* FindBuildSettings();

// The build index of a scene among these paths, or -1: a bare name matches a path's last
// component without extension, a path matches a whole path or one without "Assets/" and
// extension (ASCII case ignored throughout).
int32_t FindSceneBuildIndexIn(const core::string* scenes, size_t count, std::string_view nameOrPath);

// "Assets/" in front and ".orvex" behind unless already there (ASCII case ignored).
core::string MakeFullScenePath(std::string_view name);
// The path begins with the prefix (ASCII case ignored) and the match ends at a boundary.
bool HasPathPrefix(std::string_view path, std::string_view prefix);

// Registers BuildSettings with the type registry.
void RegisterBuildSettingsClass();

template<class TransferFunction>
void BuildSettings::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kSerializeVersion);
    transfer.Transfer(scenes, "scenes");
    transfer.Transfer(preloadedPlugins, "preloadedPlugins");
    transfer.Transfer(enabledVRDevices, "enabledVRDevices");
    transfer.Transfer(buildTags, "buildTags");
    transfer.Transfer(buildGUID, "buildGUID");

    // Six of the fourteen flags are no longer used; they are read and dropped.
    bool reserved[6] = { false, false, false, false, false, false };
    transfer.Transfer(reserved[0], "reserved0");
    transfer.Transfer(reserved[1], "reserved1");
    transfer.Transfer(reserved[2], "reserved2");
    transfer.Transfer(reserved[3], "reserved3");
    transfer.Transfer(isEmbedded, "isEmbedded");
    transfer.Transfer(reserved[4], "reserved4");
    transfer.Transfer(hasShadows, "hasShadows");
    transfer.Transfer(hasSoftShadows, "hasSoftShadows");
    transfer.Transfer(hasLocalLightShadows, "hasLocalLightShadows");
    transfer.Transfer(reserved[5], "reserved5");
    transfer.Transfer(enableDynamicBatching, "enableDynamicBatching");
    transfer.Transfer(isDebugBuild, "isDebugBuild");
    transfer.Transfer(usesOnMouseEvents, "usesOnMouseEvents");
    transfer.Transfer(hasClusterRendering, "hasClusterRendering");
    transfer.Align();

    transfer.Transfer(m_Version, "m_Version");
    transfer.Align();
    transfer.Transfer(m_AuthToken, "m_AuthToken");
    transfer.Align();
    if (transfer.IsReading())
        CheckVersionOrQuit();

    transfer.TransferSTLStyleArray(runtimeClassHashes, "runtimeClassHashes", "map");
    if (transfer.IsReading())
        SortRuntimeClassHashes();
    transfer.TransferSTLStyleArray(scriptHashes, "scriptHashes", "map");
    transfer.Transfer(m_GraphicsAPIs, "m_GraphicsAPIs");
}
