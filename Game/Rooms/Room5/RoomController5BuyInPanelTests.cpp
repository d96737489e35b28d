// The fifth room's buy-in panel against a local game server on 127.0.0.1: what opening shows, the
// slider's hundredths, which typed amounts are sent and which raise a popup, and the 5 s wait for
// the seat that ends with the time-out message.
#include "Game/Rooms/Room5/RoomController5BuyInPanel.h"

#include "Game/Helpers/GameUtility.h"
#include "Game/Services/Localization.h"
#include "Game/Services/LocalizationTable.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/UIManager.h"
#include "Game/Rooms/Room5/RoomController5.h"
#include "Game/Rooms/Room5/RoomController5Literals.h"
#include "Game/Testing/LobbySession.h"
#include "Game/Testing/NetworkFrames.h"
#include "Runtime/Testing/LogCapture.h"
#include "ServerClient/Legacy/LegacyServerClient.h"

#include <gtest/gtest.h>

namespace room5buyinpaneltests
{
using namespace Game;
using namespace gametest;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace F = GameLiterals::FifthRoom;

// "cleo" signed in on a local server; the panel with its texts, field and slider (0 to 1 until
// opened), opened for seat 2 with a balance of 3000 and limits 100 to 500.
struct PanelFixture
{
    // Declared before the server so that it is destroyed after it; members go in reverse order,
    // once the destructor body has disconnected the client.
    GameScope scope;
    std::unique_ptr<gameserver::GameServer> server;
    SessionManager* session = SessionManager::GetInstance();
    Room5BuyInPanel* panel = nullptr;
    std::shared_ptr<LocalizationTable> texts = std::make_shared<LocalizationTable>();

    // The order matters: texts and server come first, then the sign-in that needs the server's
    // port, then the class registration that the lookup of "Room5BuyInPanel" depends on, and the
    // opening last, when all controls are attached.
    PanelFixture()
    {
        // Language 0 reads column a. The range text names {1} before {0} because the panel passes
        // the maximum first.
        texts->LoadText("key,a,b\nroom5_buyin_empty,Enter an amount,\nroom5_buyin_range,Between {1} and {0},\nroom5_buyin_timeout,No answer,\n");
        Localization::CurrentTable = texts;
        Localization::CurrentLanguage = 0;
        gameserver::GameServerOptions options;
        // Port 0 lets the system pick a free port, which is then asked from the server for the
        // sign-in.
        options.legacyPort = 0;
        server = clienttest::StartServer(options);
        PlayerRegistry::GetInstance()->SetLocalPlayer("cleo", "");
        SignInToLobbyRoom(scope, session, server->LegacyPort(), "cleo");
        RegisterRoomController5Classes();
        panel = scope.AddScript<Room5BuyInPanel>(GameClass("Room5BuyInPanel"));
        panel->balanceText = scope.MakeObject("Balance")->AddComponent<ui::Text>();
        panel->minimumText = scope.MakeObject("Minimum")->AddComponent<ui::Text>();
        panel->maximumText = scope.MakeObject("Maximum")->AddComponent<ui::Text>();
        panel->amountInput = scope.MakeObject("Amount")->AddComponent<ui::InputField>();
        panel->amountSlider = scope.MakeObject("Slider")->AddComponent<ui::Slider>();
        panel->panelRoot = scope.MakeObject("Root");
        panel->OnShow(BuyInRequest::New(1, 3000.0, 100.0, 500.0, 20.0).Get());
        // The manager is shared by all tests, so messages and overlay left from setup are removed;
        // the tests count messages from zero.
        UIManager::GetInstance()->messages.clear();
        UIManager::GetInstance()->HideLoading(true);
    }
    // The session, the localization and the UI manager outlive the fixture, so what it changed in
    // them is undone here for the next test.
    ~PanelFixture()
    {
        session->GetClient().Disconnect();
        Localization::CurrentTable.reset();
        UIManager::GetInstance()->messages.clear();
        UIManager::GetInstance()->HideLoading(true);
    }
    // Reads what the server has received, not what the panel has sent, so a request shows up only
    // after some frames.
    std::vector<gameserver::GameCommandRecord> SitRequests() const
    {
        return gameserver::CommandRecords(gameserver::CommandRecords(server->GameRecords("cleo")), F::kSitCommand);
    }
    // Replaces the field's text alone; the slider stays where it is, as Confirm reads only the
    // field.
    void Type(const char* text) { panel->amountInput->set_text(ScriptStringNew(text).Get()); }
};

// The labels are compared through FormatNumber, so the test does not fix the number format, while
// the field must hold the plain "100".
TEST(Room5BuyInPanel, OpeningShowsTheLimitsAndStartsAtTheMinimum)
{
    PanelFixture f;
    EXPECT_EQ(scriptapitest::Utf8(f.panel->balanceText->get_text()), GameUtility::FormatNumber(3000.0));
    EXPECT_EQ(scriptapitest::Utf8(f.panel->minimumText->get_text()), GameUtility::FormatNumber(100.0));
    EXPECT_EQ(scriptapitest::Utf8(f.panel->maximumText->get_text()), GameUtility::FormatNumber(500.0));
    EXPECT_FLOAT_EQ(f.panel->amountSlider->get_value(), 100.0f);
    EXPECT_FLOAT_EQ(f.panel->amountSlider->get_maxValue(), 500.0f);
    EXPECT_EQ(scriptapitest::Utf8(f.panel->amountInput->get_text()), "100");
    EXPECT_EQ(f.panel->seatIndex, 1);
    EXPECT_TRUE(f.panel->panelRoot->get_activeSelf());
}

TEST(Room5BuyInPanel, TheSliderMovesInHundredthsOfItsRange)
{
    // With 100 to 500 the expected value is 100 + 400 * snapped. 0.123 gives 12.3, rounded to 12
    // and 148; 0.125 gives 12.5, a half that rounds up to 13 and 152.
    struct Case
    {
        float position, snapped, value;
    } cases[] = { { 0.123f, 0.12f, 148.0f }, { 0.125f, 0.13f, 152.0f }, { 1.0f, 1.0f, 500.0f } };
    PanelFixture f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.position);
        f.panel->amountSlider->set_normalizedValue(c.position);
        // Called directly, since the fixture attaches no listener to the slider.
        f.panel->OnSliderChanged();
        EXPECT_NEAR(f.panel->amountSlider->get_normalizedValue(), c.snapped, 1e-5);
        EXPECT_NEAR(std::stof(scriptapitest::Utf8(f.panel->amountInput->get_text())), c.value, 1e-3);
    }
}

