// The connect client: the engine's own client of the online analytics service, one per
// process. It follows the player session, fetches the service's JSON configuration (cached in
// the handler's "config" file with its ETag), hands its sections to their registered readers,
// keeps the common header that goes out with every batch, queues the lifecycle events and
// runs the app-running timer from player-loop slot 8. Driven only by engine callbacks.
//
// Threads: state changes, session notifications, the tick and applying a configuration run on
// the main thread; OnFileRead and OnDownloadFinished arrive on the cloud handler's worker,
// which parses the configuration and posts the applying to the main thread. The state is
// atomic; the pending events have their own recursive lock, so QueueRecord is safe anywhere.
#pragma once

#include "Runtime/CloudServices/CloudServiceHandler.h"
#include "Runtime/Connect/ConnectConfig.h"
#include "Runtime/Connect/RemoteSettings.h"
#include "Runtime/PlatformLayer/iOS/DeviceQueries.h"
#include "Runtime/Serialize/ConnectRequestHolders.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace OrvexEngine
{
namespace CloudWebService
{
class CloudServiceEvent;
struct CloudEventRecord;
}

namespace Connect
{
enum ConnectState : int32_t
{
    kConnectStateNone = 0,
    kConnectStateStarted = 1,
    kConnectStateFetchingConfig = 2,
    kConnectStateRunning = 3,
    kConnectStatePaused = 4,
    kConnectStateStopped = 5,
};

// The identification sent with every batch of events.
struct ConnectCommonHeader
{
    core::string appId, userId;
    uint64_t sessionId = 0;
    core::string sdkVersion;
    bool debugDevice = false;
    core::string platformName;
    uint32_t platformId = 0;
    core::string cloudUserId, cloudProjectId, organizationId, localProjectId, buildGuid, machineId, deviceId, licenseHash;

    // One compact JSON object, members in the service's order; empty texts are left out.
    core::string ToJson() const;
};

// What the last device-info report was made from.
struct DeviceInfoCache
{
    core::string osVersion, appVersion, engineVersion;
    bool rooted = false, debugBuild = false;
};

class BaseOrvexConnectClient : public CloudWebService::ICloudServiceHandlerListener, public CloudWebService::CloudServiceAllocated
{
public:
    BaseOrvexConnectClient();
    ~BaseOrvexConnectClient() override;
    BaseOrvexConnectClient(const BaseOrvexConnectClient&) = delete;
    BaseOrvexConnectClient& operator=(const BaseOrvexConnectClient&) = delete;

    void OnDownloadFinished(const core::string& name, const core::string& etag, bool modified, uint32_t responseCode) override;
    void OnFileRead(const core::string& name, const core::string& data, bool succeeded) override;

    // Hands the record to the handler when running (or when immediate), else keeps it for the
    // next run. Takes over the caller's reference.
    virtual void QueueRecord(CloudWebService::CloudEventRecord* record, bool immediate);
    virtual void SendEvent(CloudWebService::CloudServiceEvent& event, bool immediate);
    virtual CloudWebService::CloudServiceHandler* CreateServiceHandler() = 0;
    virtual void OnStart();
    virtual void OnFetchConfig();
    virtual void OnRun();
    virtual void SaveRunningState();
    virtual void OnPause();
    virtual void OnStop();
    virtual void SendAppRunningEvent() = 0;

    // A record of the event with its time stamp set now, its text in the given type prefix and
    // version, one reference.
    CloudWebService::CloudEventRecord* MakeRecord(CloudWebService::CloudServiceEvent& event, const char* prefix, uint32_t version);

    // The state machine's one entry; false when refused or a transition is under way.
    bool RequestState(int32_t requested);
    void OnSessionStateChanged(int32_t sessionState, uint64_t sessionId, uint64_t elapsed);
    // Player-loop slot 8: the app-running timer.
    void Update();
    // Takes over a parsed configuration on the main thread.
    void ApplyConfig();
    // The configuration request to the service (the answer is written to the "config" file).
    void SendConfigRequest();

    static bool IsDebugDevice();
    static core::string GetDeviceId();

    int32_t GetState() const { return m_State.load(); }
    const ConnectCommonHeader& GetCommonHeader() const { return m_Header; }
    const ConnectConfig& GetConnectConfig() const { return m_Config; }
    ConfigHandlerRegistry* GetConfigHandlerRegistry() const { return m_Registry; }
    CloudWebService::CloudServiceHandler* GetServiceHandler() const { return m_Handler; }
    const core::string& GetServiceName() const { return m_ServiceName; }
    uint32_t GetProtocolVersion() const { return static_cast<uint32_t>(m_ProtocolVersion); }
    DeviceInfoCache& GetDeviceInfoCache() { return m_DeviceInfoCache; }
    size_t GetPendingEventCount();
    bool IsConfigurationApplied() const { return m_ConfigApplied; }
    bool IsConfigurationEnabled() const { return m_ConfigEnabled; }
    void SetAppRunningTimerEnabled(bool enabled) { m_AppRunningTimerEnabled = enabled; }
    bool IsAppRunningTimerEnabled() const { return m_AppRunningTimerEnabled; }
    uint32_t GetAppRunningInterval() const { return m_AppRunningInterval; }
    uint64_t GetFocusDuration() const { return m_FocusDuration; }
    uint64_t GetPlayDuration() const { return m_PlayDuration; }
    uint64_t GetUserDuration() const { return m_UserDuration; }

protected:
    // Takes the session-state handler and the per-frame tick out of the engine (again: harmless).
    void UnregisterEngineHooks();
    // Initialisation from the connect settings before the first start; false without settings
    // or when the run is not interactive outside test mode.
    bool Initialize();
    void Shutdown();
    void FillDispatcherConfig();
    void StoreState(int32_t state);
    virtual void RequestAdsId() {}

    std::atomic<int32_t> m_State{ kConnectStateNone };
    int32_t m_DispatchProtocol = 0;
    int32_t m_ProtocolVersion = 1;
    core::string m_ServiceName{ "analytics", kMemCloudService };
    core::string m_AppId, m_LocalProjectId;
    uint64_t m_FocusDuration = 0, m_PlayDuration = 0, m_UserDuration = 0;
    uint32_t m_AppRunningLastTime = 0, m_AppRunningStep = 0, m_AppRunningInterval = 3600;
    bool m_AppRunningTimerEnabled = false;
    bool m_SessionChanged = false;
    bool m_StorageAvailable = false;
    bool m_ConfigApplied = false;
    std::atomic<bool> m_ConfigReadOnce{ false };
    bool m_ConfigEnabled = true;
    bool m_TransitionInProgress = false;
    core::string m_CustomConfigUrl, m_CustomEventsUrl, m_CustomNewEventsUrl;
    CloudWebService::DataDispatcherConfig m_DispatcherConfig;
    CloudWebService::CloudServiceHandler* m_Handler = nullptr;
    std::recursive_mutex m_PendingLock;
    uint32_t m_StartFlags = 0;
    DeviceInfoCache m_DeviceInfoCache;
    ConnectCommonHeader m_Header;
    ConfigHandlerRegistry* m_Registry = nullptr;
    ConnectConfig m_Config;
    bool m_ConfigRegistered = false;
    BasePersistentValues* m_PersistentValues = nullptr;
    std::vector<CloudWebService::CloudEventRecord*> m_PendingEvents;
};

class OrvexConnectClient : public BaseOrvexConnectClient, public IAdsIdListener
{
public:
    OrvexConnectClient();
    ~OrvexConnectClient() override;

    void SendEvent(CloudWebService::CloudServiceEvent& event, bool immediate) override;
    CloudWebService::CloudServiceHandler* CreateServiceHandler() override;
    void OnStart() override;
    void SendAppRunningEvent() override;
    // The advertising identifier's answer: posted as a device-information event when there is one.
    void OnAdsIdResult(const core::string& adsId, bool trackingEnabled, const core::string& errorText) override;

    PersistentValues& GetPersistentValues() { return m_Values; }
    RemoteSettingsStore& GetRemoteSettings() { return m_RemoteSettings; }
    void SetConnectSettingsExist(bool exist) { m_ConnectSettingsExist = exist; }
    bool ConnectSettingsExist() const { return m_ConnectSettingsExist; }
    // The analytics service counts itself in while it is enabled; nothing is sent at zero.
    void AddServiceUser() { ++m_ServiceUsers; }
    void RemoveServiceUser()
    {
        if (m_ServiceUsers > 0)
            --m_ServiceUsers;
    }
    int32_t GetServiceUsers() const { return m_ServiceUsers; }

protected:
    void RequestAdsId() override;

private:
    PersistentValues m_Values;
    RemoteSettingsStore m_RemoteSettings;
    bool m_ConnectSettingsExist = false;
    int32_t m_ServiceUsers = 1;
};

// The process's client, made on first call; destroyed at static cleanup.
OrvexConnectClient* GetConnectClient();
// Whether the process's client has been made (nothing is made by asking).
bool ConnectClientExists();
// Destroys the process's client now (tests; the static cleanup does it otherwise).
void DestroyConnectClient();
// Player-loop slot 8.
void ConnectClientUpdate();
} // namespace Connect
} // namespace OrvexEngine
