/*
 * Turns typed objects and arrays into wire bytes and back, and converts between typed values,
 * plain lists and tables, and class instances. On the wire a value is a kind byte followed by its
 * payload, and containers recurse through EncodeValueInto and ReadValueInto. Class instances
 * travel as ordinary objects with a class name and a field list, and are rebuilt when a decoded
 * object has both keys. The public methods start at depth 0, and the recursive ones count upwards
 * so that CheckDepth can stop cyclic or overly deep data.
 */
#include "ServerClient/Data/TypedBinaryCodec.h"

#include "ServerClient/Data/ServerErrors.h"
#include "ServerClient/Data/ServerSerializable.h"
#include "ServerClient/Data/TypedArray.h"
#include "ServerClient/Data/TypedObject.h"

#include <limits>

namespace typedcodec_detail
{
// Counts travel as signed 16-bit numbers, which sets this limit.
constexpr int32_t kMaxCount = std::numeric_limits<int16_t>::max();

void CheckDepth(int depth)
{
    // A container at exactly the limit is still accepted; the next level is refused. Encoding,
    // decoding and the conversions all rely on this to bound their recursion.
    if (depth > kMaxTypedNestingDepth)
        throw ServerCodecError("Typed data nests deeper than " + std::to_string(kMaxTypedNestingDepth) + " levels");
}

int16_t CountOf(size_t count, const char* what)
{
    // Must come before the cast: 40000 entries would turn into -25536, which the reading side
    // rejects as a negative count.
    if (count > static_cast<size_t>(kMaxCount))
        throw OverflowError(std::string("Too many ") + what + ": " + std::to_string(count) + " (at most 32767)");
    return static_cast<int16_t>(count);
}

template<class Ref>
const Ref& Require(const AnyValue& value, int32_t kind)
{
    // A value of another type and a null reference end in the same error. The result refers into
    // the given value, so that value must stay alive while it is used.
    const Ref* p = std::get_if<Ref>(&value);
    if (p == nullptr || *p == nullptr)
        throw NullValueError(std::string("A value of kind ") + TypedValueKindName(kind) + " holds no value");
    return *p;
}

template<class T, class Write>
void WritePlainArray(WireBuffer& out, const AnyValue& value, int32_t kind, Write write)
{
    const auto& array = Require<ArrayRef<T>>(value, kind);
    // Only the count and the bare elements are written. The caller has already written the array's
    // kind byte, and the elements carry none of their own.
    out.WriteShort(CountOf(array->size(), "array elements"));
    for (const auto& element : *array)
        write(out, element);
}

// Whether the value's type fits the kind (an empty value always passes).
bool TypeFits(int32_t kind, const AnyValue& value)
{
    // Empty values pass so that the encoder can report them as missing instead of as a wrong type.
    if (IsEmptyValue(value))
        return true;
    size_t index = value.index();
    switch (kind)
    {
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8:
    case 9: case 10: case 11: case 12: case 13: case 14: case 15: case 16: case 17: case 18:
        // For kinds 1 to 18 the position of the type in AnyValue equals the kind number, so an
        // int32_t, at position 4, fits kind 4 only. Reordering the alternatives of AnyValue would
        // break this check and the decoder alike.
        return index == static_cast<size_t>(kind);
    case 20:
        // Long text has its own kind on the wire but is held in the same string type as kind 8.
        return index == 8;
    default:
        // Class instances and unknown numbers are not judged here; EncodeValueInto tests them
        // itself.
        return true;
    }
}

// Reserving for a count read from the wire: never more than the bytes left could hold.
size_t SafeReserve(int16_t count, const WireBuffer& buffer, size_t minBytes)
{
    // A count of 32767 with 10 bytes left and at least 3 bytes per entry reserves room for 3
    // entries, not 32767. The result only sizes the reservation; the callers still loop over the
    // full count. minBytes must not be 0.
    size_t byBytes = static_cast<size_t>(buffer.Remaining()) / minBytes;
    return std::min(static_cast<size_t>(count), byBytes);
}
}

using namespace typedcodec_detail;

TypedBinaryCodec& TypedBinaryCodec::Instance()
{
    // Built on the first call; the language guarantees that this happens once even when several
    // threads arrive together.
    static TypedBinaryCodec instance;
    return instance;
}

