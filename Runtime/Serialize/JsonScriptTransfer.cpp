/*
 * Moves script objects to and from JSON by running flat lists of commands, each pairing a handler
 * with a field's offset, name and flags. The host supplies the lists, cached or built from one of
 * two handler tables, one for each direction. A nested field's handler runs the commands that
 * follow its own on the nested data, then moves the outer position past them. Array fields pass
 * through a wrapper that loads a view, calls the element handler and stores the view back. The
 * host must be set before the tables are built, since engine classes are looked up through it.
 */
#include "Runtime/Serialize/JsonScriptTransfer.h"

#include "Runtime/Core/EngineCallbacks.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Serialize/JsonReadTransfer.h"
#include "Runtime/Serialize/JsonWriteTransfer.h"
#include "Runtime/Serialize/ScriptNativeValues.h"
#include "Runtime/Serialize/SerializedValueTypes.h"

#include <cstring>

// Contents:
//   1. value forms only the script side has (property name, rect offset)
//   2. helpers: field addresses, instances, arrays
//   3. handlers: plain values, strings, references, wrapped native values, nested classes,
//      the array wrapper and the serialization callbacks
//   4. tables, registration and the conversion entries

namespace jsonscript_detail
{
// --- 1. Value forms ------------------------------------------------------------------------

// A script PropertyName: its integer identifier, as {"id": n}.
struct PropertyNameValue
{
    int32_t id = 0;
    static const char* GetTypeString() { return "string"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(id, "id");
    }
};

// --- 2. Helpers ----------------------------------------------------------------------------

IScriptTransferHost* s_Host = nullptr;
// Both tables are created on first request, owned here and freed by CleanupJsonScriptTransfer; the
// host is given plain pointers to them.
JsonScriptHandlerTable* s_ReadTable = nullptr;
JsonScriptHandlerTable* s_WriteTable = nullptr;

// These casts are unchecked: a list built from the read table must be run with a JsonReadTransfer,
// and one from the write table with a JsonWriteTransfer.
inline JsonReadTransfer& Reader(ScriptJsonContext& context) { return *static_cast<JsonReadTransfer*>(context.transfer); }
inline JsonWriteTransfer& Writer(ScriptJsonContext& context) { return *static_cast<JsonWriteTransfer*>(context.transfer); }

// Offsets count from the start of the object, header included, so context.data is the object
// pointer itself; for structs NestedData shifts the address to keep the same rule.
template<class T>
inline T& FieldAt(const ScriptJsonCommand& command, ScriptJsonContext& context)
{
    return *reinterpret_cast<T*>(context.data + command.offset);
}
// Returns the field's own reference, so assigning to the result changes the object.
inline ScriptRef<ScriptObject>& ReferenceAt(const ScriptJsonCommand& command, ScriptJsonContext& context)
{
    return FieldAt<ScriptRef<ScriptObject>>(command, context);
}

// A new instance with its parameterless constructor run; an exception from the constructor
// is reported and the instance still used.
ScriptRef<ScriptObject> NewInstance(ScriptClass* klass)
{
    // A null class gives an empty reference, as does a failed allocation; callers test for it
    // before using the instance.
    if (klass == nullptr)
        return ScriptRef<ScriptObject>();
    ScriptRef<ScriptObject> object = ScriptObjectNew(klass);
    if (!object)
        return object;
    const ScriptRef<ScriptException> exception = ScriptRuntimeObjectInit(object.Get());
    if (exception && exception->m_Message)
        ErrorString(ScriptStringToUtf8(exception->m_Message.Get()).c_str());
    return object;
}

// A script array of the element class holding count elements: the view's own when its
// length already is count, else a new one.
void EnsureArrayLength(ScriptJsonArrayView& view, ScriptClass* elementClass, size_t count)
{
    // The length compared is the view's, not the array's: a list of 3 items in an array of 4 keeps
    // its array for a count of 3, but gets a new array of 2 for a count of 2. The last test
    // rejects an array shorter than the length claimed for it. A kept array still has its old
    // elements, which the wrapped and nested handlers read into.
    if (!view.array || view.length != static_cast<int64_t>(count) || ScriptArrayLength(view.array.Get()) < count)
        view.array = ScriptArrayNew(elementClass, count);
    // Set in both cases, so the view has a real length even for an empty result and ArrayWrapper
    // stores it back.
    view.length = static_cast<int64_t>(count);
}

// Element has to match the array's real element layout, as nothing checks it. Without an array the
// result is null, which goes with a count of 0 from CountOf.
template<class Element>
Element* ElementsOf(ScriptJsonArrayView& view)
{
    return view.array ? reinterpret_cast<Element*>(view.array->Elements()) : nullptr;
}

// A missing array and a negative length both count as no elements, so the write loops need no
// checks of their own.
size_t CountOf(const ScriptJsonArrayView& view)
{
    return view.array && view.length > 0 ? static_cast<size_t>(view.length) : 0;
}

// The reader is given a usable type name even for a null or unnamed class. Otherwise the pointer
// is into the class's own name and is good only as long as the class.
const char* NestedTypeName(const ScriptClass* klass)
{
    return klass != nullptr && !klass->name.empty() ? klass->name.c_str() : "Generic Mono";
}

// A native value's place inside a script wrapper object: the cached pointer at +16.
template<class Native>
Native*& NativeOf(ScriptObject* wrapper)
{
    return *reinterpret_cast<Native**>(reinterpret_cast<char*>(wrapper) + sizeof(ScriptObject));
}

// Makes whatever is missing on the way to the value: first the wrapper, then its native value. A
// constructor run by NewInstance may already have set the native pointer, in which case the value
// is assigned into it and the pointer stays the same.
template<class Native>
void StoreNative(ScriptRef<ScriptObject>& field, ScriptClass* klass, const Native& value)
{
    if (!field)
        field = NewInstance(klass);
    if (!field)
        return;
    Native*& native = NativeOf<Native>(field.Get());
    if (native == nullptr)
        native = new Native(value); // the wrapper's own value, as its binding would make it
    else
        *native = value;
}

// --- 3. Handlers ---------------------------------------------------------------------------

// Plain values (numbers and the engine value types): in place, and arrays as raw copies.
template<class Native>
void ReadValue(const ScriptJsonCommand& command, ScriptJsonContext& context)
{
    // Reads straight into the object's memory, so unlike the handlers that go through a temporary
    // there is nothing to store afterwards.
    Reader(context).Transfer(FieldAt<Native>(command, context), command.name, command.metaFlags);
}
template<class Native>
void WriteValue(const ScriptJsonCommand& command, ScriptJsonContext& context)
{
    Writer(context).Transfer(FieldAt<Native>(command, context), command.name, command.metaFlags);
}
template<class Native>
void ReadValueArray(const ScriptJsonCommand& command, ScriptJsonContext& context, ScriptJsonArrayView& view)
{
    JsonReadTransfer& reader = Reader(context);
    // The elements go to a temporary first, so when the member isn't found the view still holds
    // the field's old array and ArrayWrapper puts that one back.
    dynamic_array<Native> values(kMemTempAlloc);
    reader.TransferSTLStyleArray(values, command.name, command.metaFlags);
    if (!reader.DidReadLastField())
        return;
    EnsureArrayLength(view, command.elementClass, values.size());
    // A raw copy works only because script elements have the same layout as Native: 5 int32_t
    // values copy as 20 bytes. An empty result is skipped, as there may be no storage to copy
    // from.
    if (!values.empty())
        std::memcpy(ElementsOf<Native>(view), values.data(), values.size() * sizeof(Native));
}
template<class Native>
void WriteValueArray(const ScriptJsonCommand& command, ScriptJsonContext& context, ScriptJsonArrayView& view)
{
    // Written directly from the script array's memory, without a temporary; a null array is passed
    // as a null pointer with a count of 0.
    Writer(context).TransferSequence(ElementsOf<Native>(view), CountOf(view), command.name, command.metaFlags);
}

// Strings: new script strings from the UTF-8 text; written up to their first U+0000.
core::string StringText(const ScriptObject* string)
{
    // A null string yields empty text, so in the output it can't be told from an empty one.
    if (string == nullptr)
        return core::string(kMemTempAlloc);
    const std::string text = ScriptStringToUtf8(static_cast<const ScriptString*>(string));
    // A five-character string with U+0000 in third place gives a text of length 2.
    return core::string(text.c_str(), std::strlen(text.c_str()), kMemTempAlloc);
}
void ReadString(const ScriptJsonCommand& command, ScriptJsonContext& context)
{
    JsonReadTransfer& reader = Reader(context);
    core::string text(kMemTempAlloc);
    reader.Transfer(text, command.name, command.metaFlags);
    // The size is passed along, so the new string's length doesn't depend on finding a terminator.
    // The field is assigned only when the member was found.
    if (reader.DidReadLastField())
        ReferenceAt(command, context) = ScriptStringNewLen(text.c_str(), text.size());
}
void WriteString(const ScriptJsonCommand& command, ScriptJsonContext& context)
{
    core::string text = StringText(ReferenceAt(command, context).Get());
    Writer(context).Transfer(text, command.name, command.metaFlags);
}
void ReadStringArray(const ScriptJsonCommand& command, ScriptJsonContext& context, ScriptJsonArrayView& view)
{
    JsonReadTransfer& reader = Reader(context);
    dynamic_array<core::string> texts(kMemTempAlloc);
    reader.TransferSTLStyleArray(texts, command.name, command.metaFlags);
    if (!reader.DidReadLastField())
        return;
    EnsureArrayLength(view, command.elementClass, texts.size());
    // Slots hold references, so they are assigned one by one through ScriptRef instead of being
    // copied as bytes as in ReadValueArray.
    ScriptRef<ScriptString>* elements = ElementsOf<ScriptRef<ScriptString>>(view);
    for (size_t i = 0; i < texts.size(); ++i)
        elements[i] = ScriptStringNewLen(texts[i].c_str(), texts[i].size());
}
void WriteStringArray(const ScriptJsonCommand& command, ScriptJsonContext& context, ScriptJsonArrayView& view)
{
    dynamic_array<core::string> texts(kMemTempAlloc);
    const size_t count = CountOf(view);
    texts.reserve(count);
    // Stays null for a null array; the count is then 0 and the loop never touches it.
    ScriptRef<ScriptObject>* elements = ElementsOf<ScriptRef<ScriptObject>>(view);
    for (size_t i = 0; i < count; ++i)
        texts.push_back(StringText(elements[i].Get()));
    Writer(context).TransferSTLStyleArray(texts, command.name, command.metaFlags);
}

// Object references: instance IDs in the {"m_FileID", "m_PathID"} form.
int32_t InstanceIDOf(ScriptObject* object)
{
    // ID 0 stands for no object in both directions: null is written as 0 here, and ObjectOf turns
    // 0 back into an empty reference. Without a host every reference is treated as null.
    return object != nullptr && s_Host != nullptr ? s_Host->InstanceIDFromScriptObject(object) : 0;
}
ScriptRef<ScriptObject> ObjectOf(int32_t instanceID)
{
    return instanceID != 0 && s_Host != nullptr ? s_Host->ScriptObjectFromInstanceID(instanceID) : ScriptRef<ScriptObject>();
}
void ReadReference(const ScriptJsonCommand& command, ScriptJsonContext& context)
{
    JsonReadTransfer& reader = Reader(context);
    int32_t instanceID = 0;
    reader.TransferInstanceID(instanceID, command.name, command.metaFlags);
    // A member that was found with ID 0 clears the field, while one that wasn't found leaves the
    // old reference in place.
    if (reader.DidReadLastField())
        ReferenceAt(command, context) = ObjectOf(instanceID);
}
void WriteReference(const ScriptJsonCommand& command, ScriptJsonContext& context)
{
    Writer(context).TransferInstanceID(InstanceIDOf(ReferenceAt(command, context).Get()), command.name, command.metaFlags);
}
void ReadReferenceArray(const ScriptJsonCommand& command, ScriptJsonContext& context, ScriptJsonArrayView& view)
{
    JsonReadTransfer& reader = Reader(context);
    dynamic_array<PPtr<Object>> references(kMemTempAlloc);
    reader.TransferSTLStyleArray(references, command.name, command.metaFlags);
    if (!reader.DidReadLastField())
        return;
    EnsureArrayLength(view, command.elementClass, references.size());
    ScriptRef<ScriptObject>* elements = ElementsOf<ScriptRef<ScriptObject>>(view);
    // An element whose ID is 0 still takes its slot as null, so the other elements keep their
    // positions.
    for (size_t i = 0; i < references.size(); ++i)
        elements[i] = ObjectOf(references[i].GetInstanceID());
}
void WriteReferenceArray(const ScriptJsonCommand& command, ScriptJsonContext& context, ScriptJsonArrayView& view)
{
    dynamic_array<PPtr<Object>> references(kMemTempAlloc);
    const size_t count = CountOf(view);
    references.reserve(count);
    ScriptRef<ScriptObject>* elements = ElementsOf<ScriptRef<ScriptObject>>(view);
    // Null elements are written too, with ID 0, so the sequence has as many entries as the array.
    for (size_t i = 0; i < count; ++i)
        references.push_back(PPtr<Object>(InstanceIDOf(elements[i].Get())));
    Writer(context).TransferSTLStyleArray(references, command.name, command.metaFlags);
}

// Script classes wrapping a native value (curves, gradients, rect offsets): read into a fresh
// value that replaces the wrapper's when the member was found, so absent sub-members take the
// fresh value's defaults.
template<class Native>
void ReadWrapped(const ScriptJsonCommand& command, ScriptJsonContext& context)
{
    JsonReadTransfer& reader = Reader(context);
    Native value = DefaultNativeValue<Native>();
    reader.Transfer(value, command.name, command.metaFlags);
    // For a single field elementClass is the field's own class, used here to create the wrapper
    // when the field is null.
    if (reader.DidReadLastField())
        StoreNative(ReferenceAt(command, context), command.elementClass, value);
}
// Returns a copy, and a null wrapper and a wrapper without a native value both give the default,
// so writing neither creates nor changes anything in the object.
template<class Native>
Native WrappedValueOf(ScriptObject* wrapper)
{
    const Native* native = wrapper != nullptr ? NativeOf<Native>(wrapper) : nullptr;
    return native != nullptr ? *native : DefaultNativeValue<Native>();
}
template<class Native>
void WriteWrapped(const ScriptJsonCommand& command, ScriptJsonContext& context)
{
    Native value = WrappedValueOf<Native>(ReferenceAt(command, context).Get());
    Writer(context).Transfer(value, command.name, command.metaFlags);
}
template<class Native>
void ReadWrappedArray(const ScriptJsonCommand& command, ScriptJsonContext& context, ScriptJsonArrayView& view)
{
    JsonReadTransfer& reader = Reader(context);
    dynamic_array<Native> values(kMemTempAlloc);
    reader.TransferSTLStyleArray(values, command.name, command.metaFlags);
    if (!reader.DidReadLastField())
        return;
    EnsureArrayLength(view, command.elementClass, values.size());
    ScriptRef<ScriptObject>* elements = ElementsOf<ScriptRef<ScriptObject>>(view);
    // When the array was kept, its wrapper objects are kept too and only their native values are
    // replaced; empty slots get a new wrapper each.
    for (size_t i = 0; i < values.size(); ++i)
        StoreNative(elements[i], command.elementClass, values[i]);
}
template<class Native>
void WriteWrappedArray(const ScriptJsonCommand& command, ScriptJsonContext& context, ScriptJsonArrayView& view)
{
    dynamic_array<Native> values(kMemTempAlloc);
    const size_t count = CountOf(view);
    values.reserve(count);
    ScriptRef<ScriptObject>* elements = ElementsOf<ScriptRef<ScriptObject>>(view);
    // The values lie behind one pointer per wrapper, not side by side in the array, so they are
    // gathered into a temporary sequence before writing.
    for (size_t i = 0; i < count; ++i)
        values.push_back(WrappedValueOf<Native>(elements[i].Get()));
    Writer(context).TransferSTLStyleArray(values, command.name, command.metaFlags);
}

// Immediate-mode GUI styles are wrapped values whose managed side hears of every read that
// replaced them.
void StyleDidDeserialize(const ScriptRef<ScriptObject>& style)
{
    if (style && s_Host != nullptr)
        s_Host->StyleDidDeserialize(style.Get());
}
void ReadStyle(const ScriptJsonCommand& command, ScriptJsonContext& context)
{
    ReadWrapped<GUIStyleValue>(command, context);
    // Still answers for the style member, because storing the value makes no further transfer on
    // the reader.
    if (Reader(context).DidReadLastField())
        StyleDidDeserialize(ReferenceAt(command, context));
}
void ReadStyleArray(const ScriptJsonCommand& command, ScriptJsonContext& context, ScriptJsonArrayView& view)
{
    ReadWrappedArray<GUIStyleValue>(command, context, view);
    if (!Reader(context).DidReadLastField())
        return;
    // Taken from the view after the read, since reading may have put a different array there.
    ScriptRef<ScriptObject>* elements = ElementsOf<ScriptRef<ScriptObject>>(view);
    for (size_t i = 0; i < CountOf(view); ++i)
        StyleDidDeserialize(elements[i]);
}

// Nested serializable classes and structs: a struct in place, a class field given a new
// instance when null (read or write, member or not); the nested commands follow.
char* NestedData(char* address, ScriptClass* klass, ScriptRef<ScriptObject>& keep)
{
    // With a 16-byte header, a struct at offset 32 gives data + 16; its first member, at offset
    // 16, then lands on data + 32, where the struct really begins. Array elements, which have no
    // header either, work the same way.
    if (klass->isValueType)
        return address - sizeof(ScriptObject); // field offsets of a struct count its boxed header
    ScriptRef<ScriptObject>& field = *reinterpret_cast<ScriptRef<ScriptObject>*>(address);
    if (!field)
        field = NewInstance(klass);
    // The caller's reference holds the instance while its raw pointer is in use, even if a
    // callback run by the nested commands overwrites the field.
    keep = field;
    // Null when no instance could be made; the callers check for this.
    return reinterpret_cast<char*>(field.Get());
}
void ReadNested(const ScriptJsonCommand& command, ScriptJsonContext& context)
{
    const ScriptJsonCommand* nested = &command + 1;
    // Set before any return below, so the outer run goes past the nested commands even when
    // nothing is read. With this command at index 4 and a nestedCount of 3, the nested ones are 5
    // to 7 and the outer run goes on at 8. nestedCount therefore has to include commands nested
    // deeper still.
    context.next = nested + command.nestedCount;
    ScriptRef<ScriptObject> keep;
    char* data = NestedData(context.data + command.offset, command.elementClass, keep);
    if (data == nullptr)
        return;
    JsonReadTransfer& reader = Reader(context);
    JsonReadTransfer::Saved saved;
    // On failure the reader has no nested field open, so returning without EndNestedField is
    // right.
    if (!reader.BeginNestedField(command.name, command.metaFlags, NestedTypeName(command.elementClass), saved))
        return;
    // The nested run has its own context with the nested class, so callback commands inside it
    // look for their method on that class and not on the outer one.
    RunScriptJsonCommands(nested, nested + command.nestedCount, data, command.elementClass, context.transfer, context.transferFlags);
    reader.EndNestedField(saved);
}
void WriteNested(const ScriptJsonCommand& command, ScriptJsonContext& context)
{
    const ScriptJsonCommand* nested = &command + 1;
    // As in ReadNested, the outer run must not apply these commands to the outer object's data.
    context.next = nested + command.nestedCount;
    ScriptRef<ScriptObject> keep;
    char* data = NestedData(context.data + command.offset, command.elementClass, keep);
    JsonWriteTransfer& writer = Writer(context);
    if (!writer.BeginObjectField(command.name, command.metaFlags))
        return;
    // Without data the object is still opened and closed, so the field is written with no members.
    if (data != nullptr)
        RunScriptJsonCommands(nested, nested + command.nestedCount, data, command.elementClass, context.transfer, context.transferFlags);
    writer.EndObjectField();
}
void ReadNestedArray(const ScriptJsonCommand& command, ScriptJsonContext& context, ScriptJsonArrayView& view)
{
    const ScriptJsonCommand* nested = &command + 1;
    context.next = nested + command.nestedCount;
    JsonReadTransfer& reader = Reader(context);
    JsonReadTransfer::Saved saved;
    if (!reader.BeginNestedField(command.name, command.metaFlags, "Array", saved))
        return;
    const JsonValue* node = reader.GetCurrentNode();
    // A JSON null makes the field an empty array, not a null one.
    if (node->IsNull())
        EnsureArrayLength(view, command.elementClass, 0);
    else if (!node->IsArray())
        JsonReadTransfer::ReportUnexpectedNodeType(); // the field is left as it was
    else
    {
        ScriptClass* element = command.elementClass;
        const size_t count = node->Size();
        // When the length already matches, the elements there are read into rather than replaced.
        EnsureArrayLength(view, element, count);
        // The distance between neighbouring elements in bytes: with a size of 12, element 2 starts
        // 24 bytes in.
        const size_t size = static_cast<size_t>(ScriptClassElementSize(element));
        for (size_t i = 0; i < count; ++i)
        {
            // Declared inside the loop, so each instance is held only while its own commands run.
            ScriptRef<ScriptObject> keep;
            char* data = NestedData(view.array->Elements() + i * size, element, keep);
            if (data == nullptr)
                continue;
            // Makes element i the current node, so the nested commands look up their names in that
            // element. LeaveNode has to restore the previous node before the next element is
            // entered.
            const JsonReadTransfer::Saved inElement = reader.EnterNode(&(*node)[static_cast<rapidjson::SizeType>(i)], NestedTypeName(element));
            RunScriptJsonCommands(nested, nested + command.nestedCount, data, element, context.transfer, context.transferFlags);
            reader.LeaveNode(inElement);
        }
    }
    // Reached by the null and wrong-type branches as well, because the field was opened for them
    // too.
    reader.EndNestedField(saved);
}
void WriteNestedArray(const ScriptJsonCommand& command, ScriptJsonContext& context, ScriptJsonArrayView& view)
{
    const ScriptJsonCommand* nested = &command + 1;
    context.next = nested + command.nestedCount;
    JsonWriteTransfer& writer = Writer(context);
    if (!writer.BeginArrayField(command.name, command.metaFlags))
        return;
    ScriptClass* element = command.elementClass;
    // A null array counts as 0, which keeps the loop below from using view.array.
    const size_t count = CountOf(view);
    const size_t size = static_cast<size_t>(ScriptClassElementSize(element));
    for (size_t i = 0; i < count; ++i)
    {
        ScriptRef<ScriptObject> keep;
        char* data = NestedData(view.array->Elements() + i * size, element, keep);
        if (!writer.BeginObjectField("data", 0))
            continue;
        // An element without data still gets its object, so the output has an entry for each slot
        // opened.
        if (data != nullptr)
            RunScriptJsonCommands(nested, nested + command.nestedCount, data, element, context.transfer, context.transferFlags);
        writer.EndObjectField();
    }
    writer.EndArrayField();
}

// Array and list fields: the field's array (a list's items and count; a null list is
// created first), handed to the element type's array handler, stored back unless it stayed
// a null array.
void ArrayWrapper(const ScriptJsonCommand& command, ScriptJsonContext& context)
{
    ScriptRef<ScriptObject>& field = ReferenceAt(command, context);
    // The view is passed by reference: element handlers may swap its array and change its length,
    // and only the code after the call writes either back to the field.
    ScriptJsonArrayView view;
    ScriptRef<ScriptObject> list;
    if (command.isList)
    {
        if (!field)
            field = NewInstance(command.fieldClass);
        list = field;
        if (!list)
            return;
        ScriptList* items = static_cast<ScriptList*>(list.Get());
        view.array = items->m_Items;
        // The list's item count, not the capacity of its array: 3 items in an array of 4 give a
        // length of 3, and the unused slot is never written out.
        view.length = items->m_Size;
    }
    else if (field)
    {
        view.array = ScriptRef<ScriptArray>(static_cast<ScriptArray*>(field.Get()));
        view.length = static_cast<int64_t>(ScriptArrayLength(view.array.Get()));
    }
    command.arrayHandler(command, context, view);
    // A view left at -1 never received an array, so the field keeps its null.
    if (view.length == -1)
        return;
    if (command.isList)
    {
        ScriptList* items = static_cast<ScriptList*>(list.Get());
        // A list whose items were null gets an empty array, so m_Items is set whenever the list is
        // stored back.
        if (!view.array)
            EnsureArrayLength(view, command.elementClass, 0);
        items->m_Items = view.array;
        items->m_Size = static_cast<int32_t>(view.length);
        // A list's enumerators compare this number to notice changes, so one already running won't
        // go on over the swapped items. The wrapper serves both directions, so this happens on a
        // write too.
        ++items->m_Version;
    }
    else
        field = ScriptRef<ScriptObject>(view.array.Get());
}

// ISerializationCallbackReceiver: OnAfterDeserialize after a read, OnBeforeSerialize before
// a write, unless the transfer skips callbacks.
void InvokeCallback(ScriptJsonContext& context, const char* methodName)
{
    if (context.transferFlags & kSkipSerializationCallbacks)
        return;
    ScriptMethod* method = nullptr;
    // Starts at the object's class and moves up through its parents, so the most derived
    // parameterless method of that name is the one called.
    for (ScriptClass* klass = context.klass; klass != nullptr && method == nullptr; klass = klass->parent)
        method = ScriptClassGetMethod(klass, methodName, 0);
    if (method == nullptr)
        return;
    // Undoes the shift made by NestedData: a struct's method takes the address of its first byte,
    // which lies one header past context.data. A class instance is passed as the object itself.
    void* target = context.klass->isValueType ? static_cast<void*>(context.data + sizeof(ScriptObject)) : context.data;
    ScriptRef<ScriptException> exception;
    ScriptRuntimeInvoke(method, target, nullptr, &exception);
    // An exception is logged and the transfer carries on with the next command.
    if (exception && exception->m_Message)
        ErrorString(ScriptStringToUtf8(exception->m_Message.Get()).c_str());
}
// The host puts an OnBeforeSerialize command first and an OnAfterDeserialize command last;
// each direction runs only its own.
void ReadCallback(const ScriptJsonCommand& command, ScriptJsonContext& context)
{
    // Both callback names can reach this handler, since each table has a single callback entry;
    // the name decides whether anything is called.
    if (std::strcmp(command.name, "OnAfterDeserialize") == 0)
        InvokeCallback(context, "OnAfterDeserialize");
}
void WriteCallback(const ScriptJsonCommand& command, ScriptJsonContext& context)
{
    if (std::strcmp(command.name, "OnBeforeSerialize") == 0)
        InvokeCallback(context, "OnBeforeSerialize");
}

// --- 4. Tables ---------------------------------------------------------------------------

struct EntryRow
{
    // Null when the class couldn't be found; BuildTable drops such rows.
    ScriptClass* klass;
    ScriptJsonFieldHandler readField;
    ScriptJsonArrayHandler readArray;
    ScriptJsonFieldHandler writeField;
    ScriptJsonArrayHandler writeArray;
    uint32_t metaFlags;
    // Rows that don't set it stay at 0; the style row and the object reference entry use 1.
    uint32_t holdsReferences = 0;
};

// Puts both directions in one row, so reading and writing can't end up with different flags for a
// class. One Native may serve several classes: uint8_t is used for boolean with a flag and for
// byte without.
template<class Native>
EntryRow ValueRow(ScriptClass* klass, uint32_t metaFlags = 0)
{
    return EntryRow{klass, &ReadValue<Native>, &ReadValueArray<Native>, &WriteValue<Native>, &WriteValueArray<Native>, metaFlags};
}
template<class Native>
EntryRow WrappedRow(ScriptClass* klass)
{
    return EntryRow{klass, &ReadWrapped<Native>, &ReadWrappedArray<Native>, &WriteWrapped<Native>, &WriteWrappedArray<Native>, 0};
}

// Gives null without a host, so a table built before one is set has no engine types in it.
ScriptClass* EngineClass(const char* name)
{
    return s_Host != nullptr ? s_Host->FindEngineClass(name) : nullptr;
}

void BuildTable(JsonScriptHandlerTable& table, bool reading)
{
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    // Table order: the script host takes the entry of a field's exact class.
    const EntryRow rows[] = {
        ValueRow<int32_t>(c.int32),
        ValueRow<uint8_t>(c.boolean, kIntegerAsBool),
        ValueRow<float>(c.single),
        EntryRow{c.string, &ReadString, &ReadStringArray, &WriteString, &WriteStringArray, 0},
        ValueRow<Vector3f>(EngineClass("Vector3")),
        ValueRow<Vector2f>(EngineClass("Vector2")),
        ValueRow<Quaternionf>(EngineClass("Quaternion")),
        ValueRow<ColorRGBA>(EngineClass("Color")),
        ValueRow<AABB>(EngineClass("Bounds")),
        ValueRow<uint8_t>(c.byte),
        ValueRow<int16_t>(c.int16),
        ValueRow<int64_t>(c.int64),
        ValueRow<uint16_t>(c.charClass, kScriptChar),
        ValueRow<Vector4f>(EngineClass("Vector4")),
        ValueRow<Rectf>(EngineClass("Rect")),
        ValueRow<Matrix4x4f>(EngineClass("Matrix4x4")),
        ValueRow<Color32>(EngineClass("Color32")),
        ValueRow<BitField>(EngineClass("LayerMask")),
        ValueRow<PropertyNameValue>(EngineClass("PropertyName")),
        WrappedRow<AnimationCurve>(EngineClass("AnimationCurve")),
        WrappedRow<Gradient>(EngineClass("Gradient")),
        WrappedRow<RectOffsetValue>(EngineClass("RectOffset")),
        ValueRow<int8_t>(c.sbyte),
        ValueRow<uint16_t>(c.uint16),
        ValueRow<uint32_t>(c.uint32),
        ValueRow<uint64_t>(c.uint64),
        ValueRow<double>(c.doubleClass),
        // A style's states and font refer to textures and a font.
        EntryRow{s_Host != nullptr ? s_Host->GUIStyleClass() : nullptr, &ReadStyle, &ReadStyleArray, &WriteWrapped<GUIStyleValue>,
                 &WriteWrappedArray<GUIStyleValue>, 0, 1},
    };
    // The table is refilled in place: its address, which the host may already hold, doesn't
    // change.
    table.entries.clear();
    for (const EntryRow& row : rows)
    {
        if (row.klass == nullptr)
            continue; // an engine type the loaded assemblies do not have
        JsonScriptHandlerEntry entry;
        entry.klass = row.klass;
        entry.field = reading ? row.readField : row.writeField;
        entry.array = reading ? row.readArray : row.writeArray;
        entry.metaFlags = row.metaFlags;
        entry.holdsReferences = row.holdsReferences;
        table.entries.push_back(entry);
    }
    table.serializationCallback = reading ? &ReadCallback : &WriteCallback;
    // The same for both directions, because the element handler stored in the command already
    // decides whether to read or write.
    table.arrayWrapper = &ArrayWrapper;
    table.nestedField = reading ? &ReadNested : &WriteNested;
    table.nestedArray = reading ? &ReadNestedArray : &WriteNestedArray;
    // Unlike the rows above, this entry is kept even if its class wasn't found.
    table.objectReference.klass = EngineClass("Object");
    table.objectReference.field = reading ? &ReadReference : &WriteReference;
    table.objectReference.array = reading ? &ReadReferenceArray : &WriteReferenceArray;
    table.objectReference.metaFlags = 0;
    table.objectReference.holdsReferences = 1;
}

// The class's list of the kind: the host's cached one, else one built for this run.
template<class Run>
void WithCommands(ScriptClass* klass, int kind, const JsonScriptHandlerTable& table, Run run)
{
    // Without a host there are no lists to run, so the object is neither read nor written.
    if (s_Host == nullptr || klass == nullptr)
        return;
    if (const ScriptJsonCommandList* cached = s_Host->GetCachedCommands(klass, kind))
    {
        run(*cached);
        return;
    }
    // This list lives only until the function returns, so run must finish with it and keep no
    // pointers into it.
    ScriptJsonCommandList commands(kMemTempAlloc);
    // If building fails, run isn't called and the object stays untouched.
    if (s_Host->BuildCommands(klass, kind, table, commands))
        run(commands);
}
} // namespace jsonscript_detail

