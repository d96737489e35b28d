// The game's network tests step the player loop while a local server answers in real time.
#pragma once

#include "Game/Network/NetworkEvents.h"
#include "Game/Services/SessionManager.h"
#include "Game/Testing/GameTestSupport.h"
#include "Runtime/WebRequest/Testing/WebRequestTestSupport.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "ServerClient/Transport/Testing/ClientTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace gametest
{
// The bound of real time on one wait of a game network test: a whole game frame runs between two
// looks at the network, and on a loaded machine under the sanitizers those frames and the local
// server's answers both come slowly (the client tests' own bound, kWaitLimit, was seen to run out
// there). A wait that holds returns as soon as it does; only a failing one takes this long.
inline constexpr std::chrono::seconds kGameWaitLimit{ 60 };

// Frames of the fake clock's step, with a little real time after each for the network, until
// done holds or kGameWaitLimit of real time passes; returns whether done held.
template<class Done>
bool FramesUntil(GameScope& scope, Done done, double step = 0.02)
{
    const auto limit = std::chrono::steady_clock::now() + kGameWaitLimit;
    while (!done())
    {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        scope.Frame(step);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The same for routines waiting on web requests: after each frame the requests' completions
// are delivered for up to 10 ms of real time, or until done holds. Bounded by real time, not
// by a count of frames, so that a slow answer on a loaded machine cannot use the wait up.
template<class Done>
bool WebFramesUntil(GameScope& scope, Done done)
{
    return FramesUntil(scope, [&] {
        webrequesttest::PumpUntil(done, std::chrono::milliseconds(10));
        return done();
    });
}

// The session's client goes at the test program's end as at the game's: the session keeps it for
// the whole run, and the threads of its last connection (the connect thread, the tunnel's
// requests) are joined as it goes instead of being left to the process's exit, where they would
// count as threads never joined. The network events let go of its handlers first.
class SessionClientEnd : public testing::Environment
{
public:
    void TearDown() override
    {
        if (!Game::SessionManager::HasInstance())
            return;
        Game::SessionManager* session = Game::SessionManager::GetInstance();
        Game::NetworkEvents::GetInstance()->Reset();
        if (session->client)
            session->client->Disconnect();
        session->client.reset();
    }
};
inline testing::Environment* const kSessionClientEnd = testing::AddGlobalTestEnvironment(new SessionClientEnd());
} // namespace gametest
