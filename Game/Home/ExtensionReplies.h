// The extension replies the viewer and the fixed-account sign-in read from the older game
// server: the sign-in confirmation (the session's sign-in flag), the table-ready reply (the
// reply flag of NetworkEvents), the table-join answer (its players into the registry, the table's
// room settings), the balance update and the return command. One handler for both: the fixed
// account's shows the server's errors in pop-ups and hides the loading overlay where the viewer's
// only logs; their table settings differ. It reads shared services only, no component state.
// Main thread (the session drains the older client's events once a frame).
#pragma once

#include <any>
#include <string>

namespace Game
{
enum class ReplyReader
{
    Viewer,
    FixedAccount,
};

struct ReplyReaderSettings
{
    ReplyReader reader = ReplyReader::Viewer;
    // The viewer's scene after the return command (while a table is pending).
    std::string returnScene;
};

// One extension reply: its data (a JSON payload for the JSON format, else a data object) and
// its format name. Data of another type raises the type error (the client's event dispatch
// reports it); a balance amount that is no number, and a malformed table-join player list, raise
// the format error (the players before the fault stay registered).
void HandleExtensionReply(const ReplyReaderSettings& settings, const std::any& data, const std::string& format);
} // namespace Game
