#include "Runtime/Connect/OrvexConnectService.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Core/StaticInitialize.h"
#include "Runtime/PlatformLayer/iOS/PlayerPrefsStore.h"

#include <cstdint>
#include <utility>
#include <ctime>

using namespace OrvexEngine::CloudWebService;

namespace
{
const char kSessionIdKey[] = "orvex.player_sessionid";
const char kElapsedKey[] = "orvex.player_session_elapsed_time";
const char kBackgroundKey[] = "orvex.player_session_background_time";
const char kCloudUserIdKey[] = "orvex.cloud_userid";

OrvexConnectService* s_Service = nullptr;
StaticInitCleanupRegistration s_ServiceRegistration([](void*) { s_Service = new OrvexConnectService(); },
                                                    [](void*) {
                                                        delete s_Service;
                                                        s_Service = nullptr;
                                                    },
                                                    0);

// A stored number is plain decimal digits that fit 64 bits; anything else ("12x", "-5", " 7",
// an overflow, an empty text) reads as 0, so a damaged value starts a new session instead of
// carrying a made-up id or time on.
uint64_t ReadNumber(const char* key)
{
    const core::string text = PlayerPrefsStore::GetString(core::string(key), core::string("0"));
    if (text.empty())
        return 0;
    uint64_t value = 0;
    for (const char c : text)
    {
        if (c < '0' || c > '9')
            return 0;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        if (value > (UINT64_MAX - digit) / 10)
            return 0;
        value = value * 10 + digit;
    }
    return value;
}

void StoreNumber(const char* key, uint64_t value)
{
    PlayerPrefsStore::SetString(core::string(key), FormatUInt64(value));
}

OrvexConnectService* Self(const void* userData)
{
    return static_cast<OrvexConnectService*>(const_cast<void*>(userData));
}

void OnPause(const void* service, bool paused)
{
    Self(service)->SetSessionState(paused ? OrvexConnectService::kSessionPaused : OrvexConnectService::kSessionResumed);
}

void OnStop(const void* service)
{
    Self(service)->SetSessionState(OrvexConnectService::kSessionStopped);
}

void OnSceneIntegrated(const void* service, SceneHandle, AwakeFromLoadQueue&, int32_t loadMode)
{
    // 2: the first scene the player loads at start; 4 the other start-up load.
    if (loadMode == 2 || loadMode == 4)
        Self(service)->SetSessionState(OrvexConnectService::kSessionStarted);
}
} // namespace

SessionValueCache& GetSessionValueCache()
{
    static SessionValueCache cache;
    return cache;
}

void SaveOrRestoreSessionValues(uint32_t flags)
{
    SessionValueCache& cache = GetSessionValueCache();
    if ((flags & PlayerPrefsStore::kSaveRestoreSave) != 0)
    {
        if (!cache.cloudUserId.empty())
            PlayerPrefsStore::SetString(core::string(kCloudUserIdKey), cache.cloudUserId);
        const std::pair<const char*, uint64_t> numbers[] = { { kSessionIdKey, cache.sessionId }, { kElapsedKey, cache.elapsed },
                                                            { kBackgroundKey, cache.backgroundTime } };
        for (const auto& [key, value] : numbers)
            if (value != 0)
                StoreNumber(key, value);
        return;
    }
    cache.cloudUserId = PlayerPrefsStore::GetString(core::string(kCloudUserIdKey), core::string());
    cache.sessionId = ReadNumber(kSessionIdKey);
    cache.elapsed = ReadNumber(kElapsedKey);
    cache.backgroundTime = ReadNumber(kBackgroundKey);
}

OrvexConnectService* GetOrvexConnectService()
{
    return s_Service;
}

OrvexConnectService::OrvexConnectService()
{
    RegisterCallbacks();
}

OrvexConnectService::~OrvexConnectService()
{
    UnregisterCallbacks();
}

void OrvexConnectService::RegisterCallbacks()
{
    if (m_Registered)
        return;
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.pauseStateChanged.Register(nullptr, &OnPause, this);
    callbacks.willQuit.Register(nullptr, &OnStop, this);
    callbacks.spareHook34.Register(nullptr, &OnStop, this);
    callbacks.spareModuleHook1.Register(nullptr, &OnStop, this);
    callbacks.beforeLoadedObjectsAwake.Register(nullptr, &OnSceneIntegrated, this);
    PlayerPrefsStore::AddSaveRestoreHook(&SaveOrRestoreSessionValues);
    m_Registered = true;
}

void OrvexConnectService::UnregisterCallbacks()
{
    if (!m_Registered)
        return;
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.pauseStateChanged.Unregister(&OnPause, this);
    callbacks.willQuit.Unregister(&OnStop, this);
    callbacks.spareHook34.Unregister(&OnStop, this);
    callbacks.spareModuleHook1.Unregister(&OnStop, this);
    callbacks.beforeLoadedObjectsAwake.Unregister(&OnSceneIntegrated, this);
    PlayerPrefsStore::RemoveSaveRestoreHook(&SaveOrRestoreSessionValues);
    m_Registered = false;
}

uint64_t OrvexConnectService::MakeSessionId(uint32_t seed)
{
    const uint32_t x = seed;
    const uint32_t y = x * 1812433253u + 1;
    const uint32_t z = y * 1812433253u + 1;
    const uint32_t w = z * 1812433253u + 1;
    const uint32_t t = x ^ (x << 11);
    const uint32_t r = w ^ (w >> 19) ^ t ^ (t >> 8);
    return (static_cast<uint64_t>(r & 0x7FFFFFFFu) << 32) | r;
}

void OrvexConnectService::SetSessionState(int32_t next)
{
    if (next == m_State || (next != kSessionStarted && m_State == kSessionStopped))
        return;
    const int64_t now = static_cast<int64_t>(GetWallClockMilliseconds());
    m_State = next;
    if (next == kSessionStarted || next == kSessionResumed)
    {
        if (next == kSessionStarted)
        {
            m_SessionId = ReadNumber(kSessionIdKey);
            m_Elapsed = ReadNumber(kElapsedKey);
            m_BackgroundTime = static_cast<int64_t>(ReadNumber(kBackgroundKey));
        }
        m_ResumeTime = now;
        if (m_SessionId == 0 || now - m_BackgroundTime > kSessionTimeout || m_Elapsed == 0)
        {
            timespec monotonic;
            clock_gettime(CLOCK_MONOTONIC, &monotonic);
            const uint64_t nanoseconds = static_cast<uint64_t>(monotonic.tv_sec) * 1000000000ull + static_cast<uint64_t>(monotonic.tv_nsec);
            m_Elapsed = 0;
            m_SessionId = MakeSessionId(static_cast<uint32_t>(nanoseconds));
            StoreNumber(kSessionIdKey, m_SessionId);
            StoreNumber(kElapsedKey, m_Elapsed);
        }
    }
    else
    {
        if (m_ResumeTime != 0)
            m_Elapsed += static_cast<uint64_t>(now - m_ResumeTime);
        m_BackgroundTime = now;
        StoreNumber(kElapsedKey, m_Elapsed);
        StoreNumber(kBackgroundKey, static_cast<uint64_t>(m_BackgroundTime));
    }
    GetGlobalCallbacks().sessionStateChanged.Invoke(m_State, m_SessionId, m_Elapsed);
}

uint64_t OrvexConnectService::CurrentElapsed() const
{
    if ((m_State == kSessionStarted || m_State == kSessionResumed) && m_ResumeTime != 0)
        return m_Elapsed + static_cast<uint64_t>(static_cast<int64_t>(GetWallClockMilliseconds()) - m_ResumeTime);
    return m_Elapsed;
}
