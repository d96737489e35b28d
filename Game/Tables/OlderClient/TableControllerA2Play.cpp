// Table A2 during a hand: bets, calls, folds and all-ins on the seats, the seat amounts, hole
// cards, board cards and the showdown.
#include "Game/Tables/OlderClient/TableControllerA2.h"

#include "Game/Helpers/TextHelpers.h"
#include "Game/Helpers/GameUtility.h"
#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Services/Localization.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Game/Tables/OlderClient/CardNames.h"
#include "Game/Tables/OlderClient/TableControllerA2Parts.h"
#include "Game/Tables/OlderClient/TableControllerB.h"
#include "Game/Tables/Shared/SeatOffsetTables.h"
#include "Game/Rooms/Room5/FifthRoomCommands.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Math/Mathf.h"
#include "ServerClient/Legacy/LegacyDataObject.h"

#include <charconv>

namespace Game
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace A2L = GameLiterals::TableA2;

namespace tablecontrollera2play
{
void PlaySound(int32_t sound) { SoundController::GetInstance()->PlaySound(sound, false, 0.0f); }

bool LocalSeated() { return PlayerRegistry::GetInstance()->GetLocalPlayer()->seated; }

void HideLoadingWhenSeated()
{
    if (LocalSeated())
        UIManager::GetInstance()->HideLoading(true);
}

int32_t SeatNumber(const LegacyDataObject& data) { return ReplyInteger(data, A2L::Key2); }

// The action word on the seat's name: its mark, the upper-cased localised word, the close mark.
void ShowActionWord(SeatView* seat, const char* mark, const char* wordKey)
{
    // The word takes the place of the player's name on the same label. The name is not lost:
    // RefreshSeatNames writes it back from storedName when the next board card comes.
    tablea2::WriteText(seat->nameLabel.Get(), std::string(mark) + UpperCaseRoot(Localization::Get(wordKey)) + A2L::LitMarkClose);
    seat->nameLabel->set_fontSize(A2L::kActionFontSize);
}

// A seat's answer has reached the table: its turn's look ends, and for the local player's own
// answer the answer controls go until his next turn. Left up, they offered a second call or fold
// for seconds (while the board ran out after an all-in is called) that the server no longer took.
void EndAnswer(TableControllerA2& table, int32_t number)
{
    // Left in the turn's look, the last caller's seat read as still acting through the pause
    // before the showdown and through an all-in hand's board.
    tablea2::EndTurnLook(table, number);
    LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
    // Other players' answers end here, so the local player's controls stay up while it is still
    // his turn to answer.
    if (!local->seated || number != local->GetNumber())
        return;
    tablea2::ShowObject(table.actionPanel.Get(), false);
    // The bet panel may be absent from a scene and is then passed over, but the action panel has
    // to exist.
    if (IsAlive(table.betPanel.Get()))
        tablea2::ShowComponent(table.betPanel.Get(), false);
}

ui::Text* BetText(SeatView* seat)
{
    ScriptRef<ui::Text> text = FirstChildText(seat->betLabel.Get());
    if (!text)
        RaiseNullReferenceError();
    return text.Get();
}

void FillEmptyAmount(ui::Text* text)
{
    // Only an empty label is filled, so an amount already on show is kept and can serve as the
    // start of a count.
    if (tablea2::ReadText(text).empty())
        tablea2::WriteText(text, A2L::LitEmptyAmount);
}

// A text of a card's rank or suit as a number of the card names (a number, or a rank text of
// the card names).
int32_t CardPart(const std::string& text, bool rank)
{
    // The alias is replaced only for ranks; the same text given as a suit is read as it stands.
    const std::string read = rank && text == A2L::LitRankAlias ? std::string(A2L::LitRankAliasTarget) : text;
    int32_t value = 0;
    const auto [end, error] = std::from_chars(read.data(), read.data() + read.size(), value);
    // The whole text must be a number: "10" gives 10, while "10x" stops early and goes on to the
    // name search. The number is returned without a range test, so a wrong one shows up later,
    // when no card of that name is found.
    if (error == std::errc() && end == read.data() + read.size() && !read.empty())
        return value;
    // Ranks 2 to 14 are tried with suit -1, and the suits below with rank 0, so each built name
    // can be compared with one part of a card alone.
    if (rank)
        for (int32_t r = 2; r <= 14; ++r)
            if (CardNames::Build(r, -1) == read)
                return r;
    if (!rank)
        for (int32_t s = 0; s < 4; ++s)
            if (CardNames::Build(0, s) == read)
                return s;
    // Reached only when the text is neither a number nor a known name. Raising here stops the
    // handler before a wrong card is drawn.
    RaiseArgumentError("Requested value '" + read + "' was not found.");
}

// A value's text as the server sent it: a text as it is, a number in its shortest form.
std::string CardText(const LegacyDataObject& data, const std::string& key)
{
    // The server may send a part as text or as a number. Both become text, so that CardPart has
    // one form to read: the number 10 and the text "10" give the same rank.
    const LegacyValue value = data.Get(key);
    if (value.Is<std::string>())
        return value.As<std::string>();
    return PlainNumberText(data.GetNumber(key));
}

// The result of a card lookup. A null sprite is a valid result meaning "leave the card as it is",
// so callers test it before drawing; the name is filled in even then.
struct FoundCard
{
    std::string name;
    api::Sprite* sprite = nullptr;
};

// The card's sprite among the card library's children: a name no child has is the null-reference
// failure; a destroyed child only skips the card (no sprite).
FoundCard FindCard(const TableControllerA2& table, const std::string& rankText, const std::string& suitText, bool missingFails = true)
{
    FoundCard card;
    card.name = CardNames::Build(CardPart(rankText, true), CardPart(suitText, false));
    if (!IsAlive(table.cardSprites.Get()))
        RaiseNullReferenceError();
    // The lookup goes by name alone, so the children of cardSprites must be named exactly as
    // CardNames::Build writes them.
    ScriptRef<api::Transform> child = table.cardSprites->get_transform()->Find(ScriptStringNew(card.name.c_str()).Get());
    if (!child)
    {
        // With missingFails false, an unknown card comes back with its name and no sprite, and
        // PlaceBoardCard then leaves the slot untouched.
        if (missingFails)
            RaiseNullReferenceError();
        return card;
    }
    // A child without an image gives no sprite either, which callers treat like a card to skip.
    if (ScriptRef<ui::Image> image = child->GetComponent<ui::Image>())
        card.sprite = image->get_sprite().Get();
    return card;
}

void SetCardSprite(api::GameObject* cardObject, api::Sprite* sprite)
{
    if (!IsAlive(cardObject))
        RaiseNullReferenceError();
    ScriptRef<ui::Image> image = cardObject->GetComponent<ui::Image>();
    if (!image)
        RaiseNullReferenceError();
    image->set_sprite(sprite);
}

void DealSound() { PlaySound(api::Random::Range(A2L::kFirstDealSound, A2L::kFirstDealSound + 4)); }
} // namespace tablecontrollera2play

