// The table settings panel on canvas buttons built in code, its switches in a scratch preferences
// store: the start, pressing the selected and the other choice, the panel and leave buttons; and
// the float-away effect's four plays back and forth.
#include "Game/Tables/OlderClient/TableSettingsPanel.h"

#include "Game/Components/Testing/GameComponentTestSupport.h"
#include "Game/Literals/ServicesLiterals.h"
#include "Game/Literals/TablePeripheryLiterals.h"
#include "Game/Shared/StaticInstancePanel.h"
#include "Game/Tables/OlderClient/SmallTableBehaviours.h"
#include "Game/Services/CredentialStore.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"
#include "Game/Testing/GameTestSupport.h"
#include "Platform/GameKits/Tween/Tweens.h"
#include "Runtime/Testing/LogCapture.h"
#include "ScriptApi/Platform/PlayerPrefs.h"
#include "ScriptApi/Rendering/Texture.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"
#include "Platform/WebView/Plugin/WebViewPlugin.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tablesettingspaneltests
{
using namespace Game;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace lit = GameLiterals::TablePeriphery;

// The slot's stored text ("" when nothing is stored).
std::string Stored(PreferenceSlot slot)
{
    // The key comes from the same store class the game uses, but the text is read straight from
    // the preferences and not from the store's values map. The fixture fills only that map, so a
    // non-empty answer here means that the panel itself wrote the slot.
    ScriptRef<ScriptString> key = ScriptStringNew(CredentialStore::KeyOf(slot));
    if (!api::PlayerPrefs::HasKey(key.Get()))
        return std::string();
    return ScriptStringToUtf8(api::PlayerPrefs::GetString(key.Get()).Get());
}

// A panel with both choice groups (a first child left alone, then the on and off buttons), the
// two dialogs, the header's name label and the panel's class-wide choices; the switches and the
// store's texts as they were are put back at the end, scene loads recorded.
struct PanelFixture
{
    // The scope stands first because the initialisers of the objects below it call it. Members are
    // destroyed in reverse order, so it also outlives every reference the fixture holds.
    componenttest::ComponentScope scope;
    gamecomponenttest::ScratchPreferences preferences;
    gametest::SceneLoadsRecorded sceneLoads;
    // The saved copies are taken by member initialisers, which run before the constructor's body
    // changes the map. The store, the sound controller and the two choice names are shared by the
    // whole process, so a test that left them changed would alter the next one.
    std::map<PreferenceSlot, std::string> savedValues = CredentialStore::GetInstance()->values;
    std::string savedMusic = TableSettingsPanel::currentMusicChoice;
    std::string savedVibrate = TableSettingsPanel::currentVibrateChoice;
    bool savedMuted = SoundController::GetInstance()->musicMuted;
    ScriptRef<api::GameObject> root = scope.MakeRectObject("Settings");
    ScriptRef<api::GameObject> music = scope.MakeRectObject("Music", root.Get());
    ScriptRef<api::GameObject> vibrate = scope.MakeRectObject("Vibrate", root.Get());
    ScriptRef<api::GameObject> leave = scope.MakeRectObject("Leave");
    ScriptRef<api::GameObject> extra = scope.MakeRectObject("Extra");
    ScriptRef<api::Texture2D> texture = api::Texture2D::New(2, 2);
    // Three separate sprites, compared by address in ExpectLook. The authored one is neither of
    // the panel's two, so a button the panel never touched can be told from one set to normal or
    // selected.
    ScriptRef<api::Sprite> normal = api::Sprite::Create(texture.Get(), api::Rect(0, 0, 2, 2), api::Vector2(0.5f, 0.5f), 100.0f);
    ScriptRef<api::Sprite> selected = api::Sprite::Create(texture.Get(), api::Rect(0, 0, 1, 1), api::Vector2(0.5f, 0.5f), 100.0f);
    ScriptRef<api::Sprite> authored = api::Sprite::Create(texture.Get(), api::Rect(1, 1, 1, 1), api::Vector2(0.5f, 0.5f), 100.0f);
    ScriptRef<TableSettingsPanel> panel;

    explicit PanelFixture(const char* musicStored = "True", const char* vibrateStored = "False")
    {
        // Written into the map directly, past the preferences, so that Stored still answers an
        // empty text until the panel stores something.
        CredentialStore::GetInstance()->values[PreferenceSlot::MusicOn] = musicStored;
        CredentialStore::GetInstance()->values[PreferenceSlot::Option4] = vibrateStored;
        for (ScriptRef<api::GameObject> group : { music, vibrate })
        {
            const bool isMusic = group.Get() == music.Get();
            // The order fixes the child indexes the tests use: 0 is the title, 1 the on choice, 2
            // the off choice. The title is a full button too, so a highlight that wrongly reached
            // child 0 would show in its sprite and label.
            for (const char* name : { "Title", isMusic ? lit::kMusicChoiceOn : lit::kVibrateChoiceOn, isMusic ? lit::kMusicChoiceOff : lit::kVibrateChoiceOff })
            {
                ScriptRef<api::GameObject> button = gamecomponenttest::MakeButton(scope, name, group.Get());
                button->GetComponent<ui::Image>()->set_sprite(authored.Get());
                // Mid grey is neither the black of a selected label nor the white of a normal one,
                // so any recolouring is noticed.
                Label(button.Get())->set_color(api::Color(0.5f, 0.5f, 0.5f, 1.0f));
            }
        }
        ScriptRef<ui::Text> header = scope.MakeRectObject("Header")->AddComponent<ui::Text>();
        header->set_text(ScriptStringNew("alice").Get());
        UIManager::GetInstance()->nameText = header;
        // The fields are filled after the component is added. The panel tests step no frames and
        // call Start by hand, so it finds every reference in place.
        panel = gamecomponenttest::Add<TableSettingsPanel>(root.Get(), "TableSettingsPanel");
        panel->leaveConfirmDialog = leave;
        panel->extraPanel = extra;
        panel->musicButtons = music;
        panel->vibrateButtons = vibrate;
        panel->normalSprite = normal;
        panel->selectedSprite = selected;
        panel->infoText = scope.MakeRectObject("Info", root.Get())->AddComponent<ui::Text>();
    }
    // This body runs before any member is destroyed, so the shared state is put back while the
    // scene objects still exist. The mute goes through the controller's method and not its field,
    // and the name label is cleared because the manager outlives the header made in this scope.
    ~PanelFixture()
    {
        CredentialStore::GetInstance()->values = savedValues;
        TableSettingsPanel::currentMusicChoice = savedMusic;
        TableSettingsPanel::currentVibrateChoice = savedVibrate;
        SoundController::GetInstance()->SetMusicMuted(savedMuted);
        UIManager::GetInstance()->nameText = nullptr;
        UIManager::GetInstance()->settingsOpen = false;
    }
    static ScriptRef<ui::Text> Label(api::GameObject* button) { return button->get_transform()->GetChild(0)->GetComponent<ui::Text>(); }
    ScriptRef<api::GameObject> Button(api::GameObject* group, int32_t index) { return group->get_transform()->GetChild(index)->get_gameObject(); }
    void ExpectLook(api::GameObject* button, api::Sprite* sprite, api::Color label)
    {
        EXPECT_EQ(button->GetComponent<ui::Image>()->get_sprite().Get(), sprite) << ScriptStringToUtf8(button->get_name().Get());
        EXPECT_EQ(Label(button)->get_color(), label) << ScriptStringToUtf8(button->get_name().Get());
    }
};

TEST(TableSettingsPanel, StartReadsTheSwitchesStoresTheVibrationOneAndKeepsTheAuthoredLook)
{
    // The parsing rules, one per row: the exact text; a text in other case with spaces around it,
    // which counts as on and is stored back in the plain form, so " TRUE " becomes "True"; and an
    // empty or unreadable text, which counts as off and is stored as "False".
    const struct Case
    {
        const char* music;
        const char* vibrate;
        const char* musicChoice;
        const char* vibrateChoice;
        const char* vibrateStored;
    } cases[] = {
        { "True", "False", lit::kMusicChoiceOn, lit::kVibrateChoiceOff, "False" },
        { "false", " TRUE ", lit::kMusicChoiceOff, lit::kVibrateChoiceOn, "True" },
        { "", "not a switch", lit::kMusicChoiceOff, lit::kVibrateChoiceOff, "False" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.music) + "/" + c.vibrate);
        // A new fixture for each row, so the preferences are empty again and the choice names left
        // by the previous row do not decide this one.
        PanelFixture f(c.music, c.vibrate);
        f.panel->Start();
        EXPECT_EQ(ScriptStringToUtf8(f.panel->infoText->get_text().Get()), "alice");
        EXPECT_EQ(TableSettingsPanel::currentMusicChoice, c.musicChoice);
        EXPECT_EQ(TableSettingsPanel::currentVibrateChoice, c.vibrateChoice);
        EXPECT_EQ(Stored(PreferenceSlot::Option4), c.vibrateStored);
        EXPECT_EQ(Stored(PreferenceSlot::MusicOn), "") << "the music switch is only read";
        f.ExpectLook(f.Button(f.music.Get(), 1).Get(), f.authored.Get(), api::Color(0.5f, 0.5f, 0.5f, 1.0f));
    }
}

