// RoomCreationForm, the lobby's form for a room of one's own: one value in each of four option
// rows, a free entry and the room's password; Create asks the web service for the room and
// enters it: directly with the table-join command when it lives on the session's server, else
// through the server switch. The form's coroutines stop with its object. Main thread.
#pragma once

#include "Game/Home/RoomCreationAnswer.h"
#include "Game/Home/ServerSwitch.h"
#include "Platform/ScriptRuntime/ScriptEnumerator.h"
#include "ScriptApi/Core/MonoBehaviour.h"

#include <memory>
#include <string>

namespace OrvexEngine
{
struct GameObject;
struct Component;
namespace UI
{
struct Text;
}
} // namespace OrvexEngine

namespace Game
{
struct RoomCreationForm : OrvexEngine::MonoBehaviour
{
    ScriptRef<ScriptString> option1;
    ScriptRef<ScriptString> option2;
    ScriptRef<ScriptString> option3;
    ScriptRef<ScriptString> option4;
    ScriptRef<OrvexEngine::GameObject> option4ObjectA;
    ScriptRef<OrvexEngine::Component> option4ObjectB;
    ScriptRef<OrvexEngine::UI::Text> entryText;
    ScriptRef<OrvexEngine::UI::Text> passwordText;

    void Construct(); // the row defaults
    void SelectOption1(ScriptString* value);
    void SelectOption2(ScriptString* value);
    void SelectOption3(ScriptString* value);
    void SelectOption4(ScriptString* value);
    // The alternative row-4 value shows object B and hides A; the default shows A and hides B;
    // anything else (none included) does nothing.
    void ApplyOption4(ScriptString* value);
    void Create();

    // The create address: the session's web address, the six address parts around the entry,
    // option 3, option 1, the password, option 2 and the session's web text; the two typed texts
    // escaped as UTF-8.
    std::string CreateAddress();
    ScriptCoroutine CreateRoom();
    // The answer of a finished create request: the room settings, then the entry. An answer that
    // does not parse changes nothing.
    void OnCreateAnswer(const std::string& text);
    void StartServerSwitch(const RoomCreationAnswer& answer);
    void OnDisable();

private:
    std::shared_ptr<ServerSwitchState> m_Switch;
};

void RegisterRoomCreationFormClass();
} // namespace Game
