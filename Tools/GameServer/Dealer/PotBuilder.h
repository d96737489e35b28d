#pragma once
// Pots from what each seat put in over a hand: the uncalled part of the top bet goes back, the
// rest is cut at the contribution levels of the seats still in (a main pot and side pots),
// and each pot is split among its best hands, the odd chips one each from the first winner
// left of the button.
#include <cstdint>
#include <vector>

namespace gameserver
{
struct Pot
{
    int64_t amount = 0;
    std::vector<int> eligible; // seats still in that put in at least this pot's level
};

struct PotPayout
{
    int pot = 0;
    int seat = 0;
    int64_t amount = 0;
};

struct PotResult
{
    std::vector<Pot> pots;
    int returnedSeat = -1;     // the seat whose uncalled bet went back, or -1
    int64_t returned = 0;
};

class PotBuilder
{
public:
    // contributions and folded by seat. The uncalled part of a lone top contribution of a seat
    // still in goes back; chips of folded seats above the top level fall into the last pot.
    static PotResult Build(const std::vector<int64_t>& contributions, const std::vector<bool>& folded);

    // strength by seat (higher wins; compared only among a pot's eligible seats). Seats are
    // numbered 0..seatCount-1 around the table; the odd chips go from the first winner after
    // the button's seat, clockwise.
    static std::vector<PotPayout> Award(const std::vector<Pot>& pots, const std::vector<uint32_t>& strength, int button, int seatCount);
};
} // namespace gameserver
