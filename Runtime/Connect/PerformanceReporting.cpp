#include "Runtime/Connect/PerformanceReporting.h"

#include "Runtime/Connect/ConnectConfig.h"
#include "Runtime/Connect/OrvexConnectClient.h"
#include "Runtime/Connect/OrvexConnectSettings.h"
#include "Runtime/Core/LaunchClock.h"
#include "Runtime/SceneManager/SceneLoading.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Serialize/JsonReadTransfer.h"
#include "Runtime/Serialize/JsonWriteTransfer.h"

using namespace OrvexEngine;
using namespace OrvexEngine::Connect;

namespace OrvexEngine
{
namespace Analytics
{
// The type prefix and version of every performance event.
const char* const kPerfPrefix = "perf";
constexpr uint32_t kPerfVersion = 1;

namespace
{
void WriteMicros(JsonWriteTransfer& writer, uint64_t value, const char* name) { writer.Transfer(value, name); }
void WriteMicrosIfSet(JsonWriteTransfer& writer, uint64_t value, const char* name)
{
    if (value != 0)
        WriteMicros(writer, value, name);
}
} // namespace

void ReadPerformanceConfig(void* enabledFlag, const core::string&, JsonReadTransfer& reader)
{
    if (!reader.GetCurrentNode()->IsObject())
        return;
    JsonReadTransfer::Saved performance;
    if (!reader.BeginNestedField("performance", 0, "ConfigValue", performance))
        return;
    std::atomic<bool>& flag = *static_cast<std::atomic<bool>*>(enabledFlag);
    bool enabled = flag.load();
    reader.Transfer(enabled, "enabled");
    flag.store(enabled);
    reader.EndNestedField(performance);
}

uint64_t SecondsToMicroseconds(double seconds)
{
    return seconds > 0.0 ? static_cast<uint64_t>(seconds * 1000000.0) : 0;
}

uint64_t MillisecondsToMicroseconds(double milliseconds)
{
    return milliseconds > 0.0 ? static_cast<uint64_t>(milliseconds * 1000.0) : 0;
}

void SceneLoadTimeEvent::Transfer(JsonWriteTransfer& writer)
{
    CloudServiceEvent::Transfer(writer);
    writer.Transfer(sceneName, "scene_name");
    writer.Transfer(sceneIndex, "scene_index");
    WriteMicros(writer, backgroundTime, "background_time");
    WriteMicros(writer, integrateTime, "integrate_time");
    WriteMicros(writer, timeSlicedIntegrateTime, "ts_integrate_time");
    WriteMicros(writer, totalTime, "total_time");
}

void StartupTimeEvent::Transfer(JsonWriteTransfer& writer)
{
    CloudServiceEvent::Transfer(writer);
    WriteMicrosIfSet(writer, gfxDone, "gfx_done");
    WriteMicrosIfSet(writer, assembliesDone, "assemblies_done");
    WriteMicrosIfSet(writer, domainDone, "domain_done");
    WriteMicrosIfSet(writer, firstScene, "first_scene");
    WriteMicrosIfSet(writer, sceneInit, "scene_init");
    WriteMicrosIfSet(writer, sceneDone, "scene_done");
}
} // namespace Analytics
} // namespace OrvexEngine

ORVEX_DEFINE_OBJECT_CLASS(PerformanceReportingManager)

namespace
{
const char* const kPerformanceKey = "performance";

PerformanceReportingManager* PerfManager(const void* manager) { return static_cast<PerformanceReportingManager*>(const_cast<void*>(manager)); }

void PerfSessionChanged(const void* manager, int32_t state, uint64_t, uint64_t) { PerfManager(manager)->OnSessionStateChanged(state); }
void GfxDone(const void* manager) { PerfManager(manager)->m_GfxDoneTime = GetElapsedSecondsSinceLaunch(); }
void DomainDone(const void* manager) { PerfManager(manager)->m_DomainDoneTime = GetElapsedSecondsSinceLaunch(); }
void AssembliesDone(const void* manager) { PerfManager(manager)->m_AssembliesDoneTime = GetElapsedSecondsSinceLaunch(); }
void FirstScene(const void* manager) { PerfManager(manager)->m_FirstSceneTime = GetElapsedSecondsSinceLaunch(); }
void SceneInit(const void* manager, SceneHandle, AwakeFromLoadQueue&, int32_t) { PerfManager(manager)->m_SceneInitTime = GetElapsedSecondsSinceLaunch(); }
void SceneDone(const void* manager, SceneHandle, AwakeFromLoadQueue&, int32_t) { PerfManager(manager)->SendStartupEvent(); }

void SceneLoadTimes(const void* manager, const SceneLoadTimings* timings, const core::string* name)
{
    const OrvexScene* scene = GetRuntimeSceneManager().GetSceneByHandle(timings->sceneHandle);
    const int32_t buildIndex = scene != nullptr ? scene->GetBuildIndex() : -1;
    PerfManager(manager)->OnSceneLoadTimes(buildIndex, timings->performMs, timings->mainThreadMs, timings->timeSlicedMs, timings->totalMs,
                                           name != nullptr ? *name : core::string());
}

// Queues the event under the performance prefix, whatever the service users say.
void QueuePerfEvent(CloudWebService::CloudServiceEvent& event)
{
    OrvexConnectClient* client = GetConnectClient();
    client->QueueRecord(client->MakeRecord(event, Analytics::kPerfPrefix, Analytics::kPerfVersion), false);
}
} // namespace

PerformanceReportingManager::PerformanceReportingManager(MemLabelIdentifier label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    RegisterCallbacks();
    SetCountedAsServiceUser(true);
}

PerformanceReportingManager::~PerformanceReportingManager()
{
    UnregisterCallbacks();
    Stop();
    SetCountedAsServiceUser(false);
}

