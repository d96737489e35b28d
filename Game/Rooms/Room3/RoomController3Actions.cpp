// Room controller 3's table restore (the seats, cards and texts of a round under way when the
// room opens) and the player's actions: the seat, the two turn actions, chat, the menu, the sound
// button, the name-routed buttons and keys, and the seat refreshes.
#include "Game/Rooms/Room1/RoomController1Parts.h"
#include "Game/Rooms/Room3/RoomController3.h"
#include "Game/Rooms/Room3/RoomController3Literals.h"
#include "Game/Rooms/Shared/RoomSteps.h"

#include "Game/Helpers/GameUtility.h"
#include "Game/Literals/SharedLiterals.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Shared/ResourceUtil.h"
#include "Game/Services/CredentialStore.h"
#include "Game/Services/Localization.h"
#include "Game/Services/SessionManager.h"
#include "Game/Tables/Effects/DealSteps.h"
#include "Game/Rooms/Room5/RoomController5.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Game/UIFramework/Core/UIPanel.h"
#include "ScriptApi/Input/Input.h"

#include <limits>

namespace Game
{
namespace room3actions
{
namespace C = roomcontroller1;
namespace R3 = Room3Literals;

constexpr int32_t kKeyReturn = 13;

// A seat of the list when it is there: the seat-button names and the registry's numbers are
// not the server's, so a number past the room's seats is nothing, not an error.
SeatView* PresentSeat(const std::vector<ScriptRef<SeatView>>& seats, int32_t index)
{
    if (index < 0 || size_t(index) >= seats.size())
        return nullptr;
    SeatView* seat = seats[size_t(index)].Get();
    return IsAlive(seat) ? seat : nullptr;
}

LegacyTable SeatParameters(const char* key, int32_t seatIndex)
{
    LegacyTable parameters;
    parameters.emplace_back(LegacyKey(std::string(key)), LegacyValue(int32_t(seatIndex + 1)));
    return parameters;
}

std::string LimitText(const char* key, double limit)
{
    return roomsteps::ThousandsLimitText(Localization::Get(key), limit);
}
} // namespace room3actions

// ---- The table restore -----------------------------------------------------------------------

void RoomController3::RestoreTable()
{
    namespace C = roomcontroller1;
    namespace A = room3actions;
    namespace R3 = Room3Literals;
    const std::shared_ptr<RoomSettings> settings = NetworkEvents::GetInstance()->Settings;
    if (settings)
    {
        const std::vector<std::string>& history = GlobalSettings::infoPairs;
        const size_t half = history.size() / 2;
        for (size_t i = 0; i < half; ++i)
        {
            C::SetText(historyFirstText.Get(), C::LabelText(historyFirstText.Get()) + history[i] + R3::kHistoryLineEnd);
            C::SetText(historySecondText.Get(), C::LabelText(historySecondText.Get()) + history[i + half] + R3::kHistoryLineEnd);
        }
        C::SetText(minBetText.Get(), A::LimitText(R3::kMinBetKey, settings->FirstLow));
        C::SetText(maxBetText.Get(), A::LimitText(R3::kMaxBetKey, settings->FirstHigh));
    }
    for (auto& [name, entry] : PlayerRegistry::GetInstance()->GetPlayers())
    {
        PlayerInfo* player = entry.get();
        if (player == nullptr)
            continue;
        if (player->GetFlag())
        {
            player->SetNumber(-1); // the local player enters standing
            continue;
        }
        const int32_t i = player->GetNumber();
        SeatView* seat = A::PresentSeat(seats, i);
        if (seat == nullptr)
            continue;
        C::SetText(seat->nameLabel.Get(), GameUtility::TruncateText(player->GetName(), 8));
        C::SetText(seat->amountLabel.Get(), GameUtility::FormatNumber(player->GetAmount2()));
        C::Show(seat->occupiedMarker.Get(), true);
        C::Show(seat->sitButton.Get(), false);
        seat->storedName = player->GetName();
        if (!settings || !roomsteps::PlaceSeatCards(settings->SeatCards, i, [this, i](int32_t code) { return PlaceCard(code, i, true); }))
            continue;
        // The seat plays the round under way, whose bets were placed before the player came: the
        // restore tells no stake, and no bet reply comes for it any more. Its stake is unknown
        // until a bet reply tells it, so that its payout shows no gain rather than the stake and
        // the win as "won".
        if (mainStakes.size() <= size_t(i))
            mainStakes.resize(size_t(i) + 1, 0.0);
        mainStakes[size_t(i)] = std::numeric_limits<double>::quiet_NaN();
        // The animators are the seat's decoration (a layout may have none); the marker counts
        // either way.
        const bool bust = size_t(i) < settings->ResultTexts.size() && settings->ResultTexts[size_t(i)] == R3::kSeatBustMarker;
        if (bust && IsAlive(seat->bustAnimator.Get()))
            seat->bustAnimator->get_gameObject()->SetActive(true);
        if (settings->Finished && roomsteps::OutscoresDealer(settings->HandValueTexts, DealerSeat, i) && !bust)
        {
            ShowPayout(*seat, std::string());
        }
    }
    LocalPlayerInfo* local = C::Local();
    // The pot shows nothing until the table tells its first total: the figure kept from before
    // the room opened is the lobby's jackpot, which read as this table's pot before any deal.
    C::SetText(potText.Get(), std::string());
    if (IsAlive(potPlate.Get()))
        potPlate->SetActive(false);
    C::SetText(roomInfoText.Get(), NetworkEvents::GetInstance()->RoomCaption);
    C::SetText(balanceText.Get(), GameUtility::FormatNumber(local->GetAmount()));
    C::SetText(playerNameText.Get(), local->GetName());
    RequestInfoText();
}

bool RoomController3::PlaceCard(int32_t cardCode, int32_t seatIndex, bool show)
{
    namespace C = roomcontroller1;
    namespace R3 = Room3Literals;
    const bool hidden = cardCode == R3::kNoCard && seatIndex == DealerSeat;
    const std::string name = hidden ? std::string(GameLiterals::DealEffects::ChildHiddenCardFace) : dealsteps::DealtFaceName(cardCode);
    OrvexEngine::GameObject* face = dealsteps::FindFace(C::Need(cardFaces), name);
    if (face == nullptr)
        return false;
    OrvexEngine::Transform* row = C::Need(SeatAtIndex(seatIndex).cardRowA)->get_transform().Get();
    ScriptRef<OrvexEngine::GameObject> card = ResourceUtil::InstantiateUnder(row, C::Need(cardPrefab));
    const int32_t n = row->get_childCount();
    dealsteps::Rename(C::Need(card), (std::string(R3::kCardObjectPrefix) + std::to_string(n)).c_str());
    ScriptRef<OrvexEngine::Transform> at = card->get_transform();
    OrvexEngine::Vector3 position = at->get_localPosition();
    position.x += 40.0f * float(n) - 80.0f;
    at->set_localPosition(position);
    dealsteps::TakeFace(card.Get(), face);
    card->SetActive(show);
    return !hidden;
}

void RoomController3::RequestInfoText() { roomsteps::SendExtension(RoomLiterals::kRoomCmdInfoText, LegacyTable()); }

// The rooms count ranks alike (code mod 13).
bool RoomController3::HasPairRank(const std::vector<int32_t>& cardCodes) { return RoomController1::HasPair(cardCodes); }

// ---- The player's requests -------------------------------------------------------------------

void RoomController3::SitDown(int32_t seatIndex)
{
    namespace C = roomcontroller1;
    namespace L = RoomLiterals;
    C::PlaySound(Room3Literals::kClickSound);
    SeatView* seat = room3actions::PresentSeat(seats, seatIndex);
    if (seat == nullptr || !C::Need(seat->sitButton)->get_activeSelf() || C::Need(seat->occupiedMarker)->get_activeSelf())
        return;
    LegacyTable parameters;
    parameters.emplace_back(LegacyKey(std::string(L::kParamPlayerName)), LegacyValue(C::Local()->GetName()));
    parameters.emplace_back(LegacyKey(std::string(L::kParamSeatNumber)), LegacyValue(int32_t(seatIndex + 1)));
    C::Ui().ShowLoading(false, true);
    roomsteps::SendExtension(L::kRoomActSitDown, parameters);
}

void RoomController3::LeaveSeat()
{
    namespace C = roomcontroller1;
    namespace L = RoomLiterals;
    LocalPlayerInfo* local = C::Local();
    if (!local->seated || local->GetNumber() == -1)
        return;
    LegacyTable parameters = room3actions::SeatParameters(L::kParamActingSeat, local->GetNumber());
    parameters.emplace_back(LegacyKey(std::string(L::kParamSessionProperty)),
                            LegacyValue(C::Service<SessionManager>().GetSetting(Room3Literals::kSessionSetting)));
    roomsteps::SendExtension(L::kRoomActLeaveSeat, parameters);
}

void RoomController3::SendTurnAction()
{
    namespace C = roomcontroller1;
    if (!C::LocalSeated() || ownSeat == -1)
        return;
    C::Ui().ShowLoading(false, true);
    roomsteps::SendExtension(RoomLiterals::kRoomActTurnAction, room3actions::SeatParameters(RoomLiterals::kParamActingSeat, ownSeat));
    C::PlaySound(Room3Literals::kClickSound);
}

void RoomController3::SendEndTurn()
{
    namespace C = roomcontroller1;
    if (!C::LocalSeated() || ownSeat == -1)
        return;
    C::Ui().ShowLoading(false, true);
    roomsteps::SendExtension(RoomLiterals::kRoomCmdTurnAfterAction, room3actions::SeatParameters(RoomLiterals::kParamActingSeat, ownSeat));
    C::PlaySound(Room3Literals::kClickSound);
}

// ---- Chat, menu, sound -----------------------------------------------------------------------

void RoomController3::SendChatFromInput()
{
    namespace S = roomsteps;
    if (!S::OnDesktop())
        return;
    const std::string text = S::FieldText(chatInput.Get());
    if (text.empty())
        return;
    S::SendRoomChat(text);
    S::ClearField(chatInput.Get());
    S::Focus(chatInput.Get());
}

void RoomController3::SendQuickChat()
{
    namespace S = roomsteps;
    const std::string text = S::FieldText(quickChatInput.Get());
    if (text.empty() || RunningPlatform() == S::kDesktopPlatform)
        return;
    S::SendRoomChat(text);
    S::ClearField(quickChatInput.Get());
}

void RoomController3::SendChatText(const std::string& text)
{
    if (!text.empty() && RunningPlatform() != roomsteps::kDesktopPlatform)
        roomsteps::SendRoomChat(text);
}

void RoomController3::ToggleChatInput()
{
    namespace S = roomsteps;
    if (!S::OnDesktop())
        return;
    OrvexEngine::UI::InputField* field = roomcontroller1::Need(chatInput);
    if (field->get_gameObject()->get_activeSelf())
    {
        S::ClearField(field);
        field->get_gameObject()->SetActive(false);
        return;
    }
    field->get_gameObject()->SetActive(true);
    S::Focus(field);
}

void RoomController3::ToggleMenu() { roomsteps::ToggleMenu(menuOpen, menuAnimator.Get()); }

void RoomController3::ToggleSound()
{
    namespace C = roomcontroller1;
    effectsOn = !effectsOn;
    C::Show(soundOnIcon.Get(), effectsOn);
    C::Show(soundOffIcon.Get(), !effectsOn);
    C::Service<SoundController>().SetEffectsMuted(!effectsOn);
    CredentialStore::GetInstance()->SaveValue(PreferenceSlot::EffectsOn, effectsOn ? "True" : "False");
}

// ---- Buttons and keys ------------------------------------------------------------------------

void RoomController3::RunSelectedButton()
{
    const std::optional<std::string> name = SelectedControlName();
    if (!name)
        return;
    roomcontroller1::LogPlain(*name);
    roomsteps::RunNamedButton(*name, roomDialog.Get(), [this] { ToggleSound(); }, [this](int32_t seatIndex) { SitDown(seatIndex); });
}

void RoomController3::Update()
{
    // The keys are read only where they count: while the chat field is selected, and on a
    // key-driven device.
    if (IsAlive(chatInput.Get()))
        if (const std::optional<std::string> name = SelectedControlName();
            name && *name == roomcontroller1::TextOf(chatInput->get_gameObject()->get_name()) && OrvexEngine::Input::GetKeyDown(room3actions::kKeyReturn))
            SendChatFromInput();
    // A key-driven device confirms the selected button with any key that does not move the
    // selection.
    if (GlobalSettings::inputFlag && OtherKeyWentDown())
        RunSelectedButton();
}

// ---- Seat refreshes --------------------------------------------------------------------------

void RoomController3::UpdateSeatBets(int32_t seatIndex, double mainAmount, double seatAmount)
{
    SeatView& seat = SeatAtIndex(seatIndex);
    // The seat's stake is the refreshed bet at once, though its stack still counts its way there.
    if (mainStakes.size() <= size_t(seatIndex))
        mainStakes.resize(size_t(seatIndex) + 1, 0.0);
    mainStakes[size_t(seatIndex)] = mainAmount;
    roomsteps::UpdateSeatStakes(seat, seatIndex, mainAmount, seatAmount, [&seat] { ResourceUtil::DestroyChildren(roomcontroller1::Need(seat.chipStack)); });
}

void RoomController3::RefreshSeatNames()
{
    roomsteps::RefreshSeatNames([this](int32_t seatIndex) -> SeatView& { return SeatAtIndex(seatIndex); });
}
} // namespace Game
