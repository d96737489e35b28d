/*
 * Turns scene loads into analytics events and keeps the configuration section that can switch them
 * off. The manager waits for a session to start, then makes the service, which hooks itself to the
 * engine's scene callback and registers a reader for its section with the connect client's
 * registry. Both registrations hold raw pointers into the service, so Deactivate has to undo them
 * before it is destroyed. The client is looked up at each use, because it can be gone before the
 * service is.
 */
#include "Runtime/Connect/OrvexAnalytics.h"

#include "Runtime/Connect/ConnectConfig.h"
#include "Runtime/Connect/OrvexConnectClient.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Serialize/JsonReadTransfer.h"
#include "Runtime/Serialize/JsonWriteTransfer.h"
#include "Runtime/Settings/BuildSettings.h"

#include <cstring>

namespace OrvexEngine
{
namespace Analytics
{
namespace
{
// Serves both as the name the reader is registered under and as the field it opens in the
// document.
const char* const kAnalyticsKey = "analytics";

// The callback list stores its user data as a const pointer; the const is cast away because the
// handler is a non-const method.
void SceneIntegrated(const void* analytics, SceneHandle scene, AwakeFromLoadQueue&, int32_t)
{
    static_cast<OrvexAnalytics*>(const_cast<void*>(analytics))->OnSceneIntegrated(scene);
}

// Taking the value by copy gives Transfer a named variable to work on, even when the caller passes
// an expression such as a comparison.
template<class T>
void Write(JsonWriteTransfer& writer, T value, const char* name)
{
    writer.Transfer(value, name);
}
} // namespace

void ReadAnalyticsConfig(void* userData, const core::string&, JsonReadTransfer& reader)
{
    AnalyticsConfig& config = *static_cast<AnalyticsConfig*>(userData);
    JsonReadTransfer::Saved analytics;
    // With no such section nothing is opened, so there is nothing to close and the configuration
    // stays as it was. Further down, each level that opens is closed again in reverse order. A
    // section that holds just max_name_size 50 under events and custom_event changes that limit to
    // 50 and leaves the others at 100, 10 and 500.
    if (!reader.BeginNestedField(kAnalyticsKey, 0, "ConfigValue", analytics))
        return;
    reader.Transfer(config.enabled, "enabled");
    JsonReadTransfer::Saved events;
    if (reader.BeginNestedField("events", 0, "EventsConfig", events))
    {
        JsonReadTransfer::Saved custom;
        if (reader.BeginNestedField("custom_event", 0, "CustomEventConfig", custom))
        {
            CustomEventConfig& c = config.customEvent;
            reader.Transfer(c.maxNameSize, "max_name_size");
            reader.Transfer(c.maxEventPerHour, "max_event_per_hour");
            reader.Transfer(c.maxNumOfItems, "max_num_of_items");
            reader.Transfer(c.maxTotalItemsSize, "max_total_items_size");
            reader.EndNestedField(custom);
        }
        reader.EndNestedField(events);
    }
    reader.EndNestedField(analytics);
}

// ---- Custom events

bool UserCustomEvent::Add(const core::string& key, CustomParamValue value, uint64_t size)
{
    // Tested before anything changes, so a repeated key keeps its first value, its place in the
    // order and the total size.
    if (m_Parameters.count(key) != 0)
        return false;
    // AddString of "level_name" with "Intro" adds 10 + 5 = 15; AddInt of "level_num" then adds 9 +
    // 4 = 13, which makes 28.
    m_TotalSize += key.size() + size;
    m_Parameters.emplace(key, std::move(value));
    // The parameter map sorts by key, so the running number is what preserves insertion order: "b"
    // added before "a" is also written before it.
    m_Order.emplace(m_ParameterCount++, key);
    return true;
}

bool UserCustomEvent::AddString(const core::string& key, const core::string& value)
{
    CustomParamValue param;
    param.kind = CustomParamValue::kString;
    param.text = value;
    return Add(key, std::move(param), value.size());
}

bool UserCustomEvent::AddInt(const core::string& key, int32_t value)
{
    CustomParamValue param;
    param.kind = CustomParamValue::kInt;
    // Widening through int64_t keeps the sign: -1 fills all 64 bits, and Transfer's cast back to
    // int64_t writes -1 rather than 4294967295.
    param.bits = static_cast<uint64_t>(static_cast<int64_t>(value));
    return Add(key, std::move(param), 4);
}

bool UserCustomEvent::AddUint(const core::string& key, uint32_t value)
{
    CustomParamValue param;
    param.kind = CustomParamValue::kUint;
    param.bits = value;
    return Add(key, std::move(param), 4);
}

void UserCustomEvent::Transfer(JsonWriteTransfer& writer)
{
    CloudServiceEvent::Transfer(writer);
    Write(writer, m_EventName, "name");
    // An event without parameters gets no "custom_params" object at all.
    if (m_Order.empty() || !writer.BeginObjectField("custom_params", 0))
        return;
    for (const auto& entry : m_Order)
    {
        const core::string& key = entry.second;
        // The lookup needs no end check, since Add puts each key into both maps or into neither.
        const CustomParamValue& param = m_Parameters.find(key)->second;
        switch (param.kind)
        {
        case CustomParamValue::kInt:
            Write(writer, static_cast<int64_t>(param.bits), key.c_str());
            break;
        case CustomParamValue::kUint:
        case CustomParamValue::kUint64:
            Write(writer, param.bits, key.c_str());
            break;
        case CustomParamValue::kDouble:
        {
            double value;
            static_assert(sizeof(value) == sizeof(param.bits), "a double fits the value's bits");
            // The double travels as its raw bit pattern; a numeric cast from bits would give a
            // different value.
            std::memcpy(&value, &param.bits, sizeof(value));
            Write(writer, value, key.c_str());
            break;
        }
        case CustomParamValue::kBool:
            Write(writer, param.bits != 0, key.c_str());
            break;
        default:
            Write(writer, param.text, key.c_str());
            break;
        }
    }
    writer.EndObjectField();
}

// ---- The service

Connect::OrvexConnectClient* OrvexAnalytics::Client() { return Connect::ConnectClientExists() ? Connect::GetConnectClient() : nullptr; }

// The client has to exist before SetEnabled runs, because SetEnabled looks it up through Client(),
// which does not create one.
OrvexAnalytics::OrvexAnalytics()
{
    // The service starts the process's client when it is not there yet.
    Connect::GetConnectClient();
    SetEnabled(true);
}

OrvexAnalytics::~OrvexAnalytics()
{
    // Comes first so that no scene callback or section reader still points at this object while it
    // is being destroyed.
    Deactivate();
    SetEnabled(false);
}

void OrvexAnalytics::Release()
{
    // fetch_sub returns the count from before the decrement, so 1 means that this was the last
    // reference.
    if (m_RefCount.fetch_sub(1) == 1)
        delete this;
}

void OrvexAnalytics::SetEnabled(bool on)
{
    // Ignoring a repeated value keeps AddServiceUser and RemoveServiceUser paired; the client
    // drops ordinary events when its user count is zero.
    if (on == m_Enabled)
        return;
    m_Enabled = on;
    Connect::OrvexConnectClient* client = Client();
    if (client == nullptr)
        return;
    if (on)
        client->AddServiceUser();
    else
        client->RemoveServiceUser();
}

void OrvexAnalytics::Activate()
{
    if (m_Active)
        return;
    m_Active = true;
    GetGlobalCallbacks().afterLoadedObjectsAwake.Register(nullptr, &SceneIntegrated, this);
    Connect::OrvexConnectClient* client = Client();
    if (m_Registry == nullptr && client != nullptr)
    {
        // The service keeps its own reference to the registry, so Deactivate can still unregister
        // the reader after the client has gone.
        m_Registry = client->GetConfigHandlerRegistry();
        m_Registry->Retain();
    }
    if (client != nullptr)
        client->SetAppRunningTimerEnabled(true);
    // Records whether registration succeeded, so Deactivate unregisters just what was registered.
    // The reader gets the address of m_Config and writes into it directly.
    if (!m_ReaderRegistered && m_Registry != nullptr)
        m_ReaderRegistered = m_Registry->Register(kAnalyticsKey, &ReadAnalyticsConfig, &m_Config);
}

void OrvexAnalytics::Deactivate()
{
    if (!m_Active)
        return;
    m_Active = false;
    GetGlobalCallbacks().afterLoadedObjectsAwake.Unregister(&SceneIntegrated, this);
    if (m_Registry != nullptr)
    {
        // The reader goes before the registry reference, since that reference may be the last
        // thing keeping the registry alive.
        if (m_ReaderRegistered)
            m_Registry->Unregister(kAnalyticsKey, &ReadAnalyticsConfig, &m_Config);
        m_ReaderRegistered = false;
        m_Registry->Release();
        m_Registry = nullptr;
    }
}

void OrvexAnalytics::OnSceneIntegrated(SceneHandle handle)
{
    const OrvexScene* scene = GetRuntimeSceneManager().GetSceneByHandle(handle);
    // Scenes with a negative build index or without a name are skipped, as are all scenes while
    // the configuration or the service's own flag is off.
    if (scene == nullptr || !IsEnabled() || scene->GetBuildIndex() < 0 || scene->GetName().empty())
        return;
    const BuildSettings* build = FindBuildSettings();
    UserCustomEvent event(core::string("orvex.sceneLoad"));
    event.AddString("level_name", scene->GetName());
    event.AddInt("level_num", scene->GetBuildIndex());
    // Without build settings the total is reported as 0 and the event still goes out.
    event.AddUint("total_levels", build != nullptr ? static_cast<uint32_t>(build->scenes.size()) : 0u);
    // The scene report goes out whether or not any service counts itself in.
    if (Connect::OrvexConnectClient* client = Client())
        client->BaseOrvexConnectClient::SendEvent(event, false);
}
} // namespace Analytics
} // namespace OrvexEngine

