// The seat offset tables: entries, the gaps inside a table and the indices past its end.
#include "Game/Tables/Shared/SeatOffsetTables.h"

#include <gtest/gtest.h>

#include <functional>

namespace seatoffsettablestests
{
using namespace Game;

// Each row pairs a getter and a seat with the x and y it must return, and z is checked against 0
// for every row. A row expecting (0, 0) covers a seat without an entry, either a gap between
// entries or an index past the end.
TEST(SeatOffsetTables, EntriesGapsAndIndicesPastTheEnd)
{
    using Get = std::function<OrvexEngine::Vector3(uint32_t)>;
    // Table B takes a layout as well, so these wrappers fix it and leave the one-argument form the
    // rows share.
    const Get b1 = [](uint32_t seat) { return SeatOffsetTableB::GetOffset(seat, 1); };
    const Get b0 = [](uint32_t seat) { return SeatOffsetTableB::GetOffset(seat, 0); };
    // Layout 7 stands in for any number other than 1, and its rows expect offsets from the same
    // block as layout 0.
    const Get b7 = [](uint32_t seat) { return SeatOffsetTableB::GetOffset(seat, 7); };
    struct Case
    {
        const char* table;
        Get get;
        uint32_t seat;
        float x, y;
    };
    // F seat 3 is a gap, as seats 2 and 4 around it have entries. The last row uses the largest
    // uint32_t, which is also what a seat number of -1 becomes when converted.
    const Case cases[] = {
        { "A", &SeatOffsetTableA::GetOffset, 0, 178, -16 },
        { "A", &SeatOffsetTableA::GetOffset, 3, -250, 4 },
        { "A", &SeatOffsetTableA::GetOffset, 5, -178, -16 },
        { "A", &SeatOffsetTableA::GetOffset, 6, 0, 0 },
        { "B layout 1", b1, 4, -192, -44 },
        { "B layout 1", b1, 6, 127, 169 },
        { "B layout 1", b1, 7, 127, 169 },
        { "B layout 1", b1, 8, -127, 169 },
        { "B layout 1", b1, 9, 0, 0 },
        { "B layout 0", b0, 3, 0, -174 },
        { "B layout 0", b0, 8, 130, 124 },
        { "B layout 7", b7, 2, -26, -174 },
        { "B layout 7", b7, 9, 0, 0 },
        { "C", &SeatOffsetTableC::GetOffset, 0, 170, 86 },
        { "C", &SeatOffsetTableC::GetOffset, 2, 0, 0 },
        { "C", &SeatOffsetTableC::GetOffset, 6, -5, 182 },
        { "C", &SeatOffsetTableC::GetOffset, 8, 0, 0 },
        { "D", &SeatOffsetTableD::GetOffset, 2, -180, -64 },
        { "D", &SeatOffsetTableD::GetOffset, 3, 180, -64 },
        { "D", &SeatOffsetTableD::GetOffset, 4, 0, 0 },
        { "E", &SeatOffsetTableE::GetOffset, 6, 0, 130 },
        { "E", &SeatOffsetTableE::GetOffset, 1, 0, 0 },
        { "F", &SeatOffsetTableF::GetOffset, 2, 0, 160 },
        { "F", &SeatOffsetTableF::GetOffset, 3, 0, 0 },
        { "F", &SeatOffsetTableF::GetOffset, 4, 0, 160 },
        { "F", &SeatOffsetTableF::GetOffset, 5, -220, 160 },
        { "G", &SeatOffsetTableG::GetOffset, 3, 232, 126 },
        { "G", &SeatOffsetTableG::GetOffset, 7, -232, -32 },
        { "G", &SeatOffsetTableG::GetOffset, 8, 0, 0 },
        { "H", &SeatOffsetTableH::GetOffset, 0, 320, 200 },
        { "H", &SeatOffsetTableH::GetOffset, 5, 0, 270 },
        { "H", &SeatOffsetTableH::GetOffset, 6, 0, 0 },
        { "H", &SeatOffsetTableH::GetOffset, 0xFFFFFFFFu, 0, 0 },
    };
    for (const Case& c : cases)
    {
        // The expectations below don't stop the loop, so one run can report several rows; the
        // trace tells them apart, for example "A seat 3".
        SCOPED_TRACE(std::string(c.table) + " seat " + std::to_string(c.seat));
        const OrvexEngine::Vector3 offset = c.get(c.seat);
        // Exact comparison works without a tolerance because the expected offsets are small whole
        // numbers, which a float holds exactly.
        EXPECT_EQ(offset.x, c.x);
        EXPECT_EQ(offset.y, c.y);
        EXPECT_EQ(offset.z, 0.0f);
    }
}
} // namespace seatoffsettablestests
