// The fifth room's reply handler: the older server's JSON replies by their command, each read into
// its payload, and the table helpers the replies share (seat bets, names, the routines' starters).
// The server's seat numbers and list indexes are checked: a seat the table does not have or a
// list too short for the index ends that reply with one logged error; the steps before it stay.
#include "Game/Rooms/Room5/RoomController5.h"

#include "Game/Helpers/GameUtility.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Home/RoomCreationAnswer.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Rooms/Room1/RoomController1Parts.h"
#include "Game/Rooms/Room1/RoomController1Payloads.h"
#include "Game/Shared/ResourceUtil.h"
#include "Game/Rooms/Room4/RoomController4.h"
#include "Game/Rooms/Shared/RoomSteps.h"
#include "Game/Services/Localization.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/UIManager.h"
#include "Game/Tables/Effects/DealSteps.h"
#include "Game/Tables/Effects/PooledDealEffects.h"
#include "Game/Rooms/Room5/RoomController5Literals.h"
#include "Game/Rooms/Room5/RoomController5Payloads.h"
#include "Game/UIFramework/Components/BubbleView.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Platform/GameKits/Tween/Tweens.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/StringDictionary.h"
#include "ScriptApi/Core/Transform.h"
#include "ServerClient/Legacy/LegacyJson.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "UI/Controls/Selectable.h"

#include <cmath>

namespace Game
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace FR = GameLiterals::FifthRoom;

namespace rc5replies
{
namespace RS = roomcontroller1; // the rooms' shared reply steps: checked lists, texts, services

// Registration comes first because the reader fills T through its registered class; after the
// first call it returns at its guard.
template<class T>
ScriptRef<T> Read(const std::string& json)
{
    Room5::RegisterPayloadClasses();
    return RS::Read<T>(json);
}

// The table's scene parts are passed over when a layout lacks them.
void Show(api::GameObject* object, bool shown)
{
    if (IsAlive(object))
        object->SetActive(shown);
}
void Show(api::Component* component, bool shown)
{
    if (IsAlive(component))
        component->get_gameObject()->SetActive(shown);
}
void Put(ui::Text* label, const std::string& text)
{
    if (IsAlive(label))
        label->set_text(ScriptStringNew(text.c_str()).Get());
}
// A missing label reads as empty text, so callers treat a missing and an empty label alike.
std::string Shown(ui::Text* label) { return IsAlive(label) ? RS::TextOf(label->get_text()) : std::string(); }

void Warn(const std::string& line) { api::Debug::LogWarning(ScriptStringNew(line.c_str()).Get()); }
void LogError(const std::string& line) { api::Debug::LogError(ScriptStringNew(line.c_str()).Get()); }

// The invariant conversion of the script string is used, so the result does not depend on the
// device's language settings.
std::string Upper(const std::string& text)
{
    ScriptRef<ScriptString> value = ScriptStringNew(text.c_str());
    return RS::TextOf(api::ScriptStringToUpperInvariant(value.Get()));
}

// The number a label shows, its empty text counting as the zero text.
double ShownNumber(ui::Text* label)
{
    const std::string text = Shown(label);
    return GameUtility::ParseNumber(text.empty() ? std::string(FR::kZeroAmount) : text);
}

// The value labels carry their text on their first child.
void ShowHandValue(api::GameObject* label, int32_t value)
{
    if (!IsAlive(label))
        return;
    // Only the last digit is shown: 17 gives 7. C++'s remainder keeps the sign, so the added 10
    // brings a negative value into 0 to 9: -3 gives -3, then 7.
    const int32_t shown = ((value % 10) + 10) % 10;
    Put(FirstChildText(label).Get(), std::to_string(shown));
    label->SetActive(true);
}
} // namespace rc5replies

// Only the localised text is put in upper case; the prefix and suffix go in as they are.
std::string Room5ActionLabel(const char* prefix, const char* key)
{
    return std::string(prefix) + rc5replies::Upper(Localization::Get(key)) + FR::kActionLabelSuffix;
}

// ---- The reply handler ----------------------------------------------------------------------------

void RoomController5::HandleExtensionResponse(const std::any& data, const std::string& format)
{
    // Each command is logged before it is handled, so the log names the reply even when handling
    // it ends in an error.
    roomsteps::DispatchJsonReply(data, format, [this](const std::string& command, const std::string& text) {
        rc5replies::Warn(FR::kReplyLog + command);
        HandleReply(command, text);
    });
}

namespace rc5replies
{
// The steps the commands share, on the controller and its seats.
struct Steps
{
    // Steps holds just this reference, so making one costs little; its const methods still change
    // the controller and its seats. It must not outlive the controller.
    RoomController5& c;

