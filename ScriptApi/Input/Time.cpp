#include "ScriptApi/Input/Time.h"

#include "ScriptApi/Core/InternalCall.h"

namespace OrvexEngine
{
float Time::get_deltaTime()
{
    return ORVEX_ICALL("OrvexEngine.Time::get_deltaTime()", float())();
}

float Time::get_realtimeSinceStartup()
{
    return ORVEX_ICALL("OrvexEngine.Time::get_realtimeSinceStartup()", float())();
}
} // namespace OrvexEngine
