/*
 * Answers whether a seat belongs to the signed-in player, keeps the seat's optional card list and
 * formats the seat as text.
 */
#include "Game/Table/Screens/SeatPlayerState.h"

#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/GameLiterals.h"
#include "Game/Services/PlayerRegistry.h"

namespace Game
{
std::string SignedInPlayerName()
{
    return PlayerRegistry::GetInstance()->GetLocalPlayer()->GetName();
}

bool SeatPlayerState::IsLocalPlayer() const
{
    // The empty test comes first, so an empty seat never reaches the dereference of playerName.
    return !IsEmpty() && *playerName == SignedInPlayerName();
}

void SeatPlayerState::AddCard(const ScriptRef<CardEntry>& card)
{
    if (!cards)
        cards.emplace();
    cards->push_back(card);
}

void SeatPlayerState::ClearCards()
{
    // Clearing leaves an empty list rather than none, even when no card was ever added.
    if (!cards)
        cards.emplace();
    cards->clear();
}

std::string SeatPlayerState::ToString() const
{
    return FormatComposite(GameLiterals::TableScreen::kSeatStateFormat,
                           { "SeatPlayerState", std::to_string(seatNumber), playerName.value_or(""), displayName.value_or(""),
                             FormatNumber(chips), FormatNumber(bet), FormatNumber(won) });
}
} // namespace Game
