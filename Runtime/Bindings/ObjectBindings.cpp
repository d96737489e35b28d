// OrvexEngine.Object: cloning, destruction, search, names, hide flags, the text of an object.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Bindings/ScriptObjectLookup.h"
#include "Runtime/Objects/CloneObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/PersistentManagerInterface.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Transform/Transform.h"

namespace object_bindings
{
// A null or destroyed source raises before anything is copied. The copy of "Source" is named
// "Source(Clone)".
ScriptObject* Internal_CloneSingle(ScriptObject* source)
{
    Object& original = *RequireNative(source);
    return ReturnObject(CloneObject(original));
}

ScriptObject* Internal_CloneSingleWithParent(ScriptObject* source, ScriptObject* parent, int32_t worldPositionStays)
{
    Object& original = *RequireNative(source);
    // The parent is required here: null raises instead of meaning "no parent". It is resolved
    // before the clone, so a bad parent leaves no stray copy behind.
    Transform* father = RequireNative<Transform>(parent);
    return ReturnObject(CloneObject(original, father, ArgBool(worldPositionStays)));
}

// Position and rotation arrive as pointers because the script method passes both structs by
// reference.
ScriptObject* Internal_InstantiateSingle(ScriptObject* source, const Vector3f* position, const Quaternionf* rotation)
{
    Object& original = *RequireNative(source);
    return ReturnObject(CloneObject(original, *position, *rotation));
}

ScriptObject* Internal_InstantiateSingleWithParent(ScriptObject* source, ScriptObject* parent, const Vector3f* position,
                                                   const Quaternionf* rotation)
{
    // Source and parent are both checked before CloneObject runs, as in
    // Internal_CloneSingleWithParent.
    Object& original = *RequireNative(source);
    Transform* father = RequireNative<Transform>(parent);
    return ReturnObject(CloneObject(original, father, *position, *rotation));
}

// The name differs from that of the global function on purpose of lookup: an identical name in
// this namespace would hide the global one, and the body would call itself.
int32_t GetOffsetOfInstanceIDInCPlusPlusObjectCall()
{
    return GetOffsetOfInstanceIDInCPlusPlusObject();
}

// The handle the script side passes is not needed: only the calling thread counts.
void EnsureRunningOnMainThread(ScriptObject* /*self*/)
{
    // Returns quietly on the main thread and raises OrvexEngine.OrvexException on others, so
    // script code needs no result to test.
    if (!CurrentThreadIsMainThread())
        RaiseOrvexException("EnsureRunningOnMainThread can only be called from the main thread");
}

// Works from the instance ID, so no native pointer has to stay valid during the delay. A null or
// already destroyed object does nothing and raises nothing. Even with a delay of 0 the object is
// still there when the call returns, and goes later in the frame loop.
void Destroy(ScriptObject* object, float delay)
{
    DestroyObjectDelayedByID(GetInstanceIDOfWrapper(object), delay);
}

void DestroyImmediate(ScriptObject* object, int32_t /*allowDestroyingAssets*/)
{
    // Unlike Destroy, the object is gone when this returns. OptionalNative turns a dead wrapper
    // into null, for which the call does nothing.
    DestroyObjectImmediate(OptionalNative(object));
}

// Differs from FindObjectsOfTypeIncludingAssets only in the second argument.
// FindSceneObjectsOfType is registered to this function as well.
ScriptObject* FindObjectsOfType(ScriptObject* type)
{
    return FindAllObjectsOfType(type, 1);
}

ScriptObject* FindObjectsOfTypeIncludingAssets(ScriptObject* type)
{
    return FindAllObjectsOfType(type, 0);
}

// Reading the name of a null or destroyed object raises, whereas ToString below answers "null" for
// both.
ScriptString* get_name(ScriptObject* self)
{
    return ReturnString(RequireNative(self)->GetName());
}

void set_name(ScriptObject* self, ScriptString* name)
{
    Object* object = RequireNative(self);
    // The converted string is a temporary that dies with this statement, so SetName must not hold
    // on to the pointer.
    object->SetName(ScriptingStringToCore(name).c_str());
}

int32_t get_hideFlags(ScriptObject* self)
{
    return int32_t(RequireNative(self)->GetHideFlags());
}

void set_hideFlags(ScriptObject* self, int32_t flags)
{
    // The flags are kept unsigned natively and signed on the script side; the casts here and in
    // the getter carry the same bits, so 61 set is 61 read.
    RequireNative(self)->SetHideFlags(uint32_t(flags));
}

void DontDestroyOnLoad(ScriptObject* target)
{
    // A null or destroyed target is ignored without an error.
    if (Object* object = OptionalNative(target))
        GetRuntimeSceneManager().DontDestroyOnLoad(object);
}

// Gives "Doomed (OrvexEngine.GameObject)" for a live object and "null" for a null or destroyed
// one, so it can be used in log text without a check.
ScriptString* ToString(ScriptObject* self)
{
    return ReturnString(ObjectToString(OptionalNative(self)));
}

// Asks in order of cost: ID 0 stands for no object, then the objects in memory, then the files
// that are open. An object that is stored but not loaded therefore counts once its file is open.
int32_t DoesObjectWithInstanceIDExist(int32_t instanceID)
{
    if (instanceID == 0)
        return 0;
    {
        // The lock covers just the pointer lookup. The inner block ends it before the persistent
        // manager is asked, so the object map is not held during that call.
        AutoLockObjectMap lock;
        if (Object::IDToPointer(instanceID) != nullptr)
            return 1;
    }
    PersistentManagerInterface* persistent = GetPersistentManagerInterface();
    // Only files already open are asked: a question about existence must not read a file.
    return ReturnBool(persistent != nullptr && persistent->IsInstanceIDInLoadedFile(instanceID));
}
} // namespace object_bindings