OrvexEngine::Vector3 ChipSpotOffset(int32_t seat)
{
    // The negative test has to come before the cast: -1 as an unsigned number would be 4294967295
    // and not a seat.
    return seat < 0 ? api::Vector3{ 0, 0, 0 } : SeatOffsetTableA::GetOffset(uint32_t(seat));
}

// Brings a seat's bet and stack to new totals, not by differences. The labels count up or down
// from what they show, while the registry gets the final stack at once.
void TableControllerA2::UpdateSeatAmounts(int32_t number, double bet, double stack)
{
    SeatView* seat = tablea2::Seat(*this, number);
    ui::Text* betText = tablecontrollera2play::BetText(seat);
    // An empty label is given the empty amount before it is read or counted from.
    tablecontrollera2play::FillEmptyAmount(betText);
    // Read before the label is changed, because it is where the count begins: a label at 50 and a
    // bet of 200 run from 50 to 200.
    const double shownBet = tablea2::ShownAmount(betText);
    if (bet != 0.0)
    {
        tablea2::ShowObject(seat->betLabel.Get(), true);
        GameUtility::TweenNumber(betText, shownBet, bet);
    }
    else
    {
        // A bet of zero is not counted down. The label is reset so that the next bet starts from
        // the empty amount, and the seat's chips go back to their pool.
        tablea2::WriteText(betText, A2L::LitEmptyAmount);
        tablea2::ShowObject(seat->betLabel.Get(), false);
        tablea2::ReturnPooledChips(seat->chipStack.Get());
    }
    tablecontrollera2play::FillEmptyAmount(seat->amountLabel.Get());
    GameUtility::TweenNumber(seat->amountLabel.Get(), tablea2::ShownAmount(seat->amountLabel.Get()), stack);
    // CanRaise reads this stored stack. A seat number without a player in the registry is passed
    // over, and only the labels change.
    if (PlayerInfo* player = PlayerRegistry::GetInstance()->FindPlayerByNumber(number))
        player->SetAmount2(stack);
}

