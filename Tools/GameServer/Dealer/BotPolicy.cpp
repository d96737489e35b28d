#include "Tools/GameServer/Dealer/BotPolicy.h"

#include "Tools/GameServer/Dealer/HandEvaluator.h"
#include "Tools/GameServer/Dealer/ThreeCardRules.h"

#include <algorithm>
#include <cmath>

namespace gameserver
{
namespace botpolicy
{
// A made hand's worth by category (high card ... royal flush), before its top card's share.
constexpr double kCategoryScore[10] = { 0.10, 0.40, 0.64, 0.74, 0.80, 0.84, 0.91, 0.96, 0.99, 1.0 };
// The raise sizes a bot draws from: chips over the call, as shares of the pot after the call.
constexpr double kRaiseShares[5] = { 0.5, 0.75, 1.0, 1.5, 2.5 };
// How much a draw shakes the score either way, and the edge a call wants over its price.
constexpr double kNoise = 0.12;
constexpr double kCallEdge = 0.04;

double Unit(std::mt19937_64& generator)
{
    return double(DrawBelow(generator, 1000)) / 1000.0;
}
} // namespace botpolicy

double BotPolicy::Score(const BotView& view)
{
    if (view.threeCard)
        return std::clamp(double(ThreeCardRules::Rank(view.hole.data(), int(view.hole.size()))) / 13.0, 0.0, 1.0);
    if (view.hole.size() < 2)
        return 0.0;
    if (view.board.empty())
    {
        const int a = CardRank(view.hole[0]);
        const int b = CardRank(view.hole[1]);
        const int high = std::max(a, b), low = std::min(a, b);
        if (a == b)
            return 0.55 + 0.45 * double(a) / 12.0; // twos 0.55 .. aces 1.0
        double score = 0.5 * double(high + low) / 24.0 + 0.12 * double(high) / 12.0;
        if (CardSuit(view.hole[0]) == CardSuit(view.hole[1]))
            score += 0.06;
        if (high - low == 1)
            score += 0.05;
        else if (high - low == 2)
            score += 0.02;
        return std::min(score, 0.8);
    }
    std::vector<Card> cards = view.hole;
    cards.insert(cards.end(), view.board.begin(), view.board.end());
    if (cards.size() < 5)
        return 0.0;
    const HandValue value = HandEvaluator::Evaluate(cards.data(), int(cards.size()));
    const int category = std::clamp(ValueCategory(value), 0, 9);
    const int top = int((value >> 16) & 0xF);
    return std::min(1.0, botpolicy::kCategoryScore[category] + (category <= kTwoPair ? 0.1 * double(top) / 12.0 : 0.0));
}

int BotPolicy::Strength(const BotView& view)
{
    const double score = Score(view);
    return score >= 0.64 ? 2 : score >= 0.4 ? 1 : 0;
}

ActionRequest BotPolicy::Decide(const BotView& view, std::mt19937_64& generator)
{
    namespace bp = botpolicy;
    const ActionOptions& o = view.options;
    // Three draws every decision, whatever it turns out to be, so one decision's path never
    // shifts the next one's draws.
    const double shake = (bp::Unit(generator) - 0.5) * 2.0 * bp::kNoise;
    const double roll = bp::Unit(generator);
    const uint64_t size = DrawBelow(generator, std::size(bp::kRaiseShares));
    const double score = Score(view) + shake;
    const int64_t stack = std::max<int64_t>(view.stack, o.raiseMax);
    const double price = o.toCall > 0 ? double(o.toCall) / double(view.pot + o.toCall) : 0.0;

    if (o.canRaise)
    {
        const bool allIn = score > 0.9 ? roll < 0.5 : score > 0.75 && roll < 0.12;
        const bool raise = score > 0.62 ? roll < 0.7 : roll < 0.06; // the few low ones are bluffs
        if (allIn)
            return { RequestKind::AllIn, 0 };
        if (raise)
        {
            const double share = bp::kRaiseShares[size];
            int64_t amount = o.toCall + int64_t(std::llround(share * double(view.pot + o.toCall)));
            amount = std::clamp(amount, o.raiseMin, o.raiseMax);
            // A raise that leaves less than a fifth of it behind goes all in instead.
            if (o.raiseMax - amount < amount / 5)
                return { RequestKind::AllIn, 0 };
            return { RequestKind::Raise, amount };
        }
    }
    if (o.canCheck)
        return { RequestKind::Check, 0 };
    // A call of the whole stack wants a hand worth it; otherwise the price decides.
    if (o.toCall >= stack)
        return { score > 0.6 ? RequestKind::Call : RequestKind::Fold, 0 };
    return { score >= price + bp::kCallEdge ? RequestKind::Call : RequestKind::Fold, 0 };
}
} // namespace gameserver
