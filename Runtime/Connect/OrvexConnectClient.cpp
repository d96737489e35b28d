/*
 * Runs the player's analytics session as a state machine: session notices become state requests,
 * RequestState picks the state to enter, and the matching On method does the work. A run needs a
 * configuration, so the first fetch reads the cached file and then asks the network, and
 * ApplyConfig starts the run on the main thread. Events become records that go to the cloud
 * handler; those sent too early wait in a locked list that OnRun empties. The concrete client adds
 * device facts, crash report data and the count of services that want events.
 */
#include "Runtime/Connect/OrvexConnectClient.h"

#include <atomic>
#include <cstring>

#include "Runtime/Assets/DataFolders.h"
#include "Runtime/CloudServices/CloudServiceEvent.h"
#include "Runtime/CloudServices/CloudWebServicesManager.h"
#include "Runtime/CloudServices/EventDataBlock.h"
#include "Runtime/Connect/AppInfoProvider.h"
#include "Runtime/Connect/ConnectEvents.h"
#include "Runtime/Connect/OrvexConnectService.h"
#include "Runtime/Connect/OrvexConnectSettings.h"
#include "Runtime/Core/CommandLine.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Core/StaticInitialize.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/PlatformLayer/iOS/DeviceQueries.h"
#include "Runtime/PlatformLayer/iOS/ShellSettings.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Serialize/JsonWriteTransfer.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Threads/BackgroundWorker.h"
#include "Runtime/WebRequest/ExceptionReport.h"

