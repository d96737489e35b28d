/*
 * Keeps two running times, the frame time taken from the platform clock and the fixed time that
 * follows it in steps, and copies the current one into the active holder that readers see. A frame
 * calls Update() first, which moves the frame time; StepFixedTime() is then called until it
 * answers false, and that last call makes the frame time active again. ResetTime() and
 * DidChangeLevel() raise first-frame flags that replace measured time with zero and then a nominal
 * step, so loading time does not enter the game time.
 */
#include "Runtime/PlayerLoop/TimeManager.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <cassert>
#include <cmath>
#include <ctime>

ORVEX_DEFINE_OBJECT_CLASS(TimeManager)

namespace timemanager_detail
{
ElapsedSecondsFunction s_ElapsedSeconds = nullptr;

double MonotonicSeconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double DefaultElapsedSeconds()
{
    // Set on the first call, so the count starts near zero at first use; the monotonic clock does
    // not jump when the system date is changed.
    static const double s_Launch = MonotonicSeconds();
    return MonotonicSeconds() - s_Launch;
}

constexpr float kDefaultFixedTimestep = 0.02f;
constexpr float kNominalFrameTime = 0.02f;
constexpr float kMinimumTimestep = 0.00001f;
} // namespace timemanager_detail

using namespace timemanager_detail;

void SetElapsedSecondsFunction(ElapsedSecondsFunction function) { s_ElapsedSeconds = function; }
double GetPlatformElapsedSeconds() { return s_ElapsedSeconds != nullptr ? s_ElapsedSeconds() : DefaultElapsedSeconds(); }

// The timestep is set before ResetTime(), which divides by it. The time scale and the maximums
// stay 0 until ResetToDefaults() or a transfer fills them.
TimeManager::TimeManager(MemLabelIdentifier label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    m_FixedTime.deltaTime = kDefaultFixedTimestep;
    ResetTime(IsWorldPlaying());
}

void TimeManager::ResetTime(bool playing)
{
    m_DynamicTime.currentTime = 0.0;
    m_DynamicTime.lastTime = 0.0;
    m_DynamicTime.unscaledTime = 0.0;
    if (playing)
    {
        m_DynamicTime.deltaTime = kNominalFrameTime;
        m_DynamicTime.unscaledDeltaTime = kNominalFrameTime;
        m_DynamicTime.inverseDeltaTime = 50.0f;
    }
    else
    {
        m_DynamicTime.deltaTime = 0.0f;
        m_DynamicTime.inverseDeltaTime = 0.0f;
    }
    m_DynamicTime.smoothDeltaTime = 0.0f;
    m_DynamicTime.smoothingWeight = 0.0f;

    m_FixedTime.currentTime = 0.0;
    m_FixedTime.lastTime = 0.0;
    m_FixedTime.unscaledTime = 0.0;
    m_FixedTime.unscaledDeltaTime = m_FixedTime.deltaTime;
    m_FixedTime.inverseDeltaTime = 1.0f / m_FixedTime.deltaTime;

    m_ActiveTime = m_DynamicTime;
    m_InFixedStep = false;
    m_FirstFrame = true;
    m_FirstFrameAfterReset = true;
    m_FirstFixedFrame = true;
    m_FrameCount = 0;
    m_RenderFrameCount = 0;

    m_ZeroTime = m_StartupTime = GetPlatformElapsedSeconds();
    m_LevelLoadOffset = 0.0;
    m_CaptureFramerate = 0;
}

void TimeManager::ResetToDefaults()
{
    m_FixedTime.deltaTime = kDefaultFixedTimestep;
    m_TimeScale = 1.0f;
    m_MaximumTimestep = 1.0f / 3.0f;
    m_MaximumParticleTimestep = 0.03f;
}

