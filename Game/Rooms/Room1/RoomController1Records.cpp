/*
 * Writes the room's seat requests into a keyed data object and reads its replies back out, the
 * reply's shape deciding which keys are read.
 */
#include "Game/Rooms/Room1/RoomController1Records.h"

#include "Game/Rooms/Room1/RoomController1Literals.h"
#include "ScriptApi/Core/Logging.h"
#include "ServerClient/Data/TypedObject.h"

namespace Game
{
void RoomSeatRequest::WriteParameters(TypedObject& data)
{
    data.PutText(Room1Literals::Keys::kPlayer, Player);
    data.PutInt(Room1Literals::Keys::kSeat, Seat);
}

int32_t FirstNumberedValue(const TypedObject& data)
{
    // Keys are tried in ascending order, whatever order they were added in: with "5" and "3"
    // present, "3" wins.
    for (int32_t k = 1; k <= 9; ++k)
        if (const std::string key = std::to_string(k); data.ContainsKey(key))
            return data.GetInt(key);
    return 0;
}

void RoomReply::Read(const TypedObject& data)
{
    namespace K = Room1Literals::Keys;
    if (m_LogsData)
        OrvexEngine::Debug::Log(ScriptStringNew(data.GetDump(false).c_str()).Get());
    // A TurnNumbered reply leaves HandIndex as it was.
    if (m_Shape != Shape::TurnNumbered)
        HandIndex = data.GetInt(K::kHandIndex);
    TurnSeat = data.GetInt(K::kTurnSeat);
    Third = m_Shape == Shape::HandTurnFurther ? data.GetInt(K::kFurther) : FirstNumberedValue(data);
}
} // namespace Game
