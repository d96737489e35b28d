// The fifth room's action bar, its pre-action toggles and action commands, the round reset, the
// turn start, the seat touches and the avatars' arrival.
#include "Game/Rooms/Room5/RoomController5.h"

#include "Game/Helpers/GameUtility.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Services/Localization.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"
#include "Game/Rooms/Room5/RoomController5Literals.h"
#include "Game/Tables/Shared/TableExits.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/StringDictionary.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Input/Input.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ServerClient/Legacy/LegacyServerClient.h"

namespace Game
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace FR = GameLiterals::FifthRoom;

namespace rc5actions
{
// Carries a hand at this table from reset to action, and seats players around it. ResetRound
// clears the seats, pots and per-hand flags; StartTurn then waits, and either starts
// ApplyPreAction for the local player or takes the action bar down for another seat's turn.
// ApplyPreAction sends the choice toggled beforehand or opens the bar through ShowActions, and the
// bar's buttons send their command a frame after the click. callAmount decides between check and
// call throughout, and chosenSeat, set by a click on a free seat, goes out with each command.
// Avatar textures arrive later through callbacks that check the room and the seat again.
void Rc5Debug(const std::string& line) { api::Debug::Log(ScriptStringNew(line.c_str()).Get()); }
void Rc5Warn(const std::string& line) { api::Debug::LogWarning(ScriptStringNew(line.c_str()).Get()); }
void Rc5Click() { SoundController::GetInstance()->PlaySound(1, false, 0.0f); }

std::string UpperLocalised(const char* key)
{
    ScriptRef<ScriptString> text = ScriptStringNew(Localization::Get(key).c_str());
    return ScriptStringToUtf8(api::ScriptStringToUpperInvariant(text.Get()).Get());
}

// Skips an object that is not alive, so callers can pass optional scene references and the result
// of ObjectOf straight in.
void Rc5Show(api::GameObject* object, bool shown)
{
    if (IsAlive(object))
        object->SetActive(shown);
}

api::GameObject* ObjectOf(api::Component* component)
{
    return IsAlive(component) ? component->get_gameObject().Get() : nullptr;
}

// Sets the state on each descendant as well as on the object, children first. Hiding with this
// function switches the labels off one by one, so showing the button again needs the same walk and
// not just a SetActive on the button.
void SetActiveRecursively(api::GameObject* object, bool active)
{
    if (!IsAlive(object))
        return;
    ScriptRef<api::Transform> transform = object->get_transform();
    for (int32_t i = 0; i < transform->get_childCount(); ++i)
        SetActiveRecursively(transform->GetChild(i)->get_gameObject().Get(), active);
    object->SetActive(active);
}

// A missing toggle counts as off, so ApplyPreAction treats it as a choice that was not made.
bool IsOn(const ScriptRef<ui::Toggle>& toggle) { return IsAlive(toggle.Get()) && toggle->get_isOn(); }
void SwitchOff(const ScriptRef<ui::Toggle>& toggle)
{
    if (IsAlive(toggle.Get()))
        toggle->set_isOn(false);
}

// Returns the seat's chips to the table pool (what the pool holds as despawned already stays).
void ReturnChildren(api::GameObject* container)
{
    if (IsAlive(container))
        RoomController5::ClearStack(container);
}

// Dereferences the registry's entry without a check, so the local player must exist before any
// code here that uses it runs.
LocalPlayerInfo& Local() { return *PlayerRegistry::GetInstance()->GetLocalPlayer(); }
} // namespace rc5actions
using namespace rc5actions;

// ---- Action bar ----