// ---- The manager

ORVEX_DEFINE_OBJECT_CLASS(OrvexAnalyticsManager)

namespace
{
// Passes on the state alone; the session id and the elapsed time are not needed here.
void AnalyticsSessionStateChanged(const void* manager, int32_t state, uint64_t, uint64_t)
{
    static_cast<OrvexAnalyticsManager*>(const_cast<void*>(manager))->OnSessionStateChanged(state);
}
} // namespace

OrvexAnalyticsManager::OrvexAnalyticsManager(MemLabelIdentifier label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    GetGlobalCallbacks().sessionStateChanged.Register(nullptr, &AnalyticsSessionStateChanged, this);
}

OrvexAnalyticsManager::~OrvexAnalyticsManager()
{
    // Unregistered before the service is released, so no session notice can reach a manager that
    // is going away.
    GetGlobalCallbacks().sessionStateChanged.Unregister(&AnalyticsSessionStateChanged, this);
    // Gives up the manager's own reference; the service lives on if someone else has retained it.
    if (m_Analytics != nullptr)
        m_Analytics->Release();
}

void OrvexAnalyticsManager::OnSessionStateChanged(int32_t state)
{
    // The null test makes later session starts keep the service already made, with the
    // configuration it has read.
    if (state != 1 || m_Analytics != nullptr)
        return;
    m_Analytics = new OrvexEngine::Analytics::OrvexAnalytics();
    m_Analytics->Activate();
}

OrvexAnalyticsManager* GetOrvexAnalyticsManager()
{
    return dynamic_pptr_cast<OrvexAnalyticsManager>(GetGameManager(kAnalyticsManagerSlot));
}

void RegisterAnalyticsManagerClass()
{
    RegisterObjectClass<OrvexAnalyticsManager>("OrvexAnalyticsManager", OrvexAnalyticsManager::kClassID);
}
