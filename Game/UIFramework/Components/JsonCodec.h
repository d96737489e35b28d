// JsonCodec, the game's own reader and writer of JSON text, over plain untyped values: an object
// is a JsonTable (text key -> value, set-item semantics, kept in the order keys first came), an
// array a JsonList, a number a 32-bit float (text with a point), a 32-bit or a 64-bit integer,
// the words true, false and null a boolean or the null value. Neither side raises for bad input:
// the reader reports it through its success flag, the writer through an empty result. Values
// nest at most kMaxDepth levels on either side (docs/game-components.md). Stands on the standard
// library only; any thread (no shared state).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace Game
{
class JsonValue;
class JsonTable;
using JsonList = std::vector<JsonValue>;

// A heap value with value semantics: copies are deep, so a value never shares (or holds) itself.
template<class T>
class JsonBox
{
public:
    JsonBox() : m_Value(std::make_unique<T>()) {}
    explicit JsonBox(T value) : m_Value(std::make_unique<T>(std::move(value))) {}
    JsonBox(const JsonBox& other) : m_Value(std::make_unique<T>(*other.m_Value)) {}
    JsonBox(JsonBox&&) noexcept = default;
    JsonBox& operator=(const JsonBox& other)
    {
        if (this != &other)
            m_Value = std::make_unique<T>(*other.m_Value);
        return *this;
    }
    JsonBox& operator=(JsonBox&&) noexcept = default;
    T& operator*() const { return *m_Value; }
    T* operator->() const { return m_Value.get(); }

private:
    std::unique_ptr<T> m_Value;
};

class JsonValue
{
public:
    enum class Kind : uint8_t
    {
        Null,
        Bool,
        Int32,
        Int64,
        Float,
        Double, // written only: the reader makes 32-bit floats
        String, // UTF-8
        Table,
        List,
    };

    JsonValue() = default;
    JsonValue(std::nullptr_t) {}
    JsonValue(bool value) : m_Value(value) {}
    JsonValue(int32_t value) : m_Value(value) {}
    JsonValue(int64_t value) : m_Value(value) {}
    JsonValue(float value) : m_Value(value) {}
    JsonValue(double value) : m_Value(value) {}
    JsonValue(std::string value) : m_Value(std::move(value)) {}
    JsonValue(std::string_view value) : m_Value(std::string(value)) {}
    JsonValue(const char* value) : m_Value(std::string(value)) {}
    JsonValue(JsonTable value);
    JsonValue(JsonList value);

    Kind GetKind() const { return Kind(m_Value.index()); }
    bool IsNull() const { return GetKind() == Kind::Null; }

    // The value when it is of that kind, else null.
    const bool* AsBool() const { return std::get_if<bool>(&m_Value); }
    const int32_t* AsInt32() const { return std::get_if<int32_t>(&m_Value); }
    const int64_t* AsInt64() const { return std::get_if<int64_t>(&m_Value); }
    const float* AsFloat() const { return std::get_if<float>(&m_Value); }
    const double* AsDouble() const { return std::get_if<double>(&m_Value); }
    const std::string* AsString() const { return std::get_if<std::string>(&m_Value); }
    const JsonTable* AsTable() const;
    const JsonList* AsList() const;
    JsonTable* AsTable();
    JsonList* AsList();

    friend bool operator==(const JsonValue& a, const JsonValue& b);

private:
    std::variant<std::monostate, bool, int32_t, int64_t, float, double, std::string, JsonBox<JsonTable>, JsonBox<JsonList>> m_Value;
};

// A JSON object: keys are unique, Set on a key already there replaces its value in place.
class JsonTable
{
public:
    using Entry = std::pair<std::string, JsonValue>;

    void Set(std::string key, JsonValue value);
    void Reserve(size_t count) { m_Entries.reserve(count); }
    // The value under the key, or null when the key is absent.
    const JsonValue* Find(std::string_view key) const;
    size_t Size() const { return m_Entries.size(); }
    bool Empty() const { return m_Entries.empty(); }
    // In the order the keys were first set.
    const std::vector<Entry>& Entries() const { return m_Entries; }

    friend bool operator==(const JsonTable& a, const JsonTable& b);

private:
    size_t FindIndex(std::string_view key, size_t hash) const;
    void Rehash(size_t slotCount);

    std::vector<Entry> m_Entries;
    // Open-addressed index into m_Entries (entry + 1, 0 free), built once the table outgrows a
    // short linear scan, so a large object read from text is not quadratic in its keys.
    std::vector<uint32_t> m_Slots;
};

namespace JsonCodec
{
// Nesting levels of objects and arrays either side accepts; deeper text fails as malformed
// text does, a deeper value is not written.
inline constexpr int kMaxDepth = 256;

// Reads one value from the text; characters after it are ignored. Malformed text gives the null
// value (or, for a top-level number or string whose own parse failed, its zero or empty text).
JsonValue DecodeText(std::string_view text);
// The same, and success tells whether the read succeeded.
JsonValue DecodeTextChecked(std::string_view text, bool& success);
// The bytes as US-ASCII text (a byte above 127 becomes '?'), read as DecodeText reads.
JsonValue DecodeAscii(const uint8_t* bytes, size_t size);
JsonValue DecodeAscii(const std::vector<uint8_t>& bytes);

// The value as JSON text; empty when it cannot be written (a number that is not finite, nesting
// deeper than kMaxDepth). No partial text is returned.
std::optional<std::string> EncodeValue(const JsonValue& value);
} // namespace JsonCodec
} // namespace Game
