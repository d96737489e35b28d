// Room controller 4's start and tear-down, its reply handler and its 21 commands, and the room
// chat.
#include "Game/Rooms/Room1/RoomController1Parts.h"
#include "Game/Rooms/Room3/RoomController3Literals.h"
#include "Game/Rooms/Room3/RoomController3Payloads.h"
#include "Game/Rooms/Room4/RoomController4.h"
#include "Game/Rooms/Room4/RoomController4Literals.h"
#include "Game/Rooms/Room4/RoomController4Parts.h"
#include "Game/Rooms/Room4/RoomController4Payloads.h"
#include "Game/Rooms/Shared/RoomSteps.h"

#include "Game/Helpers/GameUtility.h"
#include "Game/Home/RoomCreationAnswer.h"
#include "Game/Lobby/LobbyController.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Services/CredentialStore.h"
#include "Game/Services/Localization.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/SessionManager.h"
#include "Game/Tables/OlderClient/ChipOffset.h"
#include "Game/Tables/OlderClient/TableBSteps.h"
#include "Game/Tables/OlderClient/TableSceneKit.h"
#include "Game/UIFramework/Components/SmallUIComponents.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Platform/GameKits/Tween/SequenceKit.h"
#include "ScriptApi/Core/Logging.h"
#include "ServerClient/Data/ServerUser.h"
#include "ServerClient/Legacy/LegacyJson.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "UI/Core/Button.h"
#include "UI/Graphics/Image.h"

