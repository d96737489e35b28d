// Table B's table reset, seat amounts and betting commands.
#include "Game/Tables/OlderClient/TableControllerB.h"

#include "Platform/GameKits/Tween/TableTween.h"
#include "Platform/GameKits/Tween/Tweens.h"

#include "Game/Tables/OlderClient/TableBSteps.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Helpers/GameUtility.h"
#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Services/Localization.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"
#include "Game/Rooms/Room5/FifthRoomCommands.h"
#include "Game/Tables/Shared/NumberText.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/Transform.h"
#include "ServerClient/Legacy/LegacyDataObject.h"
#include "UI/Graphics/Image.h"

#include <map>

namespace Game
{
namespace tablecontrollerbbets
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace TCL = GameLiterals::TableControllers;
using tablebsteps::Need;
using tablebsteps::SetText;
using tablebsteps::Show;
using tablebsteps::TextOf;

// The name text carries both the player's name and the action labels, so each writer sets its own
// size: WriteName this one, WriteActionLabel the larger one below.
constexpr int32_t kNameSize = 25;
constexpr int32_t kLabelSize = 35;
constexpr int32_t kChipsSound = 10;
constexpr int32_t kFoldSound = 8;
constexpr api::Color kWhite{ 1.0f, 1.0f, 1.0f, 1.0f };

// The bet text of a seat: the first child's text of its bet node.
ui::Text* BetText(SeatView* seat) { return Need(FirstChildText(Need(seat->betLabel)).Get()); }

void SetImageColour(api::GameObject* card, api::Color colour)
{
    ScriptRef<ui::Image> image = Need(card)->GetComponent<ui::Image>();
    Need(image)->set_color(colour);
}

void SetName(api::GameObject* object, const std::string& name) { Need(object)->set_name(ScriptStringNew(name.c_str()).Get()); }

void PlaySound(int32_t sound) { SoundController::GetInstance()->PlaySound(sound, false, 0.0f); }

// The seat's name text back to the player's name at the name size.
void WriteName(SeatView* seat)
{
    // storedName stays whole and is never overwritten by a label here, so this can undo whatever
    // action label the text holds.
    SetText(seat->nameLabel.Get(), GameUtility::TruncateText(seat->storedName, TCL::kSeatNameLength));
    seat->nameLabel->set_fontSize(kNameSize);
}

// A seat number of the reply (a number, or a text of one).
int32_t SeatNumber(const LegacyDataObject& data, const char* key) { return ReplyInteger(data, key); }

bool LocalSeated() { return PlayerRegistry::GetInstance()->GetLocalPlayer()->seated; }

// Used by the raise, fold and call replies: the loading cover is taken down only for a seated
// local player, and a spectator's is left alone.
void HideLoadingWhenSeated()
{
    if (LocalSeated())
        UIManager::GetInstance()->HideLoading(true);
}

// The reply's keys and values (texts and numbers; nested objects by their entry count), by key.
std::string DumpReply(const LegacyDataObject& data)
{
    // The sorted map fixes the order of the printed line, whatever order GetKeys gives: the values
    // b=2 and a=x always print as "a=x, b=2".
    std::map<std::string, std::string> entries;
    for (const auto& [key, value] : data.GetKeys())
    {
        // The tests go by the value's own kind. A nested object whose pointer is null fails the
        // third test and prints as "?", like a value of any other kind.
        if (value.Is<std::string>())
            entries[key] = value.As<std::string>();
        else if (value.Is<double>())
            entries[key] = PlainNumberText(value.As<double>());
        else if (value.Is<LegacyDataObjectPtr>() && value.As<LegacyDataObjectPtr>())
            entries[key] = "{" + std::to_string(value.As<LegacyDataObjectPtr>()->GetCount()) + "}";
        else
            entries[key] = "?";
    }
    std::string text;
    for (const auto& [key, value] : entries)
        text += (text.empty() ? "" : ", ") + key + "=" + value;
    return text;
}

// A bet text ("#,##0", or whatever a server wrote) read whole in any number style; 0 when it is
// not one number, so a stray "12abc" counts as no bet rather than as 12.
double AnyStyleNumber(const std::string& text)
{
    double value = 0.0;
    return NumberText::TryParseAmount(text, value) ? value : 0.0;
}

// The child back to the table pool that spawned it (a posted blind's chip comes from the cards'
// pool, a thrown one from the chips'); false when neither did.
bool DespawnPooled(api::Transform* child)
{
    // A pool name may have no pool yet, and a pool is handed the child only when it reports having
    // spawned it. The first match ends the search, so a child is returned once.
    for (const char* name : { TCL::PoolTableCards, TCL::PoolChipsA })
        if (GameKits::SpawnPool* pool = GameKits::PoolRegistry::TryGet(name); pool != nullptr && pool->IsSpawned(child))
        {
            pool->Despawn(child);
            return true;
        }
    return false;
}
} // namespace tablecontrollerbbets