    SeatView& Seat(int32_t index) const
    {
        // The negative test has to come before the cast, which would turn -1 into a huge number. A
        // bad index raises and so ends the reply at that step.
        if (index < 0 || size_t(index) >= c.seats.size())
            RaiseIndexError();
        return *RS::Need(c.seats[size_t(index)]);
    }
    // The registered player at the seat index; the local player is the registry's player of its
    // own seat.
    PlayerInfo* PlayerAt(int32_t index) const
    {
        // The registry is asked first; the local player is tried only if no registered player has
        // the number. The index >= 0 test keeps -1, the number of an unseated local player, from
        // counting as a seat.
        if (PlayerInfo* player = PlayerRegistry::GetInstance()->FindPlayerByNumber(index))
            return player;
        LocalPlayerInfo* local = RS::Local();
        return index >= 0 && local->GetNumber() == index ? local : nullptr;
    }
    PotView* Pot(size_t index) const
    {
        if (index >= c.potViews.size())
            RaiseIndexError();
        return RS::Need(c.potViews[index]);
    }
    Room5SeatBadges* Badges(int32_t index) const
    {
        // Unlike Seat and Pot, an index without badges gives null instead of raising: badges are
        // optional, and callers skip them.
        return index >= 0 && size_t(index) < c.seatBadges.size() ? &c.seatBadges[size_t(index)] : nullptr;
    }
    void ChipsToBet(int32_t index, double amount) const
    {
        // The seat is looked up before the chips' resting place, so an index the table lacks
        // raises before it is used for a position.
        SeatView& seat = Seat(index);
        const api::Vector3 target = RoomController5::ChipRestForSeat(index);
        seat.MoveChipsTo(0, target.x, target.y, target.z, amount);
    }
    void ActionLabel(int32_t index, const char* prefix, const char* key) const
    {
        // The action is written over the player's name, which stays hidden until RestoreSeatNames
        // puts it back.
        Put(Seat(index).nameLabel.Get(), Room5ActionLabel(prefix, key));
    }
    // The prologue of the bet, call, check and all-in replies: the amounts, and the actor's seat
    // index (nothing when the actor is outside the six seats).
    std::optional<int32_t> Prologue(const Room5::ActionPayload& p) const
    {
        RS::LogPlain(FR::kActionLog + GameUtility::FormatNumber(p.callBase));
        // The call amount is the server's base plus the room's minimum bet: a base of 20 with a
        // minimum of 10 gives 30. Both amounts are stored before the actor is checked, so they
        // change even when the reply is then dropped.
        c.callAmount = p.callBase + c.minimumBet;
        c.minRaise = p.raise;
        // The actor's number is one-based: 6 becomes index 5, while 0 becomes -1 and gives
        // nothing.
        const int32_t actor = p.actor - 1;
        if (actor < 0 || actor > 5)
            return std::nullopt;
        return actor;
    }
    void HandOn(const Room5::ActionPayload& p, int32_t actor) const
    {
        // When the next number is the actor's own, no new turn starts. Here next is one-based and
        // actor zero-based, hence the + 1.
        if (p.next == actor + 1)
            return;
        StartTurnOf(p.next);
    }
    void StartTurnOf(int32_t number, float delay = 0.0f) const
    {
        // Numbers outside 1 to 6 start no turn, so a next of 0 simply leaves the table without
        // one.
        if (number - 1 >= 0 && number - 1 <= 5)
            c.StartCoroutine(c.StartTurn(number - 1, delay));
    }
    // One routine serves the five action badges; the pointer to member picks which one. The seat
    // lookup comes first, so a number without a seat raises before a badge is shown, while a
    // missing badge or animator is just skipped.
    void Badge(int32_t number, ScriptRef<api::GameObject> Room5SeatBadges::*badge, bool hidesPanel) const
    {
        SeatView& seat = Seat(number - 1);
        if (Room5SeatBadges* badges = Badges(number - 1); badges && IsAlive(((*badges).*badge).Get()))
        {
            api::GameObject* object = ((*badges).*badge).Get();
            object->SetActive(true);
            if (ScriptRef<api::Animator> animator = object->GetComponent<api::Animator>(); IsAlive(animator.Get()))
                animator->SetTrigger(ScriptStringNew(FR::kBadgeTrigger).Get());
        }
        seat.ResetTimer();
        LocalPlayerInfo* local = RS::Local();
        // The action panel closes only when the badge belongs to the local player's own seat. The
        // bet badge passes false and leaves the panel as it is.
        if (hidesPanel && local->GetNumber() == number - 1 && local->seated)
            Show(c.actionPanel.Get(), false);
    }
    void HideBadge(int32_t index, ScriptRef<api::GameObject> Room5SeatBadges::*badge) const
    {
        if (Room5SeatBadges* badges = Badges(index))
            Show(((*badges).*badge).Get(), false);
    }
    // The bets of a round's start on the table, the pot collected, the first turn.
    void BetsToTable(const Room5::RoundStartPayload& p) const
    {
        // The names list sets the length and the seat indexes; an empty name is an empty seat. The
        // negated comparison also passes over a bet that is not a number.
        for (int32_t i = 0; i < int32_t(RS::Length(p.names)); ++i)
        {
            const double bet = RS::ListAt<double>(p.bets, i);
            if (RS::TextAt(p.names, i).empty() || !(bet > 0.0))
                continue;
            ChipsToBet(i, bet);
            c.UpdateSeatBet(i, bet, RS::ListAt<double>(p.stacks, i));
        }
        // Bets move to the table at once, while the collection into the first pot and the first
        // turn are both started with a delay of 1. A table without pots skips the collection but
        // still starts the turn.
        if (!c.potViews.empty())
            c.StartCollectIntoPot(Pot(0), p.pot, 1.0f);
        StartTurnOf(p.next, 1.0f);
    }
    // The card faces of the codes at the seat index onto the seat's card images (a code without a
    // face, or the no-card code where it counts, leaves that image). The codes are the card
    // enumeration's, 0 to 27 and 28 for no card, which room 4 deals too: the faces bear its names.
    void ShowCards(SeatView& seat, const ScriptRef<ScriptArray>* lists, size_t count, int32_t index, bool skipNoCard) const
    {
        for (size_t k = 0; k < count; ++k)
        {
            if (!IsAlive(c.cardSprites.Get()))
                return;
            // Lists are by card first and by seat second: for seat index 2 the first card's code
            // is the third entry of cards1. The count must not exceed the lists passed or the
            // seat's card images; callers pass 3 or 4, matching the payload.
            const int32_t code = RS::ListAt<int32_t>(lists[k], index);
            if (skipNoCard && code == FR::kNoCardCode)
                continue;
            api::GameObject* face = dealsteps::FindFace(c.cardSprites.Get(), Room4FaceName(code));
            api::GameObject* card = seat.cards[k].Get();
            if (!IsAlive(face) || !IsAlive(card))
                continue;
            dealsteps::TakeFace(card, face);
            card->SetActive(true);
        }
    }
    void ShowValues(SeatView& seat, const ScriptRef<ScriptArray>& first, const ScriptRef<ScriptArray>& second, int32_t index) const
    {
        // The first values go to marker 0 and the second to marker 1. The backs are hidden last,
        // once both list reads have succeeded; a list too short raises and leaves them showing.
        ShowHandValue(seat.labelledMarkers[0].Get(), RS::ListAt<int32_t>(first, index));
        ShowHandValue(seat.labelledMarkers[1].Get(), RS::ListAt<int32_t>(second, index));
        Show(seat.cardBacks.Get(), false);
    }
};
} // namespace rc5replies

