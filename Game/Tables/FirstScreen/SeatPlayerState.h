// SeatPlayerState: one seat of the first table screen: who sits there, the amounts the screen
// shows for that player and the player's cards, and the seat's two objects in the table view
// (its empty-seat button and its seat view), reached through the screen's context. The table
// model keeps one per seat, in seat order; the screen's controller reads and writes the fields
// directly. Plain C++ (nothing finds it by name). EmptySeatButton: the seat number an empty-seat
// button stands for. Main thread.
#pragma once

#include "Game/UIFramework/Core/Messaging.h"
#include "Game/UIFramework/CardsAndChips/Cards.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Game
{
struct PlayerSeatView;

struct SeatPlayerState
{
    int32_t seatNumber = 0; // 1-based: element seatNumber - 1 of the table view's seat arrays
    std::optional<std::string> playerName; // none or empty: the seat is free
    std::optional<std::string> displayName;
    std::optional<std::string> avatar; // as the server sent it, kept
    double chips = 0.0;
    double bet = 0.0;
    double won = 0.0;
    bool acting = false; // while the seat's turn timer runs
    int32_t status = 0;
    std::optional<std::vector<ScriptRef<CardEntry>>> cards; // made on first use
    bool sittingOut = false;

    bool IsEmpty() const { return !playerName || playerName->empty(); }
    // Not for an empty record; otherwise ordinal equality with the signed-in player's name.
    bool IsLocalPlayer() const;
    void AddCard(const ScriptRef<CardEntry>& card);
    void ClearCards();
    std::string ToString() const;

    // Element seatNumber - 1 of the context's table view's arrays: the index error outside them,
    // the null-reference error without a context or view, the invalid-cast error for a view of
    // another type.
    OrvexEngine::Component* GetEmptySeatButton(MessageHub* context) const;
    PlayerSeatView* GetSeatView(MessageHub* context) const;
    // The object's own active flag (false when dead) / its activation when alive.
    bool IsEmptySeatButtonShown(MessageHub* context) const;
    void SetEmptySeatButtonShown(MessageHub* context, bool shown) const;
    bool IsSeatViewShown(MessageHub* context) const;
    void SetSeatViewShown(MessageHub* context, bool shown) const;
};

struct EmptySeatButton : MessagingBehaviour
{
    int32_t seatNumber = 0; // set in the scene

    int32_t GetSeatNumber() const { return seatNumber; }
    // The button's click: the seat-clicked event through the screen's hub, this button its sender.
    void OnClicked();
};

ScriptClass* EmptySeatButtonClass();

// The signed-in player's name, the one a seat record is compared with.
std::string SignedInPlayerName();
} // namespace Game
