/*
 * Object's methods forward to engine functions and adopt what they return, while comparison,
 * hashing, instance ids and argument checks are partly or wholly worked out here. The file also
 * keeps the shared state behind internal calls: call sites link themselves into one chain as they
 * are constructed, and bound slots list a function that makes them forget their binding, so that
 * all listed bindings can be dropped together. The Instantiate overloads choose the engine's clone
 * function by whether a placement and a parent are given. Registration declares Object before
 * ScriptableObject, which names it as its parent.
 */
#include "ScriptApi/Core/Object.h"

#include "ScriptApi/Core/InternalCall.h"
#include "ScriptApi/Core/Transform.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace OrvexEngine
{
namespace object_detail
{
const char* const kNullOriginal = "The Object you want to instantiate is null.";
const char* const kScriptableWithPlacement = "Cannot instantiate a ScriptableObject with a position and rotation";


ScriptClass* ObjectClass() { return ScriptClassOf<Object>(); }
} // namespace object_detail

using namespace object_detail;

namespace
{
// A function-local static starts as null before any site's constructor can use it, whatever order
// static objects are built in. It is returned by reference so that the constructor can replace the
// head.
const InternalCallSite*& FirstSite()
{
    static const InternalCallSite* first = nullptr;
    return first;
}
} // namespace

// Each new site goes to the front: after A and then B, the chain reads B, A, null. The old head
// must be stored in next before the body replaces it, or the site would point to itself. The two
// strings are kept as pointers and so must live as long as the site.
InternalCallSite::InternalCallSite(const char* siteName, const char* siteKinds) : name(siteName), kinds(siteKinds), next(FirstSite())
{
    FirstSite() = this;
}

// The walk starts at the site constructed last and follows next until null; with no sites the
// result is null.
const InternalCallSite* GetFirstInternalCallSite()
{
    return FirstSite();
}

// The full name is the whole message, so the exception says which engine function was not found.
void RaiseMissingInternalCall(const char* fullName)
{
    ScriptRaise(ScriptExceptionNew(ScriptGetCorlibClasses().missingMethodException, fullName, nullptr));
}

namespace
{
// The lock guards the list both while it grows and while it is walked.
struct BoundSlots
{
    std::mutex lock;
    std::vector<void (*)()> forget;
};

BoundSlots& GetBoundSlots()
{
    static BoundSlots slots;
    return slots;
}
} // namespace

// The function takes no argument, so each slot needs one that knows which slot to clear.
// Duplicates are not filtered: a function listed twice is called twice.
void ListBoundInternalCallSlot(void (*forget)())
{
    BoundSlots& slots = GetBoundSlots();
    std::lock_guard<std::mutex> hold(slots.lock);
    slots.forget.push_back(forget);
}

// The functions stay listed afterwards, so a later call runs them again. The lock is held while
// they run and std::mutex is not recursive, so none of them may list a slot or call this function.
void ForgetBoundInternalCalls()
{
    BoundSlots& slots = GetBoundSlots();
    std::lock_guard<std::mutex> hold(slots.lock);
    for (void (*forget)() : slots.forget)
        forget();
}

void RaiseInvalidCast(const ScriptClass* from, const ScriptClass* to)
{
    const std::string message =
        "Unable to cast object of type '" + ScriptClassGetFullName(from) + "' to type '" + ScriptClassGetFullName(to) + "'.";
    ScriptRaise(ScriptExceptionNew(ScriptGetCorlibClasses().invalidCastException, message.c_str(), nullptr));
}

// ---- Comparison and identity ------------------------------------------------------------------------

bool Object::Equals(const ScriptObject* other) const
{
    // The class test has to come before the cast below, because the argument may be any script
    // object. Null passes through it on purpose: CompareObjects decides whether this object counts
    // as equal to null.
    const bool isEngineObject = other != nullptr && ScriptClassIsSubclassOf(other->m_Class, ObjectClass(), false);
    // A script object of another class never equals an engine object.
    if (other != nullptr && !isEngineObject)
        return false;
    return CompareObjects(this, static_cast<const Object*>(other));
}

// The hash comes from the script object's address, not its instance id, so it does not depend on
// the native object. The low four bits are dropped and the high part is folded in: address
// 0x1234567890 gives 0x23456789 ^ 0x1 = 0x23456788. The shift by 36 needs 64-bit addresses.
int32_t Object::GetHashCode() const
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(this);
    return int32_t(uint32_t(address >> 4) ^ uint32_t(address >> 36));
}

