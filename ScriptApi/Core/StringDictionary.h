// Dictionary<string, string> as the script API hands it out (request and response headers,
// notification data): keys compared ordinally, or ordinally without regard to ASCII letter case;
// enumeration in insertion order. Main thread.
#pragma once

#include "Platform/ScriptRuntime/ScriptRuntime.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace OrvexEngine
{
struct StringDictionary : ScriptObject
{
    std::vector<std::pair<ScriptRef<ScriptString>, ScriptRef<ScriptString>>> m_Entries;
    bool m_IgnoreCase;

    static ScriptRef<StringDictionary> New(bool ignoreCase = false);

    int32_t get_Count() const { return int32_t(m_Entries.size()); }
    // Null when the key is absent (a null key raises ArgumentNullException).
    ScriptString* Find(const ScriptString* key) const;
    ScriptString* Find(const char* key) const;
    bool ContainsKey(const ScriptString* key) const { return IndexOf(key) >= 0; }
    // Adds or replaces (the entry keeps its place).
    void set_Item(ScriptString* key, ScriptString* value);
    // Raises ArgumentException when the key is present already.
    void Add(ScriptString* key, ScriptString* value);
    ScriptString* KeyAt(size_t index) const { return m_Entries[index].first.Get(); }
    ScriptString* ValueAt(size_t index) const { return m_Entries[index].second.Get(); }

    ptrdiff_t IndexOf(const ScriptString* key) const;
};

// Ordinal comparison of two texts, optionally without regard to ASCII letter case.
bool ScriptStringsEqual(const ScriptString* a, const ScriptString* b, bool ignoreCase);
// The text in upper case by the invariant rules over ASCII: a-z only.
ScriptRef<ScriptString> ScriptStringToUpperInvariant(const ScriptString* text);

void RegisterStringDictionaryClass(ScriptImage* engineImage);
} // namespace OrvexEngine