// Overwrites the player's name on screen only. The label stays until WriteName runs for the seat,
// through RestoreNameLabels or ResetTable.
void TableControllerB::WriteActionLabel(SeatView* seat, const char* labelStart, const char* key)
{
    namespace B = tablecontrollerbbets;
    B::SetText(seat->nameLabel.Get(), std::string(labelStart) + UpperCaseRoot(Localization::Get(key)) + B::TCL::LabelStyleEnd);
    seat->nameLabel->set_fontSize(B::kLabelSize);
}

void TableControllerB::DespawnPooledChildren(OrvexEngine::GameObject* parent)
{
    namespace B = tablecontrollerbbets;
    // Each child goes back to the pool it came from: the seats' bet chips come from the chips'
    // pool, not the cards' one, and left in place they stood as towers by the plates, over the
    // names and avatars, hand after hand. From the last child: a despawned one leaves the list.
    ScriptRef<OrvexEngine::Transform> transform = B::Need(parent)->get_transform();
    // The result is ignored on purpose of clearing pooled chips only: a child that neither pool
    // spawned stays under the parent as it was.
    for (int32_t i = transform->get_childCount() - 1; i >= 0; --i)
        B::DespawnPooled(transform->GetChild(i).Get());
}

void TableControllerB::MakeRoomOnBetPile(SeatView* seat)
{
    namespace B = tablecontrollerbbets;
    namespace api = OrvexEngine;
    // A throw lands two chips, each at the chip rise times the chips shown under it.
    constexpr int32_t kThrown = 2;
    // Only active children count as chips of the pile; hidden ones neither take up room nor get
    // moved.
    ScriptRef<api::Transform> stack = B::Need(B::Need(seat)->chipStack)->get_transform();
    std::vector<ScriptRef<api::Transform>> shown;
    for (int32_t i = 0; i < stack->get_childCount(); ++i)
        if (stack->GetChild(i)->get_gameObject()->get_activeSelf())
            shown.push_back(stack->GetChild(i));
    // 3 - 2 leaves 1 chip to keep. With four chips showing, the first three go, the last settles
    // at level 0, and the two thrown ones land at levels 1 and 2, which makes three again.
    const size_t keep = size_t(kBetPileChips - kThrown);
    if (shown.size() <= keep)
        return;
    // The chips were gathered in a list first, so returning one to its pool cannot shift the
    // others' positions in this loop. A chip no pool owns is hidden instead, which also keeps it
    // out of the next count.
    for (size_t i = 0; i < shown.size() - keep; ++i)
        if (!B::DespawnPooled(shown[i].Get()))
            shown[i]->get_gameObject()->SetActive(false);
    // The chips kept settle down the pile, in their order, where the landing heights count them.
    for (size_t i = shown.size() - keep, level = 0; i < shown.size(); ++i, ++level)
    {
        // Only the height is rewritten; x and z are kept, so any sideways offset of a chip in the
        // pile survives.
        const api::Vector3 at = shown[i]->get_localPosition();
        shown[i]->set_localPosition(api::Vector3(at.x, SeatView::kChipRise * float(level), at.z));
    }
}

void TableControllerB::ThrowBetChips(SeatView* seat, double stack)
{
    // This has to come before the throw: the landing height depends on how many chips are showing,
    // so trimming afterwards would leave the new chips hanging above the pile.
    MakeRoomOnBetPile(seat);
    seat->MoveChipsTo(0, 0.0f, 0.0f, 0.0f, stack);
}

