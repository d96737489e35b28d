/*
 * Answers questions about the device by asking the system or the environment and keeping the
 * answer in namespace-level variables. Text results are heap copies that stay in place, so a
 * returned pointer keeps its value across calls. The model text leads to a generation code, and
 * that code leads to the screen density and the tablet test. Those three kept values must
 * therefore agree, and ResetDeviceModelForTests drops them together.
 */
#include "Classes/Orvex/DeviceInfo.h"

#include "Runtime/Threads/JobQueue.h"

#include <openssl/hmac.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/utsname.h>
#include <unistd.h>

namespace deviceinfo_detail
{
// In these text copies null means not asked yet or not obtainable, so a query that failed is tried
// again on the next call.
char* s_AdvertisingIdentifier = nullptr;
char* s_VendorIdentifier = nullptr;
char* s_UniqueIdentifier = nullptr;
char* s_Name = nullptr;
char* s_SystemName = nullptr;
char* s_SystemVersion = nullptr;
char* s_Model = nullptr;
char* s_Language = nullptr;
// Zero is both the empty mark and the table's answer for an unknown model, so such a model is
// looked up again on every call.
int s_Generation = 0;
// Negative marks an empty slot because 0 is a real answer, the density of an unknown generation.
float s_Dpi = -1.0f;
int s_ProcessorCount = -1;
// Read only while s_Model is null; a later change shows once the kept model has been reset.
std::string s_ModelOverride;

// The copy comes from strdup, so it has to be released with free, as ResetDeviceModelForTests
// does.
char* Duplicate(const std::string& text)
{
    return strdup(text.c_str());
}

bool StartsWith(const char* text, const char* prefix)
{
    // A text shorter than the prefix fails at its terminator, so the comparison never reads past
    // its end.
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The number after a prefix, as atoi reads it.
int NumberAfter(const char* model, const char* prefix)
{
    // The caller must have matched the prefix first, or the offset could pass the end of the text.
    // "iPad4,5" after "iPad4," gives 5, and a missing number gives 0.
    return std::atoi(model + std::strlen(prefix));
}

// The identifier for this vendor on this machine: a keyed hash of the machine's identity, so
// that the machine id itself is never handed out.
std::string VendorUuid()
{
    std::string machine;
    if (FILE* file = std::fopen("/etc/machine-id", "r"))
    {
        // fgets keeps the newline, so it is part of the hashed text; trimming it would change the
        // resulting identifier.
        char line[128] = {};
        if (std::fgets(line, sizeof line, file))
            machine = line;
        std::fclose(file);
    }
    // Without a machine id the host name is hashed instead, and the identifier then changes when
    // the host is renamed.
    if (machine.empty())
    {
        char host[256] = {};
        // The array is zeroed and its last byte held back, so the name stays terminated even when
        // it is cut.
        gethostname(host, sizeof host - 1);
        machine = host;
    }
    static const char kKey[] = "orvex identifier for vendor";
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The key length leaves out the terminator. SHA-256 yields 32 bytes, of which the text below
    // uses the first 16.
    HMAC(EVP_sha256(), kKey, sizeof kKey - 1, reinterpret_cast<const unsigned char*>(machine.data()), machine.size(), digest, &length);
    // The high half of the byte becomes 4 and the low half stays: 0xB7 turns into 0x47.
    digest[6] = static_cast<unsigned char>((digest[6] & 0x0F) | 0x40); // a version-4 shaped UUID
    // The top two bits become binary 10, so this group starts with 8, 9, A or B: 0xE5 turns into
    // 0xA5.
    digest[8] = static_cast<unsigned char>((digest[8] & 0x3F) | 0x80);
    // Thirty-two hex digits, four hyphens and the terminator make 37.
    char text[37];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", digest[0], digest[1], digest[2],
                  digest[3], digest[4], digest[5], digest[6], digest[7], digest[8], digest[9], digest[10], digest[11], digest[12], digest[13],
                  digest[14], digest[15]);
    return text;
}

// "en_US.UTF-8" → "en-US"; "C" and "POSIX" name no language.
std::string LanguageFromLocale(const char* locale)
{
    std::string text = locale;
    // The cut comes before the comparison below, so "C.UTF-8" also counts as naming no language.
    // With no separator the whole text is kept.
    const size_t cut = text.find_first_of(".@:");
    text = text.substr(0, cut);
    if (text.empty() || text == "C" || text == "POSIX")
        return "";
    for (char& c : text)
        if (c == '_')
            c = '-';
    return text;
}
} // namespace deviceinfo_detail