void TableControllerA2::MoveChipsToBet(int32_t number, double amount)
{
    const api::Vector3 spot = ChipSpotOffset(number);
    tablea2::Seat(*this, number)->MoveChipsTo(0, spot.x, spot.y, spot.z, amount);
}

void TableControllerA2::OnBetPlaced(const LegacyDataObject& data)
{
    tablecontrollera2play::HideLoadingWhenSeated();
    const int32_t number = tablecontrollera2play::SeatNumber(data);
    // Raises for a number outside the seats, so a bad reply stops before the controls, the chips
    // or the amounts have changed.
    SeatView* seat = tablea2::Seat(*this, number);
    tablecontrollera2play::EndAnswer(*this, number);
    MoveChipsToBet(number, data.GetNumber(A2L::Key4));
    UpdateSeatAmounts(number, data.GetNumber(A2L::Key3), data.GetNumber(A2L::Key4));
    tablecontrollera2play::PlaySound(A2L::kSoundChips);
    // The flag and currentBet are set together, so code that sees the flag should find the new bet
    // already in place once this handler has returned.
    betInfoChanged = true;
    currentBet = ReplyFlexibleNumber(data, A2L::Key3);
    tablecontrollera2play::ShowActionWord(seat, A2L::LitBetMarkOpen, A2L::CmdBetPlaced);
}

// Handles both a call and a check, since the server reports them with the same reply. The two are
// told apart by comparing the amount with the bet already shown at the seat.
void TableControllerA2::OnCall(const LegacyDataObject& data)
{
    tablecontrollera2play::HideLoadingWhenSeated();
    const int32_t number = tablecontrollera2play::SeatNumber(data);
    SeatView* seat = tablea2::Seat(*this, number);
    tablecontrollera2play::EndAnswer(*this, number);
    const double amount = ReplyFlexibleNumber(data, A2L::Key3);
    seat->nameLabel->set_fontSize(A2L::kActionFontSize);
    ui::Text* betText = tablecontrollera2play::BetText(seat);
    // An empty label is given the empty amount first, so that the comparison below has a number to
    // parse.
    if (tablea2::ReadText(betText).empty())
        tablea2::WriteText(betText, A2L::LitEmptyAmount);
    // A label at 100 and a reply of 100 mean that nothing was added, so the seat shows the check
    // word; a reply of 200 is a call. The comparison must come before UpdateSeatAmounts, which
    // changes this very label.
    if (amount != GameUtility::ParseNumber(tablea2::ReadText(betText)))
    {
        tablecontrollera2play::PlaySound(A2L::kSoundChips);
        tablecontrollera2play::ShowActionWord(seat, A2L::LitCallMarkOpen, A2L::CmdCall);
        // With an amount of zero the word and the sound still come, but the chips and the amounts
        // stay as they are.
        if (amount > 0.0)
        {
            MoveChipsToBet(number, data.GetNumber(A2L::Key4));
            UpdateSeatAmounts(number, data.GetNumber(A2L::Key3), data.GetNumber(A2L::Key4));
        }
    }
    else
        tablecontrollera2play::ShowActionWord(seat, A2L::LitCheckMarkOpen, A2L::TextCheck);
    seat->ResetTimer();
    // Set for a check as well as for a call, so currentBet holds the amount of the last answer in
    // either case.
    currentBet = amount;
    betInfoChanged = true;
}

