// The rooms' older-client reply entry: a JSON extension reply's data as its command and its JSON
// text (another format is ignored; data that is no JSON object is the invalid-cast failure), and
// a payload read into its class (missing or of another class: the null-reference failure). A
// failure of the handler is logged once and ends that reply. Main thread.
#pragma once

#include "Game/Network/GameErrors.h"
#include "Game/Network/PayloadReader.h"
#include "Game/Services/SessionManager.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ServerClient/Legacy/LegacyServerClient.h"

#include <any>
#include <functional>
#include <string>

namespace Game
{
void DispatchJsonReply(const std::any& data, const std::string& format, const std::function<void(const std::string& command, const std::string& json)>& handle);

// A room's two older-client handlers (its extension replies and its room chat), added once
// however often the scene starts the room: the tokens stay until StopListening removes them.
struct OlderClientListeners
{
    int32_t replyToken = 0;
    int32_t chatToken = 0;
    bool listening = false;

    template<class Room>
    void Listen(Room* room)
    {
        if (listening || !SessionManager::HasInstance())
            return;
        ScriptRef<Room> self(room);
        LegacyEventHandlers& handlers = SessionManager::GetInstance()->GetClient().Handlers();
        replyToken = handlers.ExtensionResponse().Add([self](const std::any& data, const std::string& format) {
            if (IsAlive(self.Get()))
                self->OnExtensionResponse(data, format);
        });
        chatToken = handlers.RoomMessage().Add([self](const std::string& text, const LegacyUserPtr& sender, int32_t roomId) {
            if (IsAlive(self.Get()))
                self->OnRoomMessage(text, sender, roomId);
        });
        listening = true;
    }
    void StopListening()
    {
        if (listening && SessionManager::HasInstance())
        {
            LegacyEventHandlers& handlers = SessionManager::GetInstance()->GetClient().Handlers();
            handlers.ExtensionResponse().Remove(replyToken);
            handlers.RoomMessage().Remove(chatToken);
        }
        listening = false;
    }
};

template<class T>
ScriptRef<T> ReadPayloadOf(const std::string& json)
{
    ScriptRef<ScriptObject> object = PayloadReader::FromJson(json, OrvexEngine::ScriptClassOf<T>());
    if (!object || !ScriptClassIsSubclassOf(object->m_Class, OrvexEngine::ScriptClassOf<T>(), false))
        RaiseNullReferenceError();
    return ScriptRef<T>(static_cast<T*>(object.Get()));
}
} // namespace Game
