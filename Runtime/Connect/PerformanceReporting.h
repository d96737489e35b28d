// Performance reporting: the global game manager (class 305, slot 24) that measures how long
// the player takes to start and how long each scene takes to load, and sends the figures as
// "perf" events (version 1) through the connect client while a session runs and analytics or
// performance reporting is on in the connect settings, unless the configuration's
// "performance" section turns it off. Milestones that pass before the manager exists stay 0
// and are left out. Main thread; the section reader runs on the cloud handler's worker and
// writes only the atomic enabled flag.
#pragma once

#include "Runtime/CloudServices/CloudServiceEvent.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Objects/GameManager.h"

#include <atomic>

class JsonReadTransfer;

struct SceneLoadTimings;

namespace OrvexEngine
{
namespace Connect
{
class ConfigHandlerRegistry;
}

namespace Analytics
{
// The "performance" handler: reads the section's "enabled" into the std::atomic<bool> its user
// data points at; a missing section or member leaves the flag alone.
void ReadPerformanceConfig(void* enabledFlag, const core::string& key, JsonReadTransfer& reader);

// Seconds, or milliseconds, to whole microseconds, truncated.
uint64_t SecondsToMicroseconds(double seconds);
uint64_t MillisecondsToMicroseconds(double milliseconds);

class SceneLoadTimeEvent : public CloudWebService::CloudServiceEvent
{
public:
    SceneLoadTimeEvent() : CloudServiceEvent("sceneLoadingTime", 0) {}
    void Transfer(JsonWriteTransfer& writer) override;

    core::string sceneName;
    int32_t sceneIndex = -1;
    uint64_t backgroundTime = 0, integrateTime = 0, timeSlicedIntegrateTime = 0, totalTime = 0; // microseconds
};

class StartupTimeEvent : public CloudWebService::CloudServiceEvent
{
public:
    StartupTimeEvent() : CloudServiceEvent("startupTime", 1) {}
    // Members at 0 are left out.
    void Transfer(JsonWriteTransfer& writer) override;

    uint64_t gfxDone = 0, assembliesDone = 0, domainDone = 0, firstScene = 0, sceneInit = 0, sceneDone = 0; // microseconds
};
} // namespace Analytics
} // namespace OrvexEngine

class PerformanceReportingManager : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(PerformanceReportingManager, GlobalGameManager)
public:
    static constexpr int32_t kClassID = 305;

    explicit PerformanceReportingManager(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~PerformanceReportingManager() override;

    void RegisterCallbacks();
    void UnregisterCallbacks();
    // Session state 1 starts reporting when analytics or performance reporting is on; 0 stops it.
    void OnSessionStateChanged(int32_t state);
    void Start();
    void Stop();
    // A finished scene load: its build index, its four durations in milliseconds (as the loader
    // measures them) and its name.
    void OnSceneLoadTimes(int32_t buildIndex, double background, double integrate, double timeSliced, double total, const core::string& name);
    // The first scene load while reporting is active sends the start-up figures.
    void SendStartupEvent();

    bool IsStarted() const { return m_Started; }
    bool IsRemoteEnabled() const { return m_RemoteEnabled.load(); }

    double m_GfxDoneTime = 0, m_AssembliesDoneTime = 0, m_DomainDoneTime = 0, m_FirstSceneTime = 0, m_SceneInitTime = 0;

private:
    void SetCountedAsServiceUser(bool counted);

    bool m_Started = false;
    bool m_CallbacksRegistered = false;
    bool m_CountedAsServiceUser = false;
    bool m_StartupEventSent = false;
    OrvexEngine::Connect::ConfigHandlerRegistry* m_ConfigRegistry = nullptr;
    bool m_RemoteConfigRegistered = false;
    std::atomic<bool> m_RemoteEnabled{ true };
};

PerformanceReportingManager* GetPerformanceReportingManager();
void RegisterPerformanceReportingClass();