void RoomController5::ShowActions(int32_t seat, float seconds)
{
    if (seat >= 0 && size_t(seat) < seats.size() && IsAlive(seats[size_t(seat)].Get()))
        seats[size_t(seat)]->StartTimer(seconds);
    Rc5Show(actionPanel.Get(), true);
    api::GameObject* raiseButton = ObjectOf(raiseSelectable.Get());
    // Another seat's turn took the bar's buttons down with their labels: the player's brings
    // them back (the raise is hidden again below when the turn has none).
    SetActiveRecursively(ObjectOf(foldSelectable.Get()), true);
    SetActiveRecursively(ObjectOf(checkCallSelectable.Get()), true);
    SetActiveRecursively(raiseButton, true);
    Rc5Show(preActionPanel.Get(), false);

    // The chips at the table, as opposed to GetAmount, which OnSeatClicked hands to the buy-in
    // request.
    const double chips = Local().GetAmount2();
    if (firstDecision)
        Rc5Debug(FR::kFirstDecisionAmountsLog + PlainNumberText(callAmount) + FR::kFirstDecisionChipsLog + PlainNumberText(chips));
    std::string label;
    // A call that takes all the chips is labelled all-in and leaves no raise: 500 to call with 500
    // chips lands here, with 501 chips it is an ordinary call. Only the label differs, since the
    // button still sends the call command for any callAmount above 0.
    if (callAmount > 0.0 && callAmount >= chips)
    {
        if (firstDecision)
            Rc5Warn(FR::kAllInWarningLog + PlainNumberText(callAmount));
        label = UpperLocalised(FR::kAllInLabelKey);
        Rc5Show(raiseButton, false);
    }
    else if (callAmount > 0.0)
    {
        label = UpperLocalised(FR::kCallCommand);
        // CanRaise is asked only when there is a bet the player can cover with chips to spare.
        // With nothing to call, the raise button stays as it was shown above.
        if (!CanRaise())
            Rc5Show(raiseButton, false);
    }
    else
        label = UpperLocalised(FR::kCheckCommand);
    if (IsAlive(callLabel.Get()))
        callLabel->set_text(ScriptStringNew(label.c_str()).Get());
    if (firstDecision)
        Rc5Debug(FR::kFirstDecisionLabelLog + label);

    if (vibrationEnabled)
        api::Handheld::Vibrate();
    if (GlobalSettings::inputFlag)
    {
        // Read after the branches above have settled whether the raise is offered, so that the
        // focus does not land on a hidden button.
        if (IsAlive(raiseButton) && raiseButton->get_activeSelf())
            raiseSelectable->Select();
        else if (IsAlive(otherSelectable.Get()))
            otherSelectable->Select();
    }
    SoundController::GetInstance()->PlaySound(FR::kTurnSound, false, 0.0f);
}

// Answers in two passes over the registered players. The first needs someone unflagged and not
// folded whose seat carries no action mark, along with a raise limit above 0; the second needs an
// unflagged player who still has chips. Failing either one hides the raise in ShowActions.
bool RoomController5::CanRaise()
{
    Rc5Warn(FR::kCanRaiseLog + PlainNumberText(minRaise) + " / " + PlainNumberText(maxRaise) + " / " + PlainNumberText(callAmount));
    bool someoneInHand = false;
    for (const auto& [name, player] : PlayerRegistry::GetInstance()->GetPlayers())
    {
        if (!player || player->GetFlag() || player->GetOption1())
            continue;
        const int32_t number = player->GetNumber();
        // A player whose number has no live seat counts as not having acted. Number -1, for
        // example, stops at the first test, before the cast to size_t could turn it into a huge
        // index, and so sets someoneInHand.
        const bool acted = number >= 0 && size_t(number) < seats.size() && IsAlive(seats[size_t(number)].Get()) && seats[size_t(number)]->ActionMark();
        if (!acted)
        {
            someoneInHand = true;
            break;
        }
    }
    // One positive limit is enough: minRaise 0 with maxRaise 200 passes, while 0 and 0 does not.
    if (!someoneInHand || !(minRaise > 0.0 || maxRaise > 0.0))
    {
        Rc5Debug(FR::kNobodyToRaiseLog);
        return false;
    }
    for (const auto& [name, player] : PlayerRegistry::GetInstance()->GetPlayers())
        if (player && !player->GetFlag() && player->GetAmount2() > 0.0)
        {
            Rc5Debug(FR::kRaiseAllowedLog);
            return true;
        }
    Rc5Debug(FR::kNobodyToRaiseLog);
    return false;
}