TEST(TableSettingsPanel, OnlyTheOtherChoiceFlipsHighlightsAndStoresItsSwitch)
{
    PanelFixture f("True", "True");
    LogCapture log;
    // Start has to come first: it sets the current choice names from the switches. Without it the
    // next press would be compared with whatever name an earlier test left behind.
    f.panel->Start();
    // The selected music button: nothing at all.
    f.panel->SelectMusic(ScriptStringNew(lit::kMusicChoiceOn).Get());
    EXPECT_TRUE(f.panel->musicOn);
    EXPECT_EQ(Stored(PreferenceSlot::MusicOn), "");
    f.ExpectLook(f.Button(f.music.Get(), 1).Get(), f.authored.Get(), api::Color(0.5f, 0.5f, 0.5f, 1.0f));

    // Off flips the switch, the repeated off must change nothing and keep the look of the first
    // press, and on flips it back. The expected log count after the three steps is therefore 1, 1
    // and 2.
    const struct Step
    {
        const char* choice;
        bool musicOn;
        int32_t selectedIndex;
    } steps[] = { { lit::kMusicChoiceOff, false, 2 }, { lit::kMusicChoiceOff, false, 2 }, { lit::kMusicChoiceOn, true, 1 } };
    int32_t logs = 0;
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.choice);
        // Read before the press, since SelectMusic replaces the current choice and the comparison
        // would then always say that nothing changes.
        const bool changes = TableSettingsPanel::currentMusicChoice != s.choice;
        f.panel->SelectMusic(ScriptStringNew(s.choice).Get());
        logs += changes ? 1 : 0;
        EXPECT_EQ(f.panel->musicOn, s.musicOn);
        EXPECT_EQ(SoundController::GetInstance()->musicMuted, !s.musicOn);
        EXPECT_EQ(Stored(PreferenceSlot::MusicOn), s.musicOn ? "True" : "False");
        // The same line is counted for both directions: the first step turns the music off and
        // still adds one.
        EXPECT_EQ(log.Count("TableSettingsPanel: music on"), size_t(logs));
        f.ExpectLook(f.Button(f.music.Get(), s.selectedIndex).Get(), f.selected.Get(), api::Color::get_black());
        // The two choices are children 1 and 2, so 3 minus the selected index is the other one: 2
        // gives 1, and 1 gives 2.
        f.ExpectLook(f.Button(f.music.Get(), 3 - s.selectedIndex).Get(), f.normal.Get(), api::Color::get_white());
        f.ExpectLook(f.Button(f.music.Get(), 0).Get(), f.authored.Get(), api::Color(0.5f, 0.5f, 0.5f, 1.0f)); // child 0 is left alone
    }
    // The vibration pair: the same, in slot 4, without a log line or a sound call.
    const size_t played = size_t(SoundController::GetInstance()->played);
    // Start has already made on the current choice, so this press is ignored. Only the off press
    // below flips the switch.
    f.panel->SelectVibrate(ScriptStringNew(lit::kVibrateChoiceOn).Get());
    EXPECT_TRUE(f.panel->vibrateOn);
    f.panel->SelectVibrate(ScriptStringNew(lit::kVibrateChoiceOff).Get());
    EXPECT_FALSE(f.panel->vibrateOn);
    EXPECT_EQ(Stored(PreferenceSlot::Option4), "False");
    f.ExpectLook(f.Button(f.vibrate.Get(), 2).Get(), f.selected.Get(), api::Color::get_black());
    f.ExpectLook(f.Button(f.music.Get(), 1).Get(), f.selected.Get(), api::Color::get_black()); // the music pair is untouched
    EXPECT_EQ(size_t(SoundController::GetInstance()->played), played);
    EXPECT_EQ(log.Count("TableSettingsPanel: music on"), size_t(logs));
}