void PerformanceReportingManager::SetCountedAsServiceUser(bool counted)
{
    if (counted == m_CountedAsServiceUser)
        return;
    m_CountedAsServiceUser = counted;
    if (counted)
        GetConnectClient()->AddServiceUser();
    else if (ConnectClientExists())
        GetConnectClient()->RemoveServiceUser();
}

void PerformanceReportingManager::RegisterCallbacks()
{
    if (m_CallbacksRegistered)
        return;
    m_CallbacksRegistered = true;
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.sessionStateChanged.Register(nullptr, &PerfSessionChanged, this);
    callbacks.didInitializePlayerGraphics.Register(nullptr, &GfxDone, this);
    // The script domain's and assemblies' milestones stand in the spare lists kept for them:
    // nothing raises either, so the start-up event leaves both out.
    callbacks.spareHook20.Register(nullptr, &DomainDone, this);
    callbacks.spareHook23.Register(nullptr, &AssembliesDone, this);
    callbacks.willLoadFirstScene.Register(nullptr, &FirstScene, this);
    callbacks.beforeLoadedObjectsAwake.Register(nullptr, &SceneInit, this);
    callbacks.afterLoadedObjectsAwake.Register(nullptr, &SceneDone, this);
}

void PerformanceReportingManager::UnregisterCallbacks()
{
    if (!m_CallbacksRegistered)
        return;
    m_CallbacksRegistered = false;
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.sessionStateChanged.Unregister(&PerfSessionChanged, this);
    callbacks.didInitializePlayerGraphics.Unregister(&GfxDone, this);
    callbacks.spareHook20.Unregister(&DomainDone, this);
    callbacks.spareHook23.Unregister(&AssembliesDone, this);
    callbacks.willLoadFirstScene.Unregister(&FirstScene, this);
    callbacks.beforeLoadedObjectsAwake.Unregister(&SceneInit, this);
    callbacks.afterLoadedObjectsAwake.Unregister(&SceneDone, this);
}

void PerformanceReportingManager::OnSessionStateChanged(int32_t state)
{
    if (state == 1)
    {
        const OrvexAnalyticsSettings* analytics = GetOrvexAnalyticsSettings();
        const PerformanceReportingSettings* performance = GetPerformanceReportingSettings();
        if ((analytics != nullptr && analytics->m_Enabled) || (performance != nullptr && performance->m_Enabled))
            Start();
    }
    else if (state == 0)
        Stop();
}

void PerformanceReportingManager::Start()
{
    if (m_Started)
        return;
    m_Started = true;
    GetSceneLoadTimingCallbacks().Register(nullptr, &SceneLoadTimes, this);
    if (m_ConfigRegistry != nullptr)
        return;
    m_ConfigRegistry = GetConnectClient()->GetConfigHandlerRegistry();
    m_ConfigRegistry->Retain();
    if (!m_RemoteConfigRegistered)
        m_RemoteConfigRegistered = m_ConfigRegistry->Register(kPerformanceKey, &Analytics::ReadPerformanceConfig, &m_RemoteEnabled);
}

void PerformanceReportingManager::Stop()
{
    if (!m_Started)
        return;
    GetSceneLoadTimingCallbacks().Unregister(&SceneLoadTimes, this);
    if (m_ConfigRegistry != nullptr)
    {
        if (m_RemoteConfigRegistered)
            m_ConfigRegistry->Unregister(kPerformanceKey, &Analytics::ReadPerformanceConfig, &m_RemoteEnabled);
        m_RemoteConfigRegistered = false;
        m_ConfigRegistry->Release();
        m_ConfigRegistry = nullptr;
    }
    m_Started = false;
}

void PerformanceReportingManager::OnSceneLoadTimes(int32_t buildIndex, double background, double integrate, double timeSliced, double total,
                                                   const core::string& name)
{
    if (!m_RemoteEnabled.load() || !m_CountedAsServiceUser || buildIndex < 0)
        return;
    Analytics::SceneLoadTimeEvent event;
    event.sceneName = name;
    event.sceneIndex = buildIndex;
    event.backgroundTime = Analytics::MillisecondsToMicroseconds(background);
    event.integrateTime = Analytics::MillisecondsToMicroseconds(integrate);
    event.timeSlicedIntegrateTime = Analytics::MillisecondsToMicroseconds(timeSliced);
    event.totalTime = Analytics::MillisecondsToMicroseconds(total);
    QueuePerfEvent(event);
}

void PerformanceReportingManager::SendStartupEvent()
{
    if (!m_Started || m_StartupEventSent || !m_RemoteEnabled.load())
        return;
    m_StartupEventSent = true;
    Analytics::StartupTimeEvent event;
    event.gfxDone = Analytics::SecondsToMicroseconds(m_GfxDoneTime);
    event.assembliesDone = Analytics::SecondsToMicroseconds(m_AssembliesDoneTime);
    event.domainDone = Analytics::SecondsToMicroseconds(m_DomainDoneTime);
    event.firstScene = Analytics::SecondsToMicroseconds(m_FirstSceneTime);
    event.sceneInit = Analytics::SecondsToMicroseconds(m_SceneInitTime);
    event.sceneDone = Analytics::SecondsToMicroseconds(GetElapsedSecondsSinceLaunch());
    QueuePerfEvent(event);
}

PerformanceReportingManager* GetPerformanceReportingManager()
{
    return dynamic_pptr_cast<PerformanceReportingManager>(GetGameManager(kPerformanceReportingManagerSlot));
}

void RegisterPerformanceReportingClass()
{
    RegisterObjectClass<PerformanceReportingManager>("PerformanceReportingManager", PerformanceReportingManager::kClassID);
}