WireBuffer TypedBinaryCodec::EncodeObject(const TypedObject& object) const
{
    WireBuffer out;
    // Most messages fit; larger ones grow geometrically from here.
    out.Reserve(512);
    EncodeObjectInto(out, object, 0);
    return out;
}

WireBuffer TypedBinaryCodec::EncodeArray(const TypedArray& array) const
{
    WireBuffer out;
    EncodeArrayInto(out, array, 0);
    return out;
}

WireBuffer& TypedBinaryCodec::EncodeValue(WireBuffer& target, int32_t kind, const AnyValue& value) const
{
    // Remembers where the new bytes begin, so that a failure halfway through a nested value can be
    // undone.
    int32_t length = target.Length();
    try
    {
        EncodeValueInto(target, kind, value, 0);
    }
    catch (...)
    {
        // Drop the partial encoding: the target keeps exactly its old content.
        std::vector<uint8_t> bytes = target.Bytes();
        bytes.resize(static_cast<size_t>(length));
        // Read before SetBytes and put back after it, so the flag survives whatever SetBytes does
        // to it.
        bool compressed = target.Compressed();
        target.SetBytes(std::move(bytes));
        target.SetCompressed(compressed);
        // Passes on the original error with its type intact.
        throw;
    }
    return target;
}

void TypedBinaryCodec::EncodeObjectInto(WireBuffer& out, const TypedObject& object, int depth) const
{
    // The layout is kind byte, 16-bit entry count, then key text and value for each entry. Depth
    // is handed down unchanged, because EncodeValueInto adds one when it enters a nested
    // container.
    CheckDepth(depth);
    out.WriteByte(static_cast<uint8_t>(TypedValueKind::Object));
    out.WriteShort(CountOf(object.Entries().size(), "object entries"));
    for (const auto& [key, value] : object.Entries())
    {
        out.WriteText(key);
        EncodeValueInto(out, value.Kind(), value.Value(), depth);
    }
}

void TypedBinaryCodec::EncodeArrayInto(WireBuffer& out, const TypedArray& array, int depth) const
{
    CheckDepth(depth);
    // Written here and not by the caller, so a top-level array and a nested one have the same
    // form.
    out.WriteByte(static_cast<uint8_t>(TypedValueKind::Array));
    out.WriteShort(CountOf(array.Elements().size(), "array elements"));
    for (const TypedValue& value : array.Elements())
        EncodeValueInto(out, value.Kind(), value.Value(), depth);
}

