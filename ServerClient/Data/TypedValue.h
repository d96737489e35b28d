// Typed values of the newer client: a kind number (which fixes the wire encoding) and a
// dynamically typed, shared value. AnyValue's alternatives are listed in kind order, so for
// kinds 0..19 the alternative index equals the kind whose value it holds (kind 20, the long
// text, holds a text like kind 8). Two further alternatives, the plain list and the plain
// table, are no kind's value: they are what class-instance fields and ToPlainTable hold.
// Immutable; any thread may read a TypedValue.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

class WireBuffer;
class TypedArray;
class TypedObject;
class ServerSerializable;
class PlainList;
class PlainTable;

enum class TypedValueKind : int32_t
{
    Null = 0,
    Bool = 1,
    Byte = 2,
    Short = 3,
    Int = 4,
    Long = 5,
    Float = 6,
    Double = 7,
    Text = 8,
    BoolArray = 9,
    ByteArray = 10,
    ShortArray = 11,
    IntArray = 12,
    LongArray = 13,
    FloatArray = 14,
    DoubleArray = 15,
    TextArray = 16,
    Array = 17,
    Object = 18,
    ClassInstance = 19,
    LongText = 20,
};

constexpr int32_t kTypedValueKindCount = 21;

// The kind's name as in the kind table ("Int", "TextArray", ...); "Unknown" outside 0..20.
const char* TypedValueKindName(int32_t kind);

// Plain arrays are held by reference, like nested containers: a value never copies them.
template<class T>
using ArrayRef = std::shared_ptr<std::vector<T>>;
using BoolArrayRef = ArrayRef<bool>;
using ShortArrayRef = ArrayRef<int16_t>;
using IntArrayRef = ArrayRef<int32_t>;
using LongArrayRef = ArrayRef<int64_t>;
using FloatArrayRef = ArrayRef<float>;
using DoubleArrayRef = ArrayRef<double>;
using TextArrayRef = ArrayRef<std::string>;
using WireBufferRef = std::shared_ptr<WireBuffer>;
using TypedArrayRef = std::shared_ptr<TypedArray>;
using TypedObjectRef = std::shared_ptr<TypedObject>;
using ClassInstanceRef = std::shared_ptr<ServerSerializable>;
using PlainListRef = std::shared_ptr<PlainList>;
using PlainTableRef = std::shared_ptr<PlainTable>;

// The empty value is std::monostate; a null reference of any alternative means empty too
// (NormalizeValue turns it into std::monostate).
using AnyValue = std::variant<std::monostate, bool, uint8_t, int16_t, int32_t, int64_t, float, double, std::string,
                              BoolArrayRef, WireBufferRef, ShortArrayRef, IntArrayRef, LongArrayRef, FloatArrayRef,
                              DoubleArrayRef, TextArrayRef, TypedArrayRef, TypedObjectRef, ClassInstanceRef,
                              PlainListRef, PlainTableRef>;

// Alternative indices of the two plain containers (not kinds).
constexpr size_t kPlainListIndex = 20;
constexpr size_t kPlainTableIndex = 21;

// A plain list of values: untyped, what a class-instance field holding a list keeps.
class PlainList
{
public:
    PlainList() = default;
    PlainList(std::initializer_list<AnyValue> items);
    std::vector<AnyValue> items;
};

// A plain table from text keys to values, in first-insertion order (ToPlainTable's result and
// a class-instance field holding a table).
class PlainTable
{
public:
    // Stores the value; an existing key keeps its place and takes the new value.
    void Set(const std::string& key, AnyValue value);
    // The value under the key, or null when it is missing.
    const AnyValue* Find(const std::string& key) const;
    size_t Size() const { return entries.size(); }
    std::vector<std::pair<std::string, AnyValue>> entries;
};

// Whether the value is empty: std::monostate or a null reference.
bool IsEmptyValue(const AnyValue& value);
// Null references become std::monostate; everything else is returned unchanged.
AnyValue NormalizeValue(AnyValue value);
// The name of the value's actual type ("Int32", "String", "TypedObject", "JsonTypedObject", ...).
std::string ValueTypeName(const AnyValue& value);
// The ordinary text form of a value: numbers in decimal (floats shortest round-trip), booleans
// "true"/"false", texts as they are, plain arrays as "[a, b]", a byte buffer as "[n bytes]",
// containers as their unformatted dump, the empty value as "".
std::string ValueToText(const AnyValue& value);

class TypedValue
{
public:
    TypedValue() = default;
    TypedValue(int32_t kind, AnyValue value) : m_Kind(kind), m_Value(std::move(value))
    {
        // Only the reference alternatives (after the text) can hold a null.
        if (m_Value.index() > 8 && IsEmptyValue(m_Value))
            m_Value = std::monostate{};
    }
    TypedValue(TypedValueKind kind, AnyValue value) : TypedValue(static_cast<int32_t>(kind), std::move(value)) {}

    int32_t Kind() const { return m_Kind; }
    const AnyValue& Value() const { return m_Value; }
    bool IsEmpty() const { return std::holds_alternative<std::monostate>(m_Value); }

private:
    friend class TypedBinaryCodec;
    // The decoder's in-place construction of a value it read (never an empty reference).
    template<size_t Index, class... Args>
    void Emplace(int32_t kind, Args&&... args)
    {
        m_Kind = kind;
        m_Value.template emplace<Index>(std::forward<Args>(args)...);
    }

    int32_t m_Kind = 0;
    AnyValue m_Value;
};

// Deepest nesting of arrays and objects that the codec and the dumps follow. Received bodies
// nest only as deep as the server builds them (a few levels); a limit keeps hostile or cyclic
// data from exhausting the stack. The decoder's frames under AddressSanitizer take a few
// kilobytes a level, and 512 levels overflowed a 1 MB worker stack: 128 leaves a wide margin.
constexpr int kMaxTypedNestingDepth = 128;

// Number and boolean conversions of dynamically typed values, in one fixed locale: numbers
// convert between each other (to integers by rounding half to even; OverflowError beyond the
// target's range), texts are parsed (FormatError when they are not numbers, or not "true" /
// "false" in any case for booleans), booleans give 1 or 0, the empty value gives 0 or false.
// Other types raise InvalidCastError.
double ConvertToDouble(const AnyValue& value);
float ConvertToFloat(const AnyValue& value);
int32_t ConvertToInt32(const AnyValue& value);
bool ConvertToBoolean(const AnyValue& value);