void TableControllerB::ResetTable()
{
    namespace B = tablecontrollerbbets;
    namespace api = OrvexEngine;
    potTotal = 0.0;
    ++potSettlements;
    B::Need(raisePanel)->potAmount = 0.0;
    ownAllIn = false;
    betLevelSet = false;
    callAmount = 0.0;
    // Tells OnSeatTurn that the next turn is the first since the reset. If that turn is the local
    // player's, actedThisStreet is cleared and the pre-selection waits for fresh betting values.
    turnFlagReset = true;
    snapshotMode = false;
    ownCardsShown = false;
    handOver = false;
    historyStarted = false;

    PlayerRegistry* registry = PlayerRegistry::GetInstance();
    LocalPlayerInfo* local = registry->GetLocalPlayer();
    const char* const cardNames[4] = { B::TCL::NameHoleCard1, B::TCL::NameHoleCard2, B::TCL::NameShowCard1, B::TCL::NameShowCard2 };
    // Every seat of the list: the count itself is one past the last seat.
    for (size_t i = 0; i < seats.size(); ++i)
    {
        // The index of this loop is also the server's seat number, which is why it can be used
        // below to look the player up in the registry.
        SeatView* seat = B::Need(seats[i]);
        B::WriteName(seat);
        for (int32_t c = 0; c < 4; ++c)
        {
            api::GameObject* card = B::Need(seat->cards[c]);
            B::SetName(card, cardNames[c]);
            ScriptRef<api::Transform> transform = card->get_transform();
            const api::Vector3 at = transform->get_localPosition();
            // Only the depth goes back to 0; x and y are kept, because each card has its own place
            // in the seat.
            transform->set_localPosition(api::Vector3(at.x, at.y, 0.0f));
            transform->set_localScale(api::Vector3(1.0f, 1.0f, 1.0f));
            if (c >= 2)
                B::SetImageColour(card, B::kWhite);
            card->SetActive(false);
        }
        seat->ResetTimer();
        B::Show(seat->winnerNode.Get(), false);
        B::Show(seat->winnerBadge.Get(), false);
        B::Show(seat->cardBacks.Get(), false);
        B::SetText(B::BetText(seat), std::string());
        B::Show(seat->betLabel.Get(), false);
        B::Show(seat->foldMarker.Get(), false);
        seat->allInMark = false;
        seat->joinedMidRound = false;
        // The stack object itself can be moved, as MoveStackAndClear does, so it is put back at
        // its recorded place as well as emptied.
        B::Need(seat->chipStack)->get_transform()->set_localPosition(seat->chipStackHome);
        DespawnPooledChildren(seat->chipStack.Get());
        // A seat with a registered player keeps its occupant and is done here. The steps below are
        // for free seats only.
        if (registry->FindPlayerByNumber(int32_t(i)) != nullptr)
            continue;
        seat->ResetSeat();
        // Runs after ResetSeat so that it has the last word on the button: a player who already
        // has a seat is not offered another.
        if (local->seated)
            B::Show(seat->sitButton.Get(), false);
    }

    ScriptRef<api::Transform> board = B::Need(boardCards)->get_transform();
    for (int32_t j = 0; j < board->get_childCount(); ++j)
    {
        ScriptRef<api::GameObject> slot = board->GetChild(j)->get_gameObject();
        ScriptRef<api::Transform> transform = slot->get_transform();
        // The slot keeps its x, which spaces the board out, while y and z return to 0.
        transform->set_localPosition(api::Vector3(transform->get_localPosition().x, 0.0f, 0.0f));
        B::SetImageColour(slot.Get(), B::kWhite);
        slot->SetActive(false);
        // PlaceBoardCard renames a slot when it deals a card to it, so the slot gets its numbered
        // name back, counted from 0.
        B::SetName(slot.Get(), std::string(B::TCL::NamePrefixBoardCard) + std::to_string(j));
    }

    // Option1 is the fold mark that OnFold sets. While it is on, RestoreNameLabels and OnPlayerBet
    // pass the player over, so it must be off before the next hand.
    for (auto& [name, player] : registry->GetPlayers())
        if (player)
            player->Option1 = false;
    // The local player's record is cleared directly too, so this does not depend on the registry's
    // list holding it.
    if (local->seated)
    {
        local->Option1 = false;
        local->committed = 0.0;
        firstBetPending = true;
    }

    for (const ScriptRef<PotView>& pot : potViews)
        B::Need(pot)->Clear(B::TCL::TextZeroAmount);

    B::Show(B::Need(chargeText)->get_gameObject().Get(), false);
    B::Show(B::Need(waitNextHandObject)->get_gameObject().Get(), false);
    potAmounts.clear();
    collectedPots.clear();
    B::Show(ownCardsPanel.Get(), false);
    // A pre-selection left on would let PreActionSequence answer a turn of the next hand with a
    // choice made in this one.
    for (const ScriptRef<B::ui::Toggle>* toggle : { &autoCheckFoldToggle, &autoCallToggle, &autoCheckToggle })
        B::Need(*toggle)->set_isOn(false);
    handLive = true;
    B::Show(topUpPanel.Get(), false);
    // The last hand's name goes with it, its fade cut short: a pause between hands shorter than
    // the fade left "ONE PAIR" over the next hand's deal.
    if (IsAlive(handNameObject.Get()))
    {
        GameKits::TableTweenStop(handNameObject.Get());
        GameKits::KillTweensOf(handNameObject.Get());
        handNameObject->SetActive(false);
    }
}

