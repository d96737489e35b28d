/*
 * Advances one playing clip: its time, the wrapped time inside the clip's range, its blend weight
 * and the events passed on the way. UpdateTime moves the time, lets FireEvents dispatch what lies
 * between the old and new wrapped time, then runs the fade, which can stop the state. Event
 * handlers may change the state in the middle of an update, so the code compares clip, speed,
 * wrapped time and cursor bits before and after dispatching. The time since the start of play and
 * the wrapped time are kept side by side and must be changed together.
 */
#include "Runtime/Animation/AnimationState.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationEvents.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Transform/Transform.h"

#include <cassert>
#include <cmath>
#include <limits>

namespace animationstate_detail
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The half-cycle index of a ping-pong time: the quotient truncated towards zero, negative
// quotients first moved just below the next whole number down.
int32_t HalfCycle(double t, float start, float length)
{
    // Shifting negative quotients makes half cycles before the start count downwards: -0.5 becomes
    // about -1.5 and gives -1, and -1.5 gives -2, while 1.5 gives 1.
    float q = float((t - start) / length);
    if (q < 0.0f)
        q += -0.99999994f;
    // Beyond the range of the index (a time billions of cycles on) the parity no longer matters.
    if (!(q > -2.0e9f && q < 2.0e9f))
        return 0;
    // The negated test above also catches NaN, so the conversion gets a value that fits;
    // converting one that doesn't is undefined.
    return int32_t(q);
}

int SpeedSign(float speed) { return speed > 0.0f ? 1 : (speed < 0.0f ? -1 : 0); }
} // namespace animationstate_detail

// Maps an unbounded time into the clip's range. Times already in [start, stop) come back
// unchanged; stop itself is outside, so a loop turns it into start while the clamping modes keep
// it. Other modes return the time as it is.
float WrapAnimationTime(float start, float stop, int32_t mode, float t)
{
    if (t >= start && t < stop)
        return t;
    const float length = stop - start;
    switch (mode)
    {
        case kWrapOnce:
        case kWrapClampForever:
            return t < start ? start : stop;
        case kWrapLoop:
            if (length <= 0.0f)
                return start;
            // The floor makes this work on both sides of the range: with start 1 and stop 3, time
            // 6 gives 1 + 5 - 4 = 2, and time 0 gives 1 - 1 + 2 = 2.
            return start + (t - start) - length * std::floor((t - start) / length);
        case kWrapPingPong:
        {
            if (length <= 0.0f)
                return start;
            // The distance from the turning point at stop, between -length and length. With start
            // 0 and stop 2, time 3 gives u = 3 - 0 - 2 = 1 and so a wrapped time of 1, on the way
            // back.
            const float u = (t - start) - 2.0f * length * std::floor((t - start) / (2.0f * length)) - length;
            return start + (length - std::fabs(u));
        }
        default:
            return t;
    }
}

AnimationState::AnimationState()
{
    // GetOrCreateScriptWrapper passes the handle's address as the holder, and that address must
    // equal the state's own for the script object's pointer to be valid as an AnimationState.
    assert(static_cast<void*>(&m_ScriptWrapper) == static_cast<void*>(this) && "the state begins with its script object's handle");
    m_ClipLink.owner = this;
}

AnimationState::~AnimationState()
{
    m_ClipLink.Unlink();
    DetachScriptWrapper();
}

// The wrapper's first field is its pointer to the state (a tracked reference).
void AnimationState::DetachScriptWrapper()
{
    // Clears the back pointer first, so a script object that outlives the state no longer points
    // at it.
    if (ScriptObject* wrapper = ManagedHandle::Resolve(m_ScriptWrapper))
        *reinterpret_cast<AnimationState**>(reinterpret_cast<char*>(wrapper) + sizeof(ScriptObject)) = nullptr;
    // The object may be gone while the handle still holds something, so releasing doesn't depend
    // on the resolve above.
    if (m_ScriptWrapper.HasTarget() || m_ScriptWrapper.object != nullptr)
        ManagedHandle::Release(m_ScriptWrapper);
}

