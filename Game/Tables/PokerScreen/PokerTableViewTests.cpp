// The second table's view: its UI events as the requests the client receives, the loading
// overlay they show, the seat request and buy-in paths, and arguments of the wrong kind.
#include "Game/Tables/PokerScreen/PokerTableView.h"

#include "Classes/OrvexAppController.h"
#include "Game/Literals/TablePokerScreenLiterals.h"
#include "Game/Services/SessionManager.h"
#include "Game/Testing/AvatarPicture.h"
#include "Game/Testing/NetworkFrames.h"
#include "Runtime/WebRequest/Testing/WebRequestTestSupport.h"
#include "Runtime/WebRequest/TransportiPhone.h"
#include "Game/Network/GameErrors.h"
#include "Game/Tables/PokerScreen/IndexedPressElement.h"
#include "Game/Tables/PokerScreen/RaiseSliderPanel.h"
#include "Game/Tables/PokerScreen/Testing/TableViewsTestSupport.h"
#include "ServerClient/Data/TypedObject.h"
#include "UI/Controls/Toggle.h"
#include "UI/Graphics/Image.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace table2viewtests
{
namespace lit = GameLiterals::TableViews;
using tableviewstest::Table2;

// Packs one number the way a UI event carries it: an object array of length 1 whose single slot
// holds a boxed double.
ScriptRef<ScriptArray> Args(double amount)
{
    ScriptRef<ScriptArray> args = ScriptArrayNew(ScriptGetCorlibClasses().object, 1);
    // Detach takes the box out of its temporary holder, which leaves the array slot as what refers
    // to it.
    args->At<ScriptObject*>(0u) = ScriptValueBox(ScriptGetCorlibClasses().doubleClass, &amount).Detach();
    return args;
}

// The text counterpart. A string literal selects this overload, so Args("12") stays a text and
// does not become the number 12; the cast error test depends on that.
ScriptRef<ScriptArray> Args(const char* text)
{
    ScriptRef<ScriptArray> args = ScriptArrayNew(ScriptGetCorlibClasses().object, 1);
    args->At<ScriptObject*>(0u) = ScriptStringNew(text).Detach();
    return args;
}

// A seated player's picture: the seat shows its default avatar at once, then the picture the
// web service gives for the player's avatar path (under the session's avatar prefix); a player
// without a path keeps the default and asks for nothing.
TEST(Table2View, ASeatedPlayersAvatarLoadsOverTheSeatsDefaultAvatar)
{
    namespace api = OrvexEngine;
    tableviewstest::Table2Screen table(2, true);
    table.Seats(2);
    webrequesttest::WebRequestModuleScope module;
    // The web services here and the avatar prefix below are shared by the whole process. Both are
    // saved before they are replaced and put back at the end, otherwise later tests would load
    // through this test's service.
    const WebRequestModuleInterface* savedWebServices = GetWebRequestServices();
    SetWebRequestServices(webrequesttest::ModuleServices());
    InstallWebConnectionCalls();
    gamewebservice::GameWebService service;
    std::string error;
    ASSERT_TRUE(service.Start(&error)) << error;
    // The path as the server gave it, after the prefix (room ids name a folder and a file).
    service.ScriptNext("/avatars/e/erin.png", gametest::AvatarAnswer());
    const std::string savedBase = Game::SessionManager::avatarImageBase;
    Game::SessionManager::avatarImageBase = service.BaseUrl() + "/avatars/";
    ScriptRef<api::Texture2D> blank = api::Texture2D::New(8, 8, api::RGB24, false);
    ScriptRef<api::Sprite> standIn = api::Sprite::Create(blank.Get(), api::Rect(0, 0, 8, 8), { 0.5f, 0.5f }, 100);
    std::vector<ScriptRef<OrvexEngine::UI::Image>> pictures;
    // Seats count from 1 but the vector from 0: seat 1 draws into pictures[0], seat 2 into
    // pictures[1].
    for (int32_t seat = 1; seat <= 2; ++seat)
    {
        pictures.push_back(table.scope.MakeObject("Avatar")->AddComponent<OrvexEngine::UI::Image>());
        table.Seat(seat)->avatarImage = pictures.back();
        table.Seat(seat)->defaultAvatar = standIn;
    }
    // The prefix ends in "/avatars/", so the path "e/erin.png" becomes the request
    // "/avatars/e/erin.png" that the service was scripted to answer.
    table.view->SeatPlayer(1, "erin", "Erin", "e/erin.png", 2, 500, 0, 0);
    table.view->SeatPlayer(2, "finn", "Finn", "", 2, 500, 0, 0);
    // Checked before the test steps a frame: the default has to be there as soon as SeatPlayer
    // returns, not once the load ends.
    EXPECT_EQ(pictures[0]->get_sprite().Get(), standIn.Get()) << "the default until the picture comes";
    EXPECT_EQ(pictures[1]->get_sprite().Get(), standIn.Get()) << "no path: the default";
    const bool loaded = gametest::WebFramesUntil(table.scope, [&] { return pictures[0]->get_sprite().Get() != standIn.Get(); });
    EXPECT_TRUE(loaded);
    if (loaded)
    {
        EXPECT_EQ(pictures[0]->get_sprite()->get_texture()->get_width(), 2);
    }
    EXPECT_EQ(service.RequestCount("/avatars/e/erin.png"), 1u);
    EXPECT_EQ(pictures[1]->get_sprite().Get(), standIn.Get());
    // The view's coroutines stop before the prefix and the services go back, so that no load still
    // under way carries on with the restored ones.
    table.view->StopAllCoroutines();
    Game::SessionManager::avatarImageBase = savedBase;
    SetWebConnectionFunctions(WebConnectionFunctions());
    SetWebRequestServices(savedWebServices);
}

// Sends each event through OnUiEvent and compares three things with its row: the overlay, the
// command and, where the row names one, a key among the parameters.
TEST(Table2View, UiEventsBecomeTheirRequests)
{
    struct Case
    {
        const char* event;
        std::function<ScriptRef<ScriptArray>()> args; // made once the table runs
        const char* command;                          // null: no request
        const char* key;     // a key the request carries
        bool loading;
    };
    auto none = [] { return ScriptRef<ScriptArray>(); };
    auto amount = [](double value) { return [value] { return Args(value); }; };
    auto text = [](const char* value) { return [value] { return Args(value); }; };
    // Call, raise and fold share one command, so the key tells them apart only in part: call and
    // raise are checked for the amount, fold for the action. Chat, amount and sticker are the
    // requests that leave the overlay hidden.
    const std::vector<Case> cases = {
        { lit::kEvtStandUp, none, lit::kCmdStandUp, nullptr, true },
        { lit::kEvtCall, none, lit::kCmdPlayerAction, lit::kKeyActionAmount, true },
        { lit::kEvtRaise, amount(400.0), lit::kCmdPlayerAction, lit::kKeyActionAmount, true },
        { lit::kEvtFold, none, lit::kCmdPlayerAction, lit::kKeyAction, true },
        { lit::kEvtChat, text("gg"), lit::kCmdChat, lit::kKeyChatText, false },
        { lit::kEvtAmount, amount(50.0), lit::kCmdAmountRequest, lit::kKeyChips, false },
        { lit::kEvtSticker, text("set_wave"), lit::kCmdSticker, lit::kKeySticker, false },
        { lit::kEvtBuyChips, amount(999.9), lit::kCmdBuyChips, lit::kKeyChips, true },
        { lit::kEvtTopUp, amount(3000.0), lit::kCmdBuyChips, lit::kKeyChips, true },
        { "table2.nothing", none, nullptr, nullptr, false },
    };
    // Every row gets a table of its own, since an overlay shown by one event would otherwise still
    // be up for the next.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.event);
        Table2 table;
        // Drops whatever setting up the table sent, so the count below covers this event alone.
        table.client->sent.clear();
        table.view->OnUiEvent(c.event, nullptr, c.args().Get());
        EXPECT_EQ(table.ui->IsLoadingShown(), c.loading);
        if (c.command == nullptr)
        {
            EXPECT_TRUE(table.client->sent.empty());
            continue;
        }
        // An assertion that ends the test, because the lines after it index the first request.
        ASSERT_EQ(table.client->sent.size(), 1u);
        EXPECT_EQ(table.client->sent[0]->Command, c.command);
        if (c.key != nullptr)
        {
            // Only the key's presence is checked here; rounding and values are left to the tests
            // below.
            EXPECT_TRUE(table.client->sent[0]->Parameters->ContainsKey(c.key));
        }
    }
}

