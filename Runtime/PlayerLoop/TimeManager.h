// The time manager (game manager 7): game time. Once per frame (slot 0) it advances the
// frame ("dynamic") time from the platform clock, scaled by the time scale and clamped by
// the maximum allowed timestep; the player loop then steps the fixed time one fixed
// timestep at a time while a step is due, making the fixed time active for the fixed-step
// slots. Everything that reads "the time" reads the active holder. Main thread only.
#pragma once

#include "Runtime/Objects/GameManager.h"

#include <cstdint>

// The platform clock the time manager reads: seconds since launch. The application shell
// installs its own; null restores the default monotonic clock (seconds since first use).
typedef double (*ElapsedSecondsFunction)();
void SetElapsedSecondsFunction(ElapsedSecondsFunction function);
double GetPlatformElapsedSeconds();

struct TimeHolder
{
    double currentTime = 0.0;
    double lastTime = 0.0;
    double unscaledTime = 0.0; // real elapsed time at this step
    float deltaTime = 0.0f;
    float unscaledDeltaTime = 0.0f;
    float smoothDeltaTime = 0.0f;
    float smoothingWeight = 0.0f;
    float inverseDeltaTime = 0.0f;
};

class TimeManager : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(TimeManager, GlobalGameManager)
public:
    static constexpr int32_t kClassID = 5;

    explicit TimeManager(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);

    // The frame update (player-loop slot 0).
    virtual void Update();

    void ResetToDefaults() override;
    void CheckConsistency() override;
    void AwakeAfterLoad(int32_t awakeMode) override;

    void ResetTime(bool playing);
    // Before each pass of the fixed-step loop: true when one more fixed step runs (the fixed
    // time is active then); false makes the dynamic time active again.
    bool StepFixedTime();
    bool IsFixedStepDue() const;
    // Out-of-range values (outside [0, 100], or not a number) are refused with an error.
    void SetTimeScale(float scale);
    void DidChangeLevel();
    void SetFirstFrameAfterReset() { m_FirstFrameAfterReset = true; }
    // Whether the player is paused (state 2), as the player's pause hands it down.
    void SetPause(bool paused) { m_IsPaused = paused; }
    bool IsPaused() const { return m_IsPaused; }
    double GetRealtimeSinceStartup() const;

    // What scripts read (they convert the doubles to float).
    double GetCurTime() const { return m_ActiveTime.currentTime; }
    double GetTimeSinceLevelLoad() const { return m_ActiveTime.currentTime + m_LevelLoadOffset; }
    float GetDeltaTime() const { return m_ActiveTime.deltaTime; }
    float GetUnscaledDeltaTime() const { return m_ActiveTime.unscaledDeltaTime; }
    float GetSmoothDeltaTime() const { return m_ActiveTime.smoothDeltaTime; }
    double GetUnscaledTime() const { return m_ActiveTime.unscaledTime; }
    double GetFixedTime() const { return m_FixedTime.currentTime; }
    double GetDynamicTime() const { return m_DynamicTime.currentTime; }
    float GetTimeScale() const { return m_TimeScale; }
    int32_t GetFrameCount() const { return m_FrameCount; }
    int32_t GetRenderFrameCount() const { return m_RenderFrameCount; }
    bool IsInFixedStep() const { return m_InFixedStep; }

    float GetFixedDeltaTime() const { return m_FixedTime.deltaTime; }
    void SetFixedDeltaTime(float step) { m_FixedTime.deltaTime = step; }
    float GetMaximumDeltaTime() const { return m_MaximumTimestep; }
    void SetMaximumDeltaTime(float step) { m_MaximumTimestep = step; }
    float GetMaximumParticleDeltaTime() const { return m_MaximumParticleTimestep; }
    void SetMaximumParticleDeltaTime(float step) { m_MaximumParticleTimestep = step; }

    const TimeHolder& GetActiveTimeHolder() const { return m_ActiveTime; }
    const TimeHolder& GetFixedTimeHolder() const { return m_FixedTime; }
    const TimeHolder& GetDynamicTimeHolder() const { return m_DynamicTime; }

    // Stored with the global managers: without these the player reads none of the settings and
    // runs at time scale 0 with no maximum timestep.
    void TransferStreamedWrite(transfer::StreamedWrite& t) override;
    void TransferStreamedRead(transfer::StreamedRead& t) override;
    void TransferTypeTree(transfer::TypeTree& t) override;
    void TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) override;
    void TransferSafeRead(transfer::SafeRead& t) override;

    // The serialized settings, in stored order; the serialization back ends supply
    // transfer.Transfer(field, name).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_FixedTime.deltaTime, "Fixed Timestep");
        transfer.Transfer(m_MaximumTimestep, "Maximum Allowed Timestep");
        transfer.Transfer(m_TimeScale, "m_TimeScale");
        transfer.Transfer(m_MaximumParticleTimestep, "Maximum Particle Timestep");
    }

private:
    TimeHolder m_FixedTime;   // deltaTime is the fixed timestep
    TimeHolder m_DynamicTime;
    TimeHolder m_ActiveTime;  // a copy of one of the two
    bool m_FirstFrame = false;
    bool m_FirstFrameAfterReset = false;
    bool m_IsPaused = false;
    bool m_FirstFixedFrame = false;
    int32_t m_FrameCount = 0;
    int32_t m_RenderFrameCount = 0;
    [[maybe_unused]] int32_t m_Unused = 0;
    int32_t m_CaptureFramerate = 0; // 0 = off
    double m_ZeroTime = 0.0;        // platform time at which game time 0 lies
    double m_StartupTime = 0.0;
    double m_LevelLoadOffset = 0.0;
    bool m_TimeFrozen = false;
    bool m_InFixedStep = false;
    float m_TimeScale = 0.0f;
    float m_MaximumTimestep = 0.0f;
    float m_MaximumParticleTimestep = 0.0f;
};

// Game manager 7 (null when there is none).
TimeManager& GetTimeManager();
TimeManager* GetTimeManagerIfExists();
