/*
 * Turns locale settings into a language number in three steps: SystemLanguageFromEnvironment picks
 * the first non-empty value, NormalizeLocaleName rewrites it into a stack buffer, and
 * LanguageNumberFromName looks the result up. GetSystemLanguage feeds in the real environment and
 * keeps the answer. Null or empty input passes through the steps as an empty name and ends as the
 * unknown number.
 */
#include "Runtime/Core/SystemLanguage.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace systemlanguage_detail
{
struct LanguageCode
{
    const char* code;
    int32_t number;
};

// Codes must be two letters, as the lookup compares just two characters. Several numbers have two
// codes, such as "he" and "iw" for 17.
const LanguageCode kCodes[] = {
    { "af", 0 }, { "ar", 1 }, { "eu", 2 }, { "be", 3 }, { "bg", 4 }, { "ca", 5 }, { "zh", 6 },
    { "cs", 7 }, { "da", 8 }, { "nl", 9 }, { "en", 10 }, { "et", 11 }, { "fo", 12 }, { "fi", 13 },
    { "fr", 14 }, { "de", 15 }, { "el", 16 }, { "he", 17 }, { "iw", 17 }, { "hu", 18 }, { "is", 19 },
    { "id", 20 }, { "in", 20 }, { "it", 21 }, { "ja", 22 }, { "ko", 23 }, { "lv", 24 }, { "lt", 25 },
    { "no", 26 }, { "nb", 26 }, { "pl", 27 }, { "pt", 28 }, { "ro", 29 }, { "ru", 30 }, { "hr", 31 },
    { "sr", 31 }, { "sk", 32 }, { "sl", 33 }, { "es", 34 }, { "sv", 35 }, { "th", 36 }, { "tr", 37 },
    { "uk", 38 }, { "vi", 39 },
};

bool HasPrefix(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}
}

const char* NormalizeLocaleName(const char* locale, char* buffer, unsigned bufferSize)
{
    if (bufferSize == 0)
        return buffer;
    buffer[0] = '\0';
    if (locale == nullptr)
        return buffer;
    unsigned length = 0;
    // The length test leaves room for the terminator, so long names are cut. "pt_BR:en_US" stops
    // at ':' and becomes "pt-BR".
    for (const char* p = locale; *p != '\0' && *p != ':' && *p != '.' && *p != '@' && length + 1 < bufferSize; ++p)
        buffer[length++] = *p == '_' ? '-' : *p;
    buffer[length] = '\0';
    // The platform names Chinese by region; the rule reads the script of mainland forms.
    if (std::strcmp(buffer, "zh-CN") == 0 || std::strcmp(buffer, "zh-SG") == 0)
    {
        std::strncpy(buffer, "zh-Hans", bufferSize - 1);
        // strncpy writes no terminator when the name fills the space it was given.
        buffer[bufferSize - 1] = '\0';
    }
    return buffer;
}

int32_t LanguageNumberFromName(const char* name)
{
    using namespace systemlanguage_detail;
    if (name == nullptr || name[0] == '\0')
        return kSystemLanguageUnknown;
    // The script and region forms must be tested before the table, where any name starting with
    // "zh" would give 6.
    if (HasPrefix(name, "zh-Hans"))
        return 40;
    if (HasPrefix(name, "zh-Hant") || HasPrefix(name, "zh-HK") || HasPrefix(name, "zh-TW"))
        return 41;
    for (const LanguageCode& code : kCodes)
        if (name[0] == code.code[0] && name[1] == code.code[1])
            return code.number;
    return kSystemLanguageUnknown;
}

int32_t SystemLanguageFromEnvironment(const char* language, const char* lcAll, const char* lang)
{
    const char* chosen = nullptr;
    for (const char* value : { language, lcAll, lang })
    {
        if (value != nullptr && value[0] != '\0')
        {
            chosen = value;
            break;
        }
    }
    char buffer[64];
    return LanguageNumberFromName(NormalizeLocaleName(chosen, buffer, sizeof(buffer)));
}

int32_t GetSystemLanguage()
{
    // A function-local static is initialised once, even with concurrent first calls; later changes
    // to the environment have no effect.
    static const int32_t s_Language = SystemLanguageFromEnvironment(std::getenv("LANGUAGE"), std::getenv("LC_ALL"), std::getenv("LANG"));
    return s_Language;
}
