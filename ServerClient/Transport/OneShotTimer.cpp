#include "ServerClient/Transport/OneShotTimer.h"

#include <pthread.h>

OneShotTimer::OneShotTimer(double intervalMs, std::function<void()> handler)
    : m_IntervalMs(intervalMs), m_Handler(std::move(handler))
{
}

OneShotTimer::~OneShotTimer()
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Exit = true;
        m_Armed = false;
    }
    m_Changed.notify_all();
    if (m_Thread.joinable())
    {
        if (m_Thread.get_id() == std::this_thread::get_id())
            m_Thread.detach();
        else
            m_Thread.join();
    }
}

void OneShotTimer::Start()
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Due = std::chrono::steady_clock::now() +
                std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double, std::milli>(m_IntervalMs));
        m_Armed = true;
        if (!m_Thread.joinable())
            m_Thread = std::thread([this] { Run(); });
    }
    m_Changed.notify_all();
}

void OneShotTimer::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Armed = false;
    }
    m_Changed.notify_all();
}

void OneShotTimer::Run()
{
    pthread_setname_np(pthread_self(), "OneShotTimer");
    std::unique_lock<std::mutex> lock(m_Lock);
    while (!m_Exit)
    {
        if (!m_Armed)
        {
            m_Changed.wait(lock);
            continue;
        }
        if (m_Changed.wait_until(lock, m_Due) == std::cv_status::timeout || std::chrono::steady_clock::now() >= m_Due)
        {
            if (!m_Armed || m_Exit || std::chrono::steady_clock::now() < m_Due)
                continue;
            m_Armed = false;
            lock.unlock();
            m_Handler();
            lock.lock();
        }
    }
}
