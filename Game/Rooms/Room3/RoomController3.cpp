// Room controller 3's start and tear-down, its reply handler and its 28 commands, the turn
// display and the room chat.
#include "Game/Rooms/Room1/RoomController1Parts.h"
#include "Game/Rooms/Room3/RoomController3.h"
#include "Game/Rooms/Room3/RoomController3Literals.h"
#include "Game/Rooms/Room3/RoomController3Payloads.h"
#include "Game/Rooms/Shared/RoomSteps.h"

#include "Game/Helpers/GameUtility.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Shared/ResourceUtil.h"
#include "Game/Services/CredentialStore.h"
#include "Game/Services/Localization.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/SessionManager.h"
#include "Game/Tables/OlderClient/TableBSteps.h"
#include "Game/Rooms/Shared/RoomControllers.h"
#include "Game/Rooms/Room3/Room3CardDealer.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "ScriptApi/Core/Logging.h"
#include "ServerClient/Data/ServerUser.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "UI/Core/Button.h"

#include <algorithm>
#include <optional>

namespace Game
{
namespace roomcontroller3
{
namespace C = roomcontroller1;
namespace R3 = Room3Literals;

template<class T>
ScriptRef<T> Read(const std::string& json)
{
    RegisterRoom3PayloadClasses();
    return roomfamily::ReadPayload<T>(json);
}

std::vector<double> Doubles(const ScriptRef<ScriptArray>& list)
{
    std::vector<double> values(C::Length(list));
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = list->At<double>(i);
    return values;
}

// An optional part of a seat (a side stack, a turn indicator): shown or hidden when present.
void ShowIfPresent(OrvexEngine::GameObject* object, bool shown)
{
    if (IsAlive(object))
        object->SetActive(shown);
}

void ClearRow(const ScriptRef<OrvexEngine::GameObject>& row) { ResourceUtil::DestroyChildren(C::Need(row)); }

// The stack text of a chip stack object: the text two levels down.
void SetStackText(OrvexEngine::GameObject* stack, const std::string& text) { C::SetText(C::BetText(stack), text); }

// A seat's entry of a seat-indexed list, the list grown to hold it.
double& SeatEntry(std::vector<double>& list, int32_t seat)
{
    if (list.size() <= size_t(seat))
        list.resize(size_t(seat) + 1, 0.0);
    return list[size_t(seat)];
}

// A control the player can use only while seated: enabled or not, where the screen has it.
void InteractableIfPresent(const ScriptRef<OrvexEngine::UI::Selectable>& button, bool on)
{
    if (IsAlive(button.Get()))
        button->set_interactable(on);
}

// A figure less an amount, as the room writes its figures; an absent text or one that is no
// figure is left alone.
void TakeFromFigure(OrvexEngine::UI::Text* figure, double amount)
{
    if (!IsAlive(figure))
        return;
    const std::optional<double> shown = GameUtility::TryParseNumber(C::TextOf(figure->get_text().Get()));
    if (shown)
        C::SetText(figure, GameUtility::FormatNumber(std::max(*shown - amount, 0.0)));
}

// A "won" figure is only what was gained: nothing gained (a push returns the stake) shows none.
std::string WonFigure(double won) { return won > 0.0 ? GameUtility::FormatNumber(won) : std::string(); }

void LogWarning(const std::string& line) { OrvexEngine::Debug::LogWarning(C::Text(line).Get()); }

bool IsLocal(const std::string& name) { return name == C::Local()->GetName(); }
} // namespace roomcontroller3

void RoomController3::Start()
{
    namespace C = roomcontroller1;
    namespace R3 = Room3Literals;
    if (SessionManager::HasInstance())
        if (const int32_t kind = SessionManager::GetInstance()->GetGameKind(); kind == 14 || kind == 17)
            C::Show(specialKindObject.Get(), true);
    UIManager& manager = C::Ui();
    manager.HideSecondaryObject(true);
    // The room's own top bar (its balance plate, the info bubble and the sound switch) takes the
    // lobby's player header's place: left on, the header lies over them.
    manager.ShowPlayerHeader(false);
    if (IsAlive(manager.headerObject1.Get()))
        if (ScriptRef<OrvexEngine::Transform> child = manager.headerObject1->get_transform()->Find(C::Text(R3::kUiChildHidden).Get()); IsAlive(child.Get()))
            child->get_gameObject()->SetActive(false);
    // Subscribed once however often the scene starts the room again (until OnDestroy).
    m_Listeners.StartFor(this);
    if (IsAlive(manager.headerObject3.Get()))
        manager.headerObject3->SetActive(false);
    roomfamily::LoadSoundSettings(effectsOn, musicOn, soundOnIcon.Get(), soundOffIcon.Get());
    if (!GlobalSettings::inputFlag)
        tablebsteps::KeepKeysOffNavigation(this);
    if (IsAlive(betPanel.Get()))
    {
        betPanel->lastBet = 0.0;
        betPanel->Hide();
    }
    // The round under way when the room opens: a screen without one of the restore's texts ends
    // the restore with one error line.
    try
    {
        RestoreTable();
    }
    catch (...)
    {
        LogCurrentFailure();
    }
}

void RoomController3::OnDestroy() { m_Listeners.Stop(); }

SeatView& RoomController3::SeatAtIndex(int32_t seat) { return roomfamily::SeatAt(seats, seat); }

void RoomController3::OnExtensionResponse(const std::any& data, const std::string& format)
{
    roomsteps::DispatchJsonReply(data, format, [this](const std::string& command, const std::string& json) { HandleCommand(command, json); });
}

void RoomController3::HandleCommand(const std::string& command, const std::string& json)
{
    namespace C = roomcontroller1;
    namespace D = roomcontroller3;
    namespace L = RoomLiterals;
    namespace R3 = Room3Literals;
    D::LogWarning(R3::kLogPrefix + command);
    if (command == L::kRoomCmdPlayerSeated)
    {
        auto p = D::Read<Room3SeatJoinPayload>(json);
        SeatPlayer(p->seatNumber, p->amount, C::TextOf(p->playerName));
    }
    else if (command == L::kRoomCmdPlayerLeftSeat)
        ClearSeat(D::Read<Room3SeatPayload>(json)->seatNumber);
    else if (command == L::kRoomCmdBetsCommitted)
    {
        auto p = D::Read<Room3NamedAmountsPayload>(json);
        dealerTotal = 0.0;
        dealerRoundNet = 0.0;
        C::HideLoadingWhenSeated();
        for (int32_t j = 0; j < int32_t(seats.size()); ++j)
        {
            if (!IsAlive(seats[size_t(j)].Get()))
                continue;
            if (C::TextAt(p->playerNames, j).empty() || !(C::ListAt<double>(p->amounts, j) > 0.0))
                continue;
            SeatView& seat = *seats[size_t(j)];
            seat.inRound = true;
            D::SeatEntry(mainStakes, j) = C::ListAt<double>(p->amounts, j);
            if (!C::Need(seat.betLabel)->get_activeSelf())
            {
                const OrvexEngine::Vector3 spot = MainBetChipSpot(j);
                seat.MoveChipsTo(0, spot.x, spot.y, spot.z, C::ListAt<double>(p->amounts, j));
            }
        }
    }
    else if (command == L::kRoomCmdNewRound)
    {
        auto p = D::Read<Room3EntriesPayload>(json);
        dealerTotal = 0.0;
        dealerRoundNet = 0.0;
        mainStakes.clear();
        sideStakes.clear();
        const int32_t count = int32_t(C::Length(p->entries));
        for (int32_t j = 0; j < count && j < int32_t(seats.size()) && IsAlive(seats[size_t(j)].Get()); ++j)
        {
            SeatView& seat = *seats[size_t(j)];
            C::Show(seat.betLabel.Get(), false);
            D::ShowIfPresent(seat.extraNode2.Get(), false);
            C::Show(seat.resultObject.Get(), false);
            C::HideBadge(seat.bustAnimator.Get());
            C::HideBadge(seat.badgeC.Get());
            D::ClearRow(seat.cardRowA);
            D::SetStackText(seat.betLabel.Get(), std::string());
            C::Show(seat.betLabel.Get(), false);
            D::ShowIfPresent(seat.extraNode2.Get(), false);
            D::ClearRow(seat.chipStack);
            D::ShowIfPresent(seat.actionImage.Get(), false);
            seat.isSplit = false;
            if (j == ownSeat && C::LocalSeated())
                C::Local()->SetOption2(true);
        }
    }
    else if (command == L::kRoomCmdBetCountdown)
    {
        ShowCountdown(D::Read<Room3ValuePayload>(json)->value, true);
        LocalPlayerInfo* local = C::Local();
        if (local->seated && local->GetOption2() && ownSeat != DealerSeat)
        {
            RoomBetPanel* panel = C::Need(betPanel);
            C::LogPlain(std::string(R3::kBetPanelLog) + (panel->IsShown() ? "true" : "false"));
            if (!panel->IsShown())
                panel->Open();
        }
    }
    else if (command == L::kRoomCmdWaitCountdown)
        ShowCountdown(D::Read<Room3ValuePayload>(json)->value, false);
    else if (command == L::kRoomCmdDealCards)
    {
        auto p = D::Read<Room3DealCardsPayload>(json);
        std::vector<int32_t> values = C::Ints(p->seatValues);
        if (size_t(DealerSeat) >= values.size())
            RaiseIndexError();
        values[size_t(DealerSeat)] = p->dealerValue;
        const std::vector<int32_t> hands = C::Ints(p->hands);
        Room3CardDealer* dealer = C::Need(cardDealView);
        dealer->get_gameObject()->SetActive(true);
        dealer->DealOpeningCards(hands);
    }
    else if (command == L::kRoomCmdSeatTurn)
    {
        const int32_t idx = D::Read<Room3SeatPayload>(json)->seatNumber - 1;
        D::ShowIfPresent(SeatAtIndex(idx).actionImage.Get(), true);
        HighlightTurn(idx);
    }
    else if (command == L::kRoomCmdTurnsDone)
    {
        D::Read<Room3SeatsPayload>(json);
        for (int32_t j = 0; j < int32_t(seats.size()); ++j)
            if (IsAlive(seats[size_t(j)].Get()) && j == ownSeat)
                C::Show(turnMarker.Get(), false);
    }
    else if (command == L::kRoomCmdSeatPaid)
    {
        auto p = D::Read<Room3SeatAmountPayload>(json);
        const int32_t idx = p->seatNumber - 1;
        SeatView& seat = SeatAtIndex(idx);
        // The amount paid is the stake back with the win: the seat's badge reads "won", so it
        // shows the win alone, and the house's figure gives the win up.
        const double won = p->amount - D::SeatEntry(mainStakes, idx) - D::SeatEntry(sideStakes, idx);
        ShowPayout(seat, D::WonFigure(won));
        StartPopupTimer(seat.resultObject, false);
        dealerRoundNet -= won;
        SeatView& house = SeatAtIndex(DealerSeat);
        if (C::Need(house.resultObject)->get_activeSelf())
            ShowPayout(house, D::WonFigure(dealerRoundNet));
        C::Show(seat.betLabel.Get(), false);
        D::ShowIfPresent(seat.extraNode2.Get(), false);
        const OrvexEngine::Vector3 to = seat.get_transform()->get_localPosition();
        SeatAtIndex(DealerSeat).StartValueRoutine(p->amount, to.x, to.y, to.z);
    }
    else if (command == L::kRoomCmdSeatCollected)
    {
        auto p = D::Read<Room3SeatAmountPayload>(json);
        const int32_t idx = p->seatNumber - 1;
        SeatView& seat = SeatAtIndex(idx);
        SeatView& dealer = SeatAtIndex(DealerSeat);
        // Each bet is settled by its own outcome: the collection takes the lost bets' stakes, so
        // a payout that follows settles the other bet alone and its win counts against that
        // stake only (counted against both, a paid side bet beside a lost main bet read as no win).
        double& main = D::SeatEntry(mainStakes, idx);
        double& side = D::SeatEntry(sideStakes, idx);
        if (p->amount >= main + side)
            main = side = 0.0;
        else if (side > 0.0 && p->amount == side)
            side = 0.0;
        else if (p->amount == main)
            main = 0.0;
        const OrvexEngine::Vector3 to = dealer.get_transform()->get_localPosition();
        seat.StartTweenCoroutine(to.x, to.y, to.z, R3::kCollectSeconds);
        C::Show(dealer.resultObject.Get(), true);
        if (p->amount > 0.0)
        {
            dealerTotal += p->amount;
            dealerRoundNet += p->amount;
            ShowPayout(dealer, D::WonFigure(dealerRoundNet));
        }
        else if (dealerTotal <= 0.0)
        {
            // Nothing collected since the last count: the figure still written is an earlier
            // collection's, already counted in, and would read as this one's.
            ShowPayout(dealer, std::string());
        }
        StartPopupTimer(dealer.resultObject, true);
    }
    else if (command == L::kRoomCmdBalances)
    {
        auto p = D::Read<Room3BalancesPayload>(json);
        // Every other seat's plate shows the chips it holds at the table, as the reply gives
        // them: written only when it sat down, a plate kept that figure through every round.
        for (int32_t j = 0; j < int32_t(seats.size()) && j < int32_t(std::size(p->balances)); ++j)
        {
            SeatView* seat = seats[size_t(j)].Get();
            if (j == DealerSeat || !IsAlive(seat) || seat->storedName.empty())
                continue;
            C::SetText(C::Need(seat->amountLabel), GameUtility::FormatNumber(GameUtility::ParseNumber(C::TextOf(p->balances[j]))));
        }
        if (!C::LocalSeated() || ownSeat == -1)
            return;
        // The house's bank as sent already holds the bets it collected: counted in again when
        // the collection's popup closes, they would show twice on the dealer's plate.
        dealerTotal = 0.0;
        if (ownSeat >= 0 && ownSeat < 8 && ownSeat != 1 && ownSeat != 2)
            C::SetText(C::Need(balanceText), GameUtility::FormatNumber(GameUtility::ParseNumber(C::TextOf(p->balances[ownSeat]))));
        C::SetText(C::Need(SeatAtIndex(DealerSeat).amountLabel), GameUtility::FormatNumber(GameUtility::ParseNumber(C::TextOf(p->balances[3]))));
    }
    else if (command == L::kRoomCmdPlayerBet)
    {
        auto p = D::Read<Room3PlayerBetPayload>(json);
        C::PlaySound(R3::kBetSound);
        const int32_t idx = p->seatNumber - 1;
        SeatView& seat = SeatAtIndex(idx);
        const double main = C::ListAt<double>(p->mainBets, idx);
        D::SeatEntry(mainStakes, idx) = main;
        D::SeatEntry(sideStakes, idx) = p->sideBets ? std::max(C::ListAt<double>(p->sideBets, idx), 0.0) : 0.0;
        // The bet's chips leave the seat's figure for the felt as they are placed (the player's
        // own line too): left as they were until the round's balances, the figures counted the
        // chips on the felt twice and only fell at the payout.
        const double staked = std::max(main, 0.0) + D::SeatEntry(sideStakes, idx);
        if (staked > 0.0 && idx != DealerSeat && !seat.storedName.empty())
        {
            D::TakeFromFigure(seat.amountLabel.Get(), staked);
            if (idx == ownSeat && C::LocalSeated())
                D::TakeFromFigure(balanceText.Get(), staked);
        }
        if (idx == ownSeat)
        {
            C::Local()->SetOption2(false);
            RoomBetPanel* panel = C::Need(betPanel);
            panel->lastBet = main;
            panel->Hide();
        }
        const OrvexEngine::Vector3 spot = MainBetChipSpot(idx);
        seat.MoveChipsTo(0, spot.x, spot.y, spot.z, main);
        C::Show(seat.betLabel.Get(), true);
        D::SetStackText(seat.betLabel.Get(), GameUtility::FormatNumber(main));
        if (p->sideBets && C::ListAt<double>(p->sideBets, idx) > 0.0)
        {
            const double side = C::ListAt<double>(p->sideBets, idx);
            OrvexEngine::Vector3 sideSpot = SideBetChipSpot(idx);
            if (size_t(idx) < sideSpotShifts.size())
            {
                sideSpot.x += sideSpotShifts[size_t(idx)].x;
                sideSpot.y += sideSpotShifts[size_t(idx)].y;
            }
            seat.MoveChipsTo(0, sideSpot.x, sideSpot.y, sideSpot.z, side);
            C::Show(seat.extraNode2.Get(), true);
            D::SetStackText(seat.extraNode2.Get(), GameUtility::FormatNumber(side));
        }
    }
    else if (command == L::kRoomCmdSeatAnimation1)
        ShowSeatAnimation(&SeatView::badgeA, D::Read<Room3SeatPayload>(json)->seatNumber, false);
    else if (command == L::kRoomCmdNextTurn)
    {
        auto p = D::Read<Room3NextTurnPayload>(json);
        C::HideLoadingWhenSeated();
        HighlightTurn(p->nextSeatNumber - 1);
    }
    else if (command == L::kRoomCmdCardDealt)
    {
        auto p = D::Read<Room3CardDealtPayload>(json);
        const int32_t idx = p->seatNumber - 1;
        SeatView& seat = SeatAtIndex(idx);
        C::HideBadge(seat.bustAnimator.Get());
        const int32_t n = C::Need(seat.cardRowA)->get_transform()->get_childCount();
        if (n >= 1 && n <= 6)
            C::Need(cardDealView)->DealCard(p->cardCodes[n - 1], idx, p->dealValue, true, p->faceUp);
        HighlightTurn(p->nextSeatNumber - 1);
    }
    else if (command == L::kRoomCmdSeatAnimation2)
        ShowSeatAnimation(&SeatView::badgeB, D::Read<Room3SeatPayload>(json)->seatNumber, false);
    else if (command == L::kRoomCmdSeatAnimation4)
        ShowSeatAnimation(&SeatView::doubleDownBadge, D::Read<Room3SeatPayload>(json)->seatNumber, true);
    else if (command == L::kRoomCmdSeatAnimation3)
        ShowSeatAnimation(&SeatView::badgeC, D::Read<Room3SeatPayload>(json)->seatNumber, true);
    else if (command == L::kRoomCmdTurnAfterAction)
    {
        const int32_t idx = D::Read<Room3SeatPayload>(json)->seatNumber - 1;
        C::HideLoadingWhenSeated();
        HighlightTurn(idx);
    }
    else if (command == L::kRoomCmdPotTotal && GameUtility::ParseNumber(C::TextOf(D::Read<Room3TextPayload>(json)->amountText)) == 0.0)
    {
        // An empty pot (the bets paid out) shows nothing, as before the first deal: its plate
        // stood over the felt with a bare "0" after every round.
        GlobalSettings::jackpot = 0.0;
        C::SetText(C::Need(potText), std::string());
        D::ShowIfPresent(potPlate.Get(), false);
    }
    else
    {
        if (command == L::kRoomCmdPotTotal)
            D::ShowIfPresent(potPlate.Get(), true);
        roomfamily::HandleClosingCommand(command, json, roomfamily::ClosingPartsOf(this, R3::kNoticeKey, R3::kRoomClosedKey));
    }
}

void RoomController3::SeatPlayer(int32_t number, double amount, const std::string& name)
{
    namespace C = roomcontroller1;
    namespace D = roomcontroller3;
    namespace R3 = Room3Literals;
    const int32_t idx = number - 1;
    SeatView& seat = SeatAtIndex(idx);
    C::SetText(C::Need(seat.nameLabel), GameUtility::TruncateText(name, 8));
    C::SetText(C::Need(seat.amountLabel), GameUtility::FormatNumber(amount));
    C::Show(seat.occupiedMarker.Get(), true);
    C::Show(seat.sitButton.Get(), false);
    seat.storedName = name;
    D::ClearRow(seat.cardRowA);
    C::Show(seat.betLabel.Get(), false);
    D::ShowIfPresent(seat.extraNode2.Get(), false);
    D::ClearRow(seat.chipStack);
    LocalPlayerInfo* local = C::Local();
    C::LogPlain(name + R3::kSeatLog);
    C::LogPlain(name + R3::kSeatLocalLog + local->GetName());
    if (!D::IsLocal(name))
    {
        auto player = std::make_shared<PlayerInfo>(name);
        player->SetNumber(idx);
        player->SetAmount2(amount);
        PlayerRegistry::GetInstance()->AddPlayer(player);
    }
    else
    {
        if (IsAlive(betPanel.Get()))
            betPanel->Hide();
        for (const ScriptRef<SeatView>& view : seats)
            if (IsAlive(view.Get()))
                C::Show(view->sitButton.Get(), false);
        local->seated = true;
        local->SetOption2(true);
        local->SetNumber(idx);
        local->SetAmount2(amount);
        local->SetAmount(local->GetAmount() - amount);
        ownSeat = idx;
        C::Interactable(actionButton, true);
        D::InteractableIfPresent(endTurnButton, true);
        D::InteractableIfPresent(leaveButton, true);
        C::Ui().HideLoading(true);
    }
    roomfamily::ClearOtherSeatsOf(seats, idx, name);
}

void RoomController3::ClearSeat(int32_t number)
{
    namespace C = roomcontroller1;
    namespace D = roomcontroller3;
    namespace R3 = Room3Literals;
    PlayerRegistry* registry = PlayerRegistry::GetInstance();
    PlayerInfo* player = registry->FindPlayerByNumber(number - 1);
    if (player == nullptr)
        return;
    C::LogPlain(player->GetName() + R3::kLeaveLog);
    LocalPlayerInfo* local = C::Local();
    if (player->GetNumber() == -1 && player->GetName() == local->GetName())
        return;
    SeatView& seat = SeatAtIndex(player->GetNumber());
    const double amount = GameUtility::ParseNumber(C::LabelText(seat.amountLabel.Get()));
    seat.ResetSeat();
    if (!player->GetFlag())
    {
        if (local->seated)
            C::Show(seat.sitButton.Get(), false);
        registry->RemovePlayer(player->GetName());
        return;
    }
    C::Ui().HideLoading(true);
    if (IsAlive(betPanel.Get()))
        betPanel->Hide();
    local->seated = false;
    local->SetOption2(false);
    local->SetNumber(-1);
    C::Interactable(actionButton, false);
    D::InteractableIfPresent(endTurnButton, false);
    D::InteractableIfPresent(leaveButton, false);
    ownSeat = -1;
    if (amount > 0.0)
        local->SetAmount(local->GetAmount() + amount);
    roomfamily::ResetSeatsNobodyElseHolds(seats);
    if (CardTables::ReturnToLobby)
    {
        NetworkEvents::GetInstance()->Leaving = true;
        CardTables::ReturnToLobby = false;
        LoadSceneAsync(R3::kLobbySceneName);
    }
    if (GlobalSettings::inputFlag)
        roomfamily::SelectDialogButton(roomDialog.Get(), R3::kRoomButtonOpenDialog);
}

void RoomController3::ShowCountdown(int32_t value, bool withLabel)
{
    namespace C = roomcontroller1;
    OrvexEngine::UI::Text* countdown = C::Need(countdownText);
    C::SetText(countdown, std::to_string(value));
    ScriptRef<OrvexEngine::Transform> label = countdown->get_transform()->GetChild(0);
    C::SetText(C::Need(C::Need(label)->get_gameObject()->GetComponent<OrvexEngine::UI::Text>()),
               withLabel ? Localization::Get(Room3Literals::kCountdownKey) : std::string());
    countdown->get_gameObject()->SetActive(value != 0);
}

void RoomController3::ShowSeatAnimation(ScriptRef<OrvexEngine::Animator> SeatView::*animator, int32_t number, bool hideLoading)
{
    namespace C = roomcontroller1;
    namespace R3 = Room3Literals;
    if (hideLoading)
        C::HideLoadingWhenSeated();
    // The animators are the seat's decoration: a layout without one skips it.
    OrvexEngine::Animator* shown = (SeatAtIndex(number - 1).*animator).Get();
    if (!IsAlive(shown))
        return;
    shown->get_gameObject()->SetActive(true);
    shown->SetTrigger(C::Text(R3::kSeatAnimShowTrigger).Get());
    StartAnimatorHide(ScriptRef<OrvexEngine::Animator>(shown), R3::kAnimatorHideSeconds);
}

void RoomController3::HighlightTurn(int32_t seatIndex)
{
    namespace C = roomcontroller1;
    namespace D = roomcontroller3;
    C::Show(turnMarker.Get(), false);
    for (int32_t i = 0; i < int32_t(seats.size()); ++i)
    {
        if (!IsAlive(seats[size_t(i)].Get()))
            continue;
        SeatView& seat = *seats[size_t(i)];
        if (i == seatIndex)
        {
            D::ShowIfPresent(seat.turnHighlight.Get(), true);
            if (seatIndex == ownSeat && C::LocalSeated() && ownSeat != DealerSeat)
            {
                C::Show(turnMarker.Get(), true);
                C::PlaySound(Room3Literals::kTurnSound);
            }
        }
        else
        {
            D::ShowIfPresent(seat.turnHighlight.Get(), false);
            D::ShowIfPresent(seat.actionImage.Get(), false);
        }
    }
}

void RoomController3::OnRoomMessage(const std::string& text, const LegacyUserPtr& sender, int32_t roomId)
{
    roomfamily::ShowRoomMessage(text, sender, roomId, [this](int32_t seat) -> SeatView& { return SeatAtIndex(seat); });
}
} // namespace Game