// Marks the seat as folded, clears its cards and starts their flight. The order matters: what the
// seat was showing is noted first, then its cards are hidden, then the flying copies are started.
void TableControllerA2::OnFold(const LegacyDataObject& data)
{
    tablecontrollera2play::HideLoadingWhenSeated();
    const int32_t number = tablecontrollera2play::SeatNumber(data);
    SeatView* seat = tablea2::Seat(*this, number);
    tablecontrollera2play::EndAnswer(*this, number);
    tablecontrollera2play::ShowActionWord(seat, A2L::LitFoldMarkOpen, A2L::CmdFold);
    // Cards on show at the seat are thrown to the muck (a scene without a muck keeps them still).
    const bool heldCards = (IsAlive(seat->cardBacks.Get()) && seat->cardBacks->get_activeSelf()) ||
                           (IsAlive(seat->cards[0].Get()) && seat->cards[0]->get_activeSelf());
    // heldCards had to be read before this point, because hiding the backs and the two cards makes
    // both of its tests false.
    tablea2::ShowObject(seat->cardBacks.Get(), false);
    seat->ResetTimer();
    // A folded seat acts no more: its frame leaves the turn's look.
    if (size_t(number) < seatFrames.size())
    {
        // A seat beyond the frame list has no frame and is passed over, but a frame that is listed
        // and missing, or a missing idle frame, raises.
        if (!IsAlive(seatFrames[size_t(number)].Get()) || !IsAlive(idleFrame.Get()))
            RaiseNullReferenceError();
        seatFrames[size_t(number)]->set_sprite(idleFrame->get_sprite().Get());
    }
    tablea2::ShowObject(seat->foldMarker.Get(), true);
    tablea2::ShowObject(seat->cards[0].Get(), false);
    tablea2::ShowObject(seat->cards[1].Get(), false);
    // Both objects are tested here because FoldCardsAway raises if either is missing. A seat that
    // showed no cards throws none.
    if (heldCards && IsAlive(muckPoint.Get()) && IsAlive(cardBackPrefab.Get()))
        StartCoroutine(FoldCardsAway(number));
    if (PlayerInfo* player = PlayerRegistry::GetInstance()->FindPlayerByNumber(number))
    {
        // This mark is what takes the player out of the hand elsewhere: CanRaise, ShowOwnCards,
        // OnBet and RefreshSeatNames all skip players who carry it.
        player->SetOption1(true);
        // Only the fold of the player whose flag is set ends the pre-action choices and clears
        // cardsShown; other players' folds leave both alone.
        if (player->GetFlag())
        {
            tablea2::ShowObject(preActionPanel.Get(), false);
            cardsShown = false;
        }
    }
    tablecontrollera2play::PlaySound(A2L::kSoundFold);
}

// Marks the seat all-in and then shows the bet like any other. Only a seated local player has
// currentBet updated here, while the seat's mark, chips and amounts change for watchers too.
void TableControllerA2::OnAllIn(const LegacyDataObject& data)
{
    const int32_t number = tablecontrollera2play::SeatNumber(data);
    SeatView* seat = tablea2::Seat(*this, number);
    tablecontrollera2play::EndAnswer(*this, number);
    seat->ResetTimer();
    tablecontrollera2play::ShowActionWord(seat, A2L::LitAllInMarkOpen, A2L::TextAllIn);
    // CanRaise reads this mark: a seat that carries it no longer counts as someone who could
    // answer a raise.
    seat->allInMark = true;
    allInSeen = true;
    if (tablecontrollera2play::LocalSeated())
    {
        UIManager::GetInstance()->HideLoading(true);
        currentBet = data.GetNumber(A2L::Key3);
        // Only the local player's own all-in removes his pre-action choices and controls; after
        // another player's all-in he may still have to answer.
        if (number == localSeatIndex)
        {
            ownAllIn = true;
            tablea2::ShowObject(preActionPanel.Get(), false);
            tablea2::ShowObject(actionPanel.Get(), false);
        }
    }
    MoveChipsToBet(number, data.GetNumber(A2L::Key4));
    UpdateSeatAmounts(number, data.GetNumber(A2L::Key3), data.GetNumber(A2L::Key4));
    betInfoChanged = true;
    tablecontrollera2play::PlaySound(A2L::kSoundChips);
}

