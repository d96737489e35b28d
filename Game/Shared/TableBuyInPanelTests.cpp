// The table buy-in panel: the limits it shows and caps the slider with, the amounts it refuses,
// and which confirmations reach the local game server on 127.0.0.1 (only from the card table's
// scene).
#include "Game/Shared/TableBuyInPanel.h"

#include "Game/Literals/SharedScreensLiterals.h"
#include "Game/Services/Localization.h"
#include "Game/Services/LocalizationTable.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/UIManager.h"
#include "Game/Rooms/Room5/RoomController5.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/Testing/NetworkFrames.h"
#include "Runtime/Testing/LogCapture.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "ServerClient/Transport/Testing/ClientTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tablebuyinpaneltests
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace lit = GameLiterals::SharedPanels;
using Game::BuyInLimitsArgs;
using Game::Localization;
using Game::TableBuyInPanel;
using Game::UIManager;

// The session signed in to a server on 127.0.0.1, and a panel with its three labels, its amount
// field, its slider and its root.
struct TableBuyInFixture
{
    // Declared first, so it is destroyed last: the server and the panel's references go before the
    // scope that made the objects.
    gametest::GameScope scope;
    std::unique_ptr<gameserver::GameServer> server;
    Game::SessionManager* session = nullptr;
    TableBuyInPanel* panel = nullptr;
    ScriptRef<api::GameObject> root;

    TableBuyInFixture()
    {
        // The labels' formats as the content writes them: words around the amount.
        auto table = std::make_shared<Game::LocalizationTable>();
        // No text is given here for the lower limit's line, because a plain BuyInLimitsArgs shows
        // that limit as a bare number.
        table->LoadText(std::string("tablebuyin_balance,Balance: {0}\ntablebuyin_maximum,Maximum: {0}\n") +
                        "tablebuyin_empty,Empty\ntablebuyin_above_maximum,Above\ntablebuyin_below_minimum,Below\n");
        Localization::CurrentTable = table;
        Localization::CurrentLanguage = 0;
        gameserver::GameServerOptions options;
        // Port 0 lets the system pick a free port, so the real one has to be read back from
        // LegacyPort() before the session connects.
        options.legacyPort = 0;
        server = clienttest::StartServer(options);
        Game::PlayerRegistry::GetInstance()->GetLocalPlayer()->Name = "ann";
        session = Game::SessionManager::GetInstance();
        session->SetHost("127.0.0.1");
        session->Port = server->LegacyPort();
        session->ConnectClient();
        // Connecting and signing in both finish over later frames. The login must wait for the
        // connection, and the tests need LoggedIn before a buy-in can reach the server under the
        // name "ann".
        EXPECT_TRUE(gametest::FramesUntil(scope, [&] { return session->Connected; }));
        session->GetClient().SendLogin(session->Zone, "ann", "");
        EXPECT_TRUE(gametest::FramesUntil(scope, [&] { return session->LoggedIn; }));
        // Signing in may leave the overlay up or messages queued. Both are cleared so that
        // IsLoadingShown and MessagesOf report what the panel itself did.
        UIManager::GetInstance()->HideLoading(true);
        UIManager::GetInstance()->messages.clear();

        panel = scope.AddScript<TableBuyInPanel>(gametest::GameClass("TableBuyInPanel"));
        panel->balanceText = Label("Balance");
        panel->maximumText = Label("Maximum");
        panel->lowerLimitText = Label("Lower");
        panel->amountInput = scope.MakeObject("Amount")->AddComponent<ui::InputField>();
        panel->amountSlider = scope.MakeObject("Slider")->AddComponent<ui::Slider>();
        root = scope.MakeObject("Root");
        // The root starts hidden, so finding it active after Open proves that OnShow activated it.
        root->SetActive(false);
        panel->panelRoot = root;
    }
    // The UI manager, the session and the localization table are shared by the whole process, so
    // what a test changed in them is undone here, before the members are destroyed.
    ~TableBuyInFixture()
    {
        UIManager::GetInstance()->HideLoading(true);
        UIManager::GetInstance()->messages.clear();
        session->GetClient().Disconnect();
        Localization::CurrentTable.reset();
    }
    // A text on an inactive object: only read back, never drawn.
    ScriptRef<ui::Text> Label(const char* name)
    {
        ScriptRef<api::GameObject> go = scope.MakeObject(name);
        go->SetActive(false);
        return go->AddComponent<ui::Text>();
    }
    // Balance 500, lower limit 100, slider minimum 200, maximum 2000, table 9.
    void Open() { panel->OnShow(BuyInLimitsArgs::New(500.0, 100.0, 200.0, 2000.0, 7.0, 9).Get()); }
    // Sets the field's text without calling OnAmountEdited; a test that wants the edit handled
    // calls that itself.
    void Type(const char* text) { panel->amountInput->set_text(ScriptStringNew(text).Get()); }
    std::string Typed() const { return scriptapitest::Utf8(panel->amountInput->get_text()); }
    std::string Chosen() const { return scriptapitest::Utf8(panel->chosenAmount); }
    // Counts the messages equal to the key's localized text. The texts in the fixture's table
    // differ from one another, so one refusal cannot be counted as another.
    size_t MessagesOf(const char* key) const
    {
        const auto& messages = UIManager::GetInstance()->messages;
        return size_t(std::count(messages.begin(), messages.end(), Localization::Get(key)));
    }
    // Reads what the server received, not what the client believes it sent. The name must match
    // the one used in SendLogin.
    std::vector<gameserver::GameCommandRecord> BuyIns() const { return gameserver::CommandRecords(server->GameRecords("ann"), lit::kBuyInCommand); }
};

