// The amount dialog against the local game server on 127.0.0.1: which confirmations send the
// command, what it carries, and when the click sound plays.
#include "Game/UIFramework/Components/AmountConfirmDialog.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Rooms/Shared/RoomControllers.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/SoundController.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/Testing/NetworkFrames.h"
#include "Runtime/Testing/LogCapture.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "ServerClient/Transport/Testing/ClientTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace amountconfirmdialogtests
{
using namespace Game;
using namespace gametest;
namespace lit = GameLiterals::UIFramework;

// Narrows a player's recorded commands to the dialog's own, so login and room traffic cannot
// affect the counts.
std::vector<gameserver::GameCommandRecord> Confirmations(const std::vector<gameserver::GameCommandRecord>& records)
{
    return gameserver::CommandRecords(records, lit::kAmountConfirmCommand);
}

// The session signed in to a server on 127.0.0.1 and in its lobby room, and an open dialog.
struct DialogFixture
{
    // Declared first and therefore destroyed last, after the server and the pointers below it.
    GameScope scope;
    std::unique_ptr<gameserver::GameServer> server;
    SessionManager* session = nullptr;
    AmountConfirmDialog* dialog = nullptr;
    ::GameObject* dialogObject = nullptr;

    DialogFixture()
    {
        // The flag is static and outlives a test, so it is cleared here and again in the
        // destructor.
        RoomController2::ConfirmClickSound = false;
        gameserver::GameServerOptions options;
        // Port 0 lets the system pick a free port; the session is given the real one from
        // LegacyPort() below.
        options.legacyPort = 0;
        server = clienttest::StartServer(options);
        PlayerRegistry::GetInstance()->GetLocalPlayer()->Name = "ann";
        session = SessionManager::GetInstance();
        session->SetHost("127.0.0.1");
        session->Port = server->LegacyPort();
        session->ConnectClient();
        // Connecting, login and joining each finish over later frames. Every step is awaited
        // before the next, since the login needs the connection and the room needs the login.
        EXPECT_TRUE(FramesUntil(scope, [&] { return session->Connected; }));
        session->GetClient().SendLogin(session->Zone, "ann", "");
        EXPECT_TRUE(FramesUntil(scope, [&] { return session->LoggedIn; }));
        // Attached before the join is requested, because JoinedRoom, which the last wait reads,
        // belongs to this object.
        NetworkEvents::GetInstance()->Attach();
        session->GetClient().JoinRoom(NetworkEvents::LobbyRoomName);
        EXPECT_TRUE(FramesUntil(scope, [&] { return NetworkEvents::GetInstance()->JoinedRoom != nullptr; }));
        dialog = scope.AddScript<AmountConfirmDialog>(ScriptClassFromName(ScriptRegisterImage(kContentAssemblyName), "", "AmountConfirmDialog"), true,
                                                      &dialogObject);
    }
    ~DialogFixture()
    {
        RoomController2::ConfirmClickSound = false;
        // The destructor body runs before the members are destroyed, so the client disconnects
        // while the server still exists.
        session->GetClient().Disconnect();
    }
    bool Open() const { return dialog->get_gameObject()->get_activeSelf(); }
    // A running total, so tests compare it with an earlier reading instead of with zero.
    int32_t Clicks() const { return SoundController::GetInstance()->played; }
};
} // namespace amountconfirmdialogtests

using namespace amountconfirmdialogtests;

TEST(AmountConfirmDialog, SendsOnlyAChoiceWithAnAmountAboveZero)
{
    DialogFixture f;
    ASSERT_TRUE(f.server);
    // These values come from Construct, which is registered as the script constructor.
    EXPECT_EQ(f.dialog->Choice, -1);
    EXPECT_EQ(f.dialog->Amount, 0.0);

    struct Case
    {
        const char* name;
        int32_t choice;
        double amount;
        const char* line;
    };
    // The first row has a good amount but no choice; the other three have a good choice and an
    // amount that fails the greater-than-zero test. The last column also pins the number format:
    // 250.0 is logged as 250, without a decimal point.
    const Case refused[] = {
        { "no choice", -1, 250.0, "-1 / 250" },
        { "a zero amount", 3, 0.0, "3 / 0" },
        { "a negative amount", 3, -2.5, "3 / -2.5" },
        { "an amount that is not a number", 3, std::nan(""), "3 / nan" },
    };
    for (const Case& c : refused)
    {
        SCOPED_TRACE(c.name);
        f.dialog->Choice = c.choice;
        f.dialog->Amount = c.amount;
        // A new capture for each row keeps lines of earlier rows out of the count.
        LogCapture log;
        f.dialog->Confirm();
        EXPECT_EQ(log.Count(c.line), 1u) << "only the log line";
        EXPECT_TRUE(f.Open()) << "the dialog stays open";
    }

    f.dialog->Choice = 3;
    // 0.5 is exact in binary, so the log line and the sent parameter can be compared as plain
    // text.
    f.dialog->Amount = 0.5;
    {
        LogCapture log;
        f.dialog->Confirm();
        EXPECT_EQ(log.Count("3 / 0.5"), 1u);
    }
    EXPECT_FALSE(f.Open()) << "a sent confirmation closes the dialog";
    // The server records the command some frames after Confirm returns, so the test waits for it
    // to appear.
    ASSERT_TRUE(FramesUntil(f.scope, [&] { return !Confirmations(f.server->GameRecords("ann")).empty(); }));
    const auto sent = Confirmations(f.server->GameRecords("ann"));
    // The refused rows ran earlier on the same connection; a command from one of them would raise
    // this count above 1.
    ASSERT_EQ(sent.size(), 1u) << "the refused confirmations sent nothing";
    EXPECT_EQ(sent[0].params.at(lit::kAmountConfirmChoiceKey), "3");
    EXPECT_EQ(sent[0].params.at(lit::kAmountConfirmAmountKey), "0.5");
}

TEST(AmountConfirmDialog, TheClickSoundWaitsForTheRoomControllersFlagButCloseAlwaysClicks)
{
    DialogFixture f;
    ASSERT_TRUE(f.server);
    LogCapture quiet;
    int32_t clicks = f.Clicks();
    // The dialog still has its initial -1 and 0.0, so this call is refused and the dialog stays
    // open for the next one. The click is decided before that check, which lets a refused
    // confirmation test the sound.
    f.dialog->Confirm();
    EXPECT_EQ(f.Clicks(), clicks) << "the controller's own confirmation before its flag is silent";
    RoomController2::ConfirmClickSound = true;
    f.dialog->Confirm();
    EXPECT_EQ(f.Clicks(), clicks + 1);
    EXPECT_EQ(SoundController::GetInstance()->lastSound, 1);

    clicks = f.Clicks();
    // With the flag off again, the click that follows can only come from Close itself.
    RoomController2::ConfirmClickSound = false;
    f.dialog->Close();
    EXPECT_EQ(f.Clicks(), clicks + 1);
    EXPECT_FALSE(f.Open());
    // Gives a wrongly sent command time to reach the server before the records are expected to be
    // empty.
    f.scope.Frames(3);
    EXPECT_TRUE(Confirmations(f.server->GameRecords("ann")).empty());
}