void TimeManager::TransferStreamedWrite(transfer::StreamedWrite& t) { Transfer(t); }
void TimeManager::TransferStreamedRead(transfer::StreamedRead& t) { Transfer(t); }
void TimeManager::TransferTypeTree(transfer::TypeTree& t) { Transfer(t); }
void TimeManager::TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) { Transfer(t); }
void TimeManager::TransferSafeRead(transfer::SafeRead& t) { Transfer(t); }

// The step is brought into 0.0001 to 10 before the maximums are compared with it: a stored 50
// becomes 10, and a maximum of 0.1 is then raised to 10.
void TimeManager::CheckConsistency()
{
    float& step = m_FixedTime.deltaTime;
    if (!(step >= 0.0001f)) // also a stored NaN
        step = 0.0001f;
    else if (step > 10.0f)
        step = 10.0f;
    if (m_MaximumTimestep < step)
        m_MaximumTimestep = step;
    if (m_MaximumParticleTimestep < step)
        m_MaximumParticleTimestep = step;
}

void TimeManager::AwakeAfterLoad(int32_t awakeMode)
{
    GlobalGameManager::AwakeAfterLoad(awakeMode);
    // A transfer fills the timestep but not the values derived from it, so they are rebuilt here:
    // 0.02 gives an inverse of 50.
    m_FixedTime.inverseDeltaTime = 1.0f / m_FixedTime.deltaTime;
    m_FixedTime.smoothDeltaTime = m_FixedTime.deltaTime;
}

void TimeManager::Update()
{
    ++m_FrameCount;
    ++m_RenderFrameCount;
    if (m_TimeFrozen)
        return;

    const double now = GetPlatformElapsedSeconds();
    const double real = now - m_StartupTime;
    m_DynamicTime.unscaledDeltaTime = static_cast<float>(real - m_DynamicTime.unscaledTime);
    m_DynamicTime.unscaledTime = real;

    const double last = m_DynamicTime.currentTime;
    double next;
    bool wasReset = false;
    if (m_CaptureFramerate >= 1)
    {
        // With a capture rate the clock is ignored: 25 adds 0.04 s a frame at scale 1, however
        // long the frame took.
        next = last + static_cast<double>((1.0f / static_cast<float>(m_CaptureFramerate)) * m_TimeScale);
        wasReset = m_FirstFrameAfterReset;
    }
    else if (m_FirstFrame)
    {
        // The first frame leaves every time at its reset value.
        m_FirstFrame = false;
        return;
    }
    else if (m_FirstFrameAfterReset)
    {
        next = last + static_cast<double>(m_TimeScale * kNominalFrameTime);
        wasReset = true;
    }
    else
    {
        // The last update left now - m_ZeroTime equal to currentTime, so this is the real time
        // since then. With a maximum of 1/3 and scale 2, a 2 s frame adds 0.667 s; a clock that
        // stood still still adds 0.00001 s times the scale.
        const double elapsed = (now - m_ZeroTime) - last;
        if (elapsed > static_cast<double>(m_MaximumTimestep))
            next = last + static_cast<double>(m_MaximumTimestep * m_TimeScale);
        else if (elapsed < static_cast<double>(kMinimumTimestep))
            next = last + static_cast<double>(m_TimeScale * kMinimumTimestep);
        else if (std::fabs(m_TimeScale - 1.0f) <= 0.000001f)
            next = now - m_ZeroTime; // no float rounding of the elapsed time at scale 1
        else
            next = last + elapsed * static_cast<double>(m_TimeScale);
    }

    m_DynamicTime.lastTime = last;
    m_DynamicTime.currentTime = next;
    const float delta = static_cast<float>(next - last);
    m_DynamicTime.inverseDeltaTime = delta > kMinimumTimestep ? 1.0f / delta : 1.0f;

    float& weight = m_DynamicTime.smoothingWeight;
    // From 0 the weight climbs 0.2, 0.36, 0.488 towards 1, so the share of the new delta falls 1,
    // 0.56, 0.41 towards 0.2: the first delta is taken whole instead of being averaged with 0.
    weight = weight * 0.8f + 0.2f;
    const float share = 0.2f / weight;
    m_DynamicTime.smoothDeltaTime = delta * share + m_DynamicTime.smoothDeltaTime * (1.0f - share);

    m_DynamicTime.deltaTime = delta;
    m_ActiveTime = m_DynamicTime;
    m_InFixedStep = false;
    // Clamped or scaled time is absorbed: later frames continue from the new time.
    m_ZeroTime = now - next;

    if (wasReset)
    {
        m_FirstFrameAfterReset = false;
        // Restarts the smoothing, so the next measured delta is taken whole and the nominal one
        // drops out.
        m_DynamicTime.smoothingWeight = 0.0f;
    }
}

