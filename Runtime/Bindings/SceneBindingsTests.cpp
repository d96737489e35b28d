// Scene handles through their internal calls.
#include "Runtime/Bindings/BindingsTestSupport.h"

#include "Runtime/SceneManager/SceneManager.h"

using namespace bindingstest;

TEST(SceneBindings, UnknownHandlesAndTheActiveScene)
{
    // Declared first, so the host is there before the first Resolve and outlives every call below.
    BindingsScope host;
    auto name = Resolve<ScriptString*(int32_t)>("OrvexEngine.SceneManagement.Scene::GetNameInternal(System.Int32)");
    auto index = Resolve<int32_t(int32_t)>("OrvexEngine.SceneManagement.Scene::GetBuildIndexInternal(System.Int32)");
    auto active = Resolve<void(int32_t*)>("OrvexEngine.SceneManagement.SceneManager::INTERNAL_CALL_GetActiveScene(OrvexEngine.SceneManagement.Scene&)");
    EXPECT_EQ(nullptr, name(0));
    EXPECT_EQ(-1, index(0));
    EXPECT_EQ(nullptr, name(123456));
    // Starts at a value the call would not write for a missing scene: the check below then proves
    // that out was written, with 0 when no scene is active.
    int32_t handle = -5;
    active(&handle);
    OrvexScene* scene = GetRuntimeSceneManager().GetActiveScene();
    EXPECT_EQ(scene ? scene->GetHandle() : 0, handle);
    // The test also holds without an active scene; the name round trip is then left out.
    if (scene != nullptr)
    {
        EXPECT_EQ(std::string(scene->GetName().c_str()), AdoptString(name(handle)));
    }
}