// The seat request gives the view something to forget: after it the flag is set and the seat is 2,
// so the last two checks cannot pass on the initial values.
TEST(Table2View, TheSecondBuyInPathBuysTheAmountRoundedDownAndForgetsTheSeat)
{
    Table2 table;
    table.view->RequestSeatAt(2);
    table.client->sent.clear();
    table.view->OnUiEvent(lit::kEvtBuyChips, nullptr, Args(1999.9).Get());
    const auto buys = table.client->Of(lit::kCmdBuyChips);
    ASSERT_EQ(buys.size(), 1u);
    // 1999.9 gives 1999, where rounding to the nearest would give 2000.
    EXPECT_EQ(buys[0]->Parameters->GetInt(lit::kKeyChips), 1999);
    EXPECT_FALSE(table.view->seatRequestPending);
    EXPECT_EQ(table.view->pendingSeat, -1);
}

// Follows one seat from the tap to the sit-down request. The list of sent requests is not cleared
// in between, as Of picks them out by command.
TEST(Table2View, ATappedSeatAsksForItAndTheBuyInSitsThere)
{
    Table2 table;
    table.client->sent.clear();
    // The seat number travels in the sender's index, not in the arguments, which is why the event
    // goes out with a null array.
    Game::TableViews::IndexedPressElement* seat =
        table.scope.AddScript<Game::TableViews::IndexedPressElement>(Game::TableViews::IndexedPressElementClass());
    seat->index = 5;
    table.view->OnUiEvent(lit::kEvtSeat, seat, nullptr);
    EXPECT_EQ(table.client->Of(lit::kCmdSeatRequest).size(), 1u);
    EXPECT_EQ(table.view->pendingSeat, 5);
    // 1500.5 lies exactly between two whole numbers: ties to even give 1500, while rounding halves
    // up would give 1501.
    table.view->OnUiEvent(lit::kEvtBuyIn, nullptr, Args(1500.5).Get());
    const auto sits = table.client->Of(lit::kCmdSitDown);
    ASSERT_EQ(sits.size(), 1u);
    EXPECT_EQ(sits[0]->Parameters->GetInt(lit::kKeySeat), 5);
    EXPECT_EQ(sits[0]->Parameters->GetInt(lit::kKeyChips), 1500) << "ties to even";
}

