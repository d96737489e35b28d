// Room controller 2 over the older client: the seats its size shows, the card faces by position,
// what its commands do to the seats, the local player, the bet panel, the reveal and the side
// bets; that a command naming a seat or list entry the room does not have ends with one error
// line; its upper-cased words with accented letters; the reveal's and the deal's lists read at
// their own steps; its timed sequences and its seat view's chips.
#include "Game/Rooms/Shared/RoomControllers.h"
#include "Game/Rooms/Room2/Testing/Room2Table.h"

#include "Game/Helpers/GameUtility.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Shared/ResourceUtil.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Game/Services/Localization.h"
#include "Game/Services/LocalizationTable.h"
#include "Game/Services/SessionManager.h"
#include "Runtime/Testing/LogCapture.h"
#include "ScriptApi/Animation/Animator.h"
#include "ServerClient/Legacy/LegacyServerClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace roomcontroller2tests
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace R2 = Game::Room2Literals;
using room2testing::Errors;
using room2testing::Room2Table;
using room2testing::SpriteName;

// The registry is asked again on each call, so a test that resets the table between cases does not
// keep a pointer to an earlier local player.
Game::LocalPlayerInfo* Local() { return Game::PlayerRegistry::GetInstance()->GetLocalPlayer(); }

// Works byte by byte, which is enough for words in plain ASCII. The test of accented words spells
// out its expected capitals instead, because a UTF-8 letter such as ó takes two bytes that
// std::toupper can't treat as one letter.
std::string Upper(std::string text)
{
    // The lambda takes unsigned char because std::toupper is undefined for a negative value, which
    // a plain char above 127 can be.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

// Compares red, green and blue within 1e-4 and leaves alpha out, so two colours that differ in
// opacity alone count as the same. The tolerance absorbs float rounding of values such as
// 0.92156863.
bool SameColour(api::Color a, api::Color b) { return std::abs(a.r - b.r) < 1e-4f && std::abs(a.g - b.g) < 1e-4f && std::abs(a.b - b.b) < 1e-4f; }
// A text's plate is its parent object, and the colour is read from the Image there. The text
// passed in must have a parent that carries an Image, since nothing on the way is checked for
// null.
api::Color PlateColour(const ScriptRef<ui::Text>& text) { return text->get_transform()->get_parent()->get_gameObject()->GetComponent<ui::Image>()->get_color(); }
// Reads the plate's own active flag, so the answer does not depend on whether an object higher up
// is hidden.
bool PlateShown(const ScriptRef<ui::Text>& text) { return text->get_transform()->get_parent()->get_gameObject()->get_activeSelf(); }

// A JSON list of four values.
std::string List(const std::string& a, const std::string& b, const std::string& c, const std::string& d) { return "[" + a + "," + b + "," + c + "," + d + "]"; }

TEST(RoomController2, TheRoomsSizeHidesTheSeatsItLacks)
{
    Room2Table t;
    struct Case
    {
        int32_t size;
        bool shown[4];
    };
    // Seat 3 is the banker's and shows at each size. A size of 2 adds seat 0, a size of 3 adds
    // seat 1 as well, and seat 2 appears at 4, so the seats in use are not simply the first ones
    // by index.
    const Case cases[] = { { 2, { true, false, false, true } }, { 3, { true, true, false, true } }, { 4, { true, true, true, true } } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        // Each seat is switched on first, so a seat found hidden afterwards was hidden by this
        // case's Start and not by the case before it.
        for (const auto& seat : t.seats)
            seat->get_gameObject()->SetActive(true);
        // TableSize is a static of the controller and has to be set before Start, which applies it
        // to the seats.
        Game::RoomController2::TableSize = c.size;
        t.room->Start();
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(t.seats[size_t(i)]->get_gameObject()->get_activeSelf(), c.shown[i]) << "seat " << i;
    }
}

TEST(RoomController2, ACardsFaceGoesToTheSlotOfItsPosition)
{
    Room2Table t;
    struct Case
    {
        int32_t card, seat, position;
        bool result;
        int32_t row, slot; // row 1 to 3; 0: no slot changes
        const char* face;
    };
    // Cards run in suits of thirteen: 25 is 13 * 1 + 12, the last heart, and 14 is 13 * 1 + 1, the
    // two of hearts. Card 52 lies past the deck and stands for the hidden face. Positions 0 to 4
    // fill the first row, 5 to 9 the second and 10 to 12 the third, so position 7 is slot 2 of row
    // 2.
    const Case cases[] = {
        { 52, 3, 7, false, 2, 2, R2::kHiddenFace }, // the banker's face-down card
        { 25, 0, 4, true, 1, 4, "King_Hearts" },
        { 13, 0, 5, true, 2, 0, "Ace_Hearts" },
        { 0, 1, 10, true, 3, 0, "Ace_Spades" },
        { 14, 1, 11, true, 3, 1, "Two_Hearts" },
        { 51, 2, 12, true, 3, 2, "King_Diamonds" },
        { 3, 0, 13, false, 0, 0, "" }, // the third row has no fourth slot
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.position);
        LogCapture logs;
        EXPECT_EQ(t.room->ShowCard(c.card, c.seat, c.position), c.result);
        EXPECT_EQ(Errors(logs), 0u);
        // With a position that has no slot there is nothing to look up, so the case ends after the
        // checks on the result and the log.
        if (c.row == 0)
            continue;
        const ScriptRef<Game::ArrangeSeatView>& seat = t.seats[size_t(c.seat)];
        const ScriptRef<api::GameObject>& row = c.row == 1 ? seat->rowCards1 : (c.row == 2 ? seat->rowCards2 : seat->rowCards3);
        EXPECT_EQ(SpriteName(Room2Table::SlotOf(row, c.slot)), c.face);
    }
    // The cases that fill a third row use seats 1 and 2. Seat 0's third row must therefore still
    // be empty, and a sprite found there could only come from position 13.
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(SpriteName(Room2Table::SlotOf(t.seats[0]->rowCards3, i)), "") << "position 13 changed no slot";
}

