// The three-card table screen's reply dispatch: each command read from the reply envelope
// (status, message, data) and turned into the controller operation that names it. Failures on a
// bad reply are the runtime's errors: the handler stops there and what it changed stays.
#include "Game/Tables/ThreeCardScreen/AltTableNetView.h"

#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/TableScreenLiterals.h"
#include "Game/Literals/ThreeCardTableLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Network/GameRequest.h"
#include "Game/Services/UIManager.h"
#include "Game/Tables/ThreeCardScreen/AltTableController.h"
#include "Game/Tables/FirstScreen/TableNetView.h"
#include "ScriptApi/Core/Logging.h"
#include "ServerClient/Data/TypedArray.h"
#include "ServerClient/Data/TypedObject.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace Game
{
namespace alttablereplies
{
namespace lit = GameLiterals::ThreeCardTable;

const TypedObject& Require(const TypedObject* object)
{
    if (object == nullptr)
        RaiseNullReferenceError();
    return *object;
}

// The envelope's data after a zero status; a failing status shows the server's message and gives
// null.
TypedObjectRef DataOf(const TypedObject* reply)
{
    const TypedObject& r = Require(reply);
    if (RequestParameters::EnumFromValue(&r, lit::kKeyStatus) != 0)
    {
        UIManager::GetInstance()->HideLoading(true);
        UIManager::GetInstance()->ShowMessage(r.GetText(GameLiterals::TableScreen::kKeyMessage).value_or(""));
        return nullptr;
    }
    TypedObjectRef data = r.GetObject(lit::kKeyData);
    if (!data)
        RaiseNullReferenceError();
    return data;
}

std::string Text(const TypedObject& data, const char* key)
{
    return data.GetText(key).value_or("");
}

int32_t Int(const TypedObject& data, const char* key)
{
    return RequestParameters::EnumFromValue(&data, key);
}

double Number(const TypedObject& data, const char* key)
{
    return RequestParameters::ReadNumber(&data, key);
}

std::vector<int32_t> Ints(const TypedObject& data, const char* key)
{
    IntArrayRef values = data.GetIntArray(key);
    if (!values)
        RaiseNullReferenceError();
    return *values;
}

AltCardList Cards(const TypedObject& data)
{
    return TableNetView::ParseCards(Ints(data, lit::kKeyCards));
}

std::vector<TypedObjectRef> Objects(const TypedObject& data, const char* key)
{
    TypedArrayRef list = data.GetArray(key);
    if (!list)
        RaiseNullReferenceError();
    std::vector<TypedObjectRef> out;
    for (int32_t i = 0; i < list->Size(); ++i)
    {
        TypedObjectRef item = list->GetObject(i);
        if (!item)
            RaiseNullReferenceError();
        out.push_back(item);
    }
    return out;
}

void SeatFrom(AltTableController& c, const TypedObject& p)
{
    c.SeatPlayer(Int(p, lit::kKeySeat), Text(p, lit::kKeyUserName), Text(p, lit::kKeyDisplayName), Text(p, lit::kKeyAvatar), Int(p, lit::kKeyState),
                 Number(p, lit::kKeyChips), Number(p, lit::kKeyBet), Number(p, lit::kKeyWon));
}

using Handler = void (*)(AltTableController& c, const TypedObject& data);

void TableState(AltTableController& c, const TypedObject& d)
{
    c.SetSeatCount(Int(d, lit::kKeySeatCount));
    c.SetMinBuyIn(Number(d, lit::kKeyMinBuyIn));
    c.SetMaxBuyIn(Number(d, lit::kKeyMaxBuyIn));
    c.SetBuyInStepBase(Number(d, lit::kKeyStepBase));
    c.SetTurnSeconds(Number(d, lit::kKeyTurnSeconds));
    std::vector<double> amounts;
    if (IntArrayRef values = d.GetIntArray(lit::kKeyAutoRebuyAmounts))
        amounts.assign(values->begin(), values->end());
    c.SetAutoRebuyAmounts(&amounts);
    for (const TypedObjectRef& player : Objects(d, lit::kKeyPlayers))
    {
        SeatFrom(c, *player);
        // A hand under way: the seats in it show their cards (the others' face down), so a player
        // who comes in during a hand sees who plays it.
        if (IntArrayRef codes = player->GetIntArray(lit::kKeyCards); codes && !codes->empty())
            c.ShowSeatCardsInPlay(Int(*player, lit::kKeySeat), TableNetView::ParseCards(*codes));
    }
    if (const int32_t dealer = Int(d, lit::kKeyDealerSeat); dealer > 0)
        c.MoveDealerButton(dealer);
    // The label above the table names the hand under way, as a hand's start does.
    if (d.ContainsKey(lit::kKeyHandNumber))
        c.SetNumberText(Int(d, lit::kKeyHandNumber));
    UIManager::GetInstance()->HideLoading(true);
}

void Balance(AltTableController& c, const TypedObject& d)
{
    const double balance = Number(d, lit::kKeyBalance);
    c.SetBalance(balance);
    // The server's figure for the account: the header follows it as well as the table's line.
    UIManager::GetInstance()->ShowServerBalance(balance);
    UIManager::GetInstance()->HideLoading(true);
    // The sit-in dialog answers a seat's tap only: a balance after the buy-in or a top-up opens
    // nothing.
    if (c.SitPending())
        c.OfferSitDown(0);
}

void Seated(AltTableController& c, const TypedObject& d)
{
    SeatFrom(c, d);
}

void StoodUp(AltTableController& c, const TypedObject& d)
{
    c.UnseatPlayer(Int(d, lit::kKeySeat), Text(d, lit::kKeyUserName));
}

void PlayerAction(AltTableController& c, const TypedObject& d)
{
    c.StopTurnTimer();
    const int32_t seat = Int(d, lit::kKeySeat);
    c.ApplyPlayerAction(Int(d, lit::kKeyType), seat, Number(d, lit::kKeyAmount));
    // The player has answered the amount to call: its caption goes with the turn.
    if (c.GetSeat(seat).IsMe())
        c.SetCallAmount(false, 0.0);
    // The felt's figure under "Pot" counts each ante and bet as it is placed, not only once the
    // round's bets are gathered.
    c.SetCountingAmount(c.GetModel().ChipsInPlay());
}

void HideLoading(AltTableController&, const TypedObject&)
{
    UIManager::GetInstance()->HideLoading(true);
}

void SeatChips(AltTableController& c, const TypedObject& d)
{
    UIManager::GetInstance()->HideLoading(true);
    c.SetSeatChips(Int(d, lit::kKeySeat), true, Number(d, lit::kKeyChips));
}

void Sticker(AltTableController& c, const TypedObject& d)
{
    c.ShowSeatSticker(Int(d, lit::kKeySeat), Text(d, lit::kKeySticker));
}

void Chat(AltTableController& c, const TypedObject& d)
{
    c.ShowTicker(Text(d, lit::kKeyUserName) + lit::kTextSeparator + Text(d, lit::kKeyChatText));
}

void RebuyOffer(AltTableController& c, const TypedObject&)
{
    c.OfferRebuy();
}

void HandStart(AltTableController& c, const TypedObject& d)
{
    c.ResetHand();
    // A new hand's pot starts empty, at once: the last hand's pot counted down to 0 passed
    // through figures this hand never had.
    c.GetModel().countingAmount = 0.0;
    c.GetView().SetCountingAmount(nullptr, true, 0.0);
    c.SetCallAmount(false, 0.0);
    // The label above the table names the hand being dealt; a start without a number keeps the last one.
    if (d.ContainsKey(lit::kKeyHandNumber))
        c.SetNumberText(Int(d, lit::kKeyHandNumber));
    if (const int32_t dealer = Int(d, lit::kKeyDealerSeat); dealer > 0)
        c.MoveDealerButton(dealer);
    c.DealHoleCards();
}

void MyCards(AltTableController& c, const TypedObject& d)
{
    c.ShowMyCardsAfterDeal(Int(d, lit::kKeySeat), Cards(d));
}

void ThirdCard(AltTableController& c, const TypedObject& d)
{
    c.DealThirdCard(Int(d, lit::kKeySeat), Cards(d));
}

void TurnStart(AltTableController& c, const TypedObject& d)
{
    c.StopTurnTimer();
    c.StartTurnTimer(Int(d, lit::kKeySeat), float(Number(d, lit::kKeySeconds)));
}

void ActionOptions(AltTableController& c, const TypedObject& d)
{
    const double toCall = Number(d, lit::kKeyToCall);
    c.StartMyTurn(Int(d, lit::kKeyType), Number(d, lit::kKeyStack), toCall, Number(d, lit::kKeyRaiseMin), Number(d, lit::kKeyRaiseMax));
    // The options carry what the player owes: the caption over the bar names it (nothing to call
    // shows none).
    c.SetCallAmount(toCall > 0.0, toCall);
}

void CollectBets(AltTableController& c, const TypedObject& d)
{
    c.ClearRoundActions();
    c.CollectBets(1);
    const std::vector<int32_t> pots = Ints(d, lit::kKeyPots);
    double total = 0.0;
    // From the last pot down: setting pot n writes every entry up to n, so the main pot, set
    // last, keeps its own amount and each side pot its own.
    for (size_t i = pots.size(); i >= 1; --i)
    {
        c.SetPot(int32_t(i), pots[i - 1]);
        total += pots[i - 1];
    }
    c.ClearBets();
    // An open raise panel reckons its presets from the pot just gathered.
    c.UpdateRaisePot();
    // The felt's figure under "Pot": the chips gathered in the middle, every pot together.
    c.SetCountingAmount(total);
}

void Reveal(AltTableController& c, const TypedObject& d)
{
    AltCardsBySeat cards;
    for (const TypedObjectRef& hand : Objects(d, lit::kKeyHands))
        cards.emplace_back(Int(*hand, lit::kKeySeat), Cards(*hand));
    // Each shown hand is named under its seat once that seat's cards have turned face up: named
    // as the reply came, the names stood beside cards still face down or turning.
    std::map<int32_t, AltCardList> named;
    for (const auto& [seat, hand] : cards)
        if (!hand.empty() && std::none_of(hand.begin(), hand.end(), [](const ScriptRef<CardEntry>& card) { return !card; }))
            named[seat] = hand;
    ScriptRef<AltTableController> controller(&c);
    c.RevealCards(&cards, [controller, named](int32_t seat) {
        const auto hand = named.find(seat);
        if (hand == named.end() || !IsAlive(controller.Get()))
            return;
        // A hand the table has cleared since (the next one dealt) is named no more.
        const AltCardList& held = controller->GetSeat(seat).Cards();
        const bool holds = std::all_of(hand->second.begin(), hand->second.end(), [&held](const ScriptRef<CardEntry>& card) {
            return std::any_of(held.begin(), held.end(), [&card](const ScriptRef<CardEntry>& h) { return h && h->Equals(card.Get()); });
        });
        if (holds)
            controller->ShowSeatHandRank(seat, hand->second);
    });
}

void Winners(AltTableController& c, const TypedObject& d)
{
    // An all-in or folded seat keeps its word through the round's collect, and a hand won by folds
    // has no collect at all: the win clears every word, beside the names.
    c.ClearActionWords();
    bool named = false;
    for (const TypedObjectRef& winner : Objects(d, GameLiterals::TableScreen::kTextWinners))
    {
        const TypedObject& w = *winner;
        if (!w.GetIntArray(lit::kKeyCards))
        {
            // No hand shown: the others folded, so the bets still before the seats go to the
            // main pot and the whole of it to the winner; no later pot is left to show.
            c.AwardMainPot(Int(w, lit::kKeySeat), Number(w, lit::kKeyWinAmount), Number(w, lit::kKeySecondAmount));
            continue;
        }
        const AltCardList cards = Cards(w);
        // The felt's message names the first winning hand shown.
        if (!named)
        {
            c.ShowHandRankMessage(cards);
            named = true;
        }
        c.AwardPot(Int(w, lit::kKeyPot), Int(w, lit::kKeySeat), &cards, Number(w, lit::kKeyTaken), Number(w, lit::kKeyWinAmount),
                   Number(w, lit::kKeySecondAmount));
    }
    // The figure under "Pot" keeps the amount the hand was played for beside the winners' pills;
    // the next hand's start empties it.
}

void Ticker(AltTableController& c, const TypedObject& d)
{
    c.ShowTicker(Text(d, lit::kKeyTickerText));
}

const std::unordered_map<std::string, Handler>& Handlers()
{
    static const std::unordered_map<std::string, Handler> handlers = {
        { lit::kCmdTableState, &TableState },   { lit::kCmdGetBalance, &Balance },       { lit::kCmdSitDown, &Seated },
        { lit::kCmdStandUp, &StoodUp },         { lit::kCmdPlayerAction, &PlayerAction }, { lit::kCmdAutoRebuy, &HideLoading },
        { lit::kCmdChat, &Chat },               { lit::kCmdTopUp, &SeatChips },          { lit::kCmdSticker, &Sticker },
        { lit::kCmdRebuy, &SeatChips },         { lit::kCmdSeatChips, &SeatChips },      { lit::kCmdRebuyOffer, &RebuyOffer },
        { lit::kCmdHandStart, &HandStart },     { lit::kCmdMyCards, &MyCards },          { lit::kCmdThirdCard, &ThirdCard },
        { lit::kCmdTurnStart, &TurnStart },     { lit::kCmdActionOptions, &ActionOptions }, { lit::kCmdCollectBets, &CollectBets },
        { lit::kCmdRevealCards, &Reveal },      { lit::kCmdWinners, &Winners },          { lit::kCmdTicker, &Ticker },
    };
    return handlers;
}
} // namespace alttablereplies

void AltTableNetView::OnExtensionReply(const std::string& command, const std::shared_ptr<TypedObject>& reply)
{
    namespace ar = alttablereplies;
    const auto found = ar::Handlers().find(command);
    if (found == ar::Handlers().end())
    {
        OrvexEngine::Debug::Log(ScriptStringNew(FormatComposite(ar::lit::kUnknownCommandFormat, { command, reply ? "data" : "null" }).c_str()).Get());
        return;
    }
    AltTableController& controller = GetController();
    if (command == ar::lit::kCmdSitDown)
    {
        // A refused seat ends the pending choice, so the player can choose again.
        const TypedObject& r = ar::Require(reply.get());
        if (RequestParameters::EnumFromValue(&r, ar::lit::kKeyStatus) != 0)
            controller.CancelSitIn();
    }
    TypedObjectRef data = ar::DataOf(reply.get());
    if (data)
        found->second(controller, *data);
}
} // namespace Game
