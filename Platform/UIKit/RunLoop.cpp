#include "Platform/UIKit/RunLoop.h"

#include <algorithm>
#include <thread>

namespace uikit
{
DisplayLink::~DisplayLink() { Invalidate(); }

void DisplayLink::AddToRunLoop(RunLoop& loop)
{
    if (m_Loop == &loop)
        return;
    Invalidate();
    m_Loop = &loop;
    loop.m_Links.push_back(this);
}

void DisplayLink::Invalidate()
{
    if (m_Loop == nullptr)
        return;
    std::vector<DisplayLink*>& links = m_Loop->m_Links;
    links.erase(std::remove(links.begin(), links.end(), this), links.end());
    m_Loop = nullptr;
}

void DisplayLink::Vsync()
{
    if (m_Paused)
        return;
    // The link counts vsyncs while it runs; the first fire comes at the first vsync.
    if (m_VsyncsSinceFire % static_cast<uint64_t>(m_FrameInterval) != 0)
    {
        ++m_VsyncsSinceFire;
        return;
    }
    m_VsyncsSinceFire = 1;
    ++m_Fired;
    if (m_Target)
        m_Target();
}

RunLoop& RunLoop::Main()
{
    static RunLoop loop;
    return loop;
}

void RunLoop::DispatchAsync(std::function<void()> block) { m_Queue.push_back(std::move(block)); }

void RunLoop::PerformAfterDelay(std::function<void()> block, double seconds)
{
    const auto delay = std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds < 0 ? 0 : seconds));
    m_Delayed.push_back(Delayed{ std::chrono::steady_clock::now() + delay, std::move(block) });
}

void RunLoop::AddInputSource(InputSource* source)
{
    if (std::find(m_Sources.begin(), m_Sources.end(), source) == m_Sources.end())
        m_Sources.push_back(source);
}

void RunLoop::RemoveInputSource(InputSource* source) { m_Sources.erase(std::remove(m_Sources.begin(), m_Sources.end(), source), m_Sources.end()); }

bool RunLoop::AcceptInput()
{
    bool delivered = false;
    const std::vector<InputSource*> sources = m_Sources;
    for (InputSource* source : sources)
        delivered = source->Poll() || delivered;
    return delivered;
}

void RunLoop::RunDueBlocks()
{
    // Blocks queued while these run wait for the next turn.
    std::vector<std::function<void()>> queue;
    queue.swap(m_Queue);
    for (std::function<void()>& block : queue)
        block();

    const auto now = std::chrono::steady_clock::now();
    std::vector<Delayed> due;
    for (auto it = m_Delayed.begin(); it != m_Delayed.end();)
    {
        if (it->due <= now)
        {
            due.push_back(std::move(*it));
            it = m_Delayed.erase(it);
        }
        else
            ++it;
    }
    for (Delayed& d : due)
        d.block();
}

void RunLoop::WaitForVsync()
{
    if (m_Pacing != Pacing::Vsync60)
        return;
    constexpr auto period = std::chrono::microseconds(16667);
    const auto now = std::chrono::steady_clock::now();
    if (m_NextVsync == std::chrono::steady_clock::time_point{} || m_NextVsync + period < now)
        m_NextVsync = now; // first turn, or a long frame: no burst of catch-up vsyncs
    else
        std::this_thread::sleep_until(m_NextVsync);
    m_NextVsync += period;
}

bool RunLoop::AnswerStop()
{
    if (!m_Stopped)
        return false;
    m_Stopped = false;
    return true;
}

bool RunLoop::RunOnce()
{
    if (AnswerStop())
        return false;
    // A link added during this turn first fires at the next vsync.
    const std::vector<DisplayLink*> links = m_Links;
    RunDueBlocks();
    if (AnswerStop())
        return false;
    AcceptInput();
    if (AnswerStop())
        return false;
    WaitForVsync();
    ++m_Vsyncs;
    // A target may invalidate links (its own or others) while the vsync goes round.
    for (DisplayLink* link : links)
    {
        if (std::find(m_Links.begin(), m_Links.end(), link) != m_Links.end())
            link->Vsync();
        if (m_Stopped)
            break;
    }
    return !AnswerStop();
}

void RunLoop::Run()
{
    while (RunOnce())
    {
    }
}

void RunLoop::ResetForTests()
{
    for (DisplayLink* link : std::vector<DisplayLink*>(m_Links))
        link->Invalidate();
    m_Queue.clear();
    m_Delayed.clear();
    m_Sources.clear();
    m_Pacing = Pacing::FreeRunning;
    m_NextVsync = {};
    m_Vsyncs = 0;
    m_Stopped = false;
}
} // namespace uikit