// Waits a frame, then plays the toggled choice for the local player's turn. With several toggles
// on, check-or-fold wins over call, and call wins over check; with none on, or when the choice no
// longer fits the bet, the bar opens instead.
ScriptCoroutine RoomController5::ApplyPreAction(int32_t seat, float seconds)
{
    // The reference is held across the wait, and IsAlive afterwards tells whether the room was
    // destroyed in the meantime.
    ScriptRef<RoomController5> self(this);
    co_yield ScriptRef<ScriptObject>();
    if (!IsAlive(self.Get()))
        co_return;
    Rc5Warn(FR::kPreActionLog);
    RoomController5& c = *self;
    if (!IsOn(c.checkOrFoldToggle) && !IsOn(c.checkToggle) && !IsOn(c.callToggle))
        c.ShowActions(seat, seconds);
    else if (IsOn(c.checkOrFoldToggle))
    {
        // Check-or-fold checks only when callAmount is 0 and no seat other than chosenSeat carries
        // an action mark. A mark on seat 2 while chosenSeat is 0 therefore folds, even with
        // nothing to call.
        bool otherActed = false;
        for (size_t i = 0; i < c.seats.size(); ++i)
            if (int32_t(i) != c.chosenSeat && IsAlive(c.seats[i].Get()) && c.seats[i]->ActionMark())
                otherActed = true;
        if (otherActed || c.callAmount > 0.0)
        {
            Rc5Debug(FR::kPreActionFoldLog);
            c.SendFold();
        }
        else
        {
            Rc5Debug(FR::kPreActionCheckLog);
            c.SendCheck();
        }
    }
    else if (IsOn(c.callToggle))
    {
        // A call chosen in advance is sent for whatever callAmount is now; if there is nothing to
        // call, the player decides on the bar.
        if (c.callAmount > 0.0)
        {
            Rc5Debug(FR::kPreActionCallLog);
            c.SendCall();
        }
        else
            c.ShowActions(seat, seconds);
    }
    else if (c.callAmount <= 0.0)
    {
        // Only the check toggle can have led here. It is honoured while there is nothing to call;
        // a bet made since then opens the bar, so the player is not committed to chips by it.
        Rc5Debug(FR::kPreActionCheckLog);
        c.SendCheck();
    }
    else
        c.ShowActions(seat, seconds);
    // A choice made in advance holds for one turn. Left on, the toggles would act again at the
    // next one.
    SwitchOff(c.checkToggle);
    SwitchOff(c.callToggle);
    SwitchOff(c.checkOrFoldToggle);
    // Cleared only after ShowActions may have run, since the flag turns on its extra log lines for
    // the first decision of a hand.
    c.firstDecision = false;
}

// ---- Action commands ----

void RoomController5::SendAction(const char* command)
{
    // A local player with number -1 holds no seat, so no command goes out.
    if (Local().GetNumber() == -1)
        return;
    SessionManager* session = SessionManager::GetInstance();
    LegacyServerClient& client = session->GetClient();
    // The seat sent is chosenSeat, not the local player's number, so it must have been set before
    // a command is sent.
    client.SendExtensionMessage(session->ExtensionName, command, TableExitCommands::SeatParameters(chosenSeat), LegacyLiterals::kJsonFormat,
                                client.GetActiveRoomId());
    UIManager::GetInstance()->ShowLoading(false, true);
}

void RoomController5::SendCheck() { SendAction(FR::kCheckCommand); }
void RoomController5::SendCall() { SendAction(FR::kCallCommand); }
void RoomController5::SendExtraAction() { SendAction(FR::kExtraActionCommand); }

// Repeats SendAction's seat check because the player may be marked as folded only if the command
// was really sent. CanRaise passes over players marked this way until ResetRound clears the mark.
void RoomController5::SendFold()
{
    if (Local().GetNumber() == -1)
        return;
    SendAction(FR::kFoldCommand);
    Local().SetOption1(true);
    UIManager::GetInstance()->ShowLoading(false, true);
}

// ---- Buttons ----

void RoomController5::Animate(api::Animator* animator)
{
    if (!IsAlive(animator))
        return;
    // A start time of 0 plays the press state from its beginning on each click.
    animator->Play(ScriptStringNew(FR::kPressState).Get(), -1, 0.0f);
    animator->SetTrigger(ScriptStringNew(FR::kPressTrigger).Get());
}

void RoomController5::OnRaiseClicked()
{
    Rc5Click();
    Animate(raiseAnimator.Get());
    if (!IsAlive(betPanel.Get()))
        return;
    // The player's chips cap the upper end: a maxRaise of 1000 with 350 chips gives 350. The range
    // is set before the panel is shown, so it opens with this turn's limits.
    betPanel->SetRange(minRaise, std::min(Local().GetAmount2(), maxRaise));
    betPanel->get_gameObject()->SetActive(true);
}

void RoomController5::OnFoldClicked()
{
    Rc5Click();
    // While the bet panel is open the fold button only clicks; OnCheckCallClicked holds back in
    // the same way, so neither command can go out while a raise is being set.
    if (IsAlive(betPanel.Get()) && betPanel->get_gameObject()->get_activeSelf())
        return;
    Animate(foldAnimator.Get());
    StartCoroutine(FoldNextFrame());
}

