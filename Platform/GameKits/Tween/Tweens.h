// The game's tween engine, under both of its kits: a tween changes a value from its start to
// its end over a duration after a delay, shaped by an easing curve, played once, a number of
// times or forever (restarting or running back), on scaled game time or on real time. A sequence
// plays tweens one after another (or together, with Join/Insert). Every tween that is not inside
// a sequence is stepped once per frame from the player loop (after the scripts' update and the
// coroutines, before their late update); a new tween starts on its own at the next step.
// The table-driven kit (TableTween.h) and the sequence kit (SequenceKit.h) make their tweens
// here. Main thread only.
#pragma once

#include "Platform/ScriptRuntime/ScriptRuntime.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace GameKits
{
// The 33 easing curves (values 0 to 32).
enum class TweenEase : int32_t
{
    Linear = 0,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InSine, OutSine, InOutSine,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InBack, OutBack, InOutBack,
    InElastic, OutElastic, InOutElastic,
    InBounce, OutBounce, InOutBounce,
    Spring,
    Punch,
};
inline constexpr int32_t kTweenEaseCount = 33;
// The curve both kits use when none is given.
inline constexpr TweenEase kDefaultTweenEase = TweenEase::OutQuad;

// The eased progress of the curve at t in [0, 1]; a value outside the 33 counts as the default.
// Every curve but Punch gives 0 at 0 and 1 at 1; Punch starts and ends at 0.
float EvaluateEase(TweenEase ease, float t);

// 0: played once; 1: each repetition starts again from the beginning; 2: every second
// repetition runs back to the start; 3: each repetition goes on from where the last one ended
// by the same change (a move of 1 played three times moves 3).
enum class TweenLoop : int32_t
{
    None = 0,
    Restart = 1,
    PingPong = 2,
    Incremental = 3,
};

class Tween;
class TweenSequence;
using TweenHandle = std::shared_ptr<Tween>;
using SequenceHandle = std::shared_ptr<TweenSequence>;

class Tween : public std::enable_shared_from_this<Tween>
{
public:
    // Captures the start values when the tween first starts (after its delay).
    using Capture = std::function<void()>;
    // Writes the value at eased progress p (0 the start, 1 the end).
    using Apply = std::function<void(float p)>;
    using Callback = std::function<void()>;

    Tween(float duration, Capture capture, Apply apply);
    virtual ~Tween() = default;

    // Settings: made before the tween's first step (later changes apply from the next step).
    Tween& SetDelay(float seconds);
    Tween& SetEase(TweenEase ease);
    // count -1: forever; 0 and 1: once.
    Tween& SetLoops(int32_t count, TweenLoop mode = TweenLoop::Restart);
    Tween& SetUnscaledTime(bool unscaled);
    // Relative: the end a kit tween is given is an offset from the value it starts from.
    Tween& SetRelative(bool relative = true);
    Tween& SetId(std::string id);
    // The object the tween belongs to (KillTweensOf finds it by this); when the object is
    // destroyed the tween ends without its completion callback.
    Tween& SetTarget(ScriptObject* target);
    Tween& OnStart(Callback callback);
    Tween& OnUpdate(Callback callback);
    Tween& OnComplete(Callback callback);
    // A paused tween keeps its place and is not stepped.
    Tween& Pause();
    Tween& Play();

    // Seconds of one play (without the delay), or of all plays with includeLoops (forever:
    // infinity). A sequence's duration is the end of its last member.
    virtual float Duration(bool includeLoops = true) const;
    float Delay() const { return m_Delay; }
    // The delay and every play: the span a tween fills inside a sequence.
    float Span() const;
    const std::string& Id() const { return m_Id; }
    ScriptObject* Target() const { return m_Target.Get(); }
    bool UnscaledTime() const { return m_Unscaled; }
    bool IsRelative() const { return m_Relative; }
    TweenEase Ease() const { return m_Ease; }
    int32_t Loops() const { return m_Loops; }
    TweenLoop LoopMode() const { return m_LoopMode; }
    // A tween whose target was destroyed has ended, whether or not a step has seen it yet.
    bool IsPlaying() const { return IsActive() && !m_Paused; }
    bool IsActive() const { return !m_Killed && !m_Completed && !TargetGone(); }
    bool IsComplete() const { return m_Completed; }
    bool HasStarted() const { return m_Started; }
    // Elapsed seconds of the tween's own clock (delay included).
    float Elapsed() const { return m_Elapsed; }

    // Ends the tween; with complete, it first jumps to its end and calls its completion callback.
    void Kill(bool complete = false);
    // Jumps to the end now (the completion callback runs); a tween that loops forever ends at
    // the end of its current play.
    void Complete();

    // The kit's clock: advances by seconds and writes the value. For the runner and for
    // sequences; code that plays tweens never calls it.
    void Advance(float seconds);
    // Sets the clock (delay included) and writes the value there. Going back restarts the
    // plays (the start values stay as first captured).
    void Goto(float elapsed);
    bool InSequence() const { return m_InSequence; }

protected:
    virtual void Render(float position, bool finished);
    virtual void Restart();
    bool TargetGone() const;

    friend class TweenSequence;
    float m_Duration;
    Capture m_Capture;
    Apply m_Apply;
    float m_Delay = 0.0f;
    TweenEase m_Ease = kDefaultTweenEase;
    int32_t m_Loops = 1;
    TweenLoop m_LoopMode = TweenLoop::Restart;
    bool m_Unscaled = false;
    bool m_Relative = false;
    std::string m_Id;
    ScriptRef<ScriptObject> m_Target;
    bool m_HasTarget = false;
    Callback m_OnStart;
    Callback m_OnUpdate;
    Callback m_OnComplete;
    float m_Elapsed = 0.0f;
    bool m_Started = false;
    bool m_Captured = false;
    bool m_Completed = false;
    bool m_Killed = false;
    bool m_Paused = false;
    bool m_InSequence = false;
};

// Members placed at offsets on the sequence's own timeline.
class TweenSequence : public Tween
{
public:
    TweenSequence();

    // At the current end; the member's delay is part of its place.
    TweenSequence& Append(const TweenHandle& tween);
    // A pause at the current end.
    TweenSequence& AppendInterval(float seconds);
    // Starts with the member appended last (at the current end when there is none).
    TweenSequence& Join(const TweenHandle& tween);
    TweenSequence& Insert(float at, const TweenHandle& tween);
    TweenSequence& AppendCallback(Callback callback);

    float Duration(bool includeLoops = true) const override;
    size_t MemberCount() const { return m_Members.size(); }

protected:
    void Render(float position, bool finished) override;
    void Restart() override;

private:
    struct Member
    {
        float offset;
        TweenHandle tween; // null for a callback
        Callback callback;
        bool called = false;
    };
    // Takes the tween out of the runner: the sequence steps it now.
    void Adopt(const TweenHandle& tween);
    void RestartMembers();
    std::vector<Member> m_Members;
    float m_End = 0.0f;
    float m_LastStart = 0.0f;
    float m_LastCycle = 0.0f;
};

// A tween of the captured start to the end through Capture/Apply, registered with the runner.
TweenHandle StartTween(float duration, Tween::Capture capture, Tween::Apply apply);
// A new sequence, registered with the runner.
SequenceHandle StartSequence();

// The running tweens (not their sequences' members).
size_t ActiveTweenCount();
// Ends every tween whose target is the object (none complete), or whose id is the text.
// Returns how many were ended.
int32_t KillTweensOf(const ScriptObject* target, bool complete = false);
int32_t KillTweensWithId(const std::string& id, bool complete = false);
void KillAllTweens();
// One step of every running tween: scaled tweens by scaledSeconds, the others by
// unscaledSeconds. The player loop calls it with the frame's times; tweens started during the
// step wait for the next one.
void StepTweens(float scaledSeconds, float unscaledSeconds);
// Makes the kit's runner object, whose behaviour steps the tweens in its LateUpdate, when it
// does not exist (starting a tween does it; a host that destroyed it gets it back with the
// next tween).
void EnsureTweenStepping();
} // namespace GameKits