int32_t Object::GetInstanceID() const
{
    // Without a native object there is no memory to read the id from, so the answer is 0.
    if (m_CachedPtr == nullptr)
        return 0;
    // The value -1 means the offset has not been asked for yet. The engine is asked once and its
    // answer is kept for later calls.
    if (instanceIdOffset == -1)
        instanceIdOffset = GetOffsetOfInstanceIDInCPlusPlusObject();
    int32_t id;
    // The id is copied as bytes out of the native object, which avoids reading it through a
    // pointer of an unrelated type.
    std::memcpy(&id, reinterpret_cast<const char*>(m_CachedPtr) + instanceIdOffset, sizeof(id));
    return id;
}

int32_t Object::GetOffsetOfInstanceIDInCPlusPlusObject()
{
    return ORVEX_ICALL("OrvexEngine.Object::GetOffsetOfInstanceIDInCPlusPlusObject()", int32_t())();
}

// ---- Names and flags --------------------------------------------------------------------------------

ScriptRef<ScriptString> Object::ToString()
{
    return AdoptResult<ScriptString>(ORVEX_ICALL("OrvexEngine.Object::ToString()", ScriptString*(ScriptObject*))(this));
}

ScriptRef<ScriptString> Object::get_name()
{
    return AdoptResult<ScriptString>(ORVEX_ICALL("OrvexEngine.Object::get_name()", ScriptString*(ScriptObject*))(this));
}

void Object::set_name(ScriptString* name)
{
    ORVEX_ICALL("OrvexEngine.Object::set_name(System.String)", void(ScriptObject*, ScriptString*))(this, name);
}

int32_t Object::get_hideFlags()
{
    return ORVEX_ICALL("OrvexEngine.Object::get_hideFlags()", int32_t(ScriptObject*))(this);
}

void Object::set_hideFlags(int32_t flags)
{
    ORVEX_ICALL("OrvexEngine.Object::set_hideFlags(OrvexEngine.HideFlags)", void(ScriptObject*, int32_t))(this, flags);
}

void Object::EnsureRunningOnMainThread()
{
    ORVEX_ICALL("OrvexEngine.Object::EnsureRunningOnMainThread()", void(ScriptObject*))(this);
}

// ---- Destruction ------------------------------------------------------------------------------------

void Object::Destroy(Object* object, float t)
{
    ORVEX_ICALL("OrvexEngine.Object::Destroy(OrvexEngine.Object,System.Single)", void(ScriptObject*, float))(object, t);
}

void Object::DestroyObject(Object* object, float t)
{
    ORVEX_ICALL("OrvexEngine.Object::DestroyObject(OrvexEngine.Object,System.Single)", void(ScriptObject*, float))(object, t);
}

void Object::DestroyImmediate(Object* object, bool allowDestroyingAssets)
{
    // The bool is widened to 0 or 1 to match the int32_t in the call type.
    ORVEX_ICALL("OrvexEngine.Object::DestroyImmediate(OrvexEngine.Object,System.Boolean)", void(ScriptObject*, int32_t))(
        object, allowDestroyingAssets ? 1 : 0);
}

void Object::DontDestroyOnLoad(Object* target)
{
    ORVEX_ICALL("OrvexEngine.Object::DontDestroyOnLoad(OrvexEngine.Object)", void(ScriptObject*))(target);
}