void RoomController5::OnCheckCallClicked()
{
    Rc5Click();
    if (IsAlive(betPanel.Get()) && betPanel->get_gameObject()->get_activeSelf())
        return;
    Animate(checkCallAnimator.Get());
    StartCoroutine(CheckOrCallNextFrame());
}

ScriptCoroutine RoomController5::FoldNextFrame()
{
    ScriptRef<RoomController5> self(this);
    co_yield ScriptRef<ScriptObject>();
    if (IsAlive(self.Get()))
        self->SendFold();
}

// Looks at callAmount after the wait, so the command follows the amount that stands then and not
// the one at the time of the click.
ScriptCoroutine RoomController5::CheckOrCallNextFrame()
{
    ScriptRef<RoomController5> self(this);
    co_yield ScriptRef<ScriptObject>();
    if (!IsAlive(self.Get()))
        co_return;
    if (self->callAmount > 0.0)
        self->SendCall();
    else
        self->SendCheck();
}

// ---- Rounds and turns ----

ScriptCoroutine RoomController5::ResetRound()
{
    // The whole reset runs in one go: the only yield comes after the last change, so no frame
    // shows a half-cleared table.
    ScriptRef<RoomController5> self(this);
    RoomController5& c = *self;
    c.callAmount = 0.0;
    c.roundFlagA = true;
    c.roundFlagB = false;
    c.roundFlagC = false;
    c.captureTaken = false;
    // Marks the end of the hand for animations still under way. CollectBets copies this count
    // before it waits and stops when it has changed, so an old collection cannot bring a pot back
    // after the reset.
    ++c.handsEnded;
    const bool localSeated = Local().seated;
    PlayerRegistry* registry = PlayerRegistry::GetInstance();
    for (size_t i = 0; i < c.seats.size(); ++i)
    {
        SeatView* seat = c.seats[i].Get();
        if (!IsAlive(seat))
            continue;
        if (IsAlive(seat->nameLabel.Get()))
            seat->nameLabel->set_text(ScriptStringNew(GameUtility::TruncateText(seat->storedName, 8).c_str()).Get());
        for (size_t k = 0; k < 4; ++k)
        {
            api::GameObject* card = seat->cards[k].Get();
            if (!IsAlive(card))
                continue;
            card->set_name(ScriptStringNew(FR::kCardNames[k]).Get());
            card->get_transform()->set_localScale(api::Vector3(1.0f, 1.0f, 1.0f));
            // Besides clearing the table, this matters to MuckCards, which throws a fourth card
            // only if the seat's fourth card is active. One left on from the last hand would make
            // it throw four instead of three.
            card->SetActive(false);
        }
        for (ScriptRef<api::GameObject>& marker : seat->labelledMarkers)
        {
            if (ScriptRef<ui::Text> text = FirstChildText(marker.Get()))
                text->set_text(ScriptStringNew("").Get());
            Rc5Show(marker.Get(), false);
        }
        seat->ResetTimer();
        for (ScriptRef<api::GameObject>& marker : seat->markers)
            Rc5Show(marker.Get(), false);
        // The last showdown's winner marks and figure go with its hand.
        Rc5Show(seat->winnerNode.Get(), false);
        Rc5Show(seat->resultObject.Get(), false);
        if (ScriptRef<ui::Text> text = FirstChildText(seat->betLabel.Get()))
            text->set_text(ScriptStringNew("").Get());
        Rc5Show(seat->betLabel.Get(), false);
        seat->hasBet = false;
        seat->allInMark = false;
        seat->joinedMidRound = false;
        if (IsAlive(seat->chipStack.Get()))
        {
            // CollectBets slides this stack towards a pot. It goes back to its rest point, the
            // same zero that ChipRestForSeat gives, or the next bet's chips would appear where the
            // last ones ended.
            seat->chipStack->get_transform()->set_localPosition(api::Vector3(0.0f, 0.0f, 0.0f));
            ReturnChildren(seat->chipStack.Get());
        }
        // A seat index that no registered player holds is emptied. Its sit button is then hidden
        // if the local player already has a seat.
        if (registry->FindPlayerByNumber(int32_t(i)) == nullptr)
        {
            seat->ResetSeat();
            if (localSeated)
                Rc5Show(seat->sitButton.Get(), false);
        }
    }
    // Lifts the folded marks that SendFold set, so that CanRaise counts these players again in the
    // new hand.
    for (auto& [name, player] : registry->GetPlayers())
        if (player)
            player->SetOption1(false);
    if (localSeated)
    {
        Local().SetOption1(false);
        Local().roundValue = 0;
        c.firstDecision = true;
    }
    // The last round's bet note goes with the seats' bets.
    c.ShowLocalBet(0.0);
    for (const ScriptRef<PotView>& pot : c.potViews)
    {
        if (!IsAlive(pot.Get()))
            continue;
        pot->potIndex = -1;
        if (IsAlive(pot->amountText.Get()))
            pot->amountText->set_text(ScriptStringNew(FR::kZeroAmount).Get());
        ReturnChildren(pot->chipHolder.Get());
        // The pot stays hidden until CollectBets shows it again, after the bets have had time to
        // reach it.
        Rc5Show(pot->get_gameObject().Get(), false);
    }
    Rc5Show(ObjectOf(c.roundObjectA.Get()), false);
    c.roundMap.clear();
    Rc5Show(ObjectOf(c.roundObjectB.Get()), false);
    Rc5Show(c.roundObjectC.Get(), false);
    Rc5Debug(FR::kRoundResetLog);
    co_yield ScriptRef<ScriptObject>();
}