// Runs one server reply: the command is looked up in kReplyCommands and its position picks the
// case. The case numbers follow that table's order, so an entry inserted or moved there has to be
// matched here. Payloads are read inside their case, and an error raised midway keeps the changes
// already made.
void RoomController5::HandleReply(const std::string& command, const std::string& json)
{
    namespace R = rc5replies;
    namespace RS = roomcontroller1;
    int32_t index = 0;
    // An unknown command leaves the index at the list's length, 26, which has no case and falls to
    // the default.
    while (index < FR::kReplyCommandCount && command != FR::kReplyCommands[index])
        ++index;
    const R::Steps steps{ *this };
    LocalPlayerInfo* local = RS::Local();
    switch (index)
    {
    case 0: // SeatTaken
    {
        auto p = R::Read<SeatTakenPayload>(json);
        // The reply's seat number is one-based: seat 3 is index 2.
        const int32_t i = p->seat - 1;
        const std::string name = RS::TextOf(p->name);
        SeatView& seat = steps.Seat(i);
        R::Put(seat.nameLabel.Get(), GameUtility::TruncateText(name, 8));
        R::Put(seat.amountLabel.Get(), GameUtility::FormatNumber(p->amount));
        R::Show(seat.occupiedMarker.Get(), true);
        R::Show(seat.sitButton.Get(), false);
        seat.storedName = name;
        // Whatever the seat's previous player left showing (cards, card backs, bet) is hidden
        // before the new one is shown there.
        for (ScriptRef<api::GameObject>& card : seat.cards)
            R::Show(card.Get(), false);
        R::Show(seat.cardBacks.Get(), false);
        R::Show(seat.betLabel.Get(), false);
        if (Room5SeatBadges* badges = steps.Badges(i))
            badges->occupied = true;
        seat.allInMark = false;
        // Only the pool's own chips go back: a chip the pool never spawned is not its to take.
        ReturnSpawnedChips(seat.chipStack.Get());
        RS::LogPlain(name + FR::kSeatTakenLog);
        // The full name decides whether the local player sat down, not the one cut for the label.
        if (name == local->GetName())
        {
            RS::Ui().ClosePanel(FR::kBuyInPanel, nullptr);
            // Once seated, the local player can take no second seat, so the sit buttons of all
            // seats go.
            for (const ScriptRef<SeatView>& view : seats)
                if (IsAlive(view.Get()))
                    R::Show(view->sitButton.Get(), false);
            local->seated = true;
            local->SetOption2(false);
            local->SetNumber(i);
            local->SetAmount2(p->amount);
            // The buy-in moves from the player's balance to the stack: with 1000 and a buy-in of
            // 200, 800 stays in the balance and 200 becomes the stack. SeatLeft adds the remaining
            // chips back.
            local->SetAmount(local->GetAmount() - p->amount);
            // The local player's picture is copied from the header image instead of being
            // downloaded.
            ui::RawImage* header = RS::Ui().avatarImage.Get();
            if (IsAlive(seat.avatar.Get()) && IsAlive(header))
                seat.avatar->set_texture(header->get_texture().Get());
            R::Show(preActionPanel.Get(), true);
        }
        else
        {
            const std::string avatar = RS::TextOf(p->avatar);
            DownloadSeatAvatar(i, SessionManager::avatarImageBase + avatar, ApplySeatAvatar(i));
            // Other players are registered under their seat index, which lets PlayerAt find them
            // in later replies.
            auto player = std::make_shared<PlayerInfo>(name);
            player->SetText1(avatar);
            player->SetNumber(i);
            player->SetAmount2(p->amount);
            PlayerRegistry::GetInstance()->AddPlayer(player);
        }
        // One player never shows on two seats.
        for (size_t m = 0; m < seats.size(); ++m)
            if (int32_t(m) != i && IsAlive(seats[m].Get()) && seats[m]->storedName == name)
            {
                seats[m]->ResetSeat();
                R::Show(seats[m]->sitButton.Get(), false);
                if (Room5SeatBadges* badges = steps.Badges(int32_t(m)))
                    badges->occupied = false;
            }
        return;
    }
    case 1: // SeatLeft
    {
        auto p = R::Read<SeatLeftPayload>(json);
        PlayerRegistry* registry = PlayerRegistry::GetInstance();
        PlayerInfo* player = steps.PlayerAt(p->seat - 1);
        if (player == nullptr)
            return;
        RS::LogPlain(player->GetName() + FR::kSeatLeftLog);
        // A local player already without a seat stops here; looking up seat -1 below would raise
        // an index error.
        if (player->GetNumber() == -1 && player->GetName() == local->GetName())
            return;
        SeatView& seat = steps.Seat(player->GetNumber());
        // The stack is read from the label before the seat may be reset, and is credited to the
        // local player further down.
        const double chips = GameUtility::ParseNumber(R::Shown(seat.amountLabel.Get()));
        if (IsAlive(seat.betLabel.Get()) && seat.betLabel->get_activeSelf())
        {
            // The player's bet stays on the table.
            if (!player->GetOption1())
                seat.ShowFolded(FR::kFoldLabelKey);
        }
        else
            seat.ResetSeat();
        if (player != static_cast<PlayerInfo*>(local))
        {
            if (local->seated)
                R::Show(seat.sitButton.Get(), false);
            // Nothing touches the player after this call, since removal from the registry may end
            // its life.
            registry->RemovePlayer(player->GetName());
            return;
        }
        RS::Ui().HideLoading(true);
        local->seated = false;
        local->SetOption2(false);
        local->SetNumber(-1);
        // The chips still on the stack return to the balance: with 800 left there and 150 on the
        // seat, it becomes 950. The chips were read above, so an empty or zero label adds nothing.
        if (chips > 0.0)
            local->SetAmount(local->GetAmount() + chips);
        // With no chosen seat, a later Showdown sends no pre-action.
        chosenSeat = -1;
        R::Show(preActionPanel.Get(), false);
        R::Show(localBetText.Get(), false);
        for (size_t m = 0; m < seats.size(); ++m)
        {
            // A seat is kept when a registered player other than the local one has its index. The
            // local player is left out explicitly, so the seat just given up does not count as
            // held.
            bool kept = false;
            for (const auto& [name, other] : registry->GetPlayers())
                kept = kept || (other && other.get() != static_cast<PlayerInfo*>(local) && other->GetNumber() == int32_t(m));
            if (!kept && IsAlive(seats[m].Get()))
                seats[m]->ResetSeat();
        }
        for (ui::Toggle* toggle : { callToggle.Get(), checkToggle.Get(), checkOrFoldToggle.Get() })
            if (IsAlive(toggle))
                toggle->set_isOn(false);
        // With the input flag set, the focus moves to the sit button under the navigation root,
        // since the controls of a seated player have just gone.
        if (GlobalSettings::inputFlag && IsAlive(navigationRoot.Get()))
        {
            ScriptRef<api::Transform> button = navigationRoot->get_transform()->Find(ScriptStringNew(FR::kStandUpFocusButton).Get());
            if (IsAlive(button.Get()))
                if (ScriptRef<ui::Selectable> selectable = button->get_gameObject()->GetComponent<ui::Selectable>(); IsAlive(selectable.Get()))
                    selectable->Select();
        }
        return;
    }
    case 2: // RoomClosed
        // The reply leads to another scene only while the client is already leaving; otherwise it
        // changes nothing.
        if (NetworkEvents::GetInstance()->Leaving)
        {
            // The target is set before the loading scene starts, as it names the scene that
            // follows it.
            GlobalSettings::nextScene = FR::kClosedRoomNextScene;
            LoadSceneAsync(FR::kClosedRoomLoadingScene);
        }
        return;
    case 3: // RoundNumber
        R::Put(roundNumberText.Get(), FR::kRoundCaption + std::to_string(R::Read<RoundNumberPayload>(json)->round));
        return;
    case 4: // BalanceChanged
    {
        // The balance arrives as text. It is stored at once, while the label counts from the
        // number it shows to the new one.
        const double balance = GameUtility::ParseNumber(RS::TextOf(R::Read<BalanceChangedPayload>(json)->balance));
        GlobalSettings::lastWinAmount = balance;
        RS::Ui().ShowServerBalance(balance);
        if (IsAlive(balanceText.Get()))
            GameUtility::TweenNumber(balanceText.Get(), R::ShownNumber(balanceText.Get()), balance);
        return;
    }
    case 5: // RoundStarted
    {
        auto p = R::Read<Room5::RoundStartPayload>(json);
        if (local->seated)
        {
            local->SetOption2(true);
            RS::Ui().HideLoading(true);
        }
        StartTableReset();
        R::Show(preActionPanel.Get(), local->seated);
        steps.BetsToTable(*p);
        return;
    }
    case 6: // RoundReset
    {
        auto p = R::Read<Room5::StacksPayload>(json);
        for (int32_t i = 0; i < int32_t(RS::Length(p->names)); ++i)
            if (!RS::TextAt(p->names, i).empty())
            {
                // The stack counted down by the round's last bet would write its old amount
                // over this one when its count ends: the count stops here.
                ui::Text* amount = steps.Seat(i).amountLabel.Get();
                if (IsAlive(amount))
                    GameKits::KillTweensOf(amount);
                R::Put(amount, GameUtility::FormatNumber(RS::ListAt<double>(p->stacks, i)));
            }
        return;
    }
    case 7: // TableCleared
        R::Read<TableClearedPayload>(json);
        StartTableReset();
        return;
    case 8: // BetsOpened
    {
        auto p = R::Read<Room5::RoundStartPayload>(json);
        if (local->seated)
        {
            local->SetOption2(true);
            RS::Ui().HideLoading(true);
        }
        R::LogError(FR::kBetsOpenedLog);
        // Set before BetsToTable starts the first turn. Unlike RoundStarted, this reply does not
        // start a table reset.
        roundStarting = true;
        steps.BetsToTable(*p);
        return;
    }
    case 9: // InitialDeal
    {
        auto p = R::Read<Room5::ThreeCardDealPayload>(json);
        if (IsAlive(dealAnimation.Get()))
        {
            dealAnimation->get_gameObject()->SetActive(true);
            dealAnimation->DealOpeningCards();
        }
        // The same sum as in the action replies' prologue, so the call amount is right before
        // anyone has acted.
        callAmount = p->callBase + minimumBet;
        minRaise = p->raise;
        const int32_t count = int32_t(RS::Length(p->names));
        for (int32_t m = 0; m < count; ++m)
        {
            const double bet = RS::ListAt<double>(p->bets, m);
            const std::string name = RS::TextAt(p->names, m);
            if (name.empty() || !(bet > 0.0))
                continue;
            R::Put(steps.Seat(m).amountLabel.Get(), PlainNumberText(RS::ListAt<double>(p->stacks, m)));
            if (name == local->GetName())
                ShowLocalBet(bet);
        }
        for (int32_t m = 0; m < count; ++m)
        {
            // Only the entry bearing the local player's name turns cards up; other seats' cards
            // stay hidden until the showdown. The card and value lists are then read at
            // chosenSeat, which therefore has to be the local player's seat.
            if (RS::TextAt(p->names, m) != local->GetName())
                continue;
            SeatView& seat = steps.Seat(chosenSeat);
            steps.ShowCards(seat, p->cards, 3, chosenSeat, false);
            steps.ShowValues(seat, p->firstValues, p->secondValues, chosenSeat);
        }
        return;
    }
    case 10: // FinalDeal
    {
        auto p = R::Read<Room5::FourCardDealPayload>(json);
        // The second betting round starts without a bet to compare with.
        lastBet = 0.0;
        if (IsAlive(dealAnimation.Get()))
        {
            dealAnimation->get_gameObject()->SetActive(true);
            dealAnimation->DealFourthCard();
        }
        // The final deal collects into the second pot, and PotCollected into the third. On a table
        // with fewer pots, Pot raises and the steps below do not run; an amount of zero avoids the
        // lookup altogether.
        if (p->pot > 0.0)
            StartCollectIntoPot(steps.Pot(1), p->pot, 1.0f);
        for (int32_t m = 0; m < int32_t(RS::Length(p->names)); ++m)
        {
            const std::string name = RS::TextAt(p->names, m);
            if (name.empty())
                continue;
            SeatView& seat = steps.Seat(m);
            // The emptied text is what UpdateSeatBet and the call reply look for: they write the
            // zero text before counting up or comparing.
            R::Put(FirstChildText(seat.betLabel.Get()).Get(), std::string());
            R::Show(seat.betLabel.Get(), false);
            // The second betting round starts with no bets: the note of the first goes with the
            // seat's bet.
            if (name == local->GetName())
                ShowLocalBet(0.0);
            // A local player who has folded gets no new cards or values.
            if (name != local->GetName() || seat.hasFolded)
                continue;
            SeatView& own = steps.Seat(chosenSeat);
            steps.ShowCards(own, p->cards, 4, chosenSeat, false);
            steps.ShowValues(own, p->firstValues, p->secondValues, chosenSeat);
        }
        // The first round's action labels were written over the names, so the names return for the
        // second.
        RestoreSeatNames();
        return;
    }
    case 11: // PotCollected
    {
        auto p = R::Read<Room5::PotPayload>(json);
        if (p->amount > 0.0)
            StartCollectIntoPot(steps.Pot(2), p->amount, 1.0f);
        for (const ScriptRef<SeatView>& seat : seats)
            if (IsAlive(seat.Get()))
                seat->ResetTimer();
        return;
    }
    case 12: // BetBadgeShown
        steps.Badge(R::Read<SeatNumberPayload>(json)->seat, &Room5SeatBadges::bet, false);
        return;
    case 13: // BetPlaced
    {
        auto p = R::Read<Room5::ActionPayload>(json);
        RS::HideLoadingWhenSeated();
        const std::optional<int32_t> a = steps.Prologue(*p);
        // An actor outside the six seats ends the reply here, after the call and raise amounts
        // have been updated.
        if (!a)
            return;
        steps.HideBadge(*a, &Room5SeatBadges::bet);
        const double bet = RS::ListAt<double>(p->bets, *a);
        steps.ChipsToBet(*a, bet);
        UpdateSeatBet(*a, bet, RS::ListAt<double>(p->stacks, *a));
        RS::PlaySound(FR::kChipSound);
        lastBet = bet;
        steps.ActionLabel(*a, FR::kBetLabelPrefix, FR::kBetLabelKey);
        // The turn is started even when the next number is the actor's own, unlike in the call,
        // check, fold and all-in replies, which go through HandOn.
        steps.StartTurnOf(p->next);
        return;
    }
    case 14: // CallBadgeShown
        steps.Badge(R::Read<SeatNumberPayload>(json)->seat, &Room5SeatBadges::call, true);
        return;
    case 15: // CallPlaced
    case 18: // CheckPlaced
    {
        auto p = R::Read<Room5::ActionPayload>(json);
        RS::HideLoadingWhenSeated();
        const std::optional<int32_t> a = steps.Prologue(*p);
        if (!a)
            return;
        // Both cases share these steps; the command's position tells them apart, so this number
        // has to follow the command table as well.
        const bool call = index == 15;
        SeatView& seat = steps.Seat(*a);
        ui::Text* betText = FirstChildText(seat.betLabel.Get()).Get();
        RS::LogPlain((call ? FR::kCallLog : FR::kCheckLog) + std::to_string(*a) + FR::kShownBetLog + R::Shown(betText));
        steps.HideBadge(*a, call ? &Room5SeatBadges::call : &Room5SeatBadges::check);
        if (R::Shown(betText).empty())
            R::Put(betText, FR::kZeroAmount);
        const double bet = call ? RS::ListAt<double>(p->bets, *a) : 0.0;
        // A call that adds nothing to the bet already shown is labelled as a check. With 40 on the
        // label, a bets entry of 40 gives the check label; an entry of 60 gives the call label,
        // moves the chips and counts the bet up to 60.
        if (!call || bet == R::ShownNumber(betText))
            steps.ActionLabel(*a, FR::kActionLabelPrefix, FR::kCheckLabelKey);
        else
        {
            steps.ActionLabel(*a, FR::kActionLabelPrefix, FR::kCallLabelKey);
            if (bet > 0.0)
            {
                RS::PlaySound(FR::kChipSound);
                steps.ChipsToBet(*a, bet);
                UpdateSeatBet(*a, bet, RS::ListAt<double>(p->stacks, *a));
            }
        }
        seat.ResetTimer();
        steps.HandOn(*p, *a);
        return;
    }
    case 16: // CheckBadgeShown
        steps.Badge(R::Read<SeatNumberPayload>(json)->seat, &Room5SeatBadges::check, true);
        return;
    case 17: // CheckBadgeEcho
        R::Read<SeatNumberPayload>(json);
        return;
    case 19: // FoldBadgeShown
        steps.Badge(R::Read<SeatNumberPayload>(json)->seat, &Room5SeatBadges::fold, true);
        return;
    case 20: // FoldPlaced
    {
        auto p = R::Read<Room5::ActionPayload>(json);
        RS::HideLoadingWhenSeated();
        // A fold does not go through Prologue, so the call and raise amounts stay as the last
        // action left them.
        const int32_t a = p->actor - 1;
        if (a < 0 || a > 5)
            return;
        RS::LogPlain(FR::kFoldLog + std::to_string(a));
        steps.HideBadge(a, &Room5SeatBadges::fold);
        SeatView& seat = steps.Seat(a);
        seat.ShowFolded(FR::kFoldLabelKey);
        // Only the local player's own seat has its cards and values hidden here; the fold effect
        // is started for whichever seat folded.
        if (a == chosenSeat)
        {
            for (ScriptRef<api::GameObject>& card : seat.cards)
                R::Show(card.Get(), false);
            R::Show(seat.labelledMarkers[0].Get(), false);
            R::Show(seat.labelledMarkers[1].Get(), false);
        }
        StartFoldEffect(a);
        if (PlayerInfo* player = steps.PlayerAt(a))
            player->SetOption1(true);
        RS::PlaySound(FR::kFoldSound);
        steps.HandOn(*p, a);
        return;
    }
    case 21: // AllInBadgeShown
        steps.Badge(R::Read<SeatNumberPayload>(json)->seat, &Room5SeatBadges::allIn, true);
        return;
    case 22: // AllInPlaced
    {
        auto p = R::Read<Room5::ActionPayload>(json);
        RS::HideLoadingWhenSeated();
        const std::optional<int32_t> a = steps.Prologue(*p);
        if (!a)
            return;
        RS::LogPlain(FR::kAllInLog + std::to_string(*a));
        steps.HideBadge(*a, &Room5SeatBadges::allIn);
        SeatView& seat = steps.Seat(*a);
        const double bet = RS::ListAt<double>(p->bets, *a);
        // An all-in without a bet changes neither label, chips nor mark, but still resets the
        // timer and passes the turn.
        if (bet > 0.0)
        {
            steps.ActionLabel(*a, FR::kActionLabelPrefix, FR::kAllInActionKey);
            steps.ChipsToBet(*a, bet);
            seat.allInMark = true;
            UpdateSeatBet(*a, bet, RS::ListAt<double>(p->stacks, *a));
        }
        seat.ResetTimer();
        steps.HandOn(*p, *a);
        return;
    }
    case 23: // WinnerShown
    {
        auto p = R::Read<WinnerShownPayload>(json);
        // When no winner is found in the lists, the banner is not shown.
        if (const std::optional<int32_t> j = RS::FirstWinner(p->names, p->amounts))
            ShowBanner(RS::TextAt(p->names, *j) + FR::kWinnerSeparator + GameUtility::FormatNumber(RS::ListAt<double>(p->amounts, *j)));
        return;
    }
    case 24: // Showdown
    {
        auto p = R::Read<Room5::ShowdownPayload>(json);
        for (const ScriptRef<SeatView>& seat : seats)
            if (IsAlive(seat.Get()))
            {
                seat->ResetTimer();
                R::Show(seat->betLabel.Get(), false);
            }
        int32_t count = int32_t(RS::Length(p->names));
        // A trailing empty name past the six seats is left out: seven names with the last one
        // empty count as six. The loop below reads the status before the name, so a status list
        // without that entry would raise an error.
        if (count > 6 && RS::TextAt(p->names, count - 1).empty())
            --count;
        if (!p->noReveal)
            for (int32_t l = 0; l < count; ++l)
            {
                // Players who folded and empty seats are not turned up.
                if (RS::TextAt(p->statuses, l) == FR::kFoldStatus || RS::TextAt(p->names, l).empty())
                    continue;
                SeatView& seat = steps.Seat(l);
                // Here the no-card code 28 is skipped, so such a slot keeps its image; the two
                // deals pass false instead.
                steps.ShowCards(seat, p->cards, 4, l, true);
                steps.ShowValues(seat, p->firstValues, p->secondValues, l);
            }
        const int32_t w = p->winner;
        // The winner is already a zero-based index, unlike the seat numbers of the action replies.
        // An index the table lacks ends the reply here, with the hands turned up but nothing paid
        // out.
        SeatView& winner = steps.Seat(w);
        HideActionPanel();
        for (int g : { 0, 2, 1 })
            if (IsAlive(actionGroups[g].Get()))
                ResourceUtil::SetChildrenActive(actionGroups[g]->get_gameObject().Get(), false);
        R::Show(turnControls.Get(), false);
        RestoreSeatNames();
        for (size_t m = 0; m < seats.size(); ++m)
            if (IsAlive(seats[m].Get()))
            {
                // The marks are set on each live seat, not just on the winner's, which clears
                // those of an earlier hand.
                R::Show(seats[m]->winnerNode.Get(), int32_t(m) == w);
                R::Show(seats[m]->resultObject.Get(), int32_t(m) == w);
            }
        const std::optional<double> won = ParseDecimalDouble(RS::TextOf(p->winAmount));
        // A win amount that is not a number ends the reply here, before any pot moves; the
        // winner's marks already show.
        if (!won)
            RaiseFormatError("Input string was not in a correct format.");
        R::Put(winner.winText.Get(), GameUtility::FormatNumber(*won));
        if (IsAlive(dealAnimation.Get()))
            dealAnimation->get_gameObject()->SetActive(false);
        const api::Vector3 to = winner.get_transform()->get_localPosition();
        // The hand is paid out here: collections still on their way keep their pots off the felt.
        ++handsEnded;
        // The last pot takes the amount still to be collected, the others go straight to the
        // winner. With three pots and 50 to collect, index 2 collects the 50 and indexes 0 and 1
        // move if they are visible and show more than 0. With nothing to collect, all three may
        // move.
        const size_t last = potViews.empty() ? 0 : potViews.size() - 1;
        if (p->pot > 0.0 && !potViews.empty())
            StartCollectIntoPot(potViews[last].Get(), p->pot, 0.0f);
        for (size_t k = 0; k < potViews.size(); ++k)
        {
            PotView* pot = potViews[k].Get();
            if ((p->pot > 0.0 && k == last) || !IsAlive(pot))
                continue;
            if (R::ShownNumber(pot->amountText.Get()) > 0.0 && pot->get_gameObject()->get_activeSelf())
                pot->MoveToOnce(PotView::kMoveWhole, to.x, to.y, to.z);
        }
        // The pre-selected action is sent only for a seated player with a chosen seat, whose index
        // supplies the stack and the seat parameters.
        if (local->seated && chosenSeat != -1)
        {
            R::Show(preActionPanel.Get(), false);
            SendAutoAction();
        }
        RS::PlaySound(FR::kHandEndSound);
        if (local->seated && !captureTaken)
        {
            // Set before the capture starts, so another showdown starts none while the flag stays
            // set.
            captureTaken = true;
            StartShowdownCapture(2.0f);
        }
        return;
    }
    case 25: // RoomNotice
    {
        const std::string text = RS::TextOf(R::Read<Room5::RoomNoticePayload>(json)->text);
        if (text.empty() || !IsAlive(messageBubble.Get()))
            return;
        std::string shown;
        // Line breaks become spaces, so the notice runs on as one line: "a\nb" shows as "a b".
        for (size_t at = 0; at < text.size(); ++at)
            if (text[at] == '\n')
                shown += FR::kNoticeLineEnd;
            else
                shown += text[at];
        messageBubble->SetText(ScriptStringNew(shown.c_str()).Get());
        return;
    }
    default: // not a reply of this table
        return;
    }
}