// Matches the exact class only, so a derived class doesn't find its parent's entry. The pointer
// returned is into entries and doesn't outlive the next rebuild of the table.
const JsonScriptHandlerEntry* JsonScriptHandlerTable::Find(const ScriptClass* klass) const
{
    for (const JsonScriptHandlerEntry& entry : entries)
        if (entry.klass == klass)
            return &entry;
    return nullptr;
}

// The host isn't owned here and is never deleted. Set it before the tables are first requested and
// before initialization; setting it later rebuilds and registers nothing by itself.
void SetScriptTransferHost(IScriptTransferHost* host)
{
    jsonscript_detail::s_Host = host;
}

IScriptTransferHost* GetScriptTransferHost()
{
    return jsonscript_detail::s_Host;
}

void BuildJsonReadHandlerTable(JsonScriptHandlerTable& table)
{
    jsonscript_detail::BuildTable(table, true);
}

void BuildJsonWriteHandlerTable(JsonScriptHandlerTable& table)
{
    jsonscript_detail::BuildTable(table, false);
}

const JsonScriptHandlerTable& GetJsonReadHandlerTable()
{
    using namespace jsonscript_detail;
    // Later calls return the same table without checking the classes again; only
    // CreateJsonScriptHandlerTables refreshes it.
    if (s_ReadTable == nullptr)
    {
        s_ReadTable = new JsonScriptHandlerTable();
        BuildJsonReadHandlerTable(*s_ReadTable);
    }
    return *s_ReadTable;
}

