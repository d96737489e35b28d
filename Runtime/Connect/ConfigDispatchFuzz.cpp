// Fuzz target: the configuration's dispatch to the readers of its four sections ("connect",
// "analytics", "performance", "prefs") over any bytes. Nothing may crash, and each reader
// takes only what the text says: dispatching the same text a second time changes nothing.
#include "Runtime/Connect/ConnectConfig.h"
#include "Runtime/Connect/OrvexAnalytics.h"
#include "Runtime/Connect/PerformanceReporting.h"
#include "Runtime/Connect/RemoteSettings.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

using namespace OrvexEngine;

namespace configdispatchfuzz_detail
{
// The handlers write here through raw pointers held by the registry, so this object has to outlive
// their registrations.
struct Readers
{
    Connect::ConnectConfig connect;
    Analytics::AnalyticsConfig analytics;
    std::atomic<bool> performance{ true };
    Connect::RemoteSettingsStore prefs;
};

// The sizes are compared first, as std::equal with three iterators would otherwise read past the
// end of a shorter second list.
bool SameIntervals(const dynamic_array<int32_t>& a, const std::vector<int32_t>& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}
} // namespace configdispatchfuzz_detail

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace configdispatchfuzz_detail;
    // Made on the heap because the destructor is private: the registry starts with one reference
    // and deletes itself on the last Release().
    Connect::ConfigHandlerRegistry* registry = new Connect::ConfigHandlerRegistry();
    Readers readers;
    bool connectRegistered = false;
    Connect::RegisterConnectConfig(*registry, readers.connect, connectRegistered);
    registry->Register(core::string("analytics"), &Analytics::ReadAnalyticsConfig, &readers.analytics);
    registry->Register(core::string("performance"), &Analytics::ReadPerformanceConfig, &readers.performance);
    readers.prefs.Register(registry);

    const core::string text(reinterpret_cast<const char*>(data), size);
    registry->Dispatch(text);
    // Copies of the state after the first dispatch; the second one writes into the same readers,
    // so references would compare a value with itself.
    const Connect::ConnectConfig first = readers.connect;
    const std::vector<int32_t> intervals(first.appRunningTimeoutInSec.begin(), first.appRunningTimeoutInSec.end());
    const Analytics::AnalyticsConfig analytics = readers.analytics;
    const bool performance = readers.performance.load();
    const size_t prefs = readers.prefs.GetValues().size();

    registry->Dispatch(text);
    const Connect::ConnectConfig& second = readers.connect;
    // Guards against a reader that adds to its old state instead of replacing it: an interval list
    // [5] has to stay {5}, not become {5, 5}.
    if (second.enabled != first.enabled || !(second.eventsEndPoint == first.eventsEndPoint) || second.protocolVersion != first.protocolVersion ||
        !SameIntervals(second.appRunningTimeoutInSec, intervals) ||
        second.session.grouping.maxNumInGroup != first.session.grouping.maxNumInGroup)
        __builtin_trap();
    if (readers.analytics.enabled != analytics.enabled || readers.analytics.customEvent.maxTotalItemsSize != analytics.customEvent.maxTotalItemsSize)
        __builtin_trap();
    // For the preferences only the number of values is compared, not their contents.
    if (readers.performance.load() != performance || readers.prefs.GetValues().size() != prefs)
        __builtin_trap();

    // Handlers are removed while both the registry and the readers still exist; this function's
    // own reference goes last.
    readers.prefs.Unregister(registry);
    Connect::UnregisterConnectConfig(*registry, readers.connect, connectRegistered);
    registry->Release();
    return 0;
}
