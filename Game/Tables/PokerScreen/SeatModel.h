// SeatModel: the second table variant's record of one seat: who sits there, stack, bet and
// winnings of the hand, the turn flag, the seat's state and the hole cards known for it. The
// table model keeps one per seat, in seat order; the table view and the command handlers write
// the fields directly. A free seat has an empty player name. Main thread.
#pragma once

#include "Game/Tables/PokerScreen/PlayingCard.h"
#include "Game/UIFramework/Core/Messaging.h"

#include <memory>
#include <string>

namespace Game::TableViews
{
struct PlayerSeatView;

struct SeatModel : MessagingBehaviour
{
    // ---- Fields, in declaration order ----
    int32_t seatNumber = 0; // 1-based
    std::string playerName;
    std::string displayName;
    std::string avatarPath;
    double stack = 0.0;
    double bet = 0.0;
    double winnings = 0.0;
    bool hasTurn = false;
    int32_t state = 0; // 1 vacated, 3 actions reset, 4-12 the last action's kind
    std::unique_ptr<CardList> cards; // made on first use

    bool IsEmpty() const { return playerName.empty(); }
    // Ordinal equality with the signed-in player's name; a free seat is nobody's.
    bool IsLocalPlayer() const;
    void AddCard(const OptionalCard& card);
    void ClearCards();
    const CardList& Cards();
    std::string ToString() const;

    // The seat's objects on the context's screen (entry seatNumber - 1 of its arrays); none for a
    // seat outside them or without a screen.
    OrvexEngine::GameObject* GetSeatAnchor();
    bool IsSeatAnchorActive();
    void SetSeatAnchorActive(bool active);
    PlayerSeatView* GetSeatView();
    bool IsSeatViewActive();
    void SetSeatViewActive(bool active);
};

ScriptClass* SeatModelClass();
} // namespace Game::TableViews
