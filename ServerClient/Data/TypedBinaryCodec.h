// TypedBinaryCodec: the newer protocol's body format. A packet body is exactly the encoding
// of one TypedObject: big-endian numbers, UTF-8 texts with 16-bit (or, for long texts, 32-bit)
// byte counts, signed 16-bit element counts, a kind byte before every value. Class instances
// travel as objects holding their class name and field list. Stateless: any thread may use the
// shared instance.
#pragma once

#include "ServerClient/Data/TypedValue.h"
#include "ServerClient/Data/WireBuffer.h"

#include <optional>
#include <string>

class JsonTypedObject;

class TypedBinaryCodec
{
public:
    static TypedBinaryCodec& Instance();

    // The keys of the class-instance form.
    static constexpr const char* ClassNameKey = "$C";
    static constexpr const char* FieldListKey = "$F";
    static constexpr const char* FieldNameKey = "N";
    static constexpr const char* FieldValueKey = "V";

    // Encoding. Failures raise InvalidCastError (value of the wrong type), NullValueError or
    // ArgumentNullError (empty value of a non-null kind), FormatError (a short text over 32767
    // UTF-8 bytes), OverflowError (more than 32767 elements or entries) or ServerCodecError
    // (unknown kind, nesting deeper than kMaxTypedNestingDepth).
    WireBuffer EncodeObject(const TypedObject& object) const;
    WireBuffer EncodeArray(const TypedArray& array) const;
    // Appends the value's encoding; on failure the buffer is left as it was.
    WireBuffer& EncodeValue(WireBuffer& target, int32_t kind, const AnyValue& value) const;

    // Decoding. Failures raise ServerCodecError (body of 2 bytes or less, wrong first kind,
    // negative count, unknown class, nesting too deep), ServerClientError (unknown kind byte)
    // or OutOfRangeError (the body ends inside a value).
    TypedObjectRef DecodeObject(WireBuffer& buffer) const;
    TypedObjectRef ReadObject(WireBuffer& buffer) const;
    TypedArrayRef ReadArray(WireBuffer& buffer) const;
    TypedValue ReadValue(WireBuffer& buffer) const;

    // Class-instance form.
    TypedObjectRef ClassInstanceToObject(const ClassInstanceRef& instance) const;
    ClassInstanceRef ObjectToClassInstance(const TypedObject& object) const;
    // A field value as a typed value; nothing when its type is not supported (plain typed
    // arrays, byte buffers, typed containers). Plain lists become kind 17, plain tables and
    // nested instances kind 18; an element or entry that cannot be wrapped raises
    // ServerCodecError.
    std::optional<TypedValue> WrapPlainValue(const AnyValue& value) const;
    // A typed value as a plain value: containers become plain lists and tables (an object in
    // the class-instance form an instance), kinds 9..16 and 20 nothing.
    AnyValue UnwrapValue(const TypedValue& value) const;
    // Fills the table from the object (TypedObject::ToPlainTable starts from an empty one).
    // A kind 17 or 18 value that is not a typed array or object raises InvalidCastError.
    void FlattenObject(PlainTable& table, const TypedObject& object) const;

    // JSON, for the message bodies of the WebSocket mode. Objects become JSON objects with their
    // keys in order; containers and plain arrays JSON arrays; texts strings; booleans; integers
    // and floats numbers (non-finite ones null); empty values null; a byte buffer an array of
    // its byte values; a class instance its object form.
    std::string ObjectToJson(const PlainTable& table) const;
    // ObjectToJson of the object's plain table.
    std::string ObjectToJson(const TypedObject& object) const;
    // Parses a JSON object (longer than one character, else InvalidOperationError; malformed
    // text or another root: ParseError). Numbers with a decimal point or an exponent are
    // doubles, other numbers 32-bit integers when they fit, else 64-bit (beyond that doubles);
    // an object without members reads as an empty value.
    std::shared_ptr<JsonTypedObject> JsonToObject(const std::string& json) const;

private:
    void EncodeObjectInto(WireBuffer& out, const TypedObject& object, int depth) const;
    void EncodeArrayInto(WireBuffer& out, const TypedArray& array, int depth) const;
    void EncodeValueInto(WireBuffer& out, int32_t kind, const AnyValue& value, int depth) const;
    TypedObjectRef ReadObjectAt(WireBuffer& buffer, int depth) const;
    TypedArrayRef ReadArrayAt(WireBuffer& buffer, int depth) const;
    TypedValue ReadValueAt(WireBuffer& buffer, int depth) const;
    void ReadValueInto(WireBuffer& buffer, TypedValue& out, int depth) const;
    TypedObjectRef ClassInstanceToObjectAt(const ClassInstanceRef& instance, int depth) const;
    std::optional<TypedValue> WrapPlainValueAt(const AnyValue& value, int depth) const;
    AnyValue UnwrapValueAt(const TypedValue& value, int depth) const;
    ClassInstanceRef ObjectToClassInstanceAt(const TypedObject& object, int depth) const;
    void FlattenObjectAt(PlainTable& table, const TypedObject& object, int depth) const;
    PlainListRef FlattenArrayAt(const TypedArray& array, int depth) const;
};
