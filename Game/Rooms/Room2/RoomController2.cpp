// Room controller 2's start and tear-down, the seats restored on entry, its requests, the room
// chat, its reply handler with the 21 commands, and the card and amount displays.
#include "Game/Rooms/Room1/RoomController1Parts.h"
#include "Game/Rooms/Room2/RoomController2.h"
#include "Game/Rooms/Room2/RoomController2Literals.h"
#include "Game/Rooms/Room2/RoomController2Payloads.h"
#include "Game/Rooms/Shared/RoomSteps.h"

#include "Game/Helpers/GameUtility.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Network/TableDirectories.h"
#include "Game/Shared/ResourceUtil.h"
#include "Game/Services/CredentialStore.h"
#include "Game/Services/Localization.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/SessionManager.h"
#include "Game/Tables/OlderClient/TableBSteps.h"
#include "Game/Rooms/Room2/Room2Scene.h"
#include "Game/Rooms/Room5/RoomController5Payloads.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "ScriptApi/Core/Logging.h"
#include "ServerClient/Data/ServerUser.h"
#include "ServerClient/Legacy/LegacyJson.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "ScriptApi/Core/Transform.h"
#include "UI/Core/Button.h"

namespace Game
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;

namespace roomcontroller2
{
namespace C = roomcontroller1;
namespace R2 = Room2Literals;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;

template<class T>
ScriptRef<T> Read(const std::string& json)
{
    // The registration runs ahead of each parse, so a reply handler can read a payload type
    // without arranging for it first.
    RegisterRoom2PayloadClasses();
    return roomfamily::ReadPayload<T>(json);
}

// The seat line's figure with its caption after it: the caption shows from the line's first
// figure on (before it, the word stood alone).
void ShowSeatInfo(ui::Text* line, const std::string& figure)
{
    C::SetText(C::Need(ScriptRef<ui::Text>(line)), figure);
    if (ScriptRef<api::Transform> caption = line->get_transform()->Find(ScriptStringNew(R2::kSeatInfoCaptionChild).Get()))
        caption->get_gameObject()->SetActive(true);
}

// Copies the list into a plain vector, so the values no longer depend on the payload object. An
// absent list raises the null reference error here instead of passing for an empty one.
std::vector<double> Doubles(const ScriptRef<ScriptArray>& list)
{
    if (!list)
        RaiseNullReferenceError();
    std::vector<double> values(C::Length(list));
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = list->At<double>(i);
    return values;
}

// The text counterpart of Doubles, with the same rule: a null list is an error, an empty list
// gives an empty vector.
std::vector<std::string> Texts(const ScriptRef<ScriptArray>& list)
{
    if (!list)
        RaiseNullReferenceError();
    std::vector<std::string> values(C::Length(list));
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = C::TextAt(list, int32_t(i));
    return values;
}

// The element at the index: the index error past the end.
template<class T>
const T& At(const std::vector<T>& list, int32_t index)
{
    // The sign is tested before the cast, because size_t is unsigned and would turn a negative
    // index into a huge one.
    if (index < 0 || size_t(index) >= list.size())
        RaiseIndexError();
    return list[size_t(index)];
}

// A seat counts as empty in three forms: no name at all, or either of the two marker names. The
// RoundNumber reply decides with it who is in the round.
bool IsEmptySeat(const std::string& name) { return name.empty() || name == R2::kEmptySeatA || name == R2::kEmptySeatB; }

// The face name of a card 0 to 51 (rank name, separator, suit name); empty outside.
std::string FaceName(int32_t card)
{
    if (card < 0 || card > 51)
        return std::string();
    // Cards run through 13 ranks within each suit. Card 27 gives 27 % 13 = 1 and 27 / 13 = 2, so
    // it takes kRankNames[1] and kSuitNames[2].
    return std::string(R2::kRankNames[card % 13]) + R2::kFaceSeparator + R2::kSuitNames[card / 13];
}

// The face template's sprite onto the image; an unknown face leaves it as it was.
void CopyFace(api::GameObject* faces, const std::string& face, ui::Image* target)
{
    if (face.empty())
        return;
    // The template is found by its child name, so the children under the faces object must be
    // named exactly as FaceName builds them.
    ScriptRef<api::Transform> found = C::Need(ScriptRef<api::GameObject>(faces))->get_transform()->Find(C::Text(face).Get());
    if (!IsAlive(found.Get()))
        return;
    ScriptRef<ui::Image> from = found->get_gameObject()->GetComponent<ui::Image>();
    C::Need(ScriptRef<ui::Image>(target))->set_sprite(C::Need(from)->get_sprite().Get());
}

// Puts one sprite on each card image of the seat's three rows. Every child of a row has to carry
// an Image, as each one goes through Need.
void FillRows(ArrangeSeatView& seat, api::Sprite* sprite)
{
    for (api::GameObject* row : { seat.rowCards1.Get(), seat.rowCards2.Get(), seat.rowCards3.Get() })
    {
        ScriptRef<api::Transform> at = C::Need(ScriptRef<api::GameObject>(row))->get_transform();
        for (int32_t i = 0; i < at->get_childCount(); ++i)
            C::Need(at->GetChild(i)->get_gameObject()->GetComponent<ui::Image>())->set_sprite(sprite);
    }
}

// Switches the text's whole game object on or off and leaves the words in it untouched.
void ShowText(const ScriptRef<ui::Text>& text, bool shown) { C::Need(text)->get_gameObject()->SetActive(shown); }
// Used for labels whose parent object has to be shown or hidden together with them, such as the
// result text and the row labels.
api::GameObject* ParentOf(const ScriptRef<ui::Text>& text) { return C::Need(C::Need(text)->get_transform()->get_parent())->get_gameObject().Get(); }
// Reads the object's own active flag. The side bet code uses that flag as its record of which
// slots and offers are taken, so showing or hiding one also reserves or frees it.
bool Active(api::Component* component) { return C::Need(ScriptRef<api::Component>(component))->get_gameObject()->get_activeSelf(); }

void Send(const char* command, const LegacyTable& parameters) { roomsteps::SendExtension(command, parameters); }
} // namespace roomcontroller2

