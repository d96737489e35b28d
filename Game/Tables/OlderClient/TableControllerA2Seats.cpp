// Table A2: players taking and leaving seats, new hands, the table-state replies and the jackpot.
#include "Game/Tables/OlderClient/TableControllerA2.h"

#include "Game/Helpers/TextHelpers.h"
#include "Game/Helpers/GameUtility.h"
#include "Game/Helpers/SeatMarkerOffsets.h"
#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Services/Localization.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/UIManager.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Game/Tables/OlderClient/TableControllerA2Parts.h"
#include "Game/Tables/OlderClient/TableControllerB.h"
#include "Game/Tables/Effects/TableEases.h"
#include "Game/Rooms/Room5/FifthRoomCommands.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Platform/GameKits/Tween/TableTween.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/Transform.h"
#include "ServerClient/Legacy/LegacyDataObject.h"

namespace Game
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace A2L = GameLiterals::TableA2;

namespace tablecontrollera2seats
{
// Only the label is cut to kNameLength; storedName keeps the full name, and OnSitDownReply
// compares that one to find the seat a player has left. ResetHand writes the label again from
// storedName, which takes off any action word the last hand put over the name.
void ShowName(SeatView* seat, const std::string& name)
{
    tablea2::WriteSeatName(seat, GameUtility::TruncateText(name, A2L::kNameLength));
}

// A text of a whole number (a missing text is 0); anything else is the format failure.
int32_t ConvertToInt32(const LegacyDataObject& data, const std::string& key)
{
    // A sit-down without Key5 therefore lands on seat 0, and a state reply for a new hand without
    // Key2 puts the dealer button at seat 0. OnNewHand reads its dealer with ReplyInteger
    // directly, without this default.
    return !tablea2::Has(data, key) ? 0 : ReplyInteger(data, key);
}

// An amount of the buy-in options: one decimal number, group separators allowed.
double ParseOption(const std::string& text) { return GameUtility::ParseNumber(text); }

// A value's text as the server sent it: a text as it is, a number in its shortest form.
std::string ValueText(const LegacyDataObject& data, const std::string& key)
{
    // Both forms of a card or round figure end as the same text: a rank sent as the number 14 and
    // one sent as "14" both give "14", and a round of 17.0 shows as "17".
    const LegacyValue value = data.Get(key);
    if (value.Is<std::string>())
        return value.As<std::string>();
    return PlainNumberText(data.GetNumber(key));
}

// The local player's own record is counted too, seated or not. A count of 1 is therefore the local
// player alone, and 2 is he and one other.
int32_t RegisteredCount() { return int32_t(PlayerRegistry::GetInstance()->GetPlayers().size()); }

// Tells whether a record in the registry has this seat number; what the seat itself shows plays no
// part. With remoteOnly the flagged record, the local player's own, is passed over. An unseated
// player has number -1 and so matches no seat index.
bool SeatHeldByRegistered(int32_t seat, bool remoteOnly)
{
    for (const auto& [name, player] : PlayerRegistry::GetInstance()->GetPlayers())
        if (player->GetNumber() == seat && !(remoteOnly && player->GetFlag()))
            return true;
    return false;
}

// The label is a child found by name and must carry a Text. A dead toggle or a missing child
// raises the null-reference error, which ends the calling reply at that point with the later
// labels unwritten.
void SetToggleLabel(ui::Toggle* toggle, const std::string& text)
{
    if (!IsAlive(toggle))
        RaiseNullReferenceError();
    ScriptRef<api::Transform> label = toggle->get_transform()->Find(ScriptStringNew(A2L::ObjToggleLabel).Get());
    if (!label)
        RaiseNullReferenceError();
    tablea2::WriteText(label->GetComponent<ui::Text>().Get(), text);
}

void ToggleOff(ui::Toggle* toggle)
{
    if (!IsAlive(toggle))
        RaiseNullReferenceError();
    toggle->set_isOn(false);
}

// LeavePending is static and outlives the table, so it is cleared before the scene load starts;
// left set, the next own stand-up would leave again. OnStandUp comes here from two places: for a
// local player without a seat, and after his seat has been given up.
void ReturnToLobby()
{
    TableControllerA2::LeavePending = false;
    NetworkEvents::GetInstance()->Leaving = true;
    NetworkEvents::GetInstance()->Reserved2 = -1;
    LoadSceneAsync(A2L::SceneLoading);
}
} // namespace tablecontrollera2seats