void TableControllerB::ShowSeatBet(int32_t seatIndex, double bet, double stack)
{
    namespace B = tablecontrollerbbets;
    SeatView* seat = B::Need(SeatAt(seats, seatIndex));
    B::ui::Text* betText = B::BetText(seat);
    // ResetTable leaves the bet text empty, so it is given the zero text first and the parse below
    // has a number to read.
    if (B::TextOf(betText).empty())
        B::SetText(betText, B::TCL::TextZeroAmount);
    // The figure on the felt is the start of the count. The bet passed in is the seat's whole bet,
    // not the addition: with 50 shown and a bet of 150, the text counts from 50 to 150.
    const double shown = GameUtility::ParseNumber(B::TextOf(betText));
    if (bet != 0.0)
    {
        B::Show(seat->betLabel.Get(), true);
        GameUtility::TweenNumber(betText, shown, bet);
    }
    else
    {
        // With no bet the figure is set at once, without counting, and the pile is emptied, so the
        // label and the chips disappear together.
        B::SetText(betText, B::TCL::TextZeroAmount);
        B::Show(seat->betLabel.Get(), false);
        DespawnPooledChildren(seat->chipStack.Get());
    }
    if (B::TextOf(seat->amountLabel.Get()).empty())
        B::SetText(seat->amountLabel.Get(), B::TCL::TextZeroAmount);
    B::SetText(seat->amountLabel.Get(), GameUtility::FormatNumber(stack));
    // The registry's copy matters beyond the label: OnAllIn works out the local player's call from
    // the same field, Amount2. A seat without a registered player only gets the text.
    if (PlayerInfo* player = PlayerRegistry::GetInstance()->FindPlayerByNumber(seatIndex))
        player->Amount2 = stack;
}

void TableControllerB::RestoreNameLabels()
{
    namespace B = tablecontrollerbbets;
    PlayerRegistry* registry = PlayerRegistry::GetInstance();
    LocalPlayerInfo* local = registry->GetLocalPlayer();
    for (auto& [name, player] : registry->GetPlayers())
    {
        // Folded players are skipped so that their fold label stays up until the reset. The local
        // player is left to the check after the loop, which also requires a seat.
        if (!player || player.get() == local || player->GetFlag() || player->Option1)
            continue;
        B::WriteName(B::Need(SeatAt(seats, player->Number)));
    }
    if (local->seated && !local->Option1)
        B::WriteName(B::Need(SeatAt(seats, local->Number)));
}

int32_t TableControllerB::ClearAllInMarks()
{
    for (const ScriptRef<SeatView>& seat : seats)
        tablecontrollerbbets::Need(seat)->allInMark = false;
    // The answer is the length of the seat list, whether or not any mark was set.
    return int32_t(seats.size());
}

// ---- Betting commands ----

void TableControllerB::OnTopUpReady(const LegacyDataObject&)
{
    // Nothing in the reply is read: its arrival is the whole signal, and it concerns a seated
    // local player only.
    LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
    if (!local->seated)
        return;
    local->Option2 = true;
    UIManager::GetInstance()->HideLoading(true);
}

void TableControllerB::OnBetLevel(const LegacyDataObject& data)
{
    namespace B = tablecontrollerbbets;
    // Set even when the level is 0. PreActionSequence treats the turn as owing a bet while this is
    // on, whatever callAmount says.
    betLevelSet = true;
    // The CardRank constants serve here as plain reply keys, and their meaning changes with the
    // command: CardRank2 is the level in this reply but the seat number in most of the others
    // below.
    const double level = ReplyFlexibleNumber(data, B::TCL::CardRank2);
    betLevel = level;
    callAmount = level;
    OrvexEngine::Debug::LogWarning(ScriptStringNew((std::string(B::TCL::LogBetLevel) + PlainNumberText(level)).c_str()).Get());
    // Besides recording the state, this releases a PreActionSequence that is waiting for the
    // street's betting values, so betLevel and callAmount have to be written before it.
    actedThisStreet = true;
    B::Show(B::Need(betOptionsObject)->get_gameObject().Get(), false);
}