void RegisterObjectBindings()
{
    using namespace object_bindings;
    // Two script names may share one function: DestroyObject runs Destroy, and
    // FindSceneObjectsOfType runs FindObjectsOfType. The INTERNAL_CALL_ names are the methods that
    // take structs by reference.
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.Object::Internal_CloneSingle", Internal_CloneSingle),
        BINDING("OrvexEngine.Object::Internal_CloneSingleWithParent", Internal_CloneSingleWithParent),
        BINDING("OrvexEngine.Object::INTERNAL_CALL_Internal_InstantiateSingle", Internal_InstantiateSingle),
        BINDING("OrvexEngine.Object::INTERNAL_CALL_Internal_InstantiateSingleWithParent", Internal_InstantiateSingleWithParent),
        BINDING("OrvexEngine.Object::GetOffsetOfInstanceIDInCPlusPlusObject", GetOffsetOfInstanceIDInCPlusPlusObjectCall),
        BINDING("OrvexEngine.Object::EnsureRunningOnMainThread", EnsureRunningOnMainThread),
        BINDING("OrvexEngine.Object::Destroy", Destroy),
        BINDING("OrvexEngine.Object::DestroyObject", Destroy),
        BINDING("OrvexEngine.Object::DestroyImmediate", DestroyImmediate),
        BINDING("OrvexEngine.Object::FindObjectsOfType", FindObjectsOfType),
        BINDING("OrvexEngine.Object::FindSceneObjectsOfType", FindObjectsOfType),
        BINDING("OrvexEngine.Object::FindObjectsOfTypeIncludingAssets", FindObjectsOfTypeIncludingAssets),
        BINDING("OrvexEngine.Object::get_name", get_name),
        BINDING("OrvexEngine.Object::set_name", set_name),
        BINDING("OrvexEngine.Object::get_hideFlags", get_hideFlags),
        BINDING("OrvexEngine.Object::set_hideFlags", set_hideFlags),
        BINDING("OrvexEngine.Object::DontDestroyOnLoad", DontDestroyOnLoad),
        BINDING("OrvexEngine.Object::ToString", ToString),
        BINDING("OrvexEngine.Object::DoesObjectWithInstanceIDExist", DoesObjectWithInstanceIDExist),
    };
    RegisterBindingTable(entries);
}