// The place is relative to the seat, since MoveDealerButton makes the button a child of the seat
// first. A seat of -1 becomes 4294967295 here, though on that path the seat lookup has already
// failed for it.
OrvexEngine::Vector3 DealerButtonPosition(int32_t seat)
{
    // A negative seat wraps to a number past the table, which places the button at the seat itself.
    return SeatMarkerOffsets::ForSeat(uint32_t(seat), 1);
}

// ---- Seats ----
void TableControllerA2::OnSitDownReply(const LegacyDataObject& data)
{
    const std::string command = ReplyText(data, A2L::LitEmptyAmount);
    // A refused sit-down is a notice: the command dispatch shows it (one pop-up) after this.
    if (command == A2L::CmdNotice)
        return;
    if (command != A2L::CmdSeated)
        return;
    PlayerRegistry* registry = PlayerRegistry::GetInstance();
    // The count is taken before the newcomer is registered, so the local player and one other are
    // enough to drop the waiting reset. Left waiting, it would run ResetHand over a table that is
    // filling up again.
    if (handEnded && tablecontrollera2seats::RegisteredCount() > 1)
        CancelInvoke(ScriptStringNew(A2L::LitDelayedCall).Get());

    // The seat, name, chips, address and balance are all read before any seat is touched, so a
    // seat text that does not convert ends the reply with the seats and the registry as they were.
    const int32_t number = tablecontrollera2seats::ConvertToInt32(data, A2L::Key5);
    const std::string name = ReplyText(data, A2L::Key2);
    const double chips = ReplyFlexibleNumber(data, A2L::Key4);
    const std::string avatarAddress = ReplyText(data, A2L::Key6);
    const double balance = data.GetNumber(A2L::Key8);

    // A number outside the table raises the index failure here, ahead of every registry change, so
    // no record is made for a seat that does not exist. With six seats, 6 and -1 both fail.
    SeatView* seat = tablea2::Seat(*this, number);
    tablecontrollera2seats::ShowName(seat, name);
    tablea2::WriteText(seat->amountLabel.Get(), GameUtility::FormatNumber(chips));
    tablea2::ShowObject(seat->occupiedMarker.Get(), true);
    tablea2::ShowObject(seat->sitButton.Get(), false);
    seat->storedName = name;
    for (ScriptRef<api::GameObject>& card : seat->cards)
        tablea2::ShowObject(card.Get(), false);
    tablea2::ShowObject(seat->cardBacks.Get(), false);
    tablea2::ShowObject(seat->betLabel.Get(), false);
    // Holds until the next ResetHand. Until then CanRaise does not count this player as someone to
    // raise against.
    seat->joinedMidRound = true;
    seat->allInMark = false;
    tablea2::ReturnPooledChips(seat->chipStack.Get());

    LocalPlayerInfo* local = registry->GetLocalPlayer();
    // The name alone decides whether this is the own seat. The own branch moves the chips from the
    // balance to the seat: a balance of 1,000 and 400 chips leave 600.
    if (name == local->GetName())
    {
        // Closed whether or not it is open: the close also takes the backdrop down.
        UIManager::GetInstance()->ClosePanel(A2L::kBuyInPanel, nullptr);
        for (ScriptRef<SeatView>& other : seatViews)
            if (IsAlive(other.Get()))
                tablea2::ShowObject(other->sitButton.Get(), false);
        local->seated = true;
        local->SetOption2(false);
        local->SetNumber(number);
        local->SetAmount2(chips);
        local->SetAmount(local->GetAmount() - chips);
        UIManager* manager = UIManager::GetInstance();
        manager->ShowHeaderAvatarOn(seat->avatar.Get());
        // Only a list of exactly three amounts opens the panel. "100*200*1,500" labels the toggles
        // 100, 200 and 1,500 and sets topBuyIn to 1500; "100*200" or no list at all hides the
        // panel, with the player seated all the same.
        const std::vector<std::string> options = SplitFields(ReplyText(data, A2L::KeyBuyInOptions), '*');
        if (options.size() == 3)
        {
            tablecontrollera2seats::SetToggleLabel(buyInOption1Toggle.Get(), GameUtility::FormatNumber(tablecontrollera2seats::ParseOption(options[0])));
            tablecontrollera2seats::SetToggleLabel(buyInOption2Toggle.Get(), GameUtility::FormatNumber(tablecontrollera2seats::ParseOption(options[1])));
            tablecontrollera2seats::SetToggleLabel(buyInOption3Toggle.Get(), GameUtility::FormatNumber(tablecontrollera2seats::ParseOption(options[2])));
            topBuyIn = tablecontrollera2seats::ParseOption(options[2]);
            tablea2::ShowObject(buyInPanel.Get(), !NetworkEvents::GetInstance()->skipBuyInPanel);
        }
        else
            tablea2::ShowObject(buyInPanel.Get(), false);
    }
    else
    {
        tablea2::DownloadAvatar(*this, number, avatarAddress);
        // A registered player who changes seats keeps one record, at his new seat: a record left
        // at the old seat would let the next hand clear the seat he sits at.
        PlayerInfo* known = registry->FindPlayerByName(name);
        // This pointer owns a new record until AddPlayer takes it over, as known is a bare
        // pointer. The record is filled in first, so it enters the registry complete.
        std::shared_ptr<PlayerInfo> made;
        if (known == nullptr)
        {
            made = std::make_shared<PlayerInfo>(name);
            known = made.get();
        }
        known->SetAmount(balance);
        known->SetText1(avatarAddress);
        known->SetNumber(number);
        known->SetAmount2(chips);
        if (made)
            registry->AddPlayer(made);
    }

    // Takes the player off any other seat that still stores his name: after a move from seat 2 to
    // seat 4, seat 2 is reset here. ResetSeat brings the sit button back, so it is hidden again
    // afterwards; the order matters.
    for (size_t i = 0; i < seatViews.size(); ++i)
    {
        SeatView* other = seatViews[i].Get();
        if (int32_t(i) == number || !IsAlive(other) || other->storedName != name)
            continue;
        other->ResetSeat();
        tablea2::ShowObject(other->sitButton.Get(), false);
    }
    // The frames are drawn from the taken marks and sit buttons, so this comes after the last
    // change to either.
    tablea2::ShowSeatFrames(*this);
}

