/*
 * Turns a clip's timed events into script calls in two stages. FireAnimatorClipEvents works out
 * which events the window crossed and in what order, and hands each to DispatchAnimationEvent,
 * which walks the game object's components and invokes the method named by the event.
 * AddEventArgument chooses the argument from the type of the method's single parameter, and
 * NewEventObject builds the script object when that parameter is the event class itself. The
 * state, state info and clip info travel as borrowed pointers inside the event, set before a call
 * and cleared after it.
 */
#include "Runtime/Animation/AnimationEvents.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"

#include <cmath>
#include <optional>

namespace animationevents_detail
{
enum ParameterKind
{
    kNoParameter,
    kFloatParameter,
    kIntParameter,
    kStringParameter,
    kEventParameter,
    kObjectParameter,
    kEnumParameter,
    kUnusable,
};

ScriptRef<ScriptObject> NewEventObject(const AnimationEvent& event, ScriptClass* klass)
{
    ScriptRef<ScriptObject> object = NewScriptingObject(klass);
    // The fields are written straight into the instance, so a class registered smaller than the
    // native layout gets its object back unfilled instead of being written past its end.
    if (!object || klass->instanceSize < int32_t(sizeof(ScriptingAnimationEvent)))
        return object;
    ScriptingAnimationEventBody* body = &static_cast<ScriptingAnimationEvent*>(object.Get())->body;
    body->m_Time = event.time;
    body->m_FunctionName = NewScriptingString(event.functionName.c_str());
    body->m_StringParameter = NewScriptingString(event.data.c_str());
    if (Object* target = event.objectReferenceParameter)
        body->m_ObjectReferenceParameter = ScriptRef<ScriptObject>(GetOrCreateScriptingWrapper(target));
    body->m_FloatParameter = event.floatParameter;
    body->m_IntParameter = event.intParameter;
    body->m_MessageOptions = event.messageOptions;
    // A legacy state wins over animator info when both are set. Clip info is copied only together
    // with state info, and with neither the source field stays as the new object had it.
    if (event.stateSender != nullptr)
    {
        body->m_Source = 1;
        body->m_StateSender = ScriptRef<ScriptObject>(event.stateSender->GetOrCreateScriptWrapper());
    }
    else if (event.stateInfo != nullptr)
    {
        body->m_Source = 2;
        body->m_AnimatorStateInfo = *event.stateInfo;
        if (event.clipInfo != nullptr)
            body->m_AnimatorClipInfo = AnimatorClipInfoToScripting(*event.clipInfo);
    }
    return object;
}

// Adds the event's argument for the method's parameter; false when the method cannot take it.
bool AddEventArgument(ScriptMethodCall& call, const ScriptMethod& method, const AnimationEvent& event, ScriptRef<ScriptObject>& eventObject)
{
    if (method.params.empty())
        return true;
    if (method.params.size() > 1)
        return false;
    const ScriptCorlibClasses& corlib = ScriptGetCorlibClasses();
    ScriptClass* type = method.params[0].klass;
    if (type == nullptr)
        return false;
    // The built-in types and the event class are matched exactly, before the subclass and enum
    // tests.
    if (type == corlib.single)
    {
        call.AddFloat(event.floatParameter);
        return true;
    }
    if (type == corlib.int32)
    {
        call.AddInt(event.intParameter);
        return true;
    }
    if (type == corlib.string)
    {
        call.AddString(event.data.c_str());
        return true;
    }
    ScriptClass* eventClass = GetAnimationScriptClassTable().AnimationEvent;
    if (eventClass != nullptr && type == eventClass)
    {
        // The caller owns this reference, so the new object stays referenced until the call has
        // been invoked.
        eventObject = NewEventObject(event, eventClass);
        call.AddObject(eventObject.Get());
        return true;
    }
    if (ScriptingClassIsSubclassOf(type, GetEngineScriptClassTable().Object))
    {
        Object* target = event.objectReferenceParameter;
        if (target == nullptr)
        {
            call.AddObject(nullptr);
            return true;
        }
        ScriptObject* wrapper = GetOrCreateScriptingWrapper(target);
        // The object must be of the parameter's class or derive from it. Otherwise control falls
        // through to the final false and the caller logs the signature error; a missing target was
        // already passed as null above.
        if (wrapper != nullptr && ScriptingClassIsSubclassOf(wrapper->m_Class, type))
        {
            call.AddObject(wrapper);
            return true;
        }
    }
    if (type->isEnum)
    {
        call.AddEnum(event.intParameter);
        return true;
    }
    return false;
}
} // namespace animationevents_detail

using namespace animationevents_detail;

