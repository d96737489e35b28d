/*
 * Plays tweens from one process-wide list. StartTween and StartSequence add a handle to it and
 * make sure a hidden runner object exists; the runner's LateUpdate calls StepTweens, which
 * advances the listed tweens that are playing and then drops the ended ones. Control runs from
 * Advance through Goto, which handles the delay, start, finish and callbacks, to Render, which
 * turns time into eased progress and hands it to the apply function. A sequence overrides Render
 * to drive its members through Goto, so a member is taken off the list when it is inserted.
 */
#include "Platform/GameKits/Tween/Tweens.h"

#include "Content/Scripts/ContentScripts.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Objects/Object.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Input/Time.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace GameKits
{
namespace
{
constexpr float kPi = 3.14159265358979f;

// Four arcs of the same parabola, each shifted to its own lowest point and lifted. They meet at 1:
// at t = 1/2.75 the first gives 7.5625 / 7.5625 = 1 and the second 0.25 + 0.75 = 1, so changing
// one constant opens a jump.
float BounceOut(float t)
{
    if (t < 1.0f / 2.75f)
        return 7.5625f * t * t;
    if (t < 2.0f / 2.75f)
    {
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f)
    {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}

float ElasticOut(float t)
{
    // The ends are returned outright because the formula misses 1 at t = 1 by about 0.0005.
    if (t <= 0.0f || t >= 1.0f)
        return t <= 0.0f ? 0.0f : 1.0f;
    return std::pow(2.0f, -10.0f * t) * std::sin((t * 10.0f - 0.75f) * (2.0f * kPi / 3.0f)) + 1.0f;
}

// In, out and in-out forms of a curve given by its "in" form.
template<class In>
float Shape(int form, float t, In in)
{
    switch (form)
    {
        case 0: return in(t);
        case 1: return 1.0f - in(1.0f - t);
        // Each half plays the curve at double speed and half height, the second one mirrored. For
        // x * x, t = 0.25 gives 0.25 * 0.5 = 0.125 and t = 0.75 gives 1 - 0.125 = 0.875.
        default: return t < 0.5f ? in(2.0f * t) * 0.5f : 1.0f - in(2.0f - 2.0f * t) * 0.5f;
    }
}

std::vector<TweenHandle>& Running()
{
    // Never destroyed: at exit the script runtime may already be gone, and a tween still running
    // then holds references into it.
    static std::vector<TweenHandle>* running = new std::vector<TweenHandle>();
    return *running;
}

void Register(const TweenHandle& tween)
{
    Running().push_back(tween);
    EnsureTweenStepping();
}

void StepFromPlayerLoop()
{
    if (Running().empty())
        return;
    StepTweens(OrvexEngine::Time::get_deltaTime(), OrvexEngine::Time::get_unscaledDeltaTime());
}
} // namespace

float EvaluateEase(TweenEase ease, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    const int32_t value = static_cast<int32_t>(ease);
    // Calls itself at most once more, since the default ease is inside the range.
    if (value < 0 || value >= kTweenEaseCount)
        return EvaluateEase(kDefaultTweenEase, t);
    if (ease == TweenEase::Linear)
        return t;
    if (ease == TweenEase::Spring)
    {
        const float s = (std::sin(t * kPi * (0.2f + 2.5f * t * t * t)) * std::pow(1.0f - t, 2.2f) + t) * (1.0f + 1.2f * (1.0f - t));
        return t >= 1.0f ? 1.0f : s;
    }
    if (ease == TweenEase::Punch)
    {
        if (t <= 0.0f || t >= 1.0f)
            return 0.0f;
        return std::pow(2.0f, -10.0f * t) * std::sin((t - 0.075f) * (2.0f * kPi) / 0.3f);
    }
    // Values 1 to 30 come in groups of three, in the order in, out, in-out. InOutCubic is 6, so
    // family = 5 / 3 = 1 and form = 5 % 3 = 2. A new curve placed among them must keep this
    // grouping.
    const int family = (value - 1) / 3;
    const int form = (value - 1) % 3;
    switch (family)
    {
        case 0: return Shape(form, t, [](float x) { return x * x; });
        case 1: return Shape(form, t, [](float x) { return x * x * x; });
        case 2: return Shape(form, t, [](float x) { return x * x * x * x; });
        case 3: return Shape(form, t, [](float x) { return x * x * x * x * x; });
        case 4: return Shape(form, t, [](float x) { return 1.0f - std::cos(x * kPi * 0.5f); });
        // The power alone would give 2^-10 at 0, not 0, and the value would jump at the start.
        case 5: return Shape(form, t, [](float x) { return x <= 0.0f ? 0.0f : std::pow(2.0f, 10.0f * (x - 1.0f)); });
        case 6: return Shape(form, t, [](float x) { return 1.0f - std::sqrt(std::max(0.0f, 1.0f - x * x)); });
        case 7: return Shape(form, t, [](float x) { return x * x * (2.70158f * x - 1.70158f); });
        // Shape expects the "in" form, so the "out" curve is mirrored here; asking for the out
        // form mirrors it again and gives ElasticOut(t) back.
        case 8: return Shape(form, t, [](float x) { return 1.0f - ElasticOut(1.0f - x); });
        default: return Shape(form, t, [](float x) { return 1.0f - BounceOut(1.0f - x); });
    }
}

Tween::Tween(float duration, Capture capture, Apply apply)
    : m_Duration(std::max(0.0f, duration)), m_Capture(std::move(capture)), m_Apply(std::move(apply))
{
}

Tween& Tween::SetDelay(float seconds)
{
    m_Delay = std::max(0.0f, seconds);
    return *this;
}
Tween& Tween::SetEase(TweenEase ease)
{
    m_Ease = ease;
    return *this;
}
Tween& Tween::SetLoops(int32_t count, TweenLoop mode)
{
    // Any negative count is stored as -1, and 0 becomes 1, so m_Loops is either -1 or at least 1.
    m_Loops = count < 0 ? -1 : std::max(1, count);
    m_LoopMode = mode;
    return *this;
}
Tween& Tween::SetUnscaledTime(bool unscaled)
{
    m_Unscaled = unscaled;
    return *this;
}
Tween& Tween::SetRelative(bool relative)
{
    m_Relative = relative;
    return *this;
}
Tween& Tween::SetId(std::string id)
{
    m_Id = std::move(id);
    return *this;
}
Tween& Tween::SetTarget(ScriptObject* target)
{
    m_Target = ScriptRef<ScriptObject>(target);
    // Remembered apart from the reference, so that TargetGone can tell a target that has gone from
    // one that was never set.
    m_HasTarget = target != nullptr;
    return *this;
}
Tween& Tween::OnStart(Callback callback)
{
    m_OnStart = std::move(callback);
    return *this;
}
Tween& Tween::OnUpdate(Callback callback)
{
    m_OnUpdate = std::move(callback);
    return *this;
}
Tween& Tween::OnComplete(Callback callback)
{
    m_OnComplete = std::move(callback);
    return *this;
}
Tween& Tween::Pause()
{
    m_Paused = true;
    return *this;
}
Tween& Tween::Play()
{
    m_Paused = false;
    return *this;
}

float Tween::Duration(bool includeLoops) const
{
    if (!includeLoops)
        return m_Duration;
    if (m_Loops < 0)
        return std::numeric_limits<float>::infinity();
    return m_Duration * float(m_Loops);
}

float Tween::Span() const
{
    return m_Delay + Duration(true);
}

// A null reference counts as gone. An engine object can be destroyed while its script object is
// still referenced, so for those the engine's own bool conversion decides; a target of another
// class lasts as long as its reference.
bool Tween::TargetGone() const
{
    if (!m_HasTarget)
        return false;
    ScriptObject* target = m_Target.Get();
    if (target == nullptr)
        return true;
    if (!ScriptClassIsSubclassOf(target->m_Class, OrvexEngine::ScriptClassOf<OrvexEngine::Object>(), false))
        return false;
    return !OrvexEngine::Object::op_Implicit(static_cast<OrvexEngine::Object*>(target));
}

void Tween::Kill(bool complete)
{
    if (!IsActive())
        return;
    if (complete)
        Complete();
    // Set after Complete, which does nothing on a tween that is no longer active. Without complete
    // no callback runs and the value stays where it was last written.
    m_Killed = true;
}

void Tween::Complete()
{
    if (!IsActive())
        return;
    const float whole = Duration(true);
    // A forever tween is cut to the plays begun so far, so that it has an end to jump to. With a
    // delay of 1, a duration of 2 and 6 seconds elapsed, position is 5, plays is floor(2.5) + 1 =
    // 3, and the jump goes to 1 + 6 = 7.
    if (std::isinf(whole))
    {
        const float one = Duration(false);
        const float position = std::max(0.0f, m_Elapsed - m_Delay);
        const float plays = one > 0.0f ? std::floor(position / one) + 1.0f : 1.0f;
        m_Loops = int32_t(plays);
    }
    Goto(m_Delay + Duration(true));
}

void Tween::Advance(float seconds)
{
    // Negative seconds count as 0, so stepping cannot turn the clock back; only a direct Goto can.
    Goto(m_Elapsed + std::max(0.0f, seconds));
}

void Tween::Goto(float elapsed)
{
    // Restart clears the completed flag, so going back revives a finished tween. A killed one
    // stays killed and stops at the next test.
    if (elapsed < m_Elapsed)
        Restart();
    if (!IsActive())
        return;
    if (TargetGone())
    {
        m_Killed = true;
        return;
    }
    // The clock moves before any callback runs, so callbacks read the new time. During the delay
    // this is all that changes: nothing is captured or written.
    m_Elapsed = elapsed;
    const float position = elapsed - m_Delay;
    if (position < 0.0f)
        return;
    if (!m_Started)
    {
        m_Started = true;
        // m_Captured outlives Restart, unlike m_Started. A replay calls OnStart again but keeps
        // the first start values; capturing anew would start it from wherever the last play left
        // the value.
        if (!m_Captured)
        {
            m_Captured = true;
            if (m_Capture)
                m_Capture();
        }
        if (m_OnStart)
            m_OnStart();
        // A callback may kill or complete this tween or destroy its target, so activity is tested
        // again after each one.
        if (!IsActive())
            return;
    }
    // A zero-length tween that does not loop forever finishes on its first render, since 0 >= 0.
    const bool finished = m_Loops >= 0 && position >= Duration(true);
    Render(position, finished);
    if (!IsActive())
        return;
    if (m_OnUpdate)
        m_OnUpdate();
    if (finished && IsActive())
    {
        // Set before the callback, so a Kill or Complete called inside it finds the tween ended
        // and does not run it twice.
        m_Completed = true;
        if (m_OnComplete)
            m_OnComplete();
    }
}

void Tween::Render(float position, bool finished)
{
    const float one = m_Duration;
    float cycle = 0.0f;
    float t = 1.0f;
    // The end is taken as the last play at t = 1. Dividing would give the start of a play too
    // many: with a duration of 2 and 3 loops, position 6 gives cycle 3 and t = 0 instead of cycle
    // 2 and t = 1.
    if (finished)
        cycle = float(std::max(1, m_Loops) - 1);
    else if (one > 0.0f)
    {
        cycle = std::floor(position / one);
        t = (position - cycle * one) / one;
    }
    // Odd plays run backwards, so a ping-pong of 2 loops ends at its start value.
    if (m_LoopMode == TweenLoop::PingPong && std::fmod(cycle, 2.0f) == 1.0f)
        t = 1.0f - t;
    // Incremental plays stack: the progress counts the plays before this one.
    const float base = m_LoopMode == TweenLoop::Incremental ? cycle : 0.0f;
    // The base is added after easing, so progress can pass 1: halfway through the third
    // incremental play of a linear tween it is 2.5.
    if (m_Apply)
        m_Apply(base + EvaluateEase(m_Ease, t));
}

void Tween::Restart()
{
    m_Elapsed = 0.0f;
    m_Started = false;
    m_Completed = false;
}

TweenSequence::TweenSequence() : Tween(0.0f, nullptr, nullptr)
{
    m_Ease = TweenEase::Linear;
}

// Left on the list, the member would be advanced by the runner as well as by its sequence.
void TweenSequence::Adopt(const TweenHandle& tween)
{
    std::vector<TweenHandle>& running = Running();
    running.erase(std::remove(running.begin(), running.end(), tween), running.end());
    tween->m_InSequence = true;
}

TweenSequence& TweenSequence::Append(const TweenHandle& tween)
{
    return Insert(Duration(false), tween);
}

TweenSequence& TweenSequence::AppendInterval(float seconds)
{
    m_Members.push_back(Member{ Duration(false), nullptr, nullptr });
    // The member just added holds neither tween nor callback; the pause lives in m_End. With an
    // end of 2 and an interval of 0.5, the next Append starts at 2.5.
    m_End = Duration(false) + std::max(0.0f, seconds);
    return *this;
}

TweenSequence& TweenSequence::Join(const TweenHandle& tween)
{
    // With one tween appended at 0 and the next at 2, a joined tween starts at 2. Callbacks and
    // intervals leave m_LastStart alone.
    const float at = m_Members.empty() ? Duration(false) : m_LastStart;
    return Insert(at, tween);
}

TweenSequence& TweenSequence::Insert(float at, const TweenHandle& tween)
{
    // A sequence holding itself would recurse without end in Duration.
    if (!tween || tween.get() == this)
        return *this;
    Adopt(tween);
    m_LastStart = std::max(0.0f, at);
    m_Members.push_back(Member{ m_LastStart, tween, nullptr });
    return *this;
}

TweenSequence& TweenSequence::AppendCallback(Callback callback)
{
    m_Members.push_back(Member{ Duration(false), nullptr, std::move(callback) });
    return *this;
}

// Worked out from the members on each call, so a delay or duration changed after insertion moves
// the end. Offsets already given to later members do not shift.
float TweenSequence::Duration(bool includeLoops) const
{
    float end = m_End;
    for (const Member& member : m_Members)
        if (member.tween)
            end = std::max(end, member.offset + member.tween->Span());
    if (!includeLoops)
        return end;
    if (m_Loops < 0)
        return std::numeric_limits<float>::infinity();
    return end * float(m_Loops);
}

void TweenSequence::Render(float position, bool finished)
{
    const float one = Duration(false);
    float local = one;
    if (!finished && one > 0.0f)
    {
        // Sequences repeat by restarting (a running-back sequence plays forward again).
        const float cycle = std::floor(position / one);
        local = position - cycle * one;
        // A new play resets the members so that tweens and callbacks run again. Plays skipped
        // within one step are not replayed.
        if (cycle != m_LastCycle)
        {
            RestartMembers();
            m_LastCycle = cycle;
        }
    }
    for (size_t i = 0; i < m_Members.size(); ++i)
    {
        Member& member = m_Members[i];
        if (member.offset > local && !finished)
            continue;
        // At the finish each member gets at least its full span; rounding in local - offset could
        // otherwise leave it just short of completing.
        if (member.tween)
            member.tween->Goto(finished ? std::max(member.tween->Span(), local - member.offset) : local - member.offset);
        else if (member.callback && !member.called)
        {
            // Marked before the call, so a callback that completes the sequence is not run a
            // second time.
            member.called = true;
            member.callback();
        }
        if (!IsActive())
            return;
    }
}

void TweenSequence::RestartMembers()
{
    for (Member& member : m_Members)
    {
        member.called = false;
        if (member.tween)
            member.tween->Restart();
    }
}

void TweenSequence::Restart()
{
    Tween::Restart();
    RestartMembers();
    m_LastCycle = 0.0f;
}

TweenHandle StartTween(float duration, Tween::Capture capture, Tween::Apply apply)
{
    TweenHandle tween = std::make_shared<Tween>(duration, std::move(capture), std::move(apply));
    Register(tween);
    return tween;
}

SequenceHandle StartSequence()
{
    SequenceHandle sequence = std::make_shared<TweenSequence>();
    Register(sequence);
    return sequence;
}

// Counted rather than taken from the list's size, as ended tweens stay listed until the end of a
// step.
size_t ActiveTweenCount()
{
    size_t count = 0;
    for (const TweenHandle& tween : Running())
        count += tween->IsActive() ? 1 : 0;
    return count;
}

int32_t KillTweensOf(const ScriptObject* target, bool complete)
{
    int32_t ended = 0;
    // Iterates a copy, since a completion callback may start tweens and so change the list.
    // Sequence members are not listed and are not found here.
    const std::vector<TweenHandle> running = Running();
    for (const TweenHandle& tween : running)
        if (tween->IsActive() && target != nullptr && tween->Target() == target)
        {
            tween->Kill(complete);
            ++ended;
        }
    return ended;
}

int32_t KillTweensWithId(const std::string& id, bool complete)
{
    int32_t ended = 0;
    const std::vector<TweenHandle> running = Running();
    for (const TweenHandle& tween : running)
        if (tween->IsActive() && tween->Id() == id)
        {
            tween->Kill(complete);
            ++ended;
        }
    return ended;
}

void KillAllTweens()
{
    const std::vector<TweenHandle> running = Running();
    for (const TweenHandle& tween : running)
        tween->Kill(false);
    Running().clear();
}

void StepTweens(float scaledSeconds, float unscaledSeconds)
{
    // A copy: callbacks start and end tweens while the step runs. It is kept from step to step
    // (emptied after each, so that it holds no tween) rather than made each frame; a step run
    // from inside a callback makes its own.
    static std::vector<TweenHandle> s_Kept;
    static bool s_KeptInUse = false;
    std::vector<TweenHandle> own;
    // False when a callback steps the tweens again: the outer loop is still walking the kept
    // vector, so the inner step must not refill it.
    const bool useKept = !s_KeptInUse;
    std::vector<TweenHandle>& step = useKept ? s_Kept : own;
    step.assign(Running().begin(), Running().end());
    // Its destructor empties the copy and frees the flag on every way out, including an exception
    // the loop does not catch.
    struct Release
    {
        std::vector<TweenHandle>& step;
        bool kept;
        ~Release()
        {
            step.clear();
            if (kept)
                s_KeptInUse = false;
        }
    } release{ step, useKept };
    s_KeptInUse = true;
    for (const TweenHandle& tween : step)
    {
        // Asked at each tween's turn, so one killed or paused by an earlier callback in this step
        // is skipped.
        if (!tween->IsPlaying())
            continue;
        try
        {
            tween->Advance(tween->UnscaledTime() ? unscaledSeconds : scaledSeconds);
        }
        catch (const ScriptExceptionError& error)
        {
            // A raising callback ends its own tween; the others go on.
            tween->Kill(false);
            OrvexEngine::Debug::LogException(error.GetException().Get());
        }
    }
    // Sweeps the live list, not the copy, so tweens started during the step are kept.
    std::vector<TweenHandle>& running = Running();
    running.erase(std::remove_if(running.begin(), running.end(), [](const TweenHandle& tween) { return !tween->IsActive(); }), running.end());
}

namespace
{
// The kit's own behaviour: its LateUpdate steps the running tweens once a frame, after the
// scripts' Update and the coroutines they resume, before the late updates registered after it.
struct TweenRunner : OrvexEngine::MonoBehaviour
{
    void LateUpdate() { StepFromPlayerLoop(); }
};

int32_t s_RunnerObjectID = 0;

void RegisterTweenRunnerClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // The class outlives the runner object, so making a second runner must not register it again.
    if (ScriptClassFromName(image, "", "TweenRunner") != nullptr)
        return;
    ScriptClass* klass =
        OrvexEngine::RegisterScriptClassOf<TweenRunner>(image, "", "TweenRunner", OrvexEngine::ScriptClassOf<OrvexEngine::MonoBehaviour>());
    ScriptAddVoidMethod<TweenRunner, &TweenRunner::LateUpdate>(klass, "LateUpdate");
}
} // namespace

void EnsureTweenStepping()
{
    // Looked up by instance ID rather than through a pointer, so a destroyed runner is noticed and
    // replaced.
    if (s_RunnerObjectID != 0 && OrvexEngine::Object::DoesObjectWithInstanceIDExist(s_RunnerObjectID))
        return;
    RegisterTweenRunnerClass();
    // Kept through scene loads and unsaved: it belongs to the kit, not to any scene.
    ScriptRef<OrvexEngine::GameObject> go = OrvexEngine::GameObject::New(ScriptStringNew("TweenRunner").Get());
    go->AddComponent<TweenRunner>();
    go->set_hideFlags(static_cast<int32_t>(kHideAndDontSave));
    OrvexEngine::Object::DontDestroyOnLoad(go.Get());
    // Stored last: if a step above raises, the next tween tries again.
    s_RunnerObjectID = go->GetInstanceID();
}
} // namespace GameKits
