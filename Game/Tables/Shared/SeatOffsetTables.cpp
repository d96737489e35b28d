/*
 * Turns a seat number into a fixed x, y offset, with z always 0, read from constant tables. Each
 * GetOffset picks its table and passes it to Lookup, which handles missing seats for all of them.
 * A seat without an offset gives the zero vector, and the result carries no other sign that it was
 * missing. No state is kept, so calls may come in any order.
 */
#include "Game/Tables/Shared/SeatOffsetTables.h"

#include <array>
#include <optional>

namespace Game
{
namespace
{
using Offset = std::optional<std::array<float, 2>>;
// Holds the place of a seat without an offset, so that the seats after it keep their indices.
constexpr Offset kNone = std::nullopt;

template<size_t N>
OrvexEngine::Vector3 Lookup(const std::array<Offset, N>& table, uint32_t seat)
{
    // The range test must come first, as it keeps table[seat] inside the array. In kTableC, seat 4
    // gives (-170, 86, 0), while seat 1 (empty) and seat 8 (past the end) both give zero.
    if (seat >= N || !table[seat])
        return OrvexEngine::Vector3{ 0.0f, 0.0f, 0.0f };
    return OrvexEngine::Vector3{ (*table[seat])[0], (*table[seat])[1], 0.0f };
}

constexpr Offset At(float x, float y) { return std::array<float, 2>{ x, y }; }

constexpr std::array<Offset, 6> kTableA = { At(178, -16), At(178, 85), At(250, 4), At(-250, 4), At(-178, 85), At(-178, -16) };
constexpr std::array<Offset, 9> kTableB1 = { At(186, 22),   At(192, -41),   At(-126, -173), At(126, -173), At(-192, -44),
                                             At(-186, 23),  At(127, 169),   At(127, 169),   At(-127, 169) };
constexpr std::array<Offset, 9> kTableB2 = { At(160, 130), At(158, -113), At(-26, -174), At(0, -174),  At(-158, -115),
                                             At(-140, 136), At(-92, 124), At(125, 169),  At(130, 124) };
constexpr std::array<Offset, 8> kTableC = { At(170, 86), kNone, kNone, kNone, At(-170, 86), At(-110, 176), At(-5, 182), At(110, 176) };
constexpr std::array<Offset, 4> kTableD = { At(-180, -64), At(180, -64), At(-180, -64), At(180, -64) };
constexpr std::array<Offset, 8> kTableE = { At(132, 44), kNone, kNone, kNone, At(-132, 44), At(-73, 100), At(0, 130), At(76, 100) };
constexpr std::array<Offset, 8> kTableF = { At(0, 160), At(220, 160), At(0, 160), kNone, At(0, 160), At(-220, 160), At(0, 160), At(0, 160) };
constexpr std::array<Offset, 8> kTableG = { At(232, -32), At(220, 50),  At(220, 50),  At(232, 126),
                                            At(-232, 126), At(-220, 50), At(-220, 50), At(-232, -32) };
constexpr std::array<Offset, 6> kTableH = { At(320, 200), At(0, -240), At(0, -240), At(-320, 200), At(0, 270), At(0, 270) };
} // namespace

OrvexEngine::Vector3 SeatOffsetTableA::GetOffset(uint32_t seat) { return Lookup(kTableA, seat); }
// Only layout 1 selects kTableB1; every other value falls to kTableB2. Seat 0 gives (186, 22) in
// the first and (160, 130) in the second.
OrvexEngine::Vector3 SeatOffsetTableB::GetOffset(uint32_t seat, int32_t layout) { return Lookup(layout == 1 ? kTableB1 : kTableB2, seat); }
OrvexEngine::Vector3 SeatOffsetTableC::GetOffset(uint32_t seat) { return Lookup(kTableC, seat); }
OrvexEngine::Vector3 SeatOffsetTableD::GetOffset(uint32_t seat) { return Lookup(kTableD, seat); }
OrvexEngine::Vector3 SeatOffsetTableE::GetOffset(uint32_t seat) { return Lookup(kTableE, seat); }
OrvexEngine::Vector3 SeatOffsetTableF::GetOffset(uint32_t seat) { return Lookup(kTableF, seat); }
OrvexEngine::Vector3 SeatOffsetTableG::GetOffset(uint32_t seat) { return Lookup(kTableG, seat); }
OrvexEngine::Vector3 SeatOffsetTableH::GetOffset(uint32_t seat) { return Lookup(kTableH, seat); }
} // namespace Game
