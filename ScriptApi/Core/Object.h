// The script-side engine object handle (OrvexEngine.Object) and ScriptableObject: a handle holds
// the native object's address (zero once the native object is destroyed), compares equal to null
// from then on, and clones, destroys, names and finds engine objects through internal calls. The
// cast rule of the generic members and Resources.ConvertObjects live here too. Main thread.
#pragma once

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Math/Vector.h"

#include <cstdint>

namespace OrvexEngine
{
struct Transform;

// A result of the internal calls: the managed object with the reference the call handed over.
template<class T>
ScriptRef<T> AdoptResult(ScriptObject* object)
{
    return ScriptRef<T>::Adopt(static_cast<T*>(object));
}

// The cast rule of every generic member: null stays null, an instance of T passes, anything else
// raises System.InvalidCastException "Unable to cast object of type 'A' to type 'T'.".
[[noreturn]] void RaiseInvalidCast(const ScriptClass* from, const ScriptClass* to);
template<class T>
ScriptRef<T> CastResult(ScriptRef<ScriptObject> value)
{
    if (!value)
        return nullptr;
    ScriptClass* wanted = ScriptClassOf<T>();
    if (!ScriptClassIsSubclassOf(value->m_Class, wanted, true))
        RaiseInvalidCast(value->m_Class, wanted);
    return ScriptRef<T>(static_cast<T*>(value.Get()));
}

// Element i of an array of references, with a reference of its own.
template<class T>
ScriptRef<T> ArrayElement(ScriptArray* array, size_t index)
{
    if (array == nullptr)
        ScriptRaiseNullReference();
    if (index >= ScriptArrayLength(array))
        ScriptRaise(ScriptExceptionNew(ScriptGetCorlibClasses().indexOutOfRangeException, "Index was outside the bounds of the array.", nullptr));
    return ScriptRef<T>(static_cast<T*>(array->At<ScriptObject*>(index)));
}

struct Object : ScriptingEngineObject
{
    // Byte offset of the instance ID in native objects: -1 until first needed.
    static inline int32_t instanceIdOffset = -1;

    // The native object's address, zero when none (never bound, or destroyed).
    void* get_nativeObject() const { return m_CachedPtr; }

    // Null and dead handles compare equal; two distinct handles never do. No native call: the
    // game tests engine objects against null in almost every update.
    static bool CompareObjects(const Object* lhs, const Object* rhs)
    {
        if (rhs == nullptr)
            return lhs == nullptr || lhs->m_CachedPtr == nullptr;
        if (lhs == nullptr)
            return rhs->m_CachedPtr == nullptr;
        return lhs == rhs;
    }
    static bool op_Equality(const Object* lhs, const Object* rhs) { return CompareObjects(lhs, rhs); }
    static bool op_Inequality(const Object* lhs, const Object* rhs) { return !CompareObjects(lhs, rhs); }
    // True exactly for a non-null handle whose native object exists.
    static bool op_Implicit(const Object* object) { return object != nullptr && object->m_CachedPtr != nullptr; }
    bool Equals(const ScriptObject* other) const;
    // The runtime's identity hash of the handle, not the instance ID.
    int32_t GetHashCode() const;
    int32_t GetInstanceID() const;
    bool IsNativeObjectAlive() const { return m_CachedPtr != nullptr; }

    ScriptRef<ScriptString> ToString();
    ScriptRef<ScriptString> get_name();
    void set_name(ScriptString* name);
    int32_t get_hideFlags();
    void set_hideFlags(int32_t flags);
    void EnsureRunningOnMainThread();

    static void Destroy(Object* object) { Destroy(object, 0.0f); }
    static void Destroy(Object* object, float t);
    static void DestroyObject(Object* object) { DestroyObject(object, 0.0f); }
    static void DestroyObject(Object* object, float t);
    static void DestroyImmediate(Object* object) { DestroyImmediate(object, false); }
    static void DestroyImmediate(Object* object, bool allowDestroyingAssets);
    static void DontDestroyOnLoad(Object* target);
    static bool DoesObjectWithInstanceIDExist(int32_t instanceID);
    static int32_t GetOffsetOfInstanceIDInCPlusPlusObject();

    // An array of Object of every live object of the type.
    static ScriptRef<ScriptArray> FindObjectsOfType(ScriptTypeObject* type);
    static ScriptRef<ScriptArray> FindSceneObjectsOfType(ScriptTypeObject* type);
    static ScriptRef<ScriptArray> FindObjectsOfTypeIncludingAssets(ScriptTypeObject* type);
    static ScriptRef<Object> FindObjectOfType(ScriptTypeObject* type);
    template<class T>
    static ScriptRef<ScriptArray> FindObjectsOfType();
    template<class T>
    static ScriptRef<T> FindObjectOfType()
    {
        return CastResult<T>(FindObjectOfType(ScriptClassGetTypeObject(ScriptClassOf<T>())));
    }