// ---- Table helpers --------------------------------------------------------------------------------

void RoomController5::UpdateSeatBet(int32_t seatIndex, double bet, double stack)
{
    namespace R = rc5replies;
    // Shows a seat's bet and stack by counting each label from the number it shows to the new one.
    // Both values are totals, not changes: a label at 20 with a bet of 60 counts up to 60, and
    // does not reach 80.
    SeatView& seat = R::Steps{ *this }.Seat(seatIndex);
    ui::Text* text = FirstChildText(seat.betLabel.Get()).Get();
    if (R::Shown(text).empty())
        R::Put(text, FR::kZeroAmount);
    // A bet of zero clears the bet at once, without a count; the stack below is updated either
    // way.
    if (bet != 0.0)
    {
        R::Show(seat.betLabel.Get(), true);
        if (IsAlive(text))
            GameUtility::TweenNumber(text, R::ShownNumber(text), bet);
    }
    else
    {
        R::Put(text, FR::kZeroAmount);
        R::Show(seat.betLabel.Get(), false);
        // Only the pool's chips go back: whatever else the stack holds is the seat's own.
        ReturnSpawnedChips(seat.chipStack.Get());
    }
    if (IsAlive(seat.amountLabel.Get()))
    {
        // An empty stack text shows the zero text first: the count-up writes nothing into a
        // hidden label, which would otherwise stay empty.
        if (R::Shown(seat.amountLabel.Get()).empty())
            R::Put(seat.amountLabel.Get(), FR::kZeroAmount);
        GameUtility::TweenNumber(seat.amountLabel.Get(), R::ShownNumber(seat.amountLabel.Get()), stack);
    }
    // The registered stack takes its final value at once and does not wait for the label's count.
    if (PlayerInfo* player = R::Steps{ *this }.PlayerAt(seatIndex))
        player->SetAmount2(stack);
    // The note says the player's bet in the betting round: it follows each of the seat's bets
    // (written at the first deal alone, it kept the ante through the calls after it).
    if (seatIndex == chosenSeat && roomcontroller1::Local()->seated)
        ShowLocalBet(bet);
}

