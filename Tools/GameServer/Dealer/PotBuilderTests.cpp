#include "Tools/GameServer/Dealer/PotBuilder.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace potbuildertests
{
std::vector<int64_t> Amounts(const gameserver::PotResult& r)
{
    std::vector<int64_t> out;
    for (const gameserver::Pot& p : r.pots)
        out.push_back(p.amount);
    return out;
}

// Chips won by seat.
std::vector<int64_t> Won(const std::vector<gameserver::PotPayout>& payouts, size_t seats)
{
    std::vector<int64_t> won(seats, 0);
    for (const gameserver::PotPayout& p : payouts)
        won[size_t(p.seat)] += p.amount;
    return won;
}
} // namespace potbuildertests

TEST(DealerPotBuilder, CutsSidePotsAtTheAllInLevelsAndPaysEachToItsBest)
{
    namespace t = potbuildertests;
    struct Case
    {
        const char* name;
        std::vector<int64_t> contributions;
        std::vector<bool> folded;
        std::vector<uint32_t> strength;
        int button;
        std::vector<int64_t> pots;
        int returnedSeat;
        int64_t returned;
        std::vector<int64_t> won;
    };
    const Case cases[] = {
        // All-ins of 100, 300, 600 and 1,000; hands ranked 100 > 300 > 1,000 > 600.
        { "four all-ins", { 100, 300, 600, 1000 }, { false, false, false, false }, { 4, 3, 1, 2 }, 0,
            { 400, 600, 600 }, 3, 400, { 400, 600, 0, 600 } },
        // The best hand covers everyone: one winner takes every pot.
        { "covered", { 100, 300, 600, 1000 }, { false, false, false, false }, { 1, 1, 1, 9 }, 0,
            { 400, 600, 600 }, 3, 400, { 0, 0, 0, 1600 } },
        // A folded seat's chips stay in the pots it reached; it wins nothing.
        { "folded money", { 200, 200, 50, 200 }, { false, true, false, false }, { 1, 9, 3, 2 }, 0,
            { 200, 450 }, -1, 0, { 0, 0, 200, 450 } },
        // Folded above everyone still in: the excess falls into the last pot, nothing returned.
        { "folded on top", { 300, 100, 100 }, { true, false, false }, { 0, 2, 1 }, 0,
            { 500 }, -1, 0, { 0, 500, 0 } },
        // A tie splits; the odd chip goes to the first winner after the button.
        { "odd chip after the button", { 100, 100, 100, 1 }, { false, false, false, true }, { 5, 5, 1, 0 }, 2,
            { 301 }, -1, 0, { 151, 150, 0, 0 } },
        { "odd chip wraps round", { 100, 100, 100, 1 }, { false, false, false, true }, { 5, 5, 1, 0 }, 0,
            { 301 }, -1, 0, { 150, 151, 0, 0 } },
        // The lone raise nobody called goes back.
        { "uncalled", { 40, 10, 0 }, { false, true, true }, { 1, 0, 0 }, 0,
            { 20 }, 0, 30, { 20, 0, 0 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const gameserver::PotResult r = gameserver::PotBuilder::Build(c.contributions, c.folded);
        EXPECT_EQ(t::Amounts(r), c.pots);
        EXPECT_EQ(r.returnedSeat, c.returnedSeat);
        EXPECT_EQ(r.returned, c.returned);
        const std::vector<gameserver::PotPayout> payouts = gameserver::PotBuilder::Award(r.pots, c.strength, c.button, int(c.contributions.size()));
        EXPECT_EQ(t::Won(payouts, c.contributions.size()), c.won);
        // contributions = pots = payouts + returned
        const int64_t in = std::accumulate(c.contributions.begin(), c.contributions.end(), int64_t(0));
        const std::vector<int64_t> won = t::Won(payouts, c.contributions.size());
        EXPECT_EQ(in, std::accumulate(c.pots.begin(), c.pots.end(), int64_t(0)) + r.returned);
        EXPECT_EQ(in, std::accumulate(won.begin(), won.end(), int64_t(0)) + r.returned);
    }
}
