// Time: the frame clocks of the engine's time manager as script code reads them (the delta time
// of the frame, the real time since start-up). Main thread.
#pragma once

namespace OrvexEngine
{
struct Time
{
    static float get_deltaTime();
    static float get_realtimeSinceStartup();
};
} // namespace OrvexEngine
