// OneShotTimer: runs a handler once, on the timer's own thread, after an interval. Starting it
// again re-arms it; Stop cancels a pending run. The handler may stop or restart its own timer.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class OneShotTimer
{
public:
    OneShotTimer(double intervalMs, std::function<void()> handler);
    ~OneShotTimer(); // cancels and waits for the thread (unless called from the handler)

    double IntervalMs() const { return m_IntervalMs; }
    void Start();
    void Stop();

private:
    // What the timer thread uses lives apart from the timer, shared by both: a handler that
    // destroys its own timer returns into a thread whose state must still exist.
    struct State
    {
        std::function<void()> handler;
        std::mutex lock;
        std::condition_variable changed;
        bool armed = false;
        bool exit = false;
        std::chrono::steady_clock::time_point due;
    };
    static void Run(std::shared_ptr<State> state);

    const double m_IntervalMs;
    std::shared_ptr<State> m_State;
    std::thread m_Thread; // touched by the owner's thread only
};
