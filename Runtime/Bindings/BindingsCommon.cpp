/*
 * Moves values between native code and the script host. Objects, strings and arrays leave through
 * the Return functions, which pass one reference to the caller, while the wrapper lookup by
 * instance ID lends its pointer without one. Arrays of objects and reference lists are filled
 * through a single slot setter that keeps the counts right; value lists are copied as one block.
 * Playable handles are checked by comparing their version with the slot's before the node's target
 * is read.
 */
#include "Runtime/Bindings/BindingsCommon.h"

#include "Runtime/Animation/Director/Playable.h"
#include "Runtime/AnimationEvaluation/Crc32.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Serialize/AsyncOperation.h"
#include "Runtime/Objects/Object.h"

#include <cstring>

ScriptObject* ReturnObject(Object* object)
{
    ScriptObject* managed = GetOrCreateScriptingWrapper(object);
    // The lookup's pointer carries no reference for the caller, so one is added here; without it
    // the caller's adoption would later drop a reference it never owned.
    if (managed != nullptr)
        managed->Retain();
    return managed;
}

ScriptObject* GetScriptingWrapperForInstanceID(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    return GetOrCreateScriptingWrapper(DereferenceInstanceID(instanceID));
}

ScriptObject* ReturnInstanceID(int32_t instanceID)
{
    ScriptObject* managed = GetScriptingWrapperForInstanceID(instanceID);
    if (managed != nullptr)
        managed->Retain();
    return managed;
}

ScriptString* ReturnString(const char* utf8)
{
    // Null text becomes an empty managed string, so script code does not have to tell the two
    // apart.
    return NewScriptingString(utf8 ? utf8 : "").Detach();
}

ScriptString* ReturnString(const core::string& text)
{
    return NewScriptingStringWithLength(text.c_str(), int(text.size())).Detach();
}

ScriptObject* ReturnByteArray(const void* bytes, size_t size)
{
    // A null pointer overrides the size: null with size 5 gives an empty array, not a read of five
    // bytes.
    if (bytes == nullptr)
        size = 0;
    ScriptRef<ScriptArray> array = ScriptArrayNew(ScriptGetCorlibClasses().byte, size);
    if (size != 0)
        std::memcpy(array->Elements(), bytes, size);
    return ReturnRef(array);
}

ScriptObject** GetScriptingArrayObjectPtr(ScriptArray* array, size_t index)
{
    // Read in place, not through the runtime's general element call: filling an array of many
    // objects (a component search's result) then pays no call for each slot.
    return &array->At<ScriptObject*>(index);
}

void SetScriptingArrayElement(ScriptArray* array, size_t index, ScriptObject* value)
{
    // The slot owns one reference: the new value's is taken before the old one's is dropped, so
    // storing an element into its own slot keeps it alive.
    ScriptObject** slot = GetScriptingArrayObjectPtr(array, index);
    if (value != nullptr)
        value->Retain();
    if (*slot != nullptr)
        (*slot)->Release();
    *slot = value;
}

ScriptRef<ScriptArray> NewScriptingObjectArray(ScriptClass* elementClass, ScriptObject* const* objects, size_t count)
{
    // The setter releases whatever a slot held, so this relies on a new array's slots starting out
    // null.
    ScriptRef<ScriptArray> array = ScriptArrayNew(elementClass, count);
    for (size_t i = 0; i < count; ++i)
        SetScriptingArrayElement(array.Get(), i, objects[i]);
    return array;
}

namespace bindingscommon_detail
{
// Makes sure the list's items array holds at least count elements (see FillScriptingList).
ScriptArray* PrepareListItems(ScriptList* list, ScriptClass* elementClass, size_t count)
{
    // With 8 slots, a count of 3 keeps the array and a count of 9 replaces it with 9 slots. Old
    // elements are not carried over, because the callers overwrite everything below the count. A
    // missing array has length 0, so it stays null when the count is 0.
    if (GetScriptingArrayLength(list->m_Items.Get()) < count)
        list->m_Items = ScriptArrayNew(elementClass, count);
    return list->m_Items.Get();
}

void FinishList(ScriptList* list, size_t count)
{
    list->m_Size = int32_t(count);
    // Moves on even when the size is unchanged, since the contents may differ.
    list->m_Version += 1;
}
} // namespace bindingscommon_detail