// ---- Lifecycle ---------------------------------------------------------------------------------

void RoomController2::Start()
{
    namespace C = roomcontroller1;
    const uint32_t count = uint32_t(TableSize);
    auto hide = [this](size_t seat) {
        if (seat < seatViews.size() && IsAlive(seatViews[seat].Get()))
            seatViews[seat]->get_gameObject()->SetActive(false);
    };
    // The seats dropped at a smaller table are the middle indexes, not the last ones. With a size
    // of 2, views 1 and 2 are hidden and 0 and 3 remain; with 3, only view 2 is hidden; with 4,
    // none is.
    if (count < 3)
        hide(1);
    if (count <= 3)
        hide(2);
    // The instance is tested first, so a scene started without a session skips the badge.
    if (SessionManager::HasInstance())
        if (const int32_t kind = SessionManager::GetInstance()->GetGameKind(); kind == 14 || kind == 17)
            C::Show(gameKindBadge.Get(), true);
    UIManager& manager = C::Ui();
    manager.HideSecondaryObject(true);
    if (IsAlive(manager.headerObject1.Get()))
        manager.headerObject1->SetActive(false);
    if (IsAlive(manager.headerObject3.Get()))
        manager.headerObject3->SetActive(false);
    // Paired with the Stop in OnDestroy; the listeners are bound to this controller and must not
    // outlive it.
    m_Listeners.StartFor(this);
    roomfamily::LoadSoundSettings(effectsOn, musicOn, effectsOnIcon.Get(), effectsOffIcon.Get());
    if (!GlobalSettings::inputFlag)
        tablebsteps::KeepKeysOffNavigation(this);
    LocalBet = 0.0;
    // The room screen is entered with the scene: the registered players take their seats.
    RestoreSeats();
}

void RoomController2::OnDestroy() { m_Listeners.Stop(); }

// Rebuilds the seat views from the player registry, which holds who sits where when the scene
// starts. It then fills the room and local player labels and asks for the room notice.
void RoomController2::RestoreSeats()
{
    namespace C = roomcontroller1;
    for (auto& [name, player] : PlayerRegistry::GetInstance()->GetPlayers())
    {
        if (!player)
            continue;
        // A flagged record is given number -1 and takes no seat here. SeatLeft treats the same
        // flag as the mark of the local player.
        if (player->GetFlag())
        {
            player->SetNumber(-1);
            continue;
        }
        const int32_t number = player->GetNumber();
        // Numbers outside the views, and views that are no longer alive, are passed over. Going
        // through SeatAt would raise an error and stop the remaining players from being restored.
        if (number < 0 || size_t(number) >= seatViews.size() || !IsAlive(seatViews[size_t(number)].Get()))
            continue;
        ArrangeSeatView& seat = *seatViews[size_t(number)];
        // Only the label is cut to 8 characters. The view keeps the full name in playerName,
        // because later replies compare that field with whole names.
        C::SetText(C::Need(seat.nameText), GameUtility::TruncateText(player->GetName(), 8));
        C::SetText(C::Need(seat.amountText), GameUtility::FormatNumber(player->GetAmount2()));
        C::Show(C::Need(seat.occupiedObject), true);
        C::Show(C::Need(seat.emptySeatObject), false);
        seat.playerName = player->GetName();
    }
    // The room's title is its caption (the lobby's row), not the settings' name.
    C::SetText(C::Need(roomNameText), NetworkEvents::GetInstance()->RoomCaption);
    roomcontroller2::ShowSeatInfo(seatInfoText.Get(), GameUtility::FormatNumber(C::Local()->GetAmount()));
    C::SetText(C::Need(playerNameText), C::Local()->GetName());
    RequestRoomNotice();
}

// Carries no parameters. The text is put into the notice bubble by the RoomNotice case of
// HandleCommand.
void RoomController2::RequestRoomNotice() { roomcontroller2::Send(Room2Literals::kRoomNotice, LegacyTable()); }

// Only sends the request. The seat, the local record and the balance stay as they are until
// SeatLeft handles the server's reply.
void RoomController2::SendStandUp()
{
    namespace R2 = Room2Literals;
    LocalPlayerInfo* local = roomcontroller1::Local();
    if (!local->seated || local->GetNumber() == -1)
        return;
    LegacyTable parameters;
    // Seats are numbered from 0 here and from 1 in the messages, so local seat 2 is sent as 3.
    parameters.emplace_back(LegacyKey(std::string(R2::kKeySeat)), LegacyValue(int32_t(local->GetNumber() + 1)));
    parameters.emplace_back(LegacyKey(std::string(R2::kKeySession)), LegacyValue(SessionManager::GetInstance()->GetSetting(1)));
    roomcontroller2::Send(R2::kStandUp, parameters);
}

// Shows a chat line as a bubble at the sender's seat. The local player is matched by name against
// the local record, and the registry is searched for the sender as well; a sender it doesn't know
// gets no further bubble.
void RoomController2::OnRoomMessage(const std::string& text, const LegacyUserPtr& sender, int32_t roomId)
{
    namespace C = roomcontroller1;
    namespace R2 = Room2Literals;
    if (!sender)
        return;
    try
    {
        C::LogPlain(text + R2::kChatSeparatorA + sender->GetName() + R2::kChatSeparatorB + std::to_string(roomId));
        LocalPlayerInfo* local = C::Local();
        if (sender->GetName() == local->GetName() && local->seated)
            SeatAt(local->GetNumber()).ShowChatBubble(text);
        PlayerInfo* player = PlayerRegistry::GetInstance()->FindPlayerByName(sender->GetName());
        if (player == nullptr)
            return;
        SeatAt(player->GetNumber()).ShowChatBubble(text);
    }
    catch (...)
    {
        // A registered player without a seat has number -1, for which SeatAt raises the index
        // error. The handler logs such a failure and goes on, so one chat line can't disturb its
        // caller.
        LogCurrentFailure();
    }
}