// Also returns false when the target has no game object. True says nothing about delivery: it is
// returned even if no behaviour has the method or the argument could not be built.
bool DispatchAnimationEvent(AnimationEvent& event, Component& target, AnimationState* state, const AnimatorStateInfo* stateInfo,
                            const NativeAnimatorClipInfo* clipInfo)
{
    GameObject* go = target.GetGameObjectPtr();
    if (go == nullptr || !go->IsActive())
        return false;
    // The handlers may add or remove components: the count is read again every step.
    for (size_t i = 0; i < go->GetComponentCount(); ++i)
    {
        MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(go->GetComponentPtrAtIndex(i));
        if (behaviour == nullptr)
            continue;
        ScriptClass* klass = behaviour->GetClass();
        ScriptObject* instance = behaviour->GetInstance();
        ScriptMethod* method = klass != nullptr ? FindScriptMethodCached(klass, event.functionName.c_str()) : nullptr;
        if (method == nullptr || instance == nullptr)
            continue;
        // Set only once a method and instance are found, and cleared at the end of the same step,
        // so the event keeps no pointer to the caller's state or window after the dispatch.
        event.stateSender = state;
        event.stateInfo = stateInfo;
        event.clipInfo = clipInfo;
        ScriptMethodCall call(method, instance);
        call.SetInstanceID(behaviour->GetInstanceID());
        ScriptRef<ScriptObject> eventObject;
        if (!AddEventArgument(call, *method, event, eventObject))
        {
            ErrorStringObject(FormatString("Failed to call AnimationEvent %s of class %s.\nThe function must have either 0 or 1 parameters "
                                           "and the parameter can only be: string, float, int, enum, Object and AnimationEvent.",
                                           event.functionName.c_str(), GetScriptingClassName(klass))
                                  .c_str(),
                              behaviour->GetInstanceID());
        }
        else
        {
            // The guard's scope is this block, so the destroy flags are restored before the next
            // component is looked at.
            RestoreDisallowDestroyFlags guard(1);
            ScriptRef<ScriptException> exception;
            call.Invoke(&exception); // an exception is logged against the behaviour
        }
        event.stateSender = nullptr;
        event.stateInfo = nullptr;
        event.clipInfo = nullptr;
    }
    return true;
}

void FireAnimatorClipEvents(AnimationClip& clip, const AnimatorClipEventWindow& window, Component& animator)
{
    const float from = window.m_From;
    const float to = window.m_To;
    if (from == to)
        return;
    if (clip.GetEvents().empty())
        return;
    // A handler may change the clip's events or destroy the clip: the window fires the events
    // the clip held when it began, from a copy of its own made before the first one fires
    // (most windows fire none, and then read the clip's own list).
    const AnimationClip::Events* events = &clip.GetEvents();
    std::optional<AnimationClip::Events> copy;
    const float length = clip.GetAverageDuration();
    const bool loops = to >= length && length != 0.0f && clip.IsLooping();
    // Bounded so that it converts to an integer; no window comes near it.
    const double loopCount = loops ? std::min(std::floor(double(to) / double(length)) + 1.0, 1e15) : 1.0;
    // The negated comparison also rejects NaN, which an infinite end over an infinite length
    // gives. A negative length can bring the count below one as well: an end of 1 over a length of
    // -2 gives floor(-0.5) + 1 = 0.
    if (!(loopCount >= 1.0))
        return;
    // The first call also points events at the copy, so the running loops go on with the same
    // indices and sizes while the clip's own list is free to change.
    auto fire = [&](size_t e) {
        if (!copy)
        {
            copy.emplace(*events);
            events = &*copy;
        }
        DispatchAnimationEvent((*copy)[e], animator, nullptr, &window.m_StateInfo, &window.m_ClipInfo);
    };
    // The maximum is taken over the whole list, but the passes below break at the first event
    // beyond the window's end and so rely on ascending times.
    float latest = (*events)[0].time;
    for (const AnimationEvent& event : *events)
        latest = std::max(latest, event.time);

    // The sign bit also catches a speed of negative zero. Time that ran forward under a negative
    // speed fires nothing, as the backward branch needs to below from.
    if (from < to && !std::signbit(window.m_Speed))
    {
        // Loops whose events all lie at or before from fire nothing: start at the first one
        // that can, and visit at most kMaxEventLoopsPerWindow loops up to the last.
        double first = 0.0;
        // With from 5.5, latest 0.95 and length 1 this gives floor(4.55) - 1 = 3. Loop 5 is the
        // first that can fire, at 5.95, so the start errs on the early side.
        if (loops)
            first = std::max(0.0, std::floor((double(from) - double(latest)) / double(length)) - 1.0);
        first = std::max(first, loopCount - kMaxEventLoopsPerWindow);
        const int64_t n = static_cast<int64_t>(loopCount);
        for (int64_t i = static_cast<int64_t>(first); i < n; ++i)
        {
            const double offset = double(length) * double(i);
            // With length 1, a window from 0.9 to 1.2 has two loops, and an event at time 0 would
            // land on 1.0 in the second. It is held back there unless the window sets m_TimeZero.
            const bool lastOfSeveral = n >= 2 && i == n - 1;
            for (size_t e = 0; e < events->size(); ++e)
            {
                const float time = float(offset + (*events)[e].time);
                if (time > to)
                    break;
                if (lastOfSeveral && (*events)[e].time == 0.0f && !window.m_TimeZero)
                    continue;
                // The window excludes from and includes to, so windows that meet end to start do
                // not fire the same event twice.
                if (from < time)
                    fire(e);
            }
        }
    }
    else if (to < from)
    {
        const int64_t n = static_cast<int64_t>(std::min<double>(loopCount, kMaxEventLoopsPerWindow));
        for (int64_t i = 0; i < n; ++i)
        {
            const double offset = double(length) * double(i);
            // Later loops lie further before to: once the last event is before it, none fires.
            if (float(double(latest) - offset) < to)
                break;
            // Backward playback meets the latest event first, so the list is walked from its end;
            // here too from is excluded and to included.
            for (size_t e = events->size(); e-- > 0;)
            {
                const float time = float(double((*events)[e].time) - offset);
                if (time < to)
                    break;
                if (time < from)
                    fire(e);
            }
        }
    }
}