void TableControllerB::OnSeatTurn(const LegacyDataObject& data)
{
    namespace B = tablecontrollerbbets;
    const LegacyValue seatValue = data.Get(B::TCL::CardRank2);
    // An empty seat text means seat 0. It is caught here because ReplyInteger would end the reply
    // with a format error on it.
    const bool emptySeat = seatValue.Is<std::string>() && seatValue.As<std::string>().empty();
    const int32_t turnSeat = emptySeat ? 0 : ReplyInteger(data, B::TCL::CardRank2);
    // An absent seconds text reads as an empty one, 0: the turn and its timer are still drawn.
    const float seconds = data.Get(B::TCL::CardRank4).IsNull() ? 0.0f : float(ReplyFlexibleNumber(data, B::TCL::CardRank4));
    LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
    // The number alone does not decide: a local player who is not seated also has a Number, which
    // could equal the seat on turn.
    const bool ownTurn = turnSeat == local->Number && local->seated;
    if (ownTurn)
    {
        // Must happen before the countdown is started, because the countdown tests this flag to
        // decide whether the betting values have arrived.
        if (turnFlagReset)
            actedThisStreet = false;
        OwnTurnCountdown(turnSeat, seconds);
    }
    else
    {
        B::Show(B::Need(raisePanel)->get_gameObject().Get(), false);
        B::Show(actionPanel.Get(), false);
        if (!local->seated)
        {
            B::Show(preActionPanel.Get(), false);
            B::Show(seatedControls.Get(), false);
        }
        else
        {
            B::Show(seatedControls.Get(), true);
            // OnFold clears ownCardsShown and OnAllIn sets ownAllIn, so a player who has folded or
            // is all in does not get the pre-selections back when another seat's turn comes.
            if (ownCardsShown && !ownAllIn)
                B::Show(preActionPanel.Get(), true);
        }
    }
    for (size_t i = 0; i < seats.size(); ++i)
    {
        SeatView* seat = B::Need(seats[i]);
        // The seat on turn has its countdown started and every other seat's is reset and hidden,
        // so a turn that passes on leaves no old timer behind.
        if (int32_t(i) == turnSeat)
        {
            if (!ownTurn)
                B::Show(seat->timerNode.Get(), false);
            seat->StartCountdown(seconds);
            B::Show(seat->timerNode.Get(), true);
        }
        else
        {
            B::Show(seat->timerNode.Get(), false);
            seat->ResetTimer();
        }
    }
    // Cleared by the first turn of any seat. If another seat opens the hand, the local player's
    // later turn keeps actedThisStreet as the replies have left it.
    turnFlagReset = false;
}

void TableControllerB::OnPlayerBet(const LegacyDataObject& data)
{
    namespace B = tablecontrollerbbets;
    const int32_t seatIndex = ReplyInteger(data, B::TCL::CardRank2);
    const double stack = ReplyFlexibleNumber(data, B::TCL::CardRank4);
    SeatView* seat = B::Need(SeatAt(seats, seatIndex));
    B::Show(seat->occupiedMarker.Get(), true);
    // The bet is optional. Without it the seat is only marked occupied, and its bet, stack text
    // and chips stay as they are.
    if (!data.Get(B::TCL::CardRank3).IsNull())
    {
        const double bet = ReplyFlexibleNumber(data, B::TCL::CardRank3);
        LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
        // An assignment, not a sum: the reply gives the whole bet of the seat, so a repeated reply
        // does not count twice.
        if (local->seated && seatIndex == local->Number)
            local->committed = bet;
        // While a snapshot is being drawn the figures are written at once. Outside it, ShowSeatBet
        // counts the bet up and also stores the stack in the registry.
        if (snapshotMode)
        {
            if (bet > 0.0)
            {
                B::Show(seat->betLabel.Get(), true);
                B::SetText(B::BetText(seat), GameUtility::FormatNumber(bet));
            }
            else
                B::Show(seat->betLabel.Get(), false);
            B::SetText(seat->amountLabel.Get(), GameUtility::FormatNumber(stack));
        }
        else
            ShowSeatBet(seatIndex, bet, stack);
        // A live bet gets one chip placed directly, with no room made on the pile. In a snapshot
        // the chips come through ThrowBetChips, which trims the pile first.
        if (bet > 0.0)
        {
            if (snapshotMode)
                ThrowBetChips(seat, stack);
            else
                seat->PlaceChip(0, 0.0f, 0.0f, 0.0f);
        }
    }
    if (!snapshotMode)
        return;
    PlayerRegistry* registry = PlayerRegistry::GetInstance();
    for (auto& [name, player] : registry->GetPlayers())
    {
        // The rest applies to snapshots: players still in the hand, apart from the local one and
        // those whose GetFlag is set, are shown holding face-down cards.
        if (!player || player.get() == registry->GetLocalPlayer() || player->GetFlag() || player->Option1)
            continue;
        OrvexEngine::GameObject* backs = B::Need(B::Need(SeatAt(seats, player->Number))->cardBacks);
        backs->SetActive(true);
        // The first child has an active state of its own, so switching on its parent alone might
        // not bring it into view.
        backs->get_transform()->GetChild(0)->get_gameObject()->SetActive(true);
    }
    B::Show(ownCardsPanel.Get(), false);
}

