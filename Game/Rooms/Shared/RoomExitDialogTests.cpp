// The rooms' exit dialog as rooms 3 and 4 build it from the older tables' scene kit: the buttons
// key navigation routes by name (open, close, the way back to the lobby, the stand-up) reach the
// built dialog without an error, the window scales in and out, and the two sending ones show the
// loading overlay (the way back also marks the return to the lobby).
#include "Game/Rooms/Room3/RoomController3Scene.h"
#include "Game/Rooms/Room4/RoomController4Scene.h"

#include "Game/Lobby/LobbyController.h"
#include "Game/Rooms/Room1/RoomController1Literals.h"
#include "Game/Rooms/Room3/RoomController3.h"
#include "Game/Rooms/Room4/RoomController4.h"
#include "Game/Rooms/Shared/RoomControllers.h"
#include "Game/Rooms/Room3/Testing/Room3Table.h"
#include "Game/Tables/Shared/TableExits.h"
#include "UI/EventSystem/EventSystem.h"

#include <gtest/gtest.h>

#include <functional>

namespace roomexitdialogtests
{
namespace api = OrvexEngine;
namespace R1 = Game::Room1Literals;
using room3testing::Errors;

struct BuiltScene
{
    gametest::InputScope keys;
    gametest::GameScope scope;
    ScriptRef<api::GameObject> root;
    Game::RoomDialog* dialog = nullptr;
    std::function<void()> runSelected;
    std::function<void()> tearDown;
    explicit BuiltScene(int32_t room)
    {
        room3testing::Room3Table::Reset();
        scope.MakeObject(GameLiterals::SignIn::kInputModuleObject)->AddComponent<api::EventSystems::StandaloneInputModule>();
        root = scope.MakeObject("Room");
        if (room == 3)
        {
            Game::RoomController3* built = Game::BuildRoom3Screen(root.Get(), root.Get());
            dialog = built->roomDialog.Get();
            runSelected = [built] { built->RunSelectedButton(); };
        }
        else
        {
            Game::LobbyController::RoomMode = 2;
            Game::RoomController4* built = Game::BuildRoom4Screen(root.Get(), root.Get());
            dialog = built->roomDialog.Get();
            runSelected = [built] { built->RunSelectedButton(); };
            tearDown = [built] { built->OnDestroy(); };
        }
        scope.Frame(0.02);
    }
    ~BuiltScene()
    {
        GameKits::KillAllTweens();
        if (tearDown)
            tearDown();
        api::Object::DestroyImmediate(root.Get());
        room3testing::Room3Table::Reset();
        Game::LobbyController::RoomMode = 0;
        Game::CardTables::ReturnToLobby = false;
        Game::UIManager::GetInstance()->HideLoading(true);
    }
};

api::GameObject* Button(Game::RoomDialog* dialog, const char* name)
{
    for (const std::string& path : { std::string(name), std::string("Window/") + name })
        if (ScriptRef<api::Transform> found = dialog->get_transform()->Find(scriptapitest::Text(path.c_str()).Get()))
            return found->get_gameObject().Get();
    return nullptr;
}

TEST(RoomExitDialog, TheRoutedDialogButtonsOfRoomsThreeAndFourReachTheBuiltDialog)
{
    struct Step
    {
        const char* name;
        bool shownAfter;
        bool sends;
        bool toLobby;
    };
    const Step steps[] = {
        { R1::kButtonNames[0], true, false, false },  { R1::kButtonNames[4], false, false, false }, { R1::kButtonNames[0], true, false, false },
        { R1::kButtonNames[6], false, true, false },  { R1::kButtonNames[0], true, false, false },  { R1::kButtonNames[5], false, true, true },
    };
    for (const int32_t room : { 3, 4 })
    {
        SCOPED_TRACE(room);
        BuiltScene b(room);
        ASSERT_TRUE(IsAlive(b.dialog));
        EXPECT_FALSE(b.dialog->dialog->get_activeSelf()) << "the window waits closed";
        ScriptRef<api::EventSystems::EventSystem> events = api::EventSystems::EventSystem::get_current();
        if (!events)
            events = b.scope.MakeObject("Events")->AddComponent<api::EventSystems::EventSystem>();
        Game::UIManager* ui = Game::UIManager::GetInstance();
        for (const Step& step : steps)
        {
            SCOPED_TRACE(step.name);
            ui->HideLoading(true);
            Game::CardTables::ReturnToLobby = false;
            api::GameObject* button = Button(b.dialog, step.name);
            ASSERT_NE(button, nullptr);
            events->SetSelectedGameObject(button, nullptr);
            LogCapture logs;
            b.runSelected();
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
} // namespace roomexitdialogtests
