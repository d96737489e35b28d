// The three-card table's reply dispatch: a scripted hand from the table state to the winner
// through the network view's replies, and bad replies failing with the runtime's errors.
#include "Game/Tables/ThreeCardScreen/AltTableNetView.h"

#include "Game/Literals/TableScreenLiterals.h"
#include "Game/Literals/ThreeCardTableLiterals.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Services/Localization.h"
#include "Game/Tables/FirstScreen/TableView.h"
#include "Game/Tables/ThreeCardScreen/Testing/AltTableScreenTestSupport.h"
#include "Game/Tables/Shared/Testing/HeaderBalanceProbe.h"
#include "ServerClient/Data/TypedArray.h"
#include "ServerClient/Data/TypedObject.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

namespace alttablerepliestests
{
namespace api = OrvexEngine;
using altscreentest::AltScreen;
namespace lit = GameLiterals::ThreeCardTable;

TypedObjectRef Reply(int32_t status, TypedObjectRef data = nullptr)
{
    TypedObjectRef reply = TypedObject::NewInstance();
    reply->PutInt(lit::kKeyStatus, status);
    if (data)
        reply->PutObject(lit::kKeyData, data);
    return reply;
}

TypedObjectRef Data(const std::function<void(TypedObject&)>& fill)
{
    TypedObjectRef data = TypedObject::NewInstance();
    fill(*data);
    return data;
}

TypedObjectRef Player(int32_t seat, const char* name, int32_t chips)
{
    return Data([&](TypedObject& p) {
        p.PutInt(lit::kKeySeat, seat);
        p.PutText(lit::kKeyUserName, std::string(name));
        p.PutInt(lit::kKeyState, 2);
        p.PutInt(lit::kKeyChips, chips);
    });
}

TypedArrayRef List(std::vector<TypedObjectRef> items)
{
    TypedArrayRef list = TypedArray::NewInstance();
    for (const TypedObjectRef& item : items)
        list->AddObject(item);
    return list;
}

// A player's entry with the cards the state gives the seat in a hand under way (0 a back).
TypedObjectRef WithCards(TypedObjectRef player, std::vector<int32_t> codes)
{
    player->PutIntArray(lit::kKeyCards, std::move(codes));
    return player;
}

// The table-state reply of a table of that many seats (buy-ins 100 to 1,000, turns of 10 s)
// with the players given, as the server sends it when the screen opens; more adds to its data.
void TableState(AltScreen& s, int32_t seats, const std::vector<TypedObjectRef>& players, const std::function<void(TypedObject&)>& more = nullptr)
{
    s.net->OnExtensionReply(lit::kCmdTableState, Reply(0, Data([&](TypedObject& d) {
                                                           d.PutInt(lit::kKeySeatCount, seats);
                                                           d.PutInt(lit::kKeyMinBuyIn, 100);
                                                           d.PutInt(lit::kKeyMaxBuyIn, 1000);
                                                           d.PutInt(lit::kKeyTurnSeconds, 10);
                                                           d.PutArray(lit::kKeyPlayers, List(players));
                                                           if (more)
                                                               more(d);
                                                       })));
}

// The three-seat table with "dana" (300) at seat 1 and "erin" (800) at seat 3.
void SeatDanaAndErin(AltScreen& s) { TableState(s, 3, { Player(1, "dana", 300), Player(3, "erin", 800) }); }

TEST(AltTableReplies, AScriptedHandSeatsThePlayerDealsThreeCardsAndPaysTheWinnerWhoseWinGoesWithTheNextDeal)
{
    AltScreen s(3);
    Game::AltTableNetView& net = *s.net;
    TableState(s, 3, { Player(3, "erin", 800) });
    EXPECT_EQ(s.model->maxBuyIn, 1000.0);
    EXPECT_EQ(s.model->seats[2]->name.value_or(""), "erin");
    EXPECT_TRUE(s.view->emptySeatButtons[0]->get_gameObject()->get_activeSelf());
    s.Notify(lit::kEvtSeatChosen, nullptr, s.view->emptySeatButtons[0].Get());
    {
        // The balance is the server's figure for the account: the header follows it too.
        tabletest::HeaderBalanceProbe header(s.scope);
        net.OnExtensionReply(lit::kCmdGetBalance, Reply(0, Data([](TypedObject& d) { d.PutInt(lit::kKeyBalance, 5000); })));
        EXPECT_EQ(s.model->balance, 5000.0);
        EXPECT_EQ(header.Shown(), header.LineFor(5000.0));
    }
    net.OnExtensionReply(lit::kCmdSitDown, Reply(0, Player(1, "dana", 300)));
    EXPECT_TRUE(s.model->HasMySeat());
    EXPECT_FALSE(s.view->emptySeatButtons[1]->get_gameObject()->get_activeSelf()) << "no empty seat offered once seated";
    net.OnExtensionReply(lit::kCmdHandStart, Reply(0, Data([](TypedObject& d) {
                                                      d.PutInt(lit::kKeyDealerSeat, 3);
                                                      d.PutInt(lit::kKeyHandNumber, 7);
                                                  })));
    EXPECT_EQ(gametest::Utf8(s.view->numberLabel->get_text().Get()), std::string(lit::kNumberPrefix) + "7") << "the hand being dealt is named";
    net.OnExtensionReply(lit::kCmdMyCards, Reply(0, Data([](TypedObject& d) {
                                                     d.PutInt(lit::kKeySeat, 1);
                                                     d.PutIntArray(lit::kKeyCards, std::vector<int32_t>{ 100007, 200003 });
                                                 })));
    s.Frames(1.0);
    ASSERT_TRUE(s.controller->dealDone);
    EXPECT_FALSE(s.Seat(1)->cardSlots[0]->IsFaceDown());
    EXPECT_TRUE(s.Seat(3)->cardSlots[1]->get_gameObject()->get_activeSelf()) << "the other seat's backs";
    net.OnExtensionReply(lit::kCmdThirdCard, Reply(0, Data([](TypedObject& d) {
                                                       d.PutInt(lit::kKeySeat, 1);
                                                       d.PutIntArray(lit::kKeyCards, std::vector<int32_t>{ 100007, 200003, 300013 });
                                                   })));
    s.Frames(0.5);
    EXPECT_FALSE(s.Seat(1)->cardSlots[2]->IsFaceDown());
    EXPECT_EQ(s.model->seats[0]->Cards().size(), 3u) << "the two hole cards, then the third of the third-card reply (its first two are those again)";
    net.OnExtensionReply(lit::kCmdPlayerAction, Reply(0, Data([](TypedObject& d) {
                                                          d.PutInt(lit::kKeyType, 10);
                                                          d.PutInt(lit::kKeySeat, 3);
                                                          d.PutInt(lit::kKeyAmount, 50);
                                                      })));
    EXPECT_EQ(s.model->seats[2]->chips, 750.0);
    EXPECT_EQ(s.model->outstandingBet, 50.0);
    net.OnExtensionReply(lit::kCmdCollectBets, Reply(0, Data([](TypedObject& d) { d.PutIntArray(lit::kKeyPots, std::vector<int32_t>{ 50 }); })));
    EXPECT_EQ(s.model->GetPot(1), 50.0);
    // The felt's figure under its caption counts up to the pot and keeps it beside the win.
    const auto potFigure = [&] { return gametest::Utf8(s.view->countingAmountLabel->get_text().Get()); };
    s.Frames(0.5);
    EXPECT_EQ(potFigure(), Game::FormatTableAmount(50.0)) << "the pot gathered";
    net.OnExtensionReply(lit::kCmdWinners, Reply(0, Data([](TypedObject& d) {
                                                     d.PutArray(GameLiterals::TableScreen::kTextWinners, List({ Data([](TypedObject& w) {
                                                                    w.PutInt(lit::kKeyPot, 1);
                                                                    w.PutInt(lit::kKeySeat, 1);
                                                                    w.PutInt(lit::kKeyTaken, 50);
                                                                    w.PutInt(lit::kKeyWinAmount, 50);
                                                                }) }));
                                                 })));
    EXPECT_EQ(s.model->seats[0]->chips, 350.0);
    EXPECT_EQ(s.view->GetPotNode(1)->amount, 0.0) << "the pot's stack keeps what the winner did not take";
    EXPECT_TRUE(s.Seat(1)->winNode->get_gameObject()->get_activeInHierarchy()) << "the winner's win text";
    s.Frames(0.5);
    EXPECT_EQ(potFigure(), Game::FormatTableAmount(50.0)) << "the pot the winner was paid";
    // Nothing the bets and the pot flew with is left lying on the felt once they have landed.
    s.Frames(2.0);
    const auto lying = [](Game::ChipStack* stack) {
        int32_t shown = 0;
        for (int32_t i = 0; i < stack->container->get_childCount(); ++i)
            shown += stack->container->GetChild(i)->get_gameObject()->get_activeSelf() ? 1 : 0;
        return shown;
    };
    EXPECT_EQ(lying(s.Seat(3)->GetBetChips()), 0) << "the bet's pieces flown to the pot";
    EXPECT_EQ(lying(s.view->GetPotNode(1)), 0) << "the pot's pieces flown to the winner";
    // The win text is this hand's: the next hand's deal takes it down.
    net.OnExtensionReply(lit::kCmdHandStart, Reply(0, Data([](TypedObject& d) {
                                                      d.PutInt(lit::kKeyDealerSeat, 1);
                                                      d.PutInt(lit::kKeyHandNumber, 8);
                                                  })));
    EXPECT_FALSE(s.Seat(1)->winNode->get_gameObject()->get_activeInHierarchy())
        << "hand 7's win text still shows at hand 8: " << gametest::Utf8(s.Seat(1)->winLabel->get_text().Get());
    // At once: counted down, the figure passed through amounts hand 8 never had.
    EXPECT_EQ(potFigure(), Game::FormatTableAmount(0.0)) << "hand 7's pot at hand 8";
}

TEST(AltTableReplies, BadRepliesFailWithTheRuntimesErrorsAndRefusalsShowTheMessage)
{
    struct Case
    {
        const char* name;
        const char* command;
        TypedObjectRef reply;
        const char* failure; // the exception class; empty for none
    };
    const Case cases[] = {
        { "no reply", lit::kCmdTableState, nullptr, "NullReferenceException" },
        { "no data", lit::kCmdTicker, Reply(0), "NullReferenceException" },
        { "a seat outside the table", lit::kCmdPlayerAction, Reply(0, Data([](TypedObject& d) { d.PutInt(lit::kKeySeat, 9); })), "IndexOutOfRangeException" },
        { "no card list", lit::kCmdMyCards, Reply(0, Data([](TypedObject& d) { d.PutInt(lit::kKeySeat, 1); })), "NullReferenceException" },
        { "a refused seat", lit::kCmdSitDown, Reply(501), "" },
        { "an unknown command", "threecard.nothing", Reply(0), "" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AltScreen s(3);
        s.controller->sitPending = true;
        const std::string failure = altscreentest::FailureOf([&] { s.net->OnExtensionReply(c.command, c.reply); });
        EXPECT_EQ(failure.substr(0, failure.find(':')), c.failure) << failure;
    }
    AltScreen s(3);
    s.controller->sitPending = true;
    s.net->OnExtensionReply(lit::kCmdSitDown, Reply(501));
    EXPECT_FALSE(s.controller->sitPending) << "a refused seat can be chosen again";
}
// Bets are gathered from every seat view of the table; a seat view or bet pile the scene lacks is
// the null-reference error, before or after the seats with bets, and the collect reply that
// gathers them fails with it (the reply's handler stops there).
TEST(AltTableReplies, CollectingBetsPastAMissingSeatViewOrPileIsTheNullReferenceError)
{
    struct Case
    {
        const char* name;
        size_t missing; // the seat view (index) taken from the table
        bool pileOnly;  // only its bet pile goes
    };
    const Case cases[] = {
        { "the first seat view", 0, false },
        { "the last seat view", 2, false },
        { "the last seat's bet pile", 2, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AltScreen s;
        s.Seat(2)->GetBetChips()->SetAmount(true, 50.0);
        if (c.pileOnly)
            s.view->seatViews[c.missing]->betChips = nullptr;
        else
        {
            std::vector<ScriptRef<Game::AltSeatView>> seatViews;
            for (size_t i = 0; i < 3; ++i)
                seatViews.push_back(i == c.missing ? ScriptRef<Game::AltSeatView>() : s.view->seatViews[i]);
            s.view->seatViews = seatViews;
        }
        EXPECT_EQ(altscreentest::FailureOf([&] { s.controller->CollectBets(1); }).rfind("NullReferenceException", 0), 0u);
        s.Seat(2)->GetBetChips()->SetAmount(true, 50.0);
        const TypedObjectRef collect = Reply(0, Data([](TypedObject& d) { d.PutIntArray(lit::kKeyPots, std::vector<int32_t>{ 50 }); }));
        EXPECT_EQ(altscreentest::FailureOf([&] { s.net->OnExtensionReply(lit::kCmdCollectBets, collect); }).rfind("NullReferenceException", 0), 0u);
    }
}

TypedObjectRef Action(int32_t type, int32_t seat, int32_t amount)
{
    return Reply(0, Data([&](TypedObject& d) {
        d.PutInt(lit::kKeyType, type);
        d.PutInt(lit::kKeySeat, seat);
        d.PutInt(lit::kKeyAmount, amount);
    }));
}

// The third card's round deals to the seats the hand was dealt to and that still play it: not
// to a seat taken during the hand, nor to one that folded; a seat still in gets its back. The
// player's own fold then takes his cards; the meter keeps his hand until the next hand's reset.
TEST(AltTableReplies, TheThirdCardGoesToTheSeatsStillInTheHandOnly)
{
    AltScreen s(4);
    Game::AltTableNetView& net = *s.net;
    TableState(s, 4, { Player(1, "dana", 300), Player(3, "erin", 800), Player(4, "gus", 800) });
    net.OnExtensionReply(lit::kCmdHandStart, Reply(0, Data([](TypedObject& d) { d.PutInt(lit::kKeyDealerSeat, 3); })));
    net.OnExtensionReply(lit::kCmdMyCards, Reply(0, Data([](TypedObject& d) {
                                                     d.PutInt(lit::kKeySeat, 1);
                                                     d.PutIntArray(lit::kKeyCards, std::vector<int32_t>{ 100007, 200003 });
                                                 })));
    s.Frames(1.0);
    ASSERT_TRUE(s.controller->dealDone);
    ASSERT_FALSE(gametest::Utf8(s.view->handStrength->nameLabel->get_text().Get()).empty()) << "the meter names the own two cards";
    net.OnExtensionReply(lit::kCmdSitDown, Reply(0, Player(2, "fay", 500)));
    net.OnExtensionReply(lit::kCmdPlayerAction, Action(12, 4, 0));
    s.Frames(1.0);
    net.OnExtensionReply(lit::kCmdThirdCard, Reply(0, Data([](TypedObject& d) {
                                                       d.PutInt(lit::kKeySeat, 1);
                                                       d.PutIntArray(lit::kKeyCards, std::vector<int32_t>{ 100007, 200003, 300013 });
                                                   })));
    s.Frames(1.0);
    EXPECT_FALSE(s.Seat(1)->cardSlots[2]->IsFaceDown()) << "the own third card";
    EXPECT_TRUE(s.Seat(3)->cardSlots[2]->get_gameObject()->get_activeSelf()) << "a back for the seat still in";
    for (int32_t seat : { 2, 4 })
        for (int32_t slot = 0; slot < 3; ++slot)
            EXPECT_FALSE(s.Seat(seat)->cardSlots[size_t(slot)]->get_gameObject()->get_activeSelf()) << "seat " << seat << " slot " << slot;
    // The player's own fold takes his cards from the seat; the meter is cleared by the next
    // hand's reset, not by the fold.
    const std::string named = gametest::Utf8(s.view->handStrength->nameLabel->get_text().Get());
    net.OnExtensionReply(lit::kCmdPlayerAction, Action(12, 1, 0));
    s.Frames(1.0);
    EXPECT_FALSE(s.Seat(1)->cardSlots[0]->get_gameObject()->get_activeSelf()) << "the folded cards";
    EXPECT_EQ(gametest::Utf8(s.view->handStrength->nameLabel->get_text().Get()), named) << "the meter after the fold";
}

// A player who comes in during a hand reads it from the table's state: the hand's number above
// the table and the seats in it holding their cards (the others' face down, his own face up when
// he plays it); a seat out of the hand shows none, and the hand's third card then reaches the
// seats in it.
TEST(AltTableReplies, AStateDuringAHandNamesItAndShowsTheCardsOfTheSeatsInIt)
{
    auto shows = [](Game::AltSeatView* seat, size_t slot) { return seat->cardSlots[slot]->get_gameObject()->get_activeSelf(); };
    struct Case
    {
        const char* name;
        std::vector<int32_t> ownCodes; // seat 1's cards as the state gives them
        bool ownFaceUp;
    };
    const Case cases[] = {
        { "watching", { 0, 0 }, false },
        { "playing the hand", { 100007, 200003 }, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AltScreen s(4);
        TableState(s, 4, { WithCards(Player(1, "dana", 300), c.ownCodes), WithCards(Player(3, "erin", 800), { 0, 0 }), Player(4, "gus", 800) },
                   [](TypedObject& d) { d.PutInt(lit::kKeyHandNumber, 12); });
        EXPECT_EQ(gametest::Utf8(s.view->numberLabel->get_text().Get()), std::string(lit::kNumberPrefix) + "12") << "the hand under way is named";
        for (int32_t seat : { 1, 3 })
            for (size_t slot : { size_t(0), size_t(1) })
            {
                EXPECT_TRUE(shows(s.Seat(seat), slot)) << "seat " << seat << " slot " << slot;
                EXPECT_EQ(s.Seat(seat)->cardSlots[slot]->IsFaceDown(), seat == 3 || !c.ownFaceUp) << "seat " << seat << " slot " << slot;
            }
        for (int32_t seat : { 2, 4 })
            EXPECT_FALSE(shows(s.Seat(seat), 0)) << "seat " << seat << " is out of the hand";
        EXPECT_FALSE(shows(s.Seat(3), 2)) << "no third card yet";
        s.net->OnExtensionReply(lit::kCmdThirdCard, Reply(0, Data([](TypedObject& d) {
                                                         d.PutInt(lit::kKeySeat, 3);
                                                         d.PutIntArray(lit::kKeyCards, std::vector<int32_t>{});
                                                     })));
        s.Frames(1.0);
        EXPECT_TRUE(shows(s.Seat(3), 2)) << "the third card's back for a seat in the hand";
        EXPECT_FALSE(shows(s.Seat(4), 2)) << "none for a seat out of it";
    }
}

TEST(AltTableReplies, EverySeatKeepsItsNameBesideItsLastWordAndTheWinnersClearTheWords)
{
    struct Case
    {
        const char* name;
        int32_t winnerAction; // seat 1's last action: 11 all in, 9 a raise
        int32_t otherAction;  // seat 3's: 8 a call, 12 a fold
        bool collect;         // a collect-bets reply before the winners
    };
    const Case cases[] = {
        { "an all-in seat wins the showdown", 11, 8, true },
        { "a raise ends the hand by a fold", 9, 12, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AltScreen s(3);
        Game::AltTableNetView& net = *s.net;
        SeatDanaAndErin(s);
        net.OnExtensionReply(lit::kCmdPlayerAction, Action(c.winnerAction, 1, 300));
        net.OnExtensionReply(lit::kCmdPlayerAction, Action(c.otherAction, 3, c.otherAction == 12 ? 0 : 300));
        ASSERT_TRUE(s.Seat(1)->actionLabelNode->get_gameObject()->get_activeInHierarchy()) << "the seat's last word";
        ASSERT_TRUE(s.Seat(1)->nameLabel->get_gameObject()->get_activeInHierarchy()) << "the name beside the word";
        ASSERT_EQ(gametest::Utf8(s.Seat(1)->nameLabel->get_text().Get()), "dana");
        if (c.collect)
            net.OnExtensionReply(lit::kCmdCollectBets, Reply(0, Data([](TypedObject& d) { d.PutIntArray(lit::kKeyPots, std::vector<int32_t>{ 600 }); })));
        net.OnExtensionReply(lit::kCmdWinners, Reply(0, Data([](TypedObject& d) {
                                                         d.PutArray(GameLiterals::TableScreen::kTextWinners, List({ Data([](TypedObject& w) {
                                                                        w.PutInt(lit::kKeyPot, 1);
                                                                        w.PutInt(lit::kKeySeat, 1);
                                                                        w.PutInt(lit::kKeyTaken, 600);
                                                                        w.PutInt(lit::kKeyWinAmount, 600);
                                                                    }) }));
                                                     })));
        EXPECT_TRUE(s.Seat(1)->winNode->get_gameObject()->get_activeInHierarchy()) << "the winner's win text";
        for (int32_t seat : { 1, 3 })
        {
            SCOPED_TRACE(seat);
            EXPECT_TRUE(s.Seat(seat)->nameLabel->get_gameObject()->get_activeInHierarchy()) << "the name shows with the winners";
            EXPECT_EQ(gametest::Utf8(s.Seat(seat)->nameLabel->get_text().Get()), seat == 1 ? "dana" : "erin");
            EXPECT_FALSE(s.Seat(seat)->actionLabelNode->get_gameObject()->get_activeInHierarchy()) << "the hand's word is gone";
        }
    }
}
// A hand won by folds has no collect and no shown hand: the bets still before the seats go to the
// winner with the main pot, and no later pot keeps a figure.
TEST(AltTableReplies, AHandWonByFoldsGathersEveryBetAndEmptiesTheLaterPots)
{
    AltScreen s(3);
    Game::AltTableNetView& net = *s.net;
    SeatDanaAndErin(s);
    net.OnExtensionReply(lit::kCmdCollectBets, Reply(0, Data([](TypedObject& d) { d.PutIntArray(lit::kKeyPots, std::vector<int32_t>{ 40, 20 }); })));
    net.OnExtensionReply(lit::kCmdPlayerAction, Action(10, 3, 100));
    net.OnExtensionReply(lit::kCmdPlayerAction, Action(9, 1, 250));
    net.OnExtensionReply(lit::kCmdPlayerAction, Action(12, 3, 0));
    ASSERT_EQ(s.Seat(3)->GetBetChips()->amount, 100.0) << "the folded seat's bet lies before it";
    net.OnExtensionReply(lit::kCmdWinners, Reply(0, Data([](TypedObject& d) {
                                                     d.PutArray(GameLiterals::TableScreen::kTextWinners, List({ Data([](TypedObject& w) {
                                                                    w.PutInt(lit::kKeyPot, 1);
                                                                    w.PutInt(lit::kKeySeat, 1);
                                                                    w.PutInt(lit::kKeyTaken, 410);
                                                                    w.PutInt(lit::kKeyWinAmount, 410);
                                                                }) }));
                                                 })));
    for (int32_t seat : { 1, 3 })
    {
        SCOPED_TRACE(seat);
        EXPECT_EQ(s.Seat(seat)->GetBetChips()->amount, 0.0) << "the bet went to the winner";
    }
    EXPECT_EQ(s.view->GetPotNode(1)->amount, 0.0);
    EXPECT_EQ(s.view->GetPotNode(2)->amount, 0.0) << "the second pot went with the main one";
    EXPECT_EQ(s.model->seats[0]->chips, 50.0 + 410.0);
    EXPECT_TRUE(s.Seat(1)->winNode->get_gameObject()->get_activeInHierarchy()) << "the winner's win text";
}
// The table's state with "dana" (the player) at seat 1 and "erin" at seat 3.
TypedObjectRef Pots(std::vector<int32_t> pots)
{
    return Reply(0, Data([&](TypedObject& d) { d.PutIntArray(lit::kKeyPots, pots); }));
}

std::string TextOf(api::Component* node)
{
    return gametest::Utf8(node->get_transform()->GetChild(0)->GetComponent<api::UI::Text>()->get_text().Get());
}

// The collect reply lists every pot, main pot first: each pot, in the model and on its pile,
// keeps its own amount (the side pots did not overwrite the main pot's).
TEST(AltTableReplies, TheCollectGivesEveryPotItsOwnAmount)
{
    struct Case
    {
        const char* name;
        std::vector<int32_t> pots;
    };
    const Case cases[] = {
        { "the main pot alone", { 50 } },
        { "a side pot", { 100, 40 } },
        { "two side pots", { 300, 120, 20 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AltScreen s(3);
        SeatDanaAndErin(s);
        s.net->OnExtensionReply(lit::kCmdCollectBets, Pots(c.pots));
        ASSERT_EQ(s.model->pots.size(), c.pots.size());
        for (size_t i = 0; i < c.pots.size(); ++i)
        {
            SCOPED_TRACE(i + 1);
            EXPECT_EQ(s.model->GetPot(int32_t(i) + 1), double(c.pots[i]));
            EXPECT_EQ(s.view->GetPotNode(int32_t(i) + 1)->amount, double(c.pots[i]));
        }
    }
}

// The felt's figure under "Pot" counts every ante and bet as the seats place them, goes on with
// the gathered pot, keeps what the hand was played for beside the winners and empties when the
// next hand starts.
TEST(AltTableReplies, ThePotFigureCountsTheAntesAndBetsAsTheyArePlaced)
{
    const auto winners = [](int32_t taken) {
        return Reply(0, Data([=](TypedObject& d) {
            d.PutArray(GameLiterals::TableScreen::kTextWinners, List({ Data([=](TypedObject& w) {
                           w.PutInt(lit::kKeyPot, 1);
                           w.PutInt(lit::kKeySeat, 1);
                           w.PutInt(lit::kKeyTaken, taken);
                           w.PutInt(lit::kKeyWinAmount, taken);
                       }) }));
        }));
    };
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, TypedObjectRef>> replies;
        double pot;
    };
    const Case cases[] = {
        { "the antes", { { lit::kCmdPlayerAction, Action(6, 1, 10) }, { lit::kCmdPlayerAction, Action(6, 3, 10) } }, 20.0 },
        { "a bet and a call over the gathered antes",
          { { lit::kCmdCollectBets, Pots({ 20 }) }, { lit::kCmdPlayerAction, Action(10, 1, 40) }, { lit::kCmdPlayerAction, Action(8, 3, 40) } },
          100.0 },
        { "the winners paid", { { lit::kCmdCollectBets, Pots({ 20 }) }, { lit::kCmdWinners, winners(20) } }, 20.0 },
        { "the next hand", { { lit::kCmdCollectBets, Pots({ 20 }) }, { lit::kCmdWinners, winners(20) }, { lit::kCmdHandStart, Reply(0, Data([](TypedObject&) {})) } }, 0.0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AltScreen s(3);
        SeatDanaAndErin(s);
        for (const auto& [command, reply] : c.replies)
            s.net->OnExtensionReply(command, reply);
        s.Frames(1.0);
        EXPECT_EQ(gametest::Utf8(s.view->countingAmountLabel->get_text().Get()), Game::FormatTableAmount(c.pot));
    }
}

// The turn's options carry the amount the player owes: the caption over the action bar names it
// while the turn lasts, and goes once the player has acted or the next hand starts.
TEST(AltTableReplies, TheOptionsNameTheAmountToCallUntilThePlayerActs)
{
    struct Case
    {
        const char* name;
        int32_t type;
        int32_t toCall;
        TypedObjectRef after; // the reply that ends the turn
        const char* afterCommand;
    };
    const Case cases[] = {
        { "a call, then the player's call", 9, 40, Action(8, 1, 40), lit::kCmdPlayerAction },
        { "a call, then the next hand", 8, 120, Reply(0, Data([](TypedObject& d) { d.PutInt(lit::kKeyDealerSeat, 1); })), lit::kCmdHandStart },
        { "nothing to call", 10, 0, Action(7, 1, 0), lit::kCmdPlayerAction },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AltScreen s(3);
        SeatDanaAndErin(s);
        const auto caption = [&] { return gametest::Utf8(s.view->callAmountLabel->get_text().Get()); };
        s.net->OnExtensionReply(lit::kCmdActionOptions, Reply(0, Data([&](TypedObject& d) {
                                                               d.PutInt(lit::kKeyType, c.type);
                                                               d.PutInt(lit::kKeyStack, 300);
                                                               d.PutInt(lit::kKeyToCall, c.toCall);
                                                               d.PutInt(lit::kKeyRaiseMin, 80);
                                                               d.PutInt(lit::kKeyRaiseMax, 300);
                                                           })));
        const std::string owed = c.toCall > 0 ? Game::FormatComposite(lit::kCallAmountFormat, { Game::Localization::Get(lit::kLocCallAmount), Game::FormatTableAmount(c.toCall) })
                                              : std::string();
        EXPECT_EQ(caption(), owed);
        EXPECT_EQ(s.model->callAmount, double(c.toCall));
        s.net->OnExtensionReply(c.afterCommand, c.after);
        EXPECT_EQ(caption(), "") << "the turn is over";
    }
}

// The reveal names every shown hand under its seat and the winners name the winning hand on the
// felt; both go as the next hand starts.
TEST(AltTableReplies, TheShownHandsAreNamedUnderTheirSeatsAndTheWinningHandOnTheFelt)
{
    AltScreen s(3);
    SeatDanaAndErin(s);
    const std::vector<int32_t> dana{ 100007, 200003, 300013 }; // 7 3 K: twenty, ten points
    const std::vector<int32_t> erin{ 100002, 200005, 400009 }; // 2 5 9: six points
    const auto hand = [](int32_t seat, const std::vector<int32_t>& cards) {
        return Data([&](TypedObject& h) {
            h.PutInt(lit::kKeySeat, seat);
            h.PutIntArray(lit::kKeyCards, cards);
        });
    };
    // The seats' cards turn over as the table's do, edge-on and back.
    for (int32_t seat : { 1, 3 })
        for (const ScriptRef<Game::CardView>& slot : s.Seat(seat)->GetCardSlots())
            slot->get_gameObject()->AddComponent<Game::CardFlip>();
    s.net->OnExtensionReply(lit::kCmdRevealCards, Reply(0, Data([&](TypedObject& d) { d.PutArray(lit::kKeyHands, List({ hand(1, dana), hand(3, erin) })); })));
    const std::string tenPoints = Game::Localization::Get(lit::kLocHandTenPoints);
    const std::string sixPoints = Game::Localization::Get(lit::kLocHandPoints) + lit::kTextSeparator + "6";
    // A hand is named once its seat's cards lie face up: the reveal turns them seat after seat, and
    // named with the reply, a hand stood beside cards still face down or edge-on.
    for (int step = 0; step < 60; ++step)
    {
        for (int32_t seat : { 1, 3 })
        {
            if (!s.Seat(seat)->statusNode->get_gameObject()->get_activeSelf())
                continue;
            SCOPED_TRACE("seat " + std::to_string(seat) + " named at step " + std::to_string(step));
            for (const ScriptRef<Game::CardView>& slot : s.Seat(seat)->GetCardSlots())
            {
                EXPECT_TRUE(slot->get_gameObject()->get_activeSelf()) << "a card not shown";
                EXPECT_FALSE(slot->IsFaceDown()) << "a card face down";
                const float turn = slot->get_transform()->get_localEulerAngles().y;
                EXPECT_LT(std::min(std::fabs(turn), std::fabs(360.0f - turn)), 0.5f) << "a card turning, at " << turn;
            }
        }
        s.scope.Frame(0.02);
    }
    EXPECT_TRUE(s.Seat(1)->statusNode->get_gameObject()->get_activeSelf());
    EXPECT_EQ(TextOf(s.Seat(1)->statusNode.Get()), tenPoints);
    EXPECT_TRUE(s.Seat(3)->statusNode->get_gameObject()->get_activeSelf());
    EXPECT_EQ(TextOf(s.Seat(3)->statusNode.Get()), sixPoints);
    s.net->OnExtensionReply(lit::kCmdWinners, Reply(0, Data([&](TypedObject& d) {
                                                     d.PutArray(GameLiterals::TableScreen::kTextWinners, List({ Data([&](TypedObject& w) {
                                                                    w.PutInt(lit::kKeyPot, 1);
                                                                    w.PutInt(lit::kKeySeat, 1);
                                                                    w.PutIntArray(lit::kKeyCards, dana);
                                                                    w.PutInt(lit::kKeyTaken, 0);
                                                                    w.PutInt(lit::kKeyWinAmount, 0);
                                                                }) }));
                                                 })));
    EXPECT_TRUE(s.view->messageNode->get_gameObject()->get_activeSelf());
    EXPECT_EQ(TextOf(s.view->messageNode.Get()), tenPoints);
    s.net->OnExtensionReply(lit::kCmdHandStart, Reply(0, Data([](TypedObject& d) { d.PutInt(lit::kKeyDealerSeat, 3); })));
    for (int32_t seat : { 1, 3 })
    {
        SCOPED_TRACE(seat);
        EXPECT_FALSE(s.Seat(seat)->statusNode->get_gameObject()->get_activeSelf()) << "the last hand's name at the next deal: " << TextOf(s.Seat(seat)->statusNode.Get());
    }
    EXPECT_FALSE(s.view->messageNode->get_gameObject()->get_activeSelf());
}
} // namespace alttablerepliestests
