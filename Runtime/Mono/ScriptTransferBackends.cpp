// The six back ends of the script-object serializer: for each of streamed read, byte-swapped
// streamed read, streamed write, type tree, safe read and reference remapping, the 27 value
// rows (numbers, strings, the engine's value types, curves, gradients, rect offsets) and the
// six special commands (serialization callbacks, array fields, nested objects and arrays of
// them, object references and arrays of them). One template per kind of row, instantiated
// per back end, so that each back end's copy calls only its own transfer's operations.
// Every row is done here, GUIStyle while the immediate-mode GUI module reports its class; the
// safe reader's arrays take the computed-position fast path where their stored layout allows
// it (ReadStoredArraySafe).
#include "Runtime/Mono/ScriptSerializer.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Mono/GUIStyleTransfer.h"
#include "Runtime/Mono/ScriptValueTransfers.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/SerializedValueTypes.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"

#include <algorithm>
#include <cstring>
#include <string>

// Contents:
//   1. back-end tags and helpers
//   2. value rows: in place, strings, wrapped native values
//   3. special commands: callbacks, array fields, nested objects, references
//   4. the initialisers

namespace scripttransferbackends_detail
{
// --- 1. Tags and helpers -------------------------------------------------------------------------
enum BackendTag
{
    kRead,
    kReadSwapped,
    kWrite,
    kTree,
    kSafe,
    kRemap,
};

template<int B> struct TransferOf;
template<> struct TransferOf<kRead> { typedef transfer::StreamedRead Type; };
template<> struct TransferOf<kReadSwapped> { typedef transfer::StreamedReadSwapped Type; };
template<> struct TransferOf<kWrite> { typedef transfer::StreamedWrite Type; };
template<> struct TransferOf<kTree> { typedef transfer::TypeTree Type; };
template<> struct TransferOf<kSafe> { typedef transfer::SafeRead Type; };
template<> struct TransferOf<kRemap> { typedef transfer::RemapPPtr Type; };

template<int B>
typename TransferOf<B>::Type& Transfer(const TransferCommandContext& context)
{
    return *static_cast<typename TransferOf<B>::Type*>(context.transfer);
}

template<int B> constexpr bool kIsStreamedRead = B == kRead || B == kReadSwapped;

inline const ScriptFieldInfo& Info(const void* payload)
{
    return *static_cast<const ScriptFieldInfo*>(payload);
}

// The field's storage, or the caller's scratch value when the view has no object (a nested
// object that could not be made, or a type tree described over an empty view).
template<class T>
__attribute__((always_inline)) inline T& FieldOrScratch(const ScriptFieldInfo& info, const TransferCommandContext& context, T& scratch)
{
    if (context.view.base == nullptr)
        return scratch;
    return *reinterpret_cast<T*>(GetFieldAddress(context.view, info.fieldOffset));
}

// 1- and 2-byte values leave the stream aligned to 4 after them.
template<class T>
constexpr bool kAlignsAfter = kIsBasicValue<T> && sizeof(T) < 4;

template<class T>
T* ElementsOf(const ScriptArrayRef& ref)
{
    return ref.array ? reinterpret_cast<T*>(ref.array->Elements()) : nullptr;
}

inline size_t CountOf(const ScriptArrayRef& ref)
{
    return ref.array && ref.length > 0 ? std::min(size_t(ref.length), ScriptArrayLength(ref.array.Get())) : 0;
}

inline ScriptRef<ScriptObject>* ReferenceElements(const ScriptArrayRef& ref)
{
    return ElementsOf<ScriptRef<ScriptObject>>(ref);
}

// The node meta flags a value type's type-tree node carries beyond the field's own.
template<class T>
constexpr uint32_t NodeMetaOf()
{
    return std::is_same_v<T, Vector2f> ? uint32_t(kTransferAsArrayEntryNameInMetaFiles) : 0u;
}

// An array node of the type tree: "vector" holding "Array" and one element described by
// describeElement under the name "data". Byte-wide arrays (bool, byte) are read and written as
// byte arrays, which align after their elements, so their "Array" node aligns as well.
template<class Describe>
void DescribeVector(transfer::TypeTree& transfer, const char* name, uint32_t meta, Describe describeElement, bool alignAfterArray = false)
{
    transfer.BeginTransfer(name, "vector", nullptr, meta);
    int32_t size = 0;
    transfer.BeginArrayTransfer("Array", "Array", &size, 0);
    describeElement();
    transfer.EndArrayTransfer();
    if (alignAfterArray)
        transfer.Align();
    transfer.EndTransfer();
}

// --- 2. Value rows -------------------------------------------------------------------------------

// Values whose managed storage is the native value itself.
template<int B, class T>
void InPlaceField(const void* payload, TransferCommandContext& context)
{
    const ScriptFieldInfo& info = Info(payload);
    T scratch{};
    T& value = FieldOrScratch(info, context, scratch);
    auto& transfer = Transfer<B>(context);
    if constexpr (kIsStreamedRead<B> || B == kWrite)
    {
        transfer.Transfer(value);
        if constexpr (kAlignsAfter<T>)
            transfer.Align();
    }
    else if constexpr (B == kTree)
    {
        transfer.Transfer(value, info.fieldName, info.metaFlags | NodeMetaOf<T>());
        if constexpr (kAlignsAfter<T>)
            transfer.Align();
    }
    else if constexpr (B == kSafe)
        transfer.Transfer(value, info.fieldName);
    // Reference remapping: nothing to visit.
}

// After a trial begin of an array's element, the element walk starts again at the first element.
void RestartArrayElements(transfer::SafeRead& transfer)
{
    transfer.EndArrayTransfer();
    int32_t again = 0;
    transfer.BeginArrayTransfer("Array", "Array", again);
}

// The safe reader's array: when the stored elements are plain values of the wanted type and
// width, they lie back to back and are read in one go; value structs of a fixed stored size are
// read element after element from their places; otherwise each element is found, and converted
// when its stored type differs, by name. Answers whether the array was stored.
template<class T>
bool ReadStoredArraySafe(transfer::SafeRead& transfer, const char* name, dynamic_array<T>& values)
{
    if (transfer.BeginTransfer(name, "vector", nullptr, true) == 0)
        return false;
    int32_t size = 0;
    if (transfer.BeginArrayTransfer("Array", "Array", size))
    {
        values.resize_initialized(size_t(transfer.BoundCount(size)));
        bool read = values.empty();
        if constexpr (kIsBasicValue<T>)
        {
            if (!read)
            {
                const int result = transfer.BeginTransfer("data", BasicTypeName<T>(), nullptr, false);
                if (result == transfer::SafeRead::kFastPathMatchesType && transfer.CurrentNode().GetNode().m_ByteSize == int32_t(sizeof(T)))
                {
                    const size_t at = transfer.CurrentPosition();
                    if (std::is_same_v<T, bool> || transfer.ConvertEndianess())
                        for (size_t i = 0; i < values.size(); ++i)
                            transfer.ReadValueAt(values[i], at + i * sizeof(T)); // swaps, and keeps bools 0 or 1
                    else
                        transfer.GetStream().ReadAt(values.data(), at, values.size() * sizeof(T));
                    read = true;
                }
                if (result != 0)
                    transfer.EndTransfer();
                if (!read)
                    RestartArrayElements(transfer);
            }
        }
        else if (!read)
        {
            // Value structs of a fixed stored size: "data" is begun once and placed on each
            // element in turn, whose own safe read checks, swaps or converts its members.
            const int result = transfer.BeginTransfer("data", SerializeTraits<T>::GetTypeString(), nullptr, true);
            if (result == transfer::SafeRead::kFastPathMatchesType)
            {
                transfer.SetVersion(SerializeTraits<T>::GetVersion());
                const size_t at = transfer.CurrentPosition();
                for (size_t i = 0; i < values.size(); ++i)
                {
                    transfer.PlaceOnArrayElement(at, int32_t(i));
                    TransferFields(values[i], transfer);
                }
                read = true;
            }
            if (result != 0)
                transfer.EndTransfer();
            if (!read)
                RestartArrayElements(transfer);
        }
        if (!read)
            for (T& element : values)
                transfer.Transfer(element, "data");
        transfer.EndArrayTransfer();
    }
    transfer.EndTransfer();
    return true;
}

template<int B, class T>
void InPlaceArray(const void* payload, TransferCommandContext& context)
{
    const ScriptFieldInfo& info = Info(payload);
    ScriptArrayRef& ref = *context.array;
    auto& transfer = Transfer<B>(context);
    if constexpr (kIsStreamedRead<B> || B == kSafe)
    {
        dynamic_array<T> values(kMemTempAlloc);
        if constexpr (B == kSafe)
        {
            if (!ReadStoredArraySafe(transfer, info.fieldName, values))
                return;
        }
        else
        {
            transfer.TransferSTLStyleArray(values);
            if constexpr (kAlignsAfter<T>)
                transfer.Align();
        }
        ResizeScriptArrayRef(ref, info.elementClass, int32_t(values.size()));
        const size_t elementSize = size_t(ScriptClassElementSize(info.elementClass));
        if (!values.empty() && ref.array && elementSize == sizeof(T))
            std::memcpy(ref.array->Elements(), values.data(), values.size() * sizeof(T));
    }
    else if constexpr (B == kWrite)
    {
        // The managed elements are written where they lie.
        dynamic_array<T> borrowed(ElementsOf<T>(ref), CountOf(ref), kMemTempAlloc);
        transfer.TransferSTLStyleArray(borrowed);
        if constexpr (kAlignsAfter<T>)
            transfer.Align();
    }
    else if constexpr (B == kTree)
    {
        DescribeVector(
            transfer, info.fieldName, info.metaFlags,
            [&] {
                T element{};
                transfer.Transfer(element, "data", NodeMetaOf<T>());
            },
            std::is_same_v<T, uint8_t>);
        if constexpr (kAlignsAfter<T>)
            transfer.Align();
    }
}

// Strings: new managed strings on every read, engine strings (empty for null) on writes.
inline core::string StringOf(const ScriptRef<ScriptObject>& slot)
{
    return ScriptingStringToCore(static_cast<const ScriptString*>(slot.Get()));
}
inline ScriptRef<ScriptObject> ManagedString(const core::string& text)
{
    return ScriptRef<ScriptObject>(ScriptStringNewLen(text.c_str(), text.size()).Get());
}

// Short strings skip the engine string: most script strings are short and plain ASCII.
enum { kShortStringBytes = 256 };

// The UTF-8 bytes of an ASCII-only managed string, into buffer; false for anything else.
inline bool ShortAsciiText(const ScriptObject* string, char (&buffer)[kShortStringBytes], int32_t& length)
{
    length = 0;
    if (string == nullptr)
        return true;
    const ScriptString* text = static_cast<const ScriptString*>(string);
    if (text->m_Length > kShortStringBytes)
        return false;
    const char16_t* chars = text->Chars();
    for (int32_t i = 0; i < text->m_Length; ++i)
    {
        if (chars[i] >= 0x80)
            return false;
        buffer[i] = char(chars[i]);
    }
    length = text->m_Length;
    return true;
}

// A managed string of UTF-8 bytes; plain ASCII is widened here without the general decoder.
inline ScriptRef<ScriptString> ShortManagedString(const char* bytes, int32_t length)
{
    char16_t wide[kShortStringBytes];
    for (int32_t i = 0; i < length; ++i)
    {
        if (static_cast<unsigned char>(bytes[i]) >= 0x80)
            return ScriptStringNewLen(bytes, size_t(length));
        wide[i] = char16_t(static_cast<unsigned char>(bytes[i]));
    }
    return ScriptStringNewUtf16(wide, size_t(length));
}

template<int B>
void StringField(const void* payload, TransferCommandContext& context)
{
    const ScriptFieldInfo& info = Info(payload);
    ScriptRef<ScriptObject> scratch;
    ScriptRef<ScriptObject>& slot = FieldOrScratch(info, context, scratch);
    auto& transfer = Transfer<B>(context);
    if constexpr (kIsStreamedRead<B>)
    {
        const int32_t length = transfer.ReadCount(1);
        if (length <= kShortStringBytes)
        {
            char buffer[kShortStringBytes];
            if (length > 0)
                transfer.GetStream().Read(buffer, size_t(length));
            transfer.Align();
            slot = ScriptRef<ScriptObject>(ShortManagedString(buffer, length).Get());
            return;
        }
        core::string text(kMemTempAlloc);
        text.resize(size_t(length));
        transfer.GetStream().Read(text.begin(), size_t(length));
        transfer.Align();
        slot = ManagedString(text);
    }
    else if constexpr (B == kWrite)
    {
        char buffer[kShortStringBytes];
        int32_t length = 0;
        if (ShortAsciiText(slot.Get(), buffer, length))
        {
            transfer.TransferBasic(length);
            transfer.WriteDirect(buffer, size_t(length));
            transfer.Align();
            return;
        }
        core::string text = StringOf(slot);
        transfer.TransferString(text);
    }
    else if constexpr (B == kTree)
    {
        core::string text(kMemTempAlloc);
        transfer.TransferString(text, info.fieldName, info.metaFlags);
    }
    else if constexpr (B == kSafe)
    {
        // Only a string read or converted replaces the field's: a stored field of a type that
        // nothing converts leaves it as it was.
        core::string text(kMemTempAlloc);
        if (transfer.TransferString(text, info.fieldName))
            slot = ManagedString(text);
    }
}

template<int B>
void StringArray(const void* payload, TransferCommandContext& context)
{
    const ScriptFieldInfo& info = Info(payload);
    ScriptArrayRef& ref = *context.array;
    auto& transfer = Transfer<B>(context);
    if constexpr (kIsStreamedRead<B> || B == kSafe)
    {
        dynamic_array<core::string> texts(kMemTempAlloc);
        if constexpr (B == kSafe)
        {
            transfer.TransferSTLStyleArray(texts, info.fieldName, "vector");
            if (!transfer.DidReadLastProperty())
                return;
        }
        else
            transfer.TransferSTLStyleArray(texts);
        ResizeScriptArrayRef(ref, info.elementClass, int32_t(texts.size()));
        ScriptRef<ScriptObject>* elements = ReferenceElements(ref);
        for (size_t i = 0; elements != nullptr && i < texts.size(); ++i)
            elements[i] = ManagedString(texts[i]);
    }
    else if constexpr (B == kWrite)
    {
        dynamic_array<core::string> texts(kMemTempAlloc);
        const size_t count = CountOf(ref);
        texts.reserve(count);
        ScriptRef<ScriptObject>* elements = ReferenceElements(ref);
        for (size_t i = 0; i < count; ++i)
            texts.push_back(StringOf(elements[i]));
        transfer.TransferSTLStyleArray(texts);
    }
    else if constexpr (B == kTree)
    {
        DescribeVector(transfer, info.fieldName, info.metaFlags, [&] {
            core::string element(kMemTempAlloc);
            transfer.TransferString(element, "data", 0);
        });
    }
}

// Wrapper classes: the managed object owns one native value, reached from its first field.
// The remap pass enters and leaves a reference-free wrapper field (a RectOffset) with its meta
// flags, as every field it walks; nothing inside it is an object reference.
inline void PassMetaFlags(transfer::RemapPPtr& transfer, uint32_t metaFlags)
{
    if (metaFlags == 0)
        return;
    transfer.PushMetaFlag(metaFlags);
    transfer.PopMetaFlag();
}

template<int B, class N>
void WrappedField(const void* payload, TransferCommandContext& context)
{
    const ScriptFieldInfo& info = Info(payload);
    ScriptRef<ScriptObject> scratch;
    ScriptRef<ScriptObject>& slot = FieldOrScratch(info, context, scratch);
    auto& transfer = Transfer<B>(context);
    constexpr bool kIsStyle = std::is_same_v<N, GUIStyleValue>;
    if constexpr (kIsStreamedRead<B>)
    {
        N value = DefaultNativeValue<N>();
        transfer.Transfer(value);
        NativeValueToManaged(slot, info.klass, value);
        if constexpr (kIsStyle)
            CallGUIStyleAfterDeserialize(slot.Get());
    }
    else if constexpr (B == kWrite)
    {
        N value = NativeValueFromManaged<N>(slot.Get(), info.klass);
        transfer.Transfer(value);
    }
    else if constexpr (B == kTree)
    {
        N value = DefaultNativeValue<N>();
        transfer.Transfer(value, info.fieldName, info.metaFlags);
    }
    else if constexpr (B == kSafe)
    {
        N value = DefaultNativeValue<N>();
        transfer.Transfer(value, info.fieldName);
        if (transfer.DidReadLastProperty())
        {
            NativeValueToManaged(slot, info.klass, value);
            if constexpr (kIsStyle)
                CallGUIStyleAfterDeserialize(slot.Get());
        }
    }
    else if constexpr (B == kRemap)
    {
        // The round trip leaves a default object in a null field; only a style holds
        // references (its states' backgrounds, then its font).
        N value = NativeValueFromManaged<N>(slot.Get(), info.klass);
        if constexpr (kIsStyle)
            transfer.Transfer(value, info.fieldName, info.metaFlags);
        else if constexpr (std::is_same_v<N, RectOffsetValue>)
            PassMetaFlags(transfer, info.metaFlags);
        NativeValueToManaged(slot, info.klass, value);
    }
}

template<int B, class N>
void WrappedArray(const void* payload, TransferCommandContext& context)
{
    const ScriptFieldInfo& info = Info(payload);
    ScriptArrayRef& ref = *context.array;
    auto& transfer = Transfer<B>(context);
    constexpr bool kIsStyle = std::is_same_v<N, GUIStyleValue>;
    auto copyOut = [&](const dynamic_array<N>& values) {
        ResizeScriptArrayRef(ref, info.elementClass, int32_t(values.size()));
        ScriptRef<ScriptObject>* elements = ReferenceElements(ref);
        for (size_t i = 0; elements != nullptr && i < values.size(); ++i)
            NativeValueToManaged(elements[i], info.elementClass, values[i]);
    };
    auto afterRead = [&] {
        if constexpr (kIsStyle)
        {
            ScriptRef<ScriptObject>* elements = ReferenceElements(ref);
            for (size_t i = 0; elements != nullptr && i < CountOf(ref); ++i)
                CallGUIStyleAfterDeserialize(elements[i].Get());
        }
    };
    auto copyIn = [&](dynamic_array<N>& values) {
        const size_t count = CountOf(ref);
        ScriptRef<ScriptObject>* elements = ReferenceElements(ref);
        values.reserve(count);
        for (size_t i = 0; i < count; ++i)
            values.push_back(NativeValueFromManaged<N>(elements[i].Get(), info.elementClass));
    };
    if constexpr (kIsStreamedRead<B> || B == kSafe)
    {
        dynamic_array<N> values(kMemTempAlloc);
        if constexpr (B == kSafe)
        {
            transfer.TransferSTLStyleArray(values, info.fieldName, "vector");
            if (!transfer.DidReadLastProperty())
                return;
        }
        else
            transfer.TransferSTLStyleArray(values);
        copyOut(values);
        afterRead();
    }
    else if constexpr (B == kWrite)
    {
        dynamic_array<N> values(kMemTempAlloc);
        copyIn(values);
        transfer.TransferSTLStyleArray(values);
    }
    else if constexpr (B == kTree)
    {
        DescribeVector(transfer, info.fieldName, info.metaFlags, [&] {
            N element = DefaultNativeValue<N>();
            transfer.Transfer(element, "data", 0);
        });
    }
    else if constexpr (B == kRemap)
    {
        dynamic_array<N> values(kMemTempAlloc);
        copyIn(values);
        if constexpr (kIsStyle)
            transfer.Transfer(values, info.fieldName, info.metaFlags);
        else if constexpr (std::is_same_v<N, RectOffsetValue>)
            PassMetaFlags(transfer, info.metaFlags);
        copyOut(values);
    }
}

// --- 3. Special commands -------------------------------------------------------------------------

template<int B>
void CallbackCommand(const void* payload, TransferCommandContext& context)
{
    const ScriptCallbackInfo& callback = *static_cast<const ScriptCallbackInfo*>(payload);
    const bool skip = (context.transferFlags & kSkipSerializationCallbacks) != 0;
    bool run = false;
    if constexpr (kIsStreamedRead<B> || B == kSafe)
        run = callback.after && !skip;
    else if constexpr (B == kWrite)
        run = callback.before && !skip;
    else if constexpr (B == kRemap)
        run = callback.before ? !skip : (callback.after && Transfer<B>(context).WritesBack());
    if (!run || context.view.base == nullptr || callback.method == nullptr || !callback.method->invoker)
        return;
    ScriptRef<ScriptException> exception;
    if (context.view.isObject)
    {
        ScriptMethodCall call(callback.method, context.view.base);
        call.Invoke(&exception);
    }
    else
    {
        ScriptMethodCall call(callback.method, static_cast<void*>(reinterpret_cast<char*>(context.view.base) + context.view.embeddedOffset));
        call.Invoke(&exception);
    }
}

template<int B>
void ArrayFieldCommand(const void* payload, TransferCommandContext& context)
{
    const ScriptFieldInfo& info = Info(payload);
    ScriptArrayFieldAccessor accessor;
    accessor.Init(info.field, context.view);
    ScriptArrayRef ref;
    if (context.view.base != nullptr)
        ref = accessor.GetArray();
    if constexpr (B == kWrite || B == kRemap)
    {
        // A null array or list is transferred as an empty one.
        if (ref.length == -1)
        {
            ref.array = NewScriptingArray(accessor.elementClass, 0);
            ref.length = ref.array ? 0 : -1;
        }
    }
    TransferCommandContext inner = context;
    inner.array = &ref;
    if (info.elementTransfer != nullptr)
        info.elementTransfer(payload, inner);
    if constexpr (kIsStreamedRead<B> || B == kSafe)
    {
        if (ref.length != -1)
            accessor.SetArray(ref);
    }
    else if constexpr (B == kRemap)
    {
        if (Transfer<B>(context).WritesBack() && ref.length != -1)
            accessor.SetArray(ref);
    }
}

// The view of a nested object's fields (a struct inside its holder, or the object a class
// field holds, made when missing).
ScriptObjectView NestedView(const ScriptFieldInfo& info, const ScriptObjectView& outer, ScriptRef<ScriptObject>& keep)
{
    if (outer.base != nullptr)
    {
        if (info.isValueType)
            return ScriptObjectView{ 0, outer.base, info.klass,
                                     info.fieldOffset + (outer.isObject ? 0 : outer.embeddedOffset - int32_t(sizeof(ScriptObject))) };
        return GetOrCreateNestedClassObject(info.field, outer, true);
    }
    if (info.isValueType)
    {
        keep = NewScriptingObject(info.klass); // a box to hold the struct's values
        return MakeObjectView(keep.Get(), info.klass);
    }
    return ScriptObjectView{ 1, nullptr, info.klass, -1 };
}

template<int B>
void NestedObjectCommand(const void* payload, TransferCommandContext& context)
{
    const ScriptFieldInfo& info = Info(payload);
    ScriptRef<ScriptObject> keep;
    const ScriptObjectView view = NestedView(info, context.view, keep);
    const TransferCommand* begin;
    const TransferCommand* end;
    TakeSubCommands(context, info.subCommandCount, begin, end);
    auto& transfer = Transfer<B>(context);
    if constexpr (B == kTree)
    {
        transfer.BeginTransfer(info.fieldName, info.className, nullptr, info.metaFlags);
        RunCommandRange(begin, end, context, view);
        transfer.EndTransfer();
    }
    else if constexpr (B == kSafe)
    {
        if (transfer.BeginTransfer(info.fieldName, info.className, nullptr, true) == 0)
            return;
        RunCommandRange(begin, end, context, view);
        transfer.EndTransfer();
    }
    else if constexpr (B == kRemap)
    {
        if (info.metaFlags != 0)
            transfer.PushMetaFlag(info.metaFlags);
        RunCommandRange(begin, end, context, view);
        if (info.metaFlags != 0)
            transfer.PopMetaFlag();
    }
    else
        RunCommandRange(begin, end, context, view);
}

// Element i of an array of nested objects: a struct inside the array, or the element object
// (a null one replaced by a new constructed object stored into the array).
ScriptObjectView ElementView(const ScriptArrayRef& ref, ScriptClass* elementClass, size_t index)
{
    if (elementClass->isValueType)
        return ScriptObjectView{ 0, ref.array.Get(), elementClass,
                                 int32_t(ScriptArray::kElementsOffset + index * size_t(ScriptClassElementSize(elementClass))) };
    ScriptRef<ScriptObject>& slot = ReferenceElements(ref)[index];
    if (!slot)
        slot = NewConstructedScriptingObject(elementClass);
    return MakeObjectView(slot.Get(), elementClass);
}

inline const char* ElementTypeName(const ScriptFieldInfo& info)
{
    return info.elementClassName != nullptr && info.elementClassName[0] != '\0' ? info.elementClassName : "Generic Mono";
}

template<int B>
void NestedArrayCommand(const void* payload, TransferCommandContext& context)
{
    const ScriptFieldInfo& info = Info(payload);
    ScriptArrayRef& ref = *context.array;
    ScriptClass* element = info.elementClass;
    const TransferCommand* begin;
    const TransferCommand* end;
    TakeSubCommands(context, info.subCommandCount, begin, end);
    auto& transfer = Transfer<B>(context);
    auto visit = [&](size_t count) {
        for (size_t i = 0; i < count; ++i)
            RunCommandRange(begin, end, context, ElementView(ref, element, i));
    };
    if constexpr (kIsStreamedRead<B>)
    {
        const int32_t count = transfer.ReadCount(1);
        if (ref.length != count)
        {
            ref.array = NewScriptingArray(element, size_t(count));
            ref.length = ref.array ? count : -1;
        }
        visit(CountOf(ref));
    }
    else if constexpr (B == kWrite)
    {
        const int32_t count = int32_t(CountOf(ref));
        transfer.TransferBasic(count);
        visit(size_t(count));
    }
    else if constexpr (B == kTree)
    {
        transfer.BeginTransfer(info.fieldName, ElementTypeName(info), nullptr, info.metaFlags);
        int32_t size = 0;
        transfer.BeginArrayTransfer("Array", "Array", &size, 0);
        transfer.BeginTransfer("data", ElementTypeName(info), nullptr, 0);
        ScriptRef<ScriptObject> keep;
        ScriptObjectView empty{ 1, nullptr, element, -1 };
        if (element->isValueType)
        {
            keep = NewScriptingObject(element);
            empty = MakeObjectView(keep.Get(), element);
        }
        RunCommandRange(begin, end, context, empty);
        transfer.EndTransfer();
        transfer.EndArrayTransfer();
        transfer.EndTransfer();
    }
    else if constexpr (B == kSafe)
    {
        if (transfer.BeginTransfer(info.fieldName, ElementTypeName(info), nullptr, true) == 0)
            return;
        int32_t size = 0;
        if (transfer.BeginArrayTransfer("Array", "Array", size))
        {
            const int32_t count = transfer.BoundCount(size);
            if (ref.length != count)
            {
                ref.array = NewScriptingArray(element, size_t(count));
                ref.length = ref.array ? count : -1;
            }
            const size_t n = CountOf(ref);
            // Elements of a fixed size lie back to back: "data" is begun once and placed on each
            // element in turn. Otherwise each element is found by its own begin.
            const int first = n != 0 ? transfer.BeginTransfer("data", ElementTypeName(info), nullptr, true) : 0;
            if (first == transfer::SafeRead::kFastPathMatchesType)
            {
                const size_t at = transfer.CurrentPosition();
                for (size_t i = 0; i < n; ++i)
                {
                    const ScriptObjectView view = ElementView(ref, element, i);
                    transfer.PlaceOnArrayElement(at, int32_t(i));
                    RunCommandRange(begin, end, context, view);
                }
                transfer.EndTransfer();
            }
            else if (n != 0)
            {
                if (first != 0)
                    transfer.EndTransfer();
                RestartArrayElements(transfer);
                for (size_t i = 0; i < n; ++i)
                {
                    const ScriptObjectView view = ElementView(ref, element, i);
                    if (transfer.BeginTransfer("data", ElementTypeName(info), nullptr, true) == 0)
                        continue;
                    RunCommandRange(begin, end, context, view);
                    transfer.EndTransfer();
                }
            }
            transfer.EndArrayTransfer();
        }
        transfer.EndTransfer();
    }
    else if constexpr (B == kRemap)
    {
        if (info.metaFlags != 0)
            transfer.PushMetaFlag(info.metaFlags);
        visit(CountOf(ref));
        if (info.metaFlags != 0)
            transfer.PopMetaFlag();
    }
}

// A reference is stored only into a field whose class it is or derives from.
void StoreReference(ScriptRef<ScriptObject>& slot, ScriptRef<ScriptObject> object, ScriptClass* klass)
{
    if (object && klass != nullptr && object->GetClass() != klass && !ScriptingClassIsSubclassOf(object->GetClass(), klass))
        object.Reset();
    slot = object;
}

inline std::string ReferenceTypeName(const char* className)
{
    std::string name("PPtr<$");
    name += className != nullptr ? className : "";
    name += ">";
    return name;
}

void DescribeReference(transfer::TypeTree& transfer, const char* name, const char* className, uint32_t meta)
{
    transfer.BeginTransfer(name, ReferenceTypeName(className).c_str(), nullptr, meta);
    int32_t fileID = 0;
    int64_t pathID = 0;
    transfer.TransferBasic(fileID, "m_FileID", kHideInEditorMask);
    transfer.TransferBasic(pathID, "m_PathID", kHideInEditorMask);
    transfer.EndTransfer();
}

// The wanted type of a script reference in safe-read data (any stored reference type is accepted).
constexpr const char* kScriptReferenceTypeName = "PPtr<$>";

// A stored array of references: when the stored references are of a fixed size they lie back
// to back and "data" is begun once and placed on each; otherwise each is found by its own
// begin. Answers whether the array was stored.
bool ReadReferencesSafe(transfer::SafeRead& transfer, const char* name, dynamic_array<PPtr<Object>>& references)
{
    if (transfer.BeginTransfer(name, "vector", nullptr, true) == 0)
        return false;
    int32_t size = 0;
    if (transfer.BeginArrayTransfer("Array", "Array", size))
    {
        references.resize_initialized(size_t(transfer.BoundCount(size)));
        const int first = references.empty() ? 0 : transfer.BeginTransfer("data", kScriptReferenceTypeName, nullptr, true);
        if (first == transfer::SafeRead::kFastPathMatchesType)
        {
            const size_t at = transfer.CurrentPosition();
            for (size_t i = 0; i < references.size(); ++i)
            {
                transfer.PlaceOnArrayElement(at, int32_t(i));
                transfer.ReadPPtrFields(references[i]);
            }
            transfer.EndTransfer();
        }
        else if (!references.empty())
        {
            if (first != 0)
                transfer.EndTransfer();
            RestartArrayElements(transfer);
            for (PPtr<Object>& reference : references)
                transfer.TransferPPtr(reference, "data", kScriptReferenceTypeName);
        }
        transfer.EndArrayTransfer();
    }
    transfer.EndTransfer();
    return true;
}

template<int B>
void ReferenceField(const void* payload, TransferCommandContext& context)
{
    const ScriptFieldInfo& info = Info(payload);
    ScriptRef<ScriptObject> scratch;
    ScriptRef<ScriptObject>& slot = FieldOrScratch(info, context, scratch);
    auto& transfer = Transfer<B>(context);
    if constexpr (kIsStreamedRead<B>)
    {
        PPtr<Object> reference;
        transfer.Transfer(reference);
        StoreReference(slot, InstanceIDToScriptingObject(reference.GetInstanceID(), info.klass, context.transferFlags), info.klass);
    }
    else if constexpr (B == kWrite)
    {
        PPtr<Object> reference(GetInstanceIDOfWrapper(slot.Get()));
        transfer.Transfer(reference);
    }
    else if constexpr (B == kTree)
        DescribeReference(transfer, info.fieldName, info.className, info.metaFlags);
    else if constexpr (B == kSafe)
    {
        PPtr<Object> reference;
        transfer.TransferPPtr(reference, info.fieldName, kScriptReferenceTypeName);
        if (transfer.DidReadLastProperty())
            StoreReference(slot, InstanceIDToScriptingObject(reference.GetInstanceID(), info.klass, context.transferFlags), info.klass);
    }
    else if constexpr (B == kRemap)
    {
        PPtr<Object> reference(GetInstanceIDOfWrapper(slot.Get()));
        transfer.Transfer(reference, info.fieldName, info.metaFlags);
        StoreReference(slot, InstanceIDToScriptingObject(reference.GetInstanceID(), info.klass, context.transferFlags), info.klass);
    }
}

template<int B>
void ReferenceArray(const void* payload, TransferCommandContext& context)
{
    const ScriptFieldInfo& info = Info(payload);
    ScriptArrayRef& ref = *context.array;
    auto& transfer = Transfer<B>(context);
    dynamic_array<PPtr<Object>> references(kMemTempAlloc);
    auto collect = [&] {
        const size_t count = CountOf(ref);
        ScriptRef<ScriptObject>* elements = ReferenceElements(ref);
        references.reserve(count);
        for (size_t i = 0; i < count; ++i)
            references.push_back(PPtr<Object>(GetInstanceIDOfWrapper(elements[i].Get())));
    };
    auto store = [&] {
        ResizeScriptArrayRef(ref, info.elementClass, int32_t(references.size()));
        ScriptRef<ScriptObject>* elements = ReferenceElements(ref);
        for (size_t i = 0; elements != nullptr && i < references.size(); ++i)
            StoreReference(elements[i], InstanceIDToScriptingObject(references[i].GetInstanceID(), info.elementClass, context.transferFlags),
                           info.elementClass);
    };
    if constexpr (kIsStreamedRead<B>)
    {
        transfer.TransferSTLStyleArray(references);
        store();
    }
    else if constexpr (B == kWrite)
    {
        collect();
        transfer.TransferSTLStyleArray(references);
    }
    else if constexpr (B == kTree)
    {
        DescribeVector(transfer, info.fieldName, info.metaFlags,
                       [&] { DescribeReference(transfer, "data", GetScriptingClassName(info.elementClass), 0); });
    }
    else if constexpr (B == kSafe)
    {
        if (ReadReferencesSafe(transfer, info.fieldName, references))
            store();
    }
    else if constexpr (B == kRemap)
    {
        collect();
        transfer.Transfer(references, info.fieldName, info.metaFlags);
        store();
    }
}

// --- 4. Initialisers -----------------------------------------------------------------------------

template<int B>
void FillBackend(ScriptingTransferBackend& backend)
{
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    const EngineScriptClassTable& e = GetEngineScriptClassTable();
    InstallScriptWrapperClasses(e);
#define ORVEX_IN_PLACE(klass, Native, meta) ScriptingTypeHandler{ klass, &InPlaceField<B, Native>, &InPlaceArray<B, Native>, meta, 0 }
#define ORVEX_WRAPPED(klass, Native) ScriptingTypeHandler{ klass, &WrappedField<B, Native>, &WrappedArray<B, Native>, 0, 0 }
    const ScriptingTypeHandler rows[] = {
        ORVEX_IN_PLACE(c.int32, int32_t, 0),
        ORVEX_IN_PLACE(c.boolean, uint8_t, kTransferMetaAlignBytes),
        ORVEX_IN_PLACE(c.single, float, 0),
        ScriptingTypeHandler{ c.string, &StringField<B>, &StringArray<B>, 0, 0 },
        ORVEX_IN_PLACE(e.Vector3, Vector3f, 0),
        ORVEX_IN_PLACE(e.Vector2, Vector2f, 0),
        ORVEX_IN_PLACE(e.Quaternion, Quaternionf, 0),
        ORVEX_IN_PLACE(e.Color, ColorRGBA, 0),
        ORVEX_IN_PLACE(e.Bounds, AABB, 0),
        ORVEX_IN_PLACE(c.byte, uint8_t, 0),
        ORVEX_IN_PLACE(c.int16, int16_t, 0),
        ORVEX_IN_PLACE(c.int64, int64_t, 0),
        ORVEX_IN_PLACE(c.charClass, uint16_t, kTransferMetaCharAsUnsigned),
        ORVEX_IN_PLACE(e.Vector4, Vector4f, 0),
        ORVEX_IN_PLACE(e.Rect, Rectf, 0),
        ORVEX_IN_PLACE(e.Matrix4x4, Matrix4x4f, 0),
        ORVEX_IN_PLACE(e.Color32, Color32, 0),
        ORVEX_IN_PLACE(e.LayerMask, BitField, 0),
        ORVEX_IN_PLACE(e.PropertyName, PropertyNameValue, 0),
        ORVEX_WRAPPED(e.AnimationCurve, AnimationCurve),
        ORVEX_WRAPPED(e.Gradient, Gradient),
        ORVEX_WRAPPED(e.RectOffset, RectOffsetValue),
        ORVEX_IN_PLACE(c.sbyte, int8_t, 0),
        ORVEX_IN_PLACE(c.uint16, uint16_t, 0),
        ORVEX_IN_PLACE(c.uint32, uint32_t, 0),
        ORVEX_IN_PLACE(c.uint64, uint64_t, 0),
        ORVEX_IN_PLACE(c.doubleClass, double, 0),
    };
#undef ORVEX_IN_PLACE
#undef ORVEX_WRAPPED
    backend.handlers.clear();
    for (const ScriptingTypeHandler& row : rows)
        backend.handlers.push_back(row);
    // Only with the immediate-mode GUI module: its style, the one row holding references.
    if (ScriptClass* style = GetGUIStyleScriptClass())
    {
        InstallGUIStyleWrapperClass(style);
        backend.handlers.push_back(ScriptingTypeHandler{ style, &WrappedField<B, GUIStyleValue>, &WrappedArray<B, GUIStyleValue>, 0, 1 });
    }
    backend.executeCallback = &CallbackCommand<B>;
    backend.executeArrayField = &ArrayFieldCommand<B>;
    backend.nestedObject = ScriptingTypeHandler{ nullptr, &NestedObjectCommand<B>, &NestedArrayCommand<B>, 0, 0 };
    backend.reference = ScriptingTypeHandler{ e.Object, &ReferenceField<B>, &ReferenceArray<B>, 0, 1 };
}
} // namespace scripttransferbackends_detail

using namespace scripttransferbackends_detail;

void InitStreamedReadBackend(ScriptingTransferBackend& backend)
{
    FillBackend<kRead>(backend);
}

void InitStreamedReadSwappedBackend(ScriptingTransferBackend& backend)
{
    FillBackend<kReadSwapped>(backend);
}

void InitStreamedWriteBackend(ScriptingTransferBackend& backend)
{
    FillBackend<kWrite>(backend);
}

void InitTypeTreeBackend(ScriptingTransferBackend& backend)
{
    FillBackend<kTree>(backend);
}

void InitSafeReadBackend(ScriptingTransferBackend& backend)
{
    FillBackend<kSafe>(backend);
}

void InitReferenceRemapBackend(ScriptingTransferBackend& backend)
{
    FillBackend<kRemap>(backend);
}
