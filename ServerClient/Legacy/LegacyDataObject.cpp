/*
 * Stores values under text keys and turns nested lists and tables into nested objects. PutList and
 * PutTable add an empty object through Put and then fill it, calling each other for nested
 * elements until plain values remain. Reads go through Find, and the typed getters add their own
 * handling of absent, null and wrongly typed values.
 */
#include "ServerClient/Legacy/LegacyDataObject.h"

#include "ServerClient/Legacy/LegacyErrors.h"

bool LegacyValue::IsNull() const
{
    return std::holds_alternative<std::monostate>(value);
}

std::string LegacyKeyText(const LegacyKey& key)
{
    if (const int32_t* number = std::get_if<int32_t>(&key))
        return std::to_string(*number);
    return std::get<std::string>(key);
}

void LegacyDataObject::Put(const LegacyKey& key, LegacyValue value)
{
    std::string text = LegacyKeyText(key);
    // Nothing is inserted when the key exists. Keys are compared as text, so 1 and the text 1
    // collide. The message uses the stored key because the local text has been passed on by move.
    auto [it, added] = m_Entries.try_emplace(std::move(text), std::move(value));
    if (!added)
        throw LegacyError(LegacyErrorKind::DuplicateKey, "An item with the same key has already been added: " + it->first);
}

void LegacyDataObject::PutList(const LegacyKey& key, const LegacyList& list)
{
    auto nested = std::make_shared<LegacyDataObject>();
    Put(key, nested); // a present key fails here, before anything is filled
    // The entry shares this pointer, so what is filled in now appears under the key. If filling a
    // table fails halfway, the partly filled object stays there.
    FillFromList(*nested, list);
}

void LegacyDataObject::PutTable(const LegacyKey& key, const LegacyTable& table)
{
    auto nested = std::make_shared<LegacyDataObject>();
    Put(key, nested);
    FillFromTable(*nested, table);
}

void LegacyDataObject::FillFromList(LegacyDataObject& target, const LegacyList& list)
{
    int32_t index = 0;
    for (const LegacyValue& element : list)
    {
        // Only a list or table that is present is converted. An empty pointer is stored as it is
        // and keeps its kind, so IsNull is false for it.
        if (element.Is<LegacyListPtr>() && element.As<LegacyListPtr>())
            target.PutList(index, *element.As<LegacyListPtr>());
        else if (element.Is<LegacyTablePtr>() && element.As<LegacyTablePtr>())
            target.PutTable(index, *element.As<LegacyTablePtr>());
        else
            target.Put(index, element);
        // Null elements count too: a, null, b is stored under 0, 1 and 2.
        ++index;
    }
}

void LegacyDataObject::FillFromTable(LegacyDataObject& target, const LegacyTable& table)
{
    for (const auto& [key, element] : table)
    {
        if (element.Is<LegacyListPtr>() && element.As<LegacyListPtr>())
            target.PutList(key, *element.As<LegacyListPtr>());
        else if (element.Is<LegacyTablePtr>() && element.As<LegacyTablePtr>())
            target.PutTable(key, *element.As<LegacyTablePtr>());
        else
            target.Put(key, element);
    }
}

const LegacyValue* LegacyDataObject::Find(const LegacyKey& key) const
{
    const std::string* text = std::get_if<std::string>(&key);
    if (!text)
        return nullptr; // keys are stored as texts; an integer read matches nothing
    // The result points into the map. Adding entries later does not move existing ones, so it
    // stays valid while the object lives.
    auto it = m_Entries.find(*text);
    return it == m_Entries.end() ? nullptr : &it->second;
}

LegacyValue LegacyDataObject::Get(const LegacyKey& key) const
{
    const LegacyValue* found = Find(key);
    // Returns a copy. An absent key and a stored null look the same to the caller.
    return found ? *found : LegacyValue();
}

const std::string* LegacyDataObject::GetString(const LegacyKey& key) const
{
    const LegacyValue* found = Find(key);
    if (!found || found->IsNull())
        return nullptr;
    if (!found->Is<std::string>())
        throw LegacyError(LegacyErrorKind::InvalidCast, "Value is not a text: " + LegacyKeyText(key));
    // Points at the stored text, not a copy, so it must not be used after this object is gone.
    return &found->As<std::string>();
}

double LegacyDataObject::GetNumber(const LegacyKey& key) const
{
    const LegacyValue* found = Find(key);
    if (!found || found->IsNull())
        throw LegacyError(LegacyErrorKind::NullValue, "No number under key: " + LegacyKeyText(key));
    // An int32 of 5 raises the cast error and is not returned as 5.0.
    if (!found->Is<double>())
        throw LegacyError(LegacyErrorKind::InvalidCast, "Value is not a 64-bit number: " + LegacyKeyText(key));
    return found->As<double>();
}

LegacyDataObjectPtr LegacyDataObject::GetObject(const LegacyKey& key) const
{
    const LegacyValue* found = Find(key);
    if (!found || found->IsNull())
        return nullptr;
    if (!found->Is<LegacyDataObjectPtr>())
        throw LegacyError(LegacyErrorKind::InvalidCast, "Value is not an object: " + LegacyKeyText(key));
    // The caller shares the nested object, so changes made through this pointer show up here too.
    return found->As<LegacyDataObjectPtr>();
}