// The checked way to a seat view, counted from 0. Seat numbers from replies start at 1 and have to
// be lowered by one before they come here; a number outside the views raises the index error.
ArrangeSeatView& RoomController2::SeatAt(int32_t seat)
{
    if (seat < 0 || size_t(seat) >= seatViews.size())
        RaiseIndexError();
    return *roomcontroller1::Need(seatViews[size_t(seat)]);
}

OrvexEngine::Vector3 ArrangeChipTarget(int32_t seat)
{
    // Beside the seat's bet pill (docs/game-room-two.md): the seat offsets' points lay the left
    // seats' piles past the screen's left edge and the right seats' past its right edge.
    if (seat < 0 || seat >= 4)
        return OrvexEngine::Vector3(0.0f, 0.0f, 0.0f);
    return OrvexEngine::Vector3(kRoom2ChipPileAt(seat, 0), kRoom2ChipPileAt(seat, 1), 0.0f);
}

// ---- The replies -------------------------------------------------------------------------------

void RoomController2::OnExtensionResponse(const std::any& data, const std::string& format)
{
    // The shared dispatcher takes the reply apart and calls back with the command name and its
    // JSON text, which is all that HandleCommand works on.
    roomsteps::DispatchJsonReply(data, format, [this](const std::string& command, const std::string& json) { HandleCommand(command, json); });
}

