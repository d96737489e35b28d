/*
 * Answers questions about the build: level names, scene indices and the hashes of classes and
 * scripts. AwakeAfterLoad derives the level names from the scene list, and an engine callback
 * repeats that when the two differ in length. Scene searches are linear, ignore ASCII case and
 * return the first match or -1. Hash searches are binary, so their tables must be sorted before
 * the first lookup.
 */
#include "Runtime/Settings/BuildSettings.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Core/PathUtilities.h"
#include "Runtime/Core/StringUtilities.h"
#include "Runtime/Core/Version.h"

#include <algorithm>
#include <cstdlib>

ORVEX_DEFINE_OBJECT_CLASS(BuildSettings)

namespace buildsettings_detail
{
// Gives functions that return a reference something that outlives the call.
const core::string& EmptyString()
{
    static const core::string s_Empty;
    return s_Empty;
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ToLowerASCII(a[i]) != ToLowerASCII(b[i]))
            return false;
    return true;
}

// Turns "Assets/Levels/One.orvex" into "Levels/One"; a path outside Assets loses just its
// extension.
core::string SceneNameFromPath(std::string_view path)
{
    core::string stripped = StripPathExtension(path);
    if (HasPathPrefix(stripped.view(), "Assets/"))
        return RemoveFirstPathComponent(stripped.view());
    return stripped;
}
} // namespace buildsettings_detail

