/*
 * Builds the report for one exception, gives it a key for recognising repeats and writes it as
 * JSON. The constructor cuts the texts to their limits, then takes the version from the player
 * settings and the device facts from a set of replaceable service callbacks. Those callbacks are
 * held in one static object that the crash report manager reads too.
 */
#include "Runtime/WebRequest/ExceptionReport.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Version.h"
#include "Runtime/Geometry/Hash.h"
#include "Runtime/Serialize/JsonWriteTransfer.h"
#include "Runtime/Settings/PlayerSettings.h"

namespace
{
CrashReportServices s_Services;

core::string Cut(const core::string& text, size_t limit)
{
    if (text.size() <= limit)
        return text;
    // The limit counts bytes, not characters, and the result may be a few bytes shorter to keep
    // the last character whole.
    return core::string(text.c_str(), Utf8PrefixLength(text.c_str(), text.size(), limit));
}
} // namespace

void SetCrashReportServices(const CrashReportServices& services)
{
    s_Services = services;
}

const CrashReportServices& GetCrashReportServices()
{
    return s_Services;
}

size_t Utf8PrefixLength(const char* text, size_t length, size_t limit)
{
    if (length <= limit)
        return length;
    // For limit 255 and a two-byte character at bytes 254 and 255, byte 255 is a continuation
    // byte, so the cut moves to 254 and the whole character is dropped.
    size_t cut = limit;
    // text[cut] is the first byte left out: when it continues a character, that character
    // began inside the prefix and leaves with it.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

ExceptionReport::ExceptionReport(const core::string& project, uint64_t session, const core::string& text, const core::string& trace)
    : projectId(project), sdkVersion(FormatString("u%s", ORVEX_VERSION_TEXT)), sessionId(session),
      message(Cut(text, kExceptionReportMessageLimit)), stackTrace(Cut(trace, kExceptionReportStackTraceLimit))
{
    if (PlayerSettings* settings = FindPlayerSettings())
        version = settings->bundleVersion;
    // Runs last and receives the whole report, so the callback can also overwrite fields set
    // above.
    if (GetCrashReportServices().fillDeviceFacts != nullptr)
        GetCrashReportServices().fillDeviceFacts(*this);
}

std::pair<uint64_t, uint64_t> ExceptionReport::ReportKey(const core::string& text, const core::string& trace)
{
    // Only a prefix of each text is hashed, so exceptions that differ solely beyond it share a key
    // and count as repeats. The lengths are bytes and may split a character, which does not matter
    // to a hash.
    const size_t messageBytes = text.size() < kExceptionReportKeyMessageBytes ? text.size() : kExceptionReportKeyMessageBytes;
    const size_t traceBytes = trace.size() < kExceptionReportKeyStackTraceBytes ? trace.size() : kExceptionReportKeyStackTraceBytes;
    return { CityHash64(text.c_str(), messageBytes), CityHash64(trace.c_str(), traceBytes) };
}

core::string ExceptionReport::ToJson() const
{
    JsonWriteTransfer writer(0);
    // Transfer takes its values by non-const reference, hence the cast; the two numbers go through
    // unsigned copies instead.
    ExceptionReport& self = const_cast<ExceptionReport&>(*this);
    uint32_t platform = static_cast<uint32_t>(platformId);
    uint32_t count = static_cast<uint32_t>(counter);
    // The order of these calls is the order of the members in the output, which the tests compare
    // as an exact string.
    writer.Transfer(self.projectId, "project_id");
    writer.Transfer(self.deviceId, "deviceid");
    writer.Transfer(self.cloudUserId, "clouduserid");
    writer.Transfer(self.sdkVersion, "sdk_ver");
    writer.Transfer(platform, "platformid");
    writer.Transfer(self.sessionId, "sessionid");
    writer.Transfer(self.message, "message");
    writer.Transfer(self.stackTrace, "stack_trace");
    writer.Transfer(self.version, "version");
    writer.Transfer(self.buildGUID, "build_guid");
    writer.Transfer(self.os, "os");
    writer.Transfer(self.cpu, "cpu");
    writer.Transfer(self.gfx, "gfx");
    writer.Transfer(self.deviceModel, "device_model");
    writer.Transfer(count, "counter");
    core::string out;
    writer.Print(out, false);
    return out;
}