void TableControllerB::OnSeatCharge(const LegacyDataObject& data)
{
    namespace B = tablecontrollerbbets;
    const int32_t seatIndex = B::SeatNumber(data, B::TCL::CardRank2);
    const int32_t kind = ReplyInteger(data, B::TCL::CardRank3);
    // Other kinds are ignored, and since the charge is read only after this test, such a reply
    // need not carry one.
    if (kind != 1)
        return;
    const double charge = ReplyFlexibleNumber(data, B::TCL::CardRank4);
    SeatView* seat = B::Need(SeatAt(seats, seatIndex));
    // The new stack is worked out from the figure on screen: a label reading 1000 with a charge of
    // 50 becomes 950. The registry's stack is not changed here.
    B::SetText(seat->amountLabel.Get(), GameUtility::FormatNumber(GameUtility::ParseNumber(B::TextOf(seat->amountLabel.Get())) - charge));
    if (seatIndex == mySeat && PlayerRegistry::GetInstance()->GetLocalPlayer()->seated)
    {
        B::SetText(chargeText.Get(), Localization::Get(B::TCL::LocSeatCharge) + B::TCL::TextSeparator + GameUtility::FormatNumber(charge));
        B::Show(chargeText->get_gameObject().Get(), true);
    }
}

void TableControllerB::OnActionLimits(const LegacyDataObject& data)
{
    namespace B = tablecontrollerbbets;
    callAmount = ReplyFlexibleNumber(data, B::TCL::CardRank2);
    minRaise = ReplyFlexibleNumber(data, B::TCL::CardRank3);
    // Without an upper limit the raise range shrinks to the single value minRaise. The raise panel
    // is closed, and since it hides the turn buttons while open, they are brought back.
    if (!data.Get(B::TCL::CardRank4).IsNull())
        maxRaise = ReplyFlexibleNumber(data, B::TCL::CardRank4);
    else
    {
        OrvexEngine::Debug::LogError(ScriptStringNew(B::TCL::LogNoRaiseLimit).Get());
        maxRaise = minRaise;
        B::Show(B::Need(raisePanel)->get_gameObject().Get(), false);
        ShowTurnButtons();
    }
    actedThisStreet = true;
    B::Show(B::Need(betOptionsObject)->get_gameObject().Get(), true);
    // The turn's own limits can come after its prompt was written (another seat's action this
    // round let the turn start at once, on the call amount of before): facing the big blind
    // the prompt read "CHECK". The prompt is chosen again from the call the turn itself gives.
    LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
    // The prompt is rewritten only while the action panel is up, and after callAmount and the
    // raise limits are stored, because TurnPrompt reads the values as they stand.
    if (local->seated && actionPanel && actionPanel->get_activeSelf() && IsAlive(turnPromptText.Get()))
        B::SetText(turnPromptText.Get(), TurnPrompt());
    OrvexEngine::Debug::Log(ScriptStringNew((std::string(B::TCL::LogActionLimits) + B::DumpReply(data)).c_str()).Get());
}

