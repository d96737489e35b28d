// AmountConfirmDialog: the table screen's small dialog that sends a chosen number and amount to
// the room's server extension over the older game-server client (one JSON command in the active
// room) and closes; its close button only closes it. The room controller also confirms it while
// it is open. Main thread.
#pragma once

#include "ScriptApi/Core/MonoBehaviour.h"
#include "UI/Graphics/Text.h"

#include <string>

namespace Game
{
struct AmountConfirmDialog : OrvexEngine::MonoBehaviour
{
    int32_t Choice; // stored; -1: none
    double Amount;  // stored
    // As room 2's side bet with another seat (Choice: the pair id): the other player's name, the
    // amount's text and the two objects shown while the bet is pending.
    ScriptRef<OrvexEngine::UI::Text> OtherNameText;
    ScriptRef<OrvexEngine::UI::Text> AmountText;
    ScriptRef<OrvexEngine::GameObject> PendingA;
    ScriptRef<OrvexEngine::GameObject> PendingB;
    std::string OtherName;

    void Construct();
    // Logs the choice and the amount; with a choice and an amount above 0 (not NaN) sends the
    // command and deactivates the dialog. The click sound plays once the room controller's flag
    // is set.
    void Confirm();
    // Click sound, then the dialog is deactivated.
    void Close();
};

// The log line of a confirmation: the choice, the separator, the amount in its shortest text.
std::string AmountConfirmLine(int32_t choice, double amount);

void RegisterAmountConfirmDialogClass();
} // namespace Game
