// Device queries that device reports and the text system ask of the platform: the embedded
// provisioning profile (a property list inside a signed blob), the system font lookup with its
// fallback table, the backup-exclusion attribute of saved files, and the texts a crash report
// carries. Any thread; the crash-report texts are kept under their own lock.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A property-list value: the types a profile holds.
struct PropertyListValue
{
    enum class Kind { String, Integer, Real, Boolean, Date, Data, Array, Dictionary };
    Kind kind = Kind::String;
    std::string text; // string, date, data (base-64 text as stored)
    int64_t integer = 0;
    double real = 0;
    bool boolean = false;
    std::vector<PropertyListValue> array;
    std::map<std::string, PropertyListValue> dictionary;

    const PropertyListValue* Find(const std::string& key) const;
};

// Parses an XML property list whose top value is a dictionary; null when it is not one.
std::unique_ptr<PropertyListValue> ParsePropertyListDictionary(const std::string& xml);
// The bundle's "embedded.mobileprovision": its text read as Latin-1 from "<plist" up to
// "</plist>", parsed. Null when the file, either marker or the parse is missing.
std::unique_ptr<PropertyListValue> ReadProvisioningProfile(const std::string& bundlePath);

// Symbolic trait bits of a font.
enum : uint32_t
{
    kFontTraitItalic = 1,
    kFontTraitBold = 2,
};
// A font file path with its terminator fits in this many bytes; longer ones are not answered.
constexpr size_t kMaxSystemFontPathBytes = 256;
struct SystemFontMatch
{
    std::string path; // shorter than kMaxSystemFontPathBytes
    std::string familyName;
    std::string fontName;
    std::string styleName;
    bool italic = false;
    bool bold = false;
};
// The installed font of the family with the traits (plus bold when asked); empty when no
// installed font has that family.
SystemFontMatch FindSystemFont(const char* familyName, bool bold, uint32_t traits);
// Families tried in order for characters the requested font lacks: a variant for Korean and
// for Chinese when the preferred language starts with "ko" or "zh".
const std::vector<std::string>& GetFallbackFontTable(const char* preferredLanguage);

// Files the system must not back up carry an extended attribute. Kind bit 0: a cache file,
// bit 3: always excluded; flags bit 0 or 3 set the mark, others remove it. True on success or
// when nothing was to be done.
bool SetExcludedFromBackup(const char* path, uint32_t kind, uint32_t flags);

// The texts a crash report carries.
struct CrashReportContext
{
    std::string graphicsDevice;
    std::string buildVersion;
    std::string connectIdentifier;
    std::string deviceIdentifier = "unknown";
    std::string exceptionName, exceptionReason, exceptionStack;
};
CrashReportContext GetCrashReportContext();
void SetCrashReportGraphicsDevice(const std::string& description);
void SetCrashReportBuild(const std::string& buildVersion, const std::string& connectIdentifier);
void SetCrashReportDeviceIdentifier(const std::string& identifier); // empty: "unknown"
// An unhandled script exception on the main thread: its texts go into the report.
void RecordCrashReportException(const std::string& name, const std::string& reason, const std::string& stack);
void ResetCrashReportContextForTests();

// What the device offers for input, as the device-info report counts it.
struct DeviceInputCapabilities
{
    bool gyroscope = false;
    bool compassHeading = false; // no location service here: always false
    bool multiTouch = false;
    bool forceTouch = false;
};
DeviceInputCapabilities GetDeviceInputCapabilities();
// The processor architecture's name ("x86_64", "arm64", ...); "UNKNOWN" when the system names none.
std::string GetProcessorArchitecture();

