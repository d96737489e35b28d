// The card tables' ways out: stand up (give the seat back, stay in the room) or leave (stand up
// when seated, then leave the room), over the older game-server client. TableExitButtons offers
// both for plain buttons (over the newer client while room controller 1's newer-client flag is
// set); TableExitDialog is the scaled-in dialog with a middle button shown only to a seated
// player and a landscape hint; TableExitPanel the same without animation or hint; RoomDialog the
// tables' dialog that sends a table command with the server token and the amount-update text.
// Main thread.
#pragma once

#include "Platform/ScriptRuntime/ScriptEnumerator.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ServerClient/Legacy/LegacyDataObject.h"

namespace OrvexEngine
{
struct GameObject;
struct Coroutine;
namespace UI
{
struct Button;
}
} // namespace OrvexEngine

namespace Game
{
// The shapes every member of the family shares.
namespace TableExitCommands
{
// The local player is seated: its seated flag is set and its number is not -1.
bool LocalPlayerSeated();
// The seat command's parameters: the seat key with seat + 1, then the session key.
LegacyTable SeatParameters(int32_t seat);
// A seat command (the given command) for the seat, JSON format, to the session's extension.
void SendSeatCommand(const char* command, int32_t seat);
// The stand-up of the local player's number.
void SendStandUp();
// The leaving flag, no pending table, then the leave command with the local player's name.
void Leave();
// The tables' command: the server token and the local player's amount-update text, XML format.
void SendTableCommand();
void ClickSound();
void ShowLoading();
} // namespace TableExitCommands

struct TableExitButtons : OrvexEngine::MonoBehaviour
{
    void Leave();
    void StandUp();
};

// The dialog's shared parts (TableExitDialog and RoomDialog).
struct ExitDialogBase : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::GameObject> dialog;
    ScriptRef<OrvexEngine::GameObject> hint;
    ScriptRef<OrvexEngine::UI::Button> middleButton;
    ScriptRef<OrvexEngine::UI::Button> bottomButton;
    ScriptRef<OrvexEngine::UI::Button> topButton;
    bool shown;
    ScriptRef<OrvexEngine::Coroutine> hintRoutine;

    void Start();
    void Open(bool largeFonts);
    void Hide();
    void ShowHint();
    ScriptCoroutine HintRoutine();
    void SelectFocus(bool ownChild);
};

struct TableExitDialog : ExitDialogBase
{
    void Open() { ExitDialogBase::Open(false); }
    void Close();
    void Leave();
    void StandUp();
};

struct RoomDialog : ExitDialogBase
{
    ScriptRef<OrvexEngine::GameObject> details;

    void StartRoom();
    void Open() { ExitDialogBase::Open(true); }
    void Close();
    void SendAndReturn();
    void SendCommand();
    void ToggleDetails();
};

struct TableExitPanel : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::GameObject> panel;
    ScriptRef<OrvexEngine::UI::Button> middleButton;
    ScriptRef<OrvexEngine::UI::Button> bottomButton;
    ScriptRef<OrvexEngine::UI::Button> topButton;

    void Open();
    void Close();
    void Leave();
    void StandUp();
};

void RegisterTableExitClasses();
} // namespace Game