void TableControllerB::OnRaise(const LegacyDataObject& data)
{
    namespace B = tablecontrollerbbets;
    B::HideLoadingWhenSeated();
    const int32_t seatIndex = B::SeatNumber(data, B::TCL::CardRank2);
    SeatView* seat = B::Need(SeatAt(seats, seatIndex));
    ThrowBetChips(seat, data.GetNumber(B::TCL::CardRank4));
    ShowSeatBet(seatIndex, data.GetNumber(B::TCL::CardRank3), data.GetNumber(B::TCL::CardRank4));
    B::PlaySound(B::kChipsSound);
    actedThisStreet = true;
    // This is the raiser's whole bet, with nothing taken off for what the local player has already
    // put in. The next OnActionLimits reply replaces it.
    callAmount = ReplyFlexibleNumber(data, B::TCL::CardRank3);
    WriteActionLabel(seat, B::TCL::LabelStyleRaise, B::TCL::LocBet);
}

void TableControllerB::OnFold(const LegacyDataObject& data)
{
    namespace B = tablecontrollerbbets;
    B::PlaySound(B::kFoldSound);
    B::HideLoadingWhenSeated();
    const int32_t seatIndex = B::SeatNumber(data, B::TCL::CardRank2);
    SeatView* seat = B::Need(SeatAt(seats, seatIndex));
    WriteActionLabel(seat, B::TCL::LabelStyleFold, B::TCL::LocFold);
    B::Show(seat->cardBacks.Get(), false);
    seat->ResetTimer();
    B::Show(seat->timerNode.Get(), false);
    B::Show(seat->foldMarker.Get(), true);
    PlayerRegistry* registry = PlayerRegistry::GetInstance();
    // The seat may have no registered player. The label, the marker and the card flight still
    // happen then; only the fold mark is skipped.
    PlayerInfo* player = registry->FindPlayerByNumber(seatIndex);
    if (player != nullptr)
        player->Option1 = true;
    // The local player's own cards stay on the table, dimmed, so they can still be seen after the
    // fold. Another seat's cards fly to the muck and are hidden.
    if (player != nullptr && (player == registry->GetLocalPlayer() || player->GetFlag()))
    {
        B::Show(preActionPanel.Get(), false);
        // Keeps OnSeatTurn from opening the pre-selection panel again for the rest of the hand.
        ownCardsShown = false;
        B::Show(B::Need(waitNextHandObject)->get_gameObject().Get(), true);
        ScriptRef<B::ui::Image> first = B::Need(seat->cards[0])->GetComponent<B::ui::Image>();
        ScriptRef<B::ui::Image> second = B::Need(seat->cards[1])->GetComponent<B::ui::Image>();
        OrvexEngine::Color dimmed = B::Need(first)->get_color();
        // Only the opacity changes, to a quarter. Both cards then take this one colour, which is
        // read from the first.
        dimmed.a = 0.25f;
        first->set_color(dimmed);
        B::Need(second)->set_color(dimmed);
        return;
    }
    FoldCardsAway(seatIndex);
    B::Show(seat->cards[0].Get(), false);
    B::Show(seat->cards[1].Get(), false);
}

void TableControllerB::OnCall(const LegacyDataObject& data)
{
    namespace B = tablecontrollerbbets;
    B::HideLoadingWhenSeated();
    const int32_t seatIndex = B::SeatNumber(data, B::TCL::CardRank2);
    const double bet = ReplyFlexibleNumber(data, B::TCL::CardRank3);
    SeatView* seat = B::Need(SeatAt(seats, seatIndex));
    B::Need(seat->nameLabel)->set_fontSize(B::kLabelSize);
    B::ui::Text* betText = B::BetText(seat);
    if (B::TextOf(betText).empty())
        B::SetText(betText, B::TCL::TextZeroAmount);
    // One command covers both call and check, told apart by the figure on the felt. With 100
    // shown, a bet of 200 is a call; a bet of 100 changes nothing and is labelled a check.
    if (bet != GameUtility::ParseNumber(B::TextOf(betText)))
    {
        B::PlaySound(B::kChipsSound);
        WriteActionLabel(seat, B::TCL::LabelStyleCall, B::TCL::LocCall);
        // A bet of 0 that differs from the shown figure throws no chips; ShowSeatBet then hides
        // the bet and clears the pile.
        if (bet > 0.0)
            ThrowBetChips(seat, data.GetNumber(B::TCL::CardRank4));
        ShowSeatBet(seatIndex, data.GetNumber(B::TCL::CardRank3), data.GetNumber(B::TCL::CardRank4));
    }
    else
        WriteActionLabel(seat, B::TCL::LabelStyleCheck, B::TCL::LocCheck);
    seat->ResetTimer();
    actedThisStreet = true;
}

