#include "Tools/GameServer/Dealer/BotPolicy.h"

#include "Tools/GameServer/Dealer/HandEvaluator.h"
#include "Tools/GameServer/Dealer/ThreeCardRules.h"

#include <algorithm>

namespace gameserver
{
int BotPolicy::Strength(const BotView& view)
{
    if (view.threeCard)
    {
        const int rank = ThreeCardRules::Rank(view.hole.data(), int(view.hole.size()));
        return rank >= 10 ? 2 : rank >= 6 ? 1 : 0;
    }
    if (view.board.empty())
    {
        if (view.hole.size() < 2)
            return 0;
        const int a = CardRank(view.hole[0]);
        const int b = CardRank(view.hole[1]);
        const int high = std::max(a, b);
        const int low = std::min(a, b);
        if (a == b)
            return a >= 7 ? 2 : 1;
        if (high == 12 && low >= 9)
            return 2;
        return high >= 9 || CardSuit(view.hole[0]) == CardSuit(view.hole[1]) || high - low == 1 ? 1 : 0;
    }
    std::vector<Card> cards = view.hole;
    cards.insert(cards.end(), view.board.begin(), view.board.end());
    const int category = ValueCategory(HandEvaluator::Evaluate(cards.data(), int(cards.size())));
    return category >= kTwoPair ? 2 : category == kOnePair ? 1 : 0;
}

ActionRequest BotPolicy::Decide(const BotView& view, std::mt19937_64& generator)
{
    const ActionOptions& o = view.options;
    const int strength = Strength(view);
    const uint64_t roll = DrawBelow(generator, 100);
    if (strength == 0 && !o.canCheck && o.toCall * 2 > view.pot)
        return { RequestKind::Fold, 0 };
    if (strength == 2 && o.canRaise && roll < 35)
        return { RequestKind::Raise, o.raiseMin };
    return { o.canCheck ? RequestKind::Check : RequestKind::Call, 0 };
}
} // namespace gameserver