void TypedBinaryCodec::EncodeValueInto(WireBuffer& out, int32_t kind, const AnyValue& value, int depth) const
{
    // Runs before anything is written. Without it a 64-bit value labelled Int would only be
    // noticed further down, where it would be reported as a missing value.
    if (!TypeFits(kind, value))
        throw InvalidCastError(std::string("A value of type ") + ValueTypeName(value) + " cannot be encoded as kind " +
                               TypedValueKindName(kind));
    // TypeFits lets unknown numbers through, so this is what keeps them off the wire.
    if (kind < 0 || kind >= kTypedValueKindCount)
        throw ServerCodecError("Unknown typed-value kind " + std::to_string(kind));
    // No kind byte of its own is written for a class instance: it goes out as a plain object, and
    // the receiver recognises it by its keys.
    if (kind == static_cast<int32_t>(TypedValueKind::ClassInstance))
    {
        if (IsEmptyValue(value))
            throw NullValueError("A class-instance value holds no instance");
        const ClassInstanceRef* instance = std::get_if<ClassInstanceRef>(&value);
        if (instance == nullptr)
            throw ServerCodecError("A value of type " + ValueTypeName(value) + " is not a serialisable class instance");
        TypedObjectRef form = ClassInstanceToObjectAt(*instance, depth + 1);
        EncodeObjectInto(out, *form, depth + 1);
        return;
    }
    // Arrays and objects return before the kind byte below, because their own encoders write it;
    // otherwise it would appear twice.
    if (kind == static_cast<int32_t>(TypedValueKind::Array))
    {
        EncodeArrayInto(out, *Require<TypedArrayRef>(value, kind), depth + 1);
        return;
    }
    if (kind == static_cast<int32_t>(TypedValueKind::Object))
    {
        EncodeObjectInto(out, *Require<TypedObjectRef>(value, kind), depth + 1);
        return;
    }

    // From here on an error leaves this byte in the buffer. EncodeValue cuts it off again, while
    // EncodeObject and EncodeArray drop their local buffer.
    out.WriteByte(static_cast<uint8_t>(kind));
    // The argument only carries the type to look for. TypeFits has already ruled out other types,
    // so a missing pointer here means an empty value.
    auto scalar = [&](auto tag) {
        using T = decltype(tag);
        const T* p = std::get_if<T>(&value);
        if (p == nullptr)
            throw NullValueError(std::string("A value of kind ") + TypedValueKindName(kind) + " holds no value");
        return *p;
    };
    switch (static_cast<TypedValueKind>(kind))
    {
    case TypedValueKind::Null:
        // A Null consists of its kind byte alone.
        break;
    case TypedValueKind::Bool:
        out.WriteBool(scalar(bool{}));
        break;
    case TypedValueKind::Byte:
        out.WriteByte(scalar(uint8_t{}));
        break;
    case TypedValueKind::Short:
        out.WriteShort(scalar(int16_t{}));
        break;
    case TypedValueKind::Int:
        out.WriteInt(scalar(int32_t{}));
        break;
    case TypedValueKind::Long:
        out.WriteLong(scalar(int64_t{}));
        break;
    case TypedValueKind::Float:
        out.WriteFloat(scalar(float{}));
        break;
    case TypedValueKind::Double:
        out.WriteDouble(scalar(double{}));
        break;
    case TypedValueKind::Text:
    case TypedValueKind::LongText: {
        // Both text kinds share one stored type, and the kind picks the writer. The reader makes
        // the same choice from the kind byte, so kind and writer must stay paired. An empty string
        // is a valid text; only a value without a string is refused.
        const std::string* text = std::get_if<std::string>(&value);
        if (text == nullptr)
            throw ArgumentNullError(std::string("A value of kind ") + TypedValueKindName(kind) + " holds no text");
        if (kind == static_cast<int32_t>(TypedValueKind::Text))
            out.WriteText(*text);
        else
            out.WriteLongText(*text);
        break;
    }
    case TypedValueKind::BoolArray:
        WritePlainArray<bool>(out, value, kind, [](WireBuffer& b, bool v) { b.WriteBool(v); });
        break;
    case TypedValueKind::ByteArray: {
        const auto& bytes = Require<WireBufferRef>(value, kind);
        // Byte arrays carry a 32-bit length, so the limit of 32767 elements for the other plain
        // arrays does not apply to them.
        out.WriteInt(bytes->Length());
        out.WriteBytes(bytes->Bytes());
        break;
    }
    case TypedValueKind::ShortArray:
        WritePlainArray<int16_t>(out, value, kind, [](WireBuffer& b, int16_t v) { b.WriteShort(v); });
        break;
    case TypedValueKind::IntArray:
        WritePlainArray<int32_t>(out, value, kind, [](WireBuffer& b, int32_t v) { b.WriteInt(v); });
        break;
    case TypedValueKind::LongArray:
        WritePlainArray<int64_t>(out, value, kind, [](WireBuffer& b, int64_t v) { b.WriteLong(v); });
        break;
    case TypedValueKind::FloatArray:
        WritePlainArray<float>(out, value, kind, [](WireBuffer& b, float v) { b.WriteFloat(v); });
        break;
    case TypedValueKind::DoubleArray:
        WritePlainArray<double>(out, value, kind, [](WireBuffer& b, double v) { b.WriteDouble(v); });
        break;
    case TypedValueKind::TextArray:
        WritePlainArray<std::string>(out, value, kind, [](WireBuffer& b, const std::string& v) { b.WriteText(v); });
        break;
    default:
        break;
    }
}

