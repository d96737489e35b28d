/*
 * Passes each clock read, and the one write of the scale, to the engine through an internal call
 * named by its script signature; no value is stored here. The function type beside each name has
 * to agree with the native function, as the call is made through it.
 */
#include "ScriptApi/Input/Time.h"

#include "ScriptApi/Core/InternalCall.h"

namespace OrvexEngine
{
float Time::get_time() { return ORVEX_ICALL("OrvexEngine.Time::get_time()", float())(); }
float Time::get_timeSinceLevelLoad() { return ORVEX_ICALL("OrvexEngine.Time::get_timeSinceLevelLoad()", float())(); }
float Time::get_deltaTime() { return ORVEX_ICALL("OrvexEngine.Time::get_deltaTime()", float())(); }
float Time::get_fixedTime() { return ORVEX_ICALL("OrvexEngine.Time::get_fixedTime()", float())(); }
float Time::get_unscaledTime() { return ORVEX_ICALL("OrvexEngine.Time::get_unscaledTime()", float())(); }
float Time::get_unscaledDeltaTime() { return ORVEX_ICALL("OrvexEngine.Time::get_unscaledDeltaTime()", float())(); }
float Time::get_smoothDeltaTime() { return ORVEX_ICALL("OrvexEngine.Time::get_smoothDeltaTime()", float())(); }
float Time::get_timeScale() { return ORVEX_ICALL("OrvexEngine.Time::get_timeScale()", float())(); }
// Passed on unclamped, since the engine keeps the range; reading the scale back shows whether the
// value was taken.
void Time::set_timeScale(float value) { ORVEX_ICALL("OrvexEngine.Time::set_timeScale(System.Single)", void(float))(value); }
int32_t Time::get_frameCount() { return ORVEX_ICALL("OrvexEngine.Time::get_frameCount()", int32_t())(); }
float Time::get_realtimeSinceStartup() { return ORVEX_ICALL("OrvexEngine.Time::get_realtimeSinceStartup()", float())(); }
} // namespace OrvexEngine
