/*
 * Loads and saves the connect client's persistent values, hands sections of a configuration text
 * to registered handlers, reads the "connect" section and finds the cloud user id. Dispatch parses
 * the text once and passes the same reader to each handler, so a handler has to leave the reader
 * where it found it. RegisterConnectConfig puts ReadConnectConfig into that path, and it updates a
 * ConnectConfig in place over its defaults. Persistent values go to a storage file or to a
 * preference, depending on whether a storage handler is given.
 */
#include "Runtime/Connect/ConnectConfig.h"

#include "Runtime/Assets/DataFolders.h"
#include "Runtime/CloudServices/CloudServiceHandler.h"
#include "Runtime/Connect/OrvexConnectSettings.h"
#include "Runtime/Core/Identifiers.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/PlatformLayer/iOS/PlayerPrefsStore.h"
#include "Runtime/Serialize/JsonReadTransfer.h"
#include "Runtime/Serialize/JsonWriteTransfer.h"
#include "Runtime/Settings/PlayerSettings.h"

namespace OrvexEngine
{
namespace Connect
{
namespace
{
const char kValuesPreference[] = "orvex.analytics_values";
const char kValuesFile[] = "values";
const char kCloudUserIdPreference[] = "orvex.cloud_userid";
const char kNoUserId[] = "00000000000000000000000000000000";
constexpr int kMaxIntervals = 20;

// Reading and writing share this one list, so the two cannot drift apart. The names are the saved
// format: after renaming one, values saved under the old name are no longer found.
template<class Transfer>
void TransferBaseValues(BasePersistentValues& v, Transfer& transfer)
{
    transfer.Transfer(v.configEtag, "config_etag");
    transfer.Transfer(v.appInfoHash, "app_info_hash");
    transfer.Transfer(v.appInstalled, "app_installed");
    transfer.Transfer(v.engineVersion, "engine_ver");
    transfer.Transfer(v.appVersion, "app_ver");
}

// Runs after the base values on the same reader or writer, so both sets lie side by side in one
// flat object.
template<class Transfer>
void TransferCustomEventValues(PersistentValues& v, Transfer& transfer)
{
    transfer.Transfer(v.customEventTime, "custom_event_time");
    transfer.Transfer(v.customEventCount, "custom_event_count");
}

// True when the text holds a JSON object within the bounds of outside JSON.
bool ParsedAnObject(const JsonReadTransfer& reader) { return reader.GetParseErrorCode() == 0 && reader.RootIsObject(); }

void Assign(dynamic_array<int32_t>& list, std::initializer_list<int32_t> values)
{
    // Replaces the whole list, so defaults never pile up on earlier entries.
    list.clear();
    for (int32_t v : values)
        list.push_back(v);
}
} // namespace

// ---- Persistent values

void BasePersistentValues::Reset()
{
    appInfoHash = 0;
    appInstalled = false;
    configEtag.clear();
}

void BasePersistentValues::Read(JsonReadTransfer& reader) { TransferBaseValues(*this, reader); }
void BasePersistentValues::Write(JsonWriteTransfer& writer) { TransferBaseValues(*this, writer); }

void PersistentValues::Reset()
{
    BasePersistentValues::Reset();
    customEventTime = 0;
    customEventCount = 0;
}

void PersistentValues::Read(JsonReadTransfer& reader)
{
    BasePersistentValues::Read(reader);
    TransferCustomEventValues(*this, reader);
}

void PersistentValues::Write(JsonWriteTransfer& writer)
{
    BasePersistentValues::Write(writer);
    TransferCustomEventValues(*this, writer);
}

bool LoadPersistentValues(BasePersistentValues& values, CloudWebService::CloudServiceHandler* storage)
{
    core::string text;
    if (storage != nullptr)
    {
        // A failed read does not fall back to the preference: with a handler given, its file is
        // the only source.
        if (!storage->ReadFile(core::string(kValuesFile), text))
            return false;
    }
    else
        text = PlayerPrefsStore::GetString(core::string(kValuesPreference), core::string());
    if (text.empty())
        return false;
    // The view does not own the bytes; text is declared earlier and so outlives the reader.
    JsonReadTransfer reader(std::string_view(text.c_str(), text.size()), kSkipOwnerReference, kMemSerialization, "Saved cloud values");
    if (!ParsedAnObject(reader))
        return false;
    // A virtual call: a PersistentValues passed as its base also reads the custom-event budget.
    values.Read(reader);
    return true;
}

bool SavePersistentValues(BasePersistentValues& values, CloudWebService::CloudServiceHandler* storage)
{
    JsonWriteTransfer writer(0);
    values.Write(writer);
    core::string text;
    writer.Print(text, false);
    if (storage != nullptr)
        return storage->SaveFile(core::string(kValuesFile), text.c_str(), text.size());
    return PlayerPrefsStore::SetString(core::string(kValuesPreference), text);
}

// ---- Configuration sections

void ConfigHandlerRegistry::Release()
{
    // fetch_sub returns the count before the decrement. From 2, the first release sees 2 and keeps
    // the object, the second sees 1 and deletes it. A caller must not touch the registry after
    // giving up its reference.
    if (m_RefCount.fetch_sub(1) == 1)
        delete this;
}

bool ConfigHandlerRegistry::Register(const core::string& key, HandlerFunction function, void* userData)
{
    Mutex::AutoLock lock(m_Lock);
    // Creates an empty list for a new key. Duplicates are not looked for: the same function and
    // user data registered twice are called twice per dispatch.
    HandlerList& list = m_Handlers[key];
    // The entries are a fixed array, so the 65th handler of a key is refused instead of written
    // past the end.
    if (list.count == kMaxCallback)
    {
        ErrorString("Callback registration failed. Increase kMaxCallback.");
        return false;
    }
    list.entries[list.count++] = Entry{ function, userData };
    return true;
}

void ConfigHandlerRegistry::Unregister(const core::string& key, HandlerFunction function, void* userData)
{
    Mutex::AutoLock lock(m_Lock);
    auto found = m_Handlers.find(key);
    if (found == m_Handlers.end())
        return;
    HandlerList& list = found->second;
    for (int i = 0; i < list.count; ++i)
    {
        if (list.entries[i].function != function || list.entries[i].userData != userData)
            continue;
        // Closes the gap and keeps registration order: removing B from A, B, C leaves A, C and a
        // count of 2. A list that reaches 0 stays in the map, and Dispatch skips it.
        for (int j = i + 1; j < list.count; ++j)
            list.entries[j - 1] = list.entries[j];
        --list.count;
        return;
    }
}

bool ConfigHandlerRegistry::Dispatch(const core::string& text)
{
    // Parsed before the lock is taken, so a long text does not hold up registrations. A valid text
    // that is no object, such as [1], gives false without a warning.
    JsonReadTransfer reader(std::string_view(text.c_str(), text.size()), kSkipOwnerReference, kMemSerialization, "Remote config");
    if (!ParsedAnObject(reader))
    {
        // Nothing is dispatched: every handler keeps the configuration it had.
        if (reader.GetParseErrorCode() != 0)
            WarningString(reader.GetParseErrorText().c_str());
        return false;
    }
    Mutex::AutoLock lock(m_Lock);
    for (const auto& [key, list] : m_Handlers)
    {
        // A key absent from the document calls nobody, so its handlers keep the configuration they
        // had.
        if (list.count == 0 || reader.GetValueForKey(key.c_str()) == nullptr)
            continue;
        // The lock stays held while handlers run, so other threads that register, unregister or
        // count handlers wait until the dispatch ends.
        for (int i = 0; i < list.count; ++i)
            list.entries[i].function(list.entries[i].userData, key, reader);
    }
    return true;
}

int ConfigHandlerRegistry::HandlerCount(const core::string& key) const
{
    Mutex::AutoLock lock(m_Lock);
    auto found = m_Handlers.find(key);
    return found == m_Handlers.end() ? 0 : found->second.count;
}

// ---- The "connect" section

const char* const kDefaultEventsEndPoint = "https://127.0.0.1/v1/events";
const char* const kDefaultEventsNewEndPoint = "https://127.0.0.1/v1/events";
const char* const kDefaultConfigEndPoint = "https://127.0.0.1";

SessionConfig::SessionConfig() { Assign(dispatchRetryInSec, { 1, 2, 30, 60, 120, 300 }); }

ConnectConfig::ConnectConfig() : eventsEndPoint(kDefaultEventsEndPoint), eventsNewEndPoint(kDefaultEventsNewEndPoint), configEndPoint(kDefaultConfigEndPoint)
{
    Assign(appRunningTimeoutInSec, { 60, 120, 120, 300, 600, 900 });
}

void ReadIntervalList(JsonReadTransfer& reader, const char* name, dynamic_array<int32_t>& list)
{
    const JsonValue* member = reader.GetValueForKey(name);
    if (member == nullptr || !member->IsArray())
        return;
    // Collected apart from the caller's list, which stays whole when nothing usable is found: [0,
    // 30, 60] gives {30, 60}, while [0, 0] or an empty array changes nothing.
    dynamic_array<int32_t> read;
    // The limit counts entries before zeros are dropped, so a non-zero value in 21st place is
    // ignored even after twenty zeros.
    const rapidjson::SizeType count = member->Size() < static_cast<rapidjson::SizeType>(kMaxIntervals) ? member->Size() : kMaxIntervals;
    for (rapidjson::SizeType i = 0; i < count; ++i)
    {
        const int32_t seconds = static_cast<int32_t>(jsonread_detail::ReadInteger((*member)[i], true));
        if (seconds != 0)
            read.push_back(seconds);
    }
    if (!read.empty())
        list = read;
}

void ReadConnectConfig(void* userData, const core::string&, JsonReadTransfer& reader)
{
    // The user data must be the ConnectConfig given at registration; nothing here checks it.
    ConnectConfig& config = *static_cast<ConnectConfig*>(userData);
    JsonReadTransfer::Saved connect;
    if (!reader.BeginNestedField("connect", 0, "ConfigValue", connect))
        return;
    reader.Transfer(config.enabled, "enabled");
    reader.Transfer(config.eventsEndPoint, "events_end_point");
    reader.Transfer(config.eventsNewEndPoint, "events_new_end_point");
    reader.Transfer(config.protocolVersion, "protocol_version");
    // The section may be something other than an object, and the list is looked up by member name,
    // so the kind is checked first.
    if (reader.GetCurrentNode()->IsObject())
        ReadIntervalList(reader, "app_running_timeout_in_sec", config.appRunningTimeoutInSec);
    JsonReadTransfer::Saved session;
    if (reader.BeginNestedField("session", 0, "SessionConfig", session))
    {
        // Read into a local so that 0 counts as not given: the timeout then keeps its earlier
        // value, 1800 by default.
        int32_t resume = 0;
        reader.Transfer(resume, "resume_timeout_in_sec");
        if (resume != 0)
            config.session.resumeTimeoutInSec = resume;
        if (reader.GetCurrentNode()->IsObject())
            ReadIntervalList(reader, "dispatch_retry_in_sec", config.session.dispatchRetryInSec);
        JsonReadTransfer::Saved grouping;
        if (reader.BeginNestedField("grouping", 0, "GroupingConfig", grouping))
        {
            GroupingConfig& g = config.session.grouping;
            reader.Transfer(g.maxNumInQueue, "max_num_in_queue");
            reader.Transfer(g.maxNumInGroup, "max_num_in_group");
            reader.Transfer(g.minWaitNumInGroup, "min_wait_num_in_group");
            reader.Transfer(g.maxTimeoutInSec, "max_timeout_in_sec");
            reader.Transfer(g.archivedSessionExpiryInSec, "archived_session_expiry_time_in_sec");
            reader.Transfer(g.maxContinuousRequest, "max_continuous_request");
            reader.Transfer(g.maxContinuousRequestTimeoutInSec, "max_continuous_request_timeout_in_sec");
            reader.EndNestedField(grouping);
        }
        reader.EndNestedField(session);
    }
    // Nested fields are closed innermost first, each only if it was opened. Without this the next
    // handler in the dispatch would start inside "connect" instead of at the document's root.
    reader.EndNestedField(connect);
}

void RegisterConnectConfig(ConfigHandlerRegistry& registry, ConnectConfig& config, bool& registered)
{
    if (registered)
        return;
    // Takes the result of Register, so a refused registration leaves the flag false and can be
    // tried again.
    registered = registry.Register(core::string("connect"), &ReadConnectConfig, &config);
}

void UnregisterConnectConfig(ConfigHandlerRegistry& registry, ConnectConfig& config, bool& registered)
{
    if (!registered)
        return;
    // Entries are matched by address, so this has to be the same config object that was
    // registered.
    registry.Unregister(core::string("connect"), &ReadConnectConfig, &config);
    registered = false;
}

// ---- The cloud user id

core::string GetCloudUserId(OrvexConnectSettings& settings)
{
    // A reference into the settings: each assignment below also fills the cache, and later calls
    // return at once.
    core::string& cached = settings.CachedCloudUserId();
    if (!cached.empty())
        return cached;
    cached = PlayerPrefsStore::GetString(core::string(kCloudUserIdPreference), core::string());
    // An id of 32 zeros falls through here and is overwritten by one of the steps below.
    if (!cached.empty() && !(cached == kNoUserId))
        return cached;
    const PlayerSettings* player = FindPlayerSettings();
    const core::string legacy =
        OrvexAnalyticsSettings::GetLegacyAnalyticsUserId(GetPersistentDataFolder(), player != nullptr ? player->cloudProjectId : core::string());
    if (!legacy.empty())
    {
        cached = legacy;
        // Stored under the preference so that later runs find the older id there without the
        // legacy lookup.
        PlayerPrefsStore::SetString(core::string(kCloudUserIdPreference), cached);
        return cached;
    }
    OrvexUUID uuid;
    GenerateUUID(uuid);
    cached = UUIDToHexString(uuid);
    PlayerPrefsStore::SetString(core::string(kCloudUserIdPreference), cached);
    // A generated id cannot be worked out again; if it were lost before being saved, the next run
    // would make a different one.
    PlayerPrefsStore::Sync();
    return cached;
}
} // namespace Connect
} // namespace OrvexEngine