// Sets a seat's bet and stack as the reply gives them, without an action word or a sound. During a
// running hand it also puts face-down cards at the seats of the players still in.
void TableControllerA2::OnBet(const LegacyDataObject& data)
{
    const int32_t number = ReplyInteger(data, A2L::Key2);
    const double stack = ReplyFlexibleNumber(data, A2L::Key4);
    SeatView* seat = tablea2::Seat(*this, number);
    tablea2::ShowObject(seat->occupiedMarker.Get(), true);
    // The bet is optional. Without it the seat's marker is still shown, but its labels, its chips
    // and the stored bet keep their values.
    if (tablea2::Has(data, A2L::Key3))
    {
        const double bet = ReplyFlexibleNumber(data, A2L::Key3);
        LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
        if (local->seated && local->GetNumber() == number)
            local->currentBetAmount = bet;
        // During a hand the labels are written directly, with no counting. Between hands
        // UpdateSeatAmounts counts them and also stores the stack in the registry.
        if (handRunning)
        {
            // A zero bet only hides the label, and its old text stays underneath, so the text is
            // written when there is a bet to show.
            tablea2::ShowObject(seat->betLabel.Get(), bet > 0.0);
            if (bet > 0.0)
                tablea2::WriteText(tablecontrollera2play::BetText(seat), GameUtility::FormatNumber(bet));
            tablea2::WriteText(seat->amountLabel.Get(), GameUtility::FormatNumber(stack));
        }
        else
            UpdateSeatAmounts(number, bet, stack);
        if (bet > 0.0)
        {
            // The same spot is used both ways: in a hand the chips travel to it, and otherwise a
            // chip is simply placed there.
            if (handRunning)
                MoveChipsToBet(number, stack);
            else
            {
                const api::Vector3 spot = ChipSpotOffset(number);
                seat->PlaceChip(0, spot.x, spot.y, spot.z);
            }
        }
    }
    if (!handRunning)
        return;
    for (const auto& [name, player] : PlayerRegistry::GetInstance()->GetPlayers())
    {
        // Folded players get no cards back, since their backs were hidden when OnFold ran.
        if (player->GetFlag() || player->GetOption1())
            continue;
        SeatView* shown = tablea2::Seat(*this, player->GetNumber());
        tablea2::ShowObject(shown->cardBacks.Get(), true);
        ScriptRef<api::Transform> backs = shown->cardBacks->get_transform();
        // The first child is switched on as well, because showing the holder alone would not bring
        // back a child that was hidden on its own. A holder without children is allowed.
        if (backs->get_childCount() > 0)
            backs->GetChild(0)->get_gameObject()->SetActive(true);
    }
}

void TableControllerA2::OnDeduct(const LegacyDataObject& data)
{
    const int32_t number = tablecontrollera2play::SeatNumber(data);
    // Only a reply with 1 under key 3 is a deduction to show; any other value leaves the labels as
    // they are.
    if (ReplyInteger(data, A2L::Key3) != 1)
        return;
    const double deducted = ReplyFlexibleNumber(data, A2L::Key4);
    SeatView* seat = tablea2::Seat(*this, number);
    // The new stack is worked out from the label: 1000 shown and 50 deducted gives 950. The
    // registry's stored stack is not changed here.
    tablea2::WriteText(seat->amountLabel.Get(), GameUtility::FormatNumber(tablea2::ShownAmount(seat->amountLabel.Get()) - deducted));
    // Only a seated local player sees the deducted amount in the result text; for other seats just
    // the stack label changes.
    if (number == localSeatIndex && tablecontrollera2play::LocalSeated())
    {
        tablea2::WriteText(resultText.Get(), Localization::Get(A2L::TextResultPrefix) + A2L::LitResultSeparator + GameUtility::FormatNumber(deducted));
        tablea2::ShowComponent(resultText.Get(), true);
    }
}

// ---- Cards ----
void TableControllerA2::PlaceBoardCard(int32_t position, const std::string& rank, const std::string& suit, bool missingFails)
{
    const tablecontrollera2play::FoundCard card = tablecontrollera2play::FindCard(*this, rank, suit, missingFails);
    // Without a sprite the slot keeps its present picture, name and visibility.
    if (card.sprite == nullptr)
        return;
    if (!IsAlive(boardCards.Get()))
        RaiseNullReferenceError();
    ScriptRef<api::Transform> board = boardCards->get_transform();
    // The slots are the children of boardCards in order: 0 to 2 for the flop, 3 for the turn and 4
    // for the river. A board with too few children is an index failure.
    if (position < 0 || position >= board->get_childCount())
        tablea2::RaiseIndexFailure();
    ScriptRef<api::GameObject> slot = board->GetChild(position)->get_gameObject();
    tablecontrollera2play::SetCardSprite(slot.Get(), card.sprite);
    slot->set_name(ScriptStringNew(card.name.c_str()).Get());
    // Shown last, after the sprite is in place, so the slot does not appear with the card of an
    // earlier hand.
    slot->SetActive(true);
}

