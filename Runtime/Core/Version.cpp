/*
 * Parses a version text into five numbers and compares versions field by field. The parse helpers
 * share one cursor and move it past what they accept. At the end of the text they succeed with a
 * default, so a short text such as 5.6 still runs through each step. The constructor stops at the
 * first helper that fails.
 */
#include "Runtime/Core/Version.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"

#include <climits>

namespace version_detail
{
void ReportError(const char* expectation, char got)
{
    const core::string message = FormatString("Invalid version provided - %s or end of string expected, got %c", expectation, got);
    LogMessage(message.c_str(), 0, "", __LINE__, kLogModeError);
}

// Digits accumulate as value * 10 + digit; a value beyond the 32-bit range stays at the
// largest one instead of wrapping to a negative version.
bool ParseNumber(const char*& p, int32_t& field)
{
    if (*p == '\0')
    {
        field = 0;
        return true;
    }
    if (*p < '0' || *p > '9')
    {
        ReportError("number digit(0 - 9)", *p);
        return false;
    }
    int64_t value = 0;
    while (*p >= '0' && *p <= '9')
    {
        value = value * 10 + (*p - '0');
        // Clamping at each digit keeps the next value * 10 + digit well inside 64 bits, however
        // long the number is.
        if (value > INT32_MAX)
            value = INT32_MAX;
        ++p;
    }
    field = static_cast<int32_t>(value);
    return true;
}

bool ParseSeparator(const char*& p)
{
    if (*p == '\0')
        return true;
    if (*p == '.')
    {
        ++p;
        return true;
    }
    ReportError("separator (.)", *p);
    return false;
}

// Only kLetterContinue lets the constructor go on to the release number; of the other two, only
// kLetterError has logged a message.
enum LetterResult
{
    kLetterError,
    kLetterContinue,
    kLetterStop
};

LetterResult ParseLetter(const char*& p, int32_t& field)
{
    if (*p == '\0')
    {
        field = kVersionFinal;
        return kLetterContinue;
    }
    // Folds A to Z only for the comparison; the error message shows the character as it was
    // written.
    const char c = (*p >= 'A' && *p <= 'Z') ? static_cast<char>(*p - 'A' + 'a') : *p;
    switch (c)
    {
        case 'a': field = kVersionAlpha; break;
        case 'b': field = kVersionBeta; break;
        case 'f': field = kVersionFinal; break;
        case 'p': field = kVersionPatch; break;
        case 'x': field = kVersionExperimental; ++p; return kLetterStop;
        default: ReportError("release type(a|b|f|p|x)", *p); return kLetterError;
    }
    ++p;
    return kLetterContinue;
}
}

Version::Version(const char* text)
{
    using namespace version_detail;
    const char* p = text != nullptr ? text : "";
    if (!ParseNumber(p, major))
        return;
    if (!ParseSeparator(p) || !ParseNumber(p, minor))
        return;
    if (!ParseSeparator(p) || !ParseNumber(p, revision))
        return;
    if (ParseLetter(p, releaseType) != kLetterContinue)
        return;
    // The result can be dropped because nothing is parsed afterwards; on a bad character the error
    // is logged and releaseNumber stays 0.
    ParseNumber(p, releaseNumber);
}

bool Version::operator<(const Version& other) const
{
    const int32_t a[5] = { major, minor, revision, releaseType, releaseNumber };
    const int32_t b[5] = { other.major, other.minor, other.revision, other.releaseType, other.releaseNumber };
    // The first differing field decides, so 5.0.1a1 comes after 5.0.0p1: the revision is compared
    // before the release type.
    for (int i = 0; i < 5; ++i)
        if (a[i] != b[i])
            return a[i] < b[i];
    return false;
}

bool Version::operator==(const Version& other) const
{
    return major == other.major && minor == other.minor && revision == other.revision && releaseType == other.releaseType &&
           releaseNumber == other.releaseNumber;
}

const Version& GetOrvexVersion()
{
    static const Version s_Version(ORVEX_VERSION_TEXT);
    return s_Version;
}
