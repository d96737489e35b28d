/*
 * Stores a sequence of kind and value pairs and gives them out by index, as text or through an
 * enumerator. The lenient getters go through Find, which separates a negative index from one past
 * the end, and leave the type check to the typedaccess helpers. GetValueAt and GetElementAt are
 * strict at both ends. JsonTypedArray replaces the narrow numeric getters, building them on the
 * wider values. Elements are appended and never removed here, and nothing is locked.
 */
#include "ServerClient/Data/TypedArray.h"

#include "ServerClient/Data/DumpFormatter.h"
#include "ServerClient/Data/ServerErrors.h"
#include "ServerClient/Data/TypedObject.h"
#include "ServerClient/Data/TypedValueAccess.h"

using namespace typedaccess;

TypedArrayRef TypedArray::NewInstance()
{
    return std::make_shared<TypedArray>();
}

// Kind and value are not compared here; TypedBinaryCodec checks that they fit when the array is
// encoded.
void TypedArray::Add(int32_t kind, AnyValue value) { m_Elements.emplace_back(kind, std::move(value)); }
void TypedArray::AddNull() { Add(TypedValueKind::Null, std::monostate{}); }
void TypedArray::AddBool(bool value) { Add(TypedValueKind::Bool, value); }
void TypedArray::AddByte(uint8_t value) { Add(TypedValueKind::Byte, value); }
void TypedArray::AddInt(int32_t value) { Add(TypedValueKind::Int, value); }
void TypedArray::AddDouble(double value) { Add(TypedValueKind::Double, value); }

void TypedArray::AddText(std::optional<std::string> value)
{
    // Without a text the element keeps kind Text but holds nothing. IsNull is then false for it,
    // and both GetDump and encoding raise an error; use AddNull for an element that may be sent
    // empty.
    Add(TypedValueKind::Text, value ? AnyValue(std::move(*value)) : AnyValue());
}

void TypedArray::AddArray(TypedArrayRef value) { Add(TypedValueKind::Array, std::move(value)); }
void TypedArray::AddObject(TypedObjectRef value) { Add(TypedValueKind::Object, std::move(value)); }
void TypedArray::AddValue(TypedValue value) { m_Elements.push_back(std::move(value)); }

namespace typedarray_detail
{
[[noreturn]] void ThrowIndex(int32_t index, int32_t size)
{
    throw OutOfRangeError("Index " + std::to_string(index) + " lies outside the array of " + std::to_string(size) +
                          " elements");
}
}

// The pointer leads into m_Elements, so it must be used before the next append, which may move the
// elements.
const TypedValue* TypedArray::Find(int32_t index) const
{
    if (index < 0)
        typedarray_detail::ThrowIndex(index, Size());
    if (index >= Size())
        return nullptr;
    return &m_Elements[static_cast<size_t>(index)];
}

TypedValue TypedArray::GetValueAt(int32_t index) const
{
    if (index < 0 || index >= Size())
        typedarray_detail::ThrowIndex(index, Size());
    return m_Elements[static_cast<size_t>(index)];
}

AnyValue TypedArray::GetElementAt(int32_t index) const
{
    if (index < 0 || index >= Size())
        typedarray_detail::ThrowIndex(index, Size());
    // Gives the bare value without its kind. A container comes back as a shared reference, so
    // changes made through it show in this array too.
    return m_Elements[static_cast<size_t>(index)].Value();
}

bool TypedArray::IsNull(int32_t index) const
{
    const TypedValue* entry = Find(index);
    // Decides by kind alone, so an element of another kind with an empty value is not null here.
    return entry == nullptr || entry->Kind() == static_cast<int32_t>(TypedValueKind::Null);
}

// IndexWhere supplies the position for the helper's error text; a null entry from Find makes the
// helper return the type's default.
bool TypedArray::GetBool(int32_t index) const { return Scalar<bool>(Find(index), IndexWhere(index)); }
uint8_t TypedArray::GetByte(int32_t index) const { return Scalar<uint8_t>(Find(index), IndexWhere(index)); }
int16_t TypedArray::GetShort(int32_t index) const { return Scalar<int16_t>(Find(index), IndexWhere(index)); }
int32_t TypedArray::GetInt(int32_t index) const { return Scalar<int32_t>(Find(index), IndexWhere(index)); }
int64_t TypedArray::GetLong(int32_t index) const { return Scalar<int64_t>(Find(index), IndexWhere(index)); }
float TypedArray::GetFloat(int32_t index) const { return Scalar<float>(Find(index), IndexWhere(index)); }
double TypedArray::GetDouble(int32_t index) const { return Scalar<double>(Find(index), IndexWhere(index)); }
std::optional<std::string> TypedArray::GetText(int32_t index) const { return Text(Find(index), IndexWhere(index)); }

