// The rooms' exit dialog as rooms 1, 3 and 4 build it from the older tables' scene kit: the buttons
// key navigation routes by name (open, close, the way back to the lobby, the stand-up) reach the
// built dialog without an error, the window scales in and out, and the two sending ones show the
// loading overlay (the way back also marks the return to the lobby). Against the game server the
// room's dealer answers the dialog's command, which lifts the overlay: a seated player's seat is
// given back (room 3 then goes back to its lobby on the way back), a watcher gets the notice.
#include "Game/Rooms/Room1/RoomController1Scene.h"
#include "Game/Rooms/Room3/RoomController3Scene.h"
#include "Game/Rooms/Room4/RoomController4Scene.h"

#include "Game/Lobby/LobbyController.h"
#include "Game/Rooms/Room1/RoomController1Literals.h"
#include "Game/Rooms/Room3/RoomController3.h"
#include "Game/Rooms/Room4/RoomController4.h"
#include "Game/Rooms/Shared/RoomControllers.h"
#include "Game/Rooms/Room3/Testing/Room3Table.h"
#include "Game/Rooms/Room4/RoomController4Literals.h"
#include "Game/Services/Localization.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Tables/Shared/TableExits.h"
#include "Game/Testing/NetworkFrames.h"
#include "Game/Testing/ServedLobby.h"
#include "UI/EventSystem/EventSystem.h"

#include <gtest/gtest.h>

#include <functional>