// A bet of zero or less hides the note and leaves its text alone; the next positive bet rewrites
// the text before showing it.
void RoomController5::ShowLocalBet(double bet)
{
    if (!IsAlive(localBetText.Get()))
        return;
    if (bet > 0.0)
        rc5replies::Put(localBetText.Get(), Localization::Get(FR::kLocalBetKey) + FR::kLocalBetSeparator + GameUtility::FormatNumber(bet));
    localBetText->get_gameObject()->SetActive(bet > 0.0);
}

// Puts the players' names back over the action labels. Folded players are left out, so their fold
// label stays. The local player is handled apart from the loop because being seated is an extra
// condition there.
void RoomController5::RestoreSeatNames()
{
    namespace R = rc5replies;
    LocalPlayerInfo* local = roomcontroller1::Local();
    auto restore = [&](const PlayerInfo& player) {
        // A player without a seat has the number -1 and is passed over, as is one whose seat the
        // table does not have.
        const int32_t at = player.GetNumber();
        if (at >= 0 && size_t(at) < seats.size() && IsAlive(seats[size_t(at)].Get()))
            R::Put(seats[size_t(at)]->nameLabel.Get(), GameUtility::TruncateText(player.GetName(), 8));
    };
    for (const auto& [name, player] : PlayerRegistry::GetInstance()->GetPlayers())
        if (player && player.get() != static_cast<PlayerInfo*>(local) && !player->GetOption1())
            restore(*player);
    if (local->seated && !local->GetOption1())
        restore(*local);
}

// These starters begin a new routine on each call and do not stop one already running.
void RoomController5::StartTableReset() { StartCoroutine(ResetRound()); }
void RoomController5::StartFoldEffect(int32_t seatIndex) { StartCoroutine(MuckCards(seatIndex)); }
void RoomController5::StartShowdownCapture(float delay) { StartCoroutine(CaptureAfterDelay(delay)); }
void RoomController5::StartCollectIntoPot(PotView* pot, double amount, float delay)
{
    // The raw pointer is wrapped in a reference for the routine, which may still be waiting out
    // its delay after this call has returned.
    StartCoroutine(CollectBets(delay, ScriptRef<PotView>(pot), amount));
}
} // namespace Game
