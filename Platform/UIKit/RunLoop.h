// The main run loop of the user-interface stand-in: blocks queued for the main queue, calls
// performed after a delay, and display links that fire on the display's vsync. A vsync is a
// 60 Hz tick of the steady clock when paced (a window on screen), or one tick per run-loop turn
// when free-running (headless, and tests, which step the loop by hand). Input sources (the
// window's event pump) are polled once per turn. Main thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace uikit
{
class RunLoop;

// Fires its target on every `frameInterval`-th vsync of the run loop it was added to, unless
// paused. Invalidation removes it from the loop; the object itself may outlive that.
class DisplayLink
{
public:
    explicit DisplayLink(std::function<void()> target) : m_Target(std::move(target)) {}
    DisplayLink(const DisplayLink&) = delete;
    DisplayLink& operator=(const DisplayLink&) = delete;
    ~DisplayLink();

    void AddToRunLoop(RunLoop& loop);
    void Invalidate();
    bool IsValid() const { return m_Loop != nullptr; }

    void SetFrameInterval(int32_t interval) { m_FrameInterval = interval < 1 ? 1 : interval; }
    int32_t FrameInterval() const { return m_FrameInterval; }
    void SetPaused(bool paused) { m_Paused = paused; }
    bool IsPaused() const { return m_Paused; }
    uint64_t FireCount() const { return m_Fired; }

private:
    friend class RunLoop;
    void Vsync();

    std::function<void()> m_Target;
    RunLoop* m_Loop = nullptr;
    int32_t m_FrameInterval = 1;
    bool m_Paused = false;
    uint64_t m_VsyncsSinceFire = 0;
    uint64_t m_Fired = 0;
};

// Something the loop polls once per turn (the window's events); true when it delivered input.
class InputSource
{
public:
    virtual ~InputSource() = default;
    virtual bool Poll() = 0;
};

class RunLoop
{
public:
    enum class Pacing
    {
        FreeRunning, // every turn is a vsync
        Vsync60,     // vsyncs at 60 Hz of the steady clock; a turn waits for the next one
    };

    static RunLoop& Main();

    void SetPacing(Pacing pacing) { m_Pacing = pacing; }
    Pacing GetPacing() const { return m_Pacing; }

    // Runs on a later turn, in the order queued.
    void DispatchAsync(std::function<void()> block);
    // Runs once the delay has passed; a delay of 0 runs on the next turn.
    void PerformAfterDelay(std::function<void()> block, double seconds);

    void AddInputSource(InputSource* source);
    void RemoveInputSource(InputSource* source);
    // Polls the input sources once without waiting; true when one delivered input.
    bool AcceptInput();

    // One turn: queued blocks and due delayed calls, then input, then (at a vsync) every
    // display link. Returns false when Stop was called before or during it: that turn answers
    // the stop, and the loop turns again afterwards (a run that ended, such as the Player's,
    // leaves a loop that later runs and turns still serve).
    bool RunOnce();
    // Turns until Stop.
    void Run();
    void Stop() { m_Stopped = true; }
    // True while a Stop waits for the turn that answers it.
    bool IsStopped() const { return m_Stopped; }
    uint64_t VsyncCount() const { return m_Vsyncs; }

    // For tests: drop everything queued, every link and source, and start again.
    void ResetForTests();

private:
    friend class DisplayLink;
    struct Delayed
    {
        std::chrono::steady_clock::time_point due;
        std::function<void()> block;
    };
    void RunDueBlocks();
    void WaitForVsync();
    // Clears a pending stop; true when there was one.
    bool AnswerStop();

    Pacing m_Pacing = Pacing::FreeRunning;
    std::vector<std::function<void()>> m_Queue;
    std::vector<Delayed> m_Delayed;
    std::vector<DisplayLink*> m_Links;
    std::vector<InputSource*> m_Sources;
    std::chrono::steady_clock::time_point m_NextVsync{};
    uint64_t m_Vsyncs = 0;
    bool m_Stopped = false;
};
} // namespace uikit