ScriptObject* AnimationState::GetOrCreateScriptWrapper()
{
    if (ScriptObject* live = ManagedHandle::Resolve(m_ScriptWrapper))
        return live;
    // The helper writes the holder's address into the object's first field: a class too small
    // for it gets no object.
    ScriptClass* klass = FindEngineScriptingClass("AnimationState");
    if (klass == nullptr || klass->instanceSize < int32_t(sizeof(ScriptObject) + sizeof(void*)))
        return nullptr;
    return GetOrCreateManagedCounterpart(&m_ScriptWrapper, klass);
}

// Resets playback to time 0, weight 0 and speed 1. Without a clip, the range, name and event flag
// keep their former values.
void AnimationState::Init(const core::string& name, AnimationClip* clip, int32_t wrapMode, bool isClone, double gameTime)
{
    SetFlag(kClone, isClone);
    if (clip != nullptr)
    {
        const std::pair<float, float> range = clip->GetRange();
        m_Start = range.first;
        m_Stop = range.second;
        m_ClipLink.InsertBefore(clip->GetStateList());
        m_Clip = clip;
        m_Name = name;
        SetFlag(kHasEvents, !clip->GetEvents().empty());
    }
    m_BlendMode = kAnimationBlend;
    m_Weight = 0.0f;
    m_WrappedTime = 0.0f;
    m_EndFadeLength = 0.0f;
    m_EventCursor = -1;
    m_Time = 0.0;
    m_LastUpdateTime = gameTime;
    m_Layer = 0;
    m_Speed = 1.0f;
    m_EffectiveSpeed = 1.0f;
    // The clone and event flags set above aren't in this mask and survive it. The cursor starts in
    // search mode, so the first FireEvents call finds its place from the wrapped time.
    m_Flags = uint16_t((m_Flags & ~(kFading | kEnabled | kStopWhenFaded | kQueued | kEndFadeStarted | kDestroyOnUpdate | kCursorNotFound)) |
                       kCursorSearch | kOwnsCurves);
    // Must follow the speed and the range, since the stop marker is derived from both.
    SetWrapMode(wrapMode);
    m_Time = 0.0;
    m_WrappedTime = WrapAnimationTime(m_Start, m_Stop, m_WrapMode, 0.0f);
    m_PendingDirty = Animation::kDirtyBindings | Animation::kDirtySort;
}

void AnimationState::SetWrapMode(int32_t mode)
{
    using namespace animationstate_detail;
    m_WrapMode = mode;
    m_WrappedTime = WrapAnimationTime(m_Start, m_Stop, mode, float(m_Time));
    // The marker is the end that play runs towards: stop going forward, start going backward.
    // Modes that never end by themselves get an infinity that no time can pass.
    if (mode == kWrapDefault || mode == kWrapOnce)
        m_StopMarker = m_Speed >= 0.0f ? m_Stop : m_Start;
    else
        m_StopMarker = m_Speed >= 0.0f ? kInfinity : -kInfinity;
}

void AnimationState::SetSpeed(float speed)
{
    m_Speed = speed;
    m_EffectiveSpeed = speed;
    // A change of sign moves the stop marker to the other end, so it is worked out again.
    SetWrapMode(m_WrapMode);
}

void AnimationState::SetTime(double seconds)
{
    m_Time = seconds;
    m_WrappedTime = WrapAnimationTime(m_Start, m_Stop, m_WrapMode, float(seconds));
    // The old cursor belongs to the former time. FireEvents also reads this bit after a dispatch
    // to notice that a handler has moved the time.
    SetCursorBits(kCursorSearch);
}

void AnimationState::SetEnabled(bool enabled, double gameTime)
{
    // Restarting the clock on the change from disabled to enabled keeps the disabled stretch out
    // of the next time step. Enabling twice changes nothing.
    if (enabled && !IsEnabled())
        m_LastUpdateTime = gameTime;
    SetFlag(kEnabled, enabled);
}

void AnimationState::Stop()
{
    // Has to be tested before the enabled flag is cleared below.
    if ((m_Flags & (kQueued | kEnabled)) == (kQueued | kEnabled))
        m_Flags |= kDestroyOnUpdate;
    m_Flags &= uint16_t(~(kEnabled | kFading | kStopWhenFaded));
    m_Time = 0.0;
    m_WrappedTime = WrapAnimationTime(m_Start, m_Stop, m_WrapMode, 0.0f);
    SetCursorBits(kCursorSearch);
}

