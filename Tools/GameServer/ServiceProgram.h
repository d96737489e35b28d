// What the local servers' programs share: reading a whole-number option, and running until
// SIGINT or SIGTERM.
#pragma once

#include <csignal>
#include <cstdlib>
#include <pthread.h>

namespace gameserver
{
// Whether text is a whole decimal number within [low, high]; the number in out when it is.
inline bool ParseWholeNumber(const char* text, long low, long high, long* out)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (!text[0] || *end || value < low || value > high)
        return false;
    *out = value;
    return true;
}

// Blocks SIGINT and SIGTERM so that only Wait takes them (make one before any thread starts:
// threads inherit the mask) and ignores SIGPIPE, which a peer closing mid-write would raise.
class StopSignals
{
public:
    StopSignals()
    {
        sigemptyset(&m_Signals);
        sigaddset(&m_Signals, SIGINT);
        sigaddset(&m_Signals, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &m_Signals, nullptr);
        std::signal(SIGPIPE, SIG_IGN);
    }

    // Waits for either signal; its name.
    const char* Wait()
    {
        int received = 0;
        sigwait(&m_Signals, &received);
        return received == SIGINT ? "SIGINT" : "SIGTERM";
    }

private:
    sigset_t m_Signals;
};
} // namespace gameserver
