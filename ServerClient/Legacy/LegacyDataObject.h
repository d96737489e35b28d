// The older client's dictionary of named values: extension requests carry their parameters in
// one, extension answers and object messages arrive as one. Keys are texts (every write turns
// its key into text; reads look up the key unchanged); values are any of the kinds below, null
// included. Put only adds; the typed getters are strict and never convert. No lock: one thread
// fills an object, then hands it over.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

class LegacyDataObject;
struct LegacyValue;

using LegacyDataObjectPtr = std::shared_ptr<LegacyDataObject>;
// A list (positional) and a key/value table, as callers hand them to PutList and PutTable.
using LegacyList = std::vector<LegacyValue>;
using LegacyListPtr = std::shared_ptr<LegacyList>;
// A key as a caller gives it: an integer or a text.
using LegacyKey = std::variant<int32_t, std::string>;
using LegacyTable = std::vector<std::pair<LegacyKey, LegacyValue>>;
using LegacyTablePtr = std::shared_ptr<LegacyTable>;

struct LegacyValue
{
    using Storage = std::variant<std::monostate, bool, int32_t, float, double, std::string, LegacyDataObjectPtr,
                                 LegacyListPtr, LegacyTablePtr>;
    Storage value;

    LegacyValue() = default;
    LegacyValue(std::nullptr_t) {}
    LegacyValue(bool v) : value(v) {}
    LegacyValue(int32_t v) : value(v) {}
    LegacyValue(float v) : value(v) {}
    LegacyValue(double v) : value(v) {}
    LegacyValue(std::string v) : value(std::move(v)) {}
    LegacyValue(const char* v) : value(std::string(v)) {}
    LegacyValue(LegacyDataObjectPtr v) : value(std::move(v)) {}
    LegacyValue(LegacyListPtr v) : value(std::move(v)) {}
    LegacyValue(LegacyTablePtr v) : value(std::move(v)) {}

    bool IsNull() const;
    template <class T> bool Is() const { return std::holds_alternative<T>(value); }
    template <class T> const T& As() const { return std::get<T>(value); }
    bool operator==(const LegacyValue& other) const { return value == other.value; }
};

// Text form of a key: a text stays itself, an integer becomes its decimal digits.
std::string LegacyKeyText(const LegacyKey& key);

class LegacyDataObject
{
public:
    using Table = std::unordered_map<std::string, LegacyValue>;

    LegacyDataObject() = default;

    // Raises duplicate-key when the key's text is present (the old value stays).
    void Put(const LegacyKey& key, LegacyValue value);
    // Adds a nested object under key filled from the list (keys 0, 1, 2...) or the table.
    void PutList(const LegacyKey& key, const LegacyList& list);
    void PutTable(const LegacyKey& key, const LegacyTable& table);

    // Reads look the key up unchanged: an integer key never matches (keys are texts).
    LegacyValue Get(const LegacyKey& key) const;
    // Null when absent or null; invalid-cast for any other kind than text.
    const std::string* GetString(const LegacyKey& key) const;
    // The stored 64-bit float; null-value when absent or null, invalid-cast for any other kind.
    double GetNumber(const LegacyKey& key) const;
    // Null when absent or null; invalid-cast for any other kind.
    LegacyDataObjectPtr GetObject(const LegacyKey& key) const;
    int32_t GetCount() const { return int32_t(m_Entries.size()); }
    // The live table: entries added later appear in it. Enumerate its keys.
    const Table& GetKeys() const { return m_Entries; }

private:
    static void FillFromList(LegacyDataObject& target, const LegacyList& list);
    static void FillFromTable(LegacyDataObject& target, const LegacyTable& table);
    const LegacyValue* Find(const LegacyKey& key) const;

    Table m_Entries;
};