// Starts a fade at a constant rate, so going from 0.2 to 1 in 0.4 seconds gives 2 per second.
// Lengths up to a millisecond use a huge rate instead of dividing by almost nothing.
void AnimationState::Fade(float target, float length, bool stopWhenFaded)
{
    float speed = length > 0.001f ? (target - m_Weight) / length : (target - m_Weight) * 100000.0f;
    // Repeating a fade to the same target must not slow it down: halfway through a one-second fade
    // to 1, a new one-second request would give 0.5, so the running speed of 1 is kept.
    if (HasFlag(kFading) && std::fabs(m_TargetWeight - target) < kAnimationWeightEpsilon && std::fabs(m_FadeSpeed) > std::fabs(speed))
        speed = m_FadeSpeed;
    // With the weight already at the target the speed would be 0 and FadeStep would never see it
    // pass the target. A large positive speed makes the next step with time in it finish the fade,
    // and stop the state if asked.
    if (std::fabs(speed) <= kAnimationWeightEpsilon)
        speed = 100000.0f;
    m_FadeSpeed = speed;
    m_TargetWeight = target;
    m_Flags &= uint16_t(~kEndFadeStarted);
    m_Flags |= kFading;
    SetFlag(kStopWhenFaded, stopWhenFaded);
}

// Returns true when the fade's end has stopped the state, not merely when the fade is done. An
// overshoot is cut back to the target.
bool AnimationState::FadeStep(bool force, float dt)
{
    m_Weight += m_FadeSpeed * dt;
    const bool complete = force || (m_FadeSpeed > 0.0f && m_Weight > m_TargetWeight) || (m_FadeSpeed <= 0.0f && m_Weight < m_TargetWeight);
    if (!complete)
        return false;
    m_Weight = m_TargetWeight;
    m_Flags &= uint16_t(~(kFading | kEndFadeStarted));
    if (HasFlag(kStopWhenFaded))
    {
        // Saved before Stop, which resets the wrapped time.
        m_TimeAtStop = m_WrappedTime;
        Stop();
        return true;
    }
    return false;
}

bool AnimationState::UpdateFading(float dt)
{
    bool stopped = false;
    if (!HasFlag(kEndFadeStarted) && (m_WrapMode == kWrapDefault || m_WrapMode == kWrapOnce))
    {
        // Seconds by which the time has passed the start of the end fade, in either direction:
        // with the marker at 10, a fade length of 2 and time 8.5, this is 0.5.
        const double overshoot =
            m_Speed >= 0.0f ? m_Time - (double(m_StopMarker) - m_EndFadeLength) : (double(m_StopMarker) + m_EndFadeLength) - m_Time;
        if (overshoot > 0.0)
        {
            Fade(0.0f, m_EndFadeLength, true);
            // Set after Fade, which clears this flag; otherwise the end fade would start again on
            // each update.
            m_Flags |= kEndFadeStarted;
            stopped = FadeStep(m_EndFadeLength == 0.0f, float(overshoot));
        }
    }
    // If the end fade has just stopped the state, the fading flag is already cleared, so a true
    // result isn't overwritten here.
    if (HasFlag(kFading))
        stopped = FadeStep(false, dt);
    return stopped;
}

