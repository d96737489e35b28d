// OrvexEngine.Experimental.Director.AnimationOffsetPlayable: the position and rotation an offset
// node keeps. The rotation is stored as given and read back normalised (the identity when it
// is too short to normalise). Every call checks the handle first.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Animation/AnimationPosePlayable.h"
#include "Runtime/Bindings/BindingsCommon.h"

namespace animationoffsetplayable_bindings
{
// Passes an offset node's position and rotation between scripts and the node as plain float
// structs. Each call resolves the handle to the node's own values, then copies components in or
// out, so a bad handle raises before any script memory is touched.
struct OffsetVector3
{
    float x, y, z;
};
struct OffsetQuaternion
{
    float x, y, z, w;
};
// Script memory is read and written through these structs, so padding or an extra field would
// shift the components.
static_assert(sizeof(OffsetVector3) == 12 && sizeof(OffsetQuaternion) == 16, "the script side's Vector3 and Quaternion");

// Returns a reference into the node, so the setters change the live values and not a copy.
AnimationOffsetValues& Values(const ScriptPlayableHandle* handle) { return RequirePlayableOf<AnimationOffsetPlayable>(handle).GetValues(); }

void INTERNAL_CALL_GetPosition(const ScriptPlayableHandle* handle, OffsetVector3* out)
{
    // Filled locally and copied last, so the caller's memory stays untouched when the handle is
    // refused.
    OffsetVector3 value;
    Values(handle).GetPosition(value.x, value.y, value.z);
    *out = value;
}
void INTERNAL_CALL_SetPosition(const ScriptPlayableHandle* handle, const OffsetVector3* value) { Values(handle).SetPosition(value->x, value->y, value->z); }
void INTERNAL_CALL_GetRotation(const ScriptPlayableHandle* handle, OffsetQuaternion* out)
{
    OffsetQuaternion value;
    Values(handle).GetRotation(value.x, value.y, value.z, value.w);
    *out = value;
}
void INTERNAL_CALL_SetRotation(const ScriptPlayableHandle* handle, const OffsetQuaternion* value)
{
    Values(handle).SetRotation(value->x, value->y, value->z, value->w);
}
} // namespace animationoffsetplayable_bindings

void RegisterAnimationOffsetPlayableBindings()
{
    using namespace animationoffsetplayable_bindings;
// The function's name becomes part of the registered string, so renaming a function also changes
// the name scripts must bind to.
#define ORVEX_OFFSET_PLAYABLE(method) BINDING("OrvexEngine.Experimental.Director.AnimationOffsetPlayable::" #method, method)
    static const BindingEntry entries[] = {
        ORVEX_OFFSET_PLAYABLE(INTERNAL_CALL_GetPosition),
        ORVEX_OFFSET_PLAYABLE(INTERNAL_CALL_SetPosition),
        ORVEX_OFFSET_PLAYABLE(INTERNAL_CALL_GetRotation),
        ORVEX_OFFSET_PLAYABLE(INTERNAL_CALL_SetRotation),
    };
#undef ORVEX_OFFSET_PLAYABLE
    RegisterBindingTable(entries);
}
