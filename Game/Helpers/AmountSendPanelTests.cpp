// The amount pop-up's confirm against the game server on 127.0.0.1, and the panel closer's scene.
#include "Game/Helpers/AmountSendPanel.h"

#include "Game/Rooms/Room3/RoomController3Literals.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/SessionManager.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/Testing/LobbySession.h"
#include "Game/Testing/NetworkFrames.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "ServerClient/Transport/Testing/ClientTestSupport.h"
#include "Tools/GameServer/GameServer.h"
#include "UI/Core/Button.h"

#include <gtest/gtest.h>

namespace amountsendpaneltests
{
namespace api = OrvexEngine;
namespace A = Game::AmountPanelLiterals;

TEST(AmountSendPanel, AConfirmWithBothPartiesSendsOnceAndDisablesItself)
{
    gametest::GameScope scope;
    gameserver::GameServerOptions options;
    // Port 0 lets the system pick a free port; the sign-in below reads the real one back through
    // LegacyPort().
    options.legacyPort = 0;
    std::unique_ptr<gameserver::GameServer> server = clienttest::StartServer(options);
    ASSERT_TRUE(server);
    Game::SessionManager* session = Game::SessionManager::GetInstance();
    // The session is a shared instance, so its zone is kept here and put back at the end.
    const std::string zone = session->Zone;
    gametest::SignInToLobbyRoom(scope, session, server->LegacyPort(), "ann");
    Game::AmountSendPanel* panel = scope.AddScript<Game::AmountSendPanel>(gametest::GameClass("AmountSendPanel"));
    panel->AmountText = scope.MakeObject("Amount")->AddComponent<api::UI::Text>();
    panel->ConfirmButton = scope.MakeObject("Confirm")->AddComponent<api::UI::Button>();
    // Reads the server's records afresh at each call, since a message arrives some frames after it
    // was sent.
    auto sent = [&] { return gameserver::CommandRecords(server->GameRecords("ann"), A::kRoomCmdSendAmount); };
    struct Case
    {
        const char* name;
        int32_t a;
        int32_t b;
        const char* amount;
        // The running total over the cases so far, not the count for this case alone: 0, 0, 1, 2.
        size_t sentAfter;
    };
    const Case cases[] = {
        { "party A unset", -1, 4, "1,500", 0 },
        { "party B unset", 2, -1, "1,500", 0 },
        { "both set", 2, 4, "1,500", 1 },
        { "re-armed", 3, 5, "250", 2 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A case that sends leaves the panel hidden and the button disabled, so every round shows
        // and arms the panel again before the click.
        panel->get_gameObject()->SetActive(true);
        panel->EnableConfirm();
        panel->PartyIdA = c.a;
        panel->PartyIdB = c.b;
        panel->AmountText->set_text(ScriptStringNew(c.amount).Get());
        panel->Confirm();
        // One condition drives all the expectations: a sent amount hides the panel and disables
        // the button, while an unset party leaves both as they were.
        const bool sends = c.a != -1 && c.b != -1;
        EXPECT_EQ(panel->get_gameObject()->get_activeSelf(), !sends);
        EXPECT_EQ(panel->ConfirmButton->get_interactable(), !sends);
        if (sends)
        {
            // Runs frames until the server has recorded the message; the exact count after it
            // would then show a second send for the same click.
            EXPECT_TRUE(gametest::FramesUntil(scope, [&] { return sent().size() == c.sentAfter; }));
        }
        EXPECT_EQ(sent().size(), c.sentAfter);
    }
    const auto records = sent();
    ASSERT_EQ(records.size(), 2u);
    // The server keeps the parameters as text. The amount typed as "1,500" arrives as "1500", so
    // the grouping comma was dropped before sending.
    EXPECT_EQ(records[0].params.at(A::kSendKeyPartyA), "2");
    EXPECT_EQ(records[0].params.at(A::kSendKeyPartyB), "4");
    EXPECT_EQ(records[0].params.at(A::kSendKeyAmount), "1500");
    EXPECT_EQ(records[1].params.at(A::kSendKeyAmount), "250");
    // A text that is no number raises before anything is sent.
    panel->get_gameObject()->SetActive(true);
    // The parties are still 3 and 5 from the last case, so Confirm passes its party check and it
    // is the amount that raises.
    panel->EnableConfirm();
    panel->AmountText->set_text(ScriptStringNew("lots").Get());
    EXPECT_NE(scriptapitest::Catch([&] { panel->Confirm(); }).className, "");
    // Still enabled, because the exception left Confirm before its last two steps.
    EXPECT_TRUE(panel->ConfirmButton->get_interactable());
    // The client disconnects while the server is still running; the server is only destroyed when
    // the test's locals go.
    session->GetClient().Disconnect();
    session->Zone = zone;
}

TEST(PanelCloser, ReturnsToTheLobbyWhateverSceneItIsGiven)
{
    // Held for the whole test, so that the requests made in the loop can be read back below.
    const gametest::SceneLoadsRecorded sceneLoads;
    for (const char* name : { "Room3", "", "Lobby" })
        Game::PanelCloser::ReturnToScene(name);
    EXPECT_EQ(gametest::RequestedScenes(), (std::vector<std::string>{ A::kReturnSceneName, A::kReturnSceneName, A::kReturnSceneName }));
}
} // namespace amountsendpaneltests