TEST(TableBuyInPanel, OpeningShowsTheLimitsAndCapsTheSliderAtTheBalance)
{
    TableBuyInFixture f;
    ASSERT_TRUE(f.server);
    EXPECT_EQ(f.panel->tableId, -1);
    f.Open();
    EXPECT_TRUE(f.root->get_activeSelf());
    EXPECT_EQ(scriptapitest::Utf8(f.panel->lowerLimitText->get_text()), "100");
    EXPECT_EQ(scriptapitest::Utf8(f.panel->balanceText->get_text()), "Balance: 500");
    EXPECT_EQ(scriptapitest::Utf8(f.panel->maximumText->get_text()), "Maximum: 2,000");
    EXPECT_FLOAT_EQ(f.panel->amountSlider->get_minValue(), 200.0f);
    EXPECT_FLOAT_EQ(f.panel->amountSlider->get_maxValue(), 500.0f) << "the smaller of balance and maximum";
    // The slider opens at its minimum, and the typed text and the chosen amount follow it: 200 in
    // all three places.
    EXPECT_FLOAT_EQ(f.panel->amountSlider->get_value(), 200.0f);
    EXPECT_EQ(f.Typed(), "200");
    EXPECT_EQ(f.Chosen(), "200");
    EXPECT_EQ(f.panel->tableId, 9);
    // A script string is a valid object but no BuyInLimitsArgs, so the cast in OnShow is what
    // fails.
    EXPECT_EQ(scriptapitest::Catch([&] { f.panel->OnShow(ScriptStringNew("9").Get()); }).className, "System.InvalidCastException");

    struct Case
    {
        const char* typed;
        float slider;
        const char* chosen;
    };
    // With the slider running from 200 to 500, the slider's value and the chosen amount can part:
    // 800 brings both to 500, while 50 leaves the slider at 200 and the chosen amount at 50.
    const Case edits[] = {
        { "800", 500.0f, "500" },  // above the slider's maximum: capped
        { "300", 300.0f, "300" },
        { "50", 200.0f, "50" },    // no lower bound here (the slider clamps only itself)
    };
    for (const Case& c : edits)
    {
        SCOPED_TRACE(c.typed);
        f.Type(c.typed);
        f.panel->OnAmountEdited();
        EXPECT_FLOAT_EQ(f.panel->amountSlider->get_value(), c.slider);
        EXPECT_EQ(f.Chosen(), c.chosen);
    }

    // 0.123 is rounded to 0.12, and 200 + 0.12 * (500 - 200) = 236 is the amount chosen.
    f.panel->amountSlider->set_normalizedValue(0.123f);
    f.panel->OnSliderChanged();
    EXPECT_NEAR(f.panel->amountSlider->get_normalizedValue(), 0.12f, 1e-5f) << "hundredths of the range";
    EXPECT_EQ(f.Chosen(), "236");

    f.panel->OnHide(nullptr);
    EXPECT_FALSE(f.root->get_activeSelf());
}

