// PlayingCard: the second table variant's card value, suit 1-4 and rank 1-13 with the ace as 1,
// decoded from the table protocol's card codes (TableNetController::DecodeCard). "No card" is
// an empty optional. Any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace Game::TableViews
{
struct PlayingCard
{
    uint8_t suit = 0;
    int32_t rank = 0;

    bool operator==(const PlayingCard&) const = default;
    // The rank of the card views' sets (1 the two ... 13 the ace).
    int32_t SetRank() const { return rank == 1 ? 13 : rank - 1; }
};

using OptionalCard = std::optional<PlayingCard>;
using CardList = std::vector<OptionalCard>;
} // namespace Game::TableViews
