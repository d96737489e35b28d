// Table B's seating, a player leaving (the local player's way back to the lobby among it), the
// table snapshot, top-up results and the server's notices.
#include "Game/Tables/OlderClient/TableControllerB.h"

#include "Game/Helpers/GameUtility.h"
#include "Game/Tables/OlderClient/TableBSteps.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/LobbyLiterals.h"
#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Services/Localization.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Game/Services/UIManager.h"
#include "Game/Tables/OlderClient/AvatarAddresses.h"
#include "Game/Rooms/Room5/FifthRoomCommands.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/Transform.h"
#include "ServerClient/Legacy/LegacyDataObject.h"
#include "UI/Graphics/Image.h"

#include <cmath>
#include <cstdlib>

namespace Game
{
namespace tablecontrollerbseating
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace TCL = GameLiterals::TableControllers;
using tablebsteps::Need;
using tablebsteps::SetText;
using tablebsteps::Show;
using tablebsteps::TextOf;

// Applies server messages about table B's seats to two places that have to agree: the seat views
// and the player records of PlayerRegistry. OnSeatEvent stores the seat number in the player's
// record, and OnPlayerLeft later uses that number to find the seat to clear. For the local player,
// mySeat, Number and seated change together, while chips move between Amount and Amount2 as the
// player sits, tops up or stands. Standing up leads back to the lobby only if
// GlobalSettings::leaveAfterStandUp was set before the leave message arrives.
constexpr int32_t kBuyInPanel = GameLiterals::TableControllers::kSeatBuyInPanel;
constexpr int32_t kTopUpPanel = 13;
constexpr int32_t kNameSize = 25;

// A reply number turned into int32 by truncation toward zero.
int32_t Truncated(const LegacyDataObject& data, const char* key)
{
    // Drops the fraction toward zero, so 7.9 gives 7 and -7.9 gives -7.
    const double value = std::trunc(data.GetNumber(key));
    // Written as a negated test so that NaN, which fails both comparisons, raises the error too;
    // the cast below is only defined for values inside the range.
    if (!(value >= double(INT32_MIN) && value <= double(INT32_MAX)))
        RaiseArgumentError("Value was either too large or too small for an Int32.");
    return int32_t(value);
}

// A seat number given as text; an empty text is seat 0.
int32_t SeatFromText(const LegacyDataObject& data, const char* key)
{
    // A value that is not a string skips the empty test and goes straight to ReplyInteger, as does
    // a text with content.
    const LegacyValue value = data.Get(key);
    if (value.Is<std::string>() && value.As<std::string>().empty())
        return 0;
    return ReplyInteger(data, key);
}

// The top-up toggle's amount label (its child ChildLabel).
ui::Text* ToggleLabel(ui::Toggle* toggle)
{
    ScriptRef<api::Transform> label = Need(toggle)->get_transform()->Find(ScriptStringNew(TCL::ChildLabel).Get());
    return Need(Need(label.Get())->get_gameObject()->GetComponent<ui::Text>());
}

// One of the three top-up levels as the player's culture reads a number (0 when it does not).
double LevelAmount(const std::string& text)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtod converts the longest numeric start of the text and ignores what follows, so "250 x"
    // gives 250. If nothing could be converted, end stays at begin and a format error is raised.
    const double value = std::strtod(begin, &end);
    if (end == begin)
        RaiseFormatError("Input string was not in a correct format.");
    return value;
}

// The way back to the lobby after standing up: only while the local player asked for it, the
// session leaves the table, the transit scene goes on to the lobby, and the screen turns to
// landscape before the callback loads it.
void LeaveAfterStandUp(TableControllerB& table, void (*callback)())
{
    if (!GlobalSettings::leaveAfterStandUp)
        return;
    NetworkEvents* session = NetworkEvents::GetInstance();
    session->Leaving = true;
    // The request is used up here, before the rotation starts, so a second leave message does not
    // start the way back again.
    GlobalSettings::leaveAfterStandUp = false;
    session->JoinedRoomId = -1;
    GlobalSettings::nextScene = GameLiterals::Lobby::kLobbyScene;
    // The rotation comes last because the callback may run at any time after this call and relies
    // on nextScene and the session fields set above.
    Need(table.orientationSwitcher)->RotateToLandscape(callback);
}

