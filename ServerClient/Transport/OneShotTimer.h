// OneShotTimer: runs a handler once, on the timer's own thread, after an interval. Starting it
// again re-arms it; Stop cancels a pending run. The handler may stop or restart its own timer.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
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
    void Run();

    const double m_IntervalMs;
    std::function<void()> m_Handler;
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    bool m_Armed = false;
    bool m_Exit = false;
    std::chrono::steady_clock::time_point m_Due;
    std::thread m_Thread;
};
