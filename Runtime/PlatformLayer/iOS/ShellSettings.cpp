/*
 * Answers the shell's questions about player settings and the device, opens URLs, and wraps header
 * fields behind an untyped pointer. Device queries first try a callback from the installed
 * services record and otherwise fall back to a value read from the system. Settings are looked up
 * afresh on each call through a replaceable source, with false or 0 when none are loaded.
 * EngineOpenURL filters the text first, then uses the shell's callback or starts an opener program
 * in a process of its own.
 */
#include "Runtime/PlatformLayer/iOS/ShellSettings.h"

#include "Platform/Foundation/URLConnection.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/PlatformLayer/iOS/TouchInput.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Threads/JobQueue.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace shellsettings_detail
{
// A function-local static is built on first use, so the record is ready even for a caller that
// runs during static initialisation.
ShellDeviceServices& Services()
{
    static ShellDeviceServices services;
    return services;
}

// Guards OpenerProgram, which SetURLOpenerProgram may replace while another thread is starting the
// opener.
std::mutex& OpenerMutex()
{
    static std::mutex m;
    return m;
}
std::string& OpenerProgram()
{
    static std::string program = "xdg-open";
    return program;
}

// Kept for the whole run because callers are handed pointers into its fields. If uname fails the
// fields are zeroed and read as empty strings.
const utsname& Uname()
{
    static const utsname name = [] {
        utsname n{};
        if (::uname(&n) != 0)
            std::memset(&n, 0, sizeof(n));
        return n;
    }();
    return name;
}

std::string HomeFolder(const char* suffix)
{
    const char* home = std::getenv("HOME");
    // An unset or empty HOME gives an empty path; adding the suffix alone would name a folder at
    // the root of the file system.
    return home && *home ? std::string(home) + suffix : std::string();
}

// Each default is worked out once and kept for the run, as the shell caches its answers.
const std::string& DefaultDeviceName()
{
    static const std::string name = [] {
        // The buffer starts zeroed and gethostname is offered one byte less, so the name is
        // terminated even when it is cut short.
        char host[256] = {};
        return gethostname(host, sizeof(host) - 1) == 0 ? std::string(host) : std::string(Uname().nodename);
    }();
    return name;
}

const std::string& DefaultIdentifier()
{
    static const std::string id = [] {
        std::ifstream in("/etc/machine-id");
        std::string line;
        // A missing or unreadable file leaves the line empty, and the identifier is then the empty
        // string.
        std::getline(in, line);
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
            line.pop_back();
        return line;
    }();
    return id;
}

const std::string& DefaultDocuments()
{
    static const std::string path = HomeFolder("/Documents");
    return path;
}

const std::string& DefaultCaches()
{
    static const std::string path = [] {
        const char* xdg = std::getenv("XDG_CACHE_HOME");
        return xdg && *xdg ? std::string(xdg) : HomeFolder("/.cache");
    }();
    return path;
}

const PlayerSettings* LoadedSettings() { return FindPlayerSettings(); }

// Returns a reference to the function pointer itself, so that the test setter can assign through
// it.
const PlayerSettings* (*&SettingsSource())()
{
    static const PlayerSettings* (*source)() = &LoadedSettings;
    return source;
}

const PlayerSettings* Settings()
{
    return SettingsSource()();
}

// Each screen edge owns one bit of the mode: a mode of 5 defers the top (1) and the bottom (4) and
// leaves left (2) and right (8) alone.
bool GestureBit(int32_t bit)
{
    const PlayerSettings* s = Settings();
    return s != nullptr && (s->deferSystemGesturesMode & bit) != 0;
}

// True means that the opener process was started; whether it managed to show the URL is not known
// here.
bool StartOpener(const char* url)
{
    std::string program;
    {
        std::lock_guard<std::mutex> lock(OpenerMutex());
        // Copied under the lock, so the lock is not held during the spawn and a later change
        // cannot touch the buffer argv points to.
        program = OpenerProgram();
    }
    // The URL is one argument of the program's own vector: no shell ever parses it.
    char* argv[] = { program.data(), const_cast<char*>(url), nullptr };
    pid_t pid = 0;
    // The program is searched for on PATH and inherits this process's environment. The error
    // number is the return value, not errno.
    const int error = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (error != 0)
    {
        ErrorString(FormatString("Could not start %s to open the URL: %s\n", program.c_str(), std::strerror(error)).c_str());
        return false;
    }
    // The opener returns at once on its own; reap it so that no zombie is left behind.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
        {
        }
    }).detach();
    return true;
}
} // namespace shellsettings_detail

using namespace shellsettings_detail;

void SetShellSettingsSourceForTests(const PlayerSettings* (*source)())
{
    SettingsSource() = source ? source : &LoadedSettings;
}

void SetShellDeviceServices(const ShellDeviceServices& services)
{
    Services() = services;
}
const ShellDeviceServices& GetShellDeviceServices() { return Services(); }

int32_t GetDeviceGeneration()
{
    return Services().deviceGeneration ? Services().deviceGeneration() : 0;
}

