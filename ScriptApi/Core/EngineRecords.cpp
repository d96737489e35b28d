/*
 * Turns the small records between their script and engine forms, compares tracked native objects,
 * keeps the update listeners and describes all these types to the script runtime. A bone goes out
 * through FromScript, which allocates C strings that Cleanup has to free, and comes back through
 * ToScript as new script strings. The listeners share one static chain that CallOnUpdate runs.
 * RegisterEngineRecordClasses has to run first, because it fills the handler class that
 * GetScriptClass returns.
 */
#include "ScriptApi/Core/EngineRecords.h"

#include "ScriptApi/Core/ScriptBinding.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace OrvexEngine
{
namespace enginerecords_detail
{
ScriptClass* s_UpdatedEventHandler = nullptr;
// The listener chain, replaced whole on each change so a running call keeps the chain it began
// with. Never released: nothing is freed while the process exits.
ScriptStatic<ScriptDelegate> s_Updated;
} // namespace enginerecords_detail

using namespace enginerecords_detail;

bool TrackedReference::op_Equality(const TrackedReference* x, const TrackedReference* y)
{
    if (x == nullptr && y == nullptr)
        return true;
    if (x == nullptr)
        return y->m_Ptr == nullptr;
    if (y == nullptr)
        return x->m_Ptr == nullptr;
    return x->m_Ptr == y->m_Ptr;
}

// Another class leaves the pointer null and op_Equality decides. A string passed in therefore
// equals a reference whose m_Ptr is null, and differs from one that tracks an object.
bool TrackedReference::Equals(const ScriptObject* other) const
{
    const TrackedReference* tracked = nullptr;
    if (other != nullptr && ScriptClassIsSubclassOf(other->m_Class, ScriptClassOf<TrackedReference>(), false))
        tracked = static_cast<const TrackedReference*>(other);
    return op_Equality(tracked, this);
}

namespace enginerecords_detail
{
// The caller owns the result and releases it with free. An empty text gives a one-byte string and
// not null, so the two stay distinct on the way back through ScriptTextOf.
char* NativeTextOf(const ScriptString* text)
{
    if (text == nullptr)
        return nullptr;
    const std::string utf8 = ScriptStringToUtf8(text);
    // The extra byte holds the terminator: "Hips" has size 4 and takes 5 bytes.
    char* copy = static_cast<char*>(std::malloc(utf8.size() + 1));
    std::memcpy(copy, utf8.c_str(), utf8.size() + 1);
    return copy;
}

ScriptRef<ScriptString> ScriptTextOf(const char* text) { return text != nullptr ? ScriptStringNew(text) : ScriptRef<ScriptString>(); }
} // namespace enginerecords_detail

// The result owns both strings. Copying the record copies the bare pointers, so just one of the
// copies may be cleaned up.
HumanBoneNative HumanBoneNative::FromScript(const HumanBone& bone)
{
    HumanBoneNative native{};
    native.boneName = NativeTextOf(bone.m_BoneName.Get());
    native.humanName = NativeTextOf(bone.m_HumanName.Get());
    std::memcpy(native.limit, bone.limit, sizeof(native.limit));
    return native;
}

// Makes new script strings and leaves the native ones alone, so the native record still needs its
// Cleanup.
HumanBone HumanBoneNative::ToScript() const
{
    HumanBone bone{};
    bone.m_BoneName = ScriptTextOf(boneName);
    bone.m_HumanName = ScriptTextOf(humanName);
    std::memcpy(bone.limit, limit, sizeof(bone.limit));
    return bone;
}

void HumanBoneNative::Cleanup()
{
    // Freeing null does nothing, which covers a null name and a second call after the pointers are
    // reset.
    std::free(boneName);
    std::free(humanName);
    boneName = humanName = nullptr;
}

ScriptClass* RemoteSettings::UpdatedEventHandler::GetScriptClass() { return s_UpdatedEventHandler; }

void RemoteSettings::add_Updated(UpdatedEventHandler* handler) { s_Updated.ref = ScriptDelegateCombine(s_Updated.ref.Get(), handler); }
void RemoteSettings::remove_Updated(UpdatedEventHandler* handler) { s_Updated.ref = ScriptDelegateRemove(s_Updated.ref.Get(), handler); }

void RemoteSettings::CallOnUpdate()
{
    // The local reference keeps the chain alive even when a listener adds or removes a handler and
    // so replaces the static one.
    if (ScriptRef<ScriptDelegate> chain = s_Updated.ref)
        static_cast<UpdatedEventHandler*>(chain.Get())->Invoke();
}

void RegisterEngineRecordClasses(ScriptImage* image)
{
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    const ScriptType single = ScriptTypeOf(c.single);
    ScriptClass* keyframe = RegisterScriptValueTypeOf<Keyframe>(image, "OrvexEngine", "Keyframe");
    // Offsets of value type fields count from the start of the struct, so the four floats lie at
    // 0, 4, 8 and 12. They must follow the C++ member order.
    EnsureScriptValueField(keyframe, "m_Time", single, kScriptFieldPrivate, 0);
    EnsureScriptValueField(keyframe, "m_Value", single, kScriptFieldPrivate, 4);
    EnsureScriptValueField(keyframe, "m_InTangent", single, kScriptFieldPrivate, 8);
    EnsureScriptValueField(keyframe, "m_OutTangent", single, kScriptFieldPrivate, 12);
    ScriptClass* mask = RegisterScriptValueTypeOf<LayerMask>(image, "OrvexEngine", "LayerMask");
    EnsureScriptValueField(mask, "m_Mask", ScriptTypeOf(c.int32), kScriptFieldPrivate, 0);

    ScriptClass* bone = RegisterScriptValueTypeOf<HumanBone>(image, "OrvexEngine", "HumanBone");
    EnsureScriptValueField(bone, "m_BoneName", ScriptTypeOf(c.string), kScriptFieldPrivate, 0);
    EnsureScriptValueField(bone, "m_HumanName", ScriptTypeOf(c.string), kScriptFieldPrivate, 8);

    ScriptClass* tracked = RegisterScriptClassOf<TrackedReference>(image, "OrvexEngine", "TrackedReference", nullptr);
    // A class instance starts with its object header, so its first own field lies at 16 and not at
    // 0.
    EnsureScriptField(tracked, "m_Ptr", ScriptType{ kScriptTypeI, c.intPtr }, kScriptFieldPrivate, 16);
    RegisterScriptClassOf<AnimationState>(image, "OrvexEngine", "AnimationState", tracked);

    ScriptClass* remote = RegisterStaticScriptClassOf<RemoteSettings>(image, "OrvexEngine", "RemoteSettings");
    s_UpdatedEventHandler = ScriptRegisterDelegateType(image, "OrvexEngine", "UpdatedEventHandler", {}, ScriptTypeOf(c.voidClass), remote);
    // The slot and GetScriptClass must name the same class, so both are filled from this one
    // registration.
    ScriptClassSlot<RemoteSettings::UpdatedEventHandler>::klass = s_UpdatedEventHandler;
    EnsureScriptMethod<&RemoteSettings::CallOnUpdate>(remote, "CallOnUpdate", 0);
}
} // namespace OrvexEngine