BuildSettings::BuildSettings(MemLabelIdentifier label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
    , scenes(label)
    , preloadedPlugins(label)
    , enabledVRDevices(label)
    , buildTags(label)
    , isEmbedded(false)
    , hasShadows(true)
    , hasSoftShadows(true)
    , hasLocalLightShadows(true)
    , enableDynamicBatching(true)
    , isDebugBuild(true)
    , usesOnMouseEvents(true)
    , hasClusterRendering(false)
    , m_Version("1.6.0")
    , runtimeClassHashes(label)
    , scriptHashes(label)
    , m_GraphicsAPIs(label)
    , m_LevelNames(label)
{
}

void BuildSettings::AwakeAfterLoad(int32_t /*awakeMode*/)
{
    // Names depend on the position alone, "level0", "level1" and so on, so this must run again
    // whenever the number of scenes changes.
    m_LevelNames.resize(scenes.size());
    for (size_t i = 0; i < scenes.size(); ++i)
        m_LevelNames[i] = FormatString("level%d", static_cast<int>(i));
}

void BuildSettings::InitializeClass() { GetGlobalCallbacks().didInitializeEngineNoGraphics.Register(&OnEngineInitializedNoGraphics); }

// Must name the same function as InitializeClass for the registration to be found.
void BuildSettings::CleanupClass() { GetGlobalCallbacks().didInitializeEngineNoGraphics.Unregister(&OnEngineInitializedNoGraphics); }

void BuildSettings::OnEngineInitializedNoGraphics()
{
    BuildSettings* settings = FindBuildSettings();
    // Comparing the lengths is enough, because a level name does not depend on the scene's text.
    if (settings != nullptr && settings->m_LevelNames.size() != settings->scenes.size())
        settings->AwakeAfterLoad(kDefaultAwakeFromLoad);
}

// Ends the process with exit code 1 when the stored version is too old; "5.0.0a1" itself passes.
// The constructor's "1.6.0" is below the limit, so settings that never received a stored version
// fail too.
void BuildSettings::CheckVersionOrQuit() const
{
    // Older data lays the managers out differently; running on with it would misread them.
    const Version stored(m_Version.c_str());
    const Version oldest("5.0.0a1");
    if (stored < oldest)
    {
        LogMessage("Incompatible build settings.", 0, "", __LINE__, kLogModeError);
        std::exit(1);
    }
}

// Orders by the address of the type, which holds for this process only, so it must run after the
// table is filled and before GetRuntimeClassHash. The stable sort keeps duplicates in their order,
// and the lookup then finds the first.
void BuildSettings::SortRuntimeClassHashes()
{
    std::stable_sort(runtimeClassHashes.begin(), runtimeClassHashes.end(),
                     [](const RuntimeClassHashPair& a, const RuntimeClassHashPair& b) { return a.first < b.first; });
}

const core::string& BuildSettings::GetLevelNameByBuildIndex(int32_t index) const
{
    // The sign is tested first because a negative index would become a huge size_t in the second
    // comparison.
    if (index < 0 || static_cast<size_t>(index) >= m_LevelNames.size())
        return buildsettings_detail::EmptyString();
    return m_LevelNames[static_cast<size_t>(index)];
}

int32_t BuildSettings::FindSceneBuildIndex(std::string_view nameOrPath) const
{
    return FindSceneBuildIndexIn(scenes.data(), scenes.size(), nameOrPath);
}

int32_t FindSceneBuildIndexIn(const core::string* scenes, size_t count, std::string_view nameOrPath)
{
    using buildsettings_detail::EqualNoCase;
    // Without a slash only the bare file name counts: "one" finds "Assets/Levels/One.orvex", but
    // "One.orvex" does not, since the extension is stripped from the scene alone. Of equal names
    // in different folders the lowest index wins.
    if (nameOrPath.find('/') == std::string_view::npos)
    {
        for (size_t i = 0; i < count; ++i)
        {
            const core::string name = StripPathExtension(GetLastPathComponent(scenes[i].view()).view());
            if (EqualNoCase(name.view(), nameOrPath))
                return static_cast<int32_t>(i);
        }
        return -1;
    }
    // All full paths are tried before any short form such as "Levels/One", so an exact path late
    // in the list beats a short match early in it.
    for (size_t i = 0; i < count; ++i)
        if (EqualNoCase(scenes[i].view(), nameOrPath))
            return static_cast<int32_t>(i);
    for (size_t i = 0; i < count; ++i)
        if (EqualNoCase(buildsettings_detail::SceneNameFromPath(scenes[i].view()).view(), nameOrPath))
            return static_cast<int32_t>(i);
    return -1;
}

Hash128 BuildSettings::GetRuntimeClassHash(const RuntimeTypeInfo* type) const
{
    const auto found = std::lower_bound(runtimeClassHashes.begin(), runtimeClassHashes.end(), type,
                                        [](const RuntimeClassHashPair& pair, const RuntimeTypeInfo* key) { return pair.first < key; });
    // lower_bound stops at the first entry not below the key, which may be a different type or the
    // end. A default Hash128 then means not found.
    if (found != runtimeClassHashes.end() && found->first == type)
        return found->second;
    return Hash128();
}

// Requires scriptHashes to be in ascending key order; on an unsorted table the search can miss an
// entry that is there.
Hash128 BuildSettings::GetScriptHash(const Hash128& key) const
{
    const auto found = std::lower_bound(scriptHashes.begin(), scriptHashes.end(), key,
                                        [](const ScriptHashPair& pair, const Hash128& wanted) { return pair.first < wanted; });
    if (found != scriptHashes.end() && found->first == key)
        return found->second;
    return Hash128();
}

// Dereferences the slot without a check, so the manager must exist; FindBuildSettings is the one
// to use when it may not.
BuildSettings& GetBuildSettings()
{
    return *static_cast<BuildSettings*>(GetGameManager(kBuildSettingsSlot));
}

BuildSettings* FindBuildSettings()
{
    return dynamic_pptr_cast<BuildSettings>(FindGameManager(kBuildSettingsSlot));
}

bool HasPathPrefix(std::string_view path, std::string_view prefix)
{
    if (path.size() < prefix.size())
        return false;
    if (!buildsettings_detail::EqualNoCase(path.substr(0, prefix.size()), prefix))
        return false;
    // The prefix must end at a folder boundary: "Assets" matches "Assets/a" but not "AssetsOld/a".
    // A prefix that ends in a slash brings its own boundary.
    return prefix.empty() || path.size() == prefix.size() || path[prefix.size()] == '/' || prefix.back() == '/';
}

// Adds only what is lacking: "Levels/One" becomes "Assets/Levels/One.orvex", and a full path comes
// back unchanged.
core::string MakeFullScenePath(std::string_view name)
{
    core::string path;
    if (!HasPathPrefix(name, "Assets/"))
        path = "Assets/";
    path.append(name.data(), name.size());
    static constexpr std::string_view kExtension = ".orvex";
    // Views the buffer of path, so it must not be used after the append below, which may move that
    // buffer.
    const std::string_view current = path.view();
    if (current.size() < kExtension.size() ||
        !buildsettings_detail::EqualNoCase(current.substr(current.size() - kExtension.size()), kExtension))
        path.append(kExtension.data(), kExtension.size());
    return path;
}

void RegisterBuildSettingsClass()
{
    RegisterObjectClass<BuildSettings>("BuildSettings", BuildSettings::kClassID, ObjectClassOptions{ .isSealed = true, .initializeClass = &BuildSettings::InitializeClass, .cleanupClass = &BuildSettings::CleanupClass });
}