// Covers both limits, which are allowed themselves, one step beyond each, blanks around a number,
// a text that is no number and blanks only.
TEST(Room5BuyInPanel, OnlyAnAmountWithinTheLimitsIsSent)
{
    struct Case
    {
        const char* typed;
        bool sent;
        const char* message;
    } cases[] = {
        { "100", true, nullptr },
        { "500", true, nullptr },
        { " 250 ", true, nullptr },
        { "99", false, "Between 100 and 500" },
        { "501", false, "Between 100 and 500" },
        { "lots", false, "Between 100 and 500" },
        { "   ", false, "Enter an amount" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string("'") + c.typed + "'");
        // A new fixture for each case starts with no recorded requests and no messages, so a
        // result cannot come from the case before.
        PanelFixture f;
        f.Type(c.typed);
        f.panel->Confirm();
        if (c.sent)
        {
            ASSERT_TRUE(FramesUntil(f.scope, [&] { return !f.SitRequests().empty(); }));
            const auto request = f.SitRequests().front();
            EXPECT_EQ(request.params.at(GameLiterals::TableExits::kKeySeat), "2") << "seat numbers on the wire are one-based";
            EXPECT_EQ(request.params.at(GameLiterals::TableExits::kKeyName), "cleo");
            // Compared as numbers, because the typed text may carry blanks; std::stod skips those
            // in front and stops at those behind.
            EXPECT_DOUBLE_EQ(std::stod(request.params.at(F::kKeyBuyInAmount)), std::stod(c.typed));
            EXPECT_TRUE(UIManager::GetInstance()->IsLoadingShown());
        }
        else
        {
            // Gives a request sent by mistake some frames to reach the server before its absence
            // is checked.
            f.scope.Frames(5);
            EXPECT_TRUE(f.SitRequests().empty());
            ASSERT_EQ(UIManager::GetInstance()->messages.size(), 1u);
            EXPECT_EQ(UIManager::GetInstance()->messages[0], c.message);
        }
    }
    // Without a chosen seat nothing goes out.
    PanelFixture f;
    f.panel->seatIndex = -1;
    // Capturing starts after the setup, so only what Confirm logs is counted.
    LogCapture logs;
    f.panel->Confirm();
    f.scope.Frames(5);
    EXPECT_TRUE(f.SitRequests().empty());
    EXPECT_EQ(logs.Count(F::kBuyInNoSeatLog), 1u);
}

// The overlay is raised by hand and the time is passed in, so the test needs neither a request nor
// real waiting. 2.5 and 2.4 stay below 5 s, and the last 0.1 reaches it.
TEST(Room5BuyInPanel, FiveSecondsWithoutTheSeatEndTheWaitWithTheTimeOutMessage)
{
    PanelFixture f;
    UIManager* manager = UIManager::GetInstance();
    manager->ShowLoading(false, true);
    f.panel->WatchRequestTimeout(2.5f);
    f.panel->WatchRequestTimeout(2.4f);
    EXPECT_TRUE(manager->IsLoadingShown());
    f.panel->WatchRequestTimeout(0.1f);
    EXPECT_FALSE(manager->IsLoadingShown());
    EXPECT_EQ(manager->messages, std::vector<std::string>{ "No answer" });
    EXPECT_EQ(f.panel->waitTimer, 0.0f);

    // A closed panel does not count.
    manager->ShowLoading(false, true);
    f.panel->get_gameObject()->SetActive(false);
    // 6 s would be past the limit in a single step, so an unchanged overlay and a timer at 0 show
    // that the inactive object was not counted.
    f.panel->WatchRequestTimeout(6.0f);
    EXPECT_TRUE(manager->IsLoadingShown());
    EXPECT_EQ(f.panel->waitTimer, 0.0f);
}
} // namespace room5buyinpaneltests