void RoomController2::HandleCommand(const std::string& command, const std::string& json)
{
    namespace C = roomcontroller1;
    namespace D = roomcontroller2;
    namespace R2 = Room2Literals;
    // The command's position in kCommands is its case number below, so the table and the switch
    // must keep the same order. An unknown command runs the index up to kCommandCount and ends in
    // the default case.
    int32_t index = 0;
    while (index < R2::kCommandCount && command != R2::kCommands[index])
        ++index;
    switch (index)
    {
    case 0: // SeatTaken
    {
        auto p = D::Read<SeatTakenPayload>(json);
        SeatTaken(p->seat, p->amount, C::TextOf(p->name));
        return;
    }
    case 1: // SeatLeft
        SeatLeft(D::Read<SeatLeftPayload>(json)->seat);
        return;
    case 2: // BetsOpened
    {
        // The lists are copied out and then moved into the coroutine, which can still be running
        // after this case has returned and its locals are gone.
        auto p = D::Read<BetsOpenedPayload>(json);
        std::vector<double> amounts = D::Doubles(p->amounts);
        std::vector<std::string> names = D::Texts(p->names);
        dealerRoundTotal = 0.0;
        for (int32_t k = 0; k < int32_t(seatViews.size()); ++k)
        {
            // The dealer's seat takes no part in side bets, so its view is left alone.
            if (k == DealerSeatIndex)
                continue;
            ArrangeSeatView& seat = SeatAt(k);
            C::Show(C::Need(seat.sideBetPanel), false);
            C::Show(C::Need(seat.sideBetSlot1)->get_gameObject().Get(), false);
            C::Show(C::Need(seat.sideBetSlot2)->get_gameObject().Get(), false);
        }
        StartCoroutine(OpenBets(std::move(amounts), std::move(names)));
        return;
    }
    case 3: // RoundReset
    {
        auto p = D::Read<ArrangeRoundResetPayload>(json);
        // The last round is cleared off the table first (its first step runs at once), then the
        // new round is laid out over it.
        StartCoroutine(ResetTable());
        RoundReset(D::Texts(p->names), D::Doubles(p->amounts));
        return;
    }
    case 4: // BetTimerStarted
    {
        const int32_t seconds = D::Read<BetTimerPayload>(json)->seconds;
        C::SetText(C::Need(betTimerText), std::to_string(seconds));
        // A count of 0 hides the timer text; any other value shows it.
        betTimerText->get_gameObject()->SetActive(seconds != 0);
        LocalPlayerInfo* local = C::Local();
        UIManager& manager = C::Ui();
        // The bet panel opens only for a seated local player who isn't the dealer and whose option
        // 2 is still set. SeatTaken and RoundReset set that option and the player's own BetPlaced
        // clears it, so a repeated timer message doesn't reopen the panel after a bet.
        if (local->seated && local->GetOption2() && localSeat != DealerSeatIndex && !manager.IsPanelOpen(R2::kBetPanel))
            manager.OpenPanel(R2::kBetPanel, nullptr);
        return;
    }
    case 5: // BetTimerStopped
    {
        const int32_t seconds = D::Read<BetTimerPayload>(json)->seconds;
        C::SetText(C::Need(betTimerText), std::to_string(seconds));
        // The same seconds go to the arrange panel, so both displays agree.
        C::Need(arrangePanel)->SetTimerText(seconds);
        betTimerText->get_gameObject()->SetActive(seconds != 0);
        for (int32_t k = 0; k < 4 && k < int32_t(seatViews.size()); ++k)
            if (SeatAt(k).inRound)
                C::Show(C::Need(seatViews[size_t(k)]->cardsShownObject), true);
        return;
    }
    case 6: // InitialDeal
    {
        // The payload is held by a reference-counted handle and passed on to the coroutine, so the
        // deal can go on using it after this case returns.
        auto p = D::Read<ArrangeDealPayload>(json);
        const std::string local = C::Local()->GetName();
        for (const ScriptRef<ArrangeSeatView>& view : seatViews)
        {
            if (!IsAlive(view.Get()) || !view->inRound)
                continue;
            C::Show(C::Need(view->cardsShownObject), true);
            // Each seat in the round shows its cards object, but the dealt hand is played out only
            // at the view whose full name is the local player's.
            if (view->playerName != local)
                continue;
            StartCoroutine(DealLocalHand(p));
        }
        return;
    }
    case 7: // HandArranged
    {
        ArrangeSeatView& seat = SeatAt(D::Read<SeatNumberPayload>(json)->seat - 1);
        C::SetText(C::Need(seat.statusText), UpperCaseRoot(Localization::Get(R2::kArrangedKey)));
        seat.statusText->set_color(OrvexEngine::Color{ 0.0f, 1.0f, 0.0f, 1.0f });
        D::ShowText(seat.statusText, true);
        return;
    }
    case 8: // HandsRevealed
    {
        auto p = D::Read<HandsRevealedPayload>(json);
        const std::vector<std::string> marks = D::Texts(p->marks);
        for (int32_t k = 0; k < int32_t(marks.size()); ++k)
        {
            // An empty mark means there is nothing to reveal at that seat. The position in the
            // list is the seat index, counted from 0.
            if (marks[size_t(k)].empty())
                continue;
            // Called for its range check alone: a mark beyond the seat views raises the index
            // error here, before a coroutine is started for it.
            SeatAt(k);
            StartCoroutine(RevealSeatHand(p, k));
        }
        return;
    }
    case 9: // ActionsClosed
    {
        auto p = D::Read<ArrangeDealPayload>(json);
        C::Show(C::Need(arrangePanel)->get_gameObject().Get(), false);
        for (int32_t k = 0; k < 4; ++k)
            for (int32_t c = 0; c < 13; ++c)
            {
                // The lists are laid out by card position first and by seat second. Seat 2's card
                // at position 6 is cards[6][2], and ShowCard(card, 2, 6) puts it in the second
                // row, slot 1.
                const ScriptRef<ScriptArray>& list = p->cards[c];
                if (!list || size_t(k) >= C::Length(list))
                    continue; // a seat the server lists no card for
                const int32_t card = list->At<int32_t>(size_t(k));
                if (card != R2::kNoCard)
                    ShowCard(card, k, c);
            }
        C::SetText(C::Need(betTimerText), std::string());
        return;
    }
    case 10: // SeatSettled
    {
        const int32_t s = D::Read<SeatNumberPayload>(json)->seat - 1;
        ArrangeSeatView& seat = SeatAt(s);
        D::ShowText(seat.statusText, false);
        StartCoroutine(HideAfterDelay(seat.statusText->get_gameObject(), false));
        C::Show(C::Need(seat.betObject), false);
        // The settled seat's position is the starting point of a move on the dealer's view.
        // BankCollected is the mirror case, where the seat's view moves to the dealer's position.
        const OrvexEngine::Vector3 at = seat.get_transform()->get_localPosition();
        SeatAt(DealerSeatIndex).StartMoveFrom(at.x, at.y, at.z);
        return;
    }
    case 11: // BankCollected
    {
        auto p = D::Read<BankCollectedPayload>(json);
        ArrangeSeatView& seat = SeatAt(p->seat - 1);
        ArrangeSeatView& banker = SeatAt(DealerSeatIndex);
        const OrvexEngine::Vector3 at = banker.get_transform()->get_localPosition();
        seat.StartMoveTo(at.x, at.y, at.z);
        D::ShowText(banker.statusText, true);
        // The amount arrives as text and is parsed before it is added. The sum grows with each
        // BankCollected and goes back to 0 on BetsOpened and RoundReset.
        dealerRoundTotal += GameUtility::ParseNumber(C::TextOf(p->amount));
        StartCoroutine(HideAfterDelay(banker.statusText->get_gameObject(), true));
        return;
    }
    case 12: // SeatInfoText
    {
        auto p = D::Read<ArrangeSeatInfoPayload>(json);
        // The array is indexed by the local seat, so an unseated player, whose localSeat is -1,
        // must be kept out of it.
        if (C::LocalSeated() && localSeat >= 0 && localSeat < 4)
            D::ShowSeatInfo(seatInfoText.Get(), GameUtility::FormatNumber(p->info[localSeat]));
        return;
    }
    case 13: // BetPlaced
    {
        auto p = D::Read<SeatAmountsPayload>(json);
        BetPlaced(p->seat, D::Doubles(p->amounts));
        return;
    }
    case 14: // SideBetAccepted
    {
        auto p = D::Read<SideBetAcceptedPayload>(json);
        SideBetAccepted(p->pair, p->amount);
        return;
    }
    case 15: // SideBetOffered
    {
        auto p = D::Read<SideBetOfferedPayload>(json);
        SideBetOffered(p->first, p->second, p->amount);
        return;
    }
    case 16: // RoomClosed
        // The reply acts only while Leaving is set, as SeatLeft does for a return to the lobby.
        // Otherwise the player stays in the scene.
        if (NetworkEvents::GetInstance()->Leaving)
        {
            GlobalSettings::nextScene = R2::kExitScene;
            LeaveToExitScene();
        }
        return;
    case 17: // RoundNumber
    {
        auto p = D::Read<ArrangeRoundNumberPayload>(json);
        C::SetText(C::Need(roundNumberText), R2::kRoundCaption + std::to_string(p->round));
        // Assigns the flag both ways, so a seat that is empty in this round's names drops out.
        // RoundReset by itself only raises it.
        for (int32_t k = 0; k < 4 && k < int32_t(seatViews.size()); ++k)
            SeatAt(k).inRound = !D::IsEmptySeat(C::TextAt(p->names, k));
        return;
    }
    case 18: // LeftTable
        // The seat index is forgotten only once the local record says the player is no longer
        // seated; a player who still sits keeps it.
        if (!C::LocalSeated())
            localSeat = -1;
        C::Ui().HideLoading(true);
        C::Ui().ShowMessageWithCallback(Localization::Get(R2::kLeftTableKey), [] { return true; });
        return;
    case 19: // ErrorMessage
        C::Ui().HideLoading(true);
        C::Ui().ShowMessage(Localization::Get(R2::kErrorKey));
        return;
    case 20: // RoomNotice
    {
        // An empty notice returns before the bubble is touched, so the text shown earlier stays.
        std::string text = C::TextOf(D::Read<Room5::RoomNoticePayload>(json)->text);
        if (text.empty())
            return;
        for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at))
        {
            text.replace(at, 1, R2::kNoticeLineEnd);
            // Steps past the inserted text, so a line feed inside the replacement would not be
            // replaced again. sizeof counts the terminating zero, hence the minus 1, and it works
            // only while kNoticeLineEnd is a char array and not a pointer.
            at += sizeof(R2::kNoticeLineEnd) - 1;
        }
        C::Need(noticeBubble)->SetText(C::Text(text).Get());
        return;
    }
    default: // not a command of this room
        return;
    }
}

