// OrvexEngine.Animator: parameters by name, play and cross-fade by state hash, the current state
// of a layer, the controller and the name hash. Parameter failures never raise: the animator
// reports them itself (the codes of its controller playables); a null or destroyed receiver
// raises NullReferenceException with an empty message.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Bindings/BindingsCommon.h"

namespace animator_bindings
{
Animator& Self(const ScriptObject* self) { return *RequireNative<Animator>(self); }

AnimatorStateInfo GetCurrentAnimatorStateInfo(ScriptObject* self, int32_t layer)
{
    Animator& animator = Self(self);
    AnimatorStateInfo info{};
    animator.GetCurrentStateInfo(layer, kCurrentState, info);
    return info;
}

void CrossFade(ScriptObject* self, int32_t stateHash, float transitionDuration, int32_t layer, float normalizedTime)
{
    Self(self).CrossFade(layer, stateHash, normalizedTime, transitionDuration, 0.0f);
}
void Play(ScriptObject* self, int32_t stateHash, int32_t layer, float normalizedTime) { Self(self).Play(layer, stateHash, normalizedTime); }

void set_runtimeAnimatorController(ScriptObject* self, ScriptObject* controller)
{
    Animator& animator = Self(self);
    animator.SetRuntimeAnimatorController(OptionalNative<RuntimeAnimatorController>(controller));
}
int32_t get_hasBoundPlayables(ScriptObject* self) { return ReturnBool(Self(self).HasBoundPlayables()); }

// Hashes the name, runs the operation and hands any failure to the animator's report.
template<class Operation>
void ByName(ScriptObject* self, ScriptString* name, Operation operation)
{
    Animator& animator = Self(self);
    const core::string text = ScriptingStringToCore(name);
    const int32_t status = operation(animator, Animator::StringToHash(text.c_str()));
    if (status != kParameterSucceeded)
        animator.ReportParameterError(status, text.c_str());
}
void SetBoolString(ScriptObject* self, ScriptString* name, int32_t value)
{
    ByName(self, name, [value](Animator& a, int32_t id) { return a.SetBool(id, ArgBool(value)); });
}
void SetTriggerString(ScriptObject* self, ScriptString* name)
{
    ByName(self, name, [](Animator& a, int32_t id) { return a.SetTrigger(id); });
}
void ResetTriggerString(ScriptObject* self, ScriptString* name)
{
    ByName(self, name, [](Animator& a, int32_t id) { return a.ResetTrigger(id); });
}
} // namespace animator_bindings

void RegisterAnimatorBindings()
{
    using namespace animator_bindings;
#define ORVEX_ANIMATOR(method) BINDING("OrvexEngine.Animator::" #method, method)
    static const BindingEntry entries[] = {
        ORVEX_ANIMATOR(GetCurrentAnimatorStateInfo),
        ORVEX_ANIMATOR(CrossFade),
        ORVEX_ANIMATOR(Play),
        ORVEX_ANIMATOR(set_runtimeAnimatorController),
        ORVEX_ANIMATOR(get_hasBoundPlayables),
        BINDING("OrvexEngine.Animator::StringToHash", ::StringToHash),
        ORVEX_ANIMATOR(SetBoolString),
        ORVEX_ANIMATOR(SetTriggerString),
        ORVEX_ANIMATOR(ResetTriggerString),
    };
#undef ORVEX_ANIMATOR
    RegisterBindingTable(entries);
}
