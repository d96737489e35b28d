/*
 * Answers platform queries from constants, looks up language codes in a table, and destroys the
 * scene's game objects in one timed run. The run goes from the first hook through collecting ids,
 * two destruction passes and the second hook to the console line and the listeners. The hooks are
 * shared state that is replaced as a whole and read when an unload starts and ends.
 */
#include "Runtime/Objects/ApplicationInfo.h"

#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Transform/Transform.h"

#include <ctime>

namespace applicationinfo_detail
{
UnloadSceneObjectsHooks s_Hooks;

// The position is the language number (10 gives "en"), so the order must stay; the bound of 40 in
// GetSystemLanguageCode must match the size.
const char* const kLanguageCodes[40] = { "af", "ar", "eu", "be", "bg", "ca", "zh", "cs", "da", "nl", "en", "et", "fo", "fi",
                                         "fr", "de", "el", "he", "hu", "is", "id", "it", "ja", "ko", "lv", "lt", "no", "pl",
                                         "pt", "ro", "ru", "hr", "sk", "sl", "es", "sv", "th", "tr", "uk", "vi" };

uint64_t MonotonicNanoseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
}

// Bit 15 of the flag word is hide-flag value 4: objects the single-mode load keeps.
constexpr uint32_t kKeptDuringUnloadBit = 1u << 15;
} // namespace applicationinfo_detail

using namespace applicationinfo_detail;

int32_t GetRuntimePlatform() { return 8; }
core::string GetPlatformName() { return core::string("iPhonePlayer"); }
int32_t GetOperatingSystemFamily() { return 0; }
bool IsPlatformNumberIn3To5(int32_t platform) { return platform >= 3 && platform <= 5; }
bool SupportsCapabilityBit1() { return true; }
bool SupportsCapabilityBit2() { return true; }

core::string GetSystemLanguageCode(int32_t language)
{
    return core::string(language >= 0 && language < 40 ? kLanguageCodes[language] : "");
}

void SetUnloadSceneObjectsHooks(const UnloadSceneObjectsHooks& hooks) { s_Hooks = hooks; }
const UnloadSceneObjectsHooks& GetUnloadSceneObjectsHooks() { return s_Hooks; }

void UnloadAllSceneObjects()
{
    if (s_Hooks.completePendingGfxJobs != nullptr)
        s_Hooks.completePendingGfxJobs();
    // The clock starts after the pending jobs are complete, so the printed time leaves that wait
    // out.
    const uint64_t start = MonotonicNanoseconds();
    dynamic_array<Object*> all(kMemTempAlloc);
    Object::FindObjectsOfType(GameObject::GetTypeStatic(), all, false);
    // Ids are kept instead of pointers: destroying a root also destroys children further down the
    // list, whose pointers would then dangle.
    dynamic_array<int32_t> ids(kMemTempAlloc);
    for (Object* o : all)
        if ((o->GetFlagWord() & (Object::kPersistentBit | kKeptDuringUnloadBit)) == 0)
            ids.push_back(o->GetInstanceID());
    // Roots first: each takes its whole hierarchy with it.
    for (int32_t id : ids)
    {
        GameObject* go = dynamic_pptr_cast<GameObject>(Object::IDToPointer(id));
        if (go != nullptr && go->FindTransform() != nullptr && go->FindTransform()->GetParent() == nullptr)
            DestroyObjectHighLevel(go);
    }
    // This pass reaches what the first one left, such as an unmarked child under a persistent
    // parent, or a game object without a transform.
    for (int32_t id : ids)
        DestroyObjectHighLevel(Object::IDToPointer(id));
    if (s_Hooks.dropUnloadedScenes != nullptr)
        s_Hooks.dropUnloadedScenes();
    const double seconds = static_cast<double>(MonotonicNanoseconds() - start) * 1e-9;
    // 2,500,000 ns become 0.0025 s and print as 2.5 ms.
    const float milliseconds = static_cast<float>(seconds) * 1000.0f;
    PrintToConsole("UnloadTime: %f ms\n", static_cast<double>(milliseconds));
    // Listeners hear of the unload once it is done and its time is on the console.
    GetGlobalCallbacks().didUnloadScenes.Invoke();
}