    static ScriptRef<Object> Instantiate(Object* original);
    static ScriptRef<Object> Instantiate(Object* original, Vector3 position, Quaternion rotation);
    static ScriptRef<Object> Instantiate(Object* original, Vector3 position, Quaternion rotation, Transform* parent);
    static ScriptRef<Object> Instantiate(Object* original, Transform* parent) { return Instantiate(original, parent, false); }
    static ScriptRef<Object> Instantiate(Object* original, Transform* parent, bool instantiateInWorldSpace);
    template<class T>
    static ScriptRef<T> Instantiate(T* original)
    {
        return CastResult<T>(Instantiate(static_cast<Object*>(original)));
    }
    template<class T>
    static ScriptRef<T> Instantiate(T* original, Vector3 position, Quaternion rotation)
    {
        return CastResult<T>(Instantiate(static_cast<Object*>(original), position, rotation));
    }
    template<class T>
    static ScriptRef<T> Instantiate(T* original, Vector3 position, Quaternion rotation, Transform* parent)
    {
        return CastResult<T>(Instantiate(static_cast<Object*>(original), position, rotation, parent));
    }
    template<class T>
    static ScriptRef<T> Instantiate(T* original, Transform* parent)
    {
        return CastResult<T>(Instantiate(static_cast<Object*>(original), parent, false));
    }
    template<class T>
    static ScriptRef<T> Instantiate(T* original, Transform* parent, bool worldPositionStays)
    {
        return CastResult<T>(Instantiate(static_cast<Object*>(original), parent, worldPositionStays));
    }

    // Raises System.ArgumentException with the message for a null reference (a dead handle passes).
    static void CheckNullArgument(const ScriptObject* argument, const char* message);

    static ScriptClass* GetScriptClass() { return ScriptClassOf<Object>(); }
};

struct ScriptableObject : Object
{
    // The registered constructor: binds a native object unless CreateInstance did already.
    void Construct();
    static ScriptRef<ScriptableObject> CreateInstance(ScriptString* className);
    static ScriptRef<ScriptableObject> CreateInstance(ScriptTypeObject* type);
    template<class T>
    static ScriptRef<T> CreateInstance()
    {
        return CastResult<T>(CreateInstance(ScriptClassGetTypeObject(ScriptClassOf<T>())));
    }
};

// A text asset (a resource of text, such as a table the game loads by path).
struct TextAsset : Object
{
    // The asset's text, up to its first NUL.
    ScriptRef<ScriptString> get_text();
    // The text form scripts print or concatenate: the asset's text.
    ScriptRef<ScriptString> ToString() { return get_text(); }
};

struct AsyncOperation;

struct Resources
{
    // The first resource stored under the path (slashes or backslashes, any ASCII case) whose
    // type is the given one or derives from it; null when there is none.
    static ScriptRef<Object> Load(ScriptString* path);
    static ScriptRef<Object> Load(ScriptString* path, ScriptTypeObject* systemTypeInstance);
    template<class T>
    static ScriptRef<T> Load(ScriptString* path)
    {
        return CastResult<T>(Load(path, ScriptClassGetTypeObject(ScriptClassOf<T>())));
    }
    static ScriptRef<Object> GetBuiltinResource(ScriptTypeObject* type, ScriptString* path);
    template<class T>
    static ScriptRef<T> GetBuiltinResource(ScriptString* path)
    {
        return CastResult<T>(GetBuiltinResource(ScriptClassGetTypeObject(ScriptClassOf<T>()), path));
    }
    // Starts freeing the assets nothing refers to.
    static ScriptRef<AsyncOperation> UnloadUnusedAssets();

    // A new array of T holding the elements in order, each through the cast rule; null stays null.
    template<class T>
    static ScriptRef<ScriptArray> ConvertObjects(ScriptArray* rawObjects)
    {
        if (rawObjects == nullptr)
            return nullptr;
        const size_t count = ScriptArrayLength(rawObjects);
        ScriptRef<ScriptArray> result = ScriptArrayNew(ScriptClassOf<T>(), count);
        for (size_t i = 0; i < count; ++i)
        {
            ScriptRef<T> element = CastResult<T>(ScriptRef<ScriptObject>(rawObjects->At<ScriptObject*>(i)));
            result->At<ScriptObject*>(i) = element.Detach();
        }
        return result;
    }
};

template<class T>
ScriptRef<ScriptArray> Object::FindObjectsOfType()
{
    ScriptRef<ScriptArray> found = FindObjectsOfType(ScriptClassGetTypeObject(ScriptClassOf<T>()));
    return Resources::ConvertObjects<T>(found.Get());
}

void RegisterObjectClasses(ScriptImage* engineImage);
} // namespace OrvexEngine