const JsonScriptHandlerTable& GetJsonWriteHandlerTable()
{
    using namespace jsonscript_detail;
    if (s_WriteTable == nullptr)
    {
        s_WriteTable = new JsonScriptHandlerTable();
        BuildJsonWriteHandlerTable(*s_WriteTable);
    }
    return *s_WriteTable;
}

// The getters create any missing table, and then both are refilled where they are, so earlier
// references to the tables stay good. The host is told about them only once both are complete.
void CreateJsonScriptHandlerTables()
{
    using namespace jsonscript_detail;
    // Rebuilt for the classes of the assemblies now loaded.
    BuildJsonReadHandlerTable(const_cast<JsonScriptHandlerTable&>(GetJsonReadHandlerTable()));
    BuildJsonWriteHandlerTable(const_cast<JsonScriptHandlerTable&>(GetJsonWriteHandlerTable()));
    if (s_Host != nullptr)
    {
        s_Host->RegisterTransferKind(kJsonReadTransferKind, s_ReadTable);
        s_Host->RegisterTransferKind(kJsonWriteTransferKind, s_WriteTable);
    }
}

namespace jsonscript_detail
{
bool s_TransferInitialized = false;
// Fills the type registration callback, as this module has no types of its own to add.
void NothingToRegister() {}
} // namespace jsonscript_detail

