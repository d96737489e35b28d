#include "Tools/GameServer/Dealer/Deck.h"

#include <limits>
#include <utility>

namespace gameserver
{
uint64_t DrawBelow(std::mt19937_64& generator, uint64_t bound)
{
    if (bound <= 1)
        return 0;
    constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
    // The largest multiple of bound, minus one: values above it are drawn again.
    const uint64_t limit = kMax - (kMax % bound + 1) % bound;
    uint64_t value = generator();
    while (value > limit)
        value = generator();
    return value % bound;
}

Deck::Deck(uint64_t seed) : generator(seed)
{
    for (int i = 0; i < kDeckSize; ++i)
        cards[size_t(i)] = Card(i);
}

void Deck::Shuffle()
{
    for (int i = 0; i < kDeckSize; ++i)
        cards[size_t(i)] = Card(i);
    for (int i = kDeckSize - 1; i > 0; --i)
        std::swap(cards[size_t(i)], cards[size_t(DrawBelow(generator, uint64_t(i) + 1))]);
    next = 0;
}

void Deck::Stack(const std::vector<Card>& top)
{
    bool used[kDeckSize] = {};
    size_t k = 0;
    for (Card c : top)
        if (c < kDeckSize && !used[c] && k < cards.size())
        {
            used[c] = true;
            cards[k++] = c;
        }
    for (int c = 0; c < kDeckSize; ++c)
        if (!used[c])
            cards[k++] = Card(c);
    next = 0;
}

Card Deck::Next()
{
    // Never more than 52 are asked for in a hand; past the end the deck starts over rather
    // than read outside it.
    if (next >= kDeckSize)
        next = 0;
    return cards[size_t(next++)];
}
} // namespace gameserver
