// The steps table B's handlers share: a scene reference that must be there (a missing one is
// the null-reference failure, which ends the reply at that step), and the texts and objects shown
// through such references. Main thread.
#pragma once

#include "Game/Network/GameErrors.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "ScriptApi/Core/GameObject.h"
#include "ServerClient/Legacy/LegacyDataObject.h"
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

// A reply value as text: a text unchanged, a number in its default text form; a missing one is
// the null-reference failure.
std::string ValueText(const LegacyDataObject& data, const std::string& key);

// The session's table reference every request carries (the server token under KeyTableRef).
LegacyTable TableRef();
// An extension message in the table's data-object format to the session's active room.
void Send(const std::string& extension, const char* command, const LegacyTable& params);
} // namespace Game::tablebsteps
