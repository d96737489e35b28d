// WWW: the engine's older request object: one GET or POST started at creation over the
// transport without waiting, its body collected in memory, the time remaining estimated, and a
// body that starts with an archive signature streamed into an asset-bundle stream as it
// arrives. iPhoneWWW is the one implementation. Created on the calling thread (the main thread
// for scripts); data and end arrive on the connection's thread; readers use the done tests and
// then the data. Counts change only by atomic add; the last release of a running request hands
// the wait for its connection and its destruction to a job.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/WebRequest/DownloadHandler.h"
#include "Runtime/WebRequest/TransportiPhone.h"
#include "Runtime/WebRequest/UploadHandler.h"
#include "Runtime/WebRequest/WebRequestMemory.h"
#include "Runtime/WebRequest/WebRequestResponse.h"

#include <atomic>
#include <cstdint>
#include <limits>
#include <map>

class MonoBehaviour;
class Object;
class StreamedBundleDownload;

// Request headers as callers give them: ordered by plain byte comparison.
typedef std::map<core::string, core::string> WWWHeaders;

class WWW : public WebRequestAllocated
{
public:
    enum Type : int32_t
    {
        kTypePlain = 1,  // a plain download
        kTypeCached = 2, // a cached bundle download: its data is only reached as a bundle
    };

    WWW(const WWW&) = delete;
    WWW& operator=(const WWW&) = delete;

    virtual const uint8_t* GetData() = 0;
    virtual const uint8_t* GetPartialData() = 0;
    virtual size_t GetSize() = 0;
    virtual size_t GetPartialSize() = 0;
    virtual double GetTimeRemaining() = 0;
    virtual void LockPartialData() = 0;
    virtual void UnlockPartialData() = 0;
    virtual void Cancel() = 0;
    virtual bool IsDone() = 0;
    virtual float GetProgress() = 0;
    virtual float GetUploadProgress() = 0;
    // Empty when there is none.
    virtual core::string GetError() = 0;
    virtual void SetError(const core::string& text) = 0;
    virtual core::string GetUrl() = 0;
    virtual core::string GetResponseHeaders() = 0;
    virtual bool IsDownloadComplete() = 0;
    virtual void BlockUntilDone() = 0;
    virtual int32_t GetType() = 0;
    virtual StreamedBundleDownload* GetArchiveStream() = 0;
    virtual bool GetArchiveResultFlag() = 0;
    virtual int32_t GetPriority() = 0;
    virtual void SetPriority(int32_t priority) = 0;
    virtual void* GetUserData() = 0;
    virtual void SetUserData(void* data) = 0;
    virtual bool IsDownloadingDone() = 0;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // The last release destroys the request: at once when its connection has ended, else on a
    // job once it has (the releasing thread never waits for a download).
    void Release();

protected:
    WWW(bool useCache, uint64_t versionA, uint64_t versionB, uint32_t checksum);
    virtual ~WWW();

    std::atomic<StreamedBundleDownload*> m_ArchiveStream{ nullptr };
    bool m_ArchiveChecked = false;
    int32_t m_BytesFed = 0;
    void* m_UserData = nullptr;
    core::string m_Error;
    Mutex m_ErrorLock;
    int32_t m_UseCache;
    uint64_t m_Version[2];
    uint32_t m_Checksum; // CRC-32 an archive body must have; 0 = unchecked
    std::atomic<int32_t> m_Priority{ 2 };

private:
    // True when the request may be destroyed on the releasing thread.
    virtual bool CanDestroyNow() = 0;
    static void DestroyOnJob(void* www);

    std::atomic<int32_t> m_RefCount{ 1 };
};

class iPhoneWWW;

class iPhoneWWWUploadHandler : public UploadHandlerRaw
{
public:
    iPhoneWWWUploadHandler(iPhoneWWW* owner, const void* data, uint64_t length) : UploadHandlerRaw(data, length), m_Owner(owner) {}
    void OnBytesSent(int64_t totalBytesWritten) override;

private:
    iPhoneWWW* m_Owner;
};

class iPhoneWWWDownloadBuffer : public DownloadHandlerBuffer
{
public:
    explicit iPhoneWWWDownloadBuffer(iPhoneWWW* owner) : m_Owner(owner) {}
    uint32_t ReceiveData(const void* bytes, uint32_t length) override;
    // An unknown length (0) asks the archive stream for the size it expects.
    void ReceiveContentLength(uint64_t length) override;
    void CompleteContent() override;
    uint64_t GetContentLength() const override { return m_ExpectedLength.load(std::memory_order_acquire); }

private:
    iPhoneWWW* m_Owner;
    std::atomic<uint64_t> m_ExpectedLength{ 0 };
};