const char* DeviceAdvertisingIdentifier()
{
    // This platform has no advertising identifier manager: the kept copy stays null.
    return deviceinfo_detail::s_AdvertisingIdentifier;
}

bool DeviceIsAdvertisingTrackingEnabled()
{
    return false;
}

const char* DeviceVendorIdentifier()
{
    using namespace deviceinfo_detail;
    if (s_VendorIdentifier == nullptr)
        s_VendorIdentifier = Duplicate(VendorUuid());
    return s_VendorIdentifier;
}

const char* DeviceUniqueIdentifier()
{
    using namespace deviceinfo_detail;
    // A separate copy of the same text: the two identifiers compare equal as strings but not as
    // pointers.
    if (s_UniqueIdentifier == nullptr)
        s_UniqueIdentifier = Duplicate(DeviceVendorIdentifier());
    return s_UniqueIdentifier;
}

const char* DeviceName()
{
    using namespace deviceinfo_detail;
    if (s_Name == nullptr)
    {
        char host[256] = {};
        if (gethostname(host, sizeof host - 1) == 0 && host[0] != '\0')
            s_Name = Duplicate(host);
    }
    return s_Name;
}

const char* DeviceSystemName()
{
    using namespace deviceinfo_detail;
    struct utsname names;
    if (s_SystemName == nullptr && uname(&names) == 0)
        s_SystemName = Duplicate(names.sysname);
    return s_SystemName;
}

const char* DeviceSystemVersion()
{
    using namespace deviceinfo_detail;
    struct utsname names;
    if (s_SystemVersion == nullptr && uname(&names) == 0)
        s_SystemVersion = Duplicate(names.release);
    return s_SystemVersion;
}

const char* DeviceModel()
{
    using namespace deviceinfo_detail;
    if (s_Model == nullptr)
    {
        struct utsname names;
        // The override wins over uname. If uname fails, an empty text is kept, which the
        // generation table maps to 0.
        if (!s_ModelOverride.empty())
            s_Model = Duplicate(s_ModelOverride);
        else
            s_Model = Duplicate(uname(&names) == 0 ? names.machine : "");
    }
    return s_Model;
}

void SetDeviceModelOverride(const char* model)
{
    // Null clears the override. A model that is already kept is not touched.
    deviceinfo_detail::s_ModelOverride = model ? model : "";
}

void ResetDeviceModelForTests()
{
    using namespace deviceinfo_detail;
    // Pointers returned by DeviceModel before this call are no longer valid after it.
    std::free(s_Model);
    s_Model = nullptr;
    s_Generation = 0;
    s_Dpi = -1.0f;
}

int DeviceProcessorCount()
{
    using namespace deviceinfo_detail;
    // The processors this process may run on (its affinity mask), the count the job pool is
    // sized from: a process given a share of the machine reports that share.
    if (s_ProcessorCount <= 0)
        s_ProcessorCount = GetAllowedProcessorCount();
    return s_ProcessorCount;
}

const char* DevicePreferredLanguage()
{
    using namespace deviceinfo_detail;
    if (s_Language != nullptr)
        return s_Language;
    // The user's ordered language list first, then the locale settings in their order of weight.
    if (const char* list = std::getenv("LANGUAGE"); list != nullptr && list[0] != '\0')
    {
        // Only the first entry counts: "de_AT:en" gives "de-AT". If that entry names no language,
        // the rest of the list is passed over.
        const std::string first = LanguageFromLocale(std::string(list).substr(0, std::string(list).find(':')).c_str());
        if (!first.empty())
            return s_Language = Duplicate(first);
    }
    // A value that names no language does not end the search: LC_ALL=C with LANG=fr_FR.UTF-8 gives
    // "fr-FR".
    for (const char* name : { "LC_ALL", "LC_MESSAGES", "LANG" })
        if (const char* value = std::getenv(name); value != nullptr && value[0] != '\0')
        {
            const std::string language = LanguageFromLocale(value);
            if (!language.empty())
                return s_Language = Duplicate(language);
        }
    return nullptr;
}

