/*
 * Checks the constant answers and the language table, then runs real unloads against live game
 * objects. The unload tests share the process-wide object registry, hooks and callbacks with other
 * tests, so they undo the hooks, flags and registrations they set. Console capture shows what was
 * printed and in which order.
 */
#include "Runtime/Objects/ApplicationInfo.h"

#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>

TEST(ApplicationInfo, PlatformAnswersAndLanguageCodes)
{
    EXPECT_EQ(8, GetRuntimePlatform());
    EXPECT_STREQ("iPhonePlayer", GetPlatformName().c_str());
    EXPECT_FALSE(IsPlatformNumberIn3To5(GetRuntimePlatform()));
    EXPECT_TRUE(IsPlatformNumberIn3To5(3));
    EXPECT_TRUE(IsPlatformNumberIn3To5(5));
    struct Case
    {
        int32_t language;
        const char* code;
    };
    // Both ends of the table are tried, then the first numbers past it and a negative one, which
    // must give the empty string.
    const Case cases[] = { { 0, "af" }, { 10, "en" }, { 31, "hr" }, { 39, "vi" }, { 40, "" }, { 41, "" }, { 42, "" }, { -1, "" } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.language);
        EXPECT_STREQ(c.code, GetSystemLanguageCode(c.language).c_str());
    }
}

TEST(ApplicationInfo, UnloadSparesPersistentAndMarkedGameObjects)
{
    EnsureObjectModel();
    // Whatever other tests left alive is spared the same way the scene load spares objects.
    dynamic_array<Object*> before(kMemTempAlloc);
    Object::FindObjectsOfType(GameObject::GetTypeStatic(), before, false);
    dynamic_array<int32_t> spared(kMemTempAlloc);
    // Only objects that lacked the flag are noted, so the restoring loop at the end does not strip
    // it from objects that had it before.
    for (Object* o : before)
        if (!o->TestHideFlag(kDontSaveInEditor))
        {
            o->SetHideFlags(o->GetHideFlags() | kDontSaveInEditor);
            spared.push_back(o->GetInstanceID());
        }

    GameObject* root = CreateGameObject("root", "Transform", nullptr);
    GameObject* child = CreateGameObject("child", "Transform", nullptr);
    child->FindTransform()->SetParent(root->FindTransform());
    GameObject* kept = CreateGameObject("kept", "Transform", nullptr);
    kept->SetHideFlags(kDontSaveInEditor);
    GameObject* persistent = CreateGameObject("persistent", "Transform", nullptr);
    persistent->SetPersistent(true);
    // The ids are read before the unload, because root and child cannot be dereferenced
    // afterwards.
    const int32_t ids[] = { root->GetInstanceID(), child->GetInstanceID(), kept->GetInstanceID(), persistent->GetInstanceID() };
    int calls = 0;
    UnloadSceneObjectsHooks hooks;
    // A hook is a plain function pointer, so its lambda cannot capture; it reaches the local
    // counter through this static pointer.
    static int* s_Calls = nullptr;
    s_Calls = &calls;
    hooks.completePendingGfxJobs = [] { ++*s_Calls; };
    SetUnloadSceneObjectsHooks(hooks);
    {
        ConsoleCapture console;
        UnloadAllSceneObjects();
        EXPECT_NE(std::string::npos, console.Text().find("UnloadTime: "));
    }
    // The hooks are emptied before the test ends, as a later unload would otherwise count through
    // a pointer to a dead local.
    SetUnloadSceneObjectsHooks(UnloadSceneObjectsHooks());
    EXPECT_EQ(1, calls);
    // The root goes in the first pass and takes its child with it; the flagged and the persistent
    // object must still resolve to the same pointers.
    EXPECT_EQ(nullptr, Object::IDToPointer(ids[0]));
    EXPECT_EQ(nullptr, Object::IDToPointer(ids[1]));
    EXPECT_EQ(kept, Object::IDToPointer(ids[2]));
    EXPECT_EQ(persistent, Object::IDToPointer(ids[3]));
    persistent->SetPersistent(false);
    DestroyObjectHighLevel(kept);
    DestroyObjectHighLevel(persistent);
    // Objects are looked up again by id, so one that has gone in the meantime is passed over.
    for (int32_t id : spared)
        if (Object* o = Object::IDToPointer(id))
            o->SetHideFlags(o->GetHideFlags() & ~kDontSaveInEditor);
}

namespace
{
void PrintUnloadHeard()
{
    PrintToConsole("scenes unloaded heard\n");
}

// Ties the registration to a scope, so the callback is removed even when a failed ASSERT leaves
// the test early.
struct UnloadListener
{
    UnloadListener() { GetGlobalCallbacks().didUnloadScenes.Register(&PrintUnloadHeard); }
    ~UnloadListener() { GetGlobalCallbacks().didUnloadScenes.Unregister(&PrintUnloadHeard); }
};
}

TEST(ApplicationInfo, UnloadListenersHearAfterTheUnloadTimeIsPrinted)
{
    EnsureObjectModel();
    UnloadListener listener;
    ConsoleCapture console;
    UnloadAllSceneObjects();
    const std::string text = console.Text();
    const size_t timeAt = text.find("UnloadTime: ");
    const size_t heardAt = text.find("scenes unloaded heard");
    ASSERT_NE(std::string::npos, timeAt) << text;
    // A missing text gives npos, the largest size_t, which would pass the less-than check below;
    // hence the two asserts before it.
    ASSERT_NE(std::string::npos, heardAt) << text;
    EXPECT_LT(timeAt, heardAt) << text;
}
