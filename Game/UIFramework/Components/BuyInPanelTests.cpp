// The buy-in panel: the abbreviated amounts, the number texts it reads and writes, and which buys
// reach the local game server on 127.0.0.1 (with what), against the table's minimum.
#include "Game/UIFramework/Components/BuyInPanel.h"

#include "Game/Helpers/GameUtility.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/SharedLiterals.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Services/Localization.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/Testing/NetworkFrames.h"
#include "Runtime/Testing/LogCapture.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "ServerClient/Transport/Testing/ClientTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace buyinpaneltests
{
using namespace Game;
using namespace gametest;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace lit = GameLiterals::UIFramework;

// The case table uses plain English formats, so the expected texts don't depend on a loaded
// language. The branch follows the amount itself and nothing is rounded up: 999999 stays below a
// million and gives 999999 / 1000 = "999.999 thousand". A negative amount is below 1000 and so
// keeps its plain text, as -1234.56 shows.
TEST(BuyInPanel, AbbreviatesByThousandsAndMillions)
{
    GameScope scope;
    struct Case
    {
        double value;
        const char* text;
    };
    const Case cases[] = {
        { 0.0, "0" },
        { 999.0, "999" },
        { 999.5, "999.5" },
        { 1000.0, "1 thousand" },
        { 1500.0, "1.5 thousand" },
        { 999999.0, "999.999 thousand" },
        { 1000000.0, "1 million" },
        { 2500000.0, "2.5 million" },
        // Quotients of amounts with a fraction, decimal and not binary.
        { 1234.56, "1.23456 thousand" },
        { 1234567.89, "1.23456789 million" },
        { 0.1 + 0.2, "0.3" },
        { -1234.56, "-1234.56" },
        { std::nan(""), "0" },
        { HUGE_VAL, "0" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        // A new capture for each case, so a line logged for one value can't satisfy or spoil the
        // check for the next.
        LogCapture logs;
        EXPECT_EQ(AbbreviateAmount(c.value, "{0} thousand", "{0} million"), c.text);
        // The log line is expected exactly for the NaN and infinity cases, which also read "0";
        // the real zero in the first case must give the same text without logging.
        EXPECT_EQ(logs.Contains(GameLiterals::NumberTexts::kAmountNotFiniteLog), !std::isfinite(c.value));
    }
    // The localised form: the unknown-key text while no table is loaded (no placeholder in it).
    EXPECT_EQ(AbbreviateAmount(5000.0), Localization::Get(lit::kAmountThousandsKey));
}

// FormatNumber and ParseNumber are tested as a pair because the amount field holds grouped text
// that a buy has to read back as a number.
TEST(BuyInPanel, AmountTextsReadBackAndAnythingElseIsAFormatError)
{
    GameScope scope;
    struct Format
    {
        double value;
        const char* text;
    };
    const Format formats[] = {
        { 0.0, "0" }, { 999.0, "999" }, { 1000.0, "1,000" }, { 1234567.0, "1,234,567" }, { -1500.0, "-1,500" }, { 999.5, "1,000" },
    };
    for (const Format& f : formats)
    {
        SCOPED_TRACE(f.text);
        EXPECT_EQ(GameUtility::FormatNumber(f.value), f.text);
        // Formatting drops the fraction, so the value read back is the rounded one: 999.5 is
        // written as "1,000" and parses to 1000, which is std::round(999.5).
        EXPECT_EQ(GameUtility::ParseNumber(f.text), std::round(f.value));
    }
    // Parsing, unlike formatting, keeps a fraction, and it skips spaces inside the number as well
    // as around it.
    EXPECT_EQ(GameUtility::ParseNumber(" 2 500.25 "), 2500.25);
    // "0x10", "nan" and "inf" are here because the C library's number parsing accepts them, while
    // an amount must not. The lone "," has a group separator but no digit.
    for (const char* bad : { "", "   ", "abc", "1,0a", "0x10", "nan", "inf", "," })
    {
        SCOPED_TRACE(bad);
        EXPECT_EQ(scriptapitest::Catch([&] { GameUtility::ParseNumber(bad); }).className, "System.FormatException");
    }
}

// Keeps only the records of the buy-in command, so that a count of the result is not disturbed by
// other commands the same player has sent.
std::vector<gameserver::GameCommandRecord> BuyIns(const std::vector<gameserver::GameCommandRecord>& records)
{
    return gameserver::CommandRecords(records, lit::kBuyInCommand);
}

// The session signed in to a server on 127.0.0.1, and a buy-in panel with its figures, its amount
// field and its dialog root.
struct PanelFixture
{
    // Members are destroyed in reverse order, so the scope, declared first, outlives both the
    // server and the object references below it.
    GameScope scope;
    std::unique_ptr<gameserver::GameServer> server;
    SessionManager* session = nullptr;
    BuyInPanel* panel = nullptr;
    ::GameObject* panelObject = nullptr;
    ScriptRef<api::GameObject> root;

    PanelFixture()
    {
        gameserver::GameServerOptions options;
        // Port 0 lets the system pick a free port; the session is then given the actual one from
        // LegacyPort().
        options.legacyPort = 0;
        server = clienttest::StartServer(options);
        PlayerInfo* player = PlayerRegistry::GetInstance()->GetLocalPlayer();
        player->Name = "ann";
        // This balance is what the first OnShow is expected to put in the amount field, as
        // "12,345".
        player->Amount = 12345.0;
        session = SessionManager::GetInstance();
        session->SetHost("127.0.0.1");
        session->Port = server->LegacyPort();
        session->ConnectClient();
        // The login may only go out once the connection is up, so frames are run until each step
        // has completed. The checks are EXPECT_TRUE because GoogleTest's ASSERT macros return from
        // the function and can't be used in a constructor.
        EXPECT_TRUE(FramesUntil(scope, [&] { return session->Connected; }));
        session->GetClient().SendLogin(session->Zone, "ann", "");
        EXPECT_TRUE(FramesUntil(scope, [&] { return session->LoggedIn; }));
        // Clears the overlay and the messages after signing in, so that what the tests later see
        // of either comes from the panel.
        UIManager::GetInstance()->HideLoading(true);
        UIManager::GetInstance()->messages.clear();

        panel = scope.AddScript<BuyInPanel>(GameClass("BuyInPanel"), true, &panelObject);
        panel->amountAText = Figure("A");
        panel->minimumText = Figure("Minimum");
        panel->amountDText = Figure("D");
        panel->amountField = scope.MakeObject("Amount")->AddComponent<ui::InputField>();
        panel->popupTarget = panel->amountField;
        root = scope.MakeObject("Dialog");
        // Starts inactive so that the activation done by OnShow can be observed.
        root->SetActive(false);
        panel->dialogRoot = root;
    }
    // A text on an inactive object: the figures are only read back, never drawn.
    ScriptRef<ui::Text> Figure(const char* name)
    {
        ScriptRef<api::GameObject> go = scope.MakeObject(name);
        go->SetActive(false);
        return go->AddComponent<ui::Text>();
    }
    // The body runs before any member is destroyed, so the client disconnects while the server
    // still exists. The overlay belongs to the shared UIManager and would otherwise carry over
    // into the next test.
    ~PanelFixture()
    {
        UIManager::GetInstance()->HideLoading(true);
        session->GetClient().Disconnect();
    }
    static std::string Shown(const ScriptRef<ui::Text>& text) { return scriptapitest::Utf8(text->get_text()); }
    void Type(const char* text) { panel->amountField->set_text(ScriptStringNew(text).Get()); }
    const std::vector<std::string>& Messages() const { return UIManager::GetInstance()->messages; }
    // A running total: the message list is not emptied between buys, so a caller compares this
    // with its own growing count.
    size_t InvalidAmountMessages() const { return size_t(std::count(Messages().begin(), Messages().end(), Localization::Get(lit::kBuyInInvalidAmountKey))); }
};
} // namespace buyinpaneltests

using namespace buyinpaneltests;

TEST(BuyInPanel, ShowsTheTablesFiguresAndNullDataOnlyOpensTheDialog)
{
    PanelFixture f;
    ASSERT_TRUE(f.server);
    EXPECT_EQ(f.panel->tableId, -1);
    // The arguments after the table id are A, minimum, C, D and E. C is only abbreviated and E is
    // not used by the panel, so neither has an expected figure below.
    f.panel->OnShow(BuyInInfo::New(7, 250.0, 1000.0, 1500000.0, 20000.0, 1.0).Get());
    EXPECT_TRUE(f.root->get_activeSelf());
    EXPECT_EQ(PanelFixture::Shown(f.panel->amountAText), "250");
    EXPECT_EQ(PanelFixture::Shown(f.panel->minimumText), "1,000");
    EXPECT_EQ(PanelFixture::Shown(f.panel->amountDText), "20,000");
    EXPECT_EQ(scriptapitest::Utf8(f.panel->amountField->get_text()), "12,345") << "the player's balance";
    EXPECT_EQ(f.panel->tableId, 7);

    f.panel->OnHide(nullptr);
    EXPECT_FALSE(f.root->get_activeSelf());
    f.panel->OnShow(nullptr);
    EXPECT_TRUE(f.root->get_activeSelf());
    EXPECT_EQ(PanelFixture::Shown(f.panel->minimumText), "1,000") << "the figures stay";
    EXPECT_EQ(f.panel->tableId, 7) << "the table stays";

    // A script string is a valid object of the wrong class, which tells this case apart from null
    // data: null opens the dialog, this raises.
    EXPECT_EQ(scriptapitest::Catch([&] { f.panel->OnShow(ScriptStringNew("7").Get()); }).className, "System.InvalidCastException");

    // Editing regroups the field to whole units while amountPlain keeps the text as typed:
    // "2500.4" becomes "2,500" in the field and stays "2500.4" there.
    f.Type("2500.4");
    f.panel->OnAmountEdited();
    EXPECT_EQ(scriptapitest::Utf8(f.panel->amountField->get_text()), "2,500");
    EXPECT_EQ(scriptapitest::Utf8(f.panel->amountPlain), "2500.4");
}

// The refused amounts come first and the accepted one last, on one connection, so that the single
// record at the end also shows that the earlier buys sent nothing.
TEST(BuyInPanel, SendsOnlyAnAmountOfAtLeastTheMinimum)
{
    PanelFixture f;
    ASSERT_TRUE(f.server);
    LogCapture log;
    // No BuyInInfo has arrived yet, so tableId is still -1 and the buy must stop before it looks
    // at the amount.
    f.panel->OnBuy();
    EXPECT_EQ(log.Count(lit::kBuyInNoTableError), 1u) << "a buy before any table only logs";
    EXPECT_TRUE(f.Messages().empty());

    f.panel->OnShow(BuyInInfo::New(7, 250.0, 1000.0, 0.0, 0.0, 0.0).Get());
    struct Case
    {
        const char* name;
        const char* typed;
    };
    // ParseNumber raises on a blank text, yet a blank amount has to end in the message, so the buy
    // must catch it before parsing. "-5,000" shows that the sign counts: its size alone would pass
    // the minimum of 1000.
    const Case refused[] = {
        { "an empty amount", "" },
        { "a blank amount", "   " },
        { "one below the minimum", "999" },
        { "a negative amount", "-5,000" },
    };
    size_t shown = 0;
    for (const Case& c : refused)
    {
        SCOPED_TRACE(c.name);
        f.Type(c.typed);
        f.panel->OnBuy();
        // Exactly one more message for each refusal; the overlay must stay down because no reply
        // is to be waited for.
        EXPECT_EQ(f.InvalidAmountMessages(), ++shown) << "the invalid-amount message";
        EXPECT_FALSE(UIManager::GetInstance()->IsLoadingShown());
    }
    // Text that is no number raises instead of showing the message, so the count in shown does not
    // advance here, and the next check relies on that.
    f.Type("12x");
    EXPECT_EQ(scriptapitest::Catch([&] { f.panel->OnBuy(); }).className, "System.FormatException");

    f.Type("1,000");
    f.panel->OnBuy();
    EXPECT_EQ(f.InvalidAmountMessages(), shown) << "the minimum itself is accepted";
    EXPECT_TRUE(UIManager::GetInstance()->IsLoadingShown());
    // The command travels over a real connection, so frames are run until the server has recorded
    // it.
    ASSERT_TRUE(FramesUntil(f.scope, [&] { return !BuyIns(f.server->GameRecords("ann")).empty(); }));
    const auto sent = BuyIns(f.server->GameRecords("ann"));
    ASSERT_EQ(sent.size(), 1u) << "the refused buys sent nothing";
    EXPECT_EQ(sent[0].params.at(lit::kBuyInNameKey), "ann");
    EXPECT_EQ(sent[0].params.at(lit::kBuyInTableKey), "7");
    // The amount is sent as plain digits: the "1,000" typed in the field arrives without its group
    // separator.
    EXPECT_EQ(sent[0].params.at(lit::kBuyInAmountKey), "1000");
}

// The two runs of frames bracket the limit of 5 seconds: 240 × 0.02 = 4.8 s leaves the overlay up,
// and 20 more frames reach 5.2 s and take it down.
TEST(BuyInPanel, GivesUpWaitingForTheReplyAfterFiveSeconds)
{
    PanelFixture f;
    ASSERT_TRUE(f.server);
    f.panel->OnShow(BuyInInfo::New(7, 250.0, 1000.0, 0.0, 0.0, 0.0).Get());
    f.Type("5,000");
    f.panel->OnBuy();
    ASSERT_TRUE(UIManager::GetInstance()->IsLoadingShown());
    const std::string timeout = Localization::Get(lit::kBuyInTimeoutKey);
    f.scope.Frames(240, 0.02); // 4.8 s
    EXPECT_TRUE(UIManager::GetInstance()->IsLoadingShown());
    EXPECT_EQ(std::count(f.Messages().begin(), f.Messages().end(), timeout), 0);
    f.scope.Frames(20, 0.02);
    EXPECT_FALSE(UIManager::GetInstance()->IsLoadingShown());
    EXPECT_EQ(std::count(f.Messages().begin(), f.Messages().end(), timeout), 1) << "one time-out message";
    // Some frames still run after the time-out; the wait stays at 0 because it only counts while
    // the overlay is shown.
    EXPECT_EQ(f.panel->waitTime, 0.0f);

    // Hiding the panel restarts the wait and takes the overlay down.
    UIManager::GetInstance()->ShowLoading(false, true);
    // 100 × 0.02 = 2 s is well short of the limit, so it must be OnHide, and not a time-out, that
    // resets the wait and hides the overlay.
    f.scope.Frames(100, 0.02);
    f.panel->OnHide(nullptr);
    EXPECT_EQ(f.panel->waitTime, 0.0f);
    EXPECT_FALSE(UIManager::GetInstance()->IsLoadingShown());
}

// Init runs twice on the same panel, first with the flag and then without, so the two outcomes
// differ by the flag alone.
TEST(BuyInPanel, InitTurnsOffKeyboardNavigationUnlessTheInputFlagIsSet)
{
    GameScope scope;
    ::GameObject* panelObject = nullptr;
    BuyInPanel* panel = scope.AddScript<BuyInPanel>(GameClass("BuyInPanel"), true, &panelObject);
    ScriptRef<api::GameObject> child = scope.MakeObject("Amount", panelObject);
    ScriptRef<ui::InputField> field = child->AddComponent<ui::InputField>();
    ScriptRef<api::GameObject> hidden = scope.MakeObject("Hidden", panelObject);
    // An inactive control under the same panel, there to show that the search for selectables
    // passes it over.
    hidden->SetActive(false);
    ScriptRef<ui::InputField> inactive = hidden->AddComponent<ui::InputField>();
    ASSERT_EQ(field->get_navigation().m_Mode, ui::Navigation::Mode::Automatic);

    GlobalSettings::inputFlag = true;
    panel->Init();
    // The flag is static, so it is put back at once, both for the second Init and for the tests
    // that run later.
    GlobalSettings::inputFlag = false;
    EXPECT_EQ(field->get_navigation().m_Mode, ui::Navigation::Mode::Automatic) << "the input flag keeps the navigation";

    panel->Init();
    EXPECT_EQ(field->get_navigation().m_Mode, ui::Navigation::Mode::None);
    EXPECT_EQ(inactive->get_navigation().m_Mode, ui::Navigation::Mode::Automatic) << "only active controls";
}
