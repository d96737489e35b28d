/*
 * A string-to-string dictionary kept as a vector of pairs in insertion order, with the text
 * comparison and upper-casing it relies on. Lookups, additions and replacements all go through
 * IndexOf, a linear search that also rejects null keys, so cost grows with the number of entries.
 */
#include "ScriptApi/Core/StringDictionary.h"

#include "ScriptApi/Core/ScriptBinding.h"

#include <cstring>

namespace OrvexEngine
{
namespace stringdictionary_detail
{
// Changes a-z only; 'é' and other letters outside ASCII stay as they are, so they still differ by
// case in a comparison that ignores case.
char16_t FoldAscii(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c;
}
} // namespace stringdictionary_detail

bool ScriptStringsEqual(const ScriptString* a, const ScriptString* b, bool ignoreCase)
{
    // The same object, or null on both sides, is equal at once; null never equals a text, not even
    // an empty one.
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr || a->m_Length != b->m_Length)
        return false;
    const char16_t* x = a->Chars();
    const char16_t* y = b->Chars();
    for (int32_t i = 0; i < a->m_Length; ++i)
        if (x[i] != y[i] && (!ignoreCase || stringdictionary_detail::FoldAscii(x[i]) != stringdictionary_detail::FoldAscii(y[i])))
            return false;
    return true;
}

ScriptRef<ScriptString> ScriptStringToUpperInvariant(const ScriptString* text)
{
    if (text == nullptr)
        ScriptRaiseNullReference();
    std::u16string chars(text->Chars(), size_t(text->m_Length));
    for (char16_t& c : chars)
        c = stringdictionary_detail::FoldAscii(c);
    return ScriptStringNewUtf16(chars.data(), chars.size());
}

ScriptRef<StringDictionary> StringDictionary::New(bool ignoreCase)
{
    ScriptRef<StringDictionary> dictionary = NewScriptObject<StringDictionary>();
    // Belongs before the first entry: switching it later could make two stored keys equal, and
    // IndexOf would find just the first.
    dictionary->m_IgnoreCase = ignoreCase;
    return dictionary;
}

ptrdiff_t StringDictionary::IndexOf(const ScriptString* key) const
{
    if (key == nullptr)
        ScriptRaise(ScriptArgumentNullException("key"));
    for (size_t i = 0; i < m_Entries.size(); ++i)
        if (ScriptStringsEqual(m_Entries[i].first.Get(), key, m_IgnoreCase))
            return ptrdiff_t(i);
    return -1;
}

// Returns a borrowed pointer that the entry keeps alive. Null can also mean a stored null value;
// ContainsKey tells the two apart.
ScriptString* StringDictionary::Find(const ScriptString* key) const
{
    const ptrdiff_t i = IndexOf(key);
    return i >= 0 ? m_Entries[size_t(i)].second.Get() : nullptr;
}

ScriptString* StringDictionary::Find(const char* key) const
{
    ScriptRef<ScriptString> text = ScriptStringNew(key);
    return Find(text.Get());
}

void StringDictionary::set_Item(ScriptString* key, ScriptString* value)
{
    const ptrdiff_t i = IndexOf(key);
    // Only the value changes. When case is ignored, setting "ACCEPT" over "accept" keeps the key's
    // first spelling.
    if (i >= 0)
        m_Entries[size_t(i)].second = ScriptRef<ScriptString>(value);
    else
        m_Entries.emplace_back(ScriptRef<ScriptString>(key), ScriptRef<ScriptString>(value));
}

void StringDictionary::Add(ScriptString* key, ScriptString* value)
{
    if (IndexOf(key) >= 0)
        RaiseScriptException(ScriptGetCorlibClasses().argumentException, "An item with the same key has already been added.");
    m_Entries.emplace_back(ScriptRef<ScriptString>(key), ScriptRef<ScriptString>(value));
}

// Binds the native struct to the runtime's closed Dictionary<string, string> class, so objects
// made here carry that managed type.
void RegisterStringDictionaryClass(ScriptImage*)
{
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* klass = ScriptClassInflate(c.dictionary, { c.string, c.string });
    ScriptBindNativeClass<StringDictionary>(klass);
    ScriptClassSlot<StringDictionary>::klass = klass;
}
} // namespace OrvexEngine