// Looks the card up before touching the object, so an unknown card raises with the object
// unchanged. The object's visibility is left to the caller.
void TableControllerA2::ShowFaceUpCard(OrvexEngine::GameObject* card, const LegacyDataObject& data, const char* rankKey, const char* suitKey)
{
    const tablecontrollera2play::FoundCard found = tablecontrollera2play::FindCard(*this, tablecontrollera2play::CardText(data, rankKey),
                                                                                   tablecontrollera2play::CardText(data, suitKey));
    if (!IsAlive(card))
        RaiseNullReferenceError();
    if (found.sprite == nullptr)
        return;
    card->set_name(ScriptStringNew(found.name.c_str()).Get());
    tablecontrollera2play::SetCardSprite(card, found.sprite);
}

// Key 2 holds the seat, keys 3 and 4 the first card and keys 5 and 6 the second, each as rank then
// suit. The first card is drawn before the second is looked up, so an unknown second card leaves
// the first in place.
void TableControllerA2::OnHoleCards(const LegacyDataObject& data)
{
    SeatView* seat = tablea2::Seat(*this, tablecontrollera2play::SeatNumber(data));
    const tablecontrollera2play::FoundCard first = tablecontrollera2play::FindCard(*this, tablecontrollera2play::CardText(data, A2L::Key3), tablecontrollera2play::CardText(data, A2L::Key4));
    if (first.sprite != nullptr)
        tablecontrollera2play::SetCardSprite(seat->cards[0].Get(), first.sprite);
    const tablecontrollera2play::FoundCard second = tablecontrollera2play::FindCard(*this, tablecontrollera2play::CardText(data, A2L::Key5), tablecontrollera2play::CardText(data, A2L::Key6));
    if (second.sprite != nullptr)
        tablecontrollera2play::SetCardSprite(seat->cards[1].Get(), second.sprite);
    cardsShown = true;
    // The hole cards are the local player's own: he sees them face up from the deal.
    LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
    const int32_t number = tablecontrollera2play::SeatNumber(data);
    // The sprites are set for whichever seat the reply names, but the cards are turned face up
    // only when that is the seated local player's own seat.
    if (local->seated && local->GetNumber() == number)
        ShowOwnCards(number);
}

void TableControllerA2::OnFlop(const LegacyDataObject& data)
{
    tablecontrollera2play::DealSound();
    // BoardStage is 0 after the flop, 1 after the turn and 2 after the river.
    BoardStage = 0;
    // Rank and suit stand under neighbouring keys: position 0 reads keys 2 and 3, position 1 keys
    // 4 and 5, and position 2 keys 6 and 7.
    for (int32_t position = 0, key = 2; position < 3; ++position, key += 2)
        PlaceBoardCard(position, tablecontrollera2play::CardText(data, std::to_string(key)), tablecontrollera2play::CardText(data, std::to_string(key + 1)));
    // A new betting round begins, so the action words of the last one give way to the players'
    // names.
    RefreshSeatNames();
}

void TableControllerA2::OnTurnCard(const LegacyDataObject& data)
{
    const std::string rank = tablecontrollera2play::CardText(data, A2L::Key2);
    const std::string suit = tablecontrollera2play::CardText(data, A2L::Key3);
    BoardStage = 1;
    tablecontrollera2play::DealSound();
    PlaceBoardCard(3, rank, suit);
    RefreshSeatNames();
}

void TableControllerA2::OnRiver(const LegacyDataObject& data)
{
    // Every seat's timer is reset, not just that of the last seat to act.
    for (size_t i = 0; i < seatViews.size(); ++i)
        tablea2::Seat(*this, int32_t(i))->ResetTimer();
    const std::string rank = tablecontrollera2play::CardText(data, A2L::Key2);
    const std::string suit = tablecontrollera2play::CardText(data, A2L::Key3);
    tablecontrollera2play::DealSound();
    BoardStage = 2;
    PlaceBoardCard(4, rank, suit);
    RefreshSeatNames();
}

