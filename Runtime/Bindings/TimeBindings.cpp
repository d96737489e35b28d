// OrvexEngine.Time: the frame clock; the time manager's doubles leave as floats.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/PlayerLoop/TimeManager.h"

namespace time_bindings
{
// A float keeps 24 significant bits, so absolute times get coarser as they grow: from 131072
// seconds (about 36 hours) on, neighbouring values lie 1/64 second apart. The delta times below
// are asked from the manager directly, not made by subtracting two of these.
float get_time() { return float(GetTimeManager().GetCurTime()); }
float get_timeSinceLevelLoad() { return float(GetTimeManager().GetTimeSinceLevelLoad()); }
// Passed on without a cast, unlike the absolute times.
float get_deltaTime() { return GetTimeManager().GetDeltaTime(); }
float get_fixedTime() { return float(GetTimeManager().GetFixedTime()); }
float get_unscaledTime() { return float(GetTimeManager().GetUnscaledTime()); }
float get_unscaledDeltaTime() { return GetTimeManager().GetUnscaledDeltaTime(); }
float get_smoothDeltaTime() { return GetTimeManager().GetSmoothDeltaTime(); }
float get_timeScale() { return GetTimeManager().GetTimeScale(); }
// The only call here that changes the clock. The scale is handed on as given, with no range check
// at this level.
void set_timeScale(float scale) { GetTimeManager().SetTimeScale(scale); }
// A whole number, so it does not lose precision the way the float times do.
int32_t get_frameCount() { return GetTimeManager().GetFrameCount(); }
float get_realtimeSinceStartup() { return float(GetTimeManager().GetRealtimeSinceStartup()); }
} // namespace time_bindings

void RegisterTimeBindings()
{
    using namespace time_bindings;
    // None of these functions takes a receiver: they all ask the one time manager, anew on each
    // call.
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.Time::get_time", get_time),
        BINDING("OrvexEngine.Time::get_timeSinceLevelLoad", get_timeSinceLevelLoad),
        BINDING("OrvexEngine.Time::get_deltaTime", get_deltaTime),
        BINDING("OrvexEngine.Time::get_fixedTime", get_fixedTime),
        BINDING("OrvexEngine.Time::get_unscaledTime", get_unscaledTime),
        BINDING("OrvexEngine.Time::get_unscaledDeltaTime", get_unscaledDeltaTime),
        BINDING("OrvexEngine.Time::get_smoothDeltaTime", get_smoothDeltaTime),
        BINDING("OrvexEngine.Time::get_timeScale", get_timeScale),
        BINDING("OrvexEngine.Time::set_timeScale", set_timeScale),
        BINDING("OrvexEngine.Time::get_frameCount", get_frameCount),
        BINDING("OrvexEngine.Time::get_realtimeSinceStartup", get_realtimeSinceStartup),
    };
    RegisterBindingTable(entries);
}