bool Object::DoesObjectWithInstanceIDExist(int32_t instanceID)
{
    return ORVEX_ICALL("OrvexEngine.Object::DoesObjectWithInstanceIDExist(System.Int32)", int32_t(int32_t))(instanceID) != 0;
}

// ---- Search -----------------------------------------------------------------------------------------

ScriptRef<ScriptArray> Object::FindObjectsOfType(ScriptTypeObject* type)
{
    return AdoptResult<ScriptArray>(ORVEX_ICALL("OrvexEngine.Object::FindObjectsOfType(System.Type)", ScriptObject*(ScriptObject*))(type));
}

ScriptRef<ScriptArray> Object::FindSceneObjectsOfType(ScriptTypeObject* type)
{
    return AdoptResult<ScriptArray>(ORVEX_ICALL("OrvexEngine.Object::FindSceneObjectsOfType(System.Type)", ScriptObject*(ScriptObject*))(type));
}

ScriptRef<ScriptArray> Object::FindObjectsOfTypeIncludingAssets(ScriptTypeObject* type)
{
    return AdoptResult<ScriptArray>(
        ORVEX_ICALL("OrvexEngine.Object::FindObjectsOfTypeIncludingAssets(System.Type)", ScriptObject*(ScriptObject*))(type));
}

// This runs the whole search for the type and keeps only the first element, so it costs as much as
// FindObjectsOfType. Which object comes first is up to the engine.
ScriptRef<Object> Object::FindObjectOfType(ScriptTypeObject* type)
{
    ScriptRef<ScriptArray> found = FindObjectsOfType(type);
    // A missing array and an empty one both mean that nothing was found.
    if (!found || ScriptArrayLength(found.Get()) == 0)
        return nullptr;
    // The new reference is made while the array is still held, and the array holds its elements.
    return ScriptRef<Object>(static_cast<Object*>(found->At<ScriptObject*>(0)));
}

// ---- Cloning ----------------------------------------------------------------------------------------

void Object::CheckNullArgument(const ScriptObject* argument, const char* message)
{
    // Only the reference is tested, so a script object whose m_CachedPtr is null passes.
    if (argument == nullptr)
        RaiseScriptException(ScriptGetCorlibClasses().argumentException, message);
}

ScriptRef<Object> Object::Instantiate(Object* original)
{
    CheckNullArgument(original, kNullOriginal);
    return AdoptResult<Object>(ORVEX_ICALL("OrvexEngine.Object::Internal_CloneSingle(OrvexEngine.Object)", ScriptObject*(ScriptObject*))(original));
}

ScriptRef<Object> Object::Instantiate(Object* original, Vector3 position, Quaternion rotation)
{
    CheckNullArgument(original, kNullOriginal);
    // The null check above must come first, because this line reads the original's class.
    // ScriptableObject and its subclasses are turned away, as a position and rotation do not apply
    // to them.
    if (ScriptClassIsSubclassOf(original->m_Class, ScriptClassOf<ScriptableObject>(), false))
        RaiseScriptException(ScriptGetCorlibClasses().argumentException, kScriptableWithPlacement);
    // The engine function takes both structs by address. They are this function's own copies, so
    // they stay valid for the whole call.
    return AdoptResult<Object>(ORVEX_ICALL("OrvexEngine.Object::INTERNAL_CALL_Internal_InstantiateSingle(OrvexEngine.Object,OrvexEngine.Vector3&,OrvexEngine.Quaternion&)",
                                           ScriptObject*(ScriptObject*, const Vector3*, const Quaternion*))(original, &position, &rotation));
}