void RoomController2::LeaveToExitScene()
{
    // The landscape switch first when the scene has one, then the loading scene.
    if (IsAlive(orientationSwitcher.Get()))
        orientationSwitcher->RotateToLandscape([] { LoadSceneAsync(Room2Literals::kLoadingScene); });
    else
        LoadSceneAsync(Room2Literals::kLoadingScene);
}

// Seats a player, local or not, from a seat number counted from 1. The view is filled first, then
// the registry or the local record is brought in line, and last any earlier seat of the same name
// is cleared.
void RoomController2::SeatTaken(int32_t number, double amount, const std::string& name)
{
    namespace C = roomcontroller1;
    namespace R2 = Room2Literals;
    const int32_t s = number - 1;
    ArrangeSeatView& seat = SeatAt(s);
    C::SetText(C::Need(seat.nameText), GameUtility::TruncateText(name, 8));
    C::SetText(C::Need(seat.amountText), GameUtility::FormatNumber(amount));
    C::Show(C::Need(seat.occupiedObject), true);
    C::Show(C::Need(seat.emptySeatObject), false);
    seat.playerName = name;
    // The bet and chips of whoever sat here before must not be shown for the new player.
    C::Show(C::Need(seat.betObject), false);
    ResourceUtil::DestroyChildren(C::Need(seat.chipContainer));
    C::LogPlain(name + R2::kSitLog);
    LocalPlayerInfo* local = C::Local();
    if (name != local->GetName())
    {
        // A player who moves seats is registered already: his record follows him (a second
        // record of the same name is refused, which left him at his first seat).
        PlayerRegistry* registry = PlayerRegistry::GetInstance();
        PlayerInfo* known = registry->FindPlayerByName(name);
        if (known == nullptr)
        {
            auto player = std::make_shared<PlayerInfo>(name);
            registry->AddPlayer(player);
            // The raw pointer is used after the local shared pointer has gone out of scope, so it
            // relies on the registry keeping the record it was just given.
            known = player.get();
        }
        known->SetNumber(s);
        known->SetAmount2(amount);
    }
    else
    {
        C::Ui().ClosePanel(R2::kBetPanel, nullptr);
        // Once the local player sits, no seat is offered as free, so the marker is hidden on all
        // live views.
        for (const ScriptRef<ArrangeSeatView>& view : seatViews)
            if (IsAlive(view.Get()))
                C::Show(C::Need(view->emptySeatObject), false);
        local->seated = true;
        local->SetOption2(true);
        local->SetNumber(s);
        local->SetAmount2(amount);
        // The buy-in moves from the balance to the table: with a balance of 1000 and 200 brought
        // to the seat, the amount becomes 800. SeatLeft adds the remaining chips back.
        local->SetAmount(local->GetAmount() - amount);
        // The header shows the account's balance: the buy-in has left it.
        C::Ui().WriteBalanceLine(local->GetAmount());
        localSeat = s;
        C::Show(C::Need(autoToggle)->get_gameObject().Get(), true);
        C::Ui().HideLoading(true);
    }
    // The player moved seats: his earlier seat is free again (but shows no free marker).
    for (int32_t k = 0; k < int32_t(seatViews.size()); ++k)
    {
        // The new seat must be excluded, because its playerName was set to this name above and the
        // loop would otherwise clear the seat just taken.
        if (k == s || !IsAlive(seatViews[size_t(k)].Get()) || seatViews[size_t(k)]->playerName != name)
            continue;
        seatViews[size_t(k)]->ResetSeat();
        C::Show(C::Need(seatViews[size_t(k)]->emptySeatObject), false);
    }
}