bool AnimationState::UpdateTime(double gameTime, Animation& owner)
{
    const float dt = float(gameTime - m_LastUpdateTime);
    m_LastUpdateTime = gameTime;
    // Playback scales with the effective speed, while fades below take the unscaled step and go on
    // even at speed 0.
    const float d = dt * m_EffectiveSpeed;
    if (d == 0.0f)
        return UpdateFading(dt);

    const double previousTime = m_Time;
    m_Time += d;
    const float candidate = m_WrappedTime + d;
    const bool forward = m_EffectiveSpeed >= 0.0f;
    const float start = m_Start;
    const float stop = m_Stop;
    const float length = stop - start;
    const bool events = HasFlag(kHasEvents) && m_Clip != nullptr;
    // Compared after the switch to detect that an event handler has set the time.
    const float wrappedBefore = m_WrappedTime;
    float newWrapped = candidate;

    switch (m_WrapMode)
    {
        case kWrapDefault:
            newWrapped = candidate;
            if (events)
                FireEvents(owner, forward, false, candidate, start, start);
            break;
        case kWrapOnce:
        case kWrapClampForever:
        {
            const float t = float(m_Time);
            newWrapped = t < start ? start : (t > stop ? stop : t);
            if (events)
                FireEvents(owner, forward, false, t, start, start);
            break;
        }
        case kWrapLoop:
            if (candidate >= stop)
            {
                newWrapped = WrapAnimationTime(start, stop, kWrapLoop, float(m_Time));
                // The unwrapped time at which the cycle being left began: with range 0 to 2 and
                // time 4.5, the wrapped time is 0.5 and the offset 4.5 - 0.5 - 2 = 2.
                const double offset = m_Time - (newWrapped - start) - length;
                if (events && FireEvents(owner, forward, false, stop, start, offset))
                {
                    // The next cycle is entered at its first event. Clearing the bits prevents a
                    // search from the wrapped time, which still holds the value before the step.
                    m_EventCursor = 0;
                    SetCursorBits(0);
                    FireEvents(owner, forward, false, newWrapped, start, offset + length);
                }
            }
            else if (candidate < start)
            {
                newWrapped = WrapAnimationTime(start, stop, kWrapLoop, float(m_Time));
                const double offset = m_Time + (stop - newWrapped);
                if (events && FireEvents(owner, forward, false, start, start, offset))
                {
                    m_EventCursor = int32_t(m_Clip->GetEvents().size()) - 1;
                    SetCursorBits(0);
                    FireEvents(owner, forward, false, newWrapped, start, offset - length);
                }
            }
            else
            {
                newWrapped = candidate;
                if (events)
                    FireEvents(owner, forward, false, candidate, start, m_Time - (candidate - start));
            }
            break;
        case kWrapPingPong:
        {
            newWrapped = WrapAnimationTime(start, stop, kWrapPingPong, float(m_Time));
            // The clip's events may have been emptied since the state last looked.
            if (!events || length <= 0.0f || m_Clip->GetEvents().empty())
                break;
            const int32_t before = animationstate_detail::HalfCycle(previousTime, start, length);
            const int32_t now = animationstate_detail::HalfCycle(m_Time, start, length);
            const bool speedForward = m_Speed >= 0.0f;
            // Even half cycles run in the direction of the speed, odd ones against it: at speed 1
            // and range 0 to 2, time 3 lies in half cycle 1, so the clip plays backward.
            const bool nowForward = (now % 2 == 0) ? speedForward : !speedForward;
            const double s = speedForward ? 1.0 : -1.0;
            const AnimationClip::Events& list = m_Clip->GetEvents();
            if (before == now)
                FireEvents(owner, nowForward, false, newWrapped, start, m_Time - (newWrapped - start));
            else if (!nowForward)
            {
                // The unwrapped time of the turn at stop: with range 0 to 2 and forward speed,
                // time 2.5 wraps to 1.5 and gives 2.5 - 0.5 = 2.
                const double offset = m_Time - s * (stop - newWrapped);
                if (FireEvents(owner, true, m_Speed < 0.0f, stop, stop, offset))
                {
                    // An event exactly at stop has fired on the way there, so the way back begins
                    // with the one before it.
                    m_EventCursor = int32_t(list.size()) - (list.back().time == stop ? 2 : 1);
                    SetCursorBits(0);
                    FireEvents(owner, false, m_Speed >= 0.0f, newWrapped, start, offset);
                }
            }
            else
            {
                const double offset = m_Time - s * (newWrapped - start);
                if (FireEvents(owner, false, m_Speed >= 0.0f, start, start, offset))
                {
                    m_EventCursor = list.front().time == start ? 1 : 0;
                    SetCursorBits(0);
                    FireEvents(owner, true, m_Speed < 0.0f, newWrapped, stop, offset);
                }
            }
            break;
        }
        default:
            ErrorStringObject("Unknown wrapMode", 0);
            newWrapped = candidate;
            break;
    }
    // A wrapped time changed by a handler wins over the one computed here.
    if (m_WrappedTime == wrappedBefore)
        m_WrappedTime = newWrapped;
    return UpdateFading(dt);
}