TypedObjectRef TypedBinaryCodec::DecodeObject(WireBuffer& buffer) const
{
    // The smallest object is one kind byte and a two-byte count of 0, which makes 3 bytes.
    if (buffer.Length() <= 2)
        throw ServerCodecError("Cannot decode a body of " + std::to_string(buffer.Length()) +
                               " bytes: an object needs more than 2");
    // Starts at the beginning wherever the buffer stood before. ReadObject, ReadArray and
    // ReadValue read from the current position instead and leave it behind what they read.
    buffer.SetPosition(0);
    TypedObjectRef object = ReadObjectAt(buffer, 0);
    // A body's length is given by its packet: bytes after its one object are no part of it, and
    // reading on as if they were not there would accept a body cut from another stream.
    if (buffer.Position() != buffer.Length())
        throw ServerCodecError("Cannot decode a body of " + std::to_string(buffer.Length()) + " bytes: " +
                               std::to_string(buffer.Length() - buffer.Position()) + " bytes follow its object at offset " +
                               std::to_string(buffer.Position()));
    return object;
}

TypedObjectRef TypedBinaryCodec::ReadObject(WireBuffer& buffer) const
{
    // Accepts bytes after the object, unlike DecodeObject, so several items can be read from one
    // buffer in turn.
    return ReadObjectAt(buffer, 0);
}

TypedArrayRef TypedBinaryCodec::ReadArray(WireBuffer& buffer) const
{
    return ReadArrayAt(buffer, 0);
}

TypedValue TypedBinaryCodec::ReadValue(WireBuffer& buffer) const
{
    return ReadValueAt(buffer, 0);
}

TypedObjectRef TypedBinaryCodec::ReadObjectAt(WireBuffer& buffer, int depth) const
{
    // Checked before anything is read or allocated, so deeply nested input costs at most the
    // permitted number of levels.
    CheckDepth(depth);
    auto object = TypedObject::NewInstance();
    uint8_t kind = buffer.ReadByte();
    if (kind != static_cast<uint8_t>(TypedValueKind::Object))
        throw ServerCodecError("Expected an object (kind 18) but found kind byte " + std::to_string(kind));
    int16_t count = buffer.ReadShort();
    // Without this test a negative count would skip the loop, and the object would pass as empty
    // while its bytes were taken for the next item.
    if (count < 0)
        throw ServerCodecError("Negative object entry count " + std::to_string(count));
    // An entry takes at least 3 bytes: 2 for its key, the least a text needs, and 1 for the
    // value's kind byte.
    object->Reserve(SafeReserve(count, buffer, 3));
    for (int16_t i = 0; i < count; ++i)
    {
        const std::string_view key = buffer.ReadTextBytes();
        // The key is a view, and a cleaned copy is made only when it is not valid UTF-8.
        // AppendEntry returns the entry's own value, which must be filled before the next append,
        // as that may move the entries.
        TypedValue& value = Utf8::IsValid(key) ? object->AppendEntry(key) : object->AppendEntry(Utf8::Sanitize(key));
        ReadValueInto(buffer, value, depth);
    }
    // Closes the run of AppendEntry calls, so it has to follow the last one and precede any use of
    // the object. When a read throws, the unfinished object is simply dropped.
    object->FinishAppending();
    return object;
}

TypedArrayRef TypedBinaryCodec::ReadArrayAt(WireBuffer& buffer, int depth) const
{
    CheckDepth(depth);
    auto array = TypedArray::NewInstance();
    uint8_t kind = buffer.ReadByte();
    if (kind != static_cast<uint8_t>(TypedValueKind::Array))
        throw ServerCodecError("Expected an array (kind 17) but found kind byte " + std::to_string(kind));
    int16_t count = buffer.ReadShort();
    if (count < 0)
        throw ServerCodecError("Negative array element count " + std::to_string(count));
    // One byte is the least an element can take, since a Null is only its kind byte.
    array->Reserve(SafeReserve(count, buffer, 1));
    for (int16_t i = 0; i < count; ++i)
        array->AddValue(ReadValueAt(buffer, depth));
    return array;
}

