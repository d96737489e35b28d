// The covering panels' shared open and close commands, by table: what each command shows, hides,
// sounds and flags, with a running held overlay panel, for both click rules.
#include "Game/Components/PanelToggle.h"

#include "Game/Components/Testing/GameComponentTestSupport.h"
#include "Game/Shared/StaticInstancePanel.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"
#include "Game/UIFramework/Components/MediaComponents.h"
#include "Platform/WebView/Plugin/WebViewPlugin.h"

#include <gtest/gtest.h>

namespace paneltoggletests
{
using namespace Game;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;

// A panel, an avatar holder and a held overlay panel with its target, tied to the shared UI
// manager. RunPanelToggle uses only the panel's game object, so the kind of component passed as
// the panel has no bearing on the results.
struct ToggleFixture
{
    componenttest::ComponentScope scope;
    ScriptRef<api::GameObject> panelObject = scope.MakeRectObject("Panel");
    ScriptRef<RequiredTextCheck> panel = gamecomponenttest::Add<RequiredTextCheck>(panelObject.Get(), "RequiredTextCheck");
    ScriptRef<api::GameObject> avatar = scope.MakeRectObject("Avatar");
    ScriptRef<api::GameObject> heldTarget = scope.MakeRectObject("HeldTarget");
    ScriptRef<api::GameObject> heldObject = scope.MakeRectObject("Held");
    ScriptRef<StaticInstancePanel> held;
    UIManager* manager = UIManager::GetInstance();
    int opened = 0;
    int closed = 0;

    ToggleFixture()
    {
        held = componenttest::ComponentScope::AddGameComponent<StaticInstancePanel>(heldObject.Get(), "StaticInstancePanel");
        held->Awake();
        held->webView = heldTarget->AddComponent<webviewplugin::WebViewObject>();
        held->hideTarget = heldTarget;
        manager->secondaryObject = avatar;
    }
    // The manager comes from GetInstance and outlives the fixture, so its reference to this test's
    // avatar is dropped here.
    ~ToggleFixture() { manager->secondaryObject = nullptr; }
    // A running count that the fixture does not reset; tests take a reading first and compare the
    // difference.
    static int32_t Sounds() { return SoundController::GetInstance()->played; }
    void Run(const char* command, bool clickOnEveryCall)
    {
        // A null command becomes an empty reference, so RunPanelToggle receives a null pointer and
        // not an empty string.
        ScriptRef<ScriptString> text = command ? ScriptStringNew(command) : ScriptRef<ScriptString>();
        // The close step expects the flag to be set, so a test that closes must open first.
        RunPanelToggle(*panel, text.Get(), {"open", "close", clickOnEveryCall, [this] { ++opened; }, [this] {
                                                // The flag is still set while the close step runs.
                                                EXPECT_TRUE(manager->screenFlag);
                                                ++closed;
                                            }});
    }
};

// Each row gets its own fixture, but the manager is shared, so the flag is cleared by hand before
// the command runs. None of the rows closes, hence the fixed 0 for the close step.
TEST(PanelToggle, CommandCases)
{
    const struct
    {
        const char* name;
        const char* command; // null: none
        bool clickOnEveryCall;
        bool panelShown; // the panel starts hidden, the avatar holder shown, the flag clear
        int sounds;
        bool flag;
        bool avatarShown;
        bool heldShown;
        int opened;
    } cases[] = {
        {"open", "open", true, true, 1, true, false, false, 1},
        {"open, click only on close", "open", false, true, 0, true, false, false, 1},
        {"no command", nullptr, true, false, 1, false, true, true, 0},
        {"no command, click only on close", nullptr, false, false, 0, false, true, true, 0},
        {"another command", "other", true, false, 1, false, true, true, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ToggleFixture f;
        f.panelObject->SetActive(false);
        f.manager->screenFlag = false;
        // Read just before the command, so that only its own clicks count.
        const int32_t before = ToggleFixture::Sounds();
        f.Run(c.command, c.clickOnEveryCall);
        EXPECT_EQ(f.panelObject->get_activeSelf(), c.panelShown);
        EXPECT_EQ(ToggleFixture::Sounds() - before, c.sounds);
        EXPECT_EQ(f.manager->screenFlag, c.flag);
        EXPECT_EQ(f.avatar->get_activeSelf(), c.avatarShown);
        EXPECT_EQ(f.heldObject->get_activeSelf(), c.heldShown) << "a running held panel hides on open";
        EXPECT_EQ(f.opened, c.opened);
        EXPECT_EQ(f.closed, 0);
    }
}

// Opening first hides the avatar holder and sets the flag, which gives the close something to
// undo. Both click rules are run because they reach the close sound by different branches.
TEST(PanelToggle, CloseRefreshesTheHeaderRunsItsStepAndClearsTheFlag)
{
    for (const bool clickOnEveryCall : {true, false})
    {
        SCOPED_TRACE(clickOnEveryCall);
        ToggleFixture f;
        f.Run("open", clickOnEveryCall);
        ASSERT_FALSE(f.avatar->get_activeSelf());
        // Read after the open: with a click on every call the open sounds too, and a reading taken
        // earlier would give 2 in place of 1.
        const int32_t before = ToggleFixture::Sounds();
        f.Run("close", clickOnEveryCall);
        EXPECT_FALSE(f.panelObject->get_activeSelf());
        EXPECT_TRUE(f.avatar->get_activeSelf()) << "the header refresh shows the avatar holder";
        EXPECT_FALSE(f.manager->screenFlag);
        EXPECT_EQ(f.closed, 1);
        EXPECT_EQ(ToggleFixture::Sounds() - before, 1) << "both rules click on close";
    }
}
} // namespace paneltoggletests