// Dispatches events from the cursor up to and including the time given. True means the caller may
// carry on past a wrap; false means a handler changed the clip, time or speed so that the rest of
// the step no longer holds. Relies on the events being sorted by time.
bool AnimationState::FireEvents(Animation& owner, bool forward, bool reversedMapping, float to, float mapStart, double mapOffset)
{
    AnimationClip* clip = m_Clip;
    if (clip == nullptr)
        return true;
    AnimationClip::Events& events = clip->GetEvents();
    const int32_t count = int32_t(events.size());
    if ((m_Flags & kCursorBits) == kCursorSearch)
    {
        int32_t found = -1;
        // Picks the nearest event at or ahead of the wrapped time in the play direction: with
        // events at 0.5, 1 and 1.5 and a wrapped time of 1, both directions find index 1.
        if (forward)
        {
            for (int32_t i = 0; i < count && found < 0; ++i)
                if (events[size_t(i)].time >= m_WrappedTime)
                    found = i;
        }
        else
            for (int32_t i = count - 1; i >= 0 && found < 0; --i)
                if (events[size_t(i)].time <= m_WrappedTime)
                    found = i;
        if (found >= 0)
        {
            m_EventCursor = found;
            SetCursorBits(0);
        }
        else
            SetCursorBits(kCursorNotFound);
    }
    while (m_EventCursor >= 0 && m_EventCursor < int32_t(clip->GetEvents().size()))
    {
        const int32_t index = m_EventCursor;
        AnimationEvent& event = clip->GetEvents()[size_t(index)];
        // Copied before the dispatch, since a handler can edit the event list; for the same reason
        // the loop reads the size again each time round.
        const float eventTime = event.time;
        if (forward ? eventTime > to : eventTime < to)
            return true;
        const int speedSignBefore = animationstate_detail::SpeedSign(m_EffectiveSpeed);
        const float wrappedBefore = m_WrappedTime;
        DispatchAnimationEvent(event, owner, this, nullptr, nullptr);
        if (m_Clip != clip)
            return false;
        if ((m_Flags & kCursorBits) != kCursorSearch)
        {
            m_EventCursor += forward ? 1 : -1;
            continue;
        }
        // A handler that moved the time, or left the direction alone, keeps what it set. Otherwise
        // the sign of the speed has changed, and the state is put back to the moment of the event.
        if (animationstate_detail::SpeedSign(m_EffectiveSpeed) == speedSignBefore || m_WrappedTime != wrappedBefore)
            return false;
        const double difference = double(eventTime) - mapStart;
        // Turns the event's clip time into unwrapped time: with map start 0, offset 2 and event
        // 1.5 this is 3.5; reversed, offset 4 and event 0.3 give 3.7.
        m_Time = mapOffset + (reversedMapping ? -difference : difference);
        m_WrappedTime = eventTime;
        if (m_EffectiveSpeed == 0.0f)
            SetCursorBits(kCursorBits);
        else
        {
            // Steps against the former direction, so the event just fired isn't the first to fire
            // again.
            m_EventCursor = forward ? index - 1 : index + 1;
            SetCursorBits(0);
        }
        return false;
    }
    return true;
}

// Drops the clip, curves and names and cuts the links while the object itself lives on; the
// destructor repeats the unlinking and detaching.
void AnimationState::Destroy()
{
    m_Clip = nullptr;
    m_MixingTransforms.clear();
    m_Curves.clear();
    m_ClipLink.Unlink();
    m_Name.clear();
    m_ParentName.clear();
    DetachScriptWrapper();
}

void AnimationState::OnClipChanged(AnimationClip* clip)
{
    if (clip == nullptr)
    {
        m_Clip = nullptr;
        m_ClipLink.Unlink();
        SetFlag(kHasEvents, false); // no clip, no events to fire
    }
    else
    {
        const std::pair<float, float> range = clip->GetRange();
        m_Start = range.first;
        m_Stop = range.second;
        SetFlag(kHasEvents, !clip->GetEvents().empty());
        // Comes after the new range, from which it recomputes the wrapped time and the stop
        // marker.
        SetWrapMode(m_WrapMode);
    }
    m_PendingDirty |= Animation::kDirtyBindings;
}

// An empty set means no restriction. A listed transform matches whatever its flag says, but an
// ancestor counts only if its flag is true, which extends the entry to its descendants.
bool AnimationState::AppliesToTransform(const Transform& transform) const
{
    if (m_MixingTransforms.empty())
        return true;
    if (m_MixingTransforms.count(transform.GetInstanceID()) != 0)
        return true;
    for (const Transform* parent = transform.GetParent(); parent != nullptr; parent = parent->GetParent())
    {
        auto it = m_MixingTransforms.find(parent->GetInstanceID());
        if (it != m_MixingTransforms.end() && it->second)
            return true;
    }
    return false;
}
