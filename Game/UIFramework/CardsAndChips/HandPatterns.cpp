/*
 * Names a poker hand by trying patterns from strongest to weakest on one list of cards. A pattern
 * first calls Group, which sorts the caller's list by rank and fills the suit and rank groups; the
 * pattern then looks for its shape in those groups and stores a result only when it matches.
 * Because the cards are sorted before they are grouped, the rank groups come highest first, and
 * the searches for the best group, pair or run rely on that order. The evaluator returns the first
 * match, so a weaker pattern may also fit a stronger hand.
 */
#include "Game/UIFramework/CardsAndChips/HandPatterns.h"

#include "Game/Literals/UIFrameworkLiterals.h"

#include <algorithm>

namespace Game
{
namespace lit = GameLiterals::UIFramework;

namespace
{
// Stable, so cards of equal rank keep the order they came in, and sorting a sorted list again
// changes nothing.
void SortByRankDescending(CardList& list)
{
    std::stable_sort(list.begin(), list.end(), [](const ScriptRef<CardEntry>& a, const ScriptRef<CardEntry>& b) { return a->rank > b->rank; });
}
} // namespace

// A new key goes to the end, which keeps insertion order. Adding one may move the groups in
// memory, so a reference or pointer to a group holds only until the next new key.
CardList& CardGroups::operator[](int32_t key)
{
    for (auto& [k, group] : m_Groups)
        if (k == key)
            return group;
    m_Groups.emplace_back(key, CardList());
    return m_Groups.back().second;
}

const CardList* CardGroups::Find(int32_t key) const
{
    for (const auto& [k, group] : m_Groups)
        if (k == key)
            return &group;
    return nullptr;
}

// ---- HandPattern -------------------------------------------------------------------------------
bool HandPattern::Evaluate(CardList* list)
{
    if (!Group(list))
        return false;
    result = HandResult{ lit::kHandNameNone, {} };
    return true;
}

bool HandPattern::Group(CardList* list)
{
    // On this early return the groups and result of an earlier call stay as they were.
    if (list == nullptr || list->empty())
        return false;
    // Only the pointer is kept. The caller's list must outlive any later Except or WithKickers
    // call, since both read it.
    cards = list;
    SortByRankDescending(*cards);
    bySuit.emplace();
    byRank.emplace();
    for (const ScriptRef<CardEntry>& card : *cards)
    {
        (*bySuit)[card->suit].push_back(card);
        (*byRank)[card->rank].push_back(card);
    }
    return true;
}

int32_t HandPattern::CountOfRank(int32_t rank) const
{
    if (!byRank || byRank->empty())
        return 0;
    const CardList* group = byRank->Find(rank);
    return group != nullptr ? int32_t(group->size()) : 0;
}

CardList HandPattern::CardsOfSuit(int32_t suit)
{
    // Looked up with Find first, because the subscript below would add an empty group for a
    // missing suit.
    if (!bySuit || bySuit->empty() || bySuit->Find(suit) == nullptr)
        return {};
    CardList& group = (*bySuit)[suit];
    SortByRankDescending(group);
    return group;
}

CardList HandPattern::Except(const CardList& other) const
{
    if (cards == nullptr || cards->empty())
        return {};
    if (other.empty())
        return *cards;
    CardList rest;
    for (const ScriptRef<CardEntry>& card : *cards)
    {
        const bool taken = std::any_of(other.begin(), other.end(), [&](const ScriptRef<CardEntry>& o) { return card->Equals(o.Get()); });
        if (!taken)
            rest.push_back(card);
    }
    return rest;
}

HandResult HandPattern::Result()
{
    if (!result)
        result = HandResult{ lit::kHandNameNone, {} };
    return *result;
}

// Needs a successful Group before it. The count is exact: four of a rank is not found as three. Of
// several matches the highest rank wins.
CardList* HandPattern::FirstRankGroup(size_t count)
{
    for (auto& [rank, group] : *byRank)
        if (group.size() == count)
            return &group;
    return nullptr;
}

CardList* HandPattern::FirstSuitGroup(size_t atLeast)
{
    for (auto& [suit, group] : *bySuit)
        if (group.size() >= atLeast)
            return &group;
    return nullptr;
}

// The remaining cards are worked out once, before any is added, and come in rank order: 7 7 7 7
// with K 9 2 left takes the K. With too few cards left the hand just stays short.
CardList HandPattern::WithKickers(CardList list, size_t total) const
{
    for (const ScriptRef<CardEntry>& card : Except(list))
    {
        if (list.size() >= total)
            break;
        list.push_back(card);
    }
    return list;
}

// ---- The patterns, best first ------------------------------------------------------------------
bool StraightFlushPattern::Evaluate(CardList* list)
{
    if (!Group(list))
        return false;
    CardList* flush = FirstSuitGroup(5);
    if (flush == nullptr)
        return false;
    SortByRankDescending(*flush);
    // A copy, because the straight pattern sorts and keeps a pointer to the list it is given. Only
    // this suit's cards go in, so a run across suits cannot match.
    CardList run = *flush;
    StraightPattern straight;
    if (!straight.Evaluate(&run))
        return false;
    // The whole suit is reported, not just the run: 9 8 7 6 5 2 of hearts gives six cards.
    result = HandResult{ lit::kHandNameStraightFlush, *flush };
    return true;
}

bool FourOfAKindPattern::Evaluate(CardList* list)
{
    if (!Group(list))
        return false;
    CardList* four = FirstRankGroup(4);
    if (four == nullptr)
        return false;
    result = HandResult{ lit::kHandNameFourOfAKind, WithKickers(*four, 5) };
    return true;
}

bool FullHousePattern::Evaluate(CardList* list)
{
    if (!Group(list))
        return false;
    CardList* three = FirstRankGroup(3);
    if (three == nullptr)
        return false;
    CardList hand = *three;
    // Adds each other group of two or more, so three, two and two of a rank give seven cards. The
    // address check keeps the triple from being added twice.
    for (auto& [rank, group] : *byRank)
        if (&group != three && group.size() >= 2)
            hand.insert(hand.end(), group.begin(), group.end());
    if (hand.size() < 5)
        return false;
    result = HandResult{ lit::kHandNameFullHouse, std::move(hand) };
    return true;
}

bool FlushPattern::Evaluate(CardList* list)
{
    if (!Group(list))
        return false;
    CardList* flush = FirstSuitGroup(5);
    if (flush == nullptr)
        return false;
    result = HandResult{ lit::kHandNameFlush, *flush };
    return true;
}

bool StraightPattern::Evaluate(CardList* list)
{
    if (!Group(list))
        return false;
    // Walks the ranks downwards with one card for each, so a pair inside a run does not break it.
    // At a gap, a run of five or more is final and a shorter one starts over: K 9 8 7 6 5 drops
    // the K and keeps the rest.
    CardList run;
    for (auto& [rank, group] : *byRank)
    {
        const ScriptRef<CardEntry>& card = group.front();
        if (run.empty() || run.back()->rank - card->rank == 1)
        {
            run.push_back(card);
            continue;
        }
        if (run.size() >= 5)
            break;
        run = { card };
    }
    if (run.size() < 5)
        return false;
    result = HandResult{ lit::kHandNameStraight, std::move(run) };
    return true;
}

bool ThreeOfAKindPattern::Evaluate(CardList* list)
{
    if (!Group(list))
        return false;
    CardList* three = FirstRankGroup(3);
    if (three == nullptr)
        return false;
    result = HandResult{ lit::kHandNameThreeOfAKind, WithKickers(*three, 5) };
    return true;
}

CardList HandPattern::Pairs() const
{
    CardList pairs;
    // Groups of three or four do not count as pairs. The limit of four cards stops after the two
    // highest pairs.
    for (const auto& [rank, group] : *byRank)
        if (group.size() == 2 && pairs.size() < 4)
            pairs.insert(pairs.end(), group.begin(), group.end());
    return pairs;
}

bool TwoPairPattern::Evaluate(CardList* list)
{
    if (!Group(list))
        return false;
    CardList pairs = Pairs();
    if (pairs.size() < 4)
        return false;
    result = HandResult{ lit::kHandNameTwoPair, WithKickers(std::move(pairs), 5) };
    return true;
}

bool OnePairPattern::Evaluate(CardList* list)
{
    if (!Group(list))
        return false;
    // Every pair, as the two-pair pattern collects them: asked alone on two pairs it answers with
    // both, the kicker after them.
    CardList pairs = Pairs();
    if (pairs.size() < 2)
        return false;
    result = HandResult{ lit::kHandNameOnePair, WithKickers(std::move(pairs), 5) };
    return true;
}

bool HighCardPattern::Evaluate(CardList* list)
{
    if (!Group(list))
        return false;
    CardList best = Except({});
    if (best.size() > 5)
        best.resize(5);
    result = HandResult{ lit::kHandNameHighCard, std::move(best) };
    return true;
}

// ---- HandEvaluator -----------------------------------------------------------------------------
std::vector<std::unique_ptr<HandPattern>>& HandEvaluator::BuildPatterns()
{
    // Never freed: the patterns hold card references, which must not be released while the
    // process exits.
    static auto* patterns = new std::vector<std::unique_ptr<HandPattern>>();
    // Built anew so that no result, group or list pointer carries over. The card references of the
    // previous evaluation are released here, not when it ended.
    patterns->clear();
    // The order decides the answer: a full house also fits three of a kind, and two pairs also fit
    // the one-pair pattern. High card accepts any non-empty list, so it must stay last.
    patterns->push_back(std::make_unique<StraightFlushPattern>());
    patterns->push_back(std::make_unique<FourOfAKindPattern>());
    patterns->push_back(std::make_unique<FullHousePattern>());
    patterns->push_back(std::make_unique<FlushPattern>());
    patterns->push_back(std::make_unique<StraightPattern>());
    patterns->push_back(std::make_unique<ThreeOfAKindPattern>());
    patterns->push_back(std::make_unique<TwoPairPattern>());
    patterns->push_back(std::make_unique<OnePairPattern>());
    patterns->push_back(std::make_unique<HighCardPattern>());
    return *patterns;
}

HandResult HandEvaluator::Evaluate(CardList& list)
{
    for (const std::unique_ptr<HandPattern>& pattern : BuildPatterns())
        if (pattern->Evaluate(&list))
            return pattern->Result();
    // Reached only for an empty list, since high card matches everything else.
    return HandResult{ lit::kHandNameNone, {} };
}
} // namespace Game
