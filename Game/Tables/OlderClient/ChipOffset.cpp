/*
 * Looks the seat up in the shared table, answering negative seats itself with zero.
 */
#include "Game/Tables/OlderClient/ChipOffset.h"

#include "Game/Tables/Shared/SeatOffsetTables.h"

namespace Game
{
OrvexEngine::Vector3 ChipOffset(int32_t seat)
{
    if (seat < 0)
        return OrvexEngine::Vector3{ 0.0f, 0.0f, 0.0f };
    return SeatOffsetTableF::GetOffset(uint32_t(seat));
}
} // namespace Game