// Frees a seat given by a number counted from 1. For another player it ends after removing his
// record; for the local player it also returns the chips, clears the seated state and refreshes
// the other seats.
void RoomController2::SeatLeft(int32_t number)
{
    namespace C = roomcontroller1;
    namespace R2 = Room2Literals;
    PlayerRegistry* registry = PlayerRegistry::GetInstance();
    PlayerInfo* player = registry->FindPlayerByNumber(number - 1);
    // With no player registered at that number nothing changes, so a repeated message for an
    // already freed seat is harmless.
    if (player == nullptr)
        return;
    C::LogPlain(player->GetName() + R2::kStandLog);
    LocalPlayerInfo* local = C::Local();
    if (player->GetNumber() == -1 && player->GetName() == local->GetName())
        return;
    ArrangeSeatView& seat = SeatAt(player->GetNumber());
    // The chips are read from the seat's label, so this has to come before ResetSeat clears the
    // view for the next player.
    const double chips = GameUtility::ParseNumber(C::LabelText(C::Need(seat.amountText)));
    seat.ResetSeat();
    if (!player->GetFlag())
    {
        // While the local player is seated, free markers stay hidden, as SeatTaken left them.
        if (local->seated)
            C::Show(C::Need(seat.emptySeatObject), false);
        registry->RemovePlayer(player->GetName());
        return;
    }
    C::Ui().HideLoading(true);
    C::Ui().ClosePanel(R2::kBetPanel, nullptr);
    local->seated = false;
    local->SetOption2(false);
    local->SetNumber(-1);
    localSeat = -1;
    // Returns what was left at the seat: a balance of 800 with 250 on the label becomes 1050. With
    // no chips neither the balance nor its header line is touched.
    if (chips > 0.0)
    {
        local->SetAmount(local->GetAmount() + chips);
        C::Ui().WriteBalanceLine(local->GetAmount());
    }
    C::Show(C::Need(autoToggle)->get_gameObject().Get(), false);
    for (int32_t k = 0; k < int32_t(seatViews.size()); ++k)
    {
        if (!IsAlive(seatViews[size_t(k)].Get()))
            continue;
        PlayerInfo* other = registry->FindPlayerByNumber(k);
        // Views without a registered player, and one still tied to the flagged record, are reset.
        // Seats held by other players keep their display.
        if (other == nullptr || other->GetFlag())
            seatViews[size_t(k)]->ResetSeat();
    }
    if (ReturnToLobby)
    {
        // Leaving lets a later RoomClosed reply act, and ReturnToLobby is cleared so that one
        // request leads to one departure.
        NetworkEvents::GetInstance()->Leaving = true;
        ReturnToLobby = false;
        LoadSceneAsync(R2::kExitScene);
        LeaveToExitScene();
    }
    // With inputFlag set, the selection is moved to the named button under the navigation root,
    // which must therefore exist and carry a Button.
    if (GlobalSettings::inputFlag)
    {
        ScriptRef<OrvexEngine::Transform> button = C::Need(navigationRoot)->get_transform()->Find(C::Text(R2::kFocusButton).Get());
        ScriptRef<OrvexEngine::UI::Button> control = C::Need(button)->get_gameObject()->GetComponent<OrvexEngine::UI::Button>();
        C::Need(control)->Select();
    }
}

// Clears up to four seat views for a new round and writes the amounts of the named players. Both
// lists are indexed by seat from 0, and an empty name means nobody plays there.
void RoomController2::RoundReset(const std::vector<std::string>& names, const std::vector<double>& amounts)
{
    namespace C = roomcontroller1;
    namespace D = roomcontroller2;
    dealerRoundTotal = 0.0;
    roundState = -1;
    snapshotTaken = false;
    // Fetched once before the loop, so a missing image or sprite fails before any seat has been
    // changed.
    OrvexEngine::Sprite* empty = C::Need(C::Need(emptyCardImage)->get_sprite());
    for (int32_t k = 0; k < 4 && k < int32_t(seatViews.size()); ++k)
    {
        ArrangeSeatView& seat = SeatAt(k);
        C::Show(C::Need(seat.betObject), false);
        D::ShowText(seat.statusText, false);
        C::Show(D::ParentOf(seat.resultText), false);
        D::FillRows(seat, empty);
        C::Show(C::Need(seat.cardsShownObject), false);
        // The list holds pointers to the label handles, so it copies none of them; the parent
        // object is hidden because it contains the label.
        for (const ScriptRef<OrvexEngine::UI::Text>* label : { &seat.rowLabel1, &seat.rowLabel2, &seat.rowLabel3 })
            C::Show(D::ParentOf(*label), false);
        seat.ResetSideBets();
        C::SetText(C::BetText(seat.betObject.Get()), std::string());
        ResourceUtil::DestroyChildren(C::Need(seat.chipContainer));
        // At raises the index error when the list is shorter than the seats. The amounts need to
        // reach only as far as the last named seat, since an empty name skips the lookup.
        if (!D::At(names, k).empty())
        {
            seat.inRound = true;
            C::SetText(C::Need(seat.amountText), GameUtility::FormatNumber(D::At(amounts, k)));
        }
        // Makes the local player able to bet again, which lets the next BetTimerStarted open the
        // panel.
        if (k == localSeat && C::LocalSeated())
            C::Local()->SetOption2(true);
    }
}

// Shows a placed bet with its chips and amount. When it is the local player's own and his panel is
// still open, it also prepares side bet offers against the other players in the round.
void RoomController2::BetPlaced(int32_t number, const std::vector<double>& amounts)
{
    namespace C = roomcontroller1;
    namespace D = roomcontroller2;
    namespace R2 = Room2Literals;
    const int32_t h = number - 1;
    C::PlaySound(R2::kBetSound);
    ArrangeSeatView& placed = SeatAt(h);
    UIManager& manager = C::Ui();
    if (h == localSeat && manager.IsPanelOpen(R2::kBetPanel))
    {
        manager.ClosePanel(R2::kBetPanel, nullptr);
        manager.HideLoading(true);
        // Marks the bet as made, so later timer messages leave the panel closed until RoundReset
        // sets the option again.
        C::Local()->SetOption2(false);
        ArrangeSeatView& own = SeatAt(localSeat);
        const std::shared_ptr<TableRecord>& room = NetworkEvents::GetInstance()->currentRoom;
        // With no current room the offers are made out for 0.
        const double offered = room ? room->extraAmount : 0.0;
        for (int32_t k = 0; k < int32_t(seatViews.size()); ++k)
        {
            if (k == DealerSeatIndex || k == localSeat || !SeatAt(k).inRound)
                continue;
            C::Show(C::Need(own.sideBetPanel), true);
            AmountSendPanel* offer = nullptr;
            // Takes the first inactive offer. It is activated further down, so the next opponent
            // gets the second one, and any after that are skipped. With the local player at 0, the
            // dealer at 3 and all in the round, seats 1 and 2 get the two offers.
            if (!D::Active(C::Need(own.sideBetOffer1)))
                offer = own.sideBetOffer1.Get();
            else if (!D::Active(C::Need(own.sideBetOffer2)))
                offer = own.sideBetOffer2.Get();
            else
                continue;
            C::SetText(C::Need(offer->OtherNameText), C::LabelText(C::Need(seatViews[size_t(k)]->nameText)));
            C::SetText(C::Need(offer->AmountText), GameUtility::FormatNumber(offered));
            // Both ids go back to counting from 1, as the messages do: local seat 0 against seat 2
            // becomes 1 and 3.
            offer->PartyIdA = localSeat + 1;
            offer->PartyIdB = k + 1;
            C::Need(offer->ConfirmButton)->get_gameObject()->SetActive(true);
            offer->get_gameObject()->SetActive(true);
            if (C::Need(autoToggle)->get_isOn())
            {
                // The automatic confirmation runs with ConfirmClickSound off. It must be set again
                // right after, or a confirmation made by hand would find it off too.
                ConfirmClickSound = false;
                offer->Confirm();
                ConfirmClickSound = true;
            }
        }
    }
    const OrvexEngine::Vector3 target = ArrangeChipTarget(h);
    placed.StartChipTween(0, target.x, target.y, target.z);
    C::Show(C::Need(placed.betObject), true);
    // The list holds one amount per seat, read at the index of the seat that bet; a list too short
    // for it raises the index error.
    C::SetText(C::BetText(placed.betObject.Get()), GameUtility::FormatNumber(D::At(amounts, h)));
}