void TableControllerA2::OnStandUp(const LegacyDataObject& data)
{
    PlayerRegistry* registry = PlayerRegistry::GetInstance();
    PlayerInfo* player = registry->GetPlayer(ReplyText(data, A2L::Key4));
    if (player == nullptr)
        return;
    // The name is a copy because RemovePlayer, further down, can free the record it came from. The
    // record is not used after that call.
    const std::string name = player->GetName();
    api::Debug::Log(ScriptStringNew((name + A2L::LitStandLogSuffix).c_str()).Get());
    LocalPlayerInfo* local = registry->GetLocalPlayer();
    // No seat means nothing to clear, and the lookup below would fail on -1. A watcher who asked
    // to leave still has to go to the lobby, so that case is served before returning.
    if (player->GetNumber() == -1)
    {
        if (name == local->GetName() && LeavePending)
            tablecontrollera2seats::ReturnToLobby();
        return;
    }
    SeatView* seat = tablea2::Seat(*this, player->GetNumber());
    // Read before the seat is folded or reset: for the local player this shown figure is what goes
    // back to his balance.
    const double shown = tablea2::ShownAmount(seat->amountLabel.Get());
    if (!IsAlive(seat->betLabel.Get()))
        RaiseNullReferenceError();
    // A bet still on show keeps the seat standing as folded, unless the player had folded already.
    // A remote player's seat then stays so until ResetHand finds no record for it and resets it.
    // Without a bet the seat is freed at once.
    if (seat->betLabel->get_activeSelf())
    {
        if (!player->GetOption1())
            seat->ShowFolded();
    }
    else
        seat->ResetSeat();

    if (player->GetFlag())
    {
        UIManager::GetInstance()->HideLoading(true);
        local->seated = false;
        local->SetOption2(false);
        local->SetNumber(-1);
        if (shown > 0.0)
            local->SetAmount(local->GetAmount() + shown);
        localSeatIndex = -1;
        tablea2::ShowObject(buyInPanel.Get(), false);
        tablea2::ShowComponent(resultText.Get(), false);
        tablea2::ShowObject(seatedPanel.Get(), false);
        // Frees every seat no remote player holds, his own among them, which brings their sit
        // buttons back. His record stays in the registry, so the remoteOnly search is what keeps
        // it from counting.
        for (size_t i = 0; i < seatViews.size(); ++i)
            if (!tablecontrollera2seats::SeatHeldByRegistered(int32_t(i), true) && IsAlive(seatViews[i].Get()))
                seatViews[i]->ResetSeat();
        if (LeavePending)
            tablecontrollera2seats::ReturnToLobby();
    }
    else
    {
        if (local->seated)
            tablea2::ShowObject(seat->sitButton.Get(), false);
        registry->RemovePlayer(name);
    }
    tablea2::ShowSeatFrames(*this);

    // A hand needs two at the table. A registry of 1 is the local player alone; a registry of 2
    // with him unseated is one player and a watcher. Both schedule the reset, while a seated local
    // player with one opponent plays on.
    const int32_t count = tablecontrollera2seats::RegisteredCount();
    if (count < 2)
        ScheduleDelayedReset();
    else if (!local->seated && count < 3)
        ScheduleDelayedReset();
}