// Opens the turn of the given seat number after the delay: the local player's turn goes to
// ApplyPreAction, any other clears the bar and offers the pre-action toggles.
ScriptCoroutine RoomController5::StartTurn(int32_t player, float delay)
{
    ScriptRef<RoomController5> self(this);
    co_yield NewWaitForSeconds(delay);
    if (!IsAlive(self.Get()))
        co_return;
    RoomController5& c = *self;
    float turnSeconds = c.TurnSeconds();
    // Short turns are shown four seconds shorter: 9 becomes 5, while 10 stays 10.
    if (turnSeconds <= 9.0f)
        turnSeconds -= 4.0f;
    Rc5Debug(FR::kTurnLog + std::to_string(player));
    LocalPlayerInfo& local = Local();
    if (local.GetNumber() == player && local.seated)
        c.StartCoroutine(c.ApplyPreAction(player, turnSeconds));
    else
    {
        // A raise panel left open from the player's own turn must not stay usable during someone
        // else's.
        if (IsAlive(c.betPanel.Get()))
            c.betPanel->get_gameObject()->SetActive(false);
        c.HideActionPanel();
        // Switches the buttons off together with their labels, which is why ShowActions has to
        // switch them on recursively too.
        SetActiveRecursively(ObjectOf(c.foldSelectable.Get()), false);
        SetActiveRecursively(ObjectOf(c.checkCallSelectable.Get()), false);
        SetActiveRecursively(ObjectOf(c.raiseSelectable.Get()), false);
        // Only a seated player has a move to choose in advance, so onlookers do not get the
        // toggles.
        Rc5Show(c.preActionPanel.Get(), local.seated);
    }
    for (size_t i = 0; i < c.seats.size(); ++i)
    {
        SeatView* seat = c.seats[i].Get();
        if (!IsAlive(seat))
            continue;
        // One seat's timer runs at a time: the seat whose number matches the turn starts, and the
        // others are reset in the same pass.
        if (int32_t(i) == player)
        {
            seat->StartTimer(turnSeconds);
            if (IsAlive(seat->nameLabel.Get()))
                seat->nameLabel->set_text(ScriptStringNew(GameUtility::TruncateText(seat->storedName, 8).c_str()).Get());
        }
        else
            seat->ResetTimer();
    }
    // ResetRound raises this flag, so it stays up from the reset until the first turn has begun.
    c.roundFlagA = false;
}

// ---- Seats ----

