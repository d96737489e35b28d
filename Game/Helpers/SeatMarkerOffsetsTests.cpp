// The seat markers' offsets: each table's seats, the seats a table does not have, and the two
// nine-seat layouts told apart by the layout number alone.
#include "Game/Helpers/SeatMarkerOffsets.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace seatmarkeroffsetstests
{
struct Case
{
    const char* table;
    uint32_t seat;
    int32_t layout; // 8: the eight-seat table
    float x;
    float y;
};

TEST(SeatMarkerOffsets, EachTablesSeatsAndTheSeatsItHasNot)
{
    constexpr uint32_t kHuge = std::numeric_limits<uint32_t>::max();
    const Case cases[] = {
        { "compact", 0, 1, 170, -70 },     { "compact", 2, 1, 160, -148 },  { "compact", 5, 1, -170, -70 },
        { "compact", 6, 1, 160, 115 },     { "compact", 7, 1, 160, 115 },   { "compact", 8, 1, 160, 115 },
        { "compact", 9, 1, 0, 0 },         { "compact", kHuge, 1, 0, 0 },   { "tall", 0, 0, -213, -110 },
        { "tall", 5, 0, 228, -110 },       { "tall", 8, 0, -186, -428 },    { "tall", 9, 0, 0, 0 },
        { "tall, layout 2", 3, 2, 96, 607 }, { "tall, layout -1", 7, -1, 0, -428 }, { "eight", 0, 8, -348, 246 },
        { "eight", 1, 8, -708, 98 },       { "eight", 6, 8, 735, 94 },      { "eight", 7, 8, 374, 246 },
        { "eight", 8, 8, 0, 0 },           { "eight", kHuge, 8, 0, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.table) + " seat " + std::to_string(c.seat));
        const OrvexEngine::Vector3 at = c.layout == 8 ? Game::SeatMarkerOffsets8::ForSeat(c.seat) : Game::SeatMarkerOffsets::ForSeat(c.seat, c.layout);
        EXPECT_EQ(at.x, c.x);
        EXPECT_EQ(at.y, c.y);
        EXPECT_EQ(at.z, 0.0f);
    }
}
} // namespace seatmarkeroffsetstests
