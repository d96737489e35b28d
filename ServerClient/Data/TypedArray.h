// TypedArray: an ordered list of typed values, also usable as a read-only collection with its
// own enumerator. JsonTypedArray is the variant the JSON decoder builds, with lenient narrow
// numeric getters. Not synchronised: one thread at a time builds or reads an array.
#pragma once

#include "ServerClient/Data/TypedValue.h"

#include <optional>
#include <string>
#include <vector>

class TypedArrayEnumerator;

class TypedArray
{
public:
    TypedArray() = default;
    virtual ~TypedArray() = default;
    TypedArray(const TypedArray&) = delete;
    TypedArray& operator=(const TypedArray&) = delete;

    static TypedArrayRef NewInstance();

    virtual const char* TypeName() const { return "TypedArray"; }

    void Add(int32_t kind, AnyValue value);
    void Add(TypedValueKind kind, AnyValue value) { Add(static_cast<int32_t>(kind), std::move(value)); }
    void AddNull();
    void AddBool(bool value);
    void AddByte(uint8_t value);
    void AddInt(int32_t value);
    void AddDouble(double value);
    void AddText(std::optional<std::string> value);
    void AddArray(TypedArrayRef value);
    void AddObject(TypedObjectRef value);
    void AddValue(TypedValue value);

    int32_t Size() const { return static_cast<int32_t>(m_Elements.size()); }
    int32_t Count() const { return Size(); }
    const std::vector<TypedValue>& Elements() const { return m_Elements; }
    // Makes room for count elements (a decoder that knows the count ahead).
    void Reserve(size_t count) { m_Elements.reserve(count); }

    // OutOfRangeError outside 0..Size-1.
    TypedValue GetValueAt(int32_t index) const;
    AnyValue GetElementAt(int32_t index) const;
    // True at or past the end; otherwise whether the element's kind is Null. A negative index
    // raises OutOfRangeError.
    bool IsNull(int32_t index) const;

    // Typed getters: an index at or past the end gives the default, a negative one raises
    // OutOfRangeError; types are checked as in TypedObject.
    bool GetBool(int32_t index) const;
    virtual uint8_t GetByte(int32_t index) const;
    virtual int16_t GetShort(int32_t index) const;
    int32_t GetInt(int32_t index) const;
    virtual int64_t GetLong(int32_t index) const;
    virtual float GetFloat(int32_t index) const;
    double GetDouble(int32_t index) const;
    std::optional<std::string> GetText(int32_t index) const;
    TypedArrayRef GetArray(int32_t index) const;
    TypedObjectRef GetObject(int32_t index) const;

    std::string GetDump(bool formatted = true) const;
    void AppendDump(std::string& out, int depth) const;

    // Copies the wrappers into target[start], target[start + 1], ...; the target must be long
    // enough (ArgumentError otherwise).
    void CopyTo(std::vector<TypedValue>& target, int32_t start) const;
    TypedArrayEnumerator GetEnumerator() const;
    bool IsSynchronized() const { return false; }
    const TypedArray* SyncRoot() const { return this; }

private:
    // Null for an index at or past the end; OutOfRangeError for a negative one.
    const TypedValue* Find(int32_t index) const;

    std::vector<TypedValue> m_Elements;
};

// Walks the live array: it sees elements appended while it runs and does not detect them.
class TypedArrayEnumerator
{
public:
    explicit TypedArrayEnumerator(const TypedArray& array) : m_Array(&array) {}
    bool MoveNext();
    // InvalidOperationError before the first MoveNext and after the last element.
    AnyValue Current() const;
    void Reset() { m_Index = -1; }

private:
    const TypedArray* m_Array;
    int32_t m_Index = -1;
};

class JsonTypedArray : public TypedArray
{
public:
    static std::shared_ptr<JsonTypedArray> NewInstance();
    const char* TypeName() const override { return "JsonTypedArray"; }

    uint8_t GetByte(int32_t index) const override;
    int16_t GetShort(int32_t index) const override;
    int64_t GetLong(int32_t index) const override;
    float GetFloat(int32_t index) const override;
};