void RoomController5::OnSeatClicked(int32_t index)
{
    Rc5Click();
    if (index < 0 || size_t(index) >= seats.size() || !IsAlive(seats[size_t(index)].Get()))
        return;
    SeatView& seat = *seats[size_t(index)];
    // The seat's state is read from what it shows. A sit button without an occupied marker opens
    // the buy-in, a marker without a button opens the player's details, and both or neither does
    // nothing.
    const bool free = IsAlive(seat.sitButton.Get()) && seat.sitButton->get_activeSelf();
    const bool occupied = IsAlive(seat.occupiedMarker.Get()) && seat.occupiedMarker->get_activeSelf();
    if (free && !occupied)
    {
        // Stored before the buy-in panel opens, because the action commands and the stand-up later
        // name this seat.
        chosenSeat = index;
        const std::shared_ptr<RoomInfo> room = NetworkEvents::GetInstance()->RoomInfo;
        // Without room information a default RoomInfo supplies the limits, so the panel still
        // opens.
        const RoomInfo limits = room ? *room : RoomInfo{};
        ScriptRef<BuyInRequest> request = BuyInRequest::New(index, Local().GetAmount(), limits.minBuyIn, limits.maxBuyIn, limits.minBet);
        UIManager::GetInstance()->OpenPanel(FR::kBuyInPanel, request.Get());
        return;
    }
    if (!occupied || free)
        return;
    Rc5Debug(FR::kSeatInfoLog + std::to_string(index));
    PlayerInfo* player = PlayerRegistry::GetInstance()->FindPlayerByNumber(index);
    if (player == nullptr || !IsAlive(seat.infoView.Get()))
        return;
    // Reuses the texture already on the seat, so opening the details starts no download; without a
    // live avatar image the view gets null.
    api::Texture* shown = IsAlive(seat.avatar.Get()) ? seat.avatar->get_texture().Get() : nullptr;
    seat.infoView->SetSeatInfo(player->GetName(), GameUtility::FormatNumber(player->GetAmount()), shown);
    seat.infoView->get_gameObject()->SetActive(true);
    // Under this input setting the focus moves to a control in the details just opened, found by
    // name and only after the view is active.
    if (GlobalSettings::inputFlag)
    {
        ScriptRef<api::GameObject> focus = api::GameObject::Find(ScriptStringNew(FR::kInfoFocusName).Get());
        if (IsAlive(focus.Get()))
            if (ScriptRef<ui::Selectable> control = focus->GetComponent<ui::Selectable>())
                control->Select();
    }
}

void RoomController5::OnSeatOptionClicked()
{
    // The seat options are the stand-up of the chosen seat.
    if (Local().seated && chosenSeat != -1)
        TableExitCommands::SendSeatCommand(GameLiterals::TableExits::kStandUpCommand, chosenSeat);
}

// ---- Avatars ----

namespace rc5actions
{
void ApplyAvatar(ui::RawImage* image, api::Texture* texture) { UIManager::ApplyAvatarTexture(image, texture); }
} // namespace rc5actions

// The seat is only checked here and is not passed on. The callback must already know which seat it
// serves, as those from TaggedAvatarArrival and ApplySeatAvatar do. An empty address or callback
// starts nothing.
void RoomController5::DownloadSeatAvatar(int32_t seat, const std::string& address, std::function<void(api::Texture*)> arrival)
{
    if (address.empty() || seat < 0 || size_t(seat) >= seats.size() || !arrival)
        return;
    StartCoroutine(UIManager::DownloadTexture(address, [arrival = std::move(arrival)](api::Texture2D* texture) { arrival(texture); }));
}

// Builds a callback that packs the texture with its seat number and passes both to OnAvatarLoaded,
// if the room is still alive when the download ends.
std::function<void(api::Texture*)> RoomController5::TaggedAvatarArrival(int32_t seat)
{
    ScriptRef<RoomController5> self(this);
    return [self, seat](api::Texture* texture) {
        if (!IsAlive(self.Get()))
            return;
        // The record lives only for the length of the call, so OnAvatarLoaded must not keep the
        // pointer.
        const AvatarDownload download{ seat, ScriptRef<api::Texture>(texture) };
        self->OnAvatarLoaded(&download);
    };
}

void RoomController5::OnAvatarLoaded(const AvatarDownload* download)
{
    // The seat is checked again on arrival, since it may have gone while the texture was loading.
    if (download == nullptr || download->seat < 0 || size_t(download->seat) >= seats.size() || !IsAlive(seats[size_t(download->seat)].Get()))
        return;
    ApplyAvatar(seats[size_t(download->seat)]->avatar.Get(), download->texture.Get());
}

// Does the same job as TaggedAvatarArrival without the record: the callback checks the room and
// seat itself and sets the texture directly.
std::function<void(api::Texture*)> RoomController5::ApplySeatAvatar(int32_t seat)
{
    ScriptRef<RoomController5> self(this);
    return [self, seat](api::Texture* texture) {
        if (!IsAlive(self.Get()) || seat < 0 || size_t(seat) >= self->seats.size() || !IsAlive(self->seats[size_t(seat)].Get()))
            return;
        ApplyAvatar(self->seats[size_t(seat)]->avatar.Get(), texture);
    };
}
} // namespace Game
