// The client's own poker hand evaluator: an ordered list of hand patterns tried best-first on a
// list of cards; the first that matches names the hand (its type's name) and gives its cards. The
// game server stays the authority on results; this names the hand the player holds. Evaluating
// sorts the caller's list in place by rank, highest first. Ranks have one value each (an ace is
// high only, so the five-high run with an ace is no straight). The kicker reading of the pair
// patterns is in docs/game-ui-framework.md. Plain C++ over the script-side CardEntry; main thread.
#pragma once

#include "Game/UIFramework/CardsAndChips/Cards.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Game
{
using CardList = std::vector<ScriptRef<CardEntry>>;

struct HandResult
{
    std::string name;
    CardList cards;
};

// A dictionary that enumerates in insertion order (a handful of keys).
class CardGroups
{
public:
    CardList& operator[](int32_t key);
    const CardList* Find(int32_t key) const;
    bool empty() const { return m_Groups.empty(); }
    auto begin() { return m_Groups.begin(); }
    auto end() { return m_Groups.end(); }
    auto begin() const { return m_Groups.begin(); }
    auto end() const { return m_Groups.end(); }

private:
    std::vector<std::pair<int32_t, CardList>> m_Groups;
};

class HandPattern
{
public:
    virtual ~HandPattern() = default;

    // Groups, and names no hand: true for any non-empty list.
    virtual bool Evaluate(CardList* cards);

    // False for a missing or empty list; otherwise keeps the list, sorts it in place by rank
    // descending and groups its cards by suit and by rank.
    bool Group(CardList* cards);
    int32_t CountOfRank(int32_t rank) const;
    // The suit's group itself, re-sorted by rank descending (a new empty list without one).
    CardList CardsOfSuit(int32_t suit);
    // The grouped cards equal to no card of other (by suit and rank), in order; all of them when
    // other is empty.
    CardList Except(const CardList& other) const;
    // The result of the last match (the no-hand result when there is none yet).
    HandResult Result();

protected:
    // The first group with exactly (or, with atLeast, at least) count cards.
    CardList* FirstRankGroup(size_t count);
    CardList* FirstSuitGroup(size_t atLeast);
    // The cards of the groups of exactly two, highest rank first, at most the two highest pairs
    // (with three pairs the best card left may then be a card of the third).
    CardList Pairs() const;
    // cards, then the first of Except(cards) until there are total cards.
    CardList WithKickers(CardList cards, size_t total) const;

    std::optional<CardGroups> bySuit;
    std::optional<CardGroups> byRank;
    std::optional<HandResult> result;
    CardList* cards = nullptr; // the caller's list, sorted
};

class StraightFlushPattern : public HandPattern
{
public:
    bool Evaluate(CardList* cards) override;
};
class FourOfAKindPattern : public HandPattern
{
public:
    bool Evaluate(CardList* cards) override;
};
class FullHousePattern : public HandPattern
{
public:
    bool Evaluate(CardList* cards) override;
};
class FlushPattern : public HandPattern
{
public:
    bool Evaluate(CardList* cards) override;
};
class StraightPattern : public HandPattern
{
public:
    bool Evaluate(CardList* cards) override;
};
class ThreeOfAKindPattern : public HandPattern
{
public:
    bool Evaluate(CardList* cards) override;
};
class TwoPairPattern : public HandPattern
{
public:
    bool Evaluate(CardList* cards) override;
};
class OnePairPattern : public HandPattern
{
public:
    bool Evaluate(CardList* cards) override;
};
class HighCardPattern : public HandPattern
{
public:
    bool Evaluate(CardList* cards) override;
};

struct HandEvaluator
{
    // The best pattern's result; the no-hand result (no cards) when none matches.
    static HandResult Evaluate(CardList& cards);
    // The patterns, best first (made anew for every evaluation).
    static std::vector<std::unique_ptr<HandPattern>>& BuildPatterns();
};
} // namespace Game