TEST(TableBuyInPanel, ConfirmationRefusesWhatIsOutsideTheShownLimits)
{
    TableBuyInFixture f;
    ASSERT_TRUE(f.server);
    // The sending scene is active throughout, so the absence of commands for the refused amounts
    // comes from the checks and not from the scene.
    gametest::ActiveSceneNamed scene(lit::kSendScene);
    {
        LogCapture logs;
        // The panel has not been opened, so tableId is still -1 and the confirmation stops at the
        // log line.
        f.panel->OnConfirmClicked();
        EXPECT_EQ(logs.Count(lit::kNoTableError), 1u) << "no table yet: one line, nothing shown";
    }
    f.Open();
    struct Case
    {
        const char* typed;
        const char* message;
    };
    // The lower limit is exclusive: 100 is refused and 101 passes. The upper check uses the shown
    // maximum of 2000, not the slider's cap of 500, so 2001 is the first whole amount refused
    // there.
    const Case refused[] = {
        { "", lit::kEmptyAmountKey },
        { "  ", lit::kEmptyAmountKey },
        { "100", lit::kBelowLowerLimitKey }, // equal to the lower limit
        { "2001", lit::kAboveMaximumKey },
    };
    for (const Case& c : refused)
    {
        SCOPED_TRACE(c.typed);
        // Messages pile up over the loop and the first two cases share a key, so the count is
        // compared with its value just before the click.
        const size_t before = f.MessagesOf(c.message);
        f.Type(c.typed);
        f.panel->OnConfirmClicked();
        EXPECT_EQ(f.MessagesOf(c.message), before + 1);
        EXPECT_FALSE(UIManager::GetInstance()->IsLoadingShown());
    }
    // The text is not blank, so it gets past the empty check and fails where it is read as a
    // number.
    f.Type("12x");
    EXPECT_EQ(scriptapitest::Catch([&] { f.panel->OnConfirmClicked(); }).className, "System.FormatException");

    f.Type("101"); // one unit above the lower limit; the amount sent is the chosen one
    f.panel->OnConfirmClicked();
    EXPECT_TRUE(UIManager::GetInstance()->IsLoadingShown());
    ASSERT_TRUE(gametest::FramesUntil(f.scope, [&] { return !f.BuyIns().empty(); }));
    const auto sent = f.BuyIns();
    ASSERT_EQ(sent.size(), 1u) << "the refused amounts sent nothing";
    EXPECT_EQ(sent[0].params.at(lit::kTableKey), "9");
    // The typed 101 is what the limits are checked against, but OnAmountEdited was not called, so
    // chosenAmount still holds the 200 set by Open, and that is what goes out.
    EXPECT_EQ(sent[0].params.at(lit::kAmountKey), "200");
}

TEST(TableBuyInPanel, AnotherSceneShowsTheOverlayWithoutSending)
{
    TableBuyInFixture f;
    ASSERT_TRUE(f.server);
    gametest::ActiveSceneNamed scene("Lobby");
    f.Open();
    // 2000 is above the balance of 500 and still passes, since the confirmation compares with the
    // shown maximum.
    f.Type("2000"); // the maximum itself is accepted
    f.panel->OnConfirmClicked();
    EXPECT_TRUE(UIManager::GetInstance()->IsLoadingShown());
    // Frames are run before looking, so that a command sent by mistake would have had time to
    // reach the server's records.
    f.scope.Frames(20, 0.02);
    EXPECT_TRUE(f.BuyIns().empty());
}

TEST(TableBuyInPanel, ShownAmountsReadTheNumberOutOfTheirLabel)
{
    struct Case
    {
        const char* label;
        double amount;
    };
    // Covers a group separator, words before and after the number, and a leading sign. The amounts
    // are whole numbers, which a double holds exactly, so plain equality is enough.
    const Case cases[] = { { "2,000", 2000.0 }, { "Max: 2,000", 2000.0 }, { "1,500 chips", 1500.0 }, { "-5", -5.0 } };
    gametest::GameScope scope;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Game::ShownAmount(c.label), c.amount);
    }
    EXPECT_EQ(scriptapitest::Catch([] { Game::ShownAmount("none"); }).className, "System.FormatException");
}
} // namespace tablebuyinpaneltests
