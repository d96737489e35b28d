// HeaderHelper: the web request module's header collection (request headers, and the response
// headers of every response record): names compare without regard to ASCII letter case and
// keep the spelling first inserted; a repeated name without replace joins its values with ",".
// Validates what callers may set, parses the shell's response-header block and writes the
// collection back as text. Not synchronised: one thread at a time.
#pragma once

#include "Runtime/Core/CoreString.h"

#include <cstdint>
#include <map>

struct HeaderNameLess
{
    // Bytes as unsigned values after folding "A"-"Z" to "a"-"z"; a prefix sorts first.
    bool operator()(const core::string& a, const core::string& b) const;
};

class HeaderHelper
{
public:
    typedef std::map<core::string, core::string, HeaderNameLess> Map;

    // Validated: 0 when stored; 32 (bad name), 33 (bad value) or 34 (a name the system sets)
    // when refused, with nothing stored.
    int32_t SetHeader(const core::string& name, const core::string& value, bool replace = true);
    // Stores without any check: the module's own headers and parsed response headers.
    void SetHeaderUnchecked(const core::string& name, const core::string& value, bool replace);
    // Removes the name (any letter case); false when it was not there.
    bool RemoveHeader(const core::string& name);
    // The value of the name (any letter case), or null.
    const core::string* FindHeader(const core::string& name) const;
    // Adds the headers of a NUL-terminated block of lines ("Name: value", separated by
    // carriage returns and/or line feeds); lines without a colon are skipped.
    void ParseHeaders(const char* text);
    // "name: value\r\n" for every entry, in the map's order.
    core::string FormatHeaders() const;

    void Clear() { m_Headers.clear(); }
    size_t Size() const { return m_Headers.size(); }
    const Map& Headers() const { return m_Headers; }

    static bool IsValidName(const char* name, size_t length);
    static bool IsValidValue(const char* value, size_t length);

private:
    Map m_Headers;
};
