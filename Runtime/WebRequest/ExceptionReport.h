// ExceptionReport: the report of one script exception that the crash report manager posts, its
// compact JSON text and the key that recognises repeats. The facts about the device and the
// user come from the connect client through CrashReportServices (empty until it installs
// them). Any thread.
#pragma once

#include "Runtime/Core/CoreString.h"

#include <cstdint>
#include <utility>

class ExceptionReport;

// What the crash reporting needs from the online services above this module.
struct CrashReportServices
{
    bool (*crashReportingEnabled)() = nullptr;      // null: disabled
    core::string (*cloudProjectId)() = nullptr;     // null: the player settings' "cloudProjectId"
    core::string (*crashReportingEventUrl)() = nullptr;
    void (*fillDeviceFacts)(ExceptionReport& report) = nullptr; // device and user ids, platform, OS ...
};
void SetCrashReportServices(const CrashReportServices& services);
const CrashReportServices& GetCrashReportServices();

// The longest message and stack trace a report carries, in bytes; a cut never splits a UTF-8
// character, so the JSON text stays valid.
constexpr size_t kExceptionReportMessageLimit = 255;
constexpr size_t kExceptionReportStackTraceLimit = 65535;
// The key hashes at most this much of each.
constexpr size_t kExceptionReportKeyMessageBytes = 255;
constexpr size_t kExceptionReportKeyStackTraceBytes = 4096;

// The length of text's longest prefix of at most limit bytes that ends at a whole character.
size_t Utf8PrefixLength(const char* text, size_t length, size_t limit);

class ExceptionReport
{
public:
    ExceptionReport(const core::string& projectId, uint64_t sessionId, const core::string& message, const core::string& stackTrace);

    static std::pair<uint64_t, uint64_t> ReportKey(const core::string& message, const core::string& stackTrace);
    core::string ToJson() const;

    core::string projectId;
    core::string deviceId;
    core::string cloudUserId;
    core::string sdkVersion;
    int32_t platformId = 0;
    uint64_t sessionId = 0;
    core::string message;
    core::string stackTrace;
    core::string version;
    core::string buildGUID;
    core::string os;
    core::string cpu;
    core::string gfx;
    core::string deviceModel;
    int32_t counter = 1;
};