namespace typedcodec_detail
{
template<class T, class Read>
ArrayRef<T> ReadPlainArray(WireBuffer& buffer, size_t minBytes, Read read)
{
    // Counterpart of WritePlainArray: the kind byte has been consumed and the elements follow
    // without kinds. minBytes is the smallest wire size of one element and serves the reservation
    // only.
    int16_t count = buffer.ReadShort();
    if (count < 0)
        throw ServerCodecError("Negative array count " + std::to_string(count));
    auto array = std::make_shared<std::vector<T>>();
    array->reserve(SafeReserve(count, buffer, minBytes));
    for (int16_t i = 0; i < count; ++i)
        array->push_back(read(buffer));
    return array;
}
}

TypedValue TypedBinaryCodec::ReadValueAt(WireBuffer& buffer, int depth) const
{
    TypedValue value;
    ReadValueInto(buffer, value, depth);
    return value;
}

// The value is built where it will stay (an object's entry): no temporary moved in.
void TypedBinaryCodec::ReadValueInto(WireBuffer& buffer, TypedValue& out, int depth) const
{
    const uint8_t kind = buffer.ReadByte();
    // The number given to Emplace is the position of the type in AnyValue. It equals the kind byte
    // in the cases from 0 to 18, which is what TypeFits later expects when the value is encoded
    // again.
    switch (kind)
    {
    case 0:
        out.Emplace<0>(kind);
        return;
    case 1:
        out.Emplace<1>(kind, buffer.ReadBool());
        return;
    case 2:
        out.Emplace<2>(kind, buffer.ReadByte());
        return;
    case 3:
        out.Emplace<3>(kind, buffer.ReadShort());
        return;
    case 4:
        out.Emplace<4>(kind, buffer.ReadInt());
        return;
    case 5:
        out.Emplace<5>(kind, buffer.ReadLong());
        return;
    case 6:
        out.Emplace<6>(kind, buffer.ReadFloat());
        return;
    case 7:
        out.Emplace<7>(kind, buffer.ReadDouble());
        return;
    case 8: {
        // Invalid UTF-8 does not fail the message; the text is cleaned and kept, as for object
        // keys.
        const std::string_view text = buffer.ReadTextBytes();
        if (Utf8::IsValid(text))
            out.Emplace<8>(kind, text);
        else
            out.Emplace<8>(kind, Utf8::Sanitize(text));
        return;
    }
    case 9:
        out.Emplace<9>(kind, ReadPlainArray<bool>(buffer, 1, [](WireBuffer& b) { return b.ReadBool(); }));
        return;
    case 10: {
        // The length is 32 bits wide here, matching the encoder's WriteInt for byte arrays.
        int32_t count = buffer.ReadInt();
        if (count < 0)
            throw ServerCodecError("Negative array count " + std::to_string(count));
        out.Emplace<10>(kind, std::make_shared<WireBuffer>(buffer.ReadBytes(count)));
        return;
    }
    case 11:
        out.Emplace<11>(kind, ReadPlainArray<int16_t>(buffer, 2, [](WireBuffer& b) { return b.ReadShort(); }));
        return;
    case 12:
        out.Emplace<12>(kind, ReadPlainArray<int32_t>(buffer, 4, [](WireBuffer& b) { return b.ReadInt(); }));
        return;
    case 13:
        out.Emplace<13>(kind, ReadPlainArray<int64_t>(buffer, 8, [](WireBuffer& b) { return b.ReadLong(); }));
        return;
    case 14:
        out.Emplace<14>(kind, ReadPlainArray<float>(buffer, 4, [](WireBuffer& b) { return b.ReadFloat(); }));
        return;
    case 15:
        out.Emplace<15>(kind, ReadPlainArray<double>(buffer, 8, [](WireBuffer& b) { return b.ReadDouble(); }));
        return;
    case 16:
        out.Emplace<16>(kind, ReadPlainArray<std::string>(buffer, 2, [](WireBuffer& b) { return b.ReadText(); }));
        return;
    case 17:
        // ReadArrayAt expects to read the kind byte itself, so the position goes back by the one
        // byte consumed above. Objects do the same.
        buffer.SetPosition(buffer.Position() - 1);
        out.Emplace<17>(kind, ReadArrayAt(buffer, depth + 1));
        return;
    case 18: {
        buffer.SetPosition(buffer.Position() - 1);
        TypedObjectRef object = ReadObjectAt(buffer, depth + 1);
        // Any received object with both keys is taken for a class instance, whatever its sender
        // meant. If its class name is unknown, the conversion throws and the whole decoding fails.
        if (object->ContainsKey(ClassNameKey) && object->ContainsKey(FieldListKey))
            out = TypedValue(TypedValueKind::ClassInstance, ObjectToClassInstance(*object));
        else
            out.Emplace<18>(kind, std::move(object));
        return;
    }
    case 20:
        // Received long text is stored as ordinary Text, so readers of decoded data meet a single
        // text kind.
        out.Emplace<8>(static_cast<int32_t>(TypedValueKind::Text), buffer.ReadLongText());
        return;
    default:
        // An unknown kind cannot be skipped, because its payload length is unknown and the
        // position of the next value with it.
        throw ServerClientError("Unknown typed-value kind byte " + std::to_string(kind) + " in received data");
    }
}

