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
struct Sprite;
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
    // The four button rows: each button is named after its value, with an Image and a Text on its
    // first child. Rows 1 to 3 start with a child that is no button; row 1 has five buttons.
    ScriptRef<OrvexEngine::GameObject> optionRow1;
    ScriptRef<OrvexEngine::GameObject> optionRow2;
    ScriptRef<OrvexEngine::GameObject> optionRow3;
    ScriptRef<OrvexEngine::GameObject> optionRow4;
    ScriptRef<OrvexEngine::GameObject> option4ObjectA;
    ScriptRef<OrvexEngine::Component> option4ObjectB;
    // The looks of rows 1 to 3 (pair 1) and of row 4 (pair 2).
    ScriptRef<OrvexEngine::Sprite> normalSprite1;
    ScriptRef<OrvexEngine::Sprite> selectedSprite1;
    ScriptRef<OrvexEngine::Sprite> normalSprite2;
    ScriptRef<OrvexEngine::Sprite> selectedSprite2;
    ScriptRef<OrvexEngine::UI::Text> entryText;
    ScriptRef<OrvexEngine::UI::Text> passwordText;

    void Construct(); // the row defaults
    // Each highlights the value in its row (the value already chosen changes nothing); row 4 then
    // applies it.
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
    void SelectInRow(int32_t row, ScriptRef<ScriptString>& option, ScriptString* value);
    std::shared_ptr<ServerSwitchState> m_Switch;
};

void RegisterRoomCreationFormClass();
} // namespace Game