// Covers both ways an argument can be unusable: a text where a number is due, and no array at all
// where a text is due. The text "12" looks like a number on purpose, since it must not be parsed.
TEST(Table2View, AnArgumentOfTheWrongKindRaisesTheCastErrorAndSendsNothing)
{
    struct Case
    {
        const char* event;
        bool text; // the argument given is a text, else none
    };
    for (const Case& c : { Case{ lit::kEvtRaise, true }, Case{ lit::kEvtChat, false }, Case{ lit::kEvtAmount, true } })
    {
        SCOPED_TRACE(c.event);
        Table2 table;
        table.client->sent.clear();
        ScriptRef<ScriptArray> args = c.text ? Args("12") : ScriptRef<ScriptArray>();
        // Stays empty when nothing is thrown, and then the search for "cast" fails the test.
        std::string raised;
        try
        {
            table.view->OnUiEvent(c.event, nullptr, args.Get());
        }
        catch (...)
        {
            // Read inside the handler, while the exception is still the current one.
            raised = Game::CurrentFailureMessage();
        }
        EXPECT_NE(raised.find("cast"), std::string::npos);
        // The error has to come before the request goes out; a request sent first would show up
        // here.
        EXPECT_TRUE(table.client->sent.empty());
    }
}
} // namespace table2viewtests

namespace table2viewtests
{
// The jackpot toggles' choice: none on sends it off with 0, otherwise the first one on names
// its jackpot amount; a toggle past the table state's amounts names 0.
TEST(Table2View, TheJackpotChoiceSendsTheFirstToggleOnsAmount)
{
    namespace api = OrvexEngine;
    // One choice of toggles with the flag and the amount the request should carry.
    struct Case
    {
        std::vector<int> on; // toggles switched on (0-based)
        bool enabled;
        int32_t amount;
    };
    // With toggles 1 and 2 on, the lower index wins and names 200, the second amount. Toggle 3 has
    // no entry among the three amounts, so the flag is still true but the amount is 0.
    const Case cases[] = { { {}, false, 0 }, { { 1, 2 }, true, 200 }, { { 3 }, true, 0 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.on.empty() ? -1 : c.on.front());
        tableviewstest::Table2Screen table(2, true);
        table.model->jackpotAmounts = { 100.0, 200.0, 300.0 };
        std::vector<ScriptRef<api::UI::Toggle>> toggles;
        for (int i = 0; i < 4; ++i)
            toggles.push_back(table.scope.MakeObject("Jackpot")->AddComponent<api::UI::Toggle>());
        table.screen->jackpotToggles = toggles;
        // The toggles not listed are left as created; the first row relies on them starting off.
        for (int i : c.on)
            toggles[size_t(i)]->set_isOn(true);
        table.client->sent.clear();
        table.view->OnUiEvent(lit::kEvtJackpot, nullptr, nullptr);
        // Switching the jackpot off is a request too, so one is expected even with no toggle on.
        ASSERT_EQ(table.client->sent.size(), 1u);
        const auto& parameters = table.client->sent[0]->Parameters;
        EXPECT_EQ(parameters->GetBool(lit::kKeyJackpotFlag), c.enabled);
        EXPECT_EQ(parameters->GetInt(lit::kKeyAmount), c.amount);
    }
}

// The same event is sent twice, because the button flips the panel's current state instead of
// carrying the wanted one.
TEST(Table2View, TheRaisePanelsButtonShowsAndHidesIt)
{
    tableviewstest::Table2Screen table(2, true);
    auto* raise = table.scope.AddScript<Game::TableViews::RaiseSliderPanel>(Game::TableViews::RaiseSliderPanelClass());
    table.screen->raisePanel = ScriptRef<Game::TableViews::RaiseSliderPanel>(raise);
    // Starts from a known hidden state, so the first press must show the panel.
    table.screen->ShowRaisePanel(false);
    table.view->OnUiEvent(lit::kEvtRaisePanel, nullptr, nullptr);
    EXPECT_TRUE(table.screen->IsRaisePanelShown());
    table.view->OnUiEvent(lit::kEvtRaisePanel, nullptr, nullptr);
    EXPECT_FALSE(table.screen->IsRaisePanelShown());
    table.client->sent.clear();
    table.view->OnUiEvent(lit::kEvtStickerPicker, nullptr, nullptr);
    table.view->OnUiEvent(lit::kEvtMenu, nullptr, nullptr);
    EXPECT_TRUE(table.client->sent.empty()) << "no picker and no menu: nothing";
}
} // namespace table2viewtests

