// TypedObject: a table from text keys to typed values that keeps first-insertion order; every
// request and every received message is one. JsonTypedObject is the variant the JSON decoder
// builds, whose narrow numeric getters accept the 32-bit integers and doubles JSON yields.
// Not synchronised: one thread at a time builds or reads an object.
#pragma once

#include "ServerClient/Data/TypedValue.h"

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

class JsonTypedObject;
class WireBuffer;

class TypedObject
{
public:
    TypedObject() = default;
    virtual ~TypedObject() = default;
    TypedObject(const TypedObject&) = delete;
    TypedObject& operator=(const TypedObject&) = delete;

    static TypedObjectRef NewInstance();
    // Decodes a packet body (the buffer's position is reset to 0 first).
    static TypedObjectRef FromBinary(WireBuffer& buffer);
    // Reads a JSON object into a JsonTypedObject (TypedBinaryCodec::JsonToObject).
    static std::shared_ptr<JsonTypedObject> FromJson(const std::string& json);

    virtual const char* TypeName() const { return "TypedObject"; }

    void PutNull(const std::string& key);
    void PutBool(const std::string& key, bool value);
    void PutByte(const std::string& key, uint8_t value);
    void PutShort(const std::string& key, int16_t value);
    void PutInt(const std::string& key, int32_t value);
    void PutLong(const std::string& key, int64_t value);
    void PutFloat(const std::string& key, float value);
    void PutDouble(const std::string& key, double value);
    // std::nullopt stores an empty value of the kind.
    void PutText(const std::string& key, std::optional<std::string> value);
    void PutLongText(const std::string& key, std::optional<std::string> value);
    void PutBoolArray(const std::string& key, BoolArrayRef value);
    void PutBoolArray(const std::string& key, std::vector<bool> value);
    void PutByteArray(const std::string& key, WireBufferRef value);
    void PutShortArray(const std::string& key, ShortArrayRef value);
    void PutShortArray(const std::string& key, std::vector<int16_t> value);
    void PutIntArray(const std::string& key, IntArrayRef value);
    void PutIntArray(const std::string& key, std::vector<int32_t> value);
    void PutLongArray(const std::string& key, LongArrayRef value);
    void PutLongArray(const std::string& key, std::vector<int64_t> value);
    void PutFloatArray(const std::string& key, FloatArrayRef value);
    void PutFloatArray(const std::string& key, std::vector<float> value);
    void PutDoubleArray(const std::string& key, DoubleArrayRef value);
    void PutDoubleArray(const std::string& key, std::vector<double> value);
    void PutTextArray(const std::string& key, TextArrayRef value);
    void PutTextArray(const std::string& key, std::vector<std::string> value);
    void PutArray(const std::string& key, TypedArrayRef value);
    void PutObject(const std::string& key, TypedObjectRef value);
    void PutClassInstance(const std::string& key, ClassInstanceRef value);
    // Stores the value under the key; an existing key keeps its place and takes the new value.
    void PutValue(std::string key, TypedValue value);

    bool ContainsKey(std::string_view key) const;
    // True when the key is missing or its value is empty, whatever the kind.
    bool IsNull(const std::string& key) const;
    int32_t Size() const { return static_cast<int32_t>(m_Entries.size()); }
    std::vector<std::string> GetKeys() const;
    // KeyNotFoundError for a missing key.
    TypedValue GetValue(const std::string& key) const;
    // The stored value, or null for a missing key; valid until the next put.
    const TypedValue* FindValue(std::string_view key) const;
    // The entries in enumeration order.
    const std::vector<std::pair<std::string, TypedValue>>& Entries() const { return m_Entries; }

    // Typed getters: a missing key gives the default; the stored value's type must be exactly
    // the one asked for (InvalidCastError), an empty value read as a number raises
    // NullValueError and reads as null for references.
    bool GetBool(const std::string& key) const;
    virtual uint8_t GetByte(const std::string& key) const;
    virtual int16_t GetShort(const std::string& key) const;
    int32_t GetInt(const std::string& key) const;
    virtual int64_t GetLong(const std::string& key) const;
    virtual float GetFloat(const std::string& key) const;
    double GetDouble(const std::string& key) const;
    std::optional<std::string> GetText(const std::string& key) const;
    TypedArrayRef GetArray(const std::string& key) const;
    TypedObjectRef GetObject(const std::string& key) const;
    // The stored value whatever its type; empty for a missing key.
    AnyValue GetRaw(const std::string& key) const;
    virtual IntArrayRef GetIntArray(const std::string& key) const;
    virtual TextArrayRef GetTextArray(const std::string& key) const;

    WireBuffer ToBinary() const;
    // The object as JSON text, keys in order: ObjectToJson of ToPlainTable.
    std::string ToJson() const;
    // The object as a plain table: nested objects and arrays become plain tables and lists,
    // other values are taken as they are (TypedBinaryCodec::FlattenObject).
    PlainTableRef ToPlainTable() const;
    // The one-line dump, pretty-printed (one entry a line, nested containers indented) when
    // formatted.
    std::string GetDump(bool formatted = true) const;
    std::string GetHexDump() const;

    // The unformatted dump appended to out; depth guards against cycles.
    void AppendDump(std::string& out, int depth) const;
    // Makes room for count entries (a decoder that knows the count ahead).
    void Reserve(size_t count);
    // A decoder's way in: entries appended as they come (the value filled in where it lies),
    // then FinishAppending, which gives the object what PutValue in the same order would have
    // (a repeated key keeps its first place and takes the last value) and builds its index.
    // Nothing but appends in between.
    TypedValue& AppendEntry(std::string_view key)
    {
        return m_Entries.emplace_back(std::piecewise_construct, std::forward_as_tuple(key), std::forward_as_tuple()).second;
    }
    void FinishAppending();

private:
    // Small objects are searched linearly; from kIndexThreshold entries on an open-addressing
    // index of entry positions (by the keys' hashes) keeps lookups constant-time.
    static constexpr size_t kIndexThreshold = 12;
    size_t FindIndex(std::string_view key, size_t hash) const; // npos when missing
    void Rebuild(size_t slotCount);

    std::vector<std::pair<std::string, TypedValue>> m_Entries;
    std::vector<size_t> m_Hashes;   // parallel to m_Entries once indexed
    std::vector<uint32_t> m_Slots;  // 0 empty, else entry position + 1
};

class JsonTypedObject : public TypedObject
{
public:
    static std::shared_ptr<JsonTypedObject> NewInstance();
    const char* TypeName() const override { return "JsonTypedObject"; }

    uint8_t GetByte(const std::string& key) const override;
    int16_t GetShort(const std::string& key) const override;
    int64_t GetLong(const std::string& key) const override;
    float GetFloat(const std::string& key) const override;
    IntArrayRef GetIntArray(const std::string& key) const override;
    TextArrayRef GetTextArray(const std::string& key) const override;
};
