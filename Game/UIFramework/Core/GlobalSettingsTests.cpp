// GlobalSettings and SceneReturn against the script host: one kept object per name across scene
// loads, the game-kind and room-mode questions, the configuration switches, and the scene return.
#include "Game/UIFramework/Core/GlobalSettings.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Lobby/LobbyController.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/UIManager.h"
#include "Game/Testing/GameTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace globalsettingstests
{
using namespace Game;
using namespace gametest;
namespace api = OrvexEngine;

ScriptClass* SettingsClass()
{
    return ScriptClassFromName(ScriptRegisterImage(kContentAssemblyName), "", "GlobalSettings");
}

// Finds the scene from the object's own Transform, taken as a root, and compares scenes by
// address. The object must be alive and must have a Transform, because both are dereferenced
// unchecked.
bool InDontDestroyOnLoad(::GameObject* go)
{
    return GetRuntimeSceneManager().FindSceneOfRoot(*go->QueryComponent<Transform>()) == &GetRuntimeSceneManager().GetDontDestroyOnLoadScene();
}
} // namespace globalsettingstests

using namespace globalsettingstests;

TEST(GlobalSettings, KeepsTheFirstObjectOfANameAndDestroysLaterOnes)
{
    GameScope scope;
    // The record of kept objects is static and outlives a test, so it is emptied here and again at
    // the end. A name left in it could change which object counts as the first.
    GlobalSettings::PersistentObjects().clear();
    ::GameObject* first = nullptr;
    scope.Add(SettingsClass(), true, &first);
    // Ids are noted while the objects live. After a destroy the id can still be looked up, while
    // the pointer must not be used.
    const int32_t firstID = first->GetInstanceID();
    EXPECT_TRUE(InDontDestroyOnLoad(first));
    LogCapture log;
    // Both adds give no name, so the two objects share one, which is the clash wanted here. No
    // pointer is asked for, since this object is already gone when Add returns.
    scope.Add(SettingsClass(), true);
    const int32_t secondID = scope.LastAddedObjectID();
    EXPECT_EQ(::Object::IDToPointer(secondID), nullptr) << "destroyed at once";
    EXPECT_NE(::Object::IDToPointer(firstID), nullptr) << "the first stays";
    EXPECT_EQ(log.Count("GlobalSettings: an object named Scripted is kept already"), 1u);

    // Once the kept object is gone, the next one of its name is kept instead of destroyed.
    DestroyObjectHighLevel(first, true);
    ::GameObject* third = nullptr;
    // A fresh capture, so that the line logged for the second object does not count against the
    // third.
    LogCapture quiet;
    scope.Add(SettingsClass(), true, &third);
    const int32_t thirdID = third->GetInstanceID();
    EXPECT_NE(::Object::IDToPointer(thirdID), nullptr);
    EXPECT_TRUE(quiet.Entries().empty());
    GlobalSettings::PersistentObjects().clear();
}

TEST(GlobalSettings, GameKindAndRoomModeQuestions)
{
    GameScope scope;
    // RoomMode is static. It is saved here and put back after the loop so that later tests see the
    // old value.
    const int32_t savedMode = LobbyController::RoomMode;
    struct Case
    {
        int32_t value;
        bool special;   // as a game kind
        bool roomMode;  // as a room mode
    } cases[] = {
        { 17, true, false }, { 21, true, false }, { 24, true, false }, { 18, false, false },
        { 0, false, false }, { 11, false, true }, { 12, false, true }, { 13, false, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        // Each value is set both as game kind and as room mode, so a case also shows that the two
        // questions do not mix: 17 is special as a kind but no match as a mode, and 11 the
        // reverse.
        const SessionGameKind kind(c.value);
        LobbyController::RoomMode = c.value;
        EXPECT_EQ(GlobalSettings::IsSpecialGameKind(), c.special);
        EXPECT_EQ(GlobalSettings::IsRoomMode11Or12(), c.roomMode);
        EXPECT_TRUE(GlobalSettings::IsGameKindSupported());
    }
    LobbyController::RoomMode = savedMode;
}

TEST(GlobalSettings, EachConfigurationValueSetsItsOwnSwitch)
{
    GameScope scope;
    // Holds addresses, not values: two numbers sharing one switch would leave fewer than 11
    // entries.
    std::set<const int32_t*> switches;
    for (int32_t n = 1; n <= 11; ++n)
        switches.insert(&GlobalSettings::ConfigSwitch(n));
    EXPECT_EQ(switches.size(), 11u);
    // Numbers count from 1 and the arrays from 0: 1 to 10 lead to featureSwitches[0] to [9], and
    // 11 goes on to offSwitches[0].
    EXPECT_EQ(&GlobalSettings::ConfigSwitch(1), &GlobalSettings::featureSwitches[0]);
    EXPECT_EQ(&GlobalSettings::ConfigSwitch(10), &GlobalSettings::featureSwitches[9]);
    EXPECT_EQ(&GlobalSettings::ConfigSwitch(11), &GlobalSettings::offSwitches[0]);
    // 0 and 12 lie just outside the two ends of the range 1 to 11.
    for (int32_t outside : { 0, 12, -1 })
        EXPECT_EQ(bindingstest::Catch([&] { GlobalSettings::ConfigSwitch(outside); }).className, "System.ArgumentOutOfRangeException") << outside;
}

TEST(SceneReturn, TearsTheInterfaceDownAndLoadsOnlyAKnownScene)
{
    GameScope scope;
    const SceneLoadsRecorded sceneLoads;
    UIManager* manager = UIManager::GetInstance();
    struct Case
    {
        const char* returnScene;
        // The whole list of requests expected; empty means that no scene may be asked for.
        std::vector<std::string> loaded;
    } cases[] = {
        { "", {} },
        { "Nowhere", {} },
        { "lobby", {} }, // names compare exactly
        { "Lobby", { "Lobby" } },
        { "Room5", { "Room5" } },
        { "LobbyTables", { "LobbyTables" } },
        { "SecondTable", { "SecondTable" } },
        { "CardRoom3", { "CardRoom3" } }, // the rooms 3 and 4 play in scenes of these names
        { "Room3", {} },
        { "Login", {} }, // the sign-in plays in the start scene; no scene of that name
        { "Start", { "Start" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.returnScene);
        RequestedScenes().clear();
        // Each case needs its own active object and an open pop-up, as the case before has
        // switched off and closed its own. Otherwise the two checks below would pass without any
        // teardown.
        ScriptRef<api::GameObject> secondary = scope.MakeObject("Secondary");
        manager->secondaryObject = secondary;
        manager->ShowMessage("leaving");
        GlobalSettings::returnScene = c.returnScene;
        SceneReturn::ReturnToScene();
        // Checked for unknown names too: the interface goes down even when no scene is loaded.
        EXPECT_FALSE(secondary->get_activeSelf());
        EXPECT_FALSE(manager->IsPopupActive()) << "the pop-up is closed";
        EXPECT_EQ(RequestedScenes(), c.loaded);
    }
    // The manager and returnScene are shared state, so what the cases put there is taken out
    // again.
    manager->secondaryObject = nullptr;
    manager->messages.clear();
    GlobalSettings::returnScene.clear();
}