void TableControllerB::OnAllIn(const LegacyDataObject& data)
{
    namespace B = tablecontrollerbbets;
    const int32_t seatIndex = B::SeatNumber(data, B::TCL::CardRank2);
    SeatView* seat = B::Need(SeatAt(seats, seatIndex));
    seat->ResetTimer();
    WriteActionLabel(seat, B::TCL::LabelStyleAllIn, B::TCL::LocAllIn);
    seat->allInMark = true;
    LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
    if (local->seated)
    {
        UIManager::GetInstance()->HideLoading(true);
        const double total = data.GetNumber(B::TCL::CardRank3);
        // Read from the felt before ShowSeatBet below changes it, so it is the bet from before
        // this all-in. mySeat has to be a real seat by now, since its starting value of -1 would
        // raise the index error.
        const double ownBet = B::AnyStyleNumber(B::TextOf(B::BetText(B::Need(SeatAt(seats, mySeat)))));
        // What the local player still has to add, limited to the stack. With a stack of 300 and 50
        // already bet, a total of 200 costs 150, while a total of 500 reaches past 350 and costs
        // the whole 300.
        callAmount = total >= local->Amount2 + ownBet ? local->Amount2 : total - ownBet;
        if (seatIndex == mySeat)
        {
            // Stays on until the reset and, through OnSeatTurn, keeps the pre-selection panel
            // closed for the rest of the hand.
            ownAllIn = true;
            B::Show(preActionPanel.Get(), false);
            B::Show(actionPanel.Get(), false);
        }
    }
    ThrowBetChips(seat, data.GetNumber(B::TCL::CardRank4));
    ShowSeatBet(seatIndex, data.GetNumber(B::TCL::CardRank3), data.GetNumber(B::TCL::CardRank4));
    actedThisStreet = true;
    B::PlaySound(B::kChipsSound);
}
} // namespace Game

namespace Game
{
// ---- The own turn's pre-selected actions ----

void TableControllerB::OwnTurnCountdown(int32_t seatIndex, float seconds) { StartCoroutine(PreActionSequence(seatIndex, seconds)); }

ScriptCoroutine TableControllerB::PreActionSequence(int32_t seatIndex, float seconds)
{
    namespace B = tablecontrollerbbets;
    // The table can be destroyed while the coroutine waits, so it holds its own reference and
    // checks it after each frame before touching a member.
    ScriptRef<TableControllerB> self(this);
    // Looks once per frame. The flag is raised by the bet level, action limits, raise, call and
    // all-in replies, so the choice below is made on values that have arrived.
    while (IsAlive(self.Get()) && !self->actedThisStreet)
        co_yield nullptr;
    if (!IsAlive(self.Get()))
        co_return;
    B::ui::Toggle* checkFold = B::Need(self->autoCheckFoldToggle);
    B::ui::Toggle* check = B::Need(self->autoCheckToggle);
    B::ui::Toggle* call = B::Need(self->autoCallToggle);
    // Either sign is enough: an amount to call, or a bet level received since the reset.
    const bool owed = self->callAmount > 0.0 || self->betLevelSet;
    if (!check->get_isOn() && !call->get_isOn() && !checkFold->get_isOn())
        self->OnTurn(seatIndex, seconds);
    else if (checkFold->get_isOn())
    {
        // Check-or-fold gives up the hand only when something is owed. Otherwise the call request
        // is sent, which with nothing owed stands for a check.
        if (owed)
            self->SendFold();
        else
            self->SendCall();
    }
    else if (call->get_isOn())
    {
        // A pre-selected call is sent only when there is something to call. With callAmount 0 and
        // no bet level, the player gets the normal turn instead.
        if (owed)
            self->SendCall();
        else
            self->OnTurn(seatIndex, seconds);
    }
    else if (!owed)
        self->SendCall();
    else
        self->OnTurn(seatIndex, seconds);
    // Whatever was chosen, all three go off after the decision, so a pre-selection answers one
    // turn at most. They are read above, so clearing them earlier would lose the choice.
    check->set_isOn(false);
    call->set_isOn(false);
    checkFold->set_isOn(false);
    self->firstBetPending = false;
}
} // namespace Game
