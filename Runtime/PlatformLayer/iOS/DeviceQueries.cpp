/*
 * Answers the engine's questions about the device and the installed application: provisioning
 * profile, system fonts, backup exclusion, crash report details, input capabilities and processor
 * architecture. A profile is cut out of its envelope, converted to UTF-8 and parsed by two
 * functions that call each other for nested values; one bad value discards the whole tree. The
 * crash report fields are filled piecemeal by several setters and read back as one copy, all under
 * a single lock. The remaining queries are independent of each other and need no particular order
 * of calls.
 */
#include "Runtime/PlatformLayer/iOS/DeviceQueries.h"

#include "Runtime/Core/LaunchClock.h"
#include "Runtime/PlatformLayer/iOS/TouchInput.h"

#include <fontconfig/fontconfig.h>
#include <pugixml.hpp>
#include <sys/utsname.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

namespace devicequeries_detail
{
// Declared ahead because dictionaries and values contain each other.
bool ParseValue(const pugi::xml_node& node, PropertyListValue& out);

// Pairs each key with the sibling right after it; the step to the next "key" element then passes
// over that value. On false the output may be partly filled, so callers drop it. A repeated key
// keeps its last value.
bool ParseDictionary(const pugi::xml_node& node, PropertyListValue& out)
{
    out.kind = PropertyListValue::Kind::Dictionary;
    for (pugi::xml_node key = node.child("key"); key; key = key.next_sibling("key"))
    {
        pugi::xml_node value = key.next_sibling();
        if (!value || std::strcmp(value.name(), "key") == 0)
            return false; // a key without its value
        PropertyListValue parsed;
        if (!ParseValue(value, parsed))
            return false;
        out.dictionary[key.text().get()] = std::move(parsed);
    }
    return true;
}

// The element's name selects the kind. An unknown name returns false, which travels up through
// every enclosing array and dictionary.
bool ParseValue(const pugi::xml_node& node, PropertyListValue& out)
{
    using Kind = PropertyListValue::Kind;
    const char* name = node.name();
    if (std::strcmp(name, "dict") == 0)
        return ParseDictionary(node, out);
    if (std::strcmp(name, "array") == 0)
    {
        out.kind = Kind::Array;
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        {
            if (child.type() != pugi::node_element)
                continue;
            PropertyListValue element;
            if (!ParseValue(child, element))
                return false;
            out.array.push_back(std::move(element));
        }
        return true;
    }
    if (std::strcmp(name, "string") == 0 || std::strcmp(name, "date") == 0 || std::strcmp(name, "data") == 0)
    {
        // The first letter is enough to tell "string" from the other two, but "date" and "data"
        // differ only in their last letter and need the full comparison. Dates and data stay as
        // the text written in the list, undecoded.
        out.kind = name[0] == 's' ? Kind::String : std::strcmp(name, "date") == 0 ? Kind::Date : Kind::Data;
        out.text = node.text().get();
        return true;
    }
    if (std::strcmp(name, "integer") == 0)
    {
        out.kind = Kind::Integer;
        char* end = nullptr;
        // strtoll reports overflow only through errno and does not clear it on success, so an old
        // error must be wiped first. The whole text has to be a number: "12" passes, while "12x"
        // and an empty element fail.
        errno = 0;
        out.integer = std::strtoll(node.text().get(), &end, 10);
        return errno == 0 && end != nullptr && *end == '\0' && end != node.text().get();
    }
    if (std::strcmp(name, "real") == 0)
    {
        out.kind = Kind::Real;
        char* end = nullptr;
        out.real = std::strtod(node.text().get(), &end);
        return end != nullptr && *end == '\0' && end != node.text().get();
    }
    if (std::strcmp(name, "true") == 0 || std::strcmp(name, "false") == 0)
    {
        out.kind = Kind::Boolean;
        out.boolean = name[0] == 't';
        return true;
    }
    return false;
}

// Latin-1 bytes as UTF-8, so that the XML parser reads every byte as the character it is.
std::string Latin1ToUtf8(const std::string& bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes)
    {
        if (c < 0x80)
            out.push_back(static_cast<char>(c));
        else
        {
            // Splits the byte into its top two and low six bits: 0xE9 gives 0xC0 | 3 = 0xC3, then
            // 0x80 | 0x29 = 0xA9.
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Returns the first value of the property, or an empty string when there is none. The characters
// belong to the pattern, so they are copied and the caller may destroy the pattern afterwards.
std::string FontString(FcPattern* pattern, const char* object)
{
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || value == nullptr)
        return std::string();
    return reinterpret_cast<const char*>(value);
}

// Guards s_Crash; every function here that touches the record takes it.
std::mutex s_CrashLock;
CrashReportContext s_Crash;
} // namespace devicequeries_detail

using namespace devicequeries_detail;

// The result points into this dictionary and lasts only as long as the entry does; null when the
// key is absent.
const PropertyListValue* PropertyListValue::Find(const std::string& key) const
{
    const auto it = dictionary.find(key);
    return it != dictionary.end() ? &it->second : nullptr;
}

std::unique_ptr<PropertyListValue> ParsePropertyListDictionary(const std::string& xml)
{
    pugi::xml_document document;
    if (!document.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8))
        return nullptr;
    // The top value must be a dictionary: a list whose root is an array gives null.
    const pugi::xml_node top = document.child("plist").child("dict");
    if (!top)
        return nullptr;
    auto out = std::make_unique<PropertyListValue>();
    if (!ParseDictionary(top, *out))
        return nullptr;
    return out;
}

