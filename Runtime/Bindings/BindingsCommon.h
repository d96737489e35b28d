// The conversions every internal call of the script API goes through: receivers and object
// arguments to native objects, handle-class objects to their native records, strings, arrays
// and lists in and out, the playable-handle check, and the bindings' log entry. Stands on the
// script host's bridge (Runtime/Mono/ScriptingBridge.h). Runs on the calling thread; no locks.
//
// Calling convention of every internal call: a plain function; instance calls take the receiver
// first; value types travel by address; booleans arrive as 32-bit integers (non-zero is true)
// and leave as 0 or 1. A managed object returned by an internal call carries one reference that
// the caller adopts (ScriptRef<T>::Adopt): return it through ReturnObject / ReturnRef.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Mono/ScriptingBridge.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

class Object;

// ---- Objects in ----------------------------------------------------------------------------------
// A receiver or required argument: the native object, or System.NullReferenceException with an
// empty message for null and for a managed object whose native object is gone.
template<class T = Object>
T* RequireNative(const ScriptObject* managed)
{
    return static_cast<T*>(RequireNativeObject(managed));
}

// An optional object argument: null for null and for a destroyed object.
template<class T = Object>
T* OptionalNative(const ScriptObject* managed)
{
    return static_cast<T*>(GetNativeObjectOfWrapper(managed));
}

// The native record in the first field of a handle-class object (Event, AsyncOperation, ...).
inline void* GetNativePointerField(const ScriptObject* managed)
{
    if (managed == nullptr)
        return nullptr;
    void* pointer;
    std::memcpy(&pointer, reinterpret_cast<const char*>(managed) + 16, sizeof(pointer));
    return pointer;
}
inline void SetNativePointerField(ScriptObject* managed, void* pointer)
{
    std::memcpy(reinterpret_cast<char*>(managed) + 16, &pointer, sizeof(pointer));
}
// The record, or System.NullReferenceException with the class's text ("GetRef" by default).
template<class T>
T* RequireNativePointer(const ScriptObject* managed, const char* text = "GetRef")
{
    void* pointer = GetNativePointerField(managed);
    if (pointer == nullptr)
        RaiseNullReferenceException("%s", text);
    return static_cast<T*>(pointer);
}

// ---- Results out ---------------------------------------------------------------------------------
// The managed object of a native object (made when it has none), with a reference for the caller.
ScriptObject* ReturnObject(Object* object);
ScriptObject* ReturnInstanceID(int32_t instanceID);
template<class T>
ScriptObject* ReturnRef(ScriptRef<T> value)
{
    return value.Detach();
}
ScriptString* ReturnString(const char* utf8);
ScriptString* ReturnString(const core::string& text);
// A new byte[] holding a copy of the bytes; empty (never null) when there are none.
ScriptObject* ReturnByteArray(const void* bytes, size_t size);
inline int32_t ReturnBool(bool value) { return value ? 1 : 0; }
inline bool ArgBool(int32_t value) { return value != 0; }

// A new managed AsyncOperation holding the operation, which hands it its reference; when the
// object cannot be made the operation is released and the result is null.
class AsyncOperation;
ScriptObject* ReturnAsyncOperation(AsyncOperation* operation);

// The managed object of an instance ID: null for 0 or a missing object (loaded when needed).
ScriptObject* GetScriptingWrapperForInstanceID(int32_t instanceID);

// ---- Arrays and lists ----------------------------------------------------------------------------
inline size_t GetScriptingArrayLength(const ScriptArray* array) { return array ? ScriptArrayLength(array) : 0; }
template<class T>
T* GetScriptingArrayElementPtr(ScriptArray* array, size_t index)
{
    return static_cast<T*>(ScriptArrayElementAddress(array, sizeof(T), index));
}
// The 8-byte reference slot of element index of an array of managed objects, and the object in it
// (null for an empty slot).
ScriptObject** GetScriptingArrayObjectPtr(ScriptArray* array, size_t index);
inline ScriptObject* GetScriptingArrayObject(ScriptArray* array, size_t index) { return *GetScriptingArrayObjectPtr(array, index); }
void SetScriptingArrayElement(ScriptArray* array, size_t index, ScriptObject* value);
// A new array of managed objects (one reference each), in order.
ScriptRef<ScriptArray> NewScriptingObjectArray(ScriptClass* elementClass, ScriptObject* const* objects, size_t count);

// The list holds exactly the values afterwards: its items array is kept when it is long enough
// (elements past the count keep their contents), else replaced by one of exactly count
// elements; the size is set and the version goes up by one. Values are element-size bytes each;
// for a reference element class they are ScriptObject* that the list retains.
void FillScriptingList(ScriptList* list, ScriptClass* elementClass, const void* values, size_t count);
void FillScriptingListWithObjects(ScriptList* list, ScriptClass* elementClass, ScriptObject* const* objects, size_t count);

// A non-owning engine array over a list's items (destroying the view frees nothing). The view
// never reaches past the items array: a size below 0 views nothing, one beyond the array's
// length views the whole array.
template<class T>
dynamic_array<T> ScriptingListView(ScriptList* list)
{
    dynamic_array<T> view(kMemTempAlloc);
    if (list == nullptr || !list->m_Items || list->m_Size <= 0)
        return view;
    const size_t size = std::min(size_t(list->m_Size), GetScriptingArrayLength(list->m_Items.Get()));
    T* items = reinterpret_cast<T*>(list->m_Items->Elements());
    view.assign_external(items, items + size);
    return view;
}

// ---- Playable handles ----------------------------------------------------------------------------
// The script side's handle: the director's slot of the node and the version it was made with. A
// deleted node moves its slot's version on, so every earlier handle fails the check.
struct HandleSlot;
class Playable;
struct ScriptPlayableHandle
{
    HandleSlot* node;
    uint32_t version;
};
static_assert(sizeof(ScriptPlayableHandle) == 16, "pointer and 32-bit version");
bool ValidatePlayableHandleArgument(const ScriptPlayableHandle* handle, bool allowNullNode);
bool IsPlayableHandleValid(const ScriptPlayableHandle& handle);
// The node's playable after the check (the handle's three refusals raise). A node of another
// kind than the call's raises System.InvalidCastException, so no call reads a wrong record.
Playable* RequirePlayable(const ScriptPlayableHandle* handle);
template<class T>
T& RequirePlayableOf(const ScriptPlayableHandle* handle)
{
    T* playable = dynamic_cast<T*>(RequirePlayable(handle));
    if (playable == nullptr)
        RaiseScriptingExceptionByName("System", "InvalidCastException", "The playable passed as an argument is not of the call's kind.");
    return *playable;
}

// ---- Names -------------------------------------------------------------------------------------------
// The animator's name hash of a script string (both StringToHash calls are this function): the
// CRC-32 of its UTF-8 bytes, as the animator hashes names; 0 for null and for the empty name.
int32_t StringToHash(ScriptString* name);

// ---- Log ---------------------------------------------------------------------------------------------
// Warnings (mode 512) and errors (1) that do not stop a call: no stack text, no file name.
void LogBindingMessage(const char* message, uint32_t mode, int32_t line, int32_t instanceID);
#define BINDING_WARNING(message, instanceID) LogBindingMessage((message), 0x200, __LINE__, (instanceID))
#define BINDING_ERROR(message, instanceID) LogBindingMessage((message), 0x1, __LINE__, (instanceID))

// ---- Value types as they cross ---------------------------------------------------------------------
struct ScriptVector2 { float x, y; };
struct ScriptRect { float x, y, width, height; };
static_assert(sizeof(ScriptVector2) == 8 && sizeof(ScriptRect) == 16);
