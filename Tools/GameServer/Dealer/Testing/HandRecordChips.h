// Test helpers for a played hand's record: its chips add up (every chip put in is in a pot or came
// back, every pot was paid), and what the last pot's winner took in the whole hand.
#pragma once

#include "Tools/GameServer/Dealer/TableDealer.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace dealertesting
{
inline void ExpectHandChipsAddUp(const gameserver::HandRecord& hand)
{
    int64_t put = 0, pots = 0, paid = 0;
    for (int64_t c : hand.contributions)
        put += c;
    for (int64_t p : hand.pots)
        pots += p;
    for (const gameserver::PotPayout& p : hand.payouts)
        paid += p.amount;
    EXPECT_EQ(put, pots + hand.returned);
    EXPECT_EQ(pots, paid);
}

// The hand's payouts must not be empty.
inline int64_t LastWinnersTake(const gameserver::HandRecord& hand)
{
    const gameserver::PotPayout& last = hand.payouts.back();
    int64_t total = 0;
    for (const gameserver::PotPayout& p : hand.payouts)
        total += p.seat == last.seat ? p.amount : 0;
    return total;
}
} // namespace dealertesting