void FillScriptingList(ScriptList* list, ScriptClass* elementClass, const void* values, size_t count)
{
    if (list == nullptr)
        return;
    // References cannot take the block copy below: it would neither retain the new objects nor
    // release the old ones.
    if (elementClass != nullptr && !elementClass->isValueType)
    {
        FillScriptingListWithObjects(list, elementClass, static_cast<ScriptObject* const*>(values), count);
        return;
    }
    ScriptArray* items = bindingscommon_detail::PrepareListItems(list, elementClass, count);
    const size_t size = size_t(ScriptClassElementSize(elementClass));
    // Three 12-byte elements copy 36 bytes. The test also covers a list whose items array is still
    // null at count 0.
    if (count != 0)
        std::memcpy(items->Elements(), values, size * count);
    bindingscommon_detail::FinishList(list, count);
}

void FillScriptingListWithObjects(ScriptList* list, ScriptClass* elementClass, ScriptObject* const* objects, size_t count)
{
    if (list == nullptr)
        return;
    ScriptArray* items = bindingscommon_detail::PrepareListItems(list, elementClass, count);
    // Slots past the count are left alone, so a list that shrinks still keeps its former objects
    // there alive.
    for (size_t i = 0; i < count; ++i)
        SetScriptingArrayElement(items, i, objects[i]);
    bindingscommon_detail::FinishList(list, count);
}

namespace bindingscommon_detail
{
// The acquire load keeps later reads, such as that of the slot's target, from moving ahead of the
// version check.
uint32_t SlotVersion(const HandleSlot* slot) { return slot->version.load(std::memory_order_acquire); }
} // namespace bindingscommon_detail

// Either returns true or raises. Version 0 is refused first, so even where a null node is allowed
// the handle needs a non-zero version. A handle of version 3 on a slot now at 4 is stale.
bool ValidatePlayableHandleArgument(const ScriptPlayableHandle* handle, bool allowNullNode)
{
    if (handle == nullptr || handle->version == 0)
        RaiseArgumentException("The playable passed as an argument is invalid. To create a valid playable, please use the appropriate Create method");
    if (handle->node == nullptr)
    {
        if (allowNullNode)
            return true;
        RaiseArgumentNullException("The playable passed as an argument is null. Call IsValid() on playables to verify that they are valid before you use them.");
    }
    if (bindingscommon_detail::SlotVersion(handle->node) != handle->version)
        RaiseInvalidOperationException("The playable passed as an argument is invalid. It may have been deleted.");
    return true;
}

bool IsPlayableHandleValid(const ScriptPlayableHandle& handle)
{
    // Answers without raising; the node must be tested before its slot's version is read.
    return handle.version != 0 && handle.node != nullptr && bindingscommon_detail::SlotVersion(handle.node) == handle.version;
}

Playable* RequirePlayable(const ScriptPlayableHandle* handle)
{
    // Passing false makes a null node raise, which is what allows the dereference below.
    ValidatePlayableHandleArgument(handle, false);
    Playable* playable = static_cast<Playable*>(handle->node->target);
    if (playable == nullptr) // a live slot always points at its object; kept as a refusal, not a crash
        RaiseInvalidOperationException("The playable passed as an argument is invalid. It may have been deleted.");
    return playable;
}

int32_t StringToHash(ScriptString* name)
{
    if (name == nullptr)
        return 0;
    const core::string text = ScriptingStringToCore(name);
    // The unsigned checksum is handed over as signed, so values from 0x80000000 up appear negative
    // in scripts.
    return int32_t(vudarav::ComputeCRC32(text.data(), text.size()));
}

void LogBindingMessage(const char* message, uint32_t mode, int32_t line, int32_t instanceID)
{
    LogMessage(message, 0, "", line, mode, instanceID);
}

ScriptObject* ReturnAsyncOperation(AsyncOperation* operation)
{
    ScriptRef<ScriptObject> wrapper = NewScriptingObject(GetEngineScriptClassTable().AsyncOperation);
    if (!wrapper)
    {
        // No wrapper exists to take over the caller's reference, so it is dropped here.
        operation->Release();
        return nullptr;
    }
    // Stored without a retain: the caller's reference passes to the wrapper, and the caller must
    // not release it afterwards.
    static_cast<ScriptAsyncOperation*>(wrapper.Get())->m_Ptr = operation;
    return ReturnRef(wrapper);
}
