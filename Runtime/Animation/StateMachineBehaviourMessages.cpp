/*
 * Calls script methods on the behaviours attached to a state or state machine. Registration hands
 * over the finders, whose signature check decides which methods are accepted for slots 22 to 28.
 * At send time both send functions go through Dispatch, which turns hash and layer into a range of
 * the index list, and each entry of that range into a behaviour and its method. Registration and
 * SlotOf must agree on the slots, and Dispatch relies on the checked signatures when it builds the
 * arguments.
 */
#include "Runtime/Animation/StateMachineBehaviourMessages.h"

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/StateMachineBehaviourVectorDescription.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Mono/ScriptingClassTables.h"

namespace statemachinebehaviourmessages_detail
{
// Takes exactly one message bit: 4 gives slot 24, while a combination such as 3 gives -1 like an
// unknown message.
int32_t SlotOf(uint32_t messageID)
{
    switch (messageID)
    {
        case kOnStateEnter:
            return 22;
        case kOnStateExit:
            return 23;
        case kOnStateUpdate:
            return 24;
        case kOnStateMove:
            return 25;
        case kOnStateIK:
            return 26;
        case kOnStateMachineEnter:
            return 27;
        case kOnStateMachineExit:
            return 28;
        default:
            return -1;
    }
}

enum Form
{
    kStateForm,        // (animator, state info, layer [, playable])
    kStateMachineForm, // (animator, path hash [, playable])
};

// A parameter of the expected class: a class the table does not hold accepts any class there.
bool ParameterIs(const ScriptMethod& method, size_t index, const ScriptClass* expected)
{
    return expected == nullptr || method.params[index].klass == expected;
}

// Returns the method itself when its parameters fit the form, otherwise null.
ScriptMethod* CheckSignature(ScriptMethod* method, Form form)
{
    if (method == nullptr)
        return nullptr;
    const AnimationScriptClassTable& table = GetAnimationScriptClassTable();
    // The base class's own empty versions: a behaviour that overrides none is sent nothing.
    if (table.StateMachineBehaviour != nullptr && method->klass == table.StateMachineBehaviour)
        return nullptr;
    const ScriptClass* integer = ScriptGetCorlibClasses().int32;
    const size_t count = method->params.size();
    if (form == kStateForm)
    {
        // The count comes first because ParameterIs indexes the parameters without checking the
        // bound.
        if (count != 3 && count != 4)
            return nullptr;
        if (!ParameterIs(*method, 0, table.Animator) || !ParameterIs(*method, 1, table.AnimatorStateInfo) || !ParameterIs(*method, 2, integer))
            return nullptr;
        if (count == 4 && !ParameterIs(*method, 3, table.AnimatorControllerPlayable))
            return nullptr;
        return method;
    }
    if (count != 2 && count != 3)
        return nullptr;
    if (!ParameterIs(*method, 0, table.Animator) || !ParameterIs(*method, 1, integer))
        return nullptr;
    if (count == 3 && !ParameterIs(*method, 2, table.AnimatorControllerPlayable))
        return nullptr;
    return method;
}

ScriptMethod* StateMethodFinder(ScriptMethod* method, const char*, ScriptClass*, int32_t) { return CheckSignature(method, kStateForm); }
ScriptMethod* StateMachineMethodFinder(ScriptMethod* method, const char*, ScriptClass*, int32_t)
{
    return CheckSignature(method, kStateMachineForm);
}

bool Dispatch(BehaviourMessageDispatcher& d, uint32_t hash, int32_t layer, uint32_t messageID, Form form, const AnimatorStateInfo* info)
{
    StateMachineBehaviourSender* sender = d.sender;
    if (sender == nullptr)
        return false;
    const dynamic_array<int32_t>& behaviours = sender->GetStateMachineBehaviourInstances();
    const StateMachineBehaviourVectorDescription& description = sender->GetStateMachineBehaviourVectorDescription();
    uint32_t begin = 0, end = 0;
    description.FindRange(hash, layer, begin, end);
    bool ran = false;
    for (uint32_t position = begin; position < end; ++position)
    {
        // Asked again before each behaviour, since the script called in the previous round may
        // have made the sender invalid.
        if (!sender->IsValid())
            break;
        // Later positions are larger still, so the loop ends here, whereas a bad index below skips
        // just its own entry.
        if (position >= description.m_StateMachineBehaviourIndices.size())
            break;
        // Two steps of lookup: with indices { 2, 1, 0 } and range 0 to 3, the behaviours run in
        // the order 2, 1, 0 of the instance list.
        const uint32_t index = description.m_StateMachineBehaviourIndices[position];
        if (index >= behaviours.size())
            continue;
        MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(PPtr<Object>::Dereference(behaviours[index]));
        if (behaviour == nullptr || behaviour->GetInstance() == nullptr || !behaviour->GetEnabled())
            continue;
        const int32_t slot = SlotOf(messageID);
        // Checked after the behaviour is found, so an empty range or disabled behaviours give no
        // warning.
        if (slot < 0)
        {
            LogMessage(FormatString("Unknow Message ID: %x", messageID).c_str(), 0, "", __LINE__, kLogModeScriptingWarning,
                       d.animator != nullptr ? d.animator->GetInstanceID() : 0);
            continue;
        }
        ScriptMethod* method = behaviour->GetScriptCache() != nullptr ? behaviour->GetScriptCache()->GetMethod(slot) : nullptr;
        if (method == nullptr)
            continue;
        ScriptMethodCall call(method, behaviour->GetInstance());
        call.AddObject(d.animator != nullptr ? GetOrCreateScriptingWrapper(d.animator) : nullptr);
        // Both locals are declared outside the branches because the call holds pointers to them
        // until Invoke. A fresh copy for each behaviour keeps writes through the pointer away from
        // the caller's info and the next behaviour.
        AnimatorStateInfo copy;
        PlayableHandle handle;
        if (form == kStateForm)
        {
            copy = *info;
            call.AddStructPointer(&copy);
            call.AddInt(layer);
        }
        else
            call.AddInt(int32_t(hash));
        // CheckSignature admits this count or one less, so equality means that the method takes
        // the trailing playable.
        const size_t withPlayable = form == kStateForm ? 4 : 3;
        if (method->params.size() == withPlayable)
        {
            if (d.controllerPlayable != nullptr)
                handle = d.controllerPlayable->GetHandle();
            // Without a controller playable a default handle is still passed, so that the argument
            // count matches the parameters.
            call.AddStructPointer(&handle);
        }
        call.SetInstanceID(behaviour->GetInstanceID());
        ScriptRef<ScriptException> exception;
        call.Invoke(&exception);
        // An exception does not stop the loop: if the first behaviour throws and the second
        // finishes, the result is true.
        ran = ran || exception.Get() == nullptr;
    }
    return ran;
}
} // namespace statemachinebehaviourmessages_detail

