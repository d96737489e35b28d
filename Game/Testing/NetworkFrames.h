// The game's network tests step the player loop while a local server answers in real time.
#pragma once

#include "Game/Testing/GameTestSupport.h"
#include "ServerClient/Transport/Testing/ClientTestSupport.h"

#include <chrono>
#include <thread>

namespace gametest
{
// Frames of the fake clock's step, with a little real time after each for the network, until
// done holds or the client tests' bound of real time passes; returns whether done held.
template<class Done>
bool FramesUntil(GameScope& scope, Done done, double step = 0.02)
{
    const auto limit = std::chrono::steady_clock::now() + clienttest::kWaitLimit;
    while (!done())
    {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        scope.Frame(step);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
} // namespace gametest