// Accepts http and https texts of 1 to 8192 bytes that name a host. Only the form is examined;
// nothing is resolved or contacted.
bool IsOpenableURL(const char* text)
{
    if (text == nullptr)
        return false;
    const size_t length = std::strlen(text);
    if (length == 0 || length > 8192)
        return false;
    for (size_t i = 0; i < length; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Spaces, control characters and DEL are refused anywhere in the text, while bytes from
        // 0x80 up pass.
        if (c <= 0x20 || c == 0x7f)
            return false;
    }
    const std::string url(text, length);
    size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos)
        return false;
    std::string scheme = url.substr(0, schemeEnd);
    // Schemes do not depend on case, so HTTPS is compared as https. The cast matters because
    // tolower is undefined for negative char values.
    for (char& c : scheme)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (scheme != "http" && scheme != "https")
        return false;
    const size_t hostStart = schemeEnd + 3;
    // The authority ends at the first slash, question mark or hash, or at the end of the text when
    // there is none.
    size_t hostEnd = url.find_first_of("/?#", hostStart);
    std::string authority = url.substr(hostStart, hostEnd == std::string::npos ? std::string::npos : hostEnd - hostStart);
    // Drops any user part: user@host:80 becomes host:80, and the port is cut off further down.
    if (size_t at = authority.rfind('@'); at != std::string::npos)
        authority = authority.substr(at + 1);
    // A bracketed IPv6 address contains colons, so it must be handled before the cut at the first
    // colon. The closing bracket has to be past index 1, which refuses an empty pair; the second
    // test is needed because npos is also greater than 1.
    if (!authority.empty() && authority[0] == '[')
        return authority.find(']') > 1 && authority.find(']') != std::string::npos;
    const std::string host = authority.substr(0, authority.find(':'));
    // An authority of just :80 leaves an empty host and is refused.
    return !host.empty();
}

// Null brings back the default program.
void SetURLOpenerProgram(const char* program)
{
    std::lock_guard<std::mutex> lock(OpenerMutex());
    OpenerProgram() = program ? program : "xdg-open";
}

core::string PlatformStringToEngine(const char* utf8)
{
    return utf8 ? core::string(utf8) : core::string();
}

// The caller owns the result and must hand it to EngineReleaseHeaderDictionary; the capacity is
// ignored.
void* EngineCreateHeaderDictionary(int32_t /*capacity*/)
{
    return new foundation::HeaderFields();
}

void EngineSetHeaderValue(void* dictionary, const core::string& name, const core::string& value)
{
    // Name and value are copied by length, so a zero byte inside either does not cut it short. A
    // null dictionary is ignored.
    if (dictionary != nullptr)
        static_cast<foundation::HeaderFields*>(dictionary)->Set(std::string(name.c_str(), name.size()), std::string(value.c_str(), value.size()));
}

void EngineReleaseHeaderDictionary(void* dictionary)
{
    delete static_cast<foundation::HeaderFields*>(dictionary);
}

// Null when the field is absent or either argument is null. The text belongs to the dictionary, so
// it must not be used after the dictionary is released.
const char* EngineGetHeaderValue(const void* dictionary, const char* name)
{
    if (dictionary == nullptr || name == nullptr)
        return nullptr;
    const std::string* value = static_cast<const foundation::HeaderFields*>(dictionary)->Find(name);
    return value ? value->c_str() : nullptr;
}

extern "C" {
bool EngineUseAnimatedAutorotation()
{
    const PlayerSettings* s = Settings();
    return s != nullptr && s->useOSAutorotation;
}

int EngineGetAccelerometerFrequency()
{
    const PlayerSettings* s = Settings();
    return s != nullptr ? s->accelerometerFrequency : 0;
}

int EngineGetBackgroundBehavior()
{
    const PlayerSettings* s = Settings();
    return s != nullptr ? s->iosAppInBackgroundBehavior : 0;
}

bool EngineDeferSystemGesturesTop() { return GestureBit(1); }
bool EngineDeferSystemGesturesLeft() { return GestureBit(2); }
bool EngineDeferSystemGesturesBottom() { return GestureBit(4); }
bool EngineDeferSystemGesturesRight() { return GestureBit(8); }

bool EngineHideHomeIndicator()
{
    const PlayerSettings* s = Settings();
    return s != nullptr && s->hideHomeButton;
}

int GetProcessorCount()
{
    // An installed callback is asked on every call; only the fallback below is remembered.
    if (Services().processorCount)
        return Services().processorCount();
    // The processors this process may run on (its affinity mask), the count the job pool is
    // sized by, not the machine's: one count in the engine. Read once.
    static const int count = GetAllowedProcessorCount();
    return count;
}

// The five queries below follow the same pattern: the callback's answer if one is installed, else
// a pointer into a static that lasts for the run, which the caller must not free.
const char* EngineGetDeviceModel() { return Services().deviceModel ? Services().deviceModel() : Uname().machine; }
const char* EngineGetDeviceName() { return Services().deviceName ? Services().deviceName() : DefaultDeviceName().c_str(); }
const char* EngineGetSystemName() { return Services().systemName ? Services().systemName() : Uname().sysname; }
const char* EngineGetSystemVersion() { return Services().systemVersion ? Services().systemVersion() : Uname().release; }
const char* EngineGetDeviceUniqueIdentifier()
{
    return Services().uniqueIdentifier ? Services().uniqueIdentifier() : DefaultIdentifier().c_str();
}
const char* EngineGetDocumentsPath() { return Services().documentsPath ? Services().documentsPath() : DefaultDocuments().c_str(); }
const char* EngineGetCachesPath() { return Services().cachesPath ? Services().cachesPath() : DefaultCaches().c_str(); }

bool EngineOpenURL(const char* utf8)
{
    // Runs ahead of both routes, so the shell's callback also sees only texts that passed it. Null
    // is refused here too.
    if (!IsOpenableURL(utf8))
    {
        WarningString("Only http and https URLs with a host can be opened.\n");
        return false;
    }
    // An installed callback replaces the opener program entirely; when it returns false,
    // StartOpener is not tried.
    if (Services().openURL)
        return Services().openURL(utf8);
    return StartOpener(utf8);
}

void EngineSetTouchViewMode(const void* view, int mode)
{
    SetTouchViewMode(view, mode);
}
}