// Option 2 is the armed top-up: it is remembered here, and OnNewHand sends the request when the
// next hand begins. Sitting down and standing up both clear it, so it does not carry over to
// another stay.
void TableControllerA2::OnTopUpArmed(const LegacyDataObject&)
{
    LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
    if (!local->seated)
        return;
    local->SetOption2(true);
    UIManager::GetInstance()->HideLoading(true);
}

void TableControllerA2::ScheduleDelayedReset() { Invoke(ScriptStringNew(A2L::LitDelayedCall).Get(), A2L::kDelayedCallSeconds); }

void TableControllerA2::DelayedReset() { ResetHand(); }

// ---- Hands ----
void TableControllerA2::OnJackpot(const LegacyDataObject& data)
{
    const double amount = data.GetNumber(A2L::Key2);
    // The count runs from the figure on show to the new one, while the global jackpot takes the
    // new value at once and does not wait for the tween.
    GameUtility::TweenNumber(jackpotText.Get(), tablea2::ShownAmount(jackpotText.Get()), amount);
    GlobalSettings::jackpot = amount;
}

namespace tablecontrollera2seats
{
void WriteRound(TableControllerA2& table, const LegacyDataObject& data)
{
    tablea2::WriteText(table.roundText.Get(), std::string(A2L::LitRoundPrefix) + ValueText(data, A2L::Key4));
}

void MoveDealerButton(TableControllerA2& table, int32_t dealer)
{
    // The seat is looked up before the button is touched, so a dealer outside the table leaves the
    // button where it was. The parent is changed before the tween is built, because the target is
    // a local position under the new seat.
    SeatView* seat = tablea2::Seat(table, dealer);
    if (!IsAlive(table.dealerButton.Get()))
        RaiseNullReferenceError();
    table.dealerButton->get_transform()->SetParent(seat->get_transform().Get());
    GameKits::TweenArgs args;
    namespace Args = GameKits::TableTweenArgs;
    args.Set(Args::kLocal, GameKits::BoxBool(true).Get());
    args.Set(Args::kPosition, GameKits::BoxVector3(DealerButtonPosition(dealer)).Get());
    args.Set(Args::kDuration, GameKits::BoxFloat(0.25f).Get());
    args.Set(Args::kEase, GameKits::BoxEase(TableEase(21)).Get());
    GameKits::TableTweenMoveTo(table.dealerButton->get_gameObject().Get(), args);
}
} // namespace tablecontrollera2seats

void TableControllerA2::OnNewHand(const LegacyDataObject& data)
{
    // Dropped first, or a reset left waiting from the last hand would wipe this one a moment after
    // it starts.
    CancelInvoke(ScriptStringNew(A2L::LitDelayedCall).Get());
    ResetHand();
    const int32_t dealer = ReplyInteger(data, A2L::Key2);
    tablecontrollera2seats::WriteRound(*this, data);
    // The automatic top-up the server armed goes out with the new hand.
    LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
    // Asked after ResetHand, whose work leaves Option2 alone, so a top-up armed during the last
    // hand is still seen here.
    if (local->seated && local->GetOption2())
        SendAutoTopUp();
    tablecontrollera2seats::MoveDealerButton(*this, dealer);
}