TypedObjectRef TypedBinaryCodec::ClassInstanceToObject(const ClassInstanceRef& instance) const
{
    return ClassInstanceToObjectAt(instance, 0);
}

TypedObjectRef TypedBinaryCodec::ClassInstanceToObjectAt(const ClassInstanceRef& instance, int depth) const
{
    CheckDepth(depth);
    if (!instance)
        throw NullValueError("No class instance to convert");
    auto object = TypedObject::NewInstance();
    std::string className = instance->ServerClassName();
    object->PutText(ClassNameKey, className);
    auto fields = TypedArray::NewInstance();
    // Stored while still empty: the object and the loop below share the same array, so the fields
    // added later appear in it.
    object->PutArray(FieldListKey, fields);
    for (const std::string& name : instance->ServerFieldNames())
    {
        // Field values may themselves be lists, tables or instances. Raising the depth here lets
        // two instances that refer to each other end in an error instead of endless recursion.
        std::optional<TypedValue> wrapped = WrapPlainValueAt(instance->GetServerField(name), depth + 1);
        // The wrapper reports an unsupported type as nothing, and the error is raised here, where
        // the field and class names are known.
        if (!wrapped)
            throw ServerCodecError("Field '" + name + "' of an instance of " + className +
                                   " holds a value of a type the codec cannot send");
        auto field = TypedObject::NewInstance();
        field->PutText(FieldNameKey, name);
        field->PutValue(FieldValueKey, std::move(*wrapped));
        fields->AddObject(std::move(field));
    }
    return object;
}

std::optional<TypedValue> TypedBinaryCodec::WrapPlainValue(const AnyValue& value) const
{
    return WrapPlainValueAt(value, 0);
}

std::optional<TypedValue> TypedBinaryCodec::WrapPlainValueAt(const AnyValue& value, int depth) const
{
    // Gives nothing for an unsupported value itself but throws for one inside a list or table,
    // since there the key or element can still be named.
    CheckDepth(depth);
    if (IsEmptyValue(value))
        return TypedValue(TypedValueKind::Null, std::monostate{});
    size_t index = value.index();
    // Positions 1 to 8 are the scalars and text, where the position is also the kind: an int32_t
    // at position 4 becomes kind 4.
    if (index >= 1 && index <= 8)
        return TypedValue(static_cast<int32_t>(index), value);
    if (const PlainListRef* list = std::get_if<PlainListRef>(&value))
    {
        auto array = TypedArray::NewInstance();
        array->Reserve((*list)->items.size());
        for (const AnyValue& element : (*list)->items)
        {
            std::optional<TypedValue> wrapped = WrapPlainValueAt(element, depth + 1);
            if (!wrapped)
                throw ServerCodecError("A list element of type " + ValueTypeName(element) +
                                       " cannot be sent: " + ValueToText(element));
            array->AddValue(std::move(*wrapped));
        }
        return TypedValue(TypedValueKind::Array, std::move(array));
    }
    if (const ClassInstanceRef* instance = std::get_if<ClassInstanceRef>(&value))
        return TypedValue(TypedValueKind::Object, ClassInstanceToObjectAt(*instance, depth + 1));
    if (const PlainTableRef* table = std::get_if<PlainTableRef>(&value))
    {
        auto object = TypedObject::NewInstance();
        object->Reserve((*table)->entries.size());
        for (const auto& [key, entry] : (*table)->entries)
        {
            std::optional<TypedValue> wrapped = WrapPlainValueAt(entry, depth + 1);
            if (!wrapped)
                throw ServerCodecError("The table entry '" + key + "' holds a value of type " + ValueTypeName(entry) +
                                       " that cannot be sent: " + ValueToText(entry));
            object->PutValue(key, std::move(*wrapped));
        }
        return TypedValue(TypedValueKind::Object, std::move(object));
    }
    // Typed arrays, typed objects and the plain arrays of kinds 9 to 16 also end here, so a caller
    // has to pass lists and tables instead.
    return std::nullopt;
}

