// The tables' exit components against a local game server on 127.0.0.1: the seat command and
// the leave as the server records them, the overlay, the flags, and the dialogs' buttons.
#include "Game/Tables/Shared/TableExits.h"

#include "Game/Literals/TablesLiterals.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Rooms/Shared/RoomControllers.h"
#include "Game/Services/Localization.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"
#include "Game/Testing/LobbySession.h"
#include "Game/Testing/NetworkFrames.h"
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/InternalCall.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Rendering/Canvas.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "UI/Core/Button.h"
#include "UI/Graphics/Text.h"

#include <gtest/gtest.h>

namespace tableexitstests
{
using namespace Game;
using namespace gametest;
namespace X = GameLiterals::TableExits;
namespace api = OrvexEngine;

// Reduces the records to their command names, so a test can compare what was sent, and in which
// order, with one vector.
std::vector<std::string> Steps(const std::vector<gameserver::GameCommandRecord>& records)
{
    return gameserver::CommandNames(records);
}

// The session signed in as "alice" on a local server, in its lobby room.
struct TableFixture
{
    // Declared first, so it is constructed before the initialisers below fetch the singletons and
    // destroyed after the server. Moving it down would fetch them outside the scope.
    GameScope scope;
    std::unique_ptr<gameserver::GameServer> server;
    SessionManager* session = SessionManager::GetInstance();
    NetworkEvents* events = NetworkEvents::GetInstance();
    LocalPlayerInfo* player = PlayerRegistry::GetInstance()->GetLocalPlayer();

    TableFixture()
    {
        gameserver::GameServerOptions options;
        options.legacyPort = 0;
        server = clienttest::StartServer(options);
        player->Name = "alice";
        // The starting state is an unseated player with number -1; tests that need a seat set both
        // values afterwards.
        player->seated = false;
        player->Number = -1;
        player->amountUpdateText = "1,500";
        session->sessionKey = "key-7";
        session->SetServerToken("token-3");
        // The port is not fixed: the sign-in uses whatever port the started server reports.
        SignInToLobbyRoom(scope, session, server->LegacyPort(), "alice");
        // These are set after the sign-in, so nothing it does to them carries into the test.
        events->Leaving = false;
        // Any value other than -1 would do: the older client's leave must turn it into -1, and the
        // newer client's leave must keep it at 9.
        events->SelectedId = 9;
        RoomController1::UseNewerClient = false;
        RoomController2::ReturnToLobby = false;
        CardTables::ReturnToLobby = false;
        // Clears an overlay left by the sign-in, so that a shown overlay later comes from the call
        // under test.
        UIManager::GetInstance()->HideLoading(true);
    }
    ~TableFixture()
    {
        // Runs before the members are destroyed, so the client disconnects while the server still
        // exists. The player and the client flag outlive the fixture, so they are put back for the
        // next test.
        session->GetClient().Disconnect();
        player->seated = false;
        player->Number = -1;
        RoomController1::UseNewerClient = false;
    }

    std::vector<gameserver::GameCommandRecord> CommandsAfter(size_t count)
    {
        // Waits for at least the expected number, not for exactly that many, so surplus commands
        // that have arrived are returned too and make the comparison fail. If the wait runs out,
        // the failure is recorded and the shorter list is still returned.
        EXPECT_TRUE(FramesUntil(scope, [&] { return Steps(server->GameRecords("alice")).size() >= count; }));
        return gameserver::CommandRecords(server->GameRecords("alice"));
    }

    ScriptRef<api::UI::Button> NewButton(const char* name)
    {
        ScriptRef<api::GameObject> object = api::GameObject::New(ScriptStringNew(name).Get());
        return object->AddComponent<api::UI::Button>();
    }