TEST(TableSettingsPanel, ThePanelAndLeaveButtonsClickThenActByName)
{
    PanelFixture f;
    f.leave->SetActive(false);
    f.extra->SetActive(false);
    f.root->SetActive(false);
    // The rows share one fixture and run in order, so each expected state builds on the row
    // before. Closing hides the root but leaves the extra panel's own flag on, which is why the
    // last two rows still expect it shown. Moving or removing a row changes what the later ones
    // must expect.
    const struct Case
    {
        const char* what;
        bool leaveButton; // OnLeaveButton, else OnPanelButton
        const char* name; // null: a missing name
        bool rootShown, leaveShown, extraShown, settingsOpen;
        std::vector<std::string> scenes;
    } cases[] = {
        { "a missing name only clicks", false, nullptr, false, false, false, false, {} },
        { "an unknown name only clicks", false, "Other", false, false, false, false, {} },
        { "open", false, lit::kButtonOpenPanel, true, false, false, true, {} },
        { "ask to leave", false, lit::kButtonAskLeave, true, true, false, true, {} },
        { "the extra panel", false, lit::kButtonShowExtra, true, true, true, true, {} },
        { "leave: an unknown name only clicks", true, "Maybe", true, true, true, true, {} },
        { "leave: a missing name only clicks", true, nullptr, true, true, true, true, {} },
        { "leave: no", true, lit::kTextConfirmNo, true, false, true, true, {} },
        { "close", false, lit::kButtonClosePanel, false, false, true, false, {} },
        { "leave: yes", true, lit::kTextConfirmYes, false, false, true, false, { GameLiterals::Services::kGameKindDefaultScene } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Reset so that the check for sound 1 proves a click from this row, while the count grown
        // by exactly one rules out a second sound.
        SoundController::GetInstance()->lastSound = 0;
        const int32_t played = SoundController::GetInstance()->played;
        gametest::RequestedScenes().clear();
        // A row without a name becomes an empty reference, so the method receives a null pointer
        // and not an empty text.
        ScriptRef<ScriptString> name = c.name != nullptr ? ScriptStringNew(c.name) : ScriptRef<ScriptString>();
        if (c.leaveButton)
            f.panel->OnLeaveButton(name.Get());
        else
            f.panel->OnPanelButton(name.Get());
        EXPECT_EQ(SoundController::GetInstance()->lastSound, 1);
        EXPECT_EQ(SoundController::GetInstance()->played, played + 1);
        EXPECT_EQ(f.root->get_activeSelf(), c.rootShown);
        EXPECT_EQ(f.leave->get_activeSelf(), c.leaveShown);
        EXPECT_EQ(f.extra->get_activeSelf(), c.extraShown);
        EXPECT_EQ(UIManager::GetInstance()->settingsOpen, c.settingsOpen);
        EXPECT_EQ(gametest::RequestedScenes(), c.scenes);
    }
}

TEST(TableSettingsPanel, OpeningHidesTheAccountPageHolderOnlyWhileItsBehaviourShows)
{
    for (const bool shown : { true, false })
    {
        SCOPED_TRACE(shown);
        PanelFixture f;
        // The holder under an inactive parent: its own object counts as shown, its page never opens.
        ScriptRef<api::GameObject> asleep = f.scope.MakeRectObject("Asleep");
        asleep->SetActive(false);
        ScriptRef<api::GameObject> holderObject = f.scope.MakeRectObject("Account Page", asleep.Get());
        ScriptRef<api::GameObject> held = f.scope.MakeRectObject("Held");
        ScriptRef<api::GameObject> heldTarget = f.scope.MakeRectObject("Held Target");
        ScriptRef<StaticInstancePanel> holder = gamecomponenttest::Add<StaticInstancePanel>(holderObject.Get(), "StaticInstancePanel");
        holder->webView = held->AddComponent<webviewplugin::WebViewObject>();
        holder->hideTarget = heldTarget;
        // Called by hand once the web view and the hide target are filled.
        holder->Awake(); // the game's one holder from now on
        // Stops the test if another holder is the shared one, since the panel would then act on
        // that and the checks below would say nothing about this one.
        ASSERT_EQ(StaticInstancePanel::Instance(), holder.Get());
        // What counts is the object carrying the web view, not the holder's own. When it is
        // active, opening the settings turns off both the holder and its hide target; when it is
        // not, both stay as they were.
        held->SetActive(shown);
        f.panel->OnPanelButton(ScriptStringNew(lit::kButtonOpenPanel).Get());
        EXPECT_EQ(holderObject->get_activeSelf(), !shown);
        EXPECT_EQ(heldTarget->get_activeSelf(), !shown);
        // Takes the holder along with its parent at once, before the next turn makes its own.
        api::Object::DestroyImmediate(asleep.Get());
    }
}

TEST(FloatAwayEffect, RisesTurnsAndShrinksFourTimesBackAndForthAndEndsAtItsStartPose)
{
    componenttest::ComponentScope scope;
    scope.FakeFrameClock(0.05f);
    ScriptRef<api::GameObject> go = scope.MakeObject("Floater");
    ScriptRef<api::Transform> t = go->get_transform();
    t->set_position(api::Vector3(1, 0.5f, 0));
    // Inactive while the component is added and its target set, so that Start first runs in the
    // frame below, with the target present.
    go->SetActive(false);
    ScriptRef<FloatAwayEffect> effect = gamecomponenttest::Add<FloatAwayEffect>(go.Get(), "FloatAwayEffect");
    effect->target = t;
    go->SetActive(true);
    scope.Frame(0.05); // Start, and the first 0.05 s of the first play
    const auto expectPose = [&](float x, float y, float scaleY, api::Quaternion rotation, float tolerance) {
        EXPECT_NEAR(t->get_position().x, x, tolerance);
        EXPECT_NEAR(t->get_position().y, y, tolerance);
        EXPECT_NEAR(t->get_localScale().y, scaleY, tolerance);
        EXPECT_NEAR(t->get_localScale().x, 1.0f, 1e-5f);
        EXPECT_LT(std::abs(api::Quaternion::Dot(t->get_rotation(), rotation)), 1.0f + 1e-5f);
        // The dot product of two unit quaternions is the cosine of half the angle between them,
        // and its sign is dropped because q and -q are the same rotation. A tolerance of 0.01 asks
        // for more than 0.98, which allows about 23 degrees.
        EXPECT_GT(std::abs(api::Quaternion::Dot(t->get_rotation(), rotation)), 1.0f - 2.0f * tolerance);
    };
    // 2 s a play, stepped by hand.
    GameKits::StepTweens(1.94f, 1.94f); // 1.99 s: the first play's end
    expectPose(5.0f, 2.0f, 0.2f, api::Quaternion::Euler(0, 0, 135), 1e-2f);
    // At 0.99 s into the backward play the pose is that of 1.01 s forwards: the rise is complete,
    // the shrink has barely begun and x is still on its way.
    GameKits::StepTweens(1.0f, 1.0f); // 2.99 s: the second play runs back, the shrink first
    EXPECT_NEAR(t->get_position().y, 2.0f, 1e-3f);
    EXPECT_GT(t->get_localScale().y, 0.95f);
    EXPECT_LT(t->get_position().x, 5.0f);
    GameKits::StepTweens(1.02f, 1.02f); // 4.01 s: the third play has just begun, forwards again
    expectPose(1.0f, 0.5f, 1.0f, api::Quaternion::get_identity(), 5e-2f);
    GameKits::StepTweens(1.98f, 1.98f); // 5.99 s: the third play's end
    expectPose(5.0f, 2.0f, 0.2f, api::Quaternion::Euler(0, 0, 135), 1e-2f);
    // Four plays of 2 s end at 8 s, and an even number of them ends where it began. The tween has
    // finished by 8.49 s, so the tolerance can be tight.
    GameKits::StepTweens(2.5f, 2.5f); // past 8 s: the fourth play ran back to the start
    expectPose(1.0f, 0.5f, 1.0f, api::Quaternion::get_identity(), 1e-5f);
    // Now at 10.49 s: a fifth play would have carried x to 5 by 10 s, and a sixth would only just
    // be on its way back.
    GameKits::StepTweens(2.0f, 2.0f);
    EXPECT_NEAR(t->get_position().x, 1.0f, 1e-5f) << "no fifth play";
    // Drops any tween still tied to this transform before the scope ends, so that stepping tweens
    // in a later test cannot reach it.
    GameKits::KillTweensOf(t.Get());
}

TEST(FloatAwayEffect, WithoutATargetStartRaisesTheNullReferenceError)
{
    componenttest::ComponentScope scope;
    ScriptRef<api::GameObject> go = scope.MakeObject("Floater");
    // Kept inactive, so that the only Start is the one called inside Catch, where the error can be
    // examined.
    go->SetActive(false);
    ScriptRef<FloatAwayEffect> effect = gamecomponenttest::Add<FloatAwayEffect>(go.Get(), "FloatAwayEffect");
    EXPECT_EQ(bindingstest::Catch([&] { effect->Start(); }).className, "System.NullReferenceException");
}
} // namespace tablesettingspaneltests