ClassInstanceRef TypedBinaryCodec::ObjectToClassInstance(const TypedObject& object) const
{
    return ObjectToClassInstanceAt(object, 0);
}

ClassInstanceRef TypedBinaryCodec::ObjectToClassInstanceAt(const TypedObject& object, int depth) const
{
    CheckDepth(depth);
    // Repeats the key test of the decoder, because ObjectToClassInstance can also be called
    // directly with any object.
    if (!object.ContainsKey(ClassNameKey) || !object.ContainsKey(FieldListKey))
        throw ServerCodecError("The object is not in the class-instance form");
    std::string className = object.GetText(ClassNameKey).value_or(std::string());
    ClassInstanceRef instance = CreateServerSerializable(className);
    // The name comes from the data, so a class that CreateServerSerializable cannot supply is an
    // ordinary input error.
    if (!instance)
        throw ServerCodecError("Unknown serialisable class '" + className + "'");
    TypedArrayRef fields = object.GetArray(FieldListKey);
    if (!fields)
        throw ServerCodecError("The field list of an instance of " + className + " is empty");
    // Fields are set in list order, and a name that occurs twice is set twice. An error midway
    // drops the partly filled instance, as it is returned only after the last field.
    for (int32_t i = 0; i < fields->Size(); ++i)
    {
        TypedObjectRef field = fields->GetObject(i);
        if (!field)
            throw ServerCodecError("Field entry " + std::to_string(i) + " of an instance of " + className + " is empty");
        std::string name = field->GetText(FieldNameKey).value_or(std::string());
        // Values are unwrapped first, so an instance receives plain lists, tables, scalars or
        // other instances, not typed containers.
        AnyValue fieldValue = UnwrapValueAt(field->GetValue(FieldValueKey), depth + 1);
        instance->SetServerField(name, fieldValue);
    }
    return instance;
}

AnyValue TypedBinaryCodec::UnwrapValue(const TypedValue& value) const
{
    return UnwrapValueAt(value, 0);
}

AnyValue TypedBinaryCodec::UnwrapValueAt(const TypedValue& value, int depth) const
{
    CheckDepth(depth);
    int32_t kind = value.Kind();
    // These kinds have no plain counterpart here and become empty instead of raising an error.
    // Long text read by this codec is not affected, because decoding has already relabelled it as
    // Text.
    if ((kind >= 9 && kind <= 16) || kind == static_cast<int32_t>(TypedValueKind::LongText))
        return std::monostate{};
    if (kind == static_cast<int32_t>(TypedValueKind::Array))
    {
        const TypedArrayRef* array = std::get_if<TypedArrayRef>(&value.Value());
        // A container kind without a container gives an empty value, where FlattenObjectAt throws
        // if another type is held.
        if (array == nullptr || !*array)
            return std::monostate{};
        auto list = std::make_shared<PlainList>();
        list->items.reserve(static_cast<size_t>((*array)->Size()));
        for (const TypedValue& element : (*array)->Elements())
            list->items.push_back(UnwrapValueAt(element, depth + 1));
        return list;
    }
    if (kind == static_cast<int32_t>(TypedValueKind::Object))
    {
        const TypedObjectRef* object = std::get_if<TypedObjectRef>(&value.Value());
        if (object == nullptr || !*object)
            return std::monostate{};
        // Has to precede the table conversion, or an instance would arrive as a table of its class
        // name and field list.
        if ((*object)->ContainsKey(ClassNameKey) && (*object)->ContainsKey(FieldListKey))
            return ObjectToClassInstanceAt(**object, depth + 1);
        auto table = std::make_shared<PlainTable>();
        table->entries.reserve((*object)->Entries().size());
        for (const auto& [key, entry] : (*object)->Entries())
            table->Set(key, UnwrapValueAt(entry, depth + 1));
        return table;
    }
    // Scalars, text, Null and class instances already hold their plain form and pass through.
    return value.Value();
}