namespace table2viewtests
{
using Game::TableViews::CardList;
using Game::TableViews::PlayingCard;
using Game::TableViews::PokerTableView;

// "Ah Td 5c" style (ranks 2-9, T J Q K A; suits c d h s), "-" for a slot without a card.
CardList Hand(const std::string& text)
{
    // A card's number is its position in the string plus 1: T is at position 9 and gives rank 10,
    // d is at position 1 and gives suit 2. An unknown character wraps round to 0, so a typing slip
    // yields an invalid card, not an error.
    static const std::string ranks = "A23456789TJQK"; // ace 1
    static const std::string suits = "cdhs";
    CardList cards;
    std::istringstream in(text);
    for (std::string token; in >> token;)
    {
        // The dash keeps its place in the list as an empty entry, so the ranking meets gaps
        // between cards as well as short lists.
        if (token == "-")
            cards.push_back(std::nullopt);
        else
            cards.push_back(PlayingCard{ uint8_t(suits.find(token[1]) + 1), int32_t(ranks.find(token[0]) + 1) });
    }
    return cards;
}

// The hand the seat's cards hold, ranked by the client: two hole cards, five, or seven with the
// board, the ace high and at the top of a straight flush; missing cards count for nothing.
TEST(Table2View, TheHandRankIsTheBestHandAmongTheCardsItSees)
{
    // A hand in the notation Hand reads, and the rank expected for it.
    struct Case
    {
        const char* cards;
        int32_t rank;
    };
    // Many rows hold two hands at once, and the higher must win. 5c 6c 7c 8c 2c 9d 9h has a pair,
    // a straight from 5 to 9 and five clubs, so it ranks 5. 9d to Ad holds a straight flush to the
    // king and one to the ace, so it ranks 9. In 8d 9d Td Jd Qd Kh the heart king lengthens only
    // the straight, so it stays at 8.
    const Case cases[] = {
        { "", -1 },
        { "- -", -1 },
        { "Ah Ks", 0 },
        { "5h 5s", 1 },
        { "5h - 5s", 1 },
        { "5h 5s 9c 9d Kh 2c 3d", 2 },
        { "9c 9d 9h Kh 2c", 3 },
        { "5c 6d 7h 8s 9c Kd Kh", 4 },
        { "2h 7h 9h Jh Kh Kc Kd", 5 },
        { "5c 6c 7c 8c 2c 9d 9h", 5 },
        { "9c 9d 9h Kh Kc 2c", 6 },
        { "9c 9d 9h 9s Kh Kc Kd", 7 },
        { "9d Td Jd Qd Kd Ad 2c", 9 },
        { "8d 9d Td Jd Qd Kh 2c", 8 },
        { "Td Jd Qd Kd Ad", 9 },
    };
    // The ranking makes card entries: script objects, in the table's runtime.
    Table2 table;
    // HandRankOf is static and works from the list alone, so one table serves all the rows.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.cards);
        EXPECT_EQ(PokerTableView::HandRankOf(Hand(c.cards)), c.rank);
    }
}
} // namespace table2viewtests