// The top-up notice's amount: the label of the first top-up toggle that is on (the third when
// none is).
double SelectedTopUpAmount(TableControllerB& table)
{
    // The third toggle is never tested: it is the fallback when the first two are off, whatever
    // its own state.
    ui::Toggle* chosen = Need(table.topUpToggle1)->get_isOn() ? table.topUpToggle1.Get()
                         : Need(table.topUpToggle2)->get_isOn() ? table.topUpToggle2.Get()
                                                                 : table.topUpToggle3.Get();
    return GameUtility::ParseNumber(TextOf(ToggleLabel(chosen)));
}
} // namespace tablecontrollerbseating

// Acts on two commands, a notice and a player sitting down, and ignores other ones. The CardRank
// constants serve here as keys of the message's fields, not as cards.
void TableControllerB::OnSeatEvent(const LegacyDataObject& data)
{
    namespace T = tablecontrollerbseating;
    const std::string command = ReplyText(data, T::TCL::TextZeroAmount);
    if (command == T::TCL::CmdNotice)
    {
        if (ReplyText(data, T::TCL::CardRank2) == T::TCL::LocSeatNotice)
        {
            UIManager::GetInstance()->ShowMessage(Localization::Get(T::TCL::LocSeatNotice));
            UIManager::GetInstance()->HideLoading(true);
        }
        return;
    }
    if (command != T::TCL::CmdPlayerSat)
        return;
    PlayerRegistry* registry = PlayerRegistry::GetInstance();
    // A pending delayed reset is dropped only if the hand is over and at least two records are
    // registered. The count is taken before the sitting player's record is fetched further down.
    if (handOver && registry->GetPlayers().size() > 1)
        CancelInvoke(ScriptStringNew(T::TCL::MethodDelayedReset).Get());

    const std::string name = ReplyText(data, T::TCL::CardRank2);
    const double stack = ReplyFlexibleNumber(data, T::TCL::CardRank4);
    const int32_t seatIndex = T::SeatFromText(data, T::TCL::CardRank5);
    SeatView* seat = T::Need(SeatAt(seats, seatIndex));
    T::SetText(seat->nameLabel.Get(), GameUtility::TruncateText(name, T::TCL::kSeatNameLength));
    seat->nameLabel->set_fontSize(T::kNameSize);
    T::SetText(seat->amountLabel.Get(), GameUtility::FormatNumber(stack));
    T::Show(seat->occupiedMarker.Get(), true);
    T::Show(seat->sitButton.Get(), false);
    seat->storedName = name;
    for (const ScriptRef<T::api::GameObject>& card : seat->cards)
        T::Show(card.Get(), false);
    T::Show(seat->cardBacks.Get(), false);
    // OnPlayerLeft reads whether this label is active to decide if the seat still shows a bet, so
    // a new occupant has to start with it hidden.
    T::Show(seat->betLabel.Get(), false);
    seat->joinedMidRound = true;
    seat->allInMark = false;
    DespawnPooledChildren(seat->chipStack.Get());

    LocalPlayerInfo* local = registry->GetLocalPlayer();
    // The local player is recognised by name alone. This branch updates the local record and the
    // top-up controls, the other one the avatar and the record of another player.
    if (name == local->Name)
    {
        UIManager* manager = UIManager::GetInstance();
        manager->ClosePanel(T::kBuyInPanel, nullptr);
        // Once the local player has a seat, no seat offers its sit button any more.
        for (const ScriptRef<SeatView>& each : seats)
            T::Show(T::Need(each)->sitButton.Get(), false);
        local->seated = true;
        local->Option2 = false;
        local->Number = seatIndex;
        // The server picks the seat (the sit request names none): the seat taken is the one the
        // turn prompt, the top-up and the all-in read, whichever seat was tapped.
        mySeat = seatIndex;
        local->Amount2 = stack;
        // The stack brought to the table leaves the balance: with 1000 and a stack of 200, Amount2
        // becomes 200 and Amount 800. OnPlayerLeft adds the chips back.
        local->Amount -= stack;
        manager->ShowHeaderAvatarOn(seat->avatar.Get());
        const std::vector<std::string> levels = SplitFields(ReplyText(data, T::TCL::KeyTopUpLevels), T::TCL::TopUpLevelSeparator);
        // Exactly three levels are needed, one for each toggle; any other count hides the panel
        // and leaves the labels as they were.
        if (levels.size() == 3)
        {
            T::ui::Toggle* toggles[3] = { topUpToggle1.Get(), topUpToggle2.Get(), topUpToggle3.Get() };
            for (size_t i = 0; i < 3; ++i)
                T::SetText(T::ToggleLabel(toggles[i]), GameUtility::FormatNumber(T::LevelAmount(levels[i])));
            // With topUpOff set the labels are still filled, but the panel keeps its present
            // visibility.
            if (!NetworkEvents::GetInstance()->topUpOff)
                T::Show(topUpPanel.Get(), true);
        }
        else
            T::Show(topUpPanel.Get(), false);
    }
    else
    {
        const std::string address = ReplyText(data, T::TCL::CardRank6);
        // Only a web address is fetched: a server-given file or other address never is.
        if (IsFetchableAvatarAddress(address))
        {
            // The download can finish after the seat has been destroyed, so the callback holds a
            // reference and checks that the seat is alive and a texture came before applying it.
            ScriptRef<SeatView> target(seat);
            StartCoroutine(UIManager::DownloadTexture(address, [target](T::api::Texture2D* texture) {
                if (texture != nullptr && IsAlive(target.Get()))
                    UIManager::ApplyAvatarTexture(target->avatar.Get(), texture);
            }));
        }
        const double balance = data.GetNumber(T::TCL::CardRank8);
        // A player who sits again keeps one record, now at the new seat.
        PlayerInfo* player = tablebsteps::RegisteredPlayerNamed(name);
        player->Amount = balance;
        player->Text1 = address;
        // This number is how OnPlayerLeft finds the seat again, so it must match the view filled
        // above.
        player->Number = seatIndex;
        player->Amount2 = stack;
    }
    // Keeps one seat per name: if the player was shown elsewhere, that seat is reset. The full
    // storedName is compared, because the visible label may be shortened and two long names could
    // look alike.
    for (size_t i = 0; i < seats.size(); ++i)
    {
        if (int32_t(i) == seatIndex)
            continue;
        SeatView* other = T::Need(seats[i]);
        if (other->storedName != name)
            continue;
        other->ResetSeat();
        T::Show(other->sitButton.Get(), false);
    }
}

