// OrvexEngine.Experimental.Director.AnimationClipPlayable: the clip, speed and two flags of a clip
// leaf. Every call checks the handle first (BindingsCommon.h) and reaches the node's playable.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationClipPlayable.h"
#include "Runtime/Bindings/BindingsCommon.h"

namespace animationclipplayable_bindings
{
AnimationClipPlayable& Node(const ScriptPlayableHandle* handle) { return RequirePlayableOf<AnimationClipPlayable>(handle); }

// The three getters answer -1, false and false for a handle that is not valid (never made, moved
// on, or without a node) instead of raising; a live node of another kind still raises.
bool Answerable(const ScriptPlayableHandle* handle) { return handle != nullptr && IsPlayableHandleValid(*handle); }

ScriptObject* INTERNAL_CALL_GetAnimationClip(const ScriptPlayableHandle* handle) { return ReturnObject(Node(handle).GetClip()); }
// Kept as a double by the playable; scripts see a float.
float INTERNAL_CALL_GetSpeed(const ScriptPlayableHandle* handle) { return Answerable(handle) ? float(Node(handle).GetSpeed()) : -1.0f; }
void INTERNAL_CALL_SetSpeed(const ScriptPlayableHandle* handle, float value) { Node(handle).SetSpeed(double(value)); }
int32_t INTERNAL_CALL_GetApplyFootIK(const ScriptPlayableHandle* handle) { return ReturnBool(Answerable(handle) && Node(handle).GetApplyFootIK()); }
void INTERNAL_CALL_SetApplyFootIK(const ScriptPlayableHandle* handle, int32_t value) { Node(handle).SetApplyFootIK(ArgBool(value)); }
int32_t INTERNAL_CALL_GetRemoveStartOffset(const ScriptPlayableHandle* handle) { return ReturnBool(Answerable(handle) && Node(handle).GetRemoveStartOffset()); }
void INTERNAL_CALL_SetRemoveStartOffset(const ScriptPlayableHandle* handle, int32_t value) { Node(handle).SetRemoveStartOffset(ArgBool(value)); }
} // namespace animationclipplayable_bindings

void RegisterAnimationClipPlayableBindings()
{
    using namespace animationclipplayable_bindings;
#define ORVEX_CLIP_PLAYABLE(method) BINDING("OrvexEngine.Experimental.Director.AnimationClipPlayable::" #method, method)
    static const BindingEntry entries[] = {
        ORVEX_CLIP_PLAYABLE(INTERNAL_CALL_GetAnimationClip),
        ORVEX_CLIP_PLAYABLE(INTERNAL_CALL_GetSpeed),
        ORVEX_CLIP_PLAYABLE(INTERNAL_CALL_SetSpeed),
        ORVEX_CLIP_PLAYABLE(INTERNAL_CALL_GetApplyFootIK),
        ORVEX_CLIP_PLAYABLE(INTERNAL_CALL_SetApplyFootIK),
        ORVEX_CLIP_PLAYABLE(INTERNAL_CALL_GetRemoveStartOffset),
        ORVEX_CLIP_PLAYABLE(INTERNAL_CALL_SetRemoveStartOffset),
    };
#undef ORVEX_CLIP_PLAYABLE
    RegisterBindingTable(entries);
}
