// Room controller 1's older-client path. Sections: helpers; the reply handler and its 28
// commands; seat numbers and errors; table operations; turn and card helpers; timed sequences.
#include "Game/Rooms/Shared/RoomControllers.h"
#include "Game/Rooms/Room1/RoomController1Parts.h"
#include "Game/Rooms/Shared/RoomSteps.h"

#include "Game/Helpers/TextHelpers.h"
#include "Game/Helpers/GameUtility.h"
#include "Game/Home/ExtensionReplies.h"
#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Literals/SharedLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Rooms/Room1/RoomController1Literals.h"
#include "Game/Services/Localization.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"
#include "Game/Tables/Effects/DealSteps.h"
#include "Game/Rooms/Room5/FifthRoomCommands.h"
#include "Game/Tables/Shared/SeatOffsetTables.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Platform/GameKits/Tween/TableTween.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/Transform.h"
#include "ServerClient/Legacy/LegacyJson.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "UI/Core/Button.h"
#include "UI/Graphics/Image.h"

#include <cmath>

namespace Game
{
namespace roomcontroller1
{
namespace R1 = Room1Literals;
namespace TCL = GameLiterals::TableControllers;

ScriptRef<ScriptString> Text(const std::string& text) { return ScriptStringNew(text.c_str()); }
// A null string reads as empty, so callers can test a name from a reply with empty() and need no
// separate null check.
std::string TextOf(const ScriptString* text) { return text ? ScriptStringToUtf8(text) : std::string(); }
std::string TextOf(const ScriptRef<ScriptString>& text) { return TextOf(text.Get()); }
void SetText(ui::Text* label, const std::string& text) { Need(ScriptRef<ui::Text>(label))->set_text(Text(text).Get()); }
std::string LabelText(ui::Text* label) { return TextOf(Need(ScriptRef<ui::Text>(label))->get_text()); }
void Show(api::GameObject* object, bool shown) { Need(ScriptRef<api::GameObject>(object))->SetActive(shown); }
// The figure is written before the popup is shown, so the popup does not come up with the text of
// an earlier result. An empty text hides the badge around the figure, yet the popup itself is
// still shown.
void ShowFigureBadge(api::GameObject* popup, ui::Text* figure, const std::string& text)
{
    SetText(figure, text);
    // The figure's parent is its badge, shown only with a figure; a figure placed straight on
    // the popup has no badge of its own to hide.
    ScriptRef<api::Transform> badge = figure->get_transform()->get_parent();
    if (IsAlive(badge.Get()) && badge->get_gameObject().Get() != popup)
        badge->get_gameObject()->SetActive(!text.empty());
    Show(popup, true);
}

// A missing or destroyed badge is passed over, which lets callers run through a list of a seat's
// badges when some of them are not set up.
void HideBadge(api::Animator* badge)
{
    if (IsAlive(badge))
        badge->get_gameObject()->SetActive(false);
}
// A seat's result figure stands below its plate where its bust and 21 badges show: the figure,
// which says how the hand ended, takes the place from them.
void ShowSeatResult(SeatView& seat, const std::string& figure)
{
    HideBadge(seat.bustAnimator.Get());
    HideBadge(seat.total21Animator.Get());
    ShowFigureBadge(seat.resultObject.Get(), seat.resultText.Get(), figure);
}

void SetRoundLine(ui::Text* line, const std::string& text)
{
    SetText(line, text);
    // The caption beside the line is for a bare number. "12" consists of digits alone and shows
    // it; "No. 12" holds other characters and hides it, and so does an empty text. A line without
    // such a child just takes the text.
    const bool bare = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    if (ScriptRef<api::Transform> caption = line->get_transform()->Find(Text(R1::kRoundLineCaption).Get()))
        caption->get_gameObject()->SetActive(bare);
}
void Interactable(const ScriptRef<ui::Selectable>& button, bool on) { Need(button)->set_interactable(on); }
std::string TextAt(const ScriptRef<ScriptArray>& list, int32_t index) { return TextOf(ListAt<ScriptString*>(list, index)); }
// Over the older client a seat's chips come only with its seating and each round's reset: a bet,
// an insurance and a payout move the plate here, so that it shows the ledger's chips at the
// settlement, not the last round's.
void MovePlateChips(ui::Text* plate, double by)
{
    // A plate whose text does not parse as a number is left as it is, so a blank plate does not
    // turn into a bare change such as -50. A plate of 1000 moved by -50 is rewritten with 950.
    const std::optional<double> chips = GameUtility::TryParseNumber(LabelText(plate));
    if (chips && by != 0.0)
        SetText(plate, GameUtility::FormatNumber(*chips + by));
}
// A double or a split sends the seat's whole bet again, of which only the rise is new.
double ShownBet(api::GameObject* betObject)
{
    // Text that is not a number, such as the empty text a round's reset writes, counts as a bet of
    // 0. The label's visibility plays no part here; a caller that cares must check it, as
    // BetPlaced does.
    const std::optional<double> bet = GameUtility::TryParseNumber(LabelText(BetText(betObject)));
    return bet ? *bet : 0.0;
}
// Gives the first index that has both a name and an amount other than zero, or nothing. With the
// names "", A, B and the amounts 5, 0, 7 the result is 2: index 0 has no name and index 1 no
// amount. The length of the names list bounds the scan, and a missing names list raises the
// null-reference error.
std::optional<int32_t> FirstWinner(const ScriptRef<ScriptArray>& names, const ScriptRef<ScriptArray>& amounts)
{
    const int32_t count = int32_t(RequiredLength(names));
    for (int32_t j = 0; j < count; ++j)
        if (!TextAt(names, j).empty() && ListAt<double>(amounts, j) != 0.0)
            return j;
    return std::nullopt;
}
// A missing list counts as empty here, whereas RequiredLength raises the null-reference error for
// it. Choose between them by whether the reply may leave the list out.
size_t Length(const ScriptRef<ScriptArray>& list) { return list ? ScriptArrayLength(list.Get()) : 0; }
size_t RequiredLength(const ScriptRef<ScriptArray>& list)
{
    if (!list)
        RaiseNullReferenceError();
    return ScriptArrayLength(list.Get());
}
std::vector<int32_t> Ints(const ScriptRef<ScriptArray>& list)
{
    // A missing list raises before anything is copied; a list that is present but empty gives an
    // empty vector. The result is the caller's own copy, which InitialDeal relies on when it
    // overwrites the dealer's value.
    if (!list)
        RaiseNullReferenceError();
    std::vector<int32_t> values(ScriptArrayLength(list.Get()));
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = list->At<int32_t>(i);
    return values;
}
ui::Text* BetText(api::GameObject* betObject)
{
    // The amount's text sits two levels down, on the first child of the bet object's first child.
    // The lookup goes by position, so reordering those children in the scene would lead it to
    // another object.
    ScriptRef<api::Transform> first = Need(ScriptRef<api::GameObject>(betObject))->get_transform()->GetChild(0);
    ScriptRef<ui::Text> text = first->GetChild(0)->get_gameObject()->GetComponent<ui::Text>();
    return Need(text);
}
ui::Text* LabelOn(api::GameObject* object)
{
    ScriptRef<ui::Text> text = FirstChildText(Need(ScriptRef<api::GameObject>(object)));
    return Need(text);
}
UIManager& Ui() { return Service<UIManager>(); }
void PlaySound(int32_t sound) { Service<SoundController>().PlaySound(sound, false, 0.0f); }
LocalPlayerInfo* Local() { return PlayerRegistry::GetInstance()->GetLocalPlayer(); }
bool LocalSeated() { return Local()->seated; }
// Lifts the loading cover for a seated player only; for an onlooker the call changes nothing.
void HideLoadingWhenSeated()
{
    if (LocalSeated())
        Ui().HideLoading(true);
}
void LogPlain(const std::string& line) { api::Debug::Log(Text(line).Get()); }

// A pooled card of the prefab in the hand, numbered and spaced by the hand's active cards.
OrvexEngine::Transform* SpawnCardInto(OrvexEngine::GameObject* prefab, OrvexEngine::GameObject* hand)
{
    GameKits::SpawnPool* pool = GameKits::PoolRegistry::Get(GameLiterals::TableControllers::PoolDealtCards);
    ScriptRef<OrvexEngine::Transform> made = pool->Spawn(Need(ScriptRef<OrvexEngine::GameObject>(prefab))->get_transform().Get());
    if (!IsAlive(made.Get()))
        RaiseNullReferenceError();
    made->SetParent(hand->get_transform().Get(), true);
    // Position, rotation and scale are set after the parenting, so nothing the card brings from
    // its former place shifts it in the row. The zero position is also the base to which the
    // spacing below is added.
    made->set_localPosition(OrvexEngine::Vector3(0.0f, 0.0f, 0.0f));
    made->set_localRotation(OrvexEngine::Quaternion::get_identity());
    made->set_localScale(OrvexEngine::Vector3(1.0f, 1.0f, 1.0f));
    // The spawned card is active: the count includes it, so the first card is number 1 at -40.
    const int32_t n = dealsteps::ActiveChildCount(hand->get_transform().Get());
    dealsteps::Rename(made->get_gameObject().Get(), (std::string(R1::kCardNamePrefix) + std::to_string(n)).c_str());
    // Cards stand 40 apart: number 2 lands at 0 and number 3 at 40. The number comes from the
    // active children, so a card that is hidden in the row leaves no gap for itself.
    OrvexEngine::Vector3 at = made->get_localPosition();
    at.x += 40.0f * float(n) - 80.0f;
    made->set_localPosition(at);
    return made.Get();
}
} // namespace roomcontroller1

// ---- The reply handler --------------------------------------------------------------------------

void RoomController1::Awake()
{
    RegisterInstance();
    // The callback looks the room up each time it is called and does not capture this one, so a
    // chat message that arrives when no room is registered is dropped and no stale pointer is
    // followed.
    ShowChat = [](const std::string& message, const std::string& sender) {
        if (RoomController1* room = FindInstance())
            room->ShowChatMessage(message, sender);
    };
}

void RoomController1::OnExtensionResponse(const std::any& data, const std::string& format)
{
    // The shared dispatcher unpacks the reply and hands back the command name with its JSON text;
    // HandleCommand does the rest.
    roomsteps::DispatchJsonReply(data, format, [this](const std::string& command, const std::string& json) { HandleCommand(command, json); });
}

void RoomController1::HandleCommand(const std::string& command, const std::string& json)
{
    namespace C = roomcontroller1;
    namespace R1 = Room1Literals;
    // The position of the name in kCommands is the case number below, so the table's order and the
    // case labels must change together. An unknown name runs the index up to kCommandCount and
    // ends in the default case. The bound is tested first, so the table is not read past its end.
    int32_t index = 0;
    while (index < R1::kCommandCount && command != R1::kCommands[index])
        ++index;
    switch (index)
    {
    case 0: // SeatTaken
    {
        // Seat numbers in the replies count from 1 while seats are indexed from 0. SeatPlayer
        // subtracts the 1 itself, so the number is passed on unchanged; cases that call
        // SeatAtIndex directly subtract it on the spot.
        auto p = C::Read<SeatTakenPayload>(json);
        SeatPlayer(C::TextOf(p->name), p->seat, p->amount);
        return;
    }
    case 1: // SeatLeft
        ClearSeatOfPlayer(C::Read<SeatLeftPayload>(json)->seat);
        return;
    case 2: // BetsOpened
    {
        auto p = C::Read<BetsOpenedPayload>(json);
        // A new betting phase starts the dealer's takings from zero, so that BankCollected adds up
        // this round alone.
        dealerRoundTotal = 0.0;
        C::HideLoadingWhenSeated();
        for (int32_t m = 0; m < int32_t(seats.size()); ++m)
        {
            if (!IsAlive(seats[size_t(m)].Get()))
                continue;
            SeatView& seat = *seats[size_t(m)];
            // The names and amounts are parallel lists by seat index. A seat takes part only with
            // a name and an amount above zero; the negated comparison also turns away an amount
            // that is not a number.
            const double amount = C::ListAt<double>(p->amounts, m);
            if (C::TextAt(p->names, m).empty() || !(amount > 0.0))
                continue;
            seat.inRound = true;
            // An active bet label means that PlaceBet has already moved this seat's chips. The
            // test keeps this reply from moving them a second time.
            if (!C::Need(seat.betLabel)->get_activeSelf())
            {
                const OrvexEngine::Vector3 target = SeatChipTarget(m);
                seat.MoveChipsTo(0, target.x, target.y, target.z, amount);
            }
        }
        return;
    }
    case 3: // RoundReset
    {
        auto p = C::Read<RoundResetPayload>(json);
        dealerRoundTotal = 0.0;
        dealerUpCard = -1;
        for (int32_t m = 0; m < int32_t(seats.size()); ++m)
        {
            if (!IsAlive(seats[size_t(m)].Get()))
                continue;
            SeatView& seat = *seats[size_t(m)];
            C::Show(seat.betLabel.Get(), false);
            C::Show(seat.resultObject.Get(), false);
            // The card dealer's bust and 21 badges belong to the hands the reset takes away.
            for (OrvexEngine::Animator* badge : { seat.hiddenBadge1.Get(), seat.doubleDownBadge.Get(), seat.hiddenBadge2.Get(), seat.bustAnimator.Get(),
                                                  seat.total21Animator.Get() })
                C::HideBadge(badge);
            // Both card rows are emptied as cards and the chip holders further down as chips. The
            // second argument must match the content, since ReturnToPool picks the pool by it.
            ReturnToPool(seat.cardRowA.Get(), true);
            ReturnToPool(seat.cardRowB.Get(), true);
            C::SetText(C::BetText(seat.betLabel.Get()), std::string());
            C::Show(seat.betLabel.Get(), false);
            for (OrvexEngine::GameObject* label : { seat.labelledMarkers[0].Get(), seat.labelledMarkers[1].Get() })
            {
                C::SetText(C::LabelOn(label), std::string());
                C::Show(label, false);
            }
            ReturnToPool(seat.chipStack.Get(), false);
            if (IsAlive(seat.insuranceChipContainer.Get()))
                ReturnToPool(seat.insuranceChipContainer.Get(), false);
            seat.isSplit = false;
            // Only a named seat joins the round and has its plate rewritten; an empty seat keeps
            // its plate text but has still been cleared above.
            if (!C::TextAt(p->names, m).empty())
            {
                seat.inRound = true;
                C::SetText(seat.amountLabel.Get(), C::TextAt(p->amountTexts, m));
            }
            // This option is what StartBetTimer asks for before it opens the bet panel, and
            // PlaceBet turns it off. Without setting it here, a player who bet last round would
            // not be offered the panel again.
            if (m == localSeat && C::LocalSeated())
                C::Local()->SetOption2(true);
        }
        return;
    }
    case 4: // BetTimerStarted
        StartBetTimer(C::Read<BetTimerPayload>(json)->seconds);
        return;
    case 5: // BetTimerStopped
        StopBetTimer(C::Read<BetTimerPayload>(json)->seconds);
        return;
    case 6: // InitialDeal
    {
        auto p = C::Read<InitialDealPayload>(json);
        // The dealer shows its second card (its first lies face down, 52): the shown card is the
        // one that offers insurance. It is taken before the other lists are read, so a reply
        // that lacks them still leaves the shown card set.
        const std::vector<int32_t> second = C::Ints(p->second);
        dealerUpCard = dealsteps::ValueAt(second, DealerSeat);
        // The dealer's total arrives apart from the list and is written over its entry, so the
        // list must reach the dealer's seat. A shorter one raises the index error before any card
        // is dealt, though dealerUpCard is set by then.
        std::vector<int32_t> values = C::Ints(p->values);
        if (DealerSeat < 0 || size_t(DealerSeat) >= values.size())
            RaiseIndexError();
        values[size_t(DealerSeat)] = p->dealerValue;
        const std::vector<int32_t> first = C::Ints(p->first);
        DealInitialCards(dealerUpCard, p->turn, first, second, values);
        return;
    }
    case 7: // BankerCardShown
    {
        auto p = C::Read<BankerCardPayload>(json);
        RevealDealerCard(p->card, p->value);
        return;
    }
    case 8: // ActionsClosed
    {
        auto p = C::Read<ActionsClosedPayload>(json);
        // The length of the list decides here, not its entries: with 5 entries, a local seat of 3
        // has its action panel hidden, while a local seat of -1 matches no index and leaves the
        // panel alone.
        for (int32_t i = 0; i < int32_t(C::RequiredLength(p->seats)); ++i)
            if (size_t(i) < seats.size() && IsAlive(seats[size_t(i)].Get()) && i == localSeat)
                C::Show(actionPanel.Get(), false);
        return;
    }
    case 9: // SeatSettled
    {
        auto p = C::Read<SeatSettledPayload>(json);
        // What came back returns to the seat's plate, and the house keeps the rest of the bet.
        SeatView& seat = SeatAtIndex(p->seat - 1);
        // The house gains the bet less what was paid. A bet of 100 that returns 250 moves the
        // dealer's plate by -150 and the seat's by 250; a bet of 100 that returns nothing moves
        // the dealer's by 100.
        C::MovePlateChips(SeatAtIndex(DealerSeat).amountLabel.Get(), C::ShownBet(seat.betLabel.Get()) - p->amount);
        C::MovePlateChips(seat.amountLabel.Get(), p->amount);
        SettleFromDealer(p->seat - 1, p->seat - 1, p->amount);
        return;
    }
    case 10: // BankCollected
    {
        auto p = C::Read<BankCollectedPayload>(json);
        SeatView& seat = SeatAtIndex(p->seat - 1);
        SeatView& dealer = SeatAtIndex(DealerSeat);
        const OrvexEngine::Vector3 to = dealer.get_transform()->get_localPosition();
        // The losing seat runs the tween, with the dealer's local position as its end.
        seat.StartTweenCoroutine(to.x, to.y, to.z, R1::kBankTweenSeconds);
        C::Show(dealer.resultObject.Get(), true);
        const double collected = GameUtility::ParseNumber(C::TextOf(p->amount));
        // The dealer's plate takes the round's takings as its result goes (the count-up after
        // it): moving it here too counted each lost bet twice.
        dealerRoundTotal += collected;
        C::ShowSeatResult(dealer, GameUtility::FormatNumber(dealerRoundTotal));
        StartCoroutine(HideAfterDelay(dealer.resultObject, true));
        return;
    }
    case 11: // SeatInfoText
    {
        auto p = C::Read<SeatInfoTextPayload>(json);
        if (!C::LocalSeated())
            return;
        // The list is read by local seat index. Seats 1 and 2 have no line of their own here and
        // leave the text as it was.
        if (localSeat == 0 || (localSeat >= 3 && localSeat <= 7))
            C::SetText(seatInfoText.Get(), C::TextOf(p->texts[localSeat]));
        return;
    }
    case 12: // BetPlaced
    {
        auto p = C::Read<SeatAmountsPayload>(json);
        const int32_t amount = int32_t(std::trunc(C::ListAt<double>(p->amounts, p->seat - 1)));
        SeatView& seat = SeatAtIndex(p->seat - 1);
        // The rise must be worked out before PlaceBet writes the new bet and shows the label. With
        // 100 on show, a reply of 200 costs the plate 100; with the label hidden, its text does
        // not count and the plate pays the full 200.
        const double rise = amount - (C::Need(seat.betLabel)->get_activeSelf() ? C::ShownBet(seat.betLabel.Get()) : 0.0);
        C::MovePlateChips(seat.amountLabel.Get(), -rise);
        PlaceBet(p->seat, amount);
        return;
    }
    case 13: // ActionShownA
        ShowBadge(SeatAtIndex(C::Read<SeatNumberPayload>(json)->seat - 1).badgeA);
        return;
    case 14: // TurnChanged
    {
        auto p = C::Read<SeatNumberPayload>(json);
        C::HideLoadingWhenSeated();
        // No card lists come with this reply, so SetTurn gets null and does not judge the split
        // button from a hand.
        SetTurn(p->seat - 1, nullptr);
        return;
    }
    case 15: // CardDealt
    {
        auto p = C::Read<CardDealtPayload>(json);
        const int32_t s = p->seat - 1;
        SeatView& seat = SeatAtIndex(s);
        std::optional<int32_t> next;
        int32_t value = 0;
        bool flag = false;
        bool firstHand = true;
        // Hand 1 is the split's second hand, laid in row B; any other value means the first hand
        // in row A. The reply carries whole lists of cards, so the card to deal is found by
        // counting what already lies in the row.
        if (p->hand == 1)
        {
            if (p->secondValue != 0)
            {
                C::Show(seat.labelledMarkers[1].Get(), true);
                C::SetText(C::LabelOn(seat.labelledMarkers[1].Get()), std::to_string(p->secondValue));
            }
            // Done once per split: the rows are emptied and each hand gets its first card again,
            // one in either row. isSplit stops later cards for the second hand from clearing the
            // table once more; the round's reset takes it back.
            if (!seat.isSplit)
            {
                ReturnToPool(seat.cardRowA.Get(), true);
                ReturnToPool(seat.cardRowB.Get(), true);
                // Each hand's first card is read as it is dealt: a short second list still
                // leaves the first hand dealt.
                const int32_t firstCard = C::ListAt<int32_t>(p->firstCards, 0);
                if (firstCard != 52)
                    DealCardToSeat(firstCard, s, true, true);
                const int32_t secondCard = C::ListAt<int32_t>(p->secondCards, 0);
                if (secondCard != 52)
                    DealCardToSeat(secondCard, s, true, false);
                // Each marker shows its own hand's figure. The first hand holds a single card at
                // this point, so its figure is that card's points, with an ace as 1.
                C::SetText(C::LabelOn(seat.labelledMarkers[0].Get()), std::to_string(CardPoints(firstCard)));
                ShowBadge(seat.splitBadge);
                seat.isSplit = true;
                if (s == localSeat)
                    C::Interactable(splitButton, false);
            }
            // The count of cards in the row is the list index of the next one. Right after the
            // split row B holds one card, so the index is 1 and the second entry is dealt. An
            // empty row, or one with more than 6 cards, leaves next unset and nothing is dealt.
            const int32_t n = dealsteps::ActiveChildCount(C::Need(seat.cardRowB)->get_transform().Get());
            if (n >= 1 && n <= 6)
            {
                next = C::ListAt<int32_t>(p->secondCards, n);
                value = p->secondValue;
                flag = p->secondFlag;
                firstHand = false;
            }
        }
        else
        {
            C::HideBadge(seat.hiddenBadge1.Get());
            const int32_t n = dealsteps::ActiveChildCount(C::Need(seat.cardRowA)->get_transform().Get());
            if (n >= 1 && n <= 6)
            {
                next = C::ListAt<int32_t>(p->firstCards, n);
                // The total and the bust flag must come from the same hand as the card, because
                // the dealer shows the one and plays the bust animation by the other.
                value = p->firstValue;
                flag = p->firstFlag;
            }
        }
        if (next)
            C::Need(cardDealer)->DealCard(*next, s, value, firstHand, flag);
        // The turn is set after the deal because SetTurn counts the cards in the rows, and
        // DealCard lays its card there at once. The payload goes along so that the split can be
        // judged from the first hand's list.
        SetTurn(p->turn - 1, p.Get());
        return;
    }
    case 16: // ActionShownB
        ShowBadge(SeatAtIndex(C::Read<SeatNumberPayload>(json)->seat - 1).badgeB);
        return;
    case 17: // ActionAckB
    {
        auto p = C::Read<SeatNumberPayload>(json);
        C::HideLoadingWhenSeated();
        AcknowledgeAction(p->seat);
        return;
    }
    case 18: // ActionShownC
    {
        auto p = C::Read<SeatNumberPayload>(json);
        C::HideLoadingWhenSeated();
        ShowBadge(SeatAtIndex(p->seat - 1).badgeC);
        return;
    }
    case 19: // DoubledDown
    {
        auto p = C::Read<DoubledDownPayload>(json);
        ShowDoubleDown(p->seat, p->turn);
        return;
    }
    case 20: // InsuranceTaken
    {
        auto p = C::Read<SeatAmountsPayload>(json);
        C::HideLoadingWhenSeated();
        const double stake = C::ListAt<double>(p->amounts, p->seat - 1);
        // The stake has left the seat's chips whether or not its chips can be shown.
        C::MovePlateChips(SeatAtIndex(p->seat - 1).amountLabel.Get(), -stake);
        ShowInsurance(p->seat, stake);
        return;
    }
    case 21: // RoomClosed
        // The reply is acted on only when this client is already leaving; otherwise the player
        // stays in the scene. The target scene is stored before the loading scene is requested, so
        // it is in place when that scene starts.
        if (NetworkEvents::GetInstance()->Leaving)
        {
            GlobalSettings::nextScene = R1::kExitScene;
            LoadSceneAsync(R1::kLoadingScene);
        }
        return;
    case 22: // RoundNumber
        C::SetText(roundNumberText.Get(), R1::kRoundCaption + std::to_string(C::Read<RoundNumberPayload>(json)->round));
        return;
    case 23: // BalanceChanged
    {
        auto p = C::Read<BalanceChangedPayload>(json);
        const double balance = GameUtility::ParseNumber(C::TextOf(p->balance));
        ShowBalance(balance);
        // Over this client the seat plays the account itself (the seating and each round's reset
        // write the account's balance as the seat's chips): its plate follows each change of the
        // balance, a bet's and a settlement's, not only the next round's reset, which came a
        // round late (the player's tap opens it).
        if (C::LocalSeated() && localSeat >= 0 && localSeat != DealerSeat)
        {
            C::SetText(SeatAtIndex(localSeat).amountLabel.Get(), GameUtility::FormatNumber(balance));
            C::Local()->SetAmount2(balance);
        }
        return;
    }
    case 24: // TableCleared
        C::Read<TableClearedPayload>(json);
        StartCoroutine(ResetTable());
        return;
    case 25: // WinnerShown
    {
        auto p = C::Read<WinnerShownPayload>(json);
        // The banner's callback runs over several seconds and can outlast the room. It holds a
        // reference and checks that the room is still alive before it fades anything.
        ScriptRef<RoomController1> self(this);
        roomsteps::ShowWinner(bannerObject.Get(), R1::kBannerTextChild, p->names, p->amounts, R1::kWinnerSeparator, [self](OrvexEngine::UI::Text* text, float value) {
            if (IsAlive(self.Get()))
                self->FadeBanner(text, value);
        }, 4.0f, 1.0f);
        return;
    }
    case 26: // ErrorMessage
        C::Ui().HideLoading(true);
        C::Ui().ShowMessage(Localization::Get(R1::kErrorKey));
        return;
    case 27: // LeftTable
        // The seat index is forgotten only once the player no longer counts as seated.
        // ClearSeatOfPlayer does both for the local seat, so this matters when no seat was
        // cleared.
        if (!C::LocalSeated())
            localSeat = -1;
        C::Ui().HideLoading(true);
        C::Ui().ShowMessageWithCallback(Localization::Get(R1::kLeftTableKey), &RoomController1::AlwaysTrue);
        return;
    default: // not a command of this room
        return;
    }
}

// ---- Seat numbers and errors ----------------------------------------------------------------------

int32_t RoomController1::ToLocalSeat(int32_t serverSeat)
{
    // Server seats 0 and 1 both map to the table's first entry. Seat 6 reads entry 5, while 7 or a
    // negative number gives -1.
    const int32_t i = serverSeat == 0 ? 0 : serverSeat - 1;
    if (i < 0 || i >= 6)
        return -1;
    return SeatTable[i];
}

int32_t RoomController1::ToServerSeat(int32_t seat)
{
    // The reverse search of the same table. The answer counts from 1, so server seat 0 does not
    // survive a round trip: it maps to the first entry and comes back as 1. A seat that is not in
    // the table gives -1.
    for (int32_t i = 0; i < 6; ++i)
        if (SeatTable[i] == seat)
            return i + 1;
    return -1;
}

void RoomController1::ShowServerError(int32_t code)
{
    namespace R1 = Room1Literals;
    std::string text;
    // Codes 301 to 303 pick a key by their distance from 301, so 302 reads kErrorKeys[1] and the
    // array needs three entries. 305 and 306 use fixed texts without a lookup; everything else,
    // 304 included, gets the general message.
    if (code >= 301 && code <= 303)
        text = Localization::Get(R1::kErrorKeys[code - 301]);
    else if (code == 305)
        text = R1::kError305;
    else if (code == 306)
        text = R1::kError306;
    else
        text = Localization::Get(R1::kGeneralErrorKey);
    roomcontroller1::Ui().ShowMessage(text);
    roomcontroller1::Ui().HideLoading(true);
}

// ---- Table operations -----------------------------------------------------------------------------

void RoomController1::SeatPlayer(const std::string& name, int32_t number, double chips)
{
    namespace C = roomcontroller1;
    namespace R1 = Room1Literals;
    const int32_t s = number - 1;
    SeatView& seat = SeatAtIndex(s);
    // The plate has room for 8 characters, but storedName keeps the whole name, because ResetTable
    // writes the plate again from it each round.
    C::SetText(seat.nameLabel.Get(), GameUtility::TruncateText(name, 8));
    C::SetText(seat.amountLabel.Get(), GameUtility::FormatNumber(chips));
    C::Show(seat.occupiedMarker.Get(), true);
    C::Show(seat.sitButton.Get(), false);
    seat.storedName = name;
    ReturnToPool(seat.cardRowA.Get(), true);
    C::Show(seat.betLabel.Get(), false);
    ReturnToPool(seat.chipStack.Get(), false);
    LocalPlayerInfo* local = C::Local();
    C::LogPlain(name + R1::kSeatLogFirst + name + R1::kSeatLogSecond + local->GetName());
    // The local player is recognised by name alone. Such a seating closes the bet panel and hides
    // every sit button, as the player now has a place.
    if (name == local->GetName())
    {
        C::Ui().ClosePanel(R1::kBetPanel, nullptr);
        for (const ScriptRef<SeatView>& view : seats)
            if (IsAlive(view.Get()) && IsAlive(view->sitButton.Get()))
                view->sitButton->SetActive(false);
        local->seated = true;
        local->SetOption2(true);
        // The chips move from the account to the seat: with 1000 in the account, sitting down with
        // 200 leaves 800 there and 200 at the seat. ClearSeatOfPlayer later adds what the plate
        // shows back to the account.
        local->SetNumber(s);
        local->SetAmount2(chips);
        local->SetAmount(local->GetAmount() - chips);
        localSeat = s;
        C::Interactable(seatedButton, true);
        C::Ui().HideLoading(true);
        return;
    }
    // Players other than the local one are entered in the registry under their seat index, which
    // is how ClearSeatOfPlayer, SettleSeat and ResetTable find them again.
    auto player = std::make_shared<PlayerInfo>(name);
    player->SetNumber(s);
    player->SetAmount2(chips);
    PlayerRegistry::GetInstance()->AddPlayer(player);
}

void RoomController1::ClearSeatOfPlayer(int32_t number)
{
    namespace C = roomcontroller1;
    namespace R1 = Room1Literals;
    // The seat is found through the player registered on it. When nobody is, for example when the
    // same reply comes twice for another player, there is nothing to clear.
    PlayerRegistry* registry = PlayerRegistry::GetInstance();
    PlayerInfo* player = registry->FindPlayerByNumber(number - 1);
    if (player == nullptr)
        return;
    C::LogPlain(player->GetName() + R1::kLeaveLog);
    LocalPlayerInfo* local = C::Local();
    // Standing up gives the local player the number -1, which a seat number of 0 would look up.
    // Returning here keeps that record from reaching SeatAtIndex, which raises an error for -1.
    if (player->GetNumber() == -1 && player->GetName() == local->GetName())
        return;
    const int32_t index = player->GetNumber();
    SeatView& seat = SeatAtIndex(index);
    // The chips are read off the plate now, before ResetSeat can touch the seat. This is the
    // amount that goes back to the account further down, so the plate must be kept up to date
    // during play.
    const double chips = GameUtility::ParseNumber(C::LabelText(seat.amountLabel.Get()));
    C::SetText(seat.nameLabel.Get(), std::string());
    C::Show(seat.betLabel.Get(), false);
    for (OrvexEngine::Animator* badge : { seat.hiddenBadge1.Get(), seat.doubleDownBadge.Get(), seat.hiddenBadge2.Get(), seat.badgeC.Get(),
                                          seat.insuranceBadge.Get() })
        C::HideBadge(badge);
    // A seat left while cards lie in its row A is remembered, once only, so that its hand can stay
    // on the table until the round ends. ResetTable empties this list.
    const bool kept = std::find(seatsWithCards.begin(), seatsWithCards.end(), index) != seatsWithCards.end();
    if (!kept && C::Need(seat.cardRowA)->get_transform()->get_childCount() > 0)
        seatsWithCards.push_back(index);
    // From here on the local player is the one who leaves: the panels close, the seat is forgotten
    // and the chips return to the account. The number is set to -1 before the loop over the seats,
    // so the registry no longer ties the player to the old place.
    if (player->GetFlag())
    {
        C::Ui().HideLoading(true);
        C::Ui().ClosePanel(R1::kBetPanel, nullptr);
        C::Show(actionPanel.Get(), false);
        local->seated = false;
        local->SetOption2(false);
        local->SetNumber(-1);
        C::Interactable(seatedButton, false);
        localSeat = -1;
        if (chips > 0.0)
            local->SetAmount(local->GetAmount() + chips);
        for (int32_t i = 0; i < int32_t(seats.size()); ++i)
        {
            if (!IsAlive(seats[size_t(i)].Get()))
                continue;
            // A seat that still shows a hand is passed over unless betting is open, and so is one
            // held by another player. The remaining seats are reset.
            const bool withCards = std::find(seatsWithCards.begin(), seatsWithCards.end(), i) != seatsWithCards.end();
            if (withCards && !bettingOpen)
                continue;
            PlayerInfo* other = registry->FindPlayerByNumber(i);
            if (other != nullptr && !other->GetFlag())
                continue;
            seats[size_t(i)]->ResetSeat();
        }
        // The wish to go back to the lobby is used up here: it is cleared before the scene loads,
        // so the next time the player leaves a seat it does not trigger again. Leaving is raised
        // first, as the RoomClosed case acts on it.
        if (CardTables::ReturnToLobby)
        {
            NetworkEvents::GetInstance()->Leaving = true;
            CardTables::ReturnToLobby = false;
            LoadSceneAsync(R1::kExitScene);
        }
        if (GlobalSettings::inputFlag)
        {
            // Controller navigation starts again at the dialog's button.
            ScriptRef<OrvexEngine::Transform> button = C::Need(roomDialog)->get_transform()->Find(C::Text(R1::kDialogFocusButton).Get());
            ScriptRef<OrvexEngine::UI::Button> control = C::Need(button)->get_gameObject()->GetComponent<OrvexEngine::UI::Button>();
            C::Need(control)->Select();
        }
        return;
    }
    // The same rule for another player's seat: while betting is closed a remembered hand stays on
    // the table, and ResetTable clears the seat later.
    const bool withCards = std::find(seatsWithCards.begin(), seatsWithCards.end(), index) != seatsWithCards.end();
    if (!withCards || bettingOpen)
        seat.ResetSeat();
    // The removal comes last because the player's record is read up to this point. Nothing may use
    // the pointer afterwards.
    registry->RemovePlayer(player->GetName());
}

void RoomController1::StartBetTimer(int32_t seconds)
{
    namespace C = roomcontroller1;
    namespace R1 = Room1Literals;
    // While this is set, ClearSeatOfPlayer resets a seat even if its cards are still remembered.
    // StopBetTimer and ResetTable take it back.
    bettingOpen = true;
    C::SetText(betTimerText.Get(), std::to_string(seconds));
    ScriptRef<OrvexEngine::UI::Text> caption = FirstChildText(C::Need(betTimerText)->get_gameObject().Get());
    C::SetText(C::Need(caption), Localization::Get(R1::kCountdownKey));
    // A time of 0 hides the timer; the betting phase is open all the same.
    betTimerText->get_gameObject()->SetActive(seconds != 0);
    LocalPlayerInfo* local = C::Local();
    UIManager* manager = &C::Ui();
    // The panel opens for a seated player who has not bet yet, does not hold the dealer's seat and
    // does not have it open already. A timer reply that comes again during the same phase
    // therefore leaves an open panel alone.
    if (local->seated && local->GetOption2() && localSeat != DealerSeat && !manager->IsPanelOpen(R1::kBetPanel))
        manager->OpenPanel(R1::kBetPanel, nullptr);
}

void RoomController1::StopBetTimer(int32_t seconds)
{
    namespace C = roomcontroller1;
    bettingOpen = false;
    // The seconds stay visible unless they are 0, but the countdown caption is blanked, since
    // betting is over.
    C::SetText(betTimerText.Get(), std::to_string(seconds));
    ScriptRef<OrvexEngine::UI::Text> caption = FirstChildText(C::Need(betTimerText)->get_gameObject().Get());
    C::SetText(C::Need(caption), std::string());
    betTimerText->get_gameObject()->SetActive(seconds != 0);
}

OrvexEngine::Vector3 RoomController1::SeatChipTarget(int32_t seatIndex)
{
    // The sign is tested before the conversion to unsigned, where -1 would turn into a huge index.
    // A seat below zero gets the origin.
    return seatIndex < 0 ? OrvexEngine::Vector3(0.0f, 0.0f, 0.0f) : SeatOffsetTableC::GetOffset(uint32_t(seatIndex));
}

void RoomController1::PlaceBet(int32_t number, int32_t amount)
{
    namespace C = roomcontroller1;
    namespace R1 = Room1Literals;
    const int32_t s = number - 1;
    C::PlaySound(R1::kBetSound);
    SeatView& seat = SeatAtIndex(s);
    // For the player's own bet the option is switched off, so the next timer reply does not open
    // the panel again, and the panel closes. Bets of other seats only move chips and labels.
    if (s == localSeat)
    {
        C::Local()->SetOption2(false);
        LocalBet = amount;
        C::Ui().ClosePanel(R1::kBetPanel, nullptr);
    }
    const OrvexEngine::Vector3 target = SeatChipTarget(s);
    seat.MoveChipsTo(0, target.x, target.y, target.z, amount);
    // The label also serves as a mark that the chips are down: BetsOpened skips seats where it is
    // active, and BetPlaced takes its text as the earlier bet.
    C::Show(seat.betLabel.Get(), true);
    C::SetText(C::BetText(seat.betLabel.Get()), GameUtility::FormatNumber(amount));
}

void RoomController1::DealInitialCards(int32_t dealerCard, int32_t turnNumber, const std::vector<int32_t>& first,
                                       const std::vector<int32_t>& second, const std::vector<int32_t>& values)
{
    namespace C = roomcontroller1;
    Room1CardDealer* dealer = C::Need(cardDealer);
    // ResetTable switches the card dealer's object off, so it has to be on again before the
    // opening deal starts.
    dealer->get_gameObject()->SetActive(true);
    dealer->DealOpeningCards(first, second, values, true);
    // Cards are numbered 0 to 51, 13 to a suit, and these four are the aces, the same ones
    // CardPoints counts as 1. Insurance is offered only against an ace on show.
    C::Interactable(insuranceButton, dealerCard == 0 || dealerCard == 13 || dealerCard == 26 || dealerCard == 39);
    SetTurn(turnNumber - 1, nullptr);
    // The split is judged from the lists and not from the rows, because the opening deal still
    // lays its cards one by one. Cards 5 and 18 both leave 5 when divided by 13, so that hand may
    // split.
    if (C::LocalSeated() && localSeat != -1)
        C::Interactable(splitButton, HasPair({ dealsteps::ValueAt(first, localSeat), dealsteps::ValueAt(second, localSeat) }));
}

void RoomController1::RevealDealerCard(int32_t card, int32_t value)
{
    namespace C = roomcontroller1;
    SeatView& dealer = SeatAtIndex(DealerSeat);
    // The total is written first, so it appears even when the face-down card or its face cannot be
    // found and the method stops early.
    C::SetText(C::LabelOn(dealer.labelledMarkers[0].Get()), std::to_string(value));
    // The face-down card is found by its object name, which depends on the client in use. Whoever
    // lays that card must give it the matching name, or it stays covered.
    ScriptRef<OrvexEngine::Transform> hidden = C::Need(dealer.cardRowA)->get_transform()->Find(C::Text(UseNewerClient ? Room1Literals::kHiddenCardNameNewer : Room1Literals::kHiddenCardName).Get());
    if (!IsAlive(hidden.Get()))
        return;
    OrvexEngine::GameObject* face = dealsteps::FindFace(cardFaces.Get(), dealsteps::DealtFaceName(card));
    if (!IsAlive(face))
        return;
    // The hidden card takes on the real face in place and keeps its spot in the row; no second
    // card is spawned.
    dealsteps::TakeFace(hidden->get_gameObject().Get(), face);
    hidden->get_gameObject()->SetActive(true);
}

void RoomController1::StartNewRound(int32_t round)
{
    // With the option set again, the next StartBetTimer may open the bet panel for the player.
    if (roomcontroller1::LocalSeated())
        roomcontroller1::Local()->SetOption2(true);
    StartCoroutine(ResetTable());
    roomcontroller1::SetRoundLine(roundNumberText.Get(), std::to_string(round));
}

void RoomController1::ShowDealtCard(int32_t number, int32_t card, int32_t value, int32_t splitCard, int32_t splitValue, int32_t hand,
                                    int32_t turnNumber)
{
    namespace C = roomcontroller1;
    C::Ui().HideLoading(true);
    const int32_t s = number - 1;
    SeatView& seat = SeatAtIndex(s);
    Room1CardDealer* dealer = C::Need(cardDealer);
    // Plays the same part as the CardDealt case, but the reply names single cards and totals, so
    // nothing is counted in the rows. Hand 1 goes to row B, any other value to row A.
    if (hand == 1)
    {
        if (splitValue != 0)
        {
            C::Show(seat.labelledMarkers[1].Get(), true);
            C::SetText(C::LabelOn(seat.labelledMarkers[1].Get()), std::to_string(splitValue));
        }
        // Runs for the first card after a split only. isSplit keeps later cards of that hand from
        // emptying both rows again.
        if (!seat.isSplit)
        {
            ReturnToPool(seat.cardRowA.Get(), true);
            ReturnToPool(seat.cardRowB.Get(), true);
            DealCardToSeat(splitCard, s, true, true);
            C::SetText(C::LabelOn(seat.labelledMarkers[0].Get()), std::to_string(CardPoints(splitCard)));
            ShowBadge(seat.splitBadge);
            seat.isSplit = true;
            if (s == localSeat)
                C::Interactable(splitButton, false);
        }
        dealer->DealCard(splitCard, s, splitValue, false, splitValue > 21);
    }
    else
    {
        C::HideBadge(seat.hiddenBadge1.Get());
        // No bust flag comes with this reply, so it is taken from the total: 21 still stands, 22
        // is bust.
        dealer->DealCard(card, s, value, true, value > 21);
    }
    SetTurn(turnNumber - 1, nullptr);
}

void RoomController1::DealCardLogged(int32_t number, int32_t card, int32_t value, int32_t turnNumber)
{
    roomcontroller1::LogPlain(Room1Literals::kDealLog);
    // Hand 0 selects the plain branch, which does not read the two split arguments, so they are
    // passed as 0.
    ShowDealtCard(number, card, value, 0, 0, 0, turnNumber);
}

void RoomController1::SplitHand(int32_t splitCard, int32_t card, int32_t number, int32_t splitValue, int32_t value)
{
    ShowBadge(SeatAtIndex(number - 1).splitBadge);
    // The seat's own number is passed as the turn as well, so the player who split goes on
    // playing.
    ShowDealtCard(number, card, value, splitCard, splitValue, 1, number);
}

void RoomController1::ShowDoubleDown(int32_t number, int32_t turnNumber)
{
    namespace C = roomcontroller1;
    C::HideLoadingWhenSeated();
    // Shown until the round is reset: no closing sequence.
    if (ScriptRef<OrvexEngine::Animator> badge = SeatAtIndex(number - 1).doubleDownBadge; IsAlive(badge.Get()))
    {
        badge->get_gameObject()->SetActive(true);
        badge->SetTrigger(C::Text(Room1Literals::kBadgeTrigger).Get());
    }
    SetTurn(turnNumber - 1, nullptr);
}

void RoomController1::ShowInsurance(int32_t number, double amount)
{
    namespace C = roomcontroller1;
    const int32_t s = number - 1;
    SeatView& seat = SeatAtIndex(s);
    const OrvexEngine::Vector3 target = SeatChipTarget(s);
    // The chips and the badge are shown for every seat that insures. The button and the loading
    // cover concern the local player alone, who can insure once per round.
    seat.PlaceInsuranceChips(target.x, target.y, target.z, amount);
    ShowBadge(seat.insuranceBadge);
    if (s == localSeat && C::LocalSeated())
    {
        C::Interactable(insuranceButton, false);
        C::Ui().HideLoading(true);
    }
}

void RoomController1::SettleFromDealer(int32_t seat, int32_t towards, double amount)
{
    namespace C = roomcontroller1;
    SeatView& view = SeatAtIndex(seat);
    // The result stands at the settled seat while the dealer's seat runs the move towards the
    // other one. SeatSettled names the same seat for both; SettleSeat may name two.
    C::ShowSeatResult(view, GameUtility::FormatNumber(amount));
    StartCoroutine(HideAfterDelay(view.resultObject, false));
    C::Show(view.betLabel.Get(), false);
    const OrvexEngine::Vector3 to = SeatAtIndex(towards).get_transform()->get_localPosition();
    SeatAtIndex(DealerSeat).StartMoveCoroutine(to.x, to.y, to.z);
}

void RoomController1::SettleSeat(int32_t a, int32_t b, int32_t c, int32_t d, int32_t dealerAmount, double newAmount)
{
    namespace C = roomcontroller1;
    namespace R1 = Room1Literals;
    // Both seats arrive counting from 1. When the first is not the dealer's, that seat is paid
    // from the dealer; when it is, the second seat's chips go to the house.
    const int32_t first = a - 1;
    const int32_t second = b - 1;
    // -1 stands for nothing to write. A local player on either side reads the new amount, a local
    // player in the dealer's seat reads the dealer's amount, and anyone else keeps the line as it
    // is.
    double line = -1.0;
    if ((first == localSeat && first != DealerSeat) || second == localSeat)
        line = newAmount;
    else if (first == localSeat && localSeat == DealerSeat)
        line = dealerAmount;
    if (line != -1.0 && IsAlive(seatInfoText.Get()))
        C::SetText(seatInfoText.Get(), GameUtility::FormatNumber(line));
    // The settle's chips are those the settled seat holds after it (the seat itself when something
    // came back, the seat the house took from otherwise), and the dealer amount the house's bank
    // after it: every seat's plate and the dealer's show them from the payout on. Over this client
    // nothing else writes a seat's chips after its seating, so the bots' and the dealer's plates
    // (the dealer's when the house paid) kept the figures of the player's entry; the local seat's
    // chips are also the ones a stand-up gives back to the balance.
    const int32_t settled = first != DealerSeat ? first : second;
    // A new amount of -1 means that the reply has none, and the plate keeps its figure. The
    // dealer's plate is left out because it is written from dealerAmount just below.
    if (newAmount != -1.0 && settled != DealerSeat)
    {
        C::SetText(SeatAtIndex(settled).amountLabel.Get(), GameUtility::FormatNumber(newAmount));
        if (settled == localSeat)
            C::Local()->SetAmount2(newAmount);
        else if (PlayerInfo* player = PlayerRegistry::GetInstance()->FindPlayerByNumber(settled); player != nullptr && !player->GetFlag())
            player->SetAmount2(newAmount);
    }
    SeatView& dealer = SeatAtIndex(DealerSeat);
    C::SetText(dealer.amountLabel.Get(), GameUtility::FormatNumber(dealerAmount));
    if (first != DealerSeat)
    {
        // The figure shown is the difference of the two amounts: 300 and 100 give 200.
        SettleFromDealer(first, second, double(c) - double(d));
        return;
    }
    const OrvexEngine::Vector3 home = dealer.get_transform()->get_localPosition();
    dealer.StartTweenCoroutine(home.x, home.y, home.z, R1::kBankTweenSeconds);
    C::ShowSeatResult(dealer, GameUtility::FormatNumber(double(c) - double(d)));
    // The count-up after the pause adds dealerRoundTotal, which this method does not raise. The
    // plate already holds the bank's new figure, so only takings from BankCollected would come on
    // top.
    StartCoroutine(HideAfterDelay(dealer.resultObject, true));
    SeatAtIndex(second).StartTweenCoroutine(home.x, home.y + R1::kDealerSettleRise, home.z, R1::kDealerSettleSeconds);
}

void RoomController1::ShowBalance(double balance)
{
    namespace C = roomcontroller1;
    GlobalSettings::lastWinAmount = balance;
    C::Ui().ShowServerBalance(balance);
    // The count starts from the figure the label shows now, so a change that arrives during an
    // earlier count goes on from there without a jump.
    GameUtility::TweenNumber(C::Need(balanceText), GameUtility::ParseNumber(C::LabelText(balanceText.Get())), balance);
}

void RoomController1::ShowChatMessage(const std::string& message, const std::string& sender)
{
    namespace C = roomcontroller1;
    C::LogPlain(message + Room1Literals::kChatLogSeparator + sender);
    LocalPlayerInfo* local = C::Local();
    // The local record is used only while the player is seated; other senders are looked up by
    // name. A speaker who is unknown or has no seat is logged, but no bubble appears, as there is
    // no seat to show it at.
    const PlayerInfo* speaker = sender == local->GetName() && local->seated ? local : PlayerRegistry::GetInstance()->FindPlayerByName(sender);
    if (speaker == nullptr || speaker->GetNumber() == -1)
        return;
    SeatAtIndex(speaker->GetNumber()).ShowAndTweenNode(message);
}

void RoomController1::ShowNotice(const std::string& text)
{
    namespace C = roomcontroller1;
    // An empty notice leaves the bubble with its present text.
    if (text.empty())
        return;
    std::string shown;
    for (size_t i = 0; i < text.size(); ++i)
    {
        // Each line break becomes one kNoticeLineEnd, whichever way it was written. A carriage
        // return followed by a line feed is a single break, hence the extra step; two line feeds
        // in a row give two.
        if (text[i] == '\r' || text[i] == '\n')
        {
            shown += Room1Literals::kNoticeLineEnd;
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            continue;
        }
        shown += text[i];
    }
    C::Need(noticeBubble)->SetText(C::Text(shown).Get());
}

void RoomController1::ShowBadge(const ScriptRef<OrvexEngine::Animator>& badge)
{
    if (!IsAlive(badge.Get()))
        return;
    // The object is activated before the trigger is set, so the animator is running when the
    // trigger reaches it. The sequence started below hides the badge again after kBadgeSeconds.
    badge->get_gameObject()->SetActive(true);
    badge->SetTrigger(roomcontroller1::Text(Room1Literals::kBadgeTrigger).Get());
    StartCoroutine(HideAnimatorAfter(badge, Room1Literals::kBadgeSeconds));
}

void RoomController1::AcknowledgeAction(int32_t number)
{
    roomcontroller1::Ui().HideLoading(true);
    SetTurn(number - 1, nullptr);
}

// ---- Turn and card helpers ------------------------------------------------------------------------

SeatView& RoomController1::SeatAtIndex(int32_t seat)
{
    // Reply numbers pass through here after their 1 is taken off, so a seat number of 0 arrives as
    // -1 and raises the index error. The sign is tested before the conversion to size_t, which
    // would hide it.
    if (seat < 0 || size_t(seat) >= seats.size())
        RaiseIndexError();
    return *roomcontroller1::Need(seats[size_t(seat)]);
}

void RoomController1::SetTurn(int32_t seat, const CardDealtPayload* cards)
{
    namespace C = roomcontroller1;
    namespace R1 = Room1Literals;
    // The panel is hidden first and comes back only if the turn is the local player's. An index
    // that matches no seat, such as -1, therefore puts out all highlights and leaves the panel
    // hidden.
    C::Show(actionPanel.Get(), false);
    for (int32_t i = 0; i < int32_t(seats.size()); ++i)
    {
        SeatView* view = seats[size_t(i)].Get();
        if (!IsAlive(view))
            continue;
        if (i != seat)
        {
            if (IsAlive(view->turnHighlight.Get()))
                view->turnHighlight->SetActive(false);
            continue;
        }
        if (IsAlive(view->turnHighlight.Get()))
            view->turnHighlight->SetActive(true);
        // The dealer's seat gets the highlight but no action buttons, even when the local player
        // holds it.
        if (seat != localSeat || !C::LocalSeated() || seat == DealerSeat)
            continue;
        C::Show(actionPanel.Get(), true);
        const int32_t a = dealsteps::ActiveChildCount(C::Need(view->cardRowA)->get_transform().Get());
        const int32_t b = dealsteps::ActiveChildCount(C::Need(view->cardRowB)->get_transform().Get());
        // The scene's two card buttons are hit and stand, which a hand of three cards or more
        // still needs (turning them off there left a player who hit once unable to stand); the
        // split and the insurance are the two-card choices.
        C::Interactable(twoCardButtonA, true);
        C::Interactable(twoCardButtonB, true);
        // Cards in both rows count, so a split hand reaches three with its next card. Below three,
        // the split and insurance buttons keep the state that the opening deal gave them.
        if (a + b >= 3)
        {
            C::Interactable(splitButton, false);
            C::Interactable(insuranceButton, false);
        }
        if (cards != nullptr)
        {
            std::vector<int32_t> held = { C::ListAt<int32_t>(cards->firstCards, 0), C::ListAt<int32_t>(cards->firstCards, 1) };
            // 52 marks an empty slot and must be left out: it leaves 0 when divided by 13, just as
            // the aces do, so HasPair would match it with an ace.
            for (int32_t slot = 2; slot <= 6; ++slot)
                if (const int32_t card = C::ListAt<int32_t>(cards->firstCards, slot); card != 52)
                    held.push_back(card);
            C::Interactable(splitButton, HasPair(held) && !view->isSplit);
        }
        C::PlaySound(R1::kTurnSound);
    }
}

bool RoomController1::DealCardToSeat(int32_t card, int32_t seat, bool visible, bool firstHand)
{
    namespace C = roomcontroller1;
    namespace R1 = Room1Literals;
    // 52 means a face-down card at the dealer's seat only. Elsewhere it is looked up like any
    // other card number.
    const bool faceDown = card == 52 && seat == DealerSeat;
    const std::string name = faceDown ? std::string(GameLiterals::DealEffects::ChildHiddenCardFace) : dealsteps::DealtFaceName(card);
    OrvexEngine::GameObject* face = dealsteps::FindFace(C::Need(cardFaces), name);
    // The face is looked up before a card is spawned, so a card without a face takes nothing from
    // the pool.
    if (!IsAlive(face))
        return false;
    SeatView& view = SeatAtIndex(seat);
    OrvexEngine::GameObject* hand = C::Need(firstHand ? view.cardRowA : view.cardRowB);
    OrvexEngine::Transform* made = C::SpawnCardInto(C::Need(cardPrefab), hand);
    dealsteps::TakeFace(made->get_gameObject().Get(), face);
    // An invisible card is hidden only after it has been numbered and placed. Later counts of the
    // row's active cards do not include it.
    made->get_gameObject()->SetActive(visible);
    // True means that an open card was laid. A face-down card gives false too, so a false result
    // does not say that the row is unchanged.
    return !faceDown;
}

bool RoomController1::HasPair(const std::vector<int32_t>& cards)
{
    // Compares every two cards by rank, not by points: 12 and 25 are a pair, while 9 and 10 are
    // not, though both count 10. Fewer than two cards give false.
    for (size_t i = 0; i < cards.size(); ++i)
        for (size_t j = i + 1; j < cards.size(); ++j)
            if (cards[i] % 13 == cards[j] % 13)
                return true;
    return false;
}

int32_t RoomController1::CardPoints(int32_t card)
{
    if (card == 0 || card == 13 || card == 26 || card == 39)
        return 1;
    // The rank within the suit starts at 0, so card 1 counts 2 and card 4 counts 5. Card 12 would
    // come to 13 and is held at 10, as are the other picture cards.
    return std::clamp(card % 13 + 1, 2, 10);
}

void RoomController1::ReturnToPool(OrvexEngine::GameObject* parent, bool hand)
{
    namespace C = roomcontroller1;
    namespace R1 = Room1Literals;
    OrvexEngine::Transform* at = C::Need(ScriptRef<OrvexEngine::GameObject>(parent))->get_transform().Get();
    // Cards come from the dealt cards' pool, chips from the seats' chip pools of the scene: each
    // goes back to the pool that spawned it, or the chips would stay on the felt into the next
    // round. The dealer's stack holds the five-chip throw's chips beside the bets' pool's, and a
    // chip handed to a pool that did not spawn it is refused with a warning and stays shown.
    GameKits::SpawnPool* cards = hand ? GameKits::PoolRegistry::Get(C::TCL::PoolDealtCards) : nullptr;
    for (int32_t i = 0; i < at->get_childCount(); ++i)
    {
        ScriptRef<OrvexEngine::Transform> child = at->GetChild(i);
        // The card gets its plain name back. RevealDealerCard looks for the hidden card by name,
        // and a returned card that kept the name could be found in its place.
        if (hand)
            dealsteps::Rename(child->get_gameObject().Get(), R1::kCardObjectName);
        GameKits::SpawnPool* pool = hand ? cards : SeatView::ChipPoolHolding(child.Get());
        // A child that is already back in its pool is passed over, so emptying the same row twice,
        // as two resets in a row do, returns each card once. A chip that no pool claims stays
        // where it is.
        if (pool != nullptr && !pool->IsDespawned(child.Get()))
            pool->Despawn(child.Get());
    }
}

// ---- Timed sequences ------------------------------------------------------------------------------

ScriptCoroutine RoomController1::HideAfterDelay(ScriptRef<OrvexEngine::GameObject> object, bool countDealer)
{
    namespace C = roomcontroller1;
    co_yield NewWaitForSeconds(Room1Literals::kResultSeconds);
    C::Show(object.Get(), false);
    if (!countDealer)
        co_return;
    SeatView& dealer = SeatAtIndex(DealerSeat);
    // The count-up starts from what the plate shows after the pause: 5000 with takings of 150 runs
    // to 5150.
    const double from = GameUtility::ParseNumber(C::LabelText(dealer.amountLabel.Get()));
    GameUtility::TweenNumber(dealer.amountLabel.Get(), from, from + dealerRoundTotal);
    // Each lost bet starts its own hide sequence, and the first to finish adds the whole sum.
    // Without the zero here, the next one would add the same takings again.
    dealerRoundTotal = 0.0;
}

ScriptCoroutine RoomController1::ResetTable()
{
    namespace C = roomcontroller1;
    bettingOpen = false;
    roundMarker = false;
    dealerUpCard = -1;
    // With the list empty, hands left behind by departed players no longer protect their seats,
    // and the loop below clears those too.
    seatsWithCards.clear();
    PlayerRegistry* registry = PlayerRegistry::GetInstance();
    for (int32_t i = 0; i < int32_t(seats.size()); ++i)
    {
        if (!IsAlive(seats[size_t(i)].Get()))
            continue;
        SeatView& seat = *seats[size_t(i)];
        // The plate's name is written again from the stored one, which undoes a blanked or
        // replaced text. Seats without a player go through ResetSeat further down, so this must
        // come before it.
        C::SetText(seat.nameLabel.Get(), GameUtility::TruncateText(seat.storedName, 8));
        for (OrvexEngine::GameObject* label : { seat.labelledMarkers[0].Get(), seat.labelledMarkers[1].Get() })
        {
            C::SetText(C::LabelOn(label), std::string());
            C::Show(label, false);
        }
        if (IsAlive(seat.extraNode.Get()))
            seat.extraNode->SetActive(false);
        C::Show(seat.resultObject.Get(), false);
        C::SetText(C::BetText(seat.betLabel.Get()), std::string());
        C::Show(seat.betLabel.Get(), false);
        seat.statusShown = false;
        seat.isSplit = false;
        for (OrvexEngine::Animator* badge : { seat.hiddenBadge1.Get(), seat.doubleDownBadge.Get(), seat.hiddenBadge2.Get() })
            C::HideBadge(badge);
        ReturnToPool(seat.chipStack.Get(), false);
        ReturnToPool(seat.cardRowA.Get(), true);
        ReturnToPool(seat.cardRowB.Get(), true);
        if (IsAlive(seat.insuranceChipContainer.Get()))
            ReturnToPool(seat.insuranceChipContainer.Get(), false);
        // No registered player means a free seat. After its reset the sit button is switched off
        // if the local player already sits somewhere, since one player holds one seat.
        if (registry->FindPlayerByNumber(i) == nullptr)
        {
            seat.ResetSeat();
            if (C::LocalSeated() && IsAlive(seat.sitButton.Get()))
                seat.sitButton->SetActive(false);
        }
    }
    for (auto& entry : registry->GetPlayers())
        if (entry.second)
            entry.second->SetOption1(false);
    seatCardLookup.clear();
    if (IsAlive(cardDealer.Get()))
        cardDealer->get_gameObject()->SetActive(false);
    // Hit and stand start the round enabled, while insurance and split stay off until
    // DealInitialCards has seen the cards.
    C::Interactable(twoCardButtonA, true);
    C::Interactable(twoCardButtonB, true);
    C::Interactable(insuranceButton, false);
    C::Interactable(splitButton, false);
    C::LogPlain(Room1Literals::kResetLog);
    // The whole reset is done before this one yield, which is there to make the function a
    // coroutine.
    co_yield ScriptRef<ScriptObject>();
}

void RoomController1::FadeBanner(OrvexEngine::UI::Text* text, float value) { roomsteps::FadeBanner(bannerObject.Get(), text, value); }
} // namespace Game