using namespace statemachinebehaviourmessages_detail;

// The animator and playable start as null and are set separately; until then scripts receive a
// null animator and a default handle.
void InitBehaviourMessageDispatcher(BehaviourMessageDispatcher& dispatcher, StateMachineBehaviourSender* sender)
{
    dispatcher.sender = sender;
    dispatcher.animator = nullptr;
    dispatcher.controllerPlayable = nullptr;
}

bool SendStateMessage(BehaviourMessageDispatcher& dispatcher, const AnimatorStateInfo& info, int32_t layerIndex, uint32_t messageID)
{
    // Behaviours are looked up by the full path hash, not by m_Name.
    return Dispatch(dispatcher, info.m_FullPath, layerIndex, messageID, kStateForm, &info);
}

bool SendStateMachineMessage(BehaviourMessageDispatcher& dispatcher, uint32_t pathHash, int32_t layerIndex, uint32_t messageID)
{
    // The null info is never read in this form, and the layer serves the lookup but is not passed
    // to the script.
    return Dispatch(dispatcher, pathHash, layerIndex, messageID, kStateMachineForm, nullptr);
}

bool DispatcherIsValid(BehaviourMessageDispatcher& dispatcher) { return dispatcher.sender != nullptr && dispatcher.sender->IsValid(); }

void RegisterStateMachineBehaviourMethods()
{
    // The slot numbers repeat those in SlotOf; a change in one place alone would call the wrong
    // method or none.
    RegisterScriptMethod(22, &StateMethodFinder, "OnStateEnter");
    RegisterScriptMethod(23, &StateMethodFinder, "OnStateExit");
    RegisterScriptMethod(24, &StateMethodFinder, "OnStateUpdate");
    RegisterScriptMethod(25, &StateMethodFinder, "OnStateMove");
    RegisterScriptMethod(26, &StateMethodFinder, "OnStateIK");
    RegisterScriptMethod(27, &StateMachineMethodFinder, "OnStateMachineEnter");
    RegisterScriptMethod(28, &StateMachineMethodFinder, "OnStateMachineExit");
}
