// TransportiPhone: one HTTP attempt of a request object over the application shell's web
// connection, reached through a table of functions the shell fills at start-up
// (SetWebConnectionFunctions). It writes the status and headers into the attempt's response
// record, streams the body into the download handler, enforces the engine-side time-out and
// maps the platform's error numbers to web request codes (MapConnectionError). Send runs on
// the request's thread; the five callbacks arrive on the connection's queue thread; Abort may
// come from any thread.
#pragma once

#include "Platform/Foundation/URLConnection.h"
#include "Runtime/Core/CoreString.h"
#include "Runtime/Threads/Mutex.h"

#include <atomic>
#include <cstdint>

class DownloadHandler;
class HeaderHelper;
class UploadHandler;
struct ResponseHelper;

// The shell's web connection (an opaque handle per attempt). Each function may be empty:
// without create no connection can be made and the attempt fails with code 3.
struct WebConnectionFunctions
{
    // The transport is handed back as the first argument of every callback below.
    void* (*create)(void* transport, const char* method, const foundation::HeaderFields& headers, const char* url) = nullptr;
    // With wait: blocks until the connection ended or stopped at a redirect. timeoutSeconds all
    // ones means none.
    void (*start)(void* connection, const void* body, uint32_t length, bool wait, uint64_t timeoutSeconds) = nullptr;
    bool (*isDone)(void* connection) = nullptr;
    void (*wait)(void* connection) = nullptr;
    void (*cancel)(void* connection) = nullptr;
    void (*destroy)(void* connection) = nullptr;
};
void SetWebConnectionFunctions(const WebConnectionFunctions& functions);
WebConnectionFunctions GetWebConnectionFunctions();

// The callbacks the shell's connection delegate calls, transport first.
void TransportOnResponse(void* transport, int64_t status, uint64_t contentLength, const char* headersText);
void TransportOnData(void* transport, const unsigned char* bytes, uint32_t length, uint32_t estimatedLength);
void TransportOnSendProgress(void* transport, int64_t totalBytesWritten, int64_t totalBytesExpected);
void TransportOnError(void* transport, int32_t errorNumber, const char* text);
void TransportOnFinished(void* transport);

// Platform URL-loading error numbers (and HTTP-style numbers) to WebRequestError codes.
int32_t MapConnectionError(int32_t number);

// True while some transport's connection has not ended (of a request or a legacy WWW alike).
bool IsAnyWebTransferRunning();

class TransportiPhone
{
public:
    static constexpr uint64_t kNoTimeout = ~uint64_t(0);

    TransportiPhone();
    ~TransportiPhone();
    TransportiPhone(const TransportiPhone&) = delete;
    TransportiPhone& operator=(const TransportiPhone&) = delete;

    // One attempt; method is the OrvexWebRequestMethod (0 GET, 1 POST, 2 PUT, 3 HEAD, 4 custom).
    int32_t Send(const core::string& url, uint64_t timeoutMs, int32_t method, const core::string& customMethod, const HeaderHelper* headers,
                 UploadHandler* upload, DownloadHandler* download, ResponseHelper* response, bool wait);
    int32_t GetResultCode() const { return m_ResultCode.load(std::memory_order_acquire); }
    int64_t GetResponseStatus() const;
    core::string GetErrorText() const;
    bool IsAborted() const { return m_Aborted.load(std::memory_order_acquire); }

    void Abort();
    int32_t Wait();
    void WaitAndCancel();
    void WaitForCompletion();
    bool IsDone() const;
    // Whether a connection is made and has not ended; from any thread, also while another
    // destroys the connection (the handle is read and asked under the lock that destruction takes).
    bool IsConnectionRunning() const;
    void DestroyConnection();

    // The callbacks' bodies.
    void OnResponse(int64_t status, uint64_t contentLength, const char* headersText);
    void OnData(const unsigned char* bytes, uint32_t length, uint32_t estimatedLength);
    void OnSendProgress(int64_t totalBytesWritten, int64_t totalBytesExpected);
    void OnError(int32_t errorNumber, const char* text);
    void OnFinished();

private:
    bool TimedOut();
    void CancelConnection();

    UploadHandler* m_Upload = nullptr;
    std::atomic<DownloadHandler*> m_Download{ nullptr };
    std::atomic<ResponseHelper*> m_Response{ nullptr };
    mutable Mutex m_ErrorTextLock;
    core::string m_ErrorText;
    std::atomic<void*> m_Connection{ nullptr };
    // The functions that made the connection: its handle is theirs, so they wait for, cancel and
    // destroy it even when another table was installed since (guarded by m_ConnectionLock).
    WebConnectionFunctions m_Functions;
    std::atomic<bool> m_Aborted{ false };
    std::atomic<bool> m_NotifyAtEnd{ false };
    std::atomic<int32_t> m_ResultCode{ 0 };
    double m_StartTime = 0.0;
    double m_Timeout = 0.0;
    // Orders Abort (any thread) against the handle's replacement and destruction.
    mutable Mutex m_ConnectionLock;
    // The handle's functions, read under the lock.
    WebConnectionFunctions ConnectionFunctions() const;
};