void TableControllerA2::RefreshSeatNames()
{
    // The name is taken from storedName and not from the label, because the label may hold an
    // action word at this time.
    auto restore = [this](int32_t number) {
        SeatView* seat = tablea2::Seat(*this, number);
        tablea2::WriteSeatName(seat, GameUtility::TruncateText(seat->storedName, A2L::kNameLength));
    };
    // Folded players are skipped, so their seats keep the fold word for the rest of the hand.
    for (const auto& [name, player] : PlayerRegistry::GetInstance()->GetPlayers())
        if (!player->GetFlag() && !player->GetOption1())
            restore(player->GetNumber());
    // The local player is handled on his own, because the loop passes over entries whose flag is
    // set. He must be seated, or his number would not stand for a seat.
    LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
    if (local->seated && !local->GetOption1())
        restore(local->GetNumber());
}

// Clears the bets, backs and turn looks from all seats, then turns up the cards of each player
// listed in the reply. The clearing comes first, so seats that are not listed are left without
// leftovers.
void TableControllerA2::OnShowdown(const LegacyDataObject& data)
{
    const LegacyDataObjectPtr records = data.GetObject(A2L::Key2);
    if (!records)
        RaiseNullReferenceError();
    cardsShown = true;
    for (size_t i = 0; i < seatViews.size(); ++i)
    {
        SeatView* seat = tablea2::Seat(*this, int32_t(i));
        seat->ResetTimer();
        tablea2::ShowObject(seat->betLabel.Get(), false);
        tablea2::ShowObject(seat->cardBacks.Get(), false);
    }
    // No seat has the number -1, so every frame goes back to the idle look.
    ShowTurnFrames(-1);
    // Each record takes five keys starting at 2: the seat, then rank and suit of both cards. With
    // a count of 12, a is 2 and then 7, and the loop ends because 12 is not below 10.
    for (int32_t a = 2; a < records->GetCount() - 2; a += 5)
    {
        const int32_t number = ReplyInteger(*records, std::to_string(a));
        // The seat in winnerSeat is passed over, so its cards are left as they are by this loop.
        if (number == winnerSeat)
            continue;
        SeatView* seat = tablea2::Seat(*this, number);
        // Card 1 is placed before card 2 is looked up: a bad second card leaves the first shown.
        for (int32_t c = 0; c < 2; ++c)
        {
            // For the record at 7 the first card is read from keys 8 and 9 and the second from
            // keys 10 and 11.
            const std::string at = std::to_string(a + 1 + 2 * c);
            const std::string next = std::to_string(a + 2 + 2 * c);
            const tablecontrollera2play::FoundCard found =
                tablecontrollera2play::FindCard(*this, tablecontrollera2play::CardText(*records, at), tablecontrollera2play::CardText(*records, next));
            // Entries 2 and 3 of a seat's cards are the pair used at the showdown, while entries 0
            // and 1 are the pair shown during the hand.
            api::GameObject* faceUp = seat->cards[2 + c].Get();
            if (!IsAlive(faceUp))
                RaiseNullReferenceError();
            if (found.sprite != nullptr)
            {
                faceUp->set_name(ScriptStringNew(found.name.c_str()).Get());
                tablecontrollera2play::SetCardSprite(faceUp, found.sprite);
            }
        }
        for (int32_t c = 2; c < 4; ++c)
        {
            ScriptRef<api::Transform> transform = seat->cards[c]->get_transform();
            transform->set_localScale(api::Vector3{ 1.5f, 1.5f, 1.0f });
            // Only the height and depth are fixed; x is kept so that the two enlarged cards stay
            // side by side. Setting fixed values, not adding to them, gives the same place however
            // often this runs.
            transform->set_localPosition(api::Vector3{ transform->get_localPosition().x, 36.0f, 0.0f });
            seat->cards[c]->SetActive(true);
        }
        // The pair from the hand is hidden, or a seat that already showed its own cards would show
        // both pairs at once.
        tablea2::ShowObject(seat->cards[0].Get(), false);
        tablea2::ShowObject(seat->cards[1].Get(), false);
    }
}
} // namespace Game