void TypedBinaryCodec::FlattenObject(PlainTable& table, const TypedObject& object) const
{
    // Flattening differs from unwrapping: plain arrays are kept, and an object in class-instance
    // form becomes an ordinary table instead of an instance.
    FlattenObjectAt(table, object, 0);
}

namespace typedcodec_detail
{
// The container a kind 17 or 18 value must hold; another type is an invalid cast.
template<class Ref>
const Ref* ContainerOf(const TypedValue& value, const char* what)
{
    // Null stands for an empty value, which the callers store as empty; only a value of a
    // different type is an error.
    if (value.IsEmpty())
        return nullptr;
    const Ref* held = std::get_if<Ref>(&value.Value());
    if (held == nullptr)
        throw InvalidCastError(std::string("A value of kind ") + TypedValueKindName(value.Kind()) + " holds a " +
                               ValueTypeName(value.Value()) + ", not a " + what);
    return held;
}
}

void TypedBinaryCodec::FlattenObjectAt(PlainTable& table, const TypedObject& object, int depth) const
{
    CheckDepth(depth);
    // Adds to the present size because the caller's table may already hold entries, which are
    // kept.
    table.entries.reserve(table.entries.size() + object.Entries().size());
    for (const auto& [key, value] : object.Entries())
    {
        if (value.Kind() == static_cast<int32_t>(TypedValueKind::Object))
        {
            // Stays valid while the object is unchanged, since it points into the entry's value.
            const TypedObjectRef* nested = ContainerOf<TypedObjectRef>(value, "TypedObject");
            if (nested == nullptr)
            {
                table.Set(key, std::monostate{});
                continue;
            }
            auto inner = std::make_shared<PlainTable>();
            // The inner table is completed before it is put into the outer one, so an error never
            // leaves a half-filled nested table behind. Entries set before the error do remain in
            // the caller's table.
            FlattenObjectAt(*inner, **nested, depth + 1);
            table.Set(key, std::move(inner));
        }
        else if (value.Kind() == static_cast<int32_t>(TypedValueKind::Array))
        {
            const TypedArrayRef* nested = ContainerOf<TypedArrayRef>(value, "TypedArray");
            table.Set(key, nested ? AnyValue(FlattenArrayAt(**nested, depth + 1)) : AnyValue(std::monostate{}));
        }
        else
            table.Set(key, value.Value());
    }
}

PlainListRef TypedBinaryCodec::FlattenArrayAt(const TypedArray& array, int depth) const
{
    CheckDepth(depth);
    // The list has one item per element, in the same order, so item i of the result always comes
    // from element i.
    auto list = std::make_shared<PlainList>();
    list->items.reserve(static_cast<size_t>(array.Size()));
    for (const TypedValue& value : array.Elements())
    {
        if (value.Kind() == static_cast<int32_t>(TypedValueKind::Object))
        {
            const TypedObjectRef* nested = ContainerOf<TypedObjectRef>(value, "TypedObject");
            if (nested == nullptr)
            {
                // An empty object still adds an item; skipping it would shift the items after it.
                list->items.emplace_back(std::monostate{});
                continue;
            }
            auto inner = std::make_shared<PlainTable>();
            FlattenObjectAt(*inner, **nested, depth + 1);
            list->items.emplace_back(std::move(inner));
        }
        else if (value.Kind() == static_cast<int32_t>(TypedValueKind::Array))
        {
            const TypedArrayRef* nested = ContainerOf<TypedArrayRef>(value, "TypedArray");
            // Nested arrays become lists of their own instead of being merged into this one: [1,
            // [2, 3]] yields two items, the second a list of two.
            list->items.push_back(nested ? AnyValue(FlattenArrayAt(**nested, depth + 1)) : AnyValue(std::monostate{}));
        }
        else
            list->items.push_back(value.Value());
    }
    return list;
}