    // Works for any component with these three members, which the dialogs and the panel both have
    // without sharing a base for them. Returning the argument lets it wrap AddScript.
    template<class T>
    T* WithButtons(T* component)
    {
        component->topButton = NewButton("Top");
        component->middleButton = NewButton("Middle");
        component->bottomButton = NewButton("Bottom");
        return component;
    }
};

// Runs the three ways of leaving with and without a seat. The buttons raise the overlay in either
// case; the dialog and the panel do so only together with a stand-up, and a seated flag with
// number -1 counts as no seat.
TEST(TableExits, LeavingStandsUpASeatedPlayerFirst)
{
    enum class Way { Buttons, Dialog, Panel };
    struct Case
    {
        const char* name;
        Way way;
        bool seated;
        int32_t number;
        std::vector<std::string> commands;
        bool overlay;
    } cases[] = {
        { "buttons, seated 4", Way::Buttons, true, 4, { X::kStandUpCommand, X::kLeaveCommand }, true },
        { "dialog, seated 4", Way::Dialog, true, 4, { X::kStandUpCommand, X::kLeaveCommand }, true },
        { "panel, seated 4", Way::Panel, true, 4, { X::kStandUpCommand, X::kLeaveCommand }, true },
        { "buttons, not seated", Way::Buttons, false, 4, { X::kLeaveCommand }, true },
        { "dialog, not seated", Way::Dialog, false, 4, { X::kLeaveCommand }, false },
        { "panel, not seated", Way::Panel, false, 4, { X::kLeaveCommand }, false },
        { "dialog, seated flag but number -1", Way::Dialog, true, -1, { X::kLeaveCommand }, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new fixture for each case gives it its own server, so the commands recorded for one
        // case cannot appear in the next.
        TableFixture f;
        f.player->seated = c.seated;
        f.player->Number = c.number;
        switch (c.way)
        {
        case Way::Buttons:
            f.scope.AddScript<TableExitButtons>(GameClass("TableExitButtons"))->Leave();
            break;
        case Way::Dialog:
        {
            auto* dialog = f.WithButtons(f.scope.AddScript<TableExitDialog>(GameClass("TableExitDialog")));
            dialog->dialog = api::GameObject::New(ScriptStringNew("Dialog").Get());
            dialog->Leave();
            // The lobby flag is set only on the path that sends the stand-up, so the case with the
            // flag set and number -1 expects false.
            EXPECT_EQ(RoomController2::ReturnToLobby, c.seated && c.number != -1);
            break;
        }
        case Way::Panel:
        {
            auto* panel = f.WithButtons(f.scope.AddScript<TableExitPanel>(GameClass("TableExitPanel")));
            panel->panel = api::GameObject::New(ScriptStringNew("Panel").Get());
            panel->Leave();
            EXPECT_FALSE(panel->panel->get_activeSelf());
            break;
        }
        }
        // Checked before CommandsAfter runs any frames, so these values are the work of the call
        // itself and not of a server answer.
        EXPECT_EQ(UIManager::GetInstance()->IsLoadingShown(), c.overlay);
        EXPECT_TRUE(f.events->Leaving);
        EXPECT_EQ(f.events->SelectedId, -1);
        const auto commands = f.CommandsAfter(c.commands.size());
        EXPECT_EQ(Steps(commands), c.commands);
        // Two expected commands mean that a stand-up came first, so its parameters are at index 0.
        if (c.commands.size() == 2)
        {
            EXPECT_EQ(commands[0].params.at(X::kKeySeat), "5") << "the seat travels as number + 1";
            EXPECT_EQ(commands[0].params.at(X::kKeySessionKey), "key-7");
        }
        // The leave is the last command with or without a stand-up before it, so back() fits all
        // the cases.
        EXPECT_EQ(commands.back().params.at(X::kKeyName), "alice");
    }
}

TEST(TableExits, StandUpDoesNotTestTheSeat)
{
    TableFixture f;
    SoundController* sound = SoundController::GetInstance();
    // The counter belongs to a shared controller and may already be above 0, so the test looks at
    // the difference.
    const int32_t before = sound->played;
    f.scope.AddScript<TableExitButtons>(GameClass("TableExitButtons"))->StandUp();
    const auto commands = f.CommandsAfter(1);
    // An assertion that stops the test, because the next line reads the first record.
    ASSERT_EQ(Steps(commands), std::vector<std::string>{ X::kStandUpCommand });
    // The fixture's number is -1, and -1 + 1 gives 0.
    EXPECT_EQ(commands[0].params.at(X::kKeySeat), "0") << "number -1 sends seat 0";
    EXPECT_TRUE(UIManager::GetInstance()->IsLoadingShown());
    // Standing up keeps the player in the room, so the leaving flag must stay off.
    EXPECT_FALSE(f.events->Leaving);
    EXPECT_EQ(sound->played - before, 1) << "the buttons' stand-up clicks";
}

// The dialog's and the panel's stand-ups make no click: the overlay, the command, then the
// dialog hidden or the panel put away.
TEST(TableExits, TheDialogsAndThePanelsStandUpsMakeNoClick)
{
    for (bool dialogWay : { true, false })
    {
        SCOPED_TRACE(dialogWay ? "dialog" : "panel");
        TableFixture f;
        SoundController* sound = SoundController::GetInstance();
        const int32_t before = sound->played;
        if (dialogWay)
        {
            auto* dialog = f.WithButtons(f.scope.AddScript<TableExitDialog>(GameClass("TableExitDialog")));
            dialog->dialog = api::GameObject::New(ScriptStringNew("Dialog").Get());
            // The dialog was never opened, so its Hide returns at once and what is left to observe
            // is the overlay and the command.
            dialog->StandUp();
        }
        else
        {
            auto* panel = f.WithButtons(f.scope.AddScript<TableExitPanel>(GameClass("TableExitPanel")));
            panel->panel = api::GameObject::New(ScriptStringNew("Panel").Get());
            panel->StandUp();
            // The panel has no shown flag, so it is deactivated even though it was never opened.
            EXPECT_FALSE(panel->panel->get_activeSelf());
        }
        ASSERT_EQ(Steps(f.CommandsAfter(1)), std::vector<std::string>{ X::kStandUpCommand });
        EXPECT_EQ(sound->played - before, 0);
    }
}

// The fixture's player has no seat, so no stand-up is sent and only the newer leave runs. That
// path must neither reach the older server nor change the two values that the older leave sets.
TEST(TableExits, TheNewerClientsLeaveTouchesNoOlderClientState)
{
    TableFixture f;
    RoomController1::UseNewerClient = true;
    f.scope.AddScript<TableExitButtons>(GameClass("TableExitButtons"))->Leave();
    // There is no arrival to wait for when nothing should be sent, so ten frames of 0.02 s, 0.2 s
    // in all, give a wrongly sent command time to show up.
    for (int i = 0; i < 10; ++i)
        f.scope.Frame(0.02);
    EXPECT_TRUE(Steps(f.server->GameRecords("alice")).empty());
    EXPECT_FALSE(f.events->Leaving);
    EXPECT_EQ(f.events->SelectedId, 9);
}

TEST(TableExits, TheRoomDialogSendsTheTableCommand)
{
    TableFixture f;
    auto* dialog = f.WithButtons(f.scope.AddScript<RoomDialog>(GameClass("RoomDialog")));
    dialog->dialog = api::GameObject::New(ScriptStringNew("Dialog").Get());
    dialog->details = api::GameObject::New(ScriptStringNew("Details").Get());
    // The newer-client flag is off in the fixture, so this takes the older client's branch with
    // the token and the amount text.
    dialog->SendAndReturn();
    EXPECT_TRUE(CardTables::ReturnToLobby);
    const auto commands = f.CommandsAfter(1);
    ASSERT_EQ(Steps(commands), std::vector<std::string>{ X::kTableCommand });
    EXPECT_EQ(commands[0].params.at(X::kKeyToken), f.session->GetServerToken());
    // Without this, the comparison above would also pass with two empty strings.
    EXPECT_FALSE(f.session->GetServerToken().empty());
    // The comma shows that the text reached the server unconverted.
    EXPECT_EQ(commands[0].params.at(X::kKeyAmountText), "1,500");
    dialog->ToggleDetails();
    // The details object started active, so the first toggle hides it and the second brings it
    // back.
    EXPECT_FALSE(dialog->details->get_activeSelf());
    dialog->ToggleDetails();
    EXPECT_TRUE(dialog->details->get_activeSelf());
}

TEST(TableExits, OpeningShowsTheMiddleButtonOnlyToASeatedPlayer)
{
    for (bool seated : { true, false })
    {
        SCOPED_TRACE(seated ? "seated" : "not seated");
        // Opening a dialog sends nothing, so the scope alone is enough and no server is started.
        GameScope scope;
        LocalPlayerInfo* player = PlayerRegistry::GetInstance()->GetLocalPlayer();
        player->seated = seated;
        // The number is 2 in both runs, which leaves the seated flag as the only difference.
        player->Number = 2;
        auto* dialog = scope.AddScript<TableExitDialog>(GameClass("TableExitDialog"));
        auto button = [](const char* name) {
            return api::GameObject::New(ScriptStringNew(name).Get())->AddComponent<api::UI::Button>();
        };
        dialog->topButton = button("Top");
        dialog->middleButton = button("Middle");
        dialog->bottomButton = button("Bottom");
        dialog->dialog = api::GameObject::New(ScriptStringNew("Dialog").Get());
        // The dialog and the bottom button start inactive, so finding them active later proves
        // that the opening did it.
        dialog->dialog->SetActive(false);
        dialog->bottomButton->get_gameObject()->SetActive(false);
        dialog->Open();
        // The second call finds the dialog shown and must leave the same state behind.
        dialog->Open();
        EXPECT_TRUE(dialog->shown);
        EXPECT_TRUE(dialog->dialog->get_activeSelf());
        EXPECT_TRUE(dialog->bottomButton->get_gameObject()->get_activeSelf());
        EXPECT_EQ(dialog->middleButton->get_gameObject()->get_activeSelf(), seated);
        // When seated, both links lead to the middle button. Otherwise top and bottom point at
        // each other, so the focus cannot land on the hidden button.
        api::UI::Selectable* expectedDown = seated ? static_cast<api::UI::Selectable*>(dialog->middleButton.Get()) : dialog->bottomButton.Get();
        api::UI::Selectable* expectedUp = seated ? static_cast<api::UI::Selectable*>(dialog->middleButton.Get()) : dialog->topButton.Get();
        EXPECT_EQ(dialog->topButton->get_navigation().get_selectOnDown().Get(), expectedDown);
        EXPECT_EQ(dialog->bottomButton->get_navigation().get_selectOnUp().Get(), expectedUp);
        dialog->Hide();
        EXPECT_FALSE(dialog->shown);
        // The dialog's own active state is not checked after hiding, because hiding scales it down
        // and deactivates only this button.
        EXPECT_FALSE(dialog->bottomButton->get_gameObject()->get_activeSelf());
        dialog->Hide(); // hiding while hidden does nothing
        EXPECT_FALSE(dialog->shown);
        // The player outlives the scope, so its seat is taken back before the next run.
        player->seated = false;
        player->Number = -1;
    }
}
// The tables' dialog: with language 5 the top and middle buttons' texts get size 35 at every
// opening; other languages keep the scene's sizes.
TEST(TableExits, TheRoomDialogsLargeFontsForLanguageFive)
{
    // 5 is the language that gets the larger size; 2 stands for the ones that do not.
    for (int32_t language : { 5, 2 })
    {
        SCOPED_TRACE(language);
        GameScope scope;
        Localization::CurrentLanguage = language;
        auto* dialog = scope.AddScript<RoomDialog>(GameClass("RoomDialog"));
        auto button = [](const char* name, ScriptRef<api::UI::Text>* label) {
            ScriptRef<api::UI::Button> b = api::GameObject::New(ScriptStringNew(name).Get())->AddComponent<api::UI::Button>();
            // The child must carry exactly this name, because the opening finds the text by name
            // under the button.
            ScriptRef<api::GameObject> child = api::GameObject::New(ScriptStringNew(X::kButtonTextName).Get());
            child->get_transform()->SetParent(b->get_transform().Get());
            *label = child->AddComponent<api::UI::Text>();
            (*label)->set_fontSize(20);
            return b;
        };
        ScriptRef<api::UI::Text> top, middle, bottom;
        dialog->topButton = button("Top", &top);
        dialog->middleButton = button("Middle", &middle);
        dialog->bottomButton = button("Bottom", &bottom);
        dialog->dialog = api::GameObject::New(ScriptStringNew("Dialog").Get());
        dialog->Open();
        EXPECT_EQ(top->get_fontSize(), language == 5 ? 35 : 20);
        EXPECT_EQ(middle->get_fontSize(), language == 5 ? 35 : 20);
        // The bottom button has the same text child, so keeping 20 shows that it is left out on
        // purpose and not for want of a text.
        EXPECT_EQ(bottom->get_fontSize(), 20);
        // Puts the small size back while the dialog is shown, so the second opening must set 35
        // again: the font step does not depend on the dialog being closed.
        top->set_fontSize(20);
        dialog->Open(); // again while shown
        EXPECT_EQ(top->get_fontSize(), language == 5 ? 35 : 20);
        // The language is static and would otherwise carry over into later tests.
        Localization::CurrentLanguage = 0;
    }
}

using OrientationSlot = api::InternalCallSlot<"OrvexEngine.Screen::get_orientation()", int32_t()>;

// The fake is a plain function without captures, so the value it returns lives in a static that
// each case sets.
struct OrientationStub
{
    static inline int32_t orientation = 3;
    static int32_t Get() { return orientation; }
};

// The hint: shown 1 s after the start in landscape, never in portrait; opening the dialog
// earlier stops it.
TEST(TableExits, TheLandscapeHint)
{
    // Kept so that the real function can be registered again at the end of each case.
    const void* real = ScriptResolveInternalCall("OrvexEngine.Screen::get_orientation()");
    struct Case
    {
        const char* name;
        int32_t orientation;
        bool openEarly;
        bool shownAt1_5;
        // Defaults to true, so only the last case has to name it.
        bool group = true; // the hint carries its canvas group
    } cases[] = {
        { "landscape", 3, false, true },
        { "portrait", 1, false, false },
        { "opened before the hint", 3, true, false },
        { "landscape, a hint without its canvas group", 3, false, true, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameScope scope;
        scriptapitest::FakeNative("OrvexEngine.Screen::get_orientation()", &OrientationStub::Get);
        // Emptying the slot drops the function pointer it holds, so the next call resolves the
        // name again and reaches the fake. The same step after the real function is restored drops
        // the fake.
        OrientationSlot::s_Function.store(nullptr);
        OrientationStub::orientation = c.orientation;
        auto* dialog = scope.AddScript<TableExitDialog>(GameClass("TableExitDialog"));
        auto button = [](const char* name) {
            return api::GameObject::New(ScriptStringNew(name).Get())->AddComponent<api::UI::Button>();
        };
        dialog->topButton = button("Top");
        dialog->middleButton = button("Middle");
        dialog->bottomButton = button("Bottom");
        dialog->dialog = api::GameObject::New(ScriptStringNew("Dialog").Get());
        dialog->hint = api::GameObject::New(ScriptStringNew("Hint").Get());
        ScriptRef<api::CanvasGroup> group;
        if (c.group)
        {
            group = dialog->hint->AddComponent<api::CanvasGroup>();
            // Starts transparent, as the routine fades the group up to 1.
            group->set_alpha(0.0f);
        }
        // Starts inactive, so an active hint at the end can only come from the routine.
        dialog->hint->SetActive(false);
        LogCapture log;
        scope.Frame(0.0); // the dialog's Start: one hint routine, whose handle Open stops
        // The frames bring the clock to 0.5, 1.0 and 1.5 s. The early opening falls at 0.5 s,
        // inside the routine's 1 s wait, and the result is read at 1.5 s, well before the
        // fade-out.
        scope.Frame(0.5);
        if (c.openEarly)
            dialog->Open();
        scope.Frame(0.5);
        scope.Frame(0.5);
        // The routine activates the hint before it looks for the canvas group, so the case without
        // a group still expects it shown, together with the logged failure.
        EXPECT_EQ(dialog->hint->get_activeSelf(), c.shownAt1_5);
        EXPECT_EQ(log.Contains("NullReferenceException"), !c.group) << "the fade needs the hint's canvas group";
        RegisterInternalCall("OrvexEngine.Screen::get_orientation()", real);
        OrientationSlot::s_Function.store(nullptr);
    }
}

// The scene references an opening touches: a language-5 room dialog whose top button has no text
// child, or a held hint routine with no hint object, end the opening with the null-reference
// failure; the middle button has been set by then and the dialog stays closed.
TEST(TableExits, AnOpeningMissingASceneReferenceFailsBeforeTheDialogShows)
{
    struct Case
    {
        const char* name;
        bool textChild, hint;
        // Language 5 is needed to reach the search for the text child; with language 2 that step
        // is skipped, so the second case can fail only on the hint.
        int32_t language;
    } cases[] = {
        { "no text under the top button", false, true, 5 },
        { "a held hint routine without its hint", true, false, 2 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameScope scope;
        Localization::CurrentLanguage = c.language;
        // Seated, so that the opening switches the middle button on. The button starts inactive
        // below, which makes it the mark of how far the opening got.
        PlayerRegistry::GetInstance()->GetLocalPlayer()->seated = true;
        auto* dialog = scope.AddScript<RoomDialog>(GameClass("RoomDialog"));
        auto button = [&](const char* name) {
            ScriptRef<api::UI::Button> b = api::GameObject::New(ScriptStringNew(name).Get())->AddComponent<api::UI::Button>();
            if (c.textChild)
            {
                ScriptRef<api::GameObject> child = api::GameObject::New(ScriptStringNew(X::kButtonTextName).Get());
                child->get_transform()->SetParent(b->get_transform().Get());
                child->AddComponent<api::UI::Text>();
            }
            return b;
        };
        dialog->topButton = button("Top");
        dialog->middleButton = button("Middle");
        dialog->bottomButton = button("Bottom");
        dialog->middleButton->get_gameObject()->SetActive(false);
        dialog->dialog = api::GameObject::New(ScriptStringNew("Dialog").Get());
        dialog->dialog->SetActive(false);
        dialog->hint = api::GameObject::New(ScriptStringNew("Hint").Get());
        dialog->hint->AddComponent<api::CanvasGroup>();
        // Must come before the hint is cleared: the opening asks for the hint only when a routine
        // handle is held, and Start is what stores it.
        scope.Frame(0.0); // Start: the hint routine is held
        if (!c.hint)
            dialog->hint = nullptr;
        EXPECT_EQ(bindingstest::Catch([&] { dialog->Open(); }).className, "System.NullReferenceException");
        // The hint step comes before the middle button and the font step after it. So the missing
        // text leaves the button active, and the missing hint leaves it inactive; c.hint happens
        // to be true in just the first case.
        EXPECT_EQ(dialog->middleButton->get_gameObject()->get_activeSelf(), c.hint) << "the steps before the failure stay done";
        // Both failures come before the step that activates the dialog and sets its flag, so a
        // later opening would still start from closed.
        EXPECT_FALSE(dialog->dialog->get_activeSelf());
        EXPECT_FALSE(dialog->shown);
        Localization::CurrentLanguage = 0;
        PlayerRegistry::GetInstance()->GetLocalPlayer()->seated = false;
    }
}

// The room dialog's fields as a script sees them: its details object between the dialog and
// the hint, then the three buttons top to bottom as declared, then its shown flag.
TEST(TableExits, TheRoomDialogsFieldsStandInTheirDeclaredOrder)
{
    GameScope scope;
    // Returns without adding anything when the classes are already registered, so the list below
    // holds each field once in either case.
    RegisterTableExitClasses();
    std::vector<std::string> names;
    for (const ScriptField* field : GameClass("RoomDialog")->fields)
        names.push_back(field->name);
    // An exact comparison, so a field that is added, dropped or moved in the registration fails
    // here.
    EXPECT_EQ(names, (std::vector<std::string>{ "dialog", "details", "hint", "middleButton", "bottomButton", "topButton", "shown" }));
}
} // namespace tableexitstests
