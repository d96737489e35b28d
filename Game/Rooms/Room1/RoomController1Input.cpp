// Room controller 1's player input: taking a seat, the six actions, chat, the sound switch, the
// menu and the name-routed buttons, each sent over the client UseNewerClient selects.
#include "Game/Rooms/Room1/RoomController1Literals.h"
#include "Game/Rooms/Room1/RoomController1Parts.h"
#include "Game/Rooms/Shared/RoomSteps.h"

#include "Game/Literals/TablesLiterals.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Services/CredentialStore.h"
#include "Game/Services/LoginFlow.h"
#include "Game/Services/SessionManager.h"
#include "Game/Rooms/Room5/RoomController5.h"
#include "Game/UIFramework/Core/UIPanel.h"
#include "ScriptApi/Core/Logging.h"
#include "ServerClient/Data/TypedObject.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ServerClient/Legacy/LegacyServerClient.h"

namespace Game
{
namespace room1input
{
namespace C = roomcontroller1;
namespace R1 = Room1Literals;
namespace K = Room1Literals::Keys;

using roomsteps::kDesktopPlatform;
using roomsteps::OnDesktop;

// The newer client's requests of the room: a server seat number (and the sit's buy-in), or the
// chat text.
struct SeatRequest : RequestMessage
{
    // The seat is the server's number, not a layout index, so callers convert with ToServerSeat
    // before they build the request.
    SeatRequest(int32_t kind, int32_t serverSeat) : RequestMessage(kind), seat(serverSeat) {}
    int32_t seat;

protected:
    void WriteParameters(TypedObject& data) override { data.PutInt(K::kSeat, seat); }
};
struct SitDownRequest : SeatRequest
{
    // The kind is fixed here to kSitDown (0), so the caller gives only the seat and the buy-in.
    SitDownRequest(int32_t serverSeat, double amount) : SeatRequest(R1::RequestKinds::kSitDown, serverSeat), buyIn(amount) {}
    double buyIn;

protected:
    void WriteParameters(TypedObject& data) override
    {
        // The base call writes the seat; without it the payload would carry the buy-in alone.
        SeatRequest::WriteParameters(data);
        data.PutDouble(K::kBuyIn, buyIn);
    }
};
struct RoomChatRequest : RequestMessage
{
    // The text is taken by value and moved in, so the request owns its copy and does not depend on
    // the input field that SendChat clears afterwards.
    explicit RoomChatRequest(std::string chat) : RequestMessage(R1::RequestKinds::kChat), text(std::move(chat)) {}
    std::string text;

protected:
    void WriteParameters(TypedObject& data) override { data.PutText(K::kChatText, text); }
};

// The request kinds' names on the wire (a kind the room does not send goes as its number).
std::string KindName(int32_t kind)
{
    // Both tests come before the name is used: kind 1 gives "R1ActionB", kind 2 has a null entry
    // and gives "2", and kind 10 lies past the table and gives "10". Building a string from the
    // null entry would be undefined.
    const auto& names = R1::RequestKinds::kNames;
    if (kind >= 0 && kind < int32_t(std::size(names)) && names[kind] != nullptr)
        return names[kind];
    return std::to_string(kind);
}

// The command name is derived from the request's own kind, so the two cannot disagree. A login
// flow must exist; its absence is raised as an error, not passed over.
void SendNewer(RequestMessage& request)
{
    LoginFlow* flow = LoginFlow::FindInstance();
    if (flow == nullptr)
        RaiseNullReferenceError();
    flow->SendNamedCommand(KindName(request.Kind), request);
}

using roomsteps::ClearField;
using roomsteps::FieldText;
using roomsteps::Focus;
} // namespace room1input

// Seat numbers count from 1 and seat views from 0, so seat 4 is view 3. The older client is sent
// the number as it is, the newer one the result of ToServerSeat.
void RoomController1::RequestSeat(int32_t number)
{
    namespace C = roomcontroller1;
    namespace I = room1input;
    C::LogPlain(std::to_string(number - 1));
    C::PlaySound(Room1Literals::kClickSound);
    SeatView& seat = SeatAtIndex(number - 1);
    // A seat can be asked for only while its sit button is shown and its occupied marker is
    // hidden. The click sound has played by then, so a refused press is still heard.
    if (!C::Need(seat.sitButton)->get_activeSelf() || C::Need(seat.occupiedMarker)->get_activeSelf())
        return;
    if (UseNewerClient)
    {
        // The local player's amount stands as the buy-in only for the dealer's seat. For other
        // seats it is replaced by SecondLow, which ApplyRoomSnapshot fills from the snapshot's
        // buy-in.
        double buyIn = C::Local()->GetAmount();
        if (number - 1 != DealerSeat)
        {
            const std::shared_ptr<RoomSettings> settings = NetworkEvents::GetInstance()->Settings;
            if (!settings)
                RaiseNullReferenceError();
            buyIn = settings->SecondLow;
        }
        I::SitDownRequest request(ToServerSeat(number), buyIn);
        I::SendNewer(request);
    }
    else
    {
        LegacyTable parameters;
        parameters.emplace_back(LegacyKey(std::string(Room1Literals::Requests::kKeyName)), LegacyValue(C::Local()->GetName()));
        parameters.emplace_back(LegacyKey(std::string(Room1Literals::Requests::kKeySeatNumber)), LegacyValue(int32_t(number)));
        roomsteps::SendExtension(Room1Literals::Requests::kSitDown, parameters);
    }
    C::Ui().ShowLoading(false, true);
}

// The command text serves the older client and the kind the newer one, so both must name the same
// action. The badge is a pointer to a SeatView member, which picks the animator to play on the
// local seat; null means no badge.
void RoomController1::SendAction(const char* command, int32_t kind, bool overlay, ScriptRef<OrvexEngine::Animator> SeatView::*badge)
{
    namespace C = roomcontroller1;
    namespace I = room1input;
    // localSeat counts from 0, with -1 for no seat, and is used as an index below. Index 2 goes to
    // the older server as seat 3 and to the newer one as ToServerSeat(3).
    if (!C::LocalSeated() || localSeat == -1)
        return;
    if (overlay)
        C::Ui().ShowLoading(false, true);
    if (UseNewerClient)
    {
        if (badge != nullptr)
            ShowBadge(SeatAtIndex(localSeat).*badge);
        I::SeatRequest request(kind, ToServerSeat(localSeat + 1));
        I::SendNewer(request);
    }
    else
    {
        LegacyTable parameters;
        parameters.emplace_back(LegacyKey(std::string(GameLiterals::TableExits::kKeySeat)), LegacyValue(int32_t(localSeat + 1)));
        roomsteps::SendExtension(command, parameters);
    }
    C::PlaySound(Room1Literals::kClickSound);
}

// The older command is picked by its place in kCommands, so reordering that table would change
// what A, B and double down send.
void RoomController1::SendActionA() { SendAction(Room1Literals::kCommands[14], Room1Literals::RequestKinds::kActionA, true, &SeatView::badgeA); }
void RoomController1::SendActionB() { SendAction(Room1Literals::kCommands[17], Room1Literals::RequestKinds::kActionB, true, &SeatView::badgeB); }
// C is the one action sent without the loading overlay.
void RoomController1::SendActionC() { SendAction(Room1Literals::Requests::kActionC, Room1Literals::RequestKinds::kActionC, false, &SeatView::badgeC); }
void RoomController1::SendActionD() { SendAction(Room1Literals::Requests::kActionD, Room1Literals::RequestKinds::kActionD, true, nullptr); }
void RoomController1::SendActionE() { SendAction(Room1Literals::Requests::kActionE, Room1Literals::RequestKinds::kActionE, true, nullptr); }
void RoomController1::SendDoubleDown() { SendAction(Room1Literals::kCommands[19], Room1Literals::RequestKinds::kDoubleDown, true, nullptr); }

void RoomController1::ToggleMenu() { roomsteps::ToggleMenu(menuOpen, menuAnimator.Get()); }

void RoomController1::SendChat()
{
    namespace I = room1input;
    // An empty field or the desktop platform ends the call with the field untouched; the desktop
    // has its own field, read by SendChatAlt.
    const std::string text = I::FieldText(chatInput.Get());
    if (text.empty() || RunningPlatform() == I::kDesktopPlatform)
        return;
    if (UseNewerClient)
    {
        I::RoomChatRequest request(text);
        I::SendNewer(request);
    }
    else
        roomsteps::SendRoomChat(text);
    I::ClearField(chatInput.Get());
}

void RoomController1::SendChatAlt()
{
    namespace I = room1input;
    if (!I::OnDesktop())
        return;
    const std::string text = I::FieldText(chatInputAlt.Get());
    if (text.empty())
        return;
    roomsteps::SendRoomChat(text);
    // The field is cleared and then focused again, so the player can type the next line without
    // selecting it.
    I::ClearField(chatInputAlt.Get());
    I::Focus(chatInputAlt.Get());
}

void RoomController1::ToggleChatInputAlt()
{
    namespace C = roomcontroller1;
    namespace I = room1input;
    if (!I::OnDesktop())
        return;
    OrvexEngine::UI::InputField* field = C::Need(chatInputAlt);
    if (field->get_gameObject()->get_activeSelf())
    {
        // Closing the field drops an unsent draft, so it opens empty the next time.
        I::ClearField(field);
        field->get_gameObject()->SetActive(false);
        return;
    }
    // The field is made active before it is given the focus.
    field->get_gameObject()->SetActive(true);
    I::Focus(field);
}

void RoomController1::SendChatText(const std::string& text)
{
    if (!text.empty() && RunningPlatform() != room1input::kDesktopPlatform)
        roomsteps::SendRoomChat(text);
}

void RoomController1::ToggleSound()
{
    namespace C = roomcontroller1;
    // One flag drives both effects and music. Turning it off shows the off icon, mutes both
    // channels and saves "False" in both preference slots.
    effectsOn = !effectsOn;
    C::Show(effectsOnIcon.Get(), effectsOn);
    C::Show(effectsOffIcon.Get(), !effectsOn);
    SoundController& sound = C::Service<SoundController>();
    sound.SetEffectsMuted(!effectsOn);
    sound.SetMusicMuted(!effectsOn);
    const std::string value = effectsOn ? "True" : "False";
    CredentialStore* store = CredentialStore::GetInstance();
    store->SaveValue(PreferenceSlot::EffectsOn, value);
    store->SaveValue(PreferenceSlot::MusicOn, value);
}

void RoomController1::OnButtonClicked()
{
    const std::optional<std::string> name = SelectedControlName();
    if (!name)
        return;
    roomcontroller1::LogPlain(*name);
    // RunNamedButton gets the two room-specific steps as callbacks, so the shared routing needs no
    // knowledge of this controller.
    roomsteps::RunNamedButton(*name, roomDialog.Get(), [this] { ToggleSound(); }, [this](int32_t number) { RequestSeat(number); });
}
} // namespace Game
