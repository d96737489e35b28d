/*
 * Looks up a marker's place by seat number in constant tables, with one bounds check shared by the
 * nine-seat and eight-seat lookups.
 */
#include "Game/Helpers/SeatMarkerOffsets.h"

namespace Game
{
namespace seatmarkeroffsets
{
struct Offset
{
    float x;
    float y;
};

// The compact layout puts the last three seats' markers at one place.
constexpr Offset kCompact[9] = { { 170, -70 },   { 130, -95 }, { 160, -148 }, { -160, -148 }, { -130, -95 },
                                 { -170, -70 },  { 160, 115 }, { 160, 115 },  { 160, 115 } };
// The sides are not exact mirrors: seat 0 lies at x -213 but seat 5 at 228, so one side cannot be
// computed from the other.
constexpr Offset kTall[9] = { { -213, -110 }, { -218, 407 }, { -96, 607 },   { 96, 607 },   { 218, 407 },
                              { 228, -110 },  { 187, -428 }, { 0, -428 },    { -186, -428 } };
constexpr Offset kEight[8] = { { -348, 246 }, { -708, 98 }, { -708, -46 }, { -344, -164 },
                               { 374, -164 }, { 735, -46 }, { 735, 94 },   { 374, 246 } };

// N comes from the table itself, so the check follows its length. The seat is unsigned: a -1
// converted to it becomes the largest value and gets the zero vector.
template<uint32_t N>
OrvexEngine::Vector3 Pick(const Offset (&table)[N], uint32_t seat)
{
    if (seat >= N)
        return OrvexEngine::Vector3(0.0f, 0.0f, 0.0f);
    return OrvexEngine::Vector3(table[seat].x, table[seat].y, 0.0f);
}
} // namespace seatmarkeroffsets

OrvexEngine::Vector3 SeatMarkerOffsets::ForSeat(uint32_t seat, int32_t layout)
{
    namespace smo = seatmarkeroffsets;
    return layout == 1 ? smo::Pick(smo::kCompact, seat) : smo::Pick(smo::kTall, seat);
}

OrvexEngine::Vector3 SeatMarkerOffsets8::ForSeat(uint32_t seat)
{
    return seatmarkeroffsets::Pick(seatmarkeroffsets::kEight, seat);
}
} // namespace Game