void TableControllerA2::OnTableStateReply(const LegacyDataObject& data)
{
    handRunning = true;
    const std::string* command = data.GetString(A2L::LitEmptyAmount);
    if (command == nullptr)
        return;
    if (*command == A2L::CmdStateBoard)
    {
        const LegacyDataObjectPtr board = data.GetObject(A2L::Key2);
        if (!board)
            return;
        BoardStage = 3;
        // The key moves on only when a card is found. Three cards use the keys 2 to 7 for
        // positions 0 to 2; positions 3 and 4 then both look at key 8, find nothing and stay
        // empty.
        int32_t key = 2;
        for (int32_t position = 0; position < 5; ++position)
        {
            if (!tablea2::Has(*board, std::to_string(key)))
                continue;
            const std::string rank = tablecontrollera2seats::ValueText(*board, std::to_string(key++));
            const std::string suit = tablecontrollera2seats::ValueText(*board, std::to_string(key++));
            PlaceBoardCard(position, rank, suit, false);
        }
    }
    else if (*command == A2L::CmdStatePots)
    {
        const int32_t count = ReplyInteger(data, A2L::Key2);
        // Pot n stands under key n + 3, taken from the last pot down: a count of 2 reads "4" for
        // pot 1 and then "3" for pot 0. A pot that gets no view is passed over, and a count of 0
        // starts nothing.
        for (int32_t pot = count - 1; pot >= 0; --pot)
        {
            PotView* view = tablea2::PotFor(potViews, pot);
            if (view == nullptr)
                continue;
            StartCoroutine(AnimatePot(ScriptRef<PotView>(view), data.GetNumber(std::to_string(pot + 3))));
        }
    }
    else if (*command == A2L::CmdNewHand)
    {
        // The same start as OnNewHand, but with no cancelled reset and no top-up.
        ResetHand();
        tablecontrollera2seats::WriteRound(*this, data);
        tablecontrollera2seats::MoveDealerButton(*this, tablecontrollera2seats::ConvertToInt32(data, A2L::Key2));
    }
}

