#include "Tools/GameServer/Dealer/PotBuilder.h"

#include <algorithm>

namespace gameserver
{
PotResult PotBuilder::Build(const std::vector<int64_t>& contributions, const std::vector<bool>& folded)
{
    PotResult result;
    std::vector<int64_t> put = contributions;
    const size_t n = put.size();
    auto isIn = [&](size_t s) { return s >= folded.size() || !folded[s]; };

    // The uncalled bet: the top contribution, when one live seat alone reaches it, comes down
    // to the next highest of anyone.
    int top = -1;
    int64_t second = 0;
    for (size_t s = 0; s < n; ++s)
    {
        if (top < 0 || put[s] > put[size_t(top)])
        {
            if (top >= 0)
                second = std::max(second, put[size_t(top)]);
            top = int(s);
        }
        else
            second = std::max(second, put[s]);
    }
    if (top >= 0 && isIn(size_t(top)) && put[size_t(top)] > second)
    {
        result.returnedSeat = top;
        result.returned = put[size_t(top)] - second;
        put[size_t(top)] = second;
    }

    std::vector<int64_t> levels;
    for (size_t s = 0; s < n; ++s)
        if (isIn(s) && put[s] > 0)
            levels.push_back(put[s]);
    std::sort(levels.begin(), levels.end());
    levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
    int64_t below = 0;
    for (size_t l = 0; l < levels.size(); ++l)
    {
        const bool last = l + 1 == levels.size();
        Pot pot;
        for (size_t s = 0; s < n; ++s)
        {
            const int64_t cap = last ? put[s] : std::min(put[s], levels[l]);
            if (cap > below)
                pot.amount += cap - below;
            if (isIn(s) && put[s] >= levels[l])
                pot.eligible.push_back(int(s));
        }
        below = levels[l];
        if (pot.amount > 0)
            result.pots.push_back(pot);
    }
    if (levels.empty())
    {
        // Everyone still in put nothing (all folded to a check): what folded seats put in
        // stays on the table in one pot with no one eligible; callers with a live seat never
        // reach this.
        Pot pot;
        for (size_t s = 0; s < n; ++s)
            pot.amount += put[s];
        if (pot.amount > 0)
        {
            for (size_t s = 0; s < n; ++s)
                if (isIn(s))
                    pot.eligible.push_back(int(s));
            result.pots.push_back(pot);
        }
    }
    return result;
}

std::vector<PotPayout> PotBuilder::Award(const std::vector<Pot>& pots, const std::vector<uint32_t>& strength, int button, int seatCount)
{
    std::vector<PotPayout> payouts;
    for (size_t p = 0; p < pots.size(); ++p)
    {
        const Pot& pot = pots[p];
        if (pot.eligible.empty())
            continue;
        uint32_t best = 0;
        for (int s : pot.eligible)
            best = std::max(best, strength[size_t(s)]);
        // Winners in order round the table from the seat after the button.
        std::vector<int> winners;
        for (int step = 1; step <= seatCount; ++step)
        {
            const int seat = (button + step) % seatCount;
            if (std::find(pot.eligible.begin(), pot.eligible.end(), seat) != pot.eligible.end() && strength[size_t(seat)] == best)
                winners.push_back(seat);
        }
        const int64_t share = pot.amount / int64_t(winners.size());
        int64_t odd = pot.amount - share * int64_t(winners.size());
        for (int seat : winners)
        {
            const int64_t amount = share + (odd > 0 ? 1 : 0);
            if (odd > 0)
                --odd;
            payouts.push_back({ int(p), seat, amount });
        }
    }
    return payouts;
}
} // namespace gameserver
