// The analytics service over the connect client: made at the process's first session start by
// the analytics manager (class 303, slot 21), it reads the configuration's "analytics"
// section, switches the client's app-running timer on and reports every scene the player loads
// as the custom event "orvex.sceneLoad". Custom events carry named, typed parameters in the
// order they were added. The section's custom-event limits are read and kept; nothing here
// applies them, since scripts have no way to send custom events. Main thread; the section
// reader runs on the cloud handler's worker while the registry dispatches.
#pragma once

#include "Runtime/CloudServices/CloudServiceEvent.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Objects/GameManager.h"

#include <atomic>
#include <map>

class JsonReadTransfer;

namespace OrvexEngine
{
namespace Connect
{
class ConfigHandlerRegistry;
class OrvexConnectClient;
}

namespace Analytics
{
struct CustomEventConfig
{
    int32_t maxNameSize = 100;
    int32_t maxEventPerHour = 100;
    int32_t maxNumOfItems = 10;
    int32_t maxTotalItemsSize = 500;
};

// The "analytics" section.
struct AnalyticsConfig
{
    bool enabled = true;
    CustomEventConfig customEvent;
};

// The "analytics" handler: reads the section into the AnalyticsConfig its user data points at;
// absent members keep their values.
void ReadAnalyticsConfig(void* config, const core::string& key, JsonReadTransfer& reader);

struct CustomParamValue
{
    enum Kind : int32_t
    {
        kInt = 0,
        kUint = 1,
        kUint64 = 2,
        kDouble = 3,
        kBool = 4,
        kString = 5,
    };
    int32_t kind = kInt;
    uint64_t bits = 0;
    core::string text;
};

// A custom event: its own name and its parameters, written as "custom_params" in the order
// they were added.
class UserCustomEvent : public CloudWebService::CloudServiceEvent
{
public:
    explicit UserCustomEvent(const core::string& name) : CloudServiceEvent("custom", 0), m_EventName(name) {}
    void Transfer(JsonWriteTransfer& writer) override;

    // False, changing nothing, when the key is already there.
    bool AddString(const core::string& key, const core::string& value);
    bool AddInt(const core::string& key, int32_t value);
    bool AddUint(const core::string& key, uint32_t value);

    const core::string& GetEventName() const { return m_EventName; }
    uint64_t GetParameterCount() const { return m_ParameterCount; }
    // Key lengths plus value sizes (a string's length, 4 for the integers).
    uint64_t GetTotalSize() const { return m_TotalSize; }

private:
    bool Add(const core::string& key, CustomParamValue value, uint64_t size);

    core::string m_EventName;
    std::map<core::string, CustomParamValue> m_Parameters;
    std::map<uint64_t, core::string> m_Order;
    uint64_t m_ParameterCount = 0;
    uint64_t m_TotalSize = 0;
};

class BaseOrvexAnalytics : public CloudWebService::CloudServiceAllocated
{
public:
    virtual ~BaseOrvexAnalytics() = default;
    virtual bool IsEnabled() const = 0;
};

class OrvexAnalytics : public BaseOrvexAnalytics
{
public:
    OrvexAnalytics();
    ~OrvexAnalytics() override;
    OrvexAnalytics(const OrvexAnalytics&) = delete;
    OrvexAnalytics& operator=(const OrvexAnalytics&) = delete;

    void Retain() { m_RefCount.fetch_add(1); }
    // The last release destroys the service.
    void Release();

    // Counts the service among the client's service users while on.
    void SetEnabled(bool on);
    // Registers the scene handler and the section reader and turns the app-running timer on.
    void Activate();
    void Deactivate();
    // The configuration's "enabled" and the service's own flag.
    bool IsEnabled() const override { return m_Config.enabled && m_Enabled; }
    bool IsActive() const { return m_Active; }
    const AnalyticsConfig& GetConfig() const { return m_Config; }

    // Reports the scene of that handle as "orvex.sceneLoad" when it has a build index and a name.
    void OnSceneIntegrated(SceneHandle scene);

private:
    // The process's client while it exists: the service may outlive it (the static clean-ups
    // destroy the client, the managers go with their scene data), so no pointer to it is kept.
    static Connect::OrvexConnectClient* Client();

    core::string m_Name{ "analytics", kMemCloudService };
    std::atomic<int32_t> m_RefCount{ 1 };
    bool m_Active = false;
    bool m_Enabled = false;
    bool m_ReaderRegistered = false;
    Connect::ConfigHandlerRegistry* m_Registry = nullptr;
    AnalyticsConfig m_Config;
};
} // namespace Analytics
} // namespace OrvexEngine

class OrvexAnalyticsManager : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(OrvexAnalyticsManager, GlobalGameManager)
public:
    static constexpr int32_t kClassID = 303;

    explicit OrvexAnalyticsManager(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~OrvexAnalyticsManager() override;

    // Session state 1 makes and activates the service once per process.
    void OnSessionStateChanged(int32_t state);
    OrvexEngine::Analytics::OrvexAnalytics* GetAnalytics() const { return m_Analytics; }

private:
    OrvexEngine::Analytics::OrvexAnalytics* m_Analytics = nullptr;
};

OrvexAnalyticsManager* GetOrvexAnalyticsManager();
void RegisterAnalyticsManagerClass();
