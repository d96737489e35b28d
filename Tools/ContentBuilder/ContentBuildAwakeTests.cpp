// Building content writes its behaviours without running them: a behaviour that makes objects
// when it wakes must not do so in the builder, where what it made would be named by the written
// scene without being written.
#include "Content/Scripts/ContentScripts.h"
#include "Platform/EAGL/EAGL.h"
#include "Runtime/Core/FileUtilities.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/SceneManager/Testing/SceneTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Core/Transform.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/Testing/HeadlessPlayer.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace buildawake
{
namespace api = OrvexEngine;

constexpr const char* kMakerClassName = "AwakeChildMaker";
constexpr const char* kMadeName = "Made in Awake";
int s_Awakes = 0;
int s_Enables = 0;

// Makes a child of its own object when it wakes, as a scene's builder behaviour may.
struct AwakeChildMaker : api::MonoBehaviour
{
    void Awake()
    {
        ++s_Awakes;
        ScriptRef<api::GameObject> child = api::GameObject::New(ScriptStringNew(kMadeName).Get());
        child->get_transform()->SetParent(get_transform().Get(), false);
    }
    void OnEnable() { ++s_Enables; }
};

// After the builder's engine start (the script runtime is then up), so it works whichever test
// of the program started it.
void RegisterAwakeChildMakerClass()
{
    StartContentBuilderEngine();
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", kMakerClassName) != nullptr)
        return;
    ScriptClass* klass = api::RegisterScriptClassOf<AwakeChildMaker>(image, "", kMakerClassName, api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddVoidMethod<AwakeChildMaker, &AwakeChildMaker::Awake>(klass, "Awake");
    ScriptAddVoidMethod<AwakeChildMaker, &AwakeChildMaker::OnEnable>(klass, "OnEnable");
}

const std::string kContent = std::string("camera Cam clear=solid background=0,0,0,1 position=0,0,-3 tag=MainCamera\n") + "script Maker class=" +
                             kMakerClassName + "\n";

double s_BuildAwakeClock = 1.0;
double BuildAwakeClock() { return s_BuildAwakeClock; }

} // namespace buildawake

TEST(ContentBuildBehaviours, BuildingNeitherWakesNorEnablesTheContentsBehaviours)
{
    buildawake::RegisterAwakeChildMakerClass();
    char name[] = "/tmp/orvex-awakecontent-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(name));
    const std::string folder = name;
    buildawake::s_Awakes = buildawake::s_Enables = 0;
    ContentDescription description;
    std::string error;
    ASSERT_TRUE(ParseContentDescription(buildawake::kContent, description, &error)) << error;
    {
        LogCapture quiet;
        ASSERT_TRUE(BuildPlayerData(description, folder, &error)) << error;
    }
    EXPECT_EQ(buildawake::s_Awakes, 0);
    EXPECT_EQ(buildawake::s_Enables, 0);
    EXPECT_TRUE(IsFileCreated(core::string((folder + "/level0").c_str())));
    DeletePathRecursive(core::string(folder.c_str()));
}

// Loaded in the player, the behaviour wakes once, and its object holds the one child it made then
// (the content lists none); the scene names no child that was never written.
TEST(HeadlessPlayerBuildBehaviours, ABehaviourThatMakesAChildWhenItWakesLoadsWithOnlyThatChild)
{
    HEADLESS_PLAYER_REQUIRE_RUN();
    buildawake::RegisterAwakeChildMakerClass();
    headlessplayer::Bundle bundle;
    std::string error;
    {
        LogCapture quiet;
        ASSERT_TRUE(bundle.Build(buildawake::kContent, &error)) << error;
    }
    buildawake::s_Awakes = buildawake::s_Enables = 0;
    LogCapture log;
    SetElapsedSecondsFunction(&buildawake::BuildAwakeClock);
    headlessplayer::Launch(bundle.Path());
    headlessplayer::Frame();
    SetElapsedSecondsFunction(nullptr);
    EXPECT_EQ(buildawake::s_Awakes, 1);
    EXPECT_EQ(buildawake::s_Enables, 1);
    GameObject* maker = FindGameObjectNamed("Maker");
    ASSERT_NE(maker, nullptr);
    std::vector<std::string> children;
    for (Transform* child : maker->GetTransform().GetChildrenInternal())
        children.push_back(child != nullptr ? std::string(child->GetGameObject().GetName()) : std::string("<missing>"));
    EXPECT_EQ(children, std::vector<std::string>{ buildawake::kMadeName });
}