void RegisterJsonScriptTransfer()
{
    RegisterJsonScriptTransferInto(GetEngineCallbacks());
}

// Only registers the callbacks; no table is built until initializeModules runs.
void RegisterJsonScriptTransferInto(EngineCallbacks& callbacks)
{
    callbacks.moduleTypeRegistration.Register(&jsonscript_detail::NothingToRegister);
    callbacks.initializeModules.Register(&InitializeJsonScriptTransfer);
    callbacks.cleanupModules.Register(&CleanupJsonScriptTransfer);
}

void InitializeJsonScriptTransfer()
{
    using namespace jsonscript_detail;
    // A second call must not register the assembly callback again, as each registration would
    // cause another rebuild.
    if (s_TransferInitialized)
        return;
    s_TransferInitialized = true;
    // The tables name the classes of the loaded assemblies: rebuilt each time they load.
    GetGlobalCallbacks().didLoadScriptAssemblies.Register(&CreateJsonScriptHandlerTables);
    // The callback covers later loads only, so the tables are built at once for the assemblies
    // already there.
    CreateJsonScriptHandlerTables();
}

bool IsJsonScriptTransferInitialized()
{
    return jsonscript_detail::s_TransferInitialized;
}

void CleanupJsonScriptTransfer()
{
    using namespace jsonscript_detail;
    s_TransferInitialized = false;
    // Comes before the tables are deleted, so an assembly load after cleanup can't create and
    // register them again.
    GetGlobalCallbacks().didLoadScriptAssemblies.Unregister(&CreateJsonScriptHandlerTables);
    if (s_Host != nullptr)
    {
        // The host has to drop its pointers before the tables they point to are deleted.
        s_Host->RegisterTransferKind(kJsonReadTransferKind, nullptr);
        s_Host->RegisterTransferKind(kJsonWriteTransferKind, nullptr);
    }
    delete s_ReadTable;
    delete s_WriteTable;
    // Cleared so that a later request builds a new table instead of returning the deleted one;
    // initialization can then be run again.
    s_ReadTable = nullptr;
    s_WriteTable = nullptr;
}