void TableControllerA2::ResetHand()
{
    // Puts the table back to the state before the deal while keeping who sits where. It runs for a
    // new hand, for a state reply that names one and for the delayed reset, so it may not rely on
    // how the last hand ended. A dead seat card, chip stack, board or pot view raises the
    // null-reference error and leaves the rest undone.
    potTotal = 0.0;
    if (IsAlive(betPanel.Get()))
        betPanel->limitPot = 0.0;
    allInSeen = ownAllIn = false;
    requiredAmountSet = false;
    currentBet = 0.0;
    turnReset = true;
    handRunning = false;
    cardsShown = false;
    handEnded = false;
    // The showdown passes over the winner's record (his own reply shows his cards); the last
    // hand's winner is none of this hand's, whose hands turn up before its winner when they are
    // all in.
    winnerSeat = -1;
    ++potSettlements;

    LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
    const char* const cardNames[4] = { A2L::LitCard1ObjectName, A2L::LitCard2ObjectName, A2L::LitCard3ObjectName, A2L::LitCard4ObjectName };
    for (size_t i = 0; i < seatViews.size(); ++i)
    {
        SeatView* seat = tablea2::Seat(*this, int32_t(i));
        tablecontrollera2seats::ShowName(seat, seat->storedName);
        for (int32_t c = 0; c < 4; ++c)
        {
            api::GameObject* card = seat->cards[c].Get();
            if (!IsAlive(card))
                RaiseNullReferenceError();
            // A shown card is renamed after its face, so the plain object name is put back. Only z
            // and the scale are levelled; x and y stay.
            card->set_name(ScriptStringNew(cardNames[c]).Get());
            ScriptRef<api::Transform> transform = card->get_transform();
            api::Vector3 position = transform->get_localPosition();
            position.z = 0.0f;
            transform->set_localPosition(position);
            transform->set_localScale(api::Vector3{ 1.0f, 1.0f, 1.0f });
            // A win dims the seat's cards but for its best five: a later hand's shown cards at the
            // seat drew with that hand's lit and dimmed cards.
            if (ScriptRef<ui::Image> image = card->GetComponent<ui::Image>())
                image->set_color(api::Color{ 1.0f, 1.0f, 1.0f, 1.0f });
            card->SetActive(false);
        }
        seat->ResetTimer();
        tablea2::ShowObject(seat->winnerNode.Get(), false);
        tablea2::ShowObject(seat->winnerBadge.Get(), false);
        tablea2::ShowObject(seat->cardBacks.Get(), false);
        if (ScriptRef<ui::Text> bet = FirstChildText(seat->betLabel.Get()))
            bet->set_text(ScriptStringNew("").Get());
        tablea2::ShowObject(seat->betLabel.Get(), false);
        tablea2::ShowObject(seat->foldMarker.Get(), false);
        seat->allInMark = false;
        seat->joinedMidRound = false;
        if (!IsAlive(seat->chipStack.Get()))
            RaiseNullReferenceError();
        // Collecting the bets moves the stack itself to the pot; back at zero it stands at its
        // seat's spot for the next bet.
        seat->chipStack->get_transform()->set_localPosition(api::Vector3{ 0.0f, 0.0f, 0.0f });
        tablea2::ReturnPooledChips(seat->chipStack.Get());
        // Catches the seats of players who left with a bet on show. While the local player sits, a
        // freed seat must not offer its button.
        if (!tablecontrollera2seats::SeatHeldByRegistered(int32_t(i), false))
        {
            seat->ResetSeat();
            if (local->seated)
                tablea2::ShowObject(seat->sitButton.Get(), false);
        }
    }

    if (!IsAlive(boardCards.Get()))
        RaiseNullReferenceError();
    ScriptRef<api::Transform> board = boardCards->get_transform();
    for (int32_t j = 0; j < board->get_childCount(); ++j)
    {
        ScriptRef<api::Transform> card = board->GetChild(j);
        api::Vector3 position = card->get_localPosition();
        card->set_localPosition(api::Vector3{ position.x, 0.0f, 0.0f });
        if (ScriptRef<ui::Image> image = card->GetComponent<ui::Image>())
            image->set_color(api::Color{ 1.0f, 1.0f, 1.0f, 1.0f });
        card->get_gameObject()->SetActive(false);
        card->get_gameObject()->set_name(ScriptStringNew((std::string(A2L::LitBoardCardNamePrefix) + std::to_string(j)).c_str()).Get());
    }

    // Option 1 is the folded mark of the hand.
    for (auto& [name, player] : PlayerRegistry::GetInstance()->GetPlayers())
        player->SetOption1(false);
    if (local->seated)
    {
        local->currentBetAmount = 0.0;
        firstActionPending = true;
    }

    for (const ScriptRef<PotView>& view : potViews)
    {
        if (!IsAlive(view.Get()))
            RaiseNullReferenceError();
        view->Clear(A2L::LitEmptyAmount);
    }
    tablea2::ShowComponent(resultText.Get(), false);
    // The last hand's name goes with it: its fade runs five seconds, past the pause between
    // hands, and it stood over the next hand's cards and its empty board.
    tablea2::ShowObject(handNamePanel.Get(), false);
    potPayouts.clear();
    handWinnings.clear();
    // The stacks are taken from the labels before any bet of the new hand, and a winner's gain is
    // counted against them: 1,000 here and 1,500 after the win show 500. An empty label counts as
    // the empty amount, and seats without a registered player get no entry.
    handStartStacks.clear();
    // A stack label that shows no number keeps no stack: the net then falls back to the shown one.
    for (size_t i = 0; i < seatViews.size(); ++i)
    {
        SeatView* seat = tablea2::Seat(*this, int32_t(i));
        if (!tablecontrollera2seats::SeatHeldByRegistered(int32_t(i), false))
            continue;
        const std::string shown = tablea2::ReadText(seat->amountLabel.Get());
        if (const std::optional<double> stack = GameUtility::TryParseNumber(shown.empty() ? std::string(A2L::LitEmptyAmount) : shown))
            handStartStacks[int32_t(i)] = *stack;
    }
    // No seat acts yet, so -1 puts every frame in its idle look.
    ShowTurnFrames(-1);
    tablecontrollera2seats::ToggleOff(autoOption1Toggle.Get());
    tablecontrollera2seats::ToggleOff(autoOption3Toggle.Get());
    tablecontrollera2seats::ToggleOff(autoOption2Toggle.Get());
    handIdle = true;
}
} // namespace Game