// Closes the top-up panel and ends the loading display whether or not the top-up succeeded; only
// error code 0 changes chips.
void TableControllerB::OnTopUpResult(const LegacyDataObject& data)
{
    namespace T = tablecontrollerbseating;
    T::api::Debug::LogWarning(ScriptStringNew(T::TCL::LogTopUpResult).Get());
    UIManager* manager = UIManager::GetInstance();
    manager->ClosePanel(T::kTopUpPanel, nullptr);
    const int32_t code = T::Truncated(data, T::TCL::KeyErrorCode);
    if (code != 0)
        T::api::Debug::LogWarning(ScriptStringNew((std::string(T::TCL::LogTopUpError) + std::to_string(code)).c_str()).Get());
    else
    {
        const int32_t seatIndex = T::Truncated(data, T::TCL::KeySeatNumber);
        const double stack = double(T::Truncated(data, T::TCL::KeyChips));
        LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
        if (seatIndex == local->Number)
        {
            // Only the increase is paid from the balance: going from 200 to 500 takes 300, and an
            // equal or smaller stack takes nothing. This must run before Amount2 is overwritten,
            // as the old stack is needed for the difference.
            if (stack > local->Amount2)
                local->Amount -= stack - local->Amount2;
            local->Amount2 = stack;
        }
        // The new total is shown on the named seat, whether it is the local player's or another's.
        T::SetText(T::Need(SeatAt(seats, seatIndex))->amountLabel.Get(), GameUtility::FormatNumber(stack));
    }
    manager->HideLoading(true);
}

