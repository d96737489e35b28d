// What the older-client rooms (3 and 4) do alike: the payload read, their listeners on the session's client, the
// reply's dispatch, the room chat over a seat, the one-line info text and the winner panel's
// show and fade. Main thread.
#pragma once

#include "Game/Network/GameErrors.h"
#include "Game/Network/PayloadReader.h"
#include "Game/Tables/Shared/SeatView.h"
#include "Game/UIFramework/Components/BubbleView.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "UI/Graphics/Text.h"

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class LegacyUser;

namespace Game::roomfamily
{
// The room's reply and room-chat handlers on the session's older client, added once however
// often the room starts and removed on Stop (a session-less scene adds none).
struct RoomListeners
{
    int32_t replyToken = 0;
    int32_t chatToken = 0;
    bool listening = false;

    void Start(std::function<void(const std::any&, const std::string&)> onReply,
               std::function<void(const std::string&, const std::shared_ptr<LegacyUser>&, int32_t)> onChat);
    void Stop();
    // The room's own OnExtensionResponse and OnRoomMessage, while the room lives.
    template<class Room>
    void StartFor(Room* room)
    {
        ScriptRef<Room> self(room);
        Start(
            [self](const std::any& data, const std::string& format) {
                if (OrvexEngine::Object::op_Implicit(self.Get()))
                    self->OnExtensionResponse(data, format);
            },
            [self](const std::string& text, const std::shared_ptr<LegacyUser>& sender, int32_t roomId) {
                if (OrvexEngine::Object::op_Implicit(self.Get()))
                    self->OnRoomMessage(text, sender, roomId);
            });
    }
};

// The seat view of the index: the index error outside the list, the null-reference error for
// an absent view.
SeatView& SeatAt(const std::vector<ScriptRef<SeatView>>& seats, int32_t seat);

// The sound settings as stored (credential slots 0 and 1): the players muted accordingly and the
// sound button's two icons shown for the effects' state.
void LoadSoundSettings(bool& effectsOn, bool& musicOn, OrvexEngine::GameObject* onIcon, OrvexEngine::GameObject* offIcon);

// The reply read into the payload class (registered by the caller); the null-reference error for
// data that is no JSON object.
template<class T>
ScriptRef<T> ReadPayload(const std::string& json)
{
    ScriptRef<ScriptObject> object = PayloadReader::FromJson(json, OrvexEngine::ScriptClassOf<T>());
    if (!object || !ScriptClassIsSubclassOf(object->m_Class, OrvexEngine::ScriptClassOf<T>(), false))
        RaiseNullReferenceError();
    return ScriptRef<T>(static_cast<T*>(object.Get()));
}

// The room chat: logged, then shown over the sender's seat (the local seated player's, and the
// registered player's); the seat look-up's failure is logged as one error line.
void ShowRoomMessage(const std::string& text, const std::shared_ptr<LegacyUser>& sender, int32_t roomId, const std::function<SeatView&(int32_t)>& seatAt);

// The same player shown on another seat (a seat taken again) is cleared there; its free-seat
// button stays hidden.
void ClearOtherSeatsOf(const std::vector<ScriptRef<SeatView>>& seats, int32_t seat, const std::string& name);
// After the local player stood up: every present seat that no other registered player holds is
// reset.
void ResetSeatsNobodyElseHolds(const std::vector<ScriptRef<SeatView>>& seats);
// The button of that name inside the dialog takes the selection (key navigation).
void SelectDialogButton(OrvexEngine::Component* dialog, const char* buttonName);

// The text with each line end replaced by the line break text.
std::string OnOneLine(std::string text, const std::string& lineBreak);

// What the family's last eight commands (leave the room, round number, pot total, round over,
// winner, notice, room closed, info text) change: the room's texts, its winner panel, its own
// seat and its round's end; the two notices' localisation keys.
struct ClosingParts
{
    OrvexEngine::UI::Text* roundText = nullptr;
    OrvexEngine::UI::Text* potText = nullptr;
    OrvexEngine::GameObject* winnerPanel = nullptr;
    BubbleView* infoBubble = nullptr;
    int32_t* ownSeat = nullptr;
    std::function<void()> startRoundOver;
    const char* noticeKey = "";
    const char* roomClosedKey = "";
    ScriptRef<OrvexEngine::MonoBehaviour> owner;
};
// A room's closing parts from its fields (roundText, potText, winnerPanel, infoBubble, ownSeat and
// StartRoundOver, as rooms 3 and 4 name them).
template<class Room>
ClosingParts ClosingPartsOf(Room* room, const char* noticeKey, const char* roomClosedKey)
{
    ClosingParts parts;
    parts.roundText = room->roundText.Get();
    parts.potText = room->potText.Get();
    parts.winnerPanel = room->winnerPanel.Get();
    parts.infoBubble = room->infoBubble.Get();
    parts.ownSeat = &room->ownSeat;
    parts.startRoundOver = [room] { room->StartRoundOver(); };
    parts.noticeKey = noticeKey;
    parts.roomClosedKey = roomClosedKey;
    parts.owner = ScriptRef<OrvexEngine::MonoBehaviour>(room);
    return parts;
}
// One of those commands run on the room's parts, with its payload read into room 3's classes;
// false for any other command. A missing part a command uses is the null-reference error.
bool HandleClosingCommand(const std::string& command, const std::string& json, const ClosingParts& parts);

// The winner panel shows the first named winner with a non-zero amount ("name", separator,
// amount) in its named child's text and fades after the delay while the owner lives (the room
// steps' banner and fade); false when nobody won.
bool ShowWinner(OrvexEngine::GameObject* panel, const char* childName, const char* separator, const ScriptRef<ScriptArray>& names,
                const ScriptRef<ScriptArray>& amounts, float delay, float time, ScriptRef<OrvexEngine::MonoBehaviour> owner);
} // namespace Game::roomfamily
