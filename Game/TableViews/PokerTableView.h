// PokerTableView: the second table variant's table view, the controller part of the table's
// context (the scene's MessageHub: model, screen and view as its three lazy components). The
// command handlers call it for every visible effect and it calls the table link for every
// request. This holds the view's flags and flows the link and the requests rely on: the seat
// request in flight, the leave (once per view) and the return to the lobby. Main thread.
#pragma once

#include "Game/UIFramework/Core/Messaging.h"

namespace Game::TableViews
{
struct PokerTableModel;
struct TableNetController;

struct PokerTableView : MessageReceiver
{
    // ---- Fields, in declaration order ----
    ScriptRef<MessageHub> context;
    ScriptRef<TableNetController> controller; // cached; the first live one found when unset
    bool seatRequestPending = false; // a seat was tapped and its seat request is in flight
    int32_t pendingSeat = -1;        // the tapped seat, -1 none
    bool leaving = false;            // LeaveTable ran (once per view)
    bool leavePending = false;       // a leave waits for the server's confirmation

    // The context set in the scene, else the scene's hub (kept once found).
    MessageHub* GetContext();
    TableNetController* GetController();
    PokerTableModel* GetModel();

    // Once per view: stands a seated local player up, leaves the room and shows the loading
    // overlay; without a live link on the current connection it goes to the lobby at once.
    void LeaveTable();
    // Loads the lobby, closes the popup, hides the loading overlay.
    void ReturnToLobby();
    // A tapped free seat: remembers it and asks for a seat unless a request is in flight.
    void RequestSeatAt(int32_t seat);
    // The buy-in dialog's confirmation: sits down at the remembered seat with the amount rounded
    // to the nearest whole number (ties to even), then forgets the seat.
    void ConfirmSitDown(double amount);
    void ClearSeatRequest();
};

ScriptClass* PokerTableViewClass();
} // namespace Game::TableViews