ScriptRef<Object> Object::Instantiate(Object* original, Vector3 position, Quaternion rotation, Transform* parent)
{
    // The parent is compared through op_Equality and not as a bare pointer, so the engine-object
    // comparison decides what counts as no parent. In that case the original goes to the engine as
    // given, ahead of the null check below.
    if (op_Equality(parent, nullptr))
        return AdoptResult<Object>(ORVEX_ICALL("OrvexEngine.Object::INTERNAL_CALL_Internal_InstantiateSingle(OrvexEngine.Object,OrvexEngine.Vector3&,OrvexEngine.Quaternion&)",
                                               ScriptObject*(ScriptObject*, const Vector3*, const Quaternion*))(original, &position, &rotation));
    CheckNullArgument(original, kNullOriginal);
    return AdoptResult<Object>(
        ORVEX_ICALL("OrvexEngine.Object::INTERNAL_CALL_Internal_InstantiateSingleWithParent(OrvexEngine.Object,OrvexEngine.Transform,OrvexEngine.Vector3&,OrvexEngine.Quaternion&)",
                    ScriptObject*(ScriptObject*, ScriptObject*, const Vector3*, const Quaternion*))(original, parent, &position, &rotation));
}

// With no parent this becomes a plain clone, and instantiateInWorldSpace has no effect.
ScriptRef<Object> Object::Instantiate(Object* original, Transform* parent, bool instantiateInWorldSpace)
{
    if (op_Equality(parent, nullptr))
        return AdoptResult<Object>(ORVEX_ICALL("OrvexEngine.Object::Internal_CloneSingle(OrvexEngine.Object)", ScriptObject*(ScriptObject*))(original));
    CheckNullArgument(original, kNullOriginal);
    return AdoptResult<Object>(
        ORVEX_ICALL("OrvexEngine.Object::Internal_CloneSingleWithParent(OrvexEngine.Object,OrvexEngine.Transform,System.Boolean)",
                    ScriptObject*(ScriptObject*, ScriptObject*, int32_t))(original, parent, instantiateInWorldSpace ? 1 : 0));
}

// ---- ScriptableObject -------------------------------------------------------------------------------

void ScriptableObject::Construct()
{
    // The script object already exists here and is handed to the engine, unlike in CreateInstance,
    // where the engine returns the object.
    ORVEX_ICALL("OrvexEngine.ScriptableObject::Internal_CreateScriptableObject(OrvexEngine.ScriptableObject)", void(ScriptObject*))(this);
}

ScriptRef<ScriptableObject> ScriptableObject::CreateInstance(ScriptString* className)
{
    return AdoptResult<ScriptableObject>(
        ORVEX_ICALL("OrvexEngine.ScriptableObject::CreateInstance(System.String)", ScriptObject*(ScriptString*))(className));
}

ScriptRef<ScriptableObject> ScriptableObject::CreateInstance(ScriptTypeObject* type)
{
    // Choosing by type uses an engine function with a name of its own, so the two overloads do not
    // share a call.
    return AdoptResult<ScriptableObject>(
        ORVEX_ICALL("OrvexEngine.ScriptableObject::CreateInstanceFromType(System.Type)", ScriptObject*(ScriptObject*))(type));
}

// ---- Registration -----------------------------------------------------------------------------------

void RegisterObjectClasses(ScriptImage* image)
{
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    // Object has no script parent and is kept for use as one below. Its m_CachedPtr is declared at
    // offset 16, which has to agree with the C++ layout that GetInstanceID reads through.
    ScriptClass* object = RegisterScriptClassOf<Object>(image, "OrvexEngine", "Object", nullptr);
    // The native pointer's private name, which nothing looks up but the stored layout keeps.
    EnsureScriptField(object, "m_CachedPtr", ScriptType{ kScriptTypeI, c.intPtr }, kScriptFieldPrivate, 16);
    EnsureScriptMethod<&Object::ToString>(object, "ToString", 0);
    ScriptClass* scriptable = RegisterScriptClassOf<ScriptableObject>(image, "OrvexEngine", "ScriptableObject", object);
    // Under the name .ctor, Construct becomes the script constructor.
    EnsureScriptMethod<&ScriptableObject::Construct>(scriptable, ".ctor", 0);
}
} // namespace OrvexEngine