std::unique_ptr<PropertyListValue> ReadProvisioningProfile(const std::string& bundlePath)
{
    std::ifstream file(bundlePath + "/embedded.mobileprovision", std::ios::binary);
    if (!file)
        return nullptr;
    std::ostringstream bytes;
    bytes << file.rdbuf();
    const std::string text = bytes.str();
    // The profile is a signed envelope around the property list: only the list is read.
    const size_t begin = text.find("<plist");
    if (begin == std::string::npos)
        return nullptr;
    const size_t end = text.find("</plist>", begin);
    if (end == std::string::npos)
        return nullptr;
    // The cut stops just before the closing tag, which is why the tag is appended again.
    return ParsePropertyListDictionary(Latin1ToUtf8(text.substr(begin, end - begin)) + "</plist>");
}

// Bold may be asked for by the flag or by the trait bit; both end in the same bit. An unfilled
// match means that nothing suitable was found, and each path after the search destroys the found
// pattern.
SystemFontMatch FindSystemFont(const char* familyName, bool bold, uint32_t traits)
{
    SystemFontMatch match;
    if (familyName == nullptr || *familyName == '\0' || !FcInit())
        return match;
    if (bold)
        traits |= kFontTraitBold;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(familyName));
    FcPatternAddInteger(pattern, FC_WEIGHT, (traits & kFontTraitBold) != 0 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, (traits & kFontTraitItalic) != 0 ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Fontconfig expects both substitutions, the configured rules and then the defaults, before
    // FcFontMatch is called.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (found == nullptr)
        return match;
    // The match is on the family: a substitute of another family is no match.
    const std::string family = FontString(found, FC_FAMILY);
    // FcFontMatch offers the nearest installed font instead of failing, so the family has to be
    // compared. Case is ignored: "dejavu sans" accepts "DejaVu Sans".
    if (family.empty() || FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8*>(family.c_str()), reinterpret_cast<const FcChar8*>(familyName)) != 0)
    {
        FcPatternDestroy(found);
        return match;
    }
    // Callers keep the path in 256 bytes with its terminator: a cut path names another file,
    // so a path that does not fit is no match.
    const std::string path = FontString(found, FC_FILE);
    // With room for 256 bytes, a path of 255 characters still passes and one of 256 does not.
    if (path.size() >= kMaxSystemFontPathBytes)
    {
        FcPatternDestroy(found);
        return match;
    }
    match.path = path;
    match.familyName = family;
    match.fontName = FontString(found, FC_POSTSCRIPT_NAME);
    if (match.fontName.empty())
        match.fontName = FontString(found, FC_FULLNAME);
    match.styleName = FontString(found, FC_STYLE);
    // These defaults stand when the font does not state the property.
    int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(found, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(found, FC_SLANT, 0, &slant);
    // Describes the font found, not the request: a family without a bold face answers a bold
    // request with false here. Weights heavier than bold count as bold, and oblique counts as
    // italic.
    match.bold = weight >= FC_WEIGHT_BOLD;
    match.italic = slant != FC_SLANT_ROMAN;
    FcPatternDestroy(found);
    return match;
}