int DeviceGenerationForModel(const char* model)
{
    using namespace deviceinfo_detail;
    if (model == nullptr)
        return 0;
    struct PrefixRow
    {
        const char* prefix;
        int generation;
    };
    // An exact match, so "iPhone2,2" drops through to the general phone code 10001.
    if (std::strcmp(model, "iPhone2,1") == 0)
        return 3;
    if (StartsWith(model, "iPhone3,"))
        return 8;
    if (StartsWith(model, "iPhone4,"))
        return 11;
    if (StartsWith(model, "iPhone5,"))
        return NumberAfter(model, "iPhone5,") <= 2 ? 13 : 17;
    static const PrefixRow kPhones[] = {
        { "iPhone6,", 18 }, { "iPhone7,2", 21 }, { "iPhone7,1", 22 }, { "iPhone8,1", 25 }, { "iPhone8,2", 26 }, { "iPhone8,4", 29 },
        { "iPhone9,1", 31 }, { "iPhone9,3", 31 }, { "iPhone9,2", 32 }, { "iPhone9,4", 32 }, { "iPhone10,1", 37 }, { "iPhone10,4", 37 },
        { "iPhone10,2", 38 }, { "iPhone10,5", 38 }, { "iPhone10,3", 39 }, { "iPhone10,6", 39 },
    };
    // The first matching prefix decides. A phone found in no row goes on to the family fallback
    // near the end.
    for (const PrefixRow& row : kPhones)
        if (StartsWith(model, row.prefix))
            return row.generation;
    if (std::strcmp(model, "iPod4,1") == 0)
        return 9;
    if (StartsWith(model, "iPod5,"))
        return 14;
    if (StartsWith(model, "iPod7,"))
        return 33;
    if (StartsWith(model, "iPad2,"))
        return NumberAfter(model, "iPad2,") <= 4 ? 10 : 15;
    if (StartsWith(model, "iPad3,"))
        return NumberAfter(model, "iPad3,") <= 3 ? 12 : 16;
    if (StartsWith(model, "iPad4,"))
    {
        // Numbers up to 3 give 19, 4 to 6 give 20, and higher ones 23.
        const int n = NumberAfter(model, "iPad4,");
        return n <= 3 ? 19 : (n <= 6 ? 20 : 23);
    }
    if (StartsWith(model, "iPad5,"))
    {
        const int n = NumberAfter(model, "iPad5,");
        if (n == 1 || n == 2)
            return 28;
        if (n >= 3)
            return 24;
    }
    if (StartsWith(model, "iPad6,"))
    {
        // Only these pairs have codes of their own; "iPad6,5" matches none and ends at 10002.
        const int n = NumberAfter(model, "iPad6,");
        if (n == 7 || n == 8)
            return 27;
        if (n == 3 || n == 4)
            return 30;
        if (n == 11 || n == 12)
            return 34;
    }
    if (StartsWith(model, "iPad7,"))
    {
        const int n = NumberAfter(model, "iPad7,");
        if (n == 1 || n == 2)
            return 35;
        if (n == 3 || n == 4)
            return 36;
    }
    // The family fallbacks must stay last, because they match every model of their family and
    // would hide a more specific test placed after them.
    if (StartsWith(model, "iPhone"))
        return 10001;
    if (StartsWith(model, "iPad"))
        return 10002;
    if (StartsWith(model, "iPod"))
        return 10003;
    return 0;
}

float ScreenDpiForGeneration(int generation)
{
    // A code without a case, such as 0 for an unknown model, has density 0.
    switch (generation)
    {
        case 3: case 15:
            return 163.0f;
        case 10:
            return 132.0f;
        case 12: case 16: case 19: case 24: case 27: case 30: case 34: case 35: case 36: case 10002:
            return 264.0f;
        case 22: case 26: case 32: case 38:
            return 401.0f;
        case 39:
            return 458.0f;
        case 8: case 9: case 11: case 13: case 14: case 17: case 18: case 20: case 21: case 23: case 25: case 28: case 29: case 31:
        case 33: case 37: case 10001: case 10003:
            return 326.0f;
        default:
            return 0.0f;
    }
}

int DeviceGeneration()
{
    using namespace deviceinfo_detail;
    if (s_Generation == 0)
        s_Generation = DeviceGenerationForModel(DeviceModel());
    return s_Generation;
}

bool DeviceIsProTablet()
{
    const int g = DeviceGeneration();
    // These codes come from "iPad6," numbers 7, 8, 3 and 4 and "iPad7," numbers 1 to 4; a new
    // tablet code of this kind must be added here too.
    return g == 27 || g == 30 || g == 35 || g == 36;
}

float DeviceScreenDpi()
{
    using namespace deviceinfo_detail;
    if (s_Dpi < 0.0f)
        s_Dpi = ScreenDpiForGeneration(DeviceGeneration());
    return s_Dpi;
}