namespace Game
{
namespace roomcontroller4
{
namespace C = roomcontroller1;
namespace R4 = Room4Literals;

// An object that fails IsAlive is skipped without an error, so the caller's later steps still run.
// It serves scene parts that may be absent, such as a seat's extraNode2 or the shared header's
// objects.
void ShowIfPresent(OrvexEngine::GameObject* object, bool shown)
{
    if (IsAlive(object))
        object->SetActive(shown);
}

// The hand has two cards, so image is 0 or 1. The index is not checked here, and the cast would
// turn a negative one into a huge one.
OrvexEngine::GameObject* CardImage(SeatView& seat, int32_t image) { return C::Need(seat.cards[size_t(image)]); }

void HideCards(SeatView& seat)
{
    C::Show(CardImage(seat, 0), false);
    C::Show(CardImage(seat, 1), false);
}

// The payout popup's caption says what its figure is as the figure is written: a seat's payout
// is "paid", the dealer seat's running total "collected" (the dealer seat can move between
// rounds, so the scene's first caption may name the other one).
void CaptionPayout(SeatView& seat, const char* key)
{
    // With no popup there is nothing to caption, and the caller goes on. A popup without a
    // LocalizedText is treated the same way below and keeps the figure it was given.
    if (!IsAlive(seat.resultObject.Get()))
        return;
    // The popup may still be hidden at this point, because the seat-paid command captions it
    // before showing it. The true argument takes inactive children into the search.
    ScriptRef<LocalizedText> caption = seat.resultObject->GetComponentInChildren<LocalizedText>(true);
    if (!caption)
        return;
    caption->Key = ScriptStringNew(key);
    caption->Refresh();
}

// The stack text of the main bet stack (the text on its first child).
OrvexEngine::UI::Text* StackText(SeatView& seat) { return C::LabelOn(seat.betLabel.Get()); }

// The chips' spot of the table mode (none outside modes 2 and 3); mode 2's scaled to the scene.
std::optional<OrvexEngine::Vector3> ChipSpot(int32_t seat, float scale)
{
    // Mode 2's offset is scaled on each axis: an offset of (100, -40, 0) at scale 0.5 gives (50,
    // -20, 0). Mode 3's spot is used as it stands. With no value, the callers skip the chip move
    // and still carry out the rest of the bet.
    if (LobbyController::RoomMode == 2)
    {
        const OrvexEngine::Vector3 spot = ChipOffset(seat);
        return OrvexEngine::Vector3{ spot.x * scale, spot.y * scale, spot.z * scale };
    }
    if (LobbyController::RoomMode == 3)
        return BetChipSpotB(seat);
    return std::nullopt;
}

// The local player is recognised by exact, case-sensitive equality of names. The deal and the
// seating command both depend on this to pick out his own entry.
bool IsLocal(const std::string& name) { return name == C::Local()->GetName(); }
} // namespace roomcontroller4

void RoomController4::Start()
{
    namespace C = roomcontroller1;
    namespace D = roomcontroller4;
    namespace R4 = Room4Literals;
    // BankerSeat is static, so a value set by mode 3's commands outlives the room that received
    // it. Mode 2 has a fixed dealer seat and puts it back to 3 here. In the other modes -1 means
    // no dealer is known, and the marker is left alone.
    if (LobbyController::RoomMode == 2)
        BankerSeat = 3;
    else if (BankerSeat != -1)
    {
        OrvexEngine::GameObject* marker = C::Need(dealerMarker);
        marker->get_transform()->set_localPosition(SeatMarkerPosition(BankerSeat));
        marker->SetActive(true);
    }
    if (SessionManager::HasInstance())
        if (const int32_t kind = SessionManager::GetInstance()->GetGameKind(); kind == 14 || kind == 17)
            C::Show(specialKindObject.Get(), true);
    UIManager& manager = C::Ui();
    manager.HideSecondaryObject(true);
    // The room's own top bar (its balance plate, the info bubble and the sound switch) takes the
    // lobby's player header's place: left on, the header lies over them.
    manager.ShowPlayerHeader(false);
    // The child is looked up only when the header object exists, and a header without that child
    // is left as it is.
    if (IsAlive(manager.headerObject1.Get()))
        if (ScriptRef<OrvexEngine::Transform> child = manager.headerObject1->get_transform()->Find(C::Text(R4::kUiChildHidden).Get()); IsAlive(child.Get()))
            child->get_gameObject()->SetActive(false);
    D::ShowIfPresent(manager.headerObject2.Get(), false);
    D::ShowIfPresent(manager.headerObject3.Get(), false);
    // Subscribed once however often the scene starts the room again (until OnDestroy).
    m_Listeners.StartFor(this);
    D::ShowIfPresent(manager.bannerObject.Get(), false);
    roomfamily::LoadSoundSettings(effectsOn, musicOn, soundOnIcon.Get(), soundOffIcon.Get());
    PruneSeats();
    if (!GlobalSettings::inputFlag)
        tablebsteps::KeepKeysOffNavigation(this);
    // The player-bet command writes the local player's bet into this global. Clearing it here
    // keeps a bet made in an earlier room from carrying over.
    GlobalSettings::lastBetAmount = 0.0;
}

void RoomController4::OnDestroy() { m_Listeners.Stop(); }

// The list keeps its length and the two entries become null, so indexes still match the server's
// seat numbers less one: places 1, 2, 3, 5, 6 and 7 remain. Loops over server lists must therefore
// test Present before they use SeatAtIndex. A second run finds both entries dead and changes
// nothing.
void RoomController4::PruneSeats()
{
    // The joined room is the room entry; the room state's seat count says six places.
    const NetworkEvents* network = NetworkEvents::GetInstance();
    if (!network->JoinedRoom || !network->RoomInfo || ParseDecimalInt32(network->RoomInfo->seatCountText) != 6)
        return;
    for (size_t gone : { size_t(0), size_t(4) })
        if (gone < seats.size() && IsAlive(seats[gone].Get()))
        {
            // The entry is the way to the game object, so the object is destroyed before the entry
            // is set to null.
            OrvexEngine::Object::Destroy(seats[gone]->get_gameObject().Get());
            seats[gone] = nullptr;
        }
}

SeatView& RoomController4::SeatAtIndex(int32_t seat) { return roomfamily::SeatAt(seats, seat); }

void RoomController4::OnExtensionResponse(const std::any& data, const std::string& format)
{
    roomsteps::DispatchJsonReply(data, format, [this](const std::string& command, const std::string& json) { HandleCommand(command, json); });
}

// The code becomes a face name, the child of deckFaces with that name is looked up, and its sprite
// is copied onto the seat's card image. The card's visibility is left to the caller: the deal
// keeps it hidden, the reveal shows it. A code without a face returns false before the card is
// touched, so the earlier sprite stays.
bool RoomController4::ShowFace(SeatView& seat, int32_t image, int32_t code)
{
    namespace C = roomcontroller1;
    ScriptRef<OrvexEngine::Transform> face = C::Need(deckFaces)->get_transform()->Find(C::Text(Room4FaceName(code)).Get());
    if (!IsAlive(face.Get()))
        return false;
    ScriptRef<OrvexEngine::UI::Image> from = face->get_gameObject()->GetComponent<OrvexEngine::UI::Image>();
    ScriptRef<OrvexEngine::UI::Image> to = roomcontroller4::CardImage(seat, image)->GetComponent<OrvexEngine::UI::Image>();
    C::Need(to)->set_sprite(C::Need(from)->get_sprite().Get());
    return true;
}

void RoomController4::ShowPoints(SeatView& seat, int32_t points)
{
    // The word under the figure agrees with it ("1 point", "7 points"); a badge without its
    // figure fails as before.
    OrvexEngine::GameObject* badge = seat.labelledMarkers[0].Get();
    roomcontroller1::LabelOn(badge);
    // Only the last digit of the total counts: 17 shows as 7 and 20 as 0. Each caller sets the
    // badge's visibility right after this, hidden at the deal and shown at the reveal, so the
    // figure can be written ahead of time.
    tablescenekit::ShowValueFigure(badge, points % 10);
}

// The betting and the waiting countdown share this one text. The value 0 ends the count: the text
// is still written, but its object is hidden.
void RoomController4::ShowCountdown(int32_t value)
{
    OrvexEngine::UI::Text* countdown = roomcontroller1::Need(countdownText);
    roomcontroller1::SetText(countdown, std::to_string(value));
    countdown->get_gameObject()->SetActive(value != 0);
}

// Commands are compared one after another, and one that matches none goes to the shared closing
// handler at the end. Two ways of numbering seats meet here: a payload's seatNumber and
// dealerSeatNumber start at 1 and are lowered by one, so 4 becomes index 3, while the positions in
// payload lists are already seat indexes.
void RoomController4::HandleCommand(const std::string& command, const std::string& json)
{
    namespace C = roomcontroller1;
    namespace D = roomcontroller4;
    namespace L = RoomLiterals;
    namespace R4 = Room4Literals;
    using room4parts::Read;
    using room4parts::Present;
    const int32_t mode = LobbyController::RoomMode;
    if (command == L::kRoomCmdPlayerSeated)
    {
        auto p = Read<Room4SeatJoinPayload>(json);
        SeatPlayer(p->seatNumber - 1, p->amount, C::TextOf(p->playerName), C::TextOf(p->avatarId));
    }
    else if (command == L::kRoomCmdPlayerLeftSeat)
        ClearSeat(Read<Room3SeatPayload>(json)->seatNumber - 1);
    else if (command == L::kRoomCmdBetsCommitted)
    {
        auto p = Read<Room3NamedAmountsPayload>(json);
        showingFirstCard = true;
        // The seat-collected command adds to this total as each seat's chips come in, so it has to
        // be back at zero before a round is settled.
        dealerTotal = 0.0;
        if (C::LocalSeated())
        {
            // Option 2 is the flag the bet countdown requires before it opens the bet panel. The
            // player's own bet clears it, and here it is set again.
            C::Local()->SetOption2(true);
            C::Ui().HideLoading(true);
            C::Show(seatedPanel.Get(), true);
        }
        const int32_t count = int32_t(C::Length(p->playerNames));
        for (int32_t j = 0; j < count; ++j)
        {
            // The name is tested first, so the amounts list is not read for an empty place.
            // Writing the test as "not greater than zero" also turns away a value that is not a
            // number.
            if (C::TextAt(p->playerNames, j).empty() || !(C::ListAt<double>(p->amounts, j) > 0.0))
                continue;
            const double amount = C::ListAt<double>(p->amounts, j);
            SeatView& seat = SeatAtIndex(j);
            // The mark and the hidden cards come before the test of the bet label, so they also
            // apply to a seat whose chips are already out.
            seat.hasBet = true;
            D::HideCards(seat);
            // A visible bet label means this seat's bet is already on the table, as it is after
            // the player-bet command. Its chips are not placed a second time and its amount is not
            // lowered here.
            if (C::Need(seat.betLabel)->get_activeSelf())
                continue;
            if (const std::optional<OrvexEngine::Vector3> spot = D::ChipSpot(j, chipSpotScale))
                seat.MoveChipsTo(0, spot->x, spot->y, spot->z, amount);
            // The seat's amount is read back from its label and the bet taken off: a label of 500
            // with a bet of 120 becomes 380. The label is the source of the sum, so its text must
            // stay readable as a number.
            if (mode == 3)
                C::SetText(C::Need(seat.amountLabel),
                           GameUtility::FormatNumber(room4parts::ShownNumber(seat.amountLabel.Get()) - amount));
        }
        Room4DealEffect* deal = C::Need(handDealView);
        deal->get_gameObject()->SetActive(true);
        deal->DealOpeningCards();
    }
    else if (command == L::kRoomCmdNewRound)
    {
        auto p = Read<Room4RoundResetPayload>(json);
        if (C::LocalSeated())
            C::Show(seatedPanel.Get(), true);
        dealerTotal = 0.0;
        // The deal puts the first of the two own sprites on the corner card, so this flag has to
        // start the round as true to match it.
        showingFirstCard = true;
        // Clearing this lets the turns-done command start one screen capture in the new round.
        revealDone = false;
        // The last round's own card goes with it.
        if (IsAlive(ownCardImage.Get()))
            ownCardImage->get_gameObject()->SetActive(false);
        const int32_t count = int32_t(C::Length(p->entries));
        for (int32_t j = 0; j < count; ++j)
        {
            // On a six-place table places 0 and 4 have no view, yet the list may still hold
            // positions for them. SeatAtIndex would end the whole command there.
            if (!Present(seats, j))
                continue;
            SeatView& seat = SeatAtIndex(j);
            // Hiding the bet label does more than tidy the table. The bets-committed command
            // passes over a seat whose label is visible, and ClearSeat does not reset such a seat.
            C::Show(seat.betLabel.Get(), false);
            C::Show(seat.resultObject.Get(), false);
            D::ShowIfPresent(seat.extraNode2.Get(), false);
            C::SetText(D::StackText(seat), std::string());
            C::SetText(C::LabelOn(seat.labelledMarkers[0].Get()), std::string());
            C::Show(seat.labelledMarkers[0].Get(), false);
            D::HideCards(seat);
            room4parts::DespawnChips(seat.chipStack.Get());
            // The amount text is read only for a place with an entry. It goes onto the label as
            // the server sent it, without the parsing and formatting that the balances command
            // applies.
            if (!C::TextAt(p->entries, j).empty())
            {
                seat.hasBet = true;
                if (mode == 3)
                    C::SetText(C::Need(seat.amountLabel), C::TextAt(p->seatAmountTexts, j));
            }
        }
        if (mode == 3)
        {
            // A dealer seat number of 0 gives -1, no dealer. The index is stored, but the marker
            // is neither moved nor hidden.
            BankerSeat = p->dealerSeatNumber - 1;
            if (BankerSeat >= 0)
            {
                OrvexEngine::GameObject* marker = C::Need(dealerMarker);
                marker->get_transform()->set_localPosition(SeatMarkerPosition(BankerSeat));
                marker->SetActive(true);
            }
        }
        C::Show(C::Need(resultText)->get_gameObject().Get(), false);
    }
    else if (command == L::kRoomCmdDealCards)
    {
        auto p = Read<Room4HandsPayload>(json);
        // The chosen bet option goes out before the hands are put into the view. It is compared
        // with the own seat's amount, so a seat index must be known; -1 means there is none.
        if (C::LocalSeated() && ownSeat != -1)
            SendBetOption();
        const int32_t count = int32_t(C::Length(p->playerNames));
        for (int32_t j = 0; j < count; ++j)
        {
            // The result text changes only at the local player's own entry. A win above zero shows
            // it and anything else hides it; the other players' entries leave it alone.
            if (D::IsLocal(C::TextAt(p->playerNames, j)))
            {
                OrvexEngine::UI::Text* result = C::Need(resultText);
                const double won = C::ListAt<double>(p->results, j);
                if (won > 0.0)
                {
                    C::SetText(result, Localization::Get(R4::kResultLabelKey) + R4::kInfoLineBreak + GameUtility::FormatNumber(won));
                    result->get_gameObject()->SetActive(true);
                }
                else
                    result->get_gameObject()->SetActive(false);
            }
            const int32_t card1 = C::ListAt<int32_t>(p->cards1, j);
            const int32_t card2 = C::ListAt<int32_t>(p->cards2, j);
            SeatView& seat = SeatAtIndex(j);
            // The face is loaded now but the card stays hidden, so a later reveal has its sprite
            // in place. The no-card test comes first and spares the lookup, and an unknown face
            // leaves the card's visibility as it was.
            if (card1 != R4::kNoCard && ShowFace(seat, 0, card1))
                C::Show(D::CardImage(seat, 0), false);
            if (card2 != R4::kNoCard && ShowFace(seat, 1, card2))
                C::Show(D::CardImage(seat, 1), false);
            // One card is enough to carry on; a seat is passed over only when both codes say no
            // card.
            if (card1 == R4::kNoCard && card2 == R4::kNoCard)
                continue;
            ShowPoints(seat, C::ListAt<int32_t>(p->points, j));
            C::Show(seat.labelledMarkers[0].Get(), false);
            // The own sprites are taken from the seat's card images, so this has to follow the two
            // ShowFace calls above. The card objects being hidden does not matter, since only
            // their image components are read.
            if (j == ownSeat)
            {
                ownCardSprite1 = C::Need(D::CardImage(seat, 0)->GetComponent<OrvexEngine::UI::Image>())->get_sprite();
                ownCardSprite2 = C::Need(D::CardImage(seat, 1)->GetComponent<OrvexEngine::UI::Image>())->get_sprite();
                C::Need(ownCardImage)->set_sprite(ownCardSprite1.Get());
                // The player's own card shows from his deal on: before it, a card back at the
                // corner stood for nothing he held.
                ownCardImage->get_gameObject()->SetActive(true);
            }
        }
    }
    else if (command == L::kRoomCmdBetCountdown)
    {
        auto p = Read<Room4CountdownPayload>(json);
        ShowCountdown(p->value);
        if (mode == 3)
        {
            OrvexEngine::GameObject* marker = C::Need(dealerMarker);
            if (!marker->get_activeSelf())
                marker->SetActive(true);
            // The new dealer is stored before the bet panel is considered below, so a player who
            // has just become dealer is not offered a bet.
            BankerSeat = p->dealerSeatNumber - 1;
            GameKits::TweenLocalMove(marker->get_transform().Get(), SeatMarkerPosition(BankerSeat), R4::kMarkerSeconds, false);
        }
        LocalPlayerInfo* local = C::Local();
        // The panel opens for a seated player who may still bet and is not the dealer. The
        // countdown can arrive many times in one betting phase, and the IsPanelOpen test keeps a
        // later tick from opening the panel again.
        if (local->seated && local->GetOption2() && ownSeat != BankerSeat && !C::Ui().IsPanelOpen(R4::kBetPanel))
            C::Ui().OpenPanel(R4::kBetPanel, nullptr);
    }
    else if (command == L::kRoomCmdWaitCountdown)
        ShowCountdown(Read<Room3ValuePayload>(json)->value);
    else if (command == R4::kRoomCmdRevealSeatCards)
    {
        auto p = Read<Room4SeatCardsPayload>(json);
        const int32_t idx = p->seatNumber - 1;
        SeatView& seat = SeatAtIndex(idx);
        // The sprite is set before the card is shown, so the card does not appear with an earlier
        // face. A code without a face leaves the card as it is.
        if (ShowFace(seat, 0, p->card1))
            C::Show(D::CardImage(seat, 0), true);
        if (ShowFace(seat, 1, p->card2))
            C::Show(D::CardImage(seat, 1), true);
        ShowPoints(seat, p->points);
        C::Show(seat.labelledMarkers[0].Get(), true);
        D::ShowIfPresent(seat.extraNode2.Get(), false);
        // Once the own hand lies open, the show-hand button has nothing left to do.
        if (idx == ownSeat)
            C::Show(ownCardBacksObject.Get(), false);
    }
    else if (command == L::kRoomCmdTurnsDone)
    {
        auto p = Read<Room4HandsPayload>(json);
        const int32_t count = int32_t(C::Length(p->points));
        for (int32_t j = 0; j < count; ++j)
        {
            // This pass opens the hands of all present seats, including those already shown by a
            // single-seat reveal; setting the same faces again changes nothing.
            if (!Present(seats, j))
                continue;
            SeatView& seat = SeatAtIndex(j);
            const int32_t card1 = C::ListAt<int32_t>(p->cards1, j);
            const int32_t card2 = C::ListAt<int32_t>(p->cards2, j);
            if (card1 != R4::kNoCard && ShowFace(seat, 0, card1))
                C::Show(D::CardImage(seat, 0), true);
            if (card2 != R4::kNoCard && ShowFace(seat, 1, card2))
                C::Show(D::CardImage(seat, 1), true);
            if (card1 != R4::kNoCard || card2 != R4::kNoCard)
            {
                ShowPoints(seat, C::ListAt<int32_t>(p->points, j));
                C::Show(seat.labelledMarkers[0].Get(), true);
            }
            D::ShowIfPresent(seat.extraNode2.Get(), false);
            if (j == ownSeat)
                C::Show(ownCardBacksObject.Get(), false);
        }
        if (C::LocalSeated())
        {
            C::Show(seatedPanel.Get(), false);
            // A repeated turns-done command in the same round finds the flag set and starts no
            // second capture. The capture is asked for after the loop, when the hands are already
            // open.
            if (!revealDone)
            {
                revealDone = true;
                StartDelayedCapture(R4::kCaptureDelay);
            }
        }
    }
    else if (command == L::kRoomCmdSeatPaid)
    {
        auto p = Read<Room3SeatAmountPayload>(json);
        SeatView& seat = SeatAtIndex(p->seatNumber - 1);
        C::SetText(C::Need(seat.payoutText), GameUtility::FormatNumber(p->amount));
        roomcontroller4::CaptionPayout(seat, R4::kPaidCaption);
        C::Show(seat.resultObject.Get(), true);
        C::Show(seat.betLabel.Get(), false);
        const OrvexEngine::Vector3 to = seat.get_transform()->get_localPosition();
        // The chips travel from the dealer's seat to the paid one. The target is a local position,
        // which fits as long as the seats share a parent. The payout is already on show by now, so
        // a missing dealer seat ends the command without undoing it.
        SeatAtIndex(BankerSeat).StartMoveCoroutine(to.x, to.y, to.z);
    }
    else if (command == L::kRoomCmdSeatCollected)
    {
        auto p = Read<Room3SeatAmountPayload>(json);
        SeatView& seat = SeatAtIndex(p->seatNumber - 1);
        // The dealer's view is fetched before anything moves, so a missing dealer seat ends the
        // command with the chips still in place.
        SeatView& dealer = SeatAtIndex(BankerSeat);
        const OrvexEngine::Vector3 to = dealer.get_transform()->get_localPosition();
        seat.StartTweenCoroutine(to.x, to.y, to.z, R4::kCollectSeconds);
        C::Show(dealer.resultObject.Get(), true);
        // The popup shows a running sum, not the single amount: collecting 50 and then 30 shows 50
        // and then 80.
        dealerTotal += p->amount;
        C::SetText(C::Need(dealer.payoutText), GameUtility::FormatNumber(dealerTotal));
        roomcontroller4::CaptionPayout(dealer, R4::kCollectedCaption);
    }
    else if (command == L::kRoomCmdBalances)
    {
        // The two modes send payloads of different shapes, so the mode decides which one is read.
        // In any other mode the command changes nothing.
        if (mode == 3)
        {
            auto p = Read<Room4BalanceListPayload>(json);
            const int32_t count = int32_t(C::Length(p->balances));
            for (int32_t j = 0; j < count; ++j)
                if (Present(seats, j))
                    C::SetText(C::Need(SeatAtIndex(j).amountLabel), GameUtility::FormatNumber(GameUtility::ParseNumber(C::TextAt(p->balances, j))));
        }
        else if (mode == 2)
        {
            auto p = Read<Room3BalancesPayload>(json);
            // Index 3 is the dealer seat that Start fixes for mode 2. It is refreshed even when
            // the local player has no seat.
            C::SetText(C::Need(SeatAtIndex(3).amountLabel), GameUtility::FormatNumber(GameUtility::ParseNumber(C::TextOf(p->balances[3]))));
            // The balances are indexed directly below, so the own seat has to be checked against 0
            // to 7 first.
            if (C::LocalSeated() && ownSeat >= 0 && ownSeat <= 7)
            {
                const std::string b = GameUtility::FormatNumber(GameUtility::ParseNumber(C::TextOf(p->balances[ownSeat])));
                C::SetText(C::Need(balanceText), b);
                C::SetText(C::Need(SeatAtIndex(ownSeat).amountLabel), b);
            }
        }
    }
    else if (command == L::kRoomCmdPlayerBet)
    {
        auto p = Read<Room4SeatBetPayload>(json);
        C::PlaySound(R4::kBetSound);
        const int32_t idx = p->seatNumber - 1;
        SeatView& seat = SeatAtIndex(idx);
        const double shown = room4parts::ShownNumber(seat.amountLabel.Get());
        const double bet = C::ListAt<double>(p->bets, idx);
        if (idx == ownSeat)
        {
            // The flag is cleared before the panel is hidden, so the next countdown tick does not
            // bring the panel back.
            C::Local()->SetOption2(false);
            GlobalSettings::lastBetAmount = bet;
            room4parts::HidePanel(R4::kBetPanel);
            // The new balance is worked out from the seat's label: 500 shown and 120 bet gives
            // 380. The seat's own label is not lowered by this command.
            C::SetText(C::Need(balanceText), GameUtility::FormatNumber(shown - bet));
        }
        if (const std::optional<OrvexEngine::Vector3> spot = D::ChipSpot(idx, chipSpotScale))
            seat.MoveChipsTo(0, spot->x, spot->y, spot->z, bet);
        C::Show(seat.betLabel.Get(), true);
        C::SetText(D::StackText(seat), GameUtility::FormatNumber(bet));
    }
    else
    {
        roomfamily::HandleClosingCommand(command, json, roomfamily::ClosingPartsOf(this, R4::kNoticeKey, R4::kRoomClosedKey));
        // The pot of a game against the house is the round's bets: settled, it is empty, and an
        // empty pot shows no figure (a bare "0" at the felt's middle until the next deal said
        // nothing). Cleared, the count down to it stops and the next total counts up from nothing.
        if (command == L::kRoomCmdPotTotal && GlobalSettings::jackpot == 0.0)
            C::SetText(potText.Get(), "");
    }
}

// The seat's display is reset the same way for everyone, and then the paths part. The local
// player's own state and purse are updated, while another player gets an avatar download and an
// entry in the player registry.
void RoomController4::SeatPlayer(int32_t idx, double amount, const std::string& name, const std::string& avatarId)
{
    namespace C = roomcontroller1;
    namespace D = roomcontroller4;
    namespace R4 = Room4Literals;
    SeatView& seat = SeatAtIndex(idx);
    C::SetText(C::Need(seat.nameLabel), GameUtility::TruncateText(name, R4::kNameLength));
    C::SetText(C::Need(seat.amountLabel), GameUtility::FormatNumber(amount));
    C::Show(seat.occupiedMarker.Get(), true);
    C::Show(seat.sitButton.Get(), false);
    // The label holds a shortened name, so the full one is kept here for later comparison.
    seat.storedName = name;
    D::HideCards(seat);
    D::ShowIfPresent(seat.extraNode2.Get(), false);
    C::Show(seat.betLabel.Get(), false);
    seat.joinedMidRound = true;
    seat.allInMark = false;
    room4parts::DespawnChips(seat.chipStack.Get());
    C::LogPlain(name + R4::kSeatLog);
    if (D::IsLocal(name))
    {
        if (LobbyController::RoomMode == 2)
            room4parts::HidePanel(R4::kBetPanel);
        else if (LobbyController::RoomMode == 3)
            room4parts::HidePanel(R4::kBuyInPanel);
        // A seated player is offered no other place, so the sit buttons of all remaining seats go.
        // Pruned entries are skipped.
        for (const ScriptRef<SeatView>& view : seats)
            if (IsAlive(view.Get()))
                C::Show(view->sitButton.Get(), false);
        LocalPlayerInfo* local = C::Local();
        local->seated = true;
        local->SetOption2(true);
        local->SetNumber(idx);
        // The sum brought to the table moves out of the purse: with 1000 in hand and 200 brought,
        // Amount2 becomes 200 and Amount 800. ClearSeat puts back what the seat's label shows when
        // the player leaves.
        local->SetAmount2(amount);
        local->SetAmount(local->GetAmount() - amount);
        ownSeat = idx;
        showingFirstCard = true;
        // The shared UI already holds the local player's picture, so it is reused and nothing is
        // downloaded. If either image is missing, the step is left out.
        if (OrvexEngine::UI::RawImage* own = C::Ui().avatarImage.Get(); IsAlive(own) && IsAlive(seat.avatar.Get()))
            seat.avatar->set_texture(own->get_texture().Get());
        C::Show(seatedPanel.Get(), true);
        C::Ui().HideLoading(true);
    }
    else
    {
        // The download ends later, when the room may be gone. The callback therefore holds a
        // reference and tests it before touching the controller.
        ScriptRef<RoomController4> self(this);
        StartCoroutine(GameUtility::DownloadTexture(SessionManager::avatarImageBase + avatarId, [self, idx](OrvexEngine::Texture2D* texture) {
            if (IsAlive(self.Get()))
                self->ApplySeatAvatar(idx, texture);
        }));
        auto player = std::make_shared<PlayerInfo>(name);
        player->SetText1(avatarId);
        // ClearSeat finds a leaving player by this number. Without a registry entry it would
        // return at once and leave the seat looking occupied.
        player->SetNumber(idx);
        player->SetAmount2(amount);
        PlayerRegistry::GetInstance()->AddPlayer(player);
    }
    roomfamily::ClearOtherSeatsOf(seats, idx, name);
}

void RoomController4::ClearSeat(int32_t idx)
{
    namespace C = roomcontroller1;
    namespace R4 = Room4Literals;
    PlayerRegistry* registry = PlayerRegistry::GetInstance();
    PlayerInfo* player = registry->FindPlayerByNumber(idx);
    // A leave message for a place nobody holds, or a repeated one, ends here with no change.
    if (player == nullptr)
        return;
    C::LogPlain(player->GetName() + R4::kLeaveLog);
    LocalPlayerInfo* local = C::Local();
    // A seat number of 0 gives index -1, which is also the number of a local player without a
    // seat. Such a match has no seat to clear, and SeatAtIndex would fail on it.
    if (player->GetNumber() == -1 && player->GetName() == local->GetName())
        return;
    SeatView& seat = SeatAtIndex(player->GetNumber());
    // The amount is read before ResetSeat can change the label, because the refund further down
    // depends on it.
    const double shown = room4parts::ShownNumber(seat.amountLabel.Get());
    // A seat with a bet on the table keeps its display until the round ends.
    if (!C::Need(seat.betLabel)->get_activeSelf())
        seat.ResetSeat();
    // A player without the flag is somebody else: his registry entry is removed and the local
    // state stays untouched. The steps below run for the local player alone.
    if (!player->GetFlag())
    {
        // The local player already has a place, so the freed seat does not offer him its sit
        // button.
        if (local->seated)
            C::Show(seat.sitButton.Get(), false);
        registry->RemovePlayer(player->GetName());
        return;
    }
    C::Ui().HideLoading(true);
    room4parts::HidePanel(R4::kBetPanel);
    local->seated = false;
    local->SetOption2(false);
    local->SetNumber(-1);
    ownSeat = -1;
    // What the seat still showed goes back to the purse: 800 in the purse and 250 on the label
    // give 1050.
    if (shown > 0.0)
        local->SetAmount(local->GetAmount() + shown);
    // SendBetOption looks for the first toggle that is on, so a choice left standing would count
    // again at the player's next seat.
    for (OrvexEngine::UI::Toggle* toggle : { optionToggle3.Get(), optionToggle2.Get(), optionToggle1.Get() })
        C::Need(ScriptRef<OrvexEngine::UI::Toggle>(toggle))->set_isOn(false);
    C::Show(seatedPanel.Get(), false);
    for (OrvexEngine::UI::Toggle* toggle : { optionToggle1.Get(), optionToggle2.Get(), optionToggle3.Get() })
        room4parts::ToggleLabel(toggle)->set_color(OrvexEngine::Color(R4::kOptionLabelColour[0], R4::kOptionLabelColour[1], R4::kOptionLabelColour[2], 1.0f));
    C::Show(C::Need(resultText)->get_gameObject().Get(), false);
    roomfamily::ResetSeatsNobodyElseHolds(seats);
    if (GlobalSettings::inputFlag)
        roomfamily::SelectDialogButton(roomDialog.Get(), R4::kRoomButtonOpenDialog);
}

void RoomController4::OnRoomMessage(const std::string& text, const LegacyUserPtr& sender, int32_t roomId)
{
    // The lambda names its return type because it would otherwise return a copy of the SeatView,
    // and the message would not reach the seat in the scene.
    roomfamily::ShowRoomMessage(text, sender, roomId, [this](int32_t seat) -> SeatView& { return SeatAtIndex(seat); });
}
} // namespace Game