// Finds the accepted pair by the id that SideBetOffered stored on both seats. Each of them shows
// the bet in its matching slot and hides the matching offer; seats without that id are unchanged.
void RoomController2::SideBetAccepted(int32_t pair, double amount)
{
    namespace C = roomcontroller1;
    for (const ScriptRef<ArrangeSeatView>& view : seatViews)
    {
        if (!IsAlive(view.Get()))
            continue;
        ArrangeSeatView& seat = *view;
        AmountConfirmDialog* slot = nullptr;
        if (C::Need(seat.sideBetSlot1)->Choice == pair)
            slot = seat.sideBetSlot1.Get();
        else if (C::Need(seat.sideBetSlot2)->Choice == pair)
            slot = seat.sideBetSlot2.Get();
        if (slot != nullptr)
            seat.ShowSideBet(slot, slot->OtherName, amount);
        // Checked apart from the slot, so an offer with this id is hidden even when no slot of the
        // seat matched.
        if (C::Need(seat.sideBetOffer1)->PairId == pair)
            seat.sideBetOffer1->get_gameObject()->SetActive(false);
        else if (C::Need(seat.sideBetOffer2)->PairId == pair)
            seat.sideBetOffer2->get_gameObject()->SetActive(false);
    }
}

void RoomController2::SideBetOffered(int32_t first, int32_t second, double amount)
{
    namespace C = roomcontroller1;
    namespace D = roomcontroller2;
    const int32_t a = first - 1;
    const int32_t b = second - 1;
    // The pair's id is the sum of the two seat numbers, so it is the same whichever side offers:
    // seats 1 and 3 give 4 both ways.
    const int32_t id = first + second;
    ArrangeSeatView& offering = SeatAt(a);
    ArrangeSeatView& offered = SeatAt(b);
    // Each seat keeps the pair on its first free side bet and the offer beside it.
    auto pairUp = [id](ArrangeSeatView& seat, ArrangeSeatView& other) {
        // Only records the pair and activates nothing, so the slot still counts as free
        // afterwards. When both slots are active the seat has no room, and the pair isn't stored
        // on it.
        AmountConfirmDialog* slot = nullptr;
        AmountSendPanel* offer = nullptr;
        if (!D::Active(C::Need(seat.sideBetSlot1)))
        {
            slot = seat.sideBetSlot1.Get();
            offer = C::Need(seat.sideBetOffer1);
        }
        else if (!D::Active(C::Need(seat.sideBetSlot2)))
        {
            slot = seat.sideBetSlot2.Get();
            offer = C::Need(seat.sideBetOffer2);
        }
        else
            return;
        slot->OtherName = C::LabelText(C::Need(other.nameText));
        slot->Choice = id;
        offer->PairId = id;
    };
    auto hidePanelWithoutOffers = [](ArrangeSeatView& seat) {
        if (!D::Active(C::Need(seat.sideBetOffer1)) && !D::Active(C::Need(seat.sideBetOffer2)))
            C::Show(C::Need(seat.sideBetPanel), false);
    };
    // Both seats must be in the round; otherwise no pair is recorded and only the closing check on
    // the offering seat's panel runs.
    if (offered.inRound && offering.inRound)
    {
        pairUp(offering, offered);
        pairUp(offered, offering);
        if (b == localSeat)
        {
            C::Show(C::Need(offered.sideBetArea), true);
            AmountConfirmDialog* slot = nullptr;
            // Nothing has been activated since pairUp ran, so this search ends at the slot it
            // chose. Activating the slot before pairing would send pairUp on to the second one and
            // split the id from the dialog shown.
            if (!D::Active(C::Need(offered.sideBetSlot1)))
                slot = offered.sideBetSlot1.Get();
            else if (!D::Active(C::Need(offered.sideBetSlot2)))
                slot = offered.sideBetSlot2.Get();
            if (slot != nullptr)
            {
                C::SetText(C::Need(slot->OtherNameText), C::LabelText(C::Need(offering.nameText)));
                // The amount has to be on the dialog before the automatic Confirm below is called.
                slot->Amount = amount;
                slot->get_gameObject()->SetActive(true);
                if (C::Need(autoToggle)->get_isOn())
                {
                    ConfirmClickSound = false;
                    slot->Confirm();
                    ConfirmClickSound = true;
                }
                // The local player's own offer for the same pair gives way to the incoming one,
                // which now stands in the slot.
                if (C::Need(offered.sideBetOffer1)->PairId == id)
                    offered.sideBetOffer1->get_gameObject()->SetActive(false);
                else if (C::Need(offered.sideBetOffer2)->PairId == id)
                    offered.sideBetOffer2->get_gameObject()->SetActive(false);
            }
            hidePanelWithoutOffers(offered);
        }
    }
    // Runs for any offer, even one between two other players, and closes the panel once neither of
    // the seat's offers is active.
    hidePanelWithoutOffers(offering);
}

// ---- Displays ----------------------------------------------------------------------------------

