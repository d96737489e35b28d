// The two process-wide holders the online services' connect client reads device facts from:
// AdsIdRequest (the advertising identifier, its tracking flag and the listeners waiting for
// them) and AppInfoCache (application facts, each filled once by the platform getters).
// Both are runtime statics, created at static initialisation and destroyed at cleanup; their
// getters answer null outside that span and every caller copes with that.
// The shell hands in how the identifier is fetched and the launch clock; without them the
// identifier is empty, tracking off, and the clock the process's own.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Threads/Mutex.h"

#include <cstdint>

class IAdsIdListener
{
public:
    // The result's operation stands first in the listener's table, before its destructors.
    virtual void OnAdsIdResult(const core::string& adsId, bool trackingEnabled, const core::string& errorText) = 0;
    virtual ~IAdsIdListener() = default;
};

class AdsIdRequest;
// Stores the identifier and the tracking flag; true when the result is ready.
typedef bool (*FillAdsIdRequestFunction)(AdsIdRequest& request);
typedef double (*ElapsedSecondsFunction)();
void SetAdsIdRequestPlatform(FillAdsIdRequestFunction fill, ElapsedSecondsFunction elapsedSeconds);

class AdsIdRequest
{
public:
    AdsIdRequest();
    ~AdsIdRequest();
    AdsIdRequest(const AdsIdRequest&) = delete;
    AdsIdRequest& operator=(const AdsIdRequest&) = delete;

    // True unless a request is already in flight (status 1); the listener hears the result.
    bool RequestAdsId(IAdsIdListener* listener);
    void AddListener(IAdsIdListener* listener);
    // Forgets a listener still waiting (it is going away): a fill that was not ready leaves
    // its listeners queued, and a later notification must not reach a destroyed one.
    void RemoveListener(IAdsIdListener* listener);
    void NotifyListeners();
    bool NeedsRefresh();
    size_t GetListenerCount();

    core::string m_AdsId;
    bool m_TrackingEnabled;
    core::string m_ErrorText;
    float m_ResultTime;
    bool m_HasResult;
    int32_t m_RequestStatus;

private:
    struct ListenerNode
    {
        ListenerNode* previous;
        ListenerNode* next;
        IAdsIdListener* listener;
    };
    // Owns the nodes: declared before the mutex, so that destruction takes the mutex down first,
    // then frees the nodes (their listeners unheard), then the two texts.
    struct ListenerList
    {
        ListenerNode* first = nullptr;
        ListenerNode* last = nullptr;
        ListenerList() = default;
        ListenerList(const ListenerList&) = delete;
        ListenerList& operator=(const ListenerList&) = delete;
        ~ListenerList() { FreeAll(); }
        void FreeAll();
    };
    ListenerList m_Listeners;
    Mutex m_Mutex;
};

struct AppInfoCache
{
    core::string m_BundleIdentifier{ kMemString };
    core::string m_AppVersion{ kMemString };
    core::string m_StoreName{ kMemString };
    int32_t m_InstallMode = 0;
    int32_t m_EnvironmentState = 0;
};

// The process's holders: null before the static initialise step and after the static cleanup.
AdsIdRequest* GetAdsIdRequest();
AppInfoCache* GetAppInfoCache();