namespace roomexitdialogtests
{
namespace api = OrvexEngine;
namespace R1 = Game::Room1Literals;
using room3testing::Errors;

// One fixture drives three controllers with different method names: the four functions below hide
// which room was built, so each test body is written once. The destructor body runs before the
// members go, and members go in reverse order, so the root reference is dropped while the game
// scope still stands.
struct BuiltScene
{
    gametest::InputScope keys;
    gametest::GameScope scope;
    ScriptRef<api::GameObject> root;
    Game::RoomDialog* dialog = nullptr;
    std::function<void()> runSelected;
    std::function<void()> tearDown;
    std::function<int32_t()> ownSeat;
    std::function<void(int32_t)> sit;
    // The served variant joins the room's table on the server before the room starts listening.
    explicit BuiltScene(int32_t room, const std::function<void(gametest::GameScope&)>& served = {})
    {
        if (served)
            served(scope);
        // Reset here and again in the destructor, whichever room is built, so that a scene neither
        // inherits table state nor leaves any behind.
        room3testing::Room3Table::Reset();
        scope.MakeObject(GameLiterals::SignIn::kInputModuleObject)->AddComponent<api::EventSystems::StandaloneInputModule>();
        root = scope.MakeObject("Room");
        if (room == 1)
        {
            Game::RoomController1* built = Game::BuildRoom1Screen(root.Get(), root.Get());
            dialog = built->roomDialog.Get();
            // The lambdas hold the controller as a plain pointer, so they may be called only while
            // the root object lives; the destructor therefore runs tearDown before it destroys the
            // root.
            runSelected = [built] { built->OnButtonClicked(); };
            ownSeat = [built] { return built->localSeat; };
            // Room 1 is asked with a number one higher than the index the other rooms take: sit(5)
            // becomes RequestSeat(6).
            sit = [built](int32_t seat) { built->RequestSeat(seat + 1); };
            tearDown = [built] { built->OnDestroy(); };
        }
        else if (room == 3)
        {
            Game::RoomController3* built = Game::BuildRoom3Screen(root.Get(), root.Get());
            dialog = built->roomDialog.Get();
            runSelected = [built] { built->RunSelectedButton(); };
            ownSeat = [built] { return built->ownSeat; };
            sit = [built](int32_t seat) { built->SitDown(seat); };
        }
        else
        {
            // The mode is static, so it has to be set before the build and is put back to 0 by the
            // destructor.
            Game::LobbyController::RoomMode = 2;
            Game::RoomController4* built = Game::BuildRoom4Screen(root.Get(), root.Get());
            dialog = built->roomDialog.Get();
            runSelected = [built] { built->RunSelectedButton(); };
            ownSeat = [built] { return built->ownSeat; };
            sit = [built](int32_t seat) { built->SeatClicked(seat); };
            tearDown = [built] { built->OnDestroy(); };
        }
        scope.Frame(0.02);
    }
    ~BuiltScene()
    {
        // Tweens go first, so that none is left to move an object destroyed further down.
        GameKits::KillAllTweens();
        // Room 3 sets no tearDown, and calling an empty std::function would throw.
        if (tearDown)
            tearDown();
        api::Object::DestroyImmediate(root.Get());
        room3testing::Room3Table::Reset();
        // These values outlive the scene; left as they are, they would reach the next room in the
        // test's loop.
        Game::LobbyController::RoomMode = 0;
        Game::CardTables::ReturnToLobby = false;
        Game::UIManager::GetInstance()->HideLoading(true);
    }
};

api::GameObject* Button(Game::RoomDialog* dialog, const char* name)
{
    // Looks for a direct child first, then for one inside the window: "X" is tried as "X" and then
    // as "Window/X". The result is null when neither exists.
    for (const std::string& path : { std::string(name), std::string("Window/") + name })
        if (ScriptRef<api::Transform> found = dialog->get_transform()->Find(scriptapitest::Text(path.c_str()).Get()))
            return found->get_gameObject().Get();
    return nullptr;
}

TEST(RoomExitDialog, TheRoutedDialogButtonsOfRoomsOneThreeAndFourReachTheBuiltDialog)
{
    struct Step
    {
        const char* name;
        bool shownAfter;
        bool sends;
        bool toLobby;
    };
    // The order matters, as all steps run on one dialog: three pairs of the opening button
    // followed by one that closes the window, first the plain close, then the stand-up, then the
    // way back.
    const Step steps[] = {
        { R1::kButtonNames[0], true, false, false },  { R1::kButtonNames[4], false, false, false }, { R1::kButtonNames[0], true, false, false },
        { R1::kButtonNames[6], false, true, false },  { R1::kButtonNames[0], true, false, false },  { R1::kButtonNames[5], false, true, true },
    };
    for (const int32_t room : { 1, 3, 4 })
    {
        SCOPED_TRACE(room);
        BuiltScene b(room);
        ASSERT_TRUE(IsAlive(b.dialog));
        EXPECT_FALSE(b.dialog->dialog->get_activeSelf()) << "the window waits closed";
        ScriptRef<api::EventSystems::EventSystem> events = api::EventSystems::EventSystem::get_current();
        // The built scene may come without a current event system, and the selection below needs
        // one.
        if (!events)
            events = b.scope.MakeObject("Events")->AddComponent<api::EventSystems::EventSystem>();
        Game::UIManager* ui = Game::UIManager::GetInstance();
        for (const Step& step : steps)
        {
            SCOPED_TRACE(step.name);
            // Overlay and return flag are cleared before each step, because both would otherwise
            // carry over: the fourth step shows the overlay, and the fifth expects it hidden.
            ui->HideLoading(true);
            Game::CardTables::ReturnToLobby = false;
            api::GameObject* button = Button(b.dialog, step.name);
            ASSERT_NE(button, nullptr);
            // A press is played as key navigation does it: the button is selected first, then the
            // room runs whatever is selected.
            events->SetSelectedGameObject(button, nullptr);
            LogCapture logs;
            b.runSelected();
            // About half a second passes in frames of 0.05 s. The scale is compared with exactly 1
            // or 0 afterwards, so the tween must have finished by then.
            for (double t = 0.0; t < 0.5; t += 0.05)
                b.scope.Frame(0.05);
            EXPECT_EQ(Errors(logs), 0u);
            EXPECT_EQ(b.dialog->shown, step.shownAfter);
            EXPECT_EQ(b.dialog->dialog->get_transform()->get_localScale().x, step.shownAfter ? 1.0f : 0.0f) << "the window scales in and out";
            EXPECT_EQ(b.dialog->bottomButton->get_gameObject()->get_activeSelf(), step.shownAfter);
            EXPECT_EQ(ui->IsLoadingShown(), step.sends);
            EXPECT_EQ(Game::CardTables::ReturnToLobby, step.toLobby);
        }
    }
}

TEST(RoomExitDialog, TheRoomsDealerAnswersTheDialogsCommandsAndTheOverlayLifts)
{
    namespace R3 = Game::Room3Literals;
    namespace R4 = Game::Room4Literals;
    struct Case
    {
        const char* button;
        bool seated;  // the player takes seat 6 first
        bool toLobby; // the lobby is loaded once the seat is given back (room 3's return)
    };
    const gametest::SceneLoadsRecorded sceneLoads;
    // A reference, not a copy: the list is cleared and refilled in each case, and the check at the
    // end of the case must see the current entries.
    const std::vector<std::string>& loaded = gametest::RequestedScenes();
    for (const int32_t room : { 3, 4 })
    {
        SCOPED_TRACE(room);
        // The cases follow on from each other: the first ends with the seat given back, so the
        // second starts as a watcher, and the third has to sit down again.
        const Case cases[] = {
            { R1::kButtonNames[6], true, false },
            { R1::kButtonNames[5], false, false },
            { R1::kButtonNames[5], true, room == 3 },
        };
        // Declared before the scene and filled during its construction, so it is destroyed after
        // it: the room closes while its server still exists.
        std::unique_ptr<gametest::ServedLobby> lobby;
        const std::string name = room == 3 ? std::string(R3::kRoomNamePrefix) + " 1" : std::string(R4::kRoomLabelText) + " Tiles";
        BuiltScene b(room, [&](gametest::GameScope& scope) {
            lobby = std::make_unique<gametest::ServedLobby>(scope, "ann", std::vector<gameserver::RoomConfig>{ { name, "tables", 9, "" } });
            gametest::JoinTableRoom(scope, lobby->session, name);
        });
        ASSERT_TRUE(lobby && lobby->server);
        Game::LocalPlayerInfo* local = Game::PlayerRegistry::GetInstance()->GetLocalPlayer();
        local->SetAmount(25000.0);
        ScriptRef<api::EventSystems::EventSystem> events = api::EventSystems::EventSystem::get_current();
        if (!events)
            events = b.scope.MakeObject("Events")->AddComponent<api::EventSystems::EventSystem>();
        Game::UIManager* ui = Game::UIManager::GetInstance();
        // Only the dealer's answer lifts the overlay here, not its own time-out.
        const gametest::OverlayLiftedByAnswers overlay;
        // The server's list of ann's commands grows over the cases and is not cleared, so the wait
        // is for one more than before: 1, then 2, then 3.
        size_t sent = 0;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.button) + (c.seated ? " seated" : " watching"));
            Game::CardTables::ReturnToLobby = false;
            gametest::RequestedScenes().clear();
            // A popup left open by an earlier case would satisfy the watcher's wait before the
            // dealer has answered.
            ui->ClosePopup();
            if (c.seated)
            {
                b.sit(5);
                // Both sides have to agree before going on: the room's own seat index and the
                // local player's record.
                ASSERT_TRUE(gametest::FramesUntil(b.scope, [&] { return b.ownSeat() == 5 && local->seated; }));
                // Hidden after sitting down, so that an overlay seen further down can only come
                // from the dialog's button.
                ui->HideLoading(true);
            }
            events->SetSelectedGameObject(Button(b.dialog, R1::kButtonNames[0]), nullptr);
            b.runSelected();
            events->SetSelectedGameObject(Button(b.dialog, c.button), nullptr);
            b.runSelected();
            // Checked before any further frame is run, since the answer handled in the frames
            // below hides the overlay again.
            EXPECT_TRUE(ui->IsLoadingShown());
            EXPECT_TRUE(gametest::FramesUntil(b.scope, [&] { return lobby->Sent("ann", GameLiterals::TableExits::kTableCommand).size() == sent + 1; }))
                << "the server got the command";
            ++sent;
            if (c.seated)
            {
                // -1 stands for no seat. A seated player gets no notice to wait for, so the freed
                // seat is the sign of the answer.
                EXPECT_TRUE(gametest::FramesUntil(b.scope, [&] { return b.ownSeat() == -1 && !local->seated; })) << "the dealer gave the seat back";
            }
            else
            {
                EXPECT_TRUE(gametest::FramesUntil(b.scope, [&] { return ui->IsPopupActive(); }));
                EXPECT_EQ(ui->PopupText(), Game::Localization::Get(room == 3 ? R3::kNoticeKey : R4::kNoticeKey)) << "the dealer's notice";
            }
            EXPECT_FALSE(ui->IsLoadingShown()) << "the answer lifted the overlay";
            // The whole list is compared, so a second load or a load of another scene fails too;
            // in room 4 the list must stay empty even on the way back.
            EXPECT_EQ(loaded, c.toLobby ? std::vector<std::string>{ R3::kLobbySceneName } : std::vector<std::string>{});
        }
        // The flag lives in a singleton and outlasts the scene; it is cleared so that room 4 does
        // not start out as already leaving.
        Game::NetworkEvents::GetInstance()->Leaving = false;
    }
}
} // namespace roomexitdialogtests