bool RoomController2::ShowCard(int32_t card, int32_t seat, int32_t b)
{
    namespace C = roomcontroller1;
    namespace D = roomcontroller2;
    namespace R2 = Room2Literals;
    ArrangeSeatView& view = SeatAt(seat);
    // Only the dealer's seat turns kNoCard into the hidden face. A card that yields no face name
    // leaves the image as it is, since CopyFace returns on an empty name.
    const std::string face = card == R2::kNoCard && seat == DealerSeatIndex ? std::string(R2::kHiddenFace) : D::FaceName(card);
    // Positions 0 to 4 fall in the first row, 5 to 9 in the second and 10 to 12 in the third. The
    // slot is the remainder by 5, so position 12 is the third row's slot 2.
    OrvexEngine::GameObject* row = b >= -4 && b <= 4 ? view.rowCards1.Get() : (b >= 5 && b <= 9 ? view.rowCards2.Get() : view.rowCards3.Get());
    ScriptRef<OrvexEngine::Transform> at = C::Need(ScriptRef<OrvexEngine::GameObject>(row))->get_transform();
    const int32_t slot = b % 5;
    // The remainder keeps the sign in C++: -3 % 5 is -3, so a position from -4 to -1 ends here. A
    // row with too few children ends here as well.
    if (slot < 0 || slot >= at->get_childCount())
        return false;
    ScriptRef<OrvexEngine::UI::Image> image = at->GetChild(slot)->get_gameObject()->GetComponent<OrvexEngine::UI::Image>();
    D::CopyFace(cardFaces.Get(), face, C::Need(image));
    // Tells the caller whether the position was handled with something other than the hidden face;
    // it doesn't tell whether a sprite was found.
    return face != R2::kHiddenFace;
}

// Runs the bet label from its present figure to the win, and the seat's amount to its new value.
// With a bet of 50 and a win of 120 the label counts from 50 to 120.
void RoomController2::ShowSeatWin(int32_t seat, double win, double newAmount)
{
    namespace C = roomcontroller1;
    namespace R2 = Room2Literals;
    ArrangeSeatView& view = SeatAt(seat);
    OrvexEngine::UI::Text* bet = C::BetText(C::Need(view.betObject));
    // An empty label gets the zero text first, so there is a figure to parse and count from.
    if (C::LabelText(bet).empty())
        C::SetText(bet, R2::kZeroText);
    const double from = GameUtility::ParseNumber(C::LabelText(bet));
    if (win != 0.0)
    {
        view.betObject->SetActive(true);
        GameUtility::TweenNumber(bet, from, win);
    }
    else
    {
        // Without a win there is nothing to count: the bet is zeroed and hidden, and its chips are
        // destroyed at once.
        C::SetText(bet, R2::kZeroText);
        view.betObject->SetActive(false);
        ResourceUtil::DestroyChildren(C::Need(view.chipContainer));
    }
    OrvexEngine::UI::Text* amount = C::Need(view.amountText);
    if (C::LabelText(amount).empty())
        C::SetText(amount, R2::kZeroText);
    GameUtility::TweenNumber(amount, GameUtility::ParseNumber(C::LabelText(amount)), newAmount);
    // The record takes the final amount right away and doesn't wait for the label to finish
    // counting.
    if (PlayerInfo* player = PlayerRegistry::GetInstance()->FindPlayerByNumber(seat))
        player->SetAmount2(newAmount);
}

// Writes the names back from each view's full playerName, cut to 8 again, which undoes whatever
// else the name label was showing. Players with option 1 set are left out.
void RoomController2::RestoreSeatNames()
{
    namespace C = roomcontroller1;
    for (auto& [name, player] : PlayerRegistry::GetInstance()->GetPlayers())
    {
        if (!player || player->GetFlag() || player->GetOption1())
            continue;
        ArrangeSeatView& seat = SeatAt(player->GetNumber());
        C::SetText(C::Need(seat.nameText), GameUtility::TruncateText(seat.playerName, 8));
    }
    LocalPlayerInfo* local = C::Local();
    // The loop above passes over the flagged record, so the local player is handled here from his
    // own record, and only when he has a seat.
    if (local->seated && !local->GetOption1())
    {
        ArrangeSeatView& seat = SeatAt(local->GetNumber());
        C::SetText(C::Need(seat.nameText), GameUtility::TruncateText(seat.playerName, 8));
    }
}

void RoomController2::ShowHandIndicator(int32_t seat)
{
    namespace C = roomcontroller1;
    // Hidden first in every case, so a call for another seat, or for -1, simply takes the
    // indicator away.
    C::Show(C::Need(handIndicator), false);
    if (seat < 0 || size_t(seat) >= seatViews.size() || !IsAlive(seatViews[size_t(seat)].Get()))
        return;
    if (seat == localSeat && C::LocalSeated() && localSeat != DealerSeatIndex)
    {
        handIndicator->SetActive(true);
        C::PlaySound(Room2Literals::kHandSound);
    }
}

int32_t RoomController2::HandCategoryNumber(const std::string& code)
{
    // Built on the first call and kept for the later ones. A code's number is its position in
    // kHandCodes, from 0 to 10.
    static const std::map<std::string, int32_t> index = [] {
        std::map<std::string, int32_t> built;
        for (int32_t i = 0; i < 11; ++i)
            built.emplace(Room2Literals::kHandCodes[i], i);
        return built;
    }();
    const auto found = index.find(code);
    // Unknown codes give -1, which callers must test before using the number as an index.
    return found == index.end() ? -1 : found->second;
}

std::string RoomController2::GetHandCategoryName(const std::string& code)
{
    const int32_t number = HandCategoryNumber(code);
    // The number found in kHandCodes indexes kHandKeys, so the two tables must stay in the same
    // order. An unknown code gives an empty name without a lookup.
    return number < 0 ? std::string() : Localization::Get(Room2Literals::kHandKeys[number]);
}
} // namespace Game