void AddJsonTransferKinds(ScriptClass* klass, ScriptJsonCommandList& readList, ScriptJsonCommandList& writeList)
{
    using namespace jsonscript_detail;
    if (s_Host == nullptr)
        return;
    // Always builds, without asking the host for a cached list as WithCommands does. Without a
    // host both lists are left as they were passed in.
    s_Host->BuildCommands(klass, kJsonReadTransferKind, GetJsonReadHandlerTable(), readList);
    s_Host->BuildCommands(klass, kJsonWriteTransferKind, GetJsonWriteHandlerTable(), writeList);
}

void RunScriptJsonCommands(const ScriptJsonCommand* begin, const ScriptJsonCommand* end, char* data, ScriptClass* klass,
                           void* transfer, uint32_t transferFlags)
{
    ScriptJsonContext context{data, klass, transfer, transferFlags, begin};
    // The position is in the context so that handlers can move it. In a list of 6 where command 1
    // has 3 nested commands, the loop runs 0, 1 and 5, and 2 to 4 run inside command 1's own call.
    while (context.next < end)
    {
        const ScriptJsonCommand& command = *context.next;
        // Moved on before the handler is called, so a nested handler's jump isn't overwritten.
        // Commands must lie side by side in memory, as the nested ones are found by address.
        context.next = &command + 1;
        if (command.handler != nullptr)
            command.handler(command, context);
    }
}

