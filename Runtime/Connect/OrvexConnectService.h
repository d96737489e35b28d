// OrvexConnectService: the player session of the online services. It turns engine events
// (first scene loaded, pause, resume, quit) into session states, keeps the session id and its
// foreground time in player preferences so that a session survives a short trip to the
// background or a restart, begins a new session after thirty minutes away, and announces every
// change on the global session-state list. Main thread.
#pragma once

#include "Runtime/CloudServices/CloudServiceCommon.h"
#include "Runtime/Core/CoreString.h"

#include <cstdint>

class AwakeFromLoadQueue;

class OrvexConnectService : public OrvexEngine::CloudWebService::CloudServiceAllocated
{
public:
    enum SessionState : int32_t
    {
        kSessionStopped = 0,
        kSessionStarted = 1,
        kSessionPaused = 2,
        kSessionResumed = 3,
    };
    // Longer than this in the background (milliseconds) begins a new session.
    static constexpr int64_t kSessionTimeout = 1800000;

    OrvexConnectService();
    virtual ~OrvexConnectService();
    OrvexConnectService(const OrvexConnectService&) = delete;
    OrvexConnectService& operator=(const OrvexConnectService&) = delete;

    void RegisterCallbacks();
    void UnregisterCallbacks();
    void SetSessionState(int32_t next);
    // Foreground time up to now while active, else up to the last pause.
    uint64_t CurrentElapsed() const;

    int32_t GetSessionState() const { return m_State; }
    uint64_t GetSessionId() const { return m_SessionId; }
    uint64_t GetElapsed() const { return m_Elapsed; }

    // A new positive 63-bit id from the monotonic clock's low 32 bits of nanoseconds.
    static uint64_t MakeSessionId(uint32_t seed);

private:
    bool m_Registered = false;
    int32_t m_State = kSessionStopped;
    uint64_t m_SessionId = 0;
    uint64_t m_Elapsed = 0;
    int64_t m_ResumeTime = 0;
    int64_t m_BackgroundTime = 0;
};

// The session values the platform's save/restore hook keeps for the process: the cloud user id
// and the three stored numbers of the session. The hook works on this cache, not on the
// service's own fields: a restore reads them from the preferences (empty and 0 when absent), a
// save stores the user id when not empty and each number when not 0.
struct SessionValueCache
{
    core::string cloudUserId;
    uint64_t sessionId = 0;
    uint64_t elapsed = 0;
    uint64_t backgroundTime = 0;
};
SessionValueCache& GetSessionValueCache();
// The hook itself (flags bit 0 set: save); the service registers it with the preference store.
void SaveOrRestoreSessionValues(uint32_t flags);

// The service the static initialisation makes; null outside its lifetime.
OrvexConnectService* GetOrvexConnectService();