class iPhoneWWW : public WWW
{
public:
    // Not started: CreateWWW starts it once it is whole (its callbacks call virtual members).
    iPhoneWWW(const core::string& url, const void* postData, int32_t postLength, bool useCache, uint64_t versionA, uint64_t versionB,
              uint32_t checksum);
    // The one attempt: GET, or POST with the post data; no time-out; returns at once.
    void Start(const WWWHeaders& headers);

    const uint8_t* GetData() override { return m_Download->GetData(); }
    const uint8_t* GetPartialData() override { return m_Download->GetData(); }
    size_t GetSize() override { return static_cast<size_t>(m_Download->GetDataSize()); }
    size_t GetPartialSize() override { return static_cast<size_t>(m_Download->GetDataSize()); }
    double GetTimeRemaining() override;
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    void Cancel() override { m_Transport.Abort(); }
    bool IsDone() override;
    float GetProgress() override { return m_Download->GetProgress(); }
    float GetUploadProgress() override;
    core::string GetError() override;
    void SetError(const core::string& text) override;
    core::string GetUrl() override { return m_Response.url; }
    core::string GetResponseHeaders() override;
    bool IsDownloadComplete() override { return m_Download->IsDone(); }
    void BlockUntilDone() override;
    int32_t GetType() override { return kTypePlain; }
    StreamedBundleDownload* GetArchiveStream() override { return m_ArchiveStream.load(std::memory_order_acquire); }
    bool GetArchiveResultFlag() override;
    int32_t GetPriority() override { return m_Priority.load(std::memory_order_acquire); }
    void SetPriority(int32_t priority) override;
    void* GetUserData() override { return m_UserData; }
    void SetUserData(void* data) override { m_UserData = data; }
    bool IsDownloadingDone() override;

    // Connection thread: hands the bytes downloaded since the last call to the archive stream
    // (made when the data begins with an archive signature).
    virtual void FeedArchiveStream(bool final);
    virtual uint64_t GetExpectedLength() { return m_Download->GetContentLength(); }

protected:
    ~iPhoneWWW() override;

private:
    friend class iPhoneWWWDownloadBuffer;
    friend class iPhoneWWWUploadHandler;
    bool CanDestroyNow() override { return m_Transport.IsDone(); }

    iPhoneWWWUploadHandler* m_Upload = nullptr;
    iPhoneWWWDownloadBuffer* m_Download = nullptr;
    ResponseHelper m_Response;
    TransportiPhone m_Transport;
    double m_StartTime = 0.0;
    std::atomic<double> m_TimeRemaining{ std::numeric_limits<double>::infinity() }; // none known before the first byte
    std::atomic<double> m_UploadProgress{ 0.0 };
    std::atomic<bool> m_ReceivingStarted{ false };
};

// A started request with one reference. postLength -1: no body. A URL beginning with "http"
// (lower case, so https too) carries "X-Orvex-Version" with the engine version, whatever the
// caller set.
WWW* CreateWWW(const core::string& url, const void* postData, int32_t postLength, const WWWHeaders& headers, bool useCache = false,
               uint64_t versionA = 0, uint64_t versionB = 0, uint32_t checksum = 0);
// With cancel: a job cancels and then releases it; without: released at once.
void DestroyWWW(WWW* www, bool cancel);

// The coroutine scheduler's wait on a WWW a coroutine yielded: polled once a frame through
// the delayed-call manager (keyed by the behaviour); resume(behaviour, coroutine) runs once
// the request is done, unless the coroutine lost its behaviour meanwhile, which cancels the
// request. A wait that ends without resuming (stopped, behaviour destroyed) cancels it too.
typedef int32_t (*WWWResumeFunction)(Object* behaviour, void* coroutine);
typedef void (*WWWWaitCleanupFunction)(void* coroutine);
void WaitForWWW(WWW* www, WWWResumeFunction resume, MonoBehaviour& behaviour, void* coroutine, WWWWaitCleanupFunction cleanup);
// The delayed-call function of those waits (the host cancels a behaviour's waits with it).
int32_t WaitForWWWCallback(Object* behaviour, void* record);
// Legacy requests not yet destroyed (diagnostics and tests).
size_t GetLiveWWWCount();
