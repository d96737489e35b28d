// What the WWW and Ping bindings use of the web-request and legacy networking modules: the
// native request behind a WWW script object and the factory that makes it, and the ping record
// behind a Ping script object with the service that runs the echo. The modules install their
// factory and service at start-up; without them a WWW request cannot be made (null) and a ping
// is never answered. Main thread, except the ping record's time and flag (its mutex).
#pragma once

#include "Runtime/Core/CoreString.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>

class LegacyWebRequest
{
public:
    enum { kCachedRequest = 2 };
    virtual ~LegacyWebRequest() = default;
    virtual const uint8_t* GetData() const = 0;
    virtual size_t GetDataSize() const = 0;
    virtual bool IsDownloadFinished() const = 0; // every byte received
    virtual bool IsDone() const = 0;
    virtual float GetProgress() const = 0;
    virtual const char* GetError() const = 0;    // null when there is none
    virtual core::string GetResponseHeaders() const = 0;
    virtual int32_t GetType() const = 0;
    // Drops the bindings' reference; cancel stops a request still running.
    virtual void Release(bool cancel) = 0;
};

typedef std::map<core::string, core::string> WebRequestHeaders;
// url, post data (null with length -1 for none), headers: a normal uncached request.
typedef LegacyWebRequest* (*LegacyWebRequestFactory)(const core::string& url, const void* data, int32_t length,
                                                     const WebRequestHeaders& headers);
void SetLegacyWebRequestFactory(LegacyWebRequestFactory factory);
LegacyWebRequestFactory GetLegacyWebRequestFactory();

// A ping: the round-trip time in milliseconds (-1 until answered) and the done flag, guarded by
// the mutex; reference counted between the script object and the network manager.
class PingRecord
{
public:
    explicit PingRecord(const core::string& address) : m_Address(address) {}
    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release()
    {
        if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    const core::string& GetAddress() const { return m_Address; }
    void SetAnswer(int32_t milliseconds)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Time = milliseconds;
        m_Done = true;
    }
    int32_t GetTime()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Time;
    }
    bool IsDone()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Done;
    }

private:
    ~PingRecord() = default;
    std::mutex m_Mutex;
    core::string m_Address;
    int32_t m_Time = -1;
    bool m_Done = false;
    std::atomic<int32_t> m_RefCount{ 1 };
};

// The network manager's echo: it retains the record while the echo runs.
typedef void (*PingService)(PingRecord* record);
void SetPingService(PingService service);
