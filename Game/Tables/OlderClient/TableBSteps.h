// The steps table B's handlers share: a scene reference that must be there (a missing one is
// the null-reference failure, which ends the reply at that step), and the texts and objects shown
// through such references. Main thread.
#pragma once

#include "Game/Network/GameErrors.h"
#include "Game/Services/SessionManager.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "ScriptApi/Core/GameObject.h"
#include "ServerClient/Legacy/LegacyDataObject.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "UI/Graphics/Text.h"

#include <functional>
#include <string>

namespace Game::tablebsteps
{
// One reply or room message of a table: a failure ends it with one error line (the script
// runtime's report of an uncaught failure in a listener); what it changed before stays.
void RunLoggingFailure(const std::function<void()>& run);

template<class T>
T* Need(T* object)
{
    if (!IsAlive(object))
        RaiseNullReferenceError();
    return object;
}

template<class T>
T* Need(const ScriptRef<T>& ref)
{
    return Need(ref.Get());
}

inline void SetText(OrvexEngine::UI::Text* text, const std::string& value) { Need(text)->set_text(ScriptStringNew(value.c_str()).Get()); }

inline std::string TextOf(OrvexEngine::UI::Text* text)
{
    ScriptRef<ScriptString> value = Need(text)->get_text();
    return value ? ScriptStringToUtf8(value.Get()) : std::string();
}

inline void Show(OrvexEngine::GameObject* object, bool shown) { Need(object)->SetActive(shown); }

// The table's extension-reply and room-message listeners on the session's older client, each
// reply or message run inside RunLoggingFailure; the tokens are kept for the removal.
template<class Table, void (Table::*OnMessage)(const std::string&, const LegacyUserPtr&, int32_t)>
void AddTableListeners(Table* table, int32_t& replyToken, int32_t& messageToken)
{
    LegacyEventHandlers& handlers = SessionManager::GetInstance()->GetClient().Handlers();
    ScriptRef<Table> self(table);
    replyToken = handlers.ExtensionResponse().Add([self](const std::any& data, const std::string& format) {
        if (IsAlive(self.Get()))
            RunLoggingFailure([&] { self->OnExtensionResponse(data, format); });
    });
    messageToken = handlers.RoomMessage().Add([self](const std::string& message, const LegacyUserPtr& sender, int32_t roomId) {
        if (IsAlive(self.Get()))
            RunLoggingFailure([&] { (self.Get()->*OnMessage)(message, sender, roomId); });
    });
}
// Removes both (nothing once the session is gone).
void RemoveTableListeners(int32_t replyToken, int32_t messageToken);
// Outside remote-control mode: the event system's input module stops forcing itself active and
// no selectable control under the owner moves the focus by keys (a missing event system object
// is the null-reference failure).
void KeepKeysOffNavigation(OrvexEngine::Component* owner);
// Whether an input field's edit that ends now ended with the submit key (Return or the keypad's
// Enter went down this frame), not with a loss of focus or a cancel.
bool EditEndedBySubmit();
// The registered player of that name, made and registered when there is none (a player who sits
// again keeps one record).
struct PlayerInfo* RegisteredPlayerNamed(const std::string& name);

// A reply value as text: a text unchanged, a number in its default text form; a missing one is
// the null-reference failure.
std::string ValueText(const LegacyDataObject& data, const std::string& key);

// The session's table reference every request carries (the server token under KeyTableRef).
LegacyTable TableRef();
// An extension message in the table's data-object format to the session's active room.
void Send(const std::string& extension, const char* command, const LegacyTable& params);
} // namespace Game::tablebsteps
