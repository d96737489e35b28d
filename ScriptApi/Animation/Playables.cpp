#include "ScriptApi/Animation/Playables.h"

#include "ScriptApi/Core/InternalCall.h"
#include "ScriptApi/Core/ScriptBinding.h"

#define ORVEX_CLIP_CALL(method) "OrvexEngine.Experimental.Director.AnimationClipPlayable::" method
#define ORVEX_OFFSET_CALL(method) "OrvexEngine.Experimental.Director.AnimationOffsetPlayable::" method
#define ORVEX_HANDLE_TYPE "OrvexEngine.Experimental.Director.PlayableHandle&"

namespace OrvexEngine
{
bool PlayableHandle::IsValidInternal(const PlayableHandle& handle)
{
    return ORVEX_ICALL("OrvexEngine.Experimental.Director.PlayableHandle::INTERNAL_CALL_IsValidInternal(" ORVEX_HANDLE_TYPE ")",
                       int32_t(const PlayableHandle*))(&handle) != 0;
}

bool PlayableHandle::IsValid() const { return IsValidInternal(*this); }

bool PlayableHandle::Equals(const ScriptObject* other) const
{
    const PlayableHandle* boxed = UnboxedExactly<PlayableHandle>(other);
    return boxed != nullptr && *this == *boxed;
}

PlayableHandle Playable::ToHandle(const Playable* playable)
{
    if (playable == nullptr)
        ScriptRaiseNullReference();
    return playable->handle;
}

ScriptRef<ScriptObject> AnimationClipPlayable::get_clip()
{
    return ScriptRef<ScriptObject>::Adopt(
        ORVEX_ICALL(ORVEX_CLIP_CALL("INTERNAL_CALL_GetAnimationClip(" ORVEX_HANDLE_TYPE ")"), ScriptObject*(const PlayableHandle*))(&handle));
}

float AnimationClipPlayable::get_speed()
{
    return ORVEX_ICALL(ORVEX_CLIP_CALL("INTERNAL_CALL_GetSpeed(" ORVEX_HANDLE_TYPE ")"), float(const PlayableHandle*))(&handle);
}

void AnimationClipPlayable::set_speed(float value)
{
    ORVEX_ICALL(ORVEX_CLIP_CALL("INTERNAL_CALL_SetSpeed(" ORVEX_HANDLE_TYPE ",System.Single)"), void(const PlayableHandle*, float))(&handle, value);
}

bool AnimationClipPlayable::get_applyFootIK()
{
    return ORVEX_ICALL(ORVEX_CLIP_CALL("INTERNAL_CALL_GetApplyFootIK(" ORVEX_HANDLE_TYPE ")"), int32_t(const PlayableHandle*))(&handle) != 0;
}

void AnimationClipPlayable::set_applyFootIK(bool value)
{
    ORVEX_ICALL(ORVEX_CLIP_CALL("INTERNAL_CALL_SetApplyFootIK(" ORVEX_HANDLE_TYPE ",System.Boolean)"), void(const PlayableHandle*, int32_t))(&handle,
                                                                                                                                  value ? 1 : 0);
}

bool AnimationClipPlayable::get_removeStartOffset()
{
    return ORVEX_ICALL(ORVEX_CLIP_CALL("INTERNAL_CALL_GetRemoveStartOffset(" ORVEX_HANDLE_TYPE ")"), int32_t(const PlayableHandle*))(&handle) != 0;
}

void AnimationClipPlayable::set_removeStartOffset(bool value)
{
    ORVEX_ICALL(ORVEX_CLIP_CALL("INTERNAL_CALL_SetRemoveStartOffset(" ORVEX_HANDLE_TYPE ",System.Boolean)"), void(const PlayableHandle*, int32_t))(
        &handle, value ? 1 : 0);
}

Vector3 AnimationOffsetPlayable::get_position()
{
    Vector3 value{};
    ORVEX_ICALL(ORVEX_OFFSET_CALL("INTERNAL_CALL_GetPosition(" ORVEX_HANDLE_TYPE ",OrvexEngine.Vector3&)"), void(const PlayableHandle*, Vector3*))(
        &handle, &value);
    return value;
}

void AnimationOffsetPlayable::set_position(Vector3 value)
{
    ORVEX_ICALL(ORVEX_OFFSET_CALL("INTERNAL_CALL_SetPosition(" ORVEX_HANDLE_TYPE ",OrvexEngine.Vector3&)"), void(const PlayableHandle*, const Vector3*))(
        &handle, &value);
}

Quaternion AnimationOffsetPlayable::get_rotation()
{
    Quaternion value{};
    ORVEX_ICALL(ORVEX_OFFSET_CALL("INTERNAL_CALL_GetRotation(" ORVEX_HANDLE_TYPE ",OrvexEngine.Quaternion&)"), void(const PlayableHandle*, Quaternion*))(
        &handle, &value);
    return value;
}

void AnimationOffsetPlayable::set_rotation(Quaternion value)
{
    ORVEX_ICALL(ORVEX_OFFSET_CALL("INTERNAL_CALL_SetRotation(" ORVEX_HANDLE_TYPE ",OrvexEngine.Quaternion&)"),
                void(const PlayableHandle*, const Quaternion*))(&handle, &value);
}

void RegisterPlayableClasses(ScriptImage* image)
{
    const char* ns = "OrvexEngine.Experimental.Director";
    ScriptClass* handle = RegisterScriptValueTypeOf<PlayableHandle>(image, ns, "PlayableHandle");
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    EnsureScriptField(handle, "m_Handle", ScriptType{ kScriptTypeI, c.intPtr }, kScriptFieldPrivate, 16);
    EnsureScriptField(handle, "m_Version", ScriptTypeOf(c.int32), kScriptFieldPrivate, 24);
    ScriptClass* playable = RegisterScriptClassOf<Playable>(image, ns, "Playable", nullptr);
    EnsureScriptField(playable, "handle", ScriptTypeOf(handle), kScriptFieldPrivate, 16);
    ScriptClass* animation = RegisterScriptClassOf<AnimationPlayable>(image, ns, "AnimationPlayable", playable);
    RegisterScriptClassOf<AnimationClipPlayable>(image, ns, "AnimationClipPlayable", animation);
    RegisterScriptClassOf<AnimationOffsetPlayable>(image, ns, "AnimationOffsetPlayable", animation);
    RegisterScriptClassOf<AnimationMixerPlayable>(image, ns, "AnimationMixerPlayable", animation);
    RegisterScriptClassOf<AnimationLayerMixerPlayable>(image, ns, "AnimationLayerMixerPlayable", animation);
    RegisterScriptClassOf<AnimatorControllerPlayable>(image, ns, "AnimatorControllerPlayable", animation);
}
} // namespace OrvexEngine
