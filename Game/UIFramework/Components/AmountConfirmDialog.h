// AmountConfirmDialog: the table screen's small dialog that sends a chosen number and amount to
// the room's server extension over the older game-server client (one JSON command in the active
// room) and closes; its close button only closes it. The room controller also confirms it while
// it is open. Main thread.
#pragma once

#include "ScriptApi/Core/MonoBehaviour.h"

#include <string>

namespace Game
{
struct AmountConfirmDialog : OrvexEngine::MonoBehaviour
{
    int32_t Choice; // stored; -1: none
    double Amount;  // stored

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
