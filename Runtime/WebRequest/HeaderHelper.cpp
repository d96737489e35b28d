/*
 * Keeps headers in a map whose comparator folds ASCII letter case, so that lookup, replacement,
 * joining and removal agree on which names are the same. Headers set by callers pass the name,
 * value and reserved-name checks before they reach the shared store. Parsed response lines go to
 * that store directly, so a received header is kept even if a caller could not have set it.
 * Formatting walks the same map, which makes the output order depend on the names and not on the
 * order of insertion.
 */
#include "Runtime/WebRequest/HeaderHelper.h"

#include "Platform/Foundation/URLConnection.h"
#include "Runtime/WebRequest/WebRequestError.h"

#include <cstring>

namespace headerhelper_detail
{
// Folds by byte value and not through the C locale, so the map's order cannot change while entries
// are in it.
unsigned char Fold(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// Only the text is folded, so the prefix must be given in lower case; "Sec-" as a prefix would
// match nothing.
bool StartsWithIgnoringCase(const core::string& text, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    if (text.size() < length)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (Fold(static_cast<unsigned char>(text[i])) != static_cast<unsigned char>(prefix[i]))
            return false;
    return true;
}

// Headers the transport or the system sets; compared exactly, letter case included.
const char* const kForbiddenNames[] = {
    "Accept-Charset", "Access-Control-Request-Headers", "Access-Control-Request-Method", "Connection", "Content-Length", "Date",
    "DNT", "Expect", "Host", "Keep-Alive", "Origin", "Referer", "TE", "Trailer", "Transfer-Encoding", "Upgrade", "Via",
    "X-Orvex-Version",
};
// Adding or removing a name means changing this count too.
static_assert(sizeof(kForbiddenNames) / sizeof(kForbiddenNames[0]) == 18, "the forbidden names");

} // namespace headerhelper_detail

using namespace headerhelper_detail;

// The map treats two names as one key when neither sorts before the other, so this must stay a
// strict ordering. The length decides only when the common part is equal: "ab" sorts before "ABC",
// and "AB" and "ab" are the same key.
bool HeaderNameLess::operator()(const core::string& a, const core::string& b) const
{
    const size_t common = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < common; ++i)
    {
        const unsigned char x = Fold(static_cast<unsigned char>(a[i]));
        const unsigned char y = Fold(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

bool HeaderHelper::IsValidName(const char* name, size_t length)
{
    // The connection refuses what this refuses, by the same rule.
    return foundation::IsHTTPToken(name, length);
}

bool HeaderHelper::IsValidValue(const char* value, size_t length)
{
    bool quoted = false;
    for (size_t i = 0; i < length; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(value[i]);
        if (c == '"')
        {
            quoted = !quoted;
            continue;
        }
        if (c == '\\')
        {
            if (!quoted)
                return false;
            // If the backslash is the last byte, this steps past the end with the quote still
            // open, and the final return refuses the value.
            ++i; // the escaped byte is taken as it is
            continue;
        }
        if (c == '\r')
        {
            // Only a folded line: CR LF and then a space or a tab.
            if (i + 2 >= length || value[i + 1] != '\n' || (value[i + 2] != ' ' && value[i + 2] != '\t'))
                return false;
            // With the loop's own increment this passes all three bytes. In "a\r\n b" the CR is at
            // 1, i becomes 3 and the next byte looked at is the "b" at 4.
            i += 2;
            continue;
        }
        if (!quoted && (c == '(' || c == ')'))
            return false;
        // A tab is below 0x20, so it passes only as part of a fold or after a backslash in quotes.
        // A line feed without its CR is stopped here too.
        if (c < 0x20 || c == 0x7F || c >= 0x80)
            return false;
    }
    return !quoted;
}

int32_t HeaderHelper::SetHeader(const core::string& name, const core::string& value, bool replace)
{
    if (!IsValidName(name.c_str(), name.size()))
        return kWebErrorHeaderNameContainsInvalidCharacters;
    if (!IsValidValue(value.c_str(), value.size()))
        return kWebErrorHeaderValueContainsInvalidCharacters;
    // The hyphen belongs to the prefix: "Proxy-Authorization" is refused, "proxyish" is not.
    if (StartsWithIgnoringCase(name, "sec-") || StartsWithIgnoringCase(name, "proxy-"))
        return kWebErrorCannotOverrideSystemHeaders;
    for (const char* forbidden : kForbiddenNames)
        if (name == forbidden)
            return kWebErrorCannotOverrideSystemHeaders;
    SetHeaderUnchecked(name, value, replace);
    return kWebErrorOK;
}

void HeaderHelper::SetHeaderUnchecked(const core::string& name, const core::string& value, bool replace)
{
    const Map::iterator found = m_Headers.find(name);
    if (found == m_Headers.end())
        m_Headers.emplace(name, value);
    else if (replace)
        found->second = value;
    else
    {
        // Joined without a space: "v1" and "v2" give "v1,v2". An empty stored value still gets the
        // comma and becomes ",v2".
        found->second += ',';
        found->second += value;
    }
}

bool HeaderHelper::RemoveHeader(const core::string& name)
{
    return m_Headers.erase(name) != 0;
}

const core::string* HeaderHelper::FindHeader(const core::string& name) const
{
    // The pointer leads into the map: it ends with the entry, and a later set of the same name
    // changes the text behind it.
    const Map::const_iterator found = m_Headers.find(name);
    return found != m_Headers.end() ? &found->second : nullptr;
}

void HeaderHelper::ParseHeaders(const char* text)
{
    if (text == nullptr)
        return;
    const size_t length = std::strlen(text);
    auto isBreak = [](char c) { return c == '\r' || c == '\n'; };
    auto isSpace = [](char c) { return c == ' ' || c == '\t'; };
    size_t position = 0;
    while (position < length)
    {
        // Skips a whole run of breaks, so CR LF counts as one separator and blank lines vanish.
        while (position < length && isBreak(text[position]))
            ++position;
        const size_t lineStart = position;
        size_t colon = lineStart;
        while (colon < length && text[colon] != ':' && !isBreak(text[colon]))
            ++colon;
        if (colon >= length)
            return; // no colon before the end
        if (text[colon] != ':')
        {
            position = colon; // a line without a colon is skipped
            continue;
        }
        size_t lineEnd = colon + 1;
        while (lineEnd < length && !isBreak(text[lineEnd]))
            ++lineEnd;
        size_t valueStart = colon + 1;
        while (valueStart < lineEnd && isSpace(text[valueStart]))
            ++valueStart;
        const core::string name(text + lineStart, colon - lineStart);
        // An empty value replaces what was stored, while any other value joins it. "A: 1", "A:",
        // "A: 2" therefore goes from "1" to "" and ends as ",2".
        if (valueStart >= lineEnd)
            SetHeaderUnchecked(name, core::string(), true);
        else
            SetHeaderUnchecked(name, core::string(text + valueStart, lineEnd - valueStart), false);
        position = lineEnd;
    }
}

core::string HeaderHelper::FormatHeaders() const
{
    core::string text;
    for (const auto& [name, value] : m_Headers)
    {
        text += name;
        text += ": ";
        text += value;
        text += "\r\n";
    }
    // Every entry ends with CR LF, but no blank line closes the block; an empty collection gives
    // an empty text.
    return text;
}