TypedArrayRef TypedArray::GetArray(int32_t index) const
{
    return Reference<TypedArrayRef>(Find(index), IndexWhere(index), "TypedArray");
}

TypedObjectRef TypedArray::GetObject(int32_t index) const
{
    return Reference<TypedObjectRef>(Find(index), IndexWhere(index), "TypedObject");
}

std::string TypedArray::GetDump(bool formatted) const
{
    std::string dump;
    // The compact form is built first and the readable one derived from it, so both report the
    // same errors. The text is local, so a failure leaves no partial dump with the caller.
    AppendDump(dump, 0);
    return formatted ? DumpFormatter::PrettyPrint(dump) : dump;
}

void TypedArray::AppendDump(std::string& out, int depth) const
{
    // An array can hold a reference to itself, directly or through another container; without this
    // limit such a loop would recurse until the stack ran out.
    if (depth > kMaxTypedNestingDepth)
        throw ServerClientError("Typed containers nest deeper than " + std::to_string(kMaxTypedNestingDepth) + " levels");
    out += DumpFormatter::kIndentOpen;
    for (const TypedValue& value : m_Elements)
    {
        DumpFormatter::AppendKindLabel(out, value.Kind());
        out += DumpFormatter::kArrayKindClose;
        if (value.Kind() == static_cast<int32_t>(TypedValueKind::Null))
            out += DumpFormatter::kNullText;
        else if (value.IsEmpty())
            throw NullValueError(std::string("An array element of kind ") + TypedValueKindName(value.Kind()) +
                                 " holds no value");
        else
            DumpFormatter::AppendDumpValue(out, value, depth);
        out += DumpFormatter::kDivider;
    }
    // Each element is followed by a divider, so the last one is taken off again. This relies on a
    // one-character divider, and an empty array must be left out or its opening mark would be
    // removed.
    if (!m_Elements.empty())
        out.pop_back();
    out += DumpFormatter::kIndentClose;
}

void TypedArray::CopyTo(std::vector<TypedValue>& target, int32_t start) const
{
    if (start < 0)
        throw OutOfRangeError("Negative start index " + std::to_string(start));
    // The start is compared first because the subtraction is unsigned and would wrap for a start
    // beyond the end. With 3 elements and a target of 5, start 2 fits exactly (5 - 2 = 3) and
    // start 3 is refused before anything is written.
    if (static_cast<size_t>(start) > target.size() || target.size() - static_cast<size_t>(start) < m_Elements.size())
        throw ArgumentError("The target array is too short for " + std::to_string(m_Elements.size()) +
                            " elements from index " + std::to_string(start));
    for (size_t i = 0; i < m_Elements.size(); ++i)
        target[static_cast<size_t>(start) + i] = m_Elements[i];
}

TypedArrayEnumerator TypedArray::GetEnumerator() const
{
    // The enumerator keeps a plain pointer, so the array must outlive it.
    return TypedArrayEnumerator(*this);
}

bool TypedArrayEnumerator::MoveNext()
{
    int32_t size = m_Array->Size();
    // The index starts at -1 and stops at the size. For two elements it goes to 0 and 1 with true,
    // then to 2 with false; an empty array goes straight from -1 to 0 and gives false.
    if (m_Index < size)
        ++m_Index;
    return m_Index != size;
}

AnyValue TypedArrayEnumerator::Current() const
{
    if (m_Index < 0 || m_Index >= m_Array->Size())
        throw InvalidOperationError("The enumerator is not positioned on an element");
    return m_Array->Elements()[static_cast<size_t>(m_Index)].Value();
}

std::shared_ptr<JsonTypedArray> JsonTypedArray::NewInstance()
{
    return std::make_shared<JsonTypedArray>();
}

uint8_t JsonTypedArray::GetByte(int32_t index) const
{
    // Reads the element as an Int and narrows it afterwards, where the base getter expects a Byte
    // element.
    return NarrowToByte(TypedArray::GetInt(index), IndexWhere(index));
}

int16_t JsonTypedArray::GetShort(int32_t index) const
{
    return NarrowToShort(TypedArray::GetInt(index), IndexWhere(index));
}

int64_t JsonTypedArray::GetLong(int32_t index) const
{
    // Passes the whole TypedValue on, so that WidenToLong can see which kind it has to widen.
    return WidenToLong(GetValueAt(index), IndexWhere(index));
}

float JsonTypedArray::GetFloat(int32_t index) const
{
    // Goes through the double, so digits beyond float precision are lost.
    return static_cast<float>(TypedArray::GetDouble(index));
}
