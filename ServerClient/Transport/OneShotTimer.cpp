/*
 * Keeps one thread asleep on a condition variable and lets it call the handler when the due time
 * has come. Start, Stop and the destructor change the shared State under its lock and then notify;
 * Run looks at the flags and the due time again after waking. The thread is created by the first
 * Start and reused by later ones.
 */
#include "ServerClient/Transport/OneShotTimer.h"

#include <pthread.h>

OneShotTimer::OneShotTimer(double intervalMs, std::function<void()> handler)
    : m_IntervalMs(intervalMs), m_State(std::make_shared<State>())
{
    m_State->handler = std::move(handler);
}

OneShotTimer::~OneShotTimer()
{
    {
        std::lock_guard<std::mutex> lock(m_State->lock);
        m_State->exit = true;
        m_State->armed = false;
    }
    m_State->changed.notify_all();
    if (m_Thread.joinable())
    {
        if (m_Thread.get_id() == std::this_thread::get_id())
            m_Thread.detach(); // destroyed by its own handler: the thread ends on its own
        else
            m_Thread.join();
    }
}

void OneShotTimer::Start()
{
    {
        std::lock_guard<std::mutex> lock(m_State->lock);
        m_State->due = std::chrono::steady_clock::now() +
                       std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double, std::milli>(m_IntervalMs));
        m_State->armed = true;
        if (!m_Thread.joinable())
            m_Thread = std::thread(&OneShotTimer::Run, m_State);
    }
    m_State->changed.notify_all();
}

void OneShotTimer::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_State->lock);
        m_State->armed = false;
    }
    m_State->changed.notify_all();
}

void OneShotTimer::Run(std::shared_ptr<State> state)
{
    pthread_setname_np(pthread_self(), "OneShotTimer");
    std::unique_lock<std::mutex> lock(state->lock);
    while (!state->exit)
    {
        if (!state->armed)
        {
            state->changed.wait(lock);
            continue;
        }
        if (state->changed.wait_until(lock, state->due) == std::cv_status::timeout || std::chrono::steady_clock::now() >= state->due)
        {
            // A Start during the wait may have moved due, say from 100 to 200 ms; a wake-up at 100
            // then goes back to waiting.
            if (!state->armed || state->exit || std::chrono::steady_clock::now() < state->due)
                continue;
            // Cleared before the handler runs, so a Start made inside the handler is not wiped out
            // afterwards.
            state->armed = false;
            // A copy: the handler may destroy the timer, and with it nothing the thread still needs.
            std::function<void()> handler = state->handler;
            // Start and Stop take this lock, so a handler calling them would deadlock if it were
            // still held.
            lock.unlock();
            handler();
            lock.lock();
        }
    }
}
