// Card names from rank and suit numbers, the chip target offsets and the rounded vector.
#include "Game/Tables/OlderClient/CardNames.h"
#include "Game/Tables/OlderClient/ChipOffset.h"
#include "Game/Literals/OlderTablesLiterals.h"

#include <gtest/gtest.h>

namespace cardnamestests
{
using namespace Game;
namespace L = GameLiterals::TableControllers;

// The expected names are built from the same literals the code uses, so this checks which literals
// are picked and their order, not their wording.
TEST(CardNames, RankThenSuitAndOutOfRangePartsAddNothing)
{
    struct Case
    {
        int32_t rank, suit;
        std::string name;
    };
    // The last four cases leave out one part or both: rank 0 gives the suit alone, suit 7 the rank
    // alone, and 15 with -1 an empty name.
    const Case cases[] = {
        { 14, 0, std::string(L::CardRankAce) + L::CardSuit0 },
        { 1, 0, std::string(L::CardRankAce) + L::CardSuit0 },
        { 2, 1, std::string(L::CardRank2) + L::CardSuit1 },
        { 10, 3, std::string(L::CardRank10) + L::CardSuit3 },
        { 13, 2, std::string(L::CardRank13) + L::ActionCall },
        { 0, 2, L::ActionCall },
        { 13, 7, L::CardRank13 },
        { 15, -1, "" },
        { -1, 4, "" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.rank << ", " << c.suit);
        EXPECT_EQ(CardNames::Build(c.rank, c.suit), c.name);
    }
    // Every rank 1 to 14 and suit 0 to 3 names a card; only the two aces share a name.
    for (int32_t rank = 2; rank <= 13; ++rank)
        for (int32_t suit = 0; suit <= 3; ++suit)
            for (int32_t other = rank + 1; other <= 14; ++other)
                EXPECT_NE(CardNames::Build(rank, suit), CardNames::Build(other, suit)) << rank << " " << other;
}

TEST(CardNames, RoundedVectorKeepsOneDecimalWithTiesToEven)
{
    // 0.25 and 0.75 are exact in binary, so times ten they are true ties: 2.5 goes to 2 and 7.5 to
    // 8.
    const RoundedVector3 v(0.25f, 0.75f, -0.25f);
    EXPECT_FLOAT_EQ(v.x, 0.2f);
    EXPECT_FLOAT_EQ(v.y, 0.8f);
    EXPECT_FLOAT_EQ(v.z, -0.2f);
    // No ties here: 123.4 goes to 123 and -70.6 to -71. Dividing by ten in single precision gives
    // the same float as the literal, so exact comparison holds.
    const RoundedVector3 w(12.34f, -7.06f, 100.0f);
    EXPECT_EQ(w.ToVector3().x, 12.3f);
    EXPECT_EQ(w.ToVector3().y, -7.1f);
    EXPECT_EQ(w.ToVector3().z, 100.0f);
    const RoundedVector3 zero;
    EXPECT_EQ(zero.x + zero.y + zero.z, 0.0f);
}

TEST(ChipOffset, SeatTable)
{
    struct Case
    {
        int32_t seat;
        float x, y;
    };
    // Seats 1 and 5 mirror each other in x. Seat 8 is the first past the table, and -1 checks that
    // a negative seat is caught before the conversion to unsigned.
    const Case cases[] = { { 0, 0, 160 }, { 1, 220, 160 }, { 2, 0, 160 },  { 3, 0, 0 }, { 4, 0, 160 }, { 5, -220, 160 },
                           { 6, 0, 160 }, { 7, 0, 160 },   { 8, 0, 0 },    { 99, 0, 0 }, { -1, 0, 0 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.seat);
        const OrvexEngine::Vector3 offset = ChipOffset(c.seat);
        EXPECT_EQ(offset.x, c.x);
        EXPECT_EQ(offset.y, c.y);
        EXPECT_EQ(offset.z, 0.0f);
    }
}
} // namespace cardnamestests
