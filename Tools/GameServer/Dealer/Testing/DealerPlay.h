// Test helper for a dealer table on a fake clock: its players (not the bots) call, or check,
// whenever it is their turn, the clock stepping 200 ms at a time, until the street changes or
// the hand ends; after each step the caller takes the events.
#pragma once

#include "Tools/GameServer/Dealer/TableDealer.h"

#include <functional>

namespace dealertesting
{
inline void PlayStreet(gameserver::TableDealer& dealer, int64_t& now, const std::function<void()>& afterStep)
{
    const gameserver::Street street = dealer.CurrentStreet();
    for (int i = 0; i < 20 && dealer.InHand() && dealer.CurrentStreet() == street; ++i)
    {
        const int turn = dealer.TurnSeat();
        if (turn >= 0 && !dealer.Seats()[size_t(turn)].bot)
            dealer.Act(dealer.Seats()[size_t(turn)].name, { gameserver::RequestKind::Call, 0 }, now);
        now += 200;
        dealer.Advance(now);
        afterStep();
    }
}
} // namespace dealertesting