// One message carries one part of the table: the board, the pots or a new hand. snapshotMode is
// set first, so it stays on even when the message has no kind.
void TableControllerB::OnTableSnapshot(const LegacyDataObject& data)
{
    namespace T = tablecontrollerbseating;
    snapshotMode = true;
    const std::string* kind = data.GetString(T::TCL::TextZeroAmount);
    if (kind == nullptr)
        return;
    if (*kind == T::TCL::CmdSnapshotBoard)
    {
        const LegacyDataObjectPtr board = data.GetObject(T::TCL::CardRank2);
        if (!board)
            return;
        GlobalSettings::boardStage = 3;
        // Cards lie in pairs of keys from 2 on: rank at 2 and suit at 3, then 4 and 5, and so on.
        // The key moves on only after a card is placed, so the first gap ends the board: with
        // three cards, slots 3 and 4 both find key 8 empty and are skipped.
        int32_t key = 2;
        for (int32_t slot = 0; slot < 5; ++slot)
        {
            if (board->Get(std::to_string(key)).IsNull())
                continue;
            const std::string rank = PlainNumberText(board->GetNumber(std::to_string(key)));
            const std::string suit = PlainNumberText(board->GetNumber(std::to_string(key + 1)));
            key += 2;
            PlaceBoardCard(slot, rank, suit);
        }
    }
    else if (*kind == T::TCL::CmdSnapshotPots)
    {
        const int32_t count = ReplyInteger(data, T::TCL::CardRank2);
        // Pots are handled from the last to the first, and pot n has its amount at key n + 3. With
        // a count of 2, pot 1 reads key 4 and then pot 0 reads key 3; a pot without a view is
        // passed over.
        for (int32_t pot = count - 1; pot >= 0; --pot)
        {
            const double amount = data.GetNumber(std::to_string(pot + 3));
            if (PotView* view = BindPotView(pot))
                StartPotCollect(view, amount);
        }
    }
    else if (*kind == T::TCL::CmdNewHand)
    {
        // The reset comes first so that it cannot undo the dealer button and hand number set
        // below.
        ResetTable();
        T::Show(dealerButton.Get(), true);
        const LegacyValue number = data.Get(T::TCL::CardRank4);
        // A hand number sent as text is shown unchanged and ends the handler here, without moving
        // the dealer button; a numeric one continues to the dealer's seat.
        if (number.Is<std::string>())
        {
            T::SetText(handNumberText.Get(), std::string(T::TCL::NumberPrefix) + number.As<std::string>());
            return;
        }
        T::SetText(handNumberText.Get(), std::string(T::TCL::NumberPrefix) + PlainNumberText(data.GetNumber(T::TCL::CardRank4)));
        const std::string dealer = ReplyText(data, T::TCL::CardRank2);
        // The dealer's seat has been read as text, so it is wrapped in a one-field object to let
        // ReplyInteger do the conversion.
        auto parsed = std::make_shared<LegacyDataObject>();
        parsed->Put(std::string(T::TCL::CardRank2), dealer);
        MoveDealerButton(ReplyInteger(*parsed, T::TCL::CardRank2));
    }
}

