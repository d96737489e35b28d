// The connect client's small lasting data: the persistent values kept between runs (the
// configuration's ETag, what was installed last, the device-info hash, the custom-event
// budget), the registry through which sections of the downloaded configuration reach their
// owners, the "connect" section with every default, and the cloud user id. The registry is
// filled on the main thread while no dispatch runs; dispatches run on the cloud handler's
// worker and write the sections there.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Threads/Mutex.h"

#include <atomic>
#include <cstdint>
#include <map>

class JsonReadTransfer;
class JsonWriteTransfer;
class OrvexConnectSettings;

namespace OrvexEngine
{
namespace CloudWebService
{
class CloudServiceHandler;
}

namespace Connect
{
class BasePersistentValues
{
public:
    virtual ~BasePersistentValues() = default;
    // The ETag, the app info hash and the installed flag; the two versions stay.
    virtual void Reset();
    // Members absent from the text keep their values.
    virtual void Read(JsonReadTransfer& reader);
    virtual void Write(JsonWriteTransfer& writer);

    core::string configEtag;
    core::string engineVersion;
    core::string appVersion;
    uint32_t appInfoHash = 0;
    bool appInstalled = false;
};

class PersistentValues : public BasePersistentValues
{
public:
    void Reset() override;
    void Read(JsonReadTransfer& reader) override;
    void Write(JsonWriteTransfer& writer) override;

    uint64_t customEventTime = 0;
    uint32_t customEventCount = 0;
};

// Reads the values from the handler's "values" file when a handler is given (storage
// available), else from the "orvex.analytics_values" preference. A missing file, an empty
// preference or bad text leaves them as they are; false then.
bool LoadPersistentValues(BasePersistentValues& values, CloudWebService::CloudServiceHandler* storage);
// Writes them as one compact JSON object to the same place. False when the file could not be
// written.
bool SavePersistentValues(BasePersistentValues& values, CloudWebService::CloudServiceHandler* storage);

// Sections of the configuration, by member name, to the handlers registered for them.
// Shared by reference count: one for the connect client, one more for an active analytics
// service. Services register on the main thread while a cached configuration is dispatched on
// the cloud handler's worker, so every call takes the registry's (recursive) lock; a handler
// may register or unregister from inside a dispatch.
class ConfigHandlerRegistry
{
public:
    typedef void (*HandlerFunction)(void* userData, const core::string& key, JsonReadTransfer& reader);
    static constexpr int kMaxCallback = 64;

    ConfigHandlerRegistry() = default;
    ConfigHandlerRegistry(const ConfigHandlerRegistry&) = delete;
    ConfigHandlerRegistry& operator=(const ConfigHandlerRegistry&) = delete;

    void Retain() { m_RefCount.fetch_add(1); }
    // The last release deletes the registry.
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(); }

    // False (with an error) once the key holds kMaxCallback handlers.
    bool Register(const core::string& key, HandlerFunction function, void* userData);
    // Removes the first entry of that function and user data.
    void Unregister(const core::string& key, HandlerFunction function, void* userData);
    // Parses the text and calls, key by key in byte order, each handler of every key that is
    // a member of the document, in registration order. Text that does not parse reaches no
    // handler (false).
    bool Dispatch(const core::string& text);

    int HandlerCount(const core::string& key) const;

private:
    ~ConfigHandlerRegistry() = default;

    struct Entry
    {
        HandlerFunction function;
        void* userData;
    };
    struct HandlerList
    {
        Entry entries[kMaxCallback];
        int count = 0;
    };
    std::atomic<int32_t> m_RefCount{ 1 };
    mutable Mutex m_Lock;
    std::map<core::string, HandlerList> m_Handlers;
};

struct GroupingConfig
{
    int32_t maxNumInQueue = 300;             // events per data block of the session
    int32_t maxNumInGroup = 30;              // events per request
    int32_t minWaitNumInGroup = 1;           // read and kept
    int32_t maxTimeoutInSec = 300;           // seconds before a block is closed
    int32_t archivedSessionExpiryInSec = 2592000;
    int32_t maxContinuousRequest = 20;
    int32_t maxContinuousRequestTimeoutInSec = 60;
};

struct SessionConfig
{
    SessionConfig();
    int32_t resumeTimeoutInSec = 1800; // read and kept: the session service keeps its own thirty minutes
    dynamic_array<int32_t> dispatchRetryInSec;
    GroupingConfig grouping;
};

// The "connect" section of the configuration.
struct ConnectConfig
{
    ConnectConfig();
    bool enabled = true;
    core::string eventsEndPoint;
    core::string eventsNewEndPoint;
    core::string configEndPoint; // never read from the configuration
    int32_t protocolVersion = -1; // -1: the client keeps its own
    dynamic_array<int32_t> appRunningTimeoutInSec;
    SessionConfig session;
};

// Endpoints of the operator's analytics service. The configuration endpoint is used without a
// path; the events endpoints end in "/v1/events".
extern const char* const kDefaultEventsEndPoint;
extern const char* const kDefaultEventsNewEndPoint;
extern const char* const kDefaultConfigEndPoint;

// The "connect" handler: reads the section into the ConnectConfig its user data points at.
void ReadConnectConfig(void* config, const core::string& key, JsonReadTransfer& reader);
// Registers (once: `registered` guards it) or unregisters that handler under "connect".
void RegisterConnectConfig(ConfigHandlerRegistry& registry, ConnectConfig& config, bool& registered);
void UnregisterConnectConfig(ConfigHandlerRegistry& registry, ConnectConfig& config, bool& registered);

// Reads an interval list member of the reader's current object: at most its first 20 entries,
// zeros skipped; the list is replaced only when one entry is non-zero.
void ReadIntervalList(JsonReadTransfer& reader, const char* name, dynamic_array<int32_t>& list);

// The cached cloud user id of the connect settings; from the "orvex.cloud_userid" preference
// (32 zeros count as none), else the older analytics store's id, else a new GUID, stored and
// saved at once.
core::string GetCloudUserId(OrvexConnectSettings& settings);
} // namespace Connect
} // namespace OrvexEngine