void TransferScriptObjectFromJson(JsonReadTransfer& reader, ScriptObject* object, ScriptClass* klass)
{
    if (object == nullptr)
        return;
    jsonscript_detail::WithCommands(klass, kJsonReadTransferKind, GetJsonReadHandlerTable(), [&](const ScriptJsonCommandList& commands) {
        // The object pointer is the data start, which fits offsets that count the header. The
        // flags come from the reader, so a request to skip callbacks made at its creation also
        // holds in nested objects.
        RunScriptJsonCommands(commands.begin(), commands.end(), reinterpret_cast<char*>(object), klass, &reader, reader.GetFlags());
    });
}

void TransferScriptObjectToJson(JsonWriteTransfer& writer, ScriptObject* object, ScriptClass* klass)
{
    if (object == nullptr)
        return;
    jsonscript_detail::WithCommands(klass, kJsonWriteTransferKind, GetJsonWriteHandlerTable(), [&](const ScriptJsonCommandList& commands) {
        RunScriptJsonCommands(commands.begin(), commands.end(), reinterpret_cast<char*>(object), klass, &writer, writer.GetFlags());
    });
}

ScriptRef<ScriptObject> JsonToNewScriptObject(std::string_view text, ScriptClass* klass, core::string& error, uint32_t transferFlags)
{
    JsonReadTransfer* reader = JsonReadTransfer::Create(text, error, transferFlags | kSkipOwnerReference);
    if (reader == nullptr)
        return ScriptRef<ScriptObject>();
    // Created only once there is a reader, so when none could be made no constructor runs and the
    // result is empty.
    ScriptRef<ScriptObject> instance = jsonscript_detail::NewInstance(klass);
    if (instance)
        TransferScriptObjectFromJson(*reader, instance.Get(), klass);
    // Reached with or without an instance, so the reader is released on both paths.
    JsonReadTransfer::Destroy(reader);
    return instance;
}

void ScriptObjectToJson(ScriptObject* object, core::string& out, bool prettyPrint, uint32_t transferFlags)
{
    // A null object leaves out unchanged instead of printing an empty document.
    if (object == nullptr)
        return;
    JsonWriteTransfer writer(transferFlags | kSkipOwnerReference);
    // The class is taken from the object itself, so the fields written are those of its actual
    // class.
    TransferScriptObjectToJson(writer, object, object->GetClass());
    writer.Print(out, prettyPrint);
}
