// Time: the frame clocks of the engine's time manager as script code reads them: game time and
// its frame delta, the unscaled clock that UI animation follows while the time scale is 0, the
// fixed-step time, the scale and the frame count, and the real time since start-up. Main thread.
#pragma once

#include <cstdint>

namespace OrvexEngine
{
struct Time
{
    static float get_time();
    static float get_timeSinceLevelLoad();
    static float get_deltaTime();
    static float get_fixedTime();
    static float get_unscaledTime();
    static float get_unscaledDeltaTime();
    static float get_smoothDeltaTime();
    static float get_timeScale();
    // Outside [0, 100] the engine logs its range message and keeps the previous scale.
    static void set_timeScale(float value);
    static int32_t get_frameCount();
    static float get_realtimeSinceStartup();
};
} // namespace OrvexEngine
