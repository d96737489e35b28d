#pragma once
// The dealer's cards and its seeded deck. A card is 0..51: rank = card % 13 (0 the two ...
// 12 the ace), suit = card / 13. The shuffle is our own unbiased draw and Fisher-Yates over
// std::mt19937_64, whose sequence the standard fixes: one seed gives one order on any library.
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace gameserver
{
using Card = uint8_t;
inline constexpr int kDeckSize = 52;
inline constexpr int CardRank(Card c) { return c % 13; }
inline constexpr int CardSuit(Card c) { return c / 13; }
inline constexpr Card MakeCard(int rank, int suit) { return Card(suit * 13 + rank); }

// An unbiased draw in [0, bound) from the generator: values in the short top band that would
// favour the low results are drawn again.
uint64_t DrawBelow(std::mt19937_64& generator, uint64_t bound);

// A stable mix of a room's name into a table's seed (FNV-1a), so that one seed deals one room
// the same cards on every run.
inline uint64_t RoomNameHash(const std::string& name)
{
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : name)
        hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

class Deck
{
public:
    explicit Deck(uint64_t seed);
    // A fresh 52 in order, shuffled; the next card is the first.
    void Shuffle();
    // A set order for replaying a recorded hand (and for tests): these cards first, then the
    // rest of the 52 in order. The generator does not move.
    void Stack(const std::vector<Card>& top);
    Card Next();
    int Remaining() const { return kDeckSize - next; }
    const std::array<Card, kDeckSize>& Order() const { return cards; }

private:
    std::mt19937_64 generator;
    std::array<Card, kDeckSize> cards{};
    int next = 0;
};
} // namespace gameserver
