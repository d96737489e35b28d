#include "ScriptApi/Animation/Animator.h"

#include "ScriptApi/Animation/Playables.h"
#include "ScriptApi/Core/InternalCall.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/ScriptText.h"
#include "ScriptApi/Core/ScriptBinding.h"

#include <cstddef>
#include <cstring>
#include <limits>

namespace OrvexEngine
{
namespace animator_detail
{
bool SameText(const ScriptString* a, const ScriptString* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    if (a->m_Length != b->m_Length)
        return false;
    for (int32_t i = 0; i < a->m_Length; ++i)
        if (a->Chars()[i] != b->Chars()[i])
            return false;
    return true;
}
void LogWrongSource(const char* what)
{
    Debug::LogError(MakeString(what).Get());
}
} // namespace animator_detail

using namespace animator_detail;

bool AnimatorStateInfo::IsName(ScriptString* name) const
{
    const int32_t hash = Animator::StringToHash(name);
    return hash == m_FullPath || hash == m_Name || hash == m_Path;
}

bool AnimatorStateInfo::IsTag(ScriptString* tag) const { return Animator::StringToHash(tag) == m_Tag; }

bool AnimatorTransitionInfo::IsName(ScriptString* name) const
{
    const int32_t hash = Animator::StringToHash(name);
    return hash == m_Name || hash == m_FullPath;
}

bool AnimatorTransitionInfo::IsUserName(ScriptString* name) const { return Animator::StringToHash(name) == m_UserName; }

bool AnimatorControllerParameter::Equals(const ScriptObject* other) const
{
    if (other == nullptr || other->m_Class != m_Class)
        return false;
    const AnimatorControllerParameter* p = static_cast<const AnimatorControllerParameter*>(other);
    return SameText(m_Name.Get(), p->m_Name.Get()) && m_Type == p->m_Type && m_DefaultFloat == p->m_DefaultFloat && m_DefaultInt == p->m_DefaultInt &&
           m_DefaultBool == p->m_DefaultBool;
}

int32_t AnimatorControllerParameter::GetHashCode() const { return ScriptStringHashCode(m_Name.Get()); }

ScriptRef<AnimationEvent> AnimationEvent::New()
{
    ScriptRef<AnimationEvent> event = NewScriptObject<AnimationEvent>();
    event->m_FunctionName = MakeString("");
    event->m_StringParameter = MakeString("");
    return event;
}

ScriptObject* AnimationEvent::get_animationState() const
{
    if (m_Source != 1)
        LogWrongSource("AnimationEvent was not fired by the legacy animation: it has no animation state.");
    return m_StateSender.Get();
}

AnimatorStateInfo AnimationEvent::get_animatorStateInfo() const
{
    if (m_Source != 2)
        LogWrongSource("AnimationEvent was not fired by an animator: it has no animator state info.");
    return m_AnimatorStateInfo;
}

AnimatorClipInfo AnimationEvent::get_animatorClipInfo() const
{
    if (m_Source != 2)
        LogWrongSource("AnimationEvent was not fired by an animator: it has no animator clip info.");
    return m_AnimatorClipInfo;
}

int32_t AnimationEvent::GetHashCode() const
{
    const uint32_t name = uint32_t(ScriptStringHashCode(m_FunctionName.Get()));
    uint32_t time;
    std::memcpy(&time, &m_Time, sizeof(time));
    return int32_t(33u * name + time);
}

void Animator::SetBool(ScriptString* name, bool value)
{
    ORVEX_ICALL("OrvexEngine.Animator::SetBoolString(System.String,System.Boolean)", void(ScriptObject*, ScriptString*, int32_t))(this, name, value ? 1 : 0);
}

void Animator::SetTrigger(ScriptString* name)
{
    ORVEX_ICALL("OrvexEngine.Animator::SetTriggerString(System.String)", void(ScriptObject*, ScriptString*))(this, name);
}

void Animator::ResetTrigger(ScriptString* name)
{
    ORVEX_ICALL("OrvexEngine.Animator::ResetTriggerString(System.String)", void(ScriptObject*, ScriptString*))(this, name);
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int32_t layerIndex)
{
    return ORVEX_ICALL("OrvexEngine.Animator::GetCurrentAnimatorStateInfo(System.Int32)", AnimatorStateInfo(ScriptObject*, int32_t))(this, layerIndex);
}

void Animator::CrossFade(ScriptString* stateName, float transitionDuration, int32_t layer, float normalizedTime)
{
    const int32_t hash = StringToHash(stateName);
    ORVEX_ICALL("OrvexEngine.Animator::CrossFade(System.Int32,System.Single,System.Int32,System.Single)", void(ScriptObject*, int32_t, float, int32_t, float))(
        this, hash, transitionDuration, layer, normalizedTime);
}

void Animator::Play(ScriptString* stateName) { Play(stateName, -1, -std::numeric_limits<float>::infinity()); }

void Animator::Play(ScriptString* stateName, int32_t layer, float normalizedTime)
{
    const int32_t hash = StringToHash(stateName);
    ORVEX_ICALL("OrvexEngine.Animator::Play(System.Int32,System.Int32,System.Single)", void(ScriptObject*, int32_t, int32_t, float))(this, hash, layer,
                                                                                                                                   normalizedTime);
}

void Animator::set_runtimeAnimatorController(RuntimeAnimatorController* controller)
{
    ORVEX_ICALL("OrvexEngine.Animator::set_runtimeAnimatorController(OrvexEngine.RuntimeAnimatorController)", void(ScriptObject*, ScriptObject*))(
        this, controller);
}

bool Animator::get_hasBoundPlayables()
{
    return ORVEX_ICALL("OrvexEngine.Animator::get_hasBoundPlayables()", int32_t(ScriptObject*))(this) != 0;
}

int32_t Animator::StringToHash(ScriptString* name)
{
    return ORVEX_ICALL("OrvexEngine.Animator::StringToHash(System.String)", int32_t(ScriptString*))(name);
}

void RegisterAnimatorClasses(ScriptImage* image)
{
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    const ScriptType int32 = ScriptTypeOf(c.int32);
    const ScriptType single = ScriptTypeOf(c.single);
    ScriptClass* state = RegisterScriptValueTypeOf<AnimatorStateInfo>(image, "OrvexEngine", "AnimatorStateInfo");
    const char* stateInts[] = { "m_Name", "m_Path", "m_FullPath" };
    for (int i = 0; i < 3; ++i)
        EnsureScriptValueField(state, stateInts[i], int32, kScriptFieldPrivate, 4 * i);
    const char* stateFloats[] = { "m_NormalizedTime", "m_Length", "m_Speed", "m_SpeedMultiplier" };
    for (int i = 0; i < 4; ++i)
        EnsureScriptValueField(state, stateFloats[i], single, kScriptFieldPrivate, 12 + 4 * i);
    EnsureScriptValueField(state, "m_Tag", int32, kScriptFieldPrivate, 28);
    EnsureScriptValueField(state, "m_Loop", int32, kScriptFieldPrivate, 32);

    ScriptClass* transition = RegisterScriptValueTypeOf<AnimatorTransitionInfo>(image, "OrvexEngine", "AnimatorTransitionInfo");
    EnsureScriptValueField(transition, "m_FullPath", int32, kScriptFieldPrivate, int32_t(offsetof(AnimatorTransitionInfo, m_FullPath)));
    EnsureScriptValueField(transition, "m_UserName", int32, kScriptFieldPrivate, int32_t(offsetof(AnimatorTransitionInfo, m_UserName)));
    EnsureScriptValueField(transition, "m_Name", int32, kScriptFieldPrivate, int32_t(offsetof(AnimatorTransitionInfo, m_Name)));
    EnsureScriptValueField(transition, "m_NormalizedTime", single, kScriptFieldPrivate, int32_t(offsetof(AnimatorTransitionInfo, m_NormalizedTime)));
    EnsureScriptValueField(transition, "m_AnyState", ScriptTypeOf(c.boolean), kScriptFieldPrivate, int32_t(offsetof(AnimatorTransitionInfo, m_AnyState)));
    EnsureScriptValueField(transition, "m_TransitionType", int32, kScriptFieldPrivate, int32_t(offsetof(AnimatorTransitionInfo, m_TransitionType)));

    ScriptClass* parameter = RegisterScriptClassOf<AnimatorControllerParameter>(image, "OrvexEngine", "AnimatorControllerParameter", nullptr);
    EnsureScriptField(parameter, "m_Name", ScriptTypeOf(c.string), kScriptFieldPrivate, 16);
    EnsureScriptField(parameter, "m_Type", int32, kScriptFieldPrivate, 24);
    EnsureScriptField(parameter, "m_DefaultFloat", single, kScriptFieldPrivate, 28);
    EnsureScriptField(parameter, "m_DefaultInt", int32, kScriptFieldPrivate, 32);
    EnsureScriptField(parameter, "m_DefaultBool", ScriptTypeOf(c.boolean), kScriptFieldPrivate, 36);
    EnsureScriptMethod<&AnimatorControllerParameter::GetHashCode>(parameter, "GetHashCode", 0);

    ScriptClass* clipInfo = RegisterScriptValueTypeOf<AnimatorClipInfo>(image, "OrvexEngine", "AnimatorClipInfo");
    EnsureScriptValueField(clipInfo, "m_ClipInstanceID", int32, kScriptFieldPrivate, 0);
    EnsureScriptValueField(clipInfo, "m_Weight", single, kScriptFieldPrivate, 4);

    // The engine fills and reads these fields by their places (16 onwards).
    ScriptClass* event = RegisterScriptClassOf<AnimationEvent>(image, "OrvexEngine", "AnimationEvent", nullptr);
    struct EventField
    {
        const char* name;
        ScriptType type;
        int32_t offset;
    };
    const EventField eventFields[] = {
        { "m_Time", single, 16 },
        { "m_FunctionName", ScriptTypeOf(c.string), 24 },
        { "m_StringParameter", ScriptTypeOf(c.string), 32 },
        { "m_ObjectReferenceParameter", ScriptTypeOf(ScriptClassOf<Object>()), 40 },
        { "m_FloatParameter", single, 48 },
        { "m_IntParameter", int32, 52 },
        { "m_MessageOptions", int32, 56 },
        { "m_Source", int32, 60 },
        { "m_StateSender", ScriptTypeOf(c.object), 64 },
        { "m_AnimatorStateInfo", ScriptTypeOf(state), 72 },
        { "m_AnimatorClipInfo", ScriptTypeOf(clipInfo), 108 },
    };
    for (const EventField& f : eventFields)
        EnsureScriptField(event, f.name, f.type, kScriptFieldPrivate, f.offset);
    EnsureScriptMethod<&AnimationEvent::GetHashCode>(event, "GetHashCode", 0);

    RegisterScriptClassOf<RuntimeAnimatorController>(image, "OrvexEngine", "RuntimeAnimatorController", ScriptClassOf<Object>());
    RegisterScriptClassOf<Animator>(image, "OrvexEngine", "Animator", ScriptClassOf<Behaviour>());

    ScriptClass* bone = RegisterScriptValueTypeOf<SkeletonBone>(image, "OrvexEngine", "SkeletonBone");
    static_assert(sizeof(SkeletonBone) == 56, "a skeleton bone is two texts and ten floats");
    EnsureScriptValueField(bone, "name", ScriptTypeOf(c.string), kScriptFieldPublic, int32_t(offsetof(SkeletonBone, name)));
    EnsureScriptValueField(bone, "parentName", ScriptTypeOf(c.string), kScriptFieldPublic, int32_t(offsetof(SkeletonBone, parentName)));
    EnsureScriptValueField(bone, "position", ScriptTypeOf(ScriptClassOf<Vector3>()), kScriptFieldPublic, int32_t(offsetof(SkeletonBone, position)));
    EnsureScriptValueField(bone, "rotation", ScriptTypeOf(ScriptClassOf<Quaternion>()), kScriptFieldPublic, int32_t(offsetof(SkeletonBone, rotation)));
    EnsureScriptValueField(bone, "scale", ScriptTypeOf(ScriptClassOf<Vector3>()), kScriptFieldPublic, int32_t(offsetof(SkeletonBone, scale)));
    ScriptClass* behaviour = RegisterScriptClassOf<StateMachineBehaviour>(image, "OrvexEngine", "StateMachineBehaviour", ScriptClassOf<ScriptableObject>());
    behaviour->typeFlags |= kScriptTypeAttrAbstract;
    ScriptClass* shared = RegisterScriptClassOf<SharedBetweenAnimatorsAttribute>(image, "OrvexEngine", "SharedBetweenAnimatorsAttribute", c.attribute);
    shared->typeFlags |= kScriptTypeAttrSealed;
}
void RegisterStateMachineBehaviourCallbacks()
{
    ScriptClass* behaviour = ScriptClassOf<StateMachineBehaviour>();
    using B = StateMachineBehaviour;
    using State = void (B::*)(Animator*, AnimatorStateInfo, int32_t);
    using StatePlayable = void (B::*)(Animator*, AnimatorStateInfo, int32_t, AnimatorControllerPlayable*);
    using Machine = void (B::*)(Animator*, int32_t);
    using MachinePlayable = void (B::*)(Animator*, int32_t, AnimatorControllerPlayable*);
    EnsureScriptMethod<State(&B::OnStateEnter)>(behaviour, "OnStateEnter", 3);
    EnsureScriptMethod<State(&B::OnStateUpdate)>(behaviour, "OnStateUpdate", 3);
    EnsureScriptMethod<State(&B::OnStateExit)>(behaviour, "OnStateExit", 3);
    EnsureScriptMethod<State(&B::OnStateMove)>(behaviour, "OnStateMove", 3);
    EnsureScriptMethod<State(&B::OnStateIK)>(behaviour, "OnStateIK", 3);
    EnsureScriptMethod<Machine(&B::OnStateMachineEnter)>(behaviour, "OnStateMachineEnter", 2);
    EnsureScriptMethod<Machine(&B::OnStateMachineExit)>(behaviour, "OnStateMachineExit", 2);
    EnsureScriptMethod<StatePlayable(&B::OnStateEnter)>(behaviour, "OnStateEnter", 4);
    EnsureScriptMethod<StatePlayable(&B::OnStateUpdate)>(behaviour, "OnStateUpdate", 4);
    EnsureScriptMethod<StatePlayable(&B::OnStateExit)>(behaviour, "OnStateExit", 4);
    EnsureScriptMethod<StatePlayable(&B::OnStateMove)>(behaviour, "OnStateMove", 4);
    EnsureScriptMethod<StatePlayable(&B::OnStateIK)>(behaviour, "OnStateIK", 4);
    EnsureScriptMethod<MachinePlayable(&B::OnStateMachineEnter)>(behaviour, "OnStateMachineEnter", 3);
    EnsureScriptMethod<MachinePlayable(&B::OnStateMachineExit)>(behaviour, "OnStateMachineExit", 3);
}
} // namespace OrvexEngine