// Advances one timestep unless that would pass the frame time: with fixed time 0.02, step 0.02 and
// frame time 0.07 it gives 0.04, 0.06, then false, and the leftover 0.01 waits for a later frame.
bool TimeManager::StepFixedTime()
{
    const double next = m_FixedTime.currentTime + static_cast<double>(m_FixedTime.deltaTime);
    if (next > m_DynamicTime.currentTime)
    {
        if (!m_FirstFixedFrame)
        {
            m_ActiveTime = m_DynamicTime;
            m_InFixedStep = false;
            return false;
        }
        // After a reset one fixed step runs at time 0 without advancing.
        m_FixedTime.lastTime = m_FixedTime.currentTime;
    }
    else
    {
        m_FixedTime.lastTime = m_FixedTime.currentTime;
        if (!m_FirstFixedFrame)
        {
            m_FixedTime.currentTime = next;
            if (m_TimeScale != 0.0f)
            {
                // Maps the step back onto real time: at scale 0.5, a step 0.03 s before the frame
                // time lies 0.06 s before the frame's real time. Scale 0 would divide by zero, so
                // the old values stay then.
                const double unscaled = m_DynamicTime.unscaledTime + (next - m_DynamicTime.currentTime) / static_cast<double>(m_TimeScale);
                m_FixedTime.unscaledDeltaTime = static_cast<float>(unscaled - m_FixedTime.unscaledTime);
                m_FixedTime.unscaledTime = unscaled;
            }
        }
    }
    m_ActiveTime = m_FixedTime;
    m_InFixedStep = true;
    m_FirstFixedFrame = false;
    return true;
}

// The same test as in StepFixedTime() without stepping; the two conditions must be changed
// together.
bool TimeManager::IsFixedStepDue() const
{
    return m_FixedTime.currentTime + static_cast<double>(m_FixedTime.deltaTime) <= m_DynamicTime.currentTime || m_FirstFixedFrame;
}

void TimeManager::SetTimeScale(float scale)
{
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // refused; the old scale stays.
    if (!(scale >= 0.0f && scale <= 100.0f))
    {
        LogMessage("Time.timeScale is out of range. Needs to be between 0 and 100.", 0, "", __LINE__, kLogModeError);
        return;
    }
    m_TimeScale = scale;
}

void TimeManager::DidChangeLevel()
{
    // Game time runs on across levels; the offset alone makes the time since level load start at
    // 0.
    m_LevelLoadOffset = -m_DynamicTime.currentTime;
    m_FirstFrame = true;
    m_FirstFrameAfterReset = true;
}

double TimeManager::GetRealtimeSinceStartup() const { return GetPlatformElapsedSeconds() - m_StartupTime; }

TimeManager* GetTimeManagerIfExists() { return static_cast<TimeManager*>(GetGameManager(kTimeManagerSlot)); }

// Requires a registered manager; code that can run without one uses GetTimeManagerIfExists() and
// tests for null.
TimeManager& GetTimeManager()
{
    TimeManager* manager = GetTimeManagerIfExists();
    assert(manager != nullptr && "the time manager is made with the global game managers");
    return *manager;
}