// Only the first two letters of the language count, so "ko" and "ko-KR" get the same table, and
// "zh-Hant" gets the Chinese one with the SC face ahead of TC. Null or another language gets the
// common table. The tables are static, so the reference stays valid.
const std::vector<std::string>& GetFallbackFontTable(const char* preferredLanguage)
{
    static const std::vector<std::string> common = { "DejaVu Sans", "Noto Sans", "Liberation Sans", "Noto Sans CJK JP", "Noto Color Emoji" };
    static const std::vector<std::string> korean = { "DejaVu Sans", "Noto Sans CJK KR", "Noto Sans", "Liberation Sans", "Noto Color Emoji" };
    static const std::vector<std::string> chinese = { "DejaVu Sans", "Noto Sans CJK SC", "Noto Sans CJK TC", "Noto Sans", "Noto Color Emoji" };
    if (preferredLanguage != nullptr && std::strncmp(preferredLanguage, "ko", 2) == 0)
        return korean;
    if (preferredLanguage != nullptr && std::strncmp(preferredLanguage, "zh", 2) == 0)
        return chinese;
    return common;
}

bool SetExcludedFromBackup(const char* path, uint32_t kind, uint32_t flags)
{
    static const char kAttribute[] = "user.com.apple.MobileBackup";
    // Kind 1 with flags 0 does nothing and reports success; kind 1 with flags 1 sets the
    // attribute. Kind 8 applies whatever the flags are, so with flags 0 it removes the attribute.
    // Kind 2 is left alone.
    const bool applies = (kind & 0x9u) != 0 && ((kind & 0x8u) != 0 || (flags & 0x9u) != 0);
    if (!applies || path == nullptr)
        return true;
    if ((flags & 0x9u) != 0)
    {
        const unsigned char one = 1;
        // Flags of 0 create or replace, so marking a path twice succeeds.
        return setxattr(path, kAttribute, &one, 1, 0) == 0;
    }
    // ENODATA means the attribute was not there, which is already the wanted state.
    return removexattr(path, kAttribute) == 0 || errno == ENODATA;
}

// Returns a copy made under the lock, so the caller can read it at leisure while setters go on.
CrashReportContext GetCrashReportContext()
{
    std::lock_guard<std::mutex> lock(s_CrashLock);
    return s_Crash;
}

void SetCrashReportGraphicsDevice(const std::string& description)
{
    std::lock_guard<std::mutex> lock(s_CrashLock);
    s_Crash.graphicsDevice = description;
}

// Both fields change under one lock, so a reader cannot get the new version with the old
// identifier.
void SetCrashReportBuild(const std::string& buildVersion, const std::string& connectIdentifier)
{
    std::lock_guard<std::mutex> lock(s_CrashLock);
    s_Crash.buildVersion = buildVersion;
    s_Crash.connectIdentifier = connectIdentifier;
}

void SetCrashReportDeviceIdentifier(const std::string& identifier)
{
    std::lock_guard<std::mutex> lock(s_CrashLock);
    // An empty identifier is stored as "unknown", so the report shows a word instead of a blank.
    s_Crash.deviceIdentifier = identifier.empty() ? "unknown" : identifier;
}

// Holds one exception: a later call replaces all three texts of the earlier one.
void RecordCrashReportException(const std::string& name, const std::string& reason, const std::string& stack)
{
    std::lock_guard<std::mutex> lock(s_CrashLock);
    s_Crash.exceptionName = name;
    s_Crash.exceptionReason = reason;
    s_Crash.exceptionStack = stack;
}

void ResetCrashReportContextForTests()
{
    std::lock_guard<std::mutex> lock(s_CrashLock);
    s_Crash = CrashReportContext();
}

// ---- Input capabilities, processor architecture, advertising identifier

DeviceInputCapabilities GetDeviceInputCapabilities()
{
    DeviceInputCapabilities caps;
    caps.gyroscope = IsShellGyroAvailable();
    // Touches reach the engine as several fingers at once whenever the shell has a view.
    caps.multiTouch = true;
    return caps;
}

std::string GetProcessorArchitecture()
{
    struct utsname names;
    // A failed call and an empty machine name both give "UNKNOWN", so the result is never empty.
    if (uname(&names) != 0 || names.machine[0] == 0)
        return "UNKNOWN";
    return names.machine;
}