void TableControllerB::OnPlayerLeft(const LegacyDataObject& data)
{
    namespace T = tablecontrollerbseating;
    PlayerRegistry* registry = PlayerRegistry::GetInstance();
    PlayerInfo* player = registry->GetPlayer(ReplyText(data, T::TCL::CardRank4));
    if (player == nullptr)
        return;
    LocalPlayerInfo* local = registry->GetLocalPlayer();
    const bool isLocal = player->Name == local->Name;
    // A number of -1 means the player holds no seat, so there is no view to clear; the local
    // player may still have asked to leave the table.
    if (player->Number == -1)
    {
        if (isLocal)
            T::LeaveAfterStandUp(*this, &TableControllerB::LeaveToLobby);
        return;
    }
    const int32_t seatIndex = player->Number;
    SeatView* seat = T::Need(SeatAt(seats, seatIndex));
    // The label is the source of the chips given back, so it has to be read before the seat is
    // reset.
    const double chips = GameUtility::ParseNumber(T::TextOf(seat->amountLabel.Get()));
    // While a bet is still showing, the seat is kept and marked as folded instead of being reset.
    // Option1 is the flag SendFold sets, so a player who has already folded is not marked twice.
    if (!T::Need(seat->betLabel)->get_activeSelf())
        seat->ResetSeat();
    else if (!player->Option1)
        seat->ShowFolded();
    if (isLocal)
    {
        UIManager::GetInstance()->HideLoading(true);
        local->seated = false;
        local->Option2 = false;
        local->Number = -1;
        // Undoes the deduction made on sitting down: 800 in the balance and 200 on the seat give
        // 1000 again.
        if (chips > 0.0)
            local->Amount += chips;
        mySeat = -1;
        T::Show(topUpPanel.Get(), false);
        T::Show(T::Need(chargeText)->get_gameObject().Get(), false);
        T::Show(seatedControls.Get(), false);
        // Resets the seats that no other registered player holds, skipping empty, local and
        // flagged records. The seat just left is among those reset, even if its bet kept it in
        // place above.
        for (size_t i = 0; i < seats.size(); ++i)
        {
            bool held = false;
            for (const auto& [name, other] : registry->GetPlayers())
                if (other && other.get() != local && !other->GetFlag() && other->Number == int32_t(i))
                    held = true;
            if (!held)
                T::Need(seats[i])->ResetSeat();
        }
        for (T::ui::Toggle* toggle : { topUpToggle1.Get(), topUpToggle2.Get(), topUpToggle3.Get() })
        {
            T::Need(toggle)->set_isOn(false);
            T::ToggleLabel(toggle)->set_color(T::api::Color(115.0f / 255.0f, 101.0f / 255.0f, 173.0f / 255.0f, 1.0f));
        }
        T::Show(topUpPanel.Get(), false);
        // Comes after the local state and the controls are cleared, so the way to the lobby starts
        // with the player already unseated.
        T::LeaveAfterStandUp(*this, &TableControllerB::LeaveToLobby2);
    }
    else
    {
        // Runs after the seat's reset, so that a seated local player is not offered the freed
        // seat.
        if (local->seated)
            T::Show(seat->sitButton.Get(), false);
        // The registry may release the record here, so player must not be used afterwards.
        registry->RemovePlayer(player->Name);
    }
    const size_t players = registry->GetPlayers().size();
    // Counted after the removal. A local player who is not seated still has a record, hence the
    // higher limit: seated with one opponent makes 2 and play goes on, while standing with one
    // other player also makes 2 but schedules the reset.
    if (players < 2 || (!local->seated && players < 3))
        ScheduleDelayedReset();
}

// Two notices carry a follow-up that runs from the message's callback; any other text is itself
// used as the localization key of a plain message.
void TableControllerB::OnNotice(const LegacyDataObject& data)
{
    namespace T = tablecontrollerbseating;
    const std::string notice = ReplyText(data, T::TCL::CardRank2);
    UIManager* manager = UIManager::GetInstance();
    if (notice == T::TCL::CardRank2)
    {
        // The amount is put into the text now, while the toggles still hold the choice that the
        // callback clears.
        const std::string message = FormatComposite(Localization::Get(T::TCL::LocTopUpNotice), { PlainNumberText(T::SelectedTopUpAmount(*this)) });
        ScriptRef<TableControllerB> self(this);
        manager->ShowMessageWithCallback(message, [self] {
            // The table may be gone by the time the message is answered, so the callback checks
            // before touching it.
            if (IsAlive(self.Get()))
                self->ClearTopUpToggles();
            return true;
        });
    }
    else if (notice == T::TCL::LocActionNotice)
    {
        ScriptRef<TableControllerB> self(this);
        manager->ShowMessageWithCallback(Localization::Get(T::TCL::LocActionNotice), [self] {
            if (IsAlive(self.Get()))
                self->CloseBuyInPanel();
            return true;
        });
    }
    else
        manager->ShowMessage(Localization::Get(notice));
    manager->HideLoading(true);
}
} // namespace Game