namespace OrvexEngine
{
namespace Connect
{
using CloudWebService::CloudEventRecord;
using CloudWebService::CloudServiceEvent;
using CloudWebService::CloudServiceHandler;

namespace
{
const char kConfigFile[] = "config";
// A downloaded configuration lands here first and replaces the cached one only once it was read:
// a broken answer must not cost the last good configuration at the next launch.
const char kConfigDownloadFile[] = "config.download";
const char kPlatformName[] = "iPhonePlayer";
constexpr uint32_t kPlatformId = 8;
// Seconds between app-running events when the configuration lists no intervals: one hour.
constexpr uint32_t kDefaultAppRunningInterval = 3600;

OrvexConnectClient* s_Client = nullptr;
// Counts the clients destroyed: main-thread work carries the count it was queued under, so that
// work a destroyed client queued never reaches the next one (whose configuration it is not).
std::atomic<uintptr_t> s_ClientGeneration{ 0 };

// The count itself travels in the callback's pointer argument, so the result must not be
// dereferenced.
void* CurrentClientTag() { return reinterpret_cast<void*>(s_ClientGeneration.load()); }
// The null test covers the time after a client is destroyed and before the next is made. It also
// lets callers use GetConnectClient without creating a client by accident.
bool IsForCurrentClient(void* tag) { return s_Client != nullptr && reinterpret_cast<uintptr_t>(tag) == s_ClientGeneration.load(); }
// The start half is empty because GetConnectClient makes the client on first use; this
// registration is there for its destruction.
StaticInitCleanupRegistration s_ClientCleanup([](void*) {}, [](void*) { DestroyConnectClient(); }, 0);

// The GUID as 32 lower-case hexadecimal digits, its four words in order.
core::string GUIDText(const OrvexGUID& guid)
{
    // Zero padding keeps the length fixed: the words 1, 0xab, 0 and 0xffffffff give
    // 00000001000000ab00000000ffffffff.
    return FormatString("%08x%08x%08x%08x", guid.data[0], guid.data[1], guid.data[2], guid.data[3]);
}

void SessionStateChanged(const void* client, int32_t state, uint64_t sessionId, uint64_t elapsed)
{
    static_cast<BaseOrvexConnectClient*>(const_cast<void*>(client))->OnSessionStateChanged(state, sessionId, elapsed);
}

// Work the handler's worker hands to the main thread; the client that queued it may be gone by
// then, in which case nothing happens.
void ApplyConfigOnMainThread(void* tag)
{
    if (IsForCurrentClient(tag))
        GetConnectClient()->ApplyConfig();
}

bool TestModeSettings(const OrvexConnectSettings& settings) { return settings.m_TestMode; }

// Reads name the file; downloads name the path they wrote.
bool IsFileNamed(const core::string& name, const char* file)
{
    const size_t length = std::strlen(file);
    // "cache/config" matches "config", while "myconfig" does not, because the character before the
    // match is not a slash. The equal-length test comes before the index, which would otherwise
    // wrap below zero for a bare file name.
    return name.size() >= length && std::memcmp(name.c_str() + name.size() - length, file, length) == 0 &&
           (name.size() == length || name.c_str()[name.size() - length - 1] == '/');
}

bool IsConfigFile(const core::string& name) { return IsFileNamed(name, kConfigFile) || IsFileNamed(name, kConfigDownloadFile); }

// The device and user facts of a crash report: the client's header, the platform id and the
// system's descriptions.
void FillCrashReportFacts(ExceptionReport& report)
{
    report.platformId = static_cast<int32_t>(kPlatformId);
    report.os = FormatString("%s %s", EngineGetSystemName(), EngineGetSystemVersion());
    report.cpu = GetProcessorArchitecture().c_str();
    report.deviceModel = EngineGetDeviceModel();
    // The same graphics name the device-info event reports, so a report can be matched to it.
    report.gfx = GetGraphicsCapabilities().rendererString.c_str();
    // The facts above need no client. GetConnectClient would create one as a side effect of
    // filling a report, hence the test.
    if (!ConnectClientExists())
        return;
    const ConnectCommonHeader& header = GetConnectClient()->GetCommonHeader();
    report.deviceId = header.deviceId;
    report.cloudUserId = header.userId;
    report.buildGUID = header.buildGuid;
}
} // namespace

// ---- The common header

core::string ConnectCommonHeader::ToJson() const
{
    JsonWriteTransfer writer(0);
    core::string text;
    // Works on a copy because this method is const and Transfer is given a variable it could
    // modify.
    auto writeText = [&writer](const core::string& value, const char* name) {
        core::string copy = value;
        writer.Transfer(copy, name);
    };
    auto writeIfSet = [&writeText](const core::string& value, const char* name) {
        if (!value.empty())
            writeText(value, name);
    };
    // The six basic fields are written even when empty. The optional texts further down are left
    // out when empty, and the debug mark appears only when it is true.
    writeText(appId, "appid");
    writeText(userId, "userid");
    uint64_t session = sessionId;
    writer.Transfer(session, "sessionid");
    writeText(platformName, "platform");
    uint32_t platform = platformId;
    writer.Transfer(platform, "platformid");
    writeText(sdkVersion, "sdk_ver");
    if (debugDevice)
    {
        bool on = true;
        writer.Transfer(on, "debug_device");
    }
    writeIfSet(cloudUserId, "clouduserid");
    writeIfSet(cloudProjectId, "cloudprojectid");
    writeIfSet(organizationId, "organizationid");
    writeIfSet(localProjectId, "localprojectid");
    writeIfSet(buildGuid, "build_guid");
    writeIfSet(machineId, "machineid");
    writeIfSet(deviceId, "deviceid");
    writeIfSet(licenseHash, "license_hash");
    writer.Print(text, false);
    return text;
}

// ---- The base client

BaseOrvexConnectClient::BaseOrvexConnectClient() : m_Registry(new ConfigHandlerRegistry())
{
    GetGlobalCallbacks().sessionStateChanged.Register(nullptr, &SessionStateChanged, this);
    GetPlayerLoopCallbacks()[kPlayerLoopConnectClientUpdate] = &ConnectClientUpdate;
}

void BaseOrvexConnectClient::UnregisterEngineHooks()
{
    GetGlobalCallbacks().sessionStateChanged.Unregister(&SessionStateChanged, this);
    // The slot is cleared only while it still holds this function, so a different callback
    // installed there since then is left in place.
    if (GetPlayerLoopCallbacks()[kPlayerLoopConnectClientUpdate] == &ConnectClientUpdate)
        GetPlayerLoopCallbacks()[kPlayerLoopConnectClientUpdate] = nullptr;
}

BaseOrvexConnectClient::~BaseOrvexConnectClient()
{
    UnregisterEngineHooks();
    {
        std::lock_guard<std::recursive_mutex> guard(m_PendingLock);
        // Parked records still carry the reference they were queued with, and no run will come to
        // release them.
        for (CloudEventRecord* record : m_PendingEvents)
            record->Release();
        m_PendingEvents.clear();
    }
    if (m_Handler != nullptr)
    {
        // The release below need not be the last one, and a handler that lives on must not call
        // back into a destroyed client.
        m_Handler->SetListener(nullptr);
        m_Handler->Release();
        m_Handler = nullptr;
    }
    // Comes before the registry's release because it still uses the registry, which was given the
    // address of m_Config.
    UnregisterConnectConfig(*m_Registry, m_Config, m_ConfigRegistered);
    m_Registry->Release();
}

bool BaseOrvexConnectClient::IsDebugDevice()
{
    const BuildSettings* build = FindBuildSettings();
    return build != nullptr && build->isDebugBuild;
}

core::string BaseOrvexConnectClient::GetDeviceId()
{
    const char* id = EngineGetDeviceUniqueIdentifier();
    // A null identifier becomes an empty string, which ToJson leaves out of the header.
    return core::string(id != nullptr ? id : "");
}

size_t BaseOrvexConnectClient::GetPendingEventCount()
{
    std::lock_guard<std::recursive_mutex> guard(m_PendingLock);
    return m_PendingEvents.size();
}

void BaseOrvexConnectClient::StoreState(int32_t state)
{
    int32_t current = m_State.load();
    // A failed exchange reloads current, so the loop ends once the new state is stored, whatever
    // was there before.
    while (!m_State.compare_exchange_weak(current, state))
    {
    }
}

// The caller names a goal, and the state entered may be a step on the way to it: a request to run
// from Started enters FetchingConfig and returns true, although the client is not running yet.
// False means that no transition ran.
bool BaseOrvexConnectClient::RequestState(int32_t requested)
{
    // A request made from inside an On method is refused, not queued, so transitions never nest.
    if (m_TransitionInProgress)
        return false;
    const int32_t current = m_State.load();
    if (requested == current)
        return false;
    int32_t next = requested;
    switch (current)
    {
        case kConnectStateNone:
        case kConnectStateStopped:
            // Before the first start and after a stop nothing but a start is accepted; a pause or
            // run request has no effect there.
            if (requested != kConnectStateStarted)
                return false;
            break;
        case kConnectStateStarted:
            if (requested == kConnectStatePaused)
                return false;
            if (requested == kConnectStateRunning)
                next = kConnectStateFetchingConfig;
            break;
        case kConnectStateFetchingConfig:
            // Only the fetch's end runs the client: a second session start (another session
            // service, a resume) while it fetches would run it on no configuration at all.
            if (requested == kConnectStateRunning && !m_ConfigApplied)
                return false;
            // A disabled configuration ends the fetch in Paused, so the session never opens and no
            // events are dispatched for it.
            if (requested == kConnectStateRunning && !m_ConfigEnabled)
                next = kConnectStatePaused;
            break;
        case kConnectStatePaused:
            // A resume in the same session goes straight from Paused to Running. A new session, or
            // one without an applied configuration, goes through FetchingConfig first.
            if (requested == kConnectStateRunning && !(m_ConfigApplied && !m_SessionChanged))
                next = kConnectStateFetchingConfig;
            break;
        default:
            break;
    }
    if (next == current)
        return false;
    m_TransitionInProgress = true;
    bool ran = true;
    // The On methods store the new state themselves, because OnPause and OnStop still have events
    // to send while the old state is in force.
    switch (next)
    {
        case kConnectStateStarted: OnStart(); break;
        case kConnectStateFetchingConfig: OnFetchConfig(); break;
        case kConnectStateRunning: OnRun(); break;
        case kConnectStatePaused: OnPause(); break;
        case kConnectStateStopped: OnStop(); break;
        default: ran = false; break;
    }
    m_TransitionInProgress = false;
    return ran;
}

void BaseOrvexConnectClient::OnStart()
{
    StoreState(kConnectStateStarted);
    // Forces a fresh fetch for this start, even if an earlier session had already applied a
    // configuration.
    m_ConfigApplied = false;
    m_Header.appId = m_AppId;
    m_Header.sdkVersion = core::string("u") + kConnectEngineVersion;
    m_Header.platformName = kPlatformName;
    m_Header.platformId = kPlatformId;
    m_Header.localProjectId = m_LocalProjectId;
    m_Header.debugDevice = IsDebugDevice();
    OrvexConnectSettings* settings = GetOrvexConnectSettings();
    m_Header.userId = settings != nullptr ? GetCloudUserId(*settings) : core::string();
    // Without a persistent folder the load and save calls for the persistent values are given a
    // null handler instead.
    m_StorageAvailable = !GetPersistentDataFolder().empty();
    // Shutdown clears m_Handler, so a restart obtains the handler anew. The AddRef pairs with the
    // Release in Shutdown or in the destructor.
    if (m_Handler == nullptr)
    {
        m_Handler = CreateServiceHandler();
        if (m_Handler != nullptr)
            m_Handler->AddRef();
    }
    // Has to precede the first fetch, so that the reader is in place when OnFileRead dispatches
    // the document.
    RegisterConnectConfig(*m_Registry, m_Config, m_ConfigRegistered);
    if (m_Handler != nullptr)
    {
        m_Handler->Start(m_Header.appId, m_StartFlags);
        m_Handler->SetListener(this);
    }
}

void BaseOrvexConnectClient::OnFetchConfig()
{
    // The exchange also returns the state being left, which tells a resume from a first fetch.
    const int32_t previous = m_State.exchange(kConnectStateFetchingConfig);
    // Paused before any configuration arrived: the fetch begun then is still under way.
    if (previous == kConnectStatePaused && !m_ConfigApplied)
        return;
    // Until ApplyConfig sets this again, RequestState refuses to run from FetchingConfig.
    m_ConfigApplied = false;
    // The first fetch reads the cached file, and OnFileRead then sends the request. Later fetches
    // go straight to the network, since the cache has already been read.
    if (m_ConfigReadOnce)
        SendConfigRequest();
    else if (m_Handler != nullptr)
        m_Handler->ReadFileAsync(core::string(kConfigFile));
}

void BaseOrvexConnectClient::OnRun()
{
    // Stored first so that the events sent below go to the handler instead of the parked list.
    StoreState(kConnectStateRunning);
    if (m_Handler != nullptr)
    {
        if (m_SessionChanged)
            m_Handler->ResetRetryDelay();
        const GroupingConfig& grouping = m_Config.session.grouping;
        // The session is opened with the complete header and the queue limits before any event of
        // this run is queued.
        m_Handler->StartSession(m_Header.ToJson(), grouping.maxNumInQueue, grouping.maxTimeoutInSec);
        FillDispatcherConfig();
    }
    // Taken before the install step sets the flag, so that RunDeviceInfoStep learns the state from
    // before this run: false on a first launch, true on later ones.
    const bool wasInstalled = m_PersistentValues != nullptr && m_PersistentValues->appInstalled;
    if (m_SessionChanged)
    {
        AppStartEvent start;
        SendEvent(start, true);
        if (m_PersistentValues != nullptr && !m_PersistentValues->appInstalled)
        {
            AppInstallEvent install;
            install.engineVersion = kConnectEngineVersion;
            install.appVersion = GetAppInfoProvider().GetAppVersion();
            SendEvent(install, true);
            m_PersistentValues->appInstalled = true;
        }
    }
    if (m_PersistentValues != nullptr)
    {
        RunDeviceInfoStep(*this, *m_PersistentValues, wasInstalled);
        SavePersistentValues(*m_PersistentValues, m_StorageAvailable ? m_Handler : nullptr);
    }
    {
        std::lock_guard<std::recursive_mutex> guard(m_PendingLock);
        // Emptied last, so events that were parked while the configuration was on its way follow
        // the start and install events in the queue.
        for (CloudEventRecord* record : m_PendingEvents)
        {
            if (m_Handler != nullptr)
                m_Handler->QueueEvent(record);
            record->Release();
        }
        m_PendingEvents.clear();
    }
    // The run has now taken the change; a later pause and resume of this session sends no second
    // start event.
    m_SessionChanged = false;
}

void BaseOrvexConnectClient::SaveRunningState()
{
    SendAppRunningEvent();
    if (m_PersistentValues != nullptr)
        SavePersistentValues(*m_PersistentValues, m_StorageAvailable ? m_Handler : nullptr);
}

void BaseOrvexConnectClient::OnPause()
{
    // Must come before the state changes: the app-running event is not immediate, so once the
    // state is Paused it would be parked instead of reaching the handler and the flush below.
    SaveRunningState();
    StoreState(kConnectStatePaused);
    if (m_Handler != nullptr)
    {
        m_Handler->Flush();
        m_Handler->PauseSession(true);
    }
}

void BaseOrvexConnectClient::OnStop()
{
    // A client stopped from Paused saved its running state when it paused, so it is not saved a
    // second time.
    if (m_State.load() == kConnectStateRunning)
        SaveRunningState();
    AppStopEvent stop;
    // Sent as immediate so that it reaches the handler from any state, and before the flush so
    // that it is part of it.
    SendEvent(stop, true);
    if (m_Handler != nullptr)
        m_Handler->Flush();
    StoreState(kConnectStateStopped);
    if (m_Handler != nullptr)
    {
        m_Handler->StopSession();
        m_Handler->PauseDispatch();
    }
}

CloudEventRecord* BaseOrvexConnectClient::MakeRecord(CloudServiceEvent& event, const char* prefix, uint32_t version)
{
    event.SetTimeStamp(CloudWebService::GetWallClockMilliseconds());
    core::string text;
    CloudWebService::SerializeEvent(event, text, version, prefix);
    // Kind 0 when the record speaks the dispatcher's own protocol; otherwise 2 for the newer
    // line format and 1 for the plain one.
    const int32_t kind = static_cast<int32_t>(version) == m_DispatchProtocol ? 0 : (version != 0 ? 2 : 1);
    // With dispatch protocol 1, a version 1 record gets kind 0 and a version 0 record gets kind 1.
    // With dispatch protocol 0, a version 1 record gets kind 2.
    return CloudEventRecord::Create(text.c_str(), text.size(), static_cast<uint32_t>(event.GetPriority()), kind);
}

void BaseOrvexConnectClient::SendEvent(CloudServiceEvent& event, bool immediate)
{
    QueueRecord(MakeRecord(event, m_ServiceName.c_str(), static_cast<uint32_t>(m_ProtocolVersion)), immediate);
}

void BaseOrvexConnectClient::QueueRecord(CloudEventRecord* record, bool immediate)
{
    if (record == nullptr)
        return;
    // Takes over the caller's reference to the record. It is released here once the handler has
    // the record; a parked record keeps it until OnRun, ApplyConfig or the destructor lets go.
    if (m_Handler != nullptr && (immediate || m_State.load() == kConnectStateRunning))
    {
        m_Handler->QueueEvent(record);
        record->Release();
        return;
    }
    std::lock_guard<std::recursive_mutex> guard(m_PendingLock);
    m_PendingEvents.push_back(record);
}

bool BaseOrvexConnectClient::Initialize()
{
    OrvexConnectSettings* settings = GetOrvexConnectSettings();
    if (settings == nullptr)
        return false;
    // The configuration's answers reach the main thread through the background worker's queue:
    // a program without one (a tool running the player's scene) runs no client.
    if (!HasBackgroundWorker())
        return false;
    // Stays at -1 outside test mode, which the range test below turns into start flags of 0.
    int32_t initMode = -1;
    // Test mode replaces the endpoints that are set and skips the interactive-run check; without
    // it a non-interactive run starts no client.
    if (TestModeSettings(*settings))
    {
        if (!settings->m_TestConfigUrl.empty())
            m_CustomConfigUrl = settings->m_TestConfigUrl;
        if (!settings->m_TestEventUrl.empty())
        {
            m_CustomEventsUrl = settings->m_TestEventUrl;
            m_CustomNewEventsUrl = settings->m_TestEventUrl;
        }
        initMode = settings->m_TestInitMode;
    }
    else if (!IsInteractiveRun())
        return false;
    const PlayerSettings* player = FindPlayerSettings();
    const core::string guid = player != nullptr ? GUIDText(player->productGUID) : GUIDText(OrvexGUID());
    const core::string projectId = player != nullptr ? player->cloudProjectId : core::string();
    // A project with a cloud id is known by that id; any other gets "local." followed by the 32
    // digits of its product GUID.
    m_AppId = projectId.empty() ? core::string("local.") + guid : projectId;
    m_LocalProjectId = guid;
    // Modes 0 to 2 pass through unchanged; a value such as 5 falls back to 0.
    m_StartFlags = initMode >= 0 && initMode <= 2 ? static_cast<uint32_t>(initMode) : 0u;
    RequestState(kConnectStateStarted);
    return true;
}

void BaseOrvexConnectClient::Shutdown()
{
    // Nothing to stop before the first start or once the handler is gone, and a transition under
    // way must not lose its handler. A second Shutdown therefore returns here.
    if (m_State.load() == kConnectStateNone || m_Handler == nullptr || m_TransitionInProgress)
        return;
    RequestState(kConnectStateStopped);
    UnregisterConnectConfig(*m_Registry, m_Config, m_ConfigRegistered);
    // The stop above still needs the handler for its last events, so the listener and the
    // reference go afterwards.
    m_Handler->SetListener(nullptr);
    m_Handler->Release();
    m_Handler = nullptr;
}

void BaseOrvexConnectClient::OnSessionStateChanged(int32_t sessionState, uint64_t sessionId, uint64_t)
{
    // Compared before the header takes the new id; after that the two would be equal.
    const bool newSession = sessionId != m_Header.sessionId;
    // A new session stays a change until a run has taken it (sent its start and, on a first
    // launch, the install): a pause and a resume of the same session before its first run
    // (while the configuration is still on the way) would otherwise leave that run without
    // them, the start lost and the install put off to a later session.
    m_SessionChanged = m_SessionChanged || newSession;
    m_Header.sessionId = sessionId;
    if (sessionState == OrvexConnectService::kSessionPaused)
    {
        RequestState(kConnectStatePaused);
        return;
    }
    if (sessionState == OrvexConnectService::kSessionStopped)
    {
        Shutdown();
        return;
    }
    const int32_t state = m_State.load();
    // A client that is neither started nor stopped skips Initialize and keeps its addresses and
    // ids.
    if ((state == kConnectStateNone || state == kConnectStateStopped) && !Initialize())
        return;
    // Resuming the known session only asks to run. The other starts also ask for the advertising
    // id, provided the run request led to a transition.
    if (sessionState == OrvexConnectService::kSessionResumed && !newSession)
        RequestState(kConnectStateRunning);
    else if (RequestState(kConnectStateRunning))
        RequestAdsId();
}

// ---- Configuration

void BaseOrvexConnectClient::OnFileRead(const core::string& name, const core::string& data, bool succeeded)
{
    // An answer that arrives after the stop is dropped, as are files that do not hold the
    // configuration.
    if (m_State.load() == kConnectStateStopped || !IsConfigFile(name))
        return;
    // A cached configuration is applied before the network answers; a downloaded one that
    // every handler could read becomes the cached one.
    if (succeeded && m_Registry->Dispatch(data) && IsFileNamed(name, kConfigDownloadFile) && m_Handler != nullptr)
        m_Handler->SaveFile(core::string(kConfigFile), data.c_str(), data.size());
    // From the second read on, the main thread applies the result even if the read failed, so that
    // the client does not stay in FetchingConfig; it then uses the values m_Config already holds.
    if (m_ConfigReadOnce)
    {
        GetBackgroundWorker().QueueMainThreadCallback(&ApplyConfigOnMainThread, CurrentClientTag());
        return;
    }
    // The first read may fail, as it does when nothing is cached yet; the network request is sent
    // either way.
    m_ConfigReadOnce = true;
    // Loaded ahead of the request, so the values are in place before OnRun looks at the installed
    // flag.
    if (m_PersistentValues != nullptr)
        LoadPersistentValues(*m_PersistentValues, m_StorageAvailable ? m_Handler : nullptr);
    // The handler's downloads are queued on the main thread.
    GetBackgroundWorker().QueueMainThreadCallback(
        [](void* tag) {
            if (IsForCurrentClient(tag))
                GetConnectClient()->SendConfigRequest();
        },
        CurrentClientTag());
}

void BaseOrvexConnectClient::SendConfigRequest()
{
    if (m_Handler == nullptr)
        return;
    // The test address wins. Otherwise the endpoint comes from m_Config, which by now may hold
    // values from the cached file.
    const core::string url = !m_CustomConfigUrl.empty() ? m_CustomConfigUrl : m_Config.configEndPoint;
    CloudWebService::WWWRestHeaderMap headers;
    headers[core::string("Accept")] = core::string("*/*");
    headers[core::string("Content-Type")] = core::string("application/json");
    // Wraps the header in an object with a single member: with the key k, the body reads
    // {"k":{...}}.
    const core::string body = core::string("{\"") + m_DispatcherConfig.commonKey + "\":" + m_Header.ToJson() + "}";
    m_Handler->QueueDownload(core::string(kConfigDownloadFile), url, &headers, body);
}

void BaseOrvexConnectClient::OnDownloadFinished(const core::string& name, const core::string& etag, bool, uint32_t)
{
    if (m_State.load() == kConnectStateStopped || !IsConfigFile(name))
        return;
    // An answer without an etag leaves the stored one as it is.
    if (!etag.empty() && m_PersistentValues != nullptr)
        m_PersistentValues->configEtag = etag;
    // Answered or not, the download's file holds the newest configuration there is (a failed
    // download leaves the last one received).
    if (m_Handler != nullptr)
        m_Handler->ReadFileAsync(core::string(kConfigDownloadFile));
}

void BaseOrvexConnectClient::ApplyConfig()
{
    m_ConfigEnabled = m_Config.enabled;
    if (!m_ConfigEnabled)
    {
        // With events switched off the parked records will not be sent, so their references are
        // released here.
        std::lock_guard<std::recursive_mutex> guard(m_PendingLock);
        for (CloudEventRecord* record : m_PendingEvents)
            record->Release();
        m_PendingEvents.clear();
    }
    // A negative version means that the configuration names none, and the current one stays.
    if (m_Config.protocolVersion >= 0)
        m_ProtocolVersion = m_Config.protocolVersion;
    // The interval list starts over with each applied configuration.
    m_AppRunningStep = 0;
    m_AppRunningInterval = m_Config.appRunningTimeoutInSec.empty() ? kDefaultAppRunningInterval
                                                                   : static_cast<uint32_t>(m_Config.appRunningTimeoutInSec[0]);
    m_ConfigApplied = true;
    // A configuration that arrives while the client is paused or stopped is kept but starts
    // nothing; the next run request decides.
    if (m_State.load() == kConnectStateFetchingConfig)
        RequestState(kConnectStateRunning);
}

void BaseOrvexConnectClient::FillDispatcherConfig()
{
    // Needs a handler: the last line uses m_Handler without a test, and OnRun calls this inside
    // its own null test.
    const GroupingConfig& grouping = m_Config.session.grouping;
    m_DispatcherConfig.arrayUrl = !m_CustomEventsUrl.empty() ? m_CustomEventsUrl : m_Config.eventsEndPoint;
    m_DispatcherConfig.lineUrl = !m_CustomNewEventsUrl.empty() ? m_CustomNewEventsUrl : m_Config.eventsNewEndPoint;
    m_DispatcherConfig.defaultFormat = m_DispatchProtocol != 0 ? 2 : 1;
    m_DispatcherConfig.maxEventsPerRequest = static_cast<uint32_t>(grouping.maxNumInGroup);
    m_DispatcherConfig.retryIntervals = m_Config.session.dispatchRetryInSec;
    m_DispatcherConfig.archivedSessionExpiry = static_cast<uint32_t>(grouping.archivedSessionExpiryInSec);
    m_DispatcherConfig.maxContinuousRequests = static_cast<uint32_t>(grouping.maxContinuousRequest);
    m_DispatcherConfig.continuousRequestPause = static_cast<uint32_t>(grouping.maxContinuousRequestTimeoutInSec);
    CloudWebService::WWWRestHeaderMap headers;
    if (IsDebugDevice())
        headers[core::string("debug_device")] = core::string("true");
    m_Handler->SetConfig(m_DispatcherConfig, headers);
}

// ---- The app-running timer

void BaseOrvexConnectClient::Update()
{
    if (!m_AppRunningTimerEnabled || m_State.load() != kConnectStateRunning)
        return;
    const uint32_t now = CloudWebService::GetSecondsSinceLaunch();
    // Zero stands for "not started yet": the first update in a run sets the starting point and
    // sends nothing.
    if (m_AppRunningLastTime == 0)
    {
        m_AppRunningLastTime = now;
        return;
    }
    if (now - m_AppRunningLastTime < m_AppRunningInterval)
        return;
    const dynamic_array<int32_t>& intervals = m_Config.appRunningTimeoutInSec;
    // With intervals of 300 and 1800, the first event comes after 300 seconds and later ones every
    // 1800, since the last entry repeats. An empty list keeps the step at 0 and uses the default.
    if (m_AppRunningStep + 1 < intervals.size())
        ++m_AppRunningStep;
    m_AppRunningInterval = intervals.empty() ? kDefaultAppRunningInterval : static_cast<uint32_t>(intervals[m_AppRunningStep]);
    m_AppRunningLastTime = now;
    SendAppRunningEvent();
}

// ---- The concrete client

OrvexConnectClient::OrvexConnectClient()
{
    // The base class works with a null pointer here; pointing it at the concrete client's values
    // is what turns on loading, saving and the install event.
    m_PersistentValues = &m_Values;
    m_RemoteSettings.Register(m_Registry);
    // Read, changed and written back, so that the other crash report services already installed
    // are kept.
    CrashReportServices services = GetCrashReportServices();
    services.fillDeviceFacts = &FillCrashReportFacts;
    SetCrashReportServices(services);
}

OrvexConnectClient::~OrvexConnectClient()
{
    // No session notice or frame reaches the client from here on: the hooks go before the stop.
    UnregisterEngineHooks();
    // After the static cleanup there is no holder, and nothing left to hear from.
    if (AdsIdRequest* request = GetAdsIdRequest())
        request->RemoveListener(this);
    // Cleared only while the hook is still this client's, so that a replacement set by other code
    // survives.
    if (GetCrashReportServices().fillDeviceFacts == &FillCrashReportFacts)
    {
        CrashReportServices services = GetCrashReportServices();
        services.fillDeviceFacts = nullptr;
        SetCrashReportServices(services);
    }
    m_RemoteSettings.Unregister(m_Registry);
    // The stop sends the running and stop events, which need this object whole.
    Shutdown();
}

void OrvexConnectClient::SendEvent(CloudServiceEvent& event, bool immediate)
{
    // While no service counts itself in, events are dropped here, before a record is made. A
    // caller that names the base version of SendEvent passes this test by, as the analytics scene
    // report does.
    if (m_ServiceUsers == 0)
        return;
    BaseOrvexConnectClient::SendEvent(event, immediate);
}

CloudServiceHandler* OrvexConnectClient::CreateServiceHandler()
{
    return ::GetCloudServiceHandler(CloudWebService::kCloudServiceAnalytics);
}

void OrvexConnectClient::OnStart()
{
    // The base start fills the other header fields and leaves the device id and build GUID alone,
    // so both are there when the header is first written as JSON.
    m_Header.deviceId = GetDeviceId();
    // A crash report names the device the events name ("unknown" when the platform withholds it).
    SetCrashReportDeviceIdentifier(m_Header.deviceId.c_str());
    const BuildSettings* build = FindBuildSettings();
    m_Header.buildGuid = build != nullptr ? GUIDText(build->buildGUID) : core::string();
    BaseOrvexConnectClient::OnStart();
}

void OrvexConnectClient::SendAppRunningEvent()
{
    AppRunningEvent event;
    const OrvexConnectService* session = GetOrvexConnectService();
    // The division turns milliseconds into whole seconds and drops the rest: 2999 becomes 2.
    // Without a session service the duration is 0.
    event.duration = static_cast<uint32_t>((session != nullptr ? session->CurrentElapsed() : 0) / 1000);
    event.focusDuration = static_cast<uint32_t>(m_FocusDuration / 1000);
    event.playDuration = static_cast<uint32_t>(m_PlayDuration / 1000);
    event.userDuration = static_cast<uint32_t>(m_UserDuration / 1000);
    event.localTimeOffset = ComputeLocalTimeOffsetMilliseconds();
    SendEvent(event, false);
}

void OrvexConnectClient::RequestAdsId()
{
    const OrvexAdsSettings* ads = GetOrvexAdsSettings();
    AdsIdRequest* request = GetAdsIdRequest();
    // The request keeps this client as its listener, which is why the destructor removes it.
    if (request != nullptr && ads != nullptr && ads->m_Enabled && IsInteractiveRun())
        request->RequestAdsId(this);
}

void OrvexConnectClient::OnAdsIdResult(const core::string& adsId, bool trackingEnabled, const core::string& errorText)
{
    // An error or an empty id sends nothing. Otherwise the event is not immediate, so an id that
    // arrives before the run waits in the parked list.
    if (!errorText.empty() || adsId.empty())
        return;
    DeviceInfoEvent event(adsId, trackingEnabled);
    SendEvent(event, false);
}

OrvexConnectClient* GetConnectClient()
{
    // The cloud services' class-level operator new takes the block under CloudService.
    if (s_Client == nullptr)
        s_Client = new OrvexConnectClient();
    return s_Client;
}

bool ConnectClientExists()
{
    return s_Client != nullptr;
}

void DestroyConnectClient()
{
    // A second call finds no client and returns, so an explicit destruction and the static cleanup
    // can both happen.
    OrvexConnectClient* client = s_Client;
    if (client == nullptr)
        return;
    delete client;
    // Cleared after the destruction: its stop may still ask for the process's client.
    s_Client = nullptr;
    // Raised after the delete, so that work queued during the client's last stop carries the old
    // count as well.
    s_ClientGeneration.fetch_add(1);
}

void ConnectClientUpdate()
{
    // Looks at the pointer directly, so that a frame without a client does not create one.
    if (s_Client != nullptr)
        s_Client->Update();
}
} // namespace Connect
} // namespace OrvexEngine