// A reply has to pass two filters, the data format and the exact command name. The cases vary one
// of them at a time around the same seat fields, and a reply that is filtered out is dropped
// silently, with no error line.
TEST(RoomController2, OnlyItsOwnJsonCommandsReachTheRoom)
{
    Room2Table t;
    struct Case
    {
        const char* name;
        std::string json;
        const char* format;
        bool seated;
    };
    // Seats are numbered from 1 in the commands and from 0 in the room, so "seat":3 is seats[2].
    const std::string seat = "\"seat\":3,\"amount\":10,\"name\":\"bob\"}";
    const Case cases[] = {
        { "the command", "{\"_cmd\":\"SeatTaken\"," + seat, LegacyLiterals::kJsonFormat, true },
        { "another format", "{\"_cmd\":\"SeatTaken\"," + seat, LegacyLiterals::kXmlFormat, false },
        { "another letter case", "{\"_cmd\":\"seatTaken\"," + seat, LegacyLiterals::kJsonFormat, false },
        { "no command", "{" + seat, LegacyLiterals::kJsonFormat, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The first case seats bob here. Without the reset his name would still be there in the
        // later cases, which expect an empty seat.
        t.seats[2]->ResetSeat();
        room3testing::Room3Table::Reset();
        LogCapture logs;
        t.Reply(c.json, c.format);
        EXPECT_EQ(t.seats[2]->playerName, c.seated ? "bob" : "");
        EXPECT_EQ(Errors(logs), 0u);
    }
}

// Each bad command must end in one error line and leave the room usable. The cases cover an index
// outside the four seats, a seat view that is gone, a list that is missing or too short, and a
// field of the wrong type.
TEST(RoomController2, ACommandOutsideTheRoomsSeatsOrListsEndsWithOneError)
{
    Room2Table t;
    t.Seat(0, "bob", 100.0);
    t.room->seatViews[2] = nullptr; // a destroyed seat view
    struct Case
    {
        const char* name;
        const char* command;
        std::string fields;
    };
    // One is taken off the seat in the command, so 5 becomes index 4, just past the end, 0 becomes
    // -1 and 2147483647 becomes 2147483646. For "BetPlaced" seat 2 is valid in itself, but it
    // reads index 1 of a list that holds one amount.
    const Case cases[] = {
        { "seat 5", "SeatTaken", "\"seat\":5,\"amount\":5,\"name\":\"x\"" },
        { "seat 0", "HandArranged", "\"seat\":0" },
        { "a negative seat", "SeatSettled", "\"seat\":-3" },
        { "a huge seat", "BankCollected", "\"seat\":2147483647,\"amount\":\"5\"" },
        { "a destroyed seat view", "HandArranged", "\"seat\":3" },
        { "bet amounts shorter than the seat", "BetPlaced", "\"seat\":2,\"amounts\":[1]" },
        { "a missing bet list", "BetPlaced", "\"seat\":1" },
        { "reset names shorter than the seats", "RoundReset", "\"names\":[\"bob\"],\"amounts\":[1,2,3,4]" },
        { "revealed rows missing", "HandsRevealed", "\"marks\":[\"x\"],\"flags\":[0],\"results\":[1],\"secondResults\":[0]" },
        { "an offer to seat 7", "SideBetOffered", "\"first\":1,\"second\":7,\"amount\":5" },
        { "a list where a number is expected", "SeatTaken", "\"seat\":[1],\"amount\":5,\"name\":\"x\"" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new capture per case keeps the count to this one command, so an error from an earlier
        // case can't make up for one that is absent here.
        LogCapture logs;
        t.Command(c.command, c.fields);
        EXPECT_EQ(Errors(logs), 1u);
    }
    LogCapture logs;
    // The format says JSON but the payload is a std::string, so the failure comes from the type of
    // the data, before any command name could be read.
    t.room->OnExtensionResponse(std::any(std::string("{}")), LegacyLiterals::kJsonFormat);
    EXPECT_EQ(Errors(logs), 1u) << "JSON-format data that is no JSON object";
    // The room keeps working after the failures.
    t.Command("RoundNumber", "\"round\":12,\"names\":[\"bob\",\"-\",\"\",\"null\"]");
    EXPECT_EQ(Room2Table::Shown(t.room->roundNumberText), std::string(R2::kRoundCaption) + "12");
    EXPECT_TRUE(t.seats[0]->inRound);
    EXPECT_FALSE(t.seats[1]->inRound) << "the first empty-seat placeholder";
    EXPECT_FALSE(t.seats[3]->inRound) << "the second empty-seat placeholder";
}

// Follows the money and the seat record through sitting, moving and leaving. Taking a seat deducts
// the buy-in from the local player's balance, and leaving credits the amount the seat's text shows
// at that moment, not the buy-in that was paid.
TEST(RoomController2, TheLocalPlayerPaysTheBuyInWhenSeatedAndGetsTheShownAmountBack)
{
    Room2Table t;
    Local()->SetAmount(1000.0);
    // The local player is ann, so the buy-in comes off her balance: 1000 - 300 = 700.
    t.Seat(1, "ann", 300.0);
    EXPECT_EQ(Local()->GetAmount(), 700.0);
    EXPECT_TRUE(Local()->seated);
    EXPECT_EQ(t.room->localSeat, 1);
    EXPECT_TRUE(Room2Table::Active(t.room->autoToggle));
    for (size_t i = 0; i < t.seats.size(); ++i)
        EXPECT_FALSE(t.seats[i]->emptySeatObject->get_activeSelf()) << "a seated player sees no free seat: " << i;

    // Another player sits and then moves: his first seat is freed.
    t.Seat(2, "bob", 500.0);
    // The same name at a new seat is a move. The old seat must be emptied and the registry must
    // hold bob under number 0 and nobody under number 2.
    t.Seat(0, "bob", 500.0);
    EXPECT_EQ(t.seats[2]->playerName, "");
    EXPECT_EQ(t.seats[0]->playerName, "bob");
    // His one record follows him: a second record of his name was refused, and the first kept
    // him at the seat he left.
    Game::PlayerRegistry* registry = Game::PlayerRegistry::GetInstance();
    // An assertion rather than an expectation, because the next check dereferences the record.
    ASSERT_NE(registry->FindPlayerByName("bob"), nullptr);
    EXPECT_EQ(registry->FindPlayerByName("bob")->GetNumber(), 0);
    EXPECT_EQ(registry->FindPlayerByNumber(2), nullptr);

    struct Case
    {
        const char* shown;
        double balance;
    };
    // The balance is 700 before leaving, so a seat showing 250 gives 700 + 250 = 950 and a seat
    // showing 0 leaves it at 700.
    for (const Case& c : { Case{ "250", 950.0 }, Case{ "0", 700.0 } })
    {
        SCOPED_TRACE(c.shown);
        Local()->SetAmount(700.0);
        t.Seat(1, "ann", 300.0);
        // Seating has just taken 300 off, leaving 400. The balance is put back to 700 so that the
        // expected sums depend on the refund alone.
        Local()->SetAmount(700.0);
        // The shown text is overwritten after seating, which makes it differ from the buy-in of
        // 300 and shows that the refund is read from the text.
        t.seats[1]->amountText->set_text(scriptapitest::Text(c.shown).Get());
        t.Command("SeatLeft", "\"seat\":2");
        EXPECT_EQ(Local()->GetAmount(), c.balance);
        EXPECT_FALSE(Local()->seated);
        EXPECT_EQ(t.room->localSeat, -1);
        EXPECT_FALSE(Room2Table::Active(t.room->autoToggle));
        EXPECT_TRUE(t.seats[1]->emptySeatObject->get_activeSelf());
        EXPECT_EQ(t.seats[0]->playerName, "bob") << "a seat another player holds stays";
    }
    LogCapture logs;
    t.Command("SeatLeft", "\"seat\":4");
    EXPECT_EQ(Errors(logs), 0u) << "a seat nobody holds";
}

// Three conditions must hold together for the panel to open: the local player has a seat, that
// seat is not the banker's, and the player's second option is set. Each closed case breaks one of
// them.
TEST(RoomController2, TheBetPanelOpensOnlyForASeatedBettorAwayFromTheBanker)
{
    Room2Table t;
    struct Case
    {
        const char* name;
        int32_t seat; // -1: standing
        bool mayBet;
        bool opens;
    };
    const Case cases[] = {
        { "seated at seat 0", 0, true, true },
        { "seated at the banker seat", 3, true, false },
        { "seated without the round's bet", 1, false, false },
        { "standing", -1, true, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        room3testing::Room3Table::Reset();
        t.room->localSeat = -1;
        if (c.seat >= 0)
            t.Seat(c.seat, "ann", 100.0);
        Local()->SetOption2(c.mayBet);
        // The capture starts after the seating, because taking a seat also makes the UI manager
        // log the line about the absent panel and would add to the count.
        LogCapture logs;
        // With zero seconds the countdown is over at once, so its text is already hidden when the
        // command returns.
        t.Command("BetTimerStarted", "\"seconds\":0");
        EXPECT_FALSE(t.room->betTimerText->get_gameObject()->get_activeSelf());
        // The test layout has no bet panel, so a request for it shows up as one "no panel" line
        // from the manager. That line stands in for the panel opening.
        EXPECT_EQ(logs.Count(GameLiterals::UIFramework::kManagerNoPanel) == 1u, c.opens) << "the bet panel was asked for";
        // Frees the seat for the next case. For the standing player this names seat 0, which the
        // room lacks, and the error it logs is not counted here.
        t.Command("SeatLeft", "\"seat\":" + std::to_string(c.seat + 1));
    }
}

// A row with a hand code takes 1.5 s to show and an empty row takes no time, so the waits grow by
// 1.5 with each filled row. The amount, its plate and the outcome word appear after the last row.
TEST(RoomController2, ARevealShowsTheRowsOneByOneThenTheAmountAndTheOutcome)
{
    Room2Table t;
    struct Case
    {
        const char* name;
        std::string rows; // the first seat's three codes
        int32_t flag;
        double result;
        const char* key;
        api::Color word;
        api::Color plate;
        double wait; // until the amount shows
    };
    const std::string straight = std::string("\"") + R2::kHandCodes[4] + "\"";
    // The flag -1 gives the draw word even with a negative result, while the plate goes by the
    // sign of the amount: -5 is red, and 0 counts as green. The waits are 1.6, 3.1 and 4.6 for
    // one, two and three filled rows, and 0 when there are none.
    const Case cases[] = {
        { "empty rows", "\"\",\"\",\"\"", 0, 40.0, R2::kWinKey, { 1.0f, 0.92156863f, 0.015686275f, 1.0f }, { 0, 1, 0, 1 }, 0.0 },
        { "a draw lost", straight + ",\"\",\"\"", -1, -5.0, R2::kThirdOutcomeKey, { 0.9411765f, 0.5490196f, 0, 1 }, { 1, 0, 0, 1 }, 1.6 },
        { "a win of 0", "\"\"," + straight + "," + straight, 0, 0.0, R2::kWinKey, { 1.0f, 0.92156863f, 0.015686275f, 1.0f }, { 0, 1, 0, 1 }, 3.1 },
        { "a loss", straight + "," + straight + "," + straight, 2, -3.0, R2::kLoseKey, { 1, 0, 0, 1 }, { 1, 0, 0, 1 }, 4.6 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Game::ArrangeSeatView& seat = *t.seats[0];
        // The case before leaves the word and the amount on show. They are hidden again so that
        // seeing them later proves that this reveal switched them on.
        seat.statusText->get_gameObject()->SetActive(false);
        seat.resultText->get_transform()->get_parent()->get_gameObject()->SetActive(false);
        seat.resultText->set_text(scriptapitest::Text("").Get());
        LogCapture logs;
        // The three codes are split at the first and the last comma. For three empty codes the
        // commas sit at 2 and 5, so the middle part is two characters from 3, the empty string in
        // its quotes. A hand code that held a comma would break the split.
        t.Command("HandsRevealed", "\"marks\":[\"x\"],\"flags\":[" + std::to_string(c.flag) + "],\"results\":[" + Game::GameUtility::FormatNumber(c.result) +
                                       "],\"secondResults\":[0],\"rows1\":[" + c.rows.substr(0, c.rows.find(',')) + "],\"rows2\":[" +
                                       c.rows.substr(c.rows.find(',') + 1, c.rows.rfind(',') - c.rows.find(',') - 1) + "],\"rows3\":[" +
                                       c.rows.substr(c.rows.rfind(',') + 1) + "]");
        // With no filled row the reveal finishes inside the command, so there is no moment at
        // which the word is still hidden.
        if (c.wait > 0.0)
        {
            EXPECT_FALSE(seat.statusText->get_gameObject()->get_activeSelf()) << "the rows come first";
        }
        t.Run(c.wait + 0.1);
        EXPECT_TRUE(seat.statusText->get_gameObject()->get_activeSelf());
        EXPECT_EQ(Room2Table::Shown(seat.statusText), Upper(Game::Localization::Get(c.key)));
        EXPECT_TRUE(SameColour(seat.statusText->get_color(), c.word));
        EXPECT_TRUE(PlateShown(seat.resultText));
        EXPECT_TRUE(SameColour(PlateColour(seat.resultText), c.plate));
        EXPECT_EQ(Room2Table::Shown(seat.resultText), Game::GameUtility::FormatNumber(c.result));
        EXPECT_EQ(Errors(logs), 0u);
    }
    // A straight's row is magenta; a code outside the eleven leaves its label empty and its image's colour.
    Game::ArrangeSeatView& seat = *t.seats[0];
    // The last case above revealed a straight in the third row, and its colour is still on the
    // plate.
    EXPECT_TRUE(SameColour(PlateColour(seat.rowLabel3), { 1, 0, 1, 1 }));
    // The plate gets a colour that no outcome here uses, so finding it unchanged after the unknown
    // code shows that the reveal did not paint it.
    seat.rowLabel1->get_transform()->get_parent()->get_gameObject()->GetComponent<ui::Image>()->set_color({ 0.2f, 0.3f, 0.4f, 1.0f });
    t.Command("HandsRevealed", "\"marks\":[\"x\"],\"flags\":[0],\"results\":[1],\"secondResults\":[0],\"rows1\":[\"nothing\"],\"rows2\":[\"\"],\"rows3\":[\"\"]");
    EXPECT_EQ(Room2Table::Shown(seat.rowLabel1), "");
    EXPECT_TRUE(SameColour(PlateColour(seat.rowLabel1), { 0.2f, 0.3f, 0.4f, 1.0f }));
    EXPECT_TRUE(PlateShown(seat.rowLabel1));
}

// The words the room upper-cases are localised: an accented letter is upper-cased like the others.
TEST(RoomController2, TheOutcomeAndArrangedWordsUpperCaseTheirAccentedLetters)
{
    Room2Table t; // its scope gives the table and the language back
    auto texts = std::make_shared<Game::LocalizationTable>();
    // Each line holds the key and then one word per language. With the key as column 0, language 3
    // reads the third word, and the other columns hold English words, so a wrong column shows up
    // in the comparison.
    texts->LoadText("room2_win,Win,Win,Vitória,Win,Win,Win,Win,Win\n"
                    "room2_lose,Lose,Lose,Derrota única,Lose,Lose,Lose,Lose,Lose\n"
                    "room2_draw,Draw,Draw,Empate à vista,Draw,Draw,Draw,Draw,Draw\n"
                    "room2_arranged,Arranged,Arranged,Mão organizada,Arranged,Arranged,Arranged,Arranged,Arranged\n");
    Game::Localization::CurrentTable = texts;
    Game::Localization::CurrentLanguage = 3; // Portuguese (Brazil)
    struct Case
    {
        const char* name;
        int32_t flag;
        const char* result;
        const char* word;
    };
    const Case cases[] = {
        { "a win", 0, "40", "VITÓRIA" },
        { "a loss", 2, "-3", "DERROTA ÚNICA" },
        { "a draw", -1, "5", "EMPATE À VISTA" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture logs;
        // The rows are all empty, so the word is set during the command and can be read without
        // running the clock.
        t.Command("HandsRevealed", std::string("\"marks\":[\"x\"],\"flags\":[") + std::to_string(c.flag) + "],\"results\":[" + c.result +
                                       "],\"secondResults\":[0],\"rows1\":[\"\"],\"rows2\":[\"\"],\"rows3\":[\"\"]");
        EXPECT_EQ(Room2Table::Shown(t.seats[0]->statusText), c.word);
        EXPECT_EQ(Errors(logs), 0u);
    }
    t.Command("HandArranged", "\"seat\":2");
    EXPECT_EQ(Room2Table::Shown(t.seats[1]->statusText), "MÃO ORGANIZADA");
}

// Each seat's reveal reads its amounts once its rows are up: a list too short for a seat ends
// that seat's reveal with its rows shown, and the seats before it reveal in full.
TEST(RoomController2, AListTooShortForASeatEndsItsRevealAfterItsRows)
{
    Room2Table t;
    const std::string straight = std::string("\"") + R2::kHandCodes[4] + "\"";
    struct Case
    {
        const char* name;
        const char* flags;
        const char* results;
        const char* secondResults;
    };
    // In each case one list has a single entry and the others have two. Seat 0 finds all its
    // values at index 0, and seat 1 fails at index 1 of the short list.
    const Case cases[] = {
        { "amounts", "[0,0]", "[7]", "[0,0]" },
        { "second amounts", "[0,0]", "[7,8]", "[0]" },
        { "flags", "[0]", "[7,8]", "[0,0]" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left on show: the word, the first row and the amount of
        // each seat.
        for (const auto& seat : t.seats)
        {
            seat->statusText->get_gameObject()->SetActive(false);
            seat->rowLabel1->get_transform()->get_parent()->get_gameObject()->SetActive(false);
            seat->resultText->get_transform()->get_parent()->get_gameObject()->SetActive(false);
        }
        LogCapture logs;
        t.Command("HandsRevealed", std::string("\"marks\":[\"x\",\"x\"],\"flags\":") + c.flags + ",\"results\":" + c.results +
                                       ",\"secondResults\":" + c.secondResults + ",\"rows1\":[" + straight + "," + straight +
                                       "],\"rows2\":[\"\",\"\"],\"rows3\":[\"\",\"\"]");
        EXPECT_EQ(Errors(logs), 0u) << "nothing is read past the rows yet";
        for (int32_t s = 0; s < 2; ++s)
        {
            EXPECT_TRUE(PlateShown(t.seats[size_t(s)]->rowLabel1)) << "seat " << s;
            EXPECT_EQ(Room2Table::Shown(t.seats[size_t(s)]->rowLabel1), Game::RoomController2::GetHandCategoryName(R2::kHandCodes[4])) << "seat " << s;
            EXPECT_TRUE(SameColour(PlateColour(t.seats[size_t(s)]->rowLabel1), { 1, 0, 1, 1 })) << "seat " << s;
        }
        // One filled row takes 1.5 s, so 1.6 s carries both seats past their rows to the point
        // where the amounts are read.
        t.Run(1.6);
        EXPECT_EQ(Errors(logs), 1u) << "the second seat's index error";
        EXPECT_TRUE(t.seats[0]->statusText->get_gameObject()->get_activeSelf());
        EXPECT_EQ(Room2Table::Shown(t.seats[0]->resultText), "7");
        EXPECT_FALSE(t.seats[1]->statusText->get_gameObject()->get_activeSelf());
        EXPECT_FALSE(PlateShown(t.seats[1]->resultText));
        EXPECT_TRUE(PlateShown(t.seats[1]->rowLabel1)) << "the rows stay up";
    }
}

// The local hand is read at the local seat 2.5 s after the deal: a seat the player moved to
// meanwhile is the one shown, and a card list too short for it ends the deal then, not the command.
TEST(RoomController2, TheDealtHandIsTheLocalSeatsWhenTheWaitEnds)
{
    Room2Table t;
    struct Case
    {
        const char* name;
        int32_t listLength;
        bool shown;
    };
    // The player moves to seat 2 during the wait. Lists of four have an entry for that seat, while
    // lists of two end at index 1.
    const Case cases[] = { { "full lists", 4, true }, { "lists too short for the new seat", 2, false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        room3testing::Room3Table::Reset();
        // The panel is hidden and its hand emptied, since the first case leaves both filled and
        // the second expects to find neither.
        t.room->arrangePanel->get_gameObject()->SetActive(false);
        t.room->arrangePanel->handValues.clear();
        t.Seat(1, "ann", 100.0);
        t.Command("RoundNumber", "\"round\":1,\"names\":[\"\",\"ann\",\"\",\"\"]");
        std::string cards;
        // Builds the lists cards0 to cards12 with card 13 * s + k for seat s, so each seat is
        // dealt one whole suit. Seat 1 would get 13 to 25 and seat 2 gets 26 to 38, which tells
        // from the panel's values which seat was read.
        for (int32_t k = 0; k < 13; ++k)
        {
            cards += (k == 0 ? "" : ",") + std::string("\"cards") + std::to_string(k) + "\":[";
            for (int32_t s = 0; s < c.listLength; ++s)
                cards += (s == 0 ? "" : ",") + std::to_string(13 * s + k);
            cards += "]";
        }
        LogCapture logs;
        t.Command("InitialDeal", cards);
        EXPECT_EQ(Errors(logs), 0u) << "the command reads no card";
        t.Run(1.0);
        // The move comes 1.0 s into the wait, and the 1.6 s that follow bring the total to 2.6 s,
        // just past the 2.5 s at which the hand is read.
        t.Seat(2, "ann", 100.0);
        ASSERT_EQ(t.room->localSeat, 2);
        t.Run(1.6);
        EXPECT_EQ(Room2Table::Active(t.room->arrangePanel), c.shown);
        // The test layout has no bet panel (panel 10): the seat taken asks the manager to close it.
        EXPECT_EQ(Errors(logs) - logs.Count(GameLiterals::UIFramework::kManagerNoPanel), c.shown ? 0u : 1u);
        if (c.shown)
        {
            EXPECT_EQ(t.room->arrangePanel->handValues, (std::vector<int32_t>{ 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38 }));
        }
        else
        {
            EXPECT_TRUE(t.room->arrangePanel->handValues.empty());
        }
        t.Command("SeatLeft", "\"seat\":3");
    }
}

// Card 52 marks a hand that is not known. ShowCard would draw the hidden face for it, so the
// reveal has to skip such entries and leave those slots as they were.
TEST(RoomController2, TheRevealNeverShowsTheEmptyCard)
{
    Room2Table t;
    std::string cards;
    for (int32_t c = 0; c < 13; ++c)
        cards += (c == 0 ? "" : ",") + std::string("\"cards") + std::to_string(c) + "\":" + List(std::to_string(c), "52", "52", "52");
    // The panel is opened and the timer text filled beforehand, so that the command has something
    // to close and to clear.
    t.room->arrangePanel->get_gameObject()->SetActive(true);
    t.room->betTimerText->set_text(scriptapitest::Text("9").Get());
    LogCapture logs;
    t.Command("ActionsClosed", cards);
    EXPECT_EQ(Errors(logs), 0u);
    EXPECT_FALSE(t.room->arrangePanel->get_gameObject()->get_activeSelf());
    EXPECT_EQ(Room2Table::Shown(t.room->betTimerText), "");
    EXPECT_EQ(SpriteName(Room2Table::SlotOf(t.seats[0]->rowCards1, 0)), "Ace_Spades");
    EXPECT_EQ(SpriteName(Room2Table::SlotOf(t.seats[0]->rowCards3, 2)), "King_Spades");
    for (int32_t s = 1; s < 4; ++s)
        EXPECT_EQ(SpriteName(Room2Table::SlotOf(t.seats[size_t(s)]->rowCards1, 0)), "") << "seat " << s << " shows no card 52";
}

// The two sides of an offer are handled apart: a seat with no free slot keeps what it has, and the
// other seat still takes the pair. The acceptance later finds its seat by the pair number stored
// in the slot.
TEST(RoomController2, AnOfferToASeatWhoseSideBetsAreBusyStillPairsTheOtherSeat)
{
    Room2Table t;
    for (int32_t s = 0; s < 3; ++s)
        t.seats[size_t(s)]->inRound = true;
    // The names are set on the labels alone, not through a seating command, so the "cy" stored as
    // the opponent's name comes from the label.
    t.seats[0]->nameText->set_text(scriptapitest::Text("bob").Get());
    t.seats[1]->nameText->set_text(scriptapitest::Text("cy").Get());
    t.seats[1]->sideBetSlot1->get_gameObject()->SetActive(true);
    t.seats[1]->sideBetSlot2->get_gameObject()->SetActive(true);
    // The values 9 and 8 differ from the pair number 3, so an overwritten slot would be noticed.
    t.seats[1]->sideBetSlot1->Choice = 9;
    t.seats[1]->sideBetSlot2->Choice = 8;
    t.Command("SideBetOffered", "\"first\":1,\"second\":2,\"amount\":50");
    // Seats 1 and 2 make pair 3. The slot and its offer carry the same number, and the acceptance
    // below names it again.
    EXPECT_EQ(t.seats[0]->sideBetSlot1->Choice, 3);
    EXPECT_EQ(t.seats[0]->sideBetSlot1->OtherName, "cy");
    EXPECT_EQ(t.seats[0]->sideBetOffer1->PairId, 3);
    EXPECT_EQ(t.seats[1]->sideBetSlot1->Choice, 9) << "a busy seat's side bets stay";
    EXPECT_EQ(t.seats[1]->sideBetSlot2->Choice, 8);

    // The server's acceptance shows the side bet on the seat that holds the pair.
    t.Command("SideBetAccepted", "\"pair\":3,\"amount\":50");
    EXPECT_TRUE(Room2Table::Active(t.seats[0]->sideBetSlot1));
    EXPECT_EQ(Room2Table::Shown(t.seats[0]->sideBetSlot1->OtherNameText), "cy");
    EXPECT_EQ(Room2Table::Shown(t.seats[0]->sideBetSlot1->AmountText), "50");
    EXPECT_FALSE(t.seats[0]->sideBetSlot1->PendingA->get_activeSelf());
    EXPECT_TRUE(t.seats[0]->sideBetArea->get_activeSelf());
}

// Each collection adds to a running total and starts its own timer. The first timer to end moves
// the whole total to the banker's amount and sets it to 0, so the second one has nothing left to
// add.
TEST(RoomController2, TheBankersCollectionsAddToItsAmountOnce)
{
    Room2Table t;
    t.seats[3]->amountText->set_text(scriptapitest::Text("1000").Get());
    t.Command("BankCollected", "\"seat\":1,\"amount\":\"200\"");
    t.Command("BankCollected", "\"seat\":2,\"amount\":\"300.5\"");
    EXPECT_EQ(t.room->dealerRoundTotal, 500.5);
    EXPECT_TRUE(t.seats[3]->statusText->get_gameObject()->get_activeSelf());
    t.Run(5.0);
    // 200 + 300.5 = 500.5 collected, and 1000 + 500.5 = 1500.5. Adding the total at both timers
    // would give 2001.
    EXPECT_EQ(Room2Table::Shown(t.seats[3]->amountText), Game::GameUtility::FormatNumber(1500.5)) << "the first timer adds the total, the second 0";
    EXPECT_EQ(t.room->dealerRoundTotal, 0.0);
    EXPECT_FALSE(t.seats[3]->statusText->get_gameObject()->get_activeSelf());
}

TEST(RoomController2, AWinOfZeroHidesTheBetYetCountsTheAmount)
{
    Room2Table t;
    Game::ArrangeSeatView& seat = *t.seats[1];
    seat.betObject->SetActive(true);
    t.Child("Chip", seat.chipContainer.Get());
    seat.amountText->set_text(scriptapitest::Text("100").Get());
    // The win is 0 and the seat's new amount is 400. The bet is hidden and its text set to zero
    // within the call, while the chips go and the amount climbs from 100 to 400 as the clock runs.
    t.room->ShowSeatWin(1, 0.0, 400.0);
    EXPECT_FALSE(seat.betObject->get_activeSelf());
    EXPECT_EQ(Room2Table::BetShown(seat.betObject), R2::kZeroText);
    t.Run(2.0);
    EXPECT_EQ(seat.chipContainer->get_transform()->get_childCount(), 0);
    EXPECT_EQ(Room2Table::Shown(seat.amountText), "400");
}

TEST(RoomController2, TheResultHistoryKeepsTheFiveNewestSnapshots)
{
    Room2Table t;
    std::vector<ScriptRef<api::Texture2D>> made;
    for (int32_t i = 0; i < 6; ++i)
    {
        made.push_back(api::Texture2D::New(1, 1, api::RGBA32, false));
        t.room->KeepSnapshot(made.back().Get());
    }
    // A null snapshot is ignored. If it were stored, it would sit at the front and push out the
    // oldest picture that should stay.
    t.room->KeepSnapshot(nullptr);
    ASSERT_EQ(t.room->resultSnapshots.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(t.room->resultSnapshots[i].Get(), made[5 - i].Get()) << "newest first";
    // The check waits for a frame because the engine object is released with the frame. The
    // reference still held in the vector does not keep it alive.
    t.scope.Frame(0.02);
    EXPECT_FALSE(Game::IsAlive(made[0].Get())) << "the dropped snapshot is freed";
}

// The animator-hide timer keeps the animator's object up for its delay on the game's clock,
// then fires the hide trigger and takes the object away; the room's other objects stay.
TEST(RoomController2, TheAnimatorHideTimerTakesTheAnimationAwayAfterItsDelay)
{
    Room2Table t;
    ScriptRef<api::GameObject> shown = t.scope.MakeObject("SeatAnimation");
    ScriptRef<api::Animator> animator = shown->AddComponent<api::Animator>();
    LogCapture logs;
    t.room->StartAnimatorHide(animator, 0.75f);
    t.Run(0.6);
    EXPECT_TRUE(shown->get_activeSelf()) << "still inside its delay";
    // Together with the first run this makes 0.9 s, past the delay of 0.75 s.
    t.Run(0.3);
    EXPECT_FALSE(shown->get_activeSelf()) << "hidden once the delay has passed";
    EXPECT_TRUE(t.room->get_gameObject()->get_activeSelf());
    EXPECT_EQ(Errors(logs), 0u);
}

TEST(RoomController2, TheTableResetClearsTheRoundStateTheCardCacheAndTheSeatsRoundFlags)
{
    Room2Table t;
    t.room->roundActive = true;
    t.room->roundState = 2;
    t.room->snapshotTaken = true;
    t.room->cardCache[7] = room2testing::NamedSprite("seven");
    for (const auto& seat : t.seats)
    {
        seat->roundFlagA = true;
        seat->roundFlagB = true;
    }
    // The reset is a coroutine, so it is started on the room and given a frame before its results
    // are read.
    t.room->StartCoroutine(t.room->ResetTable());
    t.scope.Frame(0.02);
    EXPECT_FALSE(t.room->roundActive);
    EXPECT_EQ(t.room->roundState, -1);
    EXPECT_FALSE(t.room->snapshotTaken);
    EXPECT_TRUE(t.room->cardCache.empty());
    for (size_t i = 0; i < t.seats.size(); ++i)
    {
        EXPECT_FALSE(t.seats[i]->roundFlagA) << "seat " << i;
        EXPECT_FALSE(t.seats[i]->roundFlagB) << "seat " << i;
    }

    // The state is made dirty once more, since the first half ran the coroutine directly and this
    // half has to show that the command clears it too.
    t.room->roundState = 4;
    t.Command("RoundReset", "\"names\":[\"\",\"\",\"\",\"\"],\"amounts\":[0,0,0,0]");
    EXPECT_EQ(t.room->roundState, -1) << "a new round starts from no state";
}

// The round-reset command clears the last round off the table before it lays out the new one:
// a seat no registered player holds is emptied though it still shows a name, a registered
// player's seat keeps its player with its round flags cleared, and the card cache empties.
TEST(RoomController2, TheRoundResetClearsTheLastRoundBeforeItLaysOutTheNext)
{
    Room2Table t;
    t.Seat(0, "bob", 500);
    t.Seat(2, "ghost", 300);
    // Taking the record out of the registry leaves the seat view untouched. The seat now shows a
    // player whom no record backs, which is what the reset has to notice.
    Game::PlayerRegistry::GetInstance()->RemovePlayer("ghost"); // the seat still shows the name
    t.seats[0]->roundFlagA = true;
    t.seats[0]->roundFlagB = true;
    t.room->cardCache[7] = room2testing::NamedSprite("seven");
    t.room->roundActive = true;
    // The amount of 450 differs from the 500 bob sat down with, so the text shows whether the new
    // round was laid out after the clearing. If the order were turned round, the clearing could
    // wipe what the layout had just written.
    t.Command("RoundReset", "\"names\":[\"bob\",\"\",\"\",\"\"],\"amounts\":[450,0,0,0]");

    EXPECT_EQ(Room2Table::Shown(t.seats[2]->nameText), "") << "the seat nobody registered holds is emptied";
    EXPECT_EQ(t.seats[2]->playerName, "");
    EXPECT_TRUE(Room2Table::Active(t.seats[2]->emptySeatObject));
    EXPECT_FALSE(Room2Table::Active(t.seats[2]->occupiedObject));
    EXPECT_EQ(Room2Table::Shown(t.seats[0]->nameText), "bob");
    EXPECT_EQ(Room2Table::Shown(t.seats[0]->amountText), Game::GameUtility::FormatNumber(450)) << "the new round's amount stays";
    EXPECT_TRUE(t.seats[0]->inRound);
    EXPECT_FALSE(t.seats[0]->roundFlagA);
    EXPECT_FALSE(t.seats[0]->roundFlagB);
    EXPECT_TRUE(t.room->cardCache.empty());
    EXPECT_FALSE(t.room->roundActive);
}

// Covers two chip effects. In a throw from the banker the chips fly off and are removed on
// arrival, while a chip tween leaves its chips in the container as a pile whose size depends on n.
TEST(ArrangeSeatView, ChipsFlyOnlyFromAnActiveSeatAndTheBankerThrowsFive)
{
    Room2Table t;
    t.seats[1]->StartMoveFrom(10.0f, 10.0f, 0.0f);
    t.Run(0.3);
    EXPECT_EQ(t.seats[1]->chipContainer->get_transform()->get_childCount(), 0) << "only the banker seat throws";
    t.seats[3]->StartMoveFrom(10.0f, 10.0f, 0.0f);
    // After 0.3 s the five chips have been launched and are still in flight. A further second
    // brings them to their target, and the extra frame lets their removal take effect.
    t.Run(0.3);
    EXPECT_EQ(t.seats[3]->chipContainer->get_transform()->get_childCount(), 5);
    t.Run(1.0);
    t.scope.Frame(0.02);
    EXPECT_EQ(t.seats[3]->chipContainer->get_transform()->get_childCount(), 0) << "thrown chips go on arrival";

    struct Case
    {
        int32_t n;
        int32_t chips;
    };
    for (const Case& c : { Case{ 0, 3 }, Case{ 1, 5 } })
    {
        SCOPED_TRACE(c.n);
        // Chips from the earlier case would be counted with the new ones, so the container is
        // emptied and a frame passes before the next tween.
        Game::ResourceUtil::DestroyChildren(t.seats[0]->chipContainer.Get());
        t.scope.Frame(0.02);
        t.seats[0]->StartChipTween(c.n, 0.0f, 0.0f, 0.0f);
        t.Run(1.0);
        ScriptRef<api::Transform> pile = t.seats[0]->chipContainer->get_transform();
        ASSERT_EQ(pile->get_childCount(), c.chips);
        // The children are in launch order, and each rests 6 higher than the one before: 6, 12 and
        // 18 for the three chips of n = 0, and up to 30 for the five of n = 1.
        for (int32_t k = 0; k < c.chips; ++k)
            EXPECT_NEAR(pile->GetChild(k)->get_localPosition().y, 6.0f * float(k + 1), 1e-3f) << "chip " << k << " rises 6 per chip launched before it";
    }
    t.seats[2]->get_gameObject()->SetActive(false);
    // On an active seat n = 1 gives five chips, so an empty container here comes from the seat
    // being inactive.
    t.seats[2]->StartChipTween(1, 0.0f, 0.0f, 0.0f);
    t.Run(0.5);
    EXPECT_EQ(t.seats[2]->chipContainer->get_transform()->get_childCount(), 0) << "an inactive seat starts nothing";
}

// The reset must manage without an avatar on the seat and log nothing. The second half sends two
// messages while the bubble is up and checks that the hiding goes by the later one.
TEST(ArrangeSeatView, ResetWithoutAnAvatarClearsTheSeatAndTheBubbleShowsTheNewestMessage)
{
    Room2Table t;
    Game::ArrangeSeatView& seat = *t.seats[0];
    seat.playerName = "bob";
    seat.nameText->set_text(scriptapitest::Text("bob").Get());
    seat.occupiedObject->SetActive(true);
    seat.emptySeatObject->SetActive(false);
    LogCapture logs;
    seat.ResetSeat();
    EXPECT_EQ(Errors(logs), 0u);
    EXPECT_EQ(seat.playerName, "");
    EXPECT_EQ(Room2Table::Shown(seat.nameText), "");
    EXPECT_TRUE(seat.emptySeatObject->get_activeSelf());
    EXPECT_FALSE(seat.occupiedObject->get_activeSelf());

    seat.ShowChatBubble("hi");
    t.Run(3.0);
    seat.ShowChatBubble("again");
    // The check falls 7 s after the first message and 4 s after the second, so a hide still tied
    // to the first message must not close the bubble. The last check comes 8 s after the second
    // message.
    t.Run(4.0);
    EXPECT_TRUE(seat.bubble->get_gameObject()->get_activeSelf()) << "5 s after the second message it is still shown";
    EXPECT_EQ(Room2Table::Shown(seat.bubbleText), "again");
    t.Run(4.0);
    EXPECT_FALSE(seat.bubble->get_gameObject()->get_activeSelf());
    EXPECT_EQ(Room2Table::Shown(seat.bubbleText), "");
}
} // namespace roomcontroller2tests

namespace roomcontroller2tests
{
// RestoreSeats rebuilds the table from the registry when the room is entered. A player whose
// number matches a seat is shown there, one with a number outside the room is passed over without
// an error, and the local player's number is set to -1 so that a seat has to be chosen again.
TEST(RoomController2, EnteringTheRoomSeatsTheRegisteredPlayers)
{
    Room2Table t;
    auto bob = std::make_shared<Game::PlayerInfo>("bob");
    // Numbers in the registry count from 0, unlike the seats in the commands, so number 2 is
    // seats[2].
    bob->SetNumber(2);
    bob->SetAmount2(700.0);
    Game::PlayerRegistry::GetInstance()->AddPlayer(bob);
    auto far = std::make_shared<Game::PlayerInfo>("far");
    far->SetNumber(9); // a seat the room does not have
    Game::PlayerRegistry::GetInstance()->AddPlayer(far);
    Local()->SetNumber(1);
    Local()->SetAmount(1234.0);
    Game::NetworkEvents* events = Game::NetworkEvents::GetInstance();
    // The events object is shared beyond this test, so its caption and settings are kept and put
    // back. The checks in between are expectations and not assertions, so a failed one does not
    // skip the restoring.
    const std::string caption = events->RoomCaption;
    events->RoomCaption = "Card room 2";
    auto settings = std::make_shared<Game::RoomSettings>();
    // The settings get a name unlike the caption, so the title shows which of the two was used.
    settings->Name = "settings name";
    const auto earlier = events->Settings;
    events->Settings = settings;
    LogCapture logs;
    t.room->RestoreSeats();
    EXPECT_EQ(Room2Table::Shown(t.room->roomNameText), "Card room 2") << "the title is the room's caption";
    events->RoomCaption = caption;
    events->Settings = earlier;
    EXPECT_EQ(Errors(logs), 0u);
    EXPECT_EQ(t.seats[2]->playerName, "bob");
    EXPECT_EQ(Room2Table::Shown(t.seats[2]->amountText), "700");
    EXPECT_TRUE(t.seats[2]->occupiedObject->get_activeSelf());
    EXPECT_FALSE(t.seats[2]->emptySeatObject->get_activeSelf());
    EXPECT_EQ(Local()->GetNumber(), -1) << "the local player takes a seat anew";
    EXPECT_EQ(Room2Table::Shown(t.room->seatInfoText), Game::GameUtility::FormatNumber(1234.0));
    EXPECT_EQ(Room2Table::Shown(t.room->playerNameText), "ann");
}
} // namespace roomcontroller2tests

namespace roomcontroller2tests
{
// Start must subscribe once however often it runs, and OnDestroy must take the handlers off again.
// A second handler would make the room act twice on each reply or chat message.
TEST(RoomController2, OpeningAndLeavingTheRoomTwiceLeavesOneHandlerOfEachKind)
{
    Room2Table t;
    LegacyEventHandlers& handlers = Game::SessionManager::GetInstance()->GetClient().Handlers();
    // Unsubscribing first gives counts without this room's handlers. They are compared as
    // differences, so handlers that belong to others do not matter.
    t.room->OnDestroy(); // the table's own start subscribed the room
    const size_t replies = handlers.ExtensionResponse().Count();
    const size_t chats = handlers.RoomMessage().Count();
    // The second pass shows that a room which was torn down can subscribe again, with no handler
    // left over from the first.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        t.room->Start();
        // Calling Start twice in a row is deliberate: the counts below must still be one above the
        // base, not two.
        t.room->Start();
        EXPECT_EQ(handlers.ExtensionResponse().Count(), replies + 1);
        EXPECT_EQ(handlers.RoomMessage().Count(), chats + 1);
        t.room->OnDestroy();
        EXPECT_EQ(handlers.ExtensionResponse().Count(), replies);
        EXPECT_EQ(handlers.RoomMessage().Count(), chats);
    }
}
} // namespace roomcontroller2tests
