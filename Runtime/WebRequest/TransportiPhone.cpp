/*
 * Carries an attempt from a request object to the shell's connection functions and feeds the
 * connection's callbacks back into the request's handlers and response. Send resets the attempt's
 * state, checks file addresses, makes the connection, reads the upload body into memory and starts
 * the transfer. The callbacks then record status, headers, data and errors, and the outcome
 * gathers in m_ResultCode, which Send and Wait return. m_Aborted is never cleared, so once a
 * transport was aborted, timed out, was denied a file or got no connection, every later Send
 * answers kWebErrorAborted. A registry of live transports lets IsAnyWebTransferRunning ask each
 * one.
 */
#include "Runtime/WebRequest/TransportiPhone.h"

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/PlatformLayer/iOS/ShellSettings.h"
#include "Runtime/PlatformLayer/iOS/TouchInput.h"
#include "Runtime/WebRequest/DownloadHandler.h"
#include "Runtime/WebRequest/FileAddress.h"
#include "Runtime/WebRequest/HeaderHelper.h"
#include "Runtime/WebRequest/UploadHandler.h"
#include "Runtime/WebRequest/WebRequestError.h"
#include "Runtime/WebRequest/WebRequestResponse.h"

#include <memory>
#include <mutex>
#include <unordered_set>

namespace transportiphone_detail
{
// Guards s_Connection, which is only copied in or out as a whole, so no caller sees a half-written
// table.
std::mutex s_TableMutex;
WebConnectionFunctions s_Connection;

// The pointer must be the one Send gave to create, and its transport must still be alive: nothing
// here checks either.
TransportiPhone* Of(void* transport) { return static_cast<TransportiPhone*>(transport); }

// Every transport alive, so that the module can tell whether a transfer still runs.
struct LiveTransports
{
    std::mutex mutex;
    std::unordered_set<const TransportiPhone*> transports;
};
// Built on first use, so a transport constructed during another file's static initialisation still
// finds the registry ready.
LiveTransports& Transports()
{
    static LiveTransports s_Live;
    return s_Live;
}

// For method 4 the result points into customMethod, so it is valid only while that string lives
// unchanged; Send uses it within the create call alone.
const char* MethodText(int32_t method, const core::string& customMethod)
{
    switch (method)
    {
        case 0: return "GET";
        case 1: return "POST";
        case 2: return "PUT";
        case 3: return "HEAD";
        case 4: return customMethod.c_str();
        default: return "unknown";
    }
}
} // namespace transportiphone_detail

using namespace transportiphone_detail;

void SetWebConnectionFunctions(const WebConnectionFunctions& functions)
{
    std::lock_guard<std::mutex> lock(s_TableMutex);
    s_Connection = functions;
}

WebConnectionFunctions GetWebConnectionFunctions()
{
    std::lock_guard<std::mutex> lock(s_TableMutex);
    return s_Connection;
}

void TransportOnResponse(void* t, int64_t status, uint64_t contentLength, const char* headersText) { Of(t)->OnResponse(status, contentLength, headersText); }
void TransportOnData(void* t, const unsigned char* bytes, uint32_t length, uint32_t estimatedLength) { Of(t)->OnData(bytes, length, estimatedLength); }
void TransportOnSendProgress(void* t, int64_t written, int64_t expected) { Of(t)->OnSendProgress(written, expected); }
void TransportOnError(void* t, int32_t errorNumber, const char* text) { Of(t)->OnError(errorNumber, text); }
void TransportOnFinished(void* t) { Of(t)->OnFinished(); }

// Several numbers can share one code: -1201 to -1206 all give kWebErrorSSLCertificateError. A
// number not listed, 0 included, gives kWebErrorUnknown, so reporting an error never reads as
// success.
int32_t MapConnectionError(int32_t number)
{
    switch (number)
    {
        case -999: return kWebErrorAborted;
        case -1001: return kWebErrorTimeout;
        case -1003: return kWebErrorCannotResolveHost;
        case -1004: return kWebErrorCannotConnectToHost;
        case -1007: return kWebErrorTooManyRedirects;
        case -1009: return kWebErrorNoInternetConnection;
        case -1010: return kWebErrorInvalidRedirect;
        case -1015:
        case -1016: return kWebErrorUnrecognizedContentEncoding;
        case -1102: return kWebErrorReadError;
        case -1200: return kWebErrorSSLCannotConnect;
        case -1201:
        case -1202:
        case -1203:
        case -1204:
        case -1205:
        case -1206: return kWebErrorSSLCertificateError;
        case -3003: return kWebErrorWriteError;
        case -72007: return kWebErrorTimeout;
        case 122: return kWebErrorLoginFailed;
        case 300: return kWebErrorSSLNotSupported;
        case 303: return kWebErrorHeaderNameContainsInvalidCharacters;
        case 305: return kWebErrorMalformattedUrl;
        case 306: return kWebErrorCannotResolveProxy;
        default: return kWebErrorUnknown;
    }
}

bool IsAnyWebTransferRunning()
{
    LiveTransports& live = Transports();
    // Held for the whole scan: a destructor must take this mutex to leave the registry, so no
    // transport listed can go away while it is asked. Each one's m_ConnectionLock is taken inside
    // this mutex; keep that order.
    std::lock_guard<std::mutex> lock(live.mutex);
    for (const TransportiPhone* transport : live.transports)
        if (transport->IsConnectionRunning())
            return true;
    return false;
}

TransportiPhone::TransportiPhone()
{
    std::lock_guard<std::mutex> lock(Transports().mutex);
    Transports().transports.insert(this);
}

TransportiPhone::~TransportiPhone()
{
    {
        // Leaves the registry before anything is torn down, and releases its mutex before
        // DestroyConnection takes m_ConnectionLock, so the two locks are never taken in the
        // opposite order to the scan's.
        std::lock_guard<std::mutex> lock(Transports().mutex);
        Transports().transports.erase(this);
    }
    DestroyConnection();
}

// With wait, returns the attempt's final code; without it, the code known so far, and Wait gives
// the final one. May be called again on the same transport, as for a redirect, unless it was
// aborted.
int32_t TransportiPhone::Send(const core::string& url, uint64_t timeoutMs, int32_t method, const core::string& customMethod,
                              const HeaderHelper* headers, UploadHandler* upload, DownloadHandler* download, ResponseHelper* response, bool wait)
{
    if (m_Aborted.load(std::memory_order_acquire))
        return kWebErrorAborted;
    m_StartTime = GetElapsedSecondsSinceLaunch();
    // Kept as fractional seconds for TimedOut: 2500 ms becomes 2.5. A time-out of 0 turns that
    // check off, and kNoTimeout becomes a span so long that it is never reached.
    m_Timeout = static_cast<double>(timeoutMs) / 1000.0;

    // Only the pointers are kept, so the handlers and the response must outlive the callbacks of
    // this attempt.
    m_Upload = upload;
    m_Download.store(download, std::memory_order_release);
    m_Response.store(response, std::memory_order_release);
    // OnFinished completes the download's content only for an attempt without a time-out; with
    // one, that call is left out here.
    m_NotifyAtEnd.store(timeoutMs == kNoTimeout && download != nullptr, std::memory_order_release);
    m_ResultCode.store(kWebErrorOK, std::memory_order_release);

    // A redirect's attempt replaces the connection of the one before.
    DestroyConnection();
    // A file is read only inside the player's folders, and then by its resolved path.
    core::string target = url;
    if (IsFileAddress(url))
    {
        const FileAddressCheck file = CheckFileAddress(url);
        if (!file.allowed)
        {
            {
                // The text is set before the code is stored, so a thread that reads the failure
                // code finds its text already there.
                Mutex::AutoLock lock(m_ErrorTextLock);
                m_ErrorText = GetWebRequestErrorString(kWebErrorAccessDenied);
            }
            m_Aborted.store(true, std::memory_order_release);
            m_ResultCode.store(kWebErrorAccessDenied, std::memory_order_release);
            return kWebErrorAccessDenied;
        }
        target = core::string(file.url.c_str(), file.url.size());
    }
    // The request's headers go to the connection in the shell's header dictionary, which the
    // connection copies.
    std::unique_ptr<void, void (*)(void*)> dictionary(EngineCreateHeaderDictionary(headers != nullptr ? static_cast<int32_t>(headers->Headers().size()) : 0),
                                                      &EngineReleaseHeaderDictionary);
    if (headers != nullptr)
        for (const auto& [name, value] : headers->Headers())
            EngineSetHeaderValue(dictionary.get(), name, value);
    const foundation::HeaderFields& fields = *static_cast<const foundation::HeaderFields*>(dictionary.get());
    // One copy of the table serves the whole attempt, so a table installed meanwhile cannot pair
    // this handle with another table's start or cancel.
    const WebConnectionFunctions connection = GetWebConnectionFunctions();
    void* handle = connection.create != nullptr ? connection.create(this, MethodText(method, customMethod), fields, target.c_str()) : nullptr;
    if (handle == nullptr)
    {
        // Without a connection nothing would ever end the attempt.
        {
            Mutex::AutoLock lock(m_ErrorTextLock);
            m_ErrorText = GetWebRequestErrorString(kWebErrorSDKError);
        }
        m_Aborted.store(true, std::memory_order_release);
        m_ResultCode.store(kWebErrorSDKError, std::memory_order_release);
        return kWebErrorSDKError;
    }
    {
        // Abort takes the same lock: one that got it first is seen by the check below, and one
        // that comes later finds the handle stored and cancels it.
        Mutex::AutoLock lock(m_ConnectionLock);
        m_Functions = connection;
        m_Connection.store(handle, std::memory_order_release);
        // An abort that came since the check above (its code may have been overwritten with 0
        // meanwhile): the connection never starts and the attempt ends aborted.
        if (m_Aborted.load(std::memory_order_acquire))
        {
            m_ResultCode.store(kWebErrorAborted, std::memory_order_release);
            if (connection.cancel != nullptr)
                connection.cancel(handle);
            return kWebErrorAborted;
        }
    }

    // The whole body is copied once; a read that gives 0 ends it early.
    dynamic_array<uint8_t> body(kMemTempAlloc);
    uint64_t bodyLength = 0;
    if (upload != nullptr)
    {
        const uint64_t total = upload->GetRemaining();
        body.resize_uninitialized(static_cast<size_t>(total));
        while (bodyLength < total)
        {
            // Each read continues where the last one ended. With 10 bytes remaining and reads of
            // 4, 4 and 0, bodyLength ends at 8 and only those 8 bytes are sent; the unfilled rest
            // of the buffer is never passed on.
            const uint64_t got = upload->Read(body.data() + bodyLength, 1, total - bodyLength);
            if (got == UploadHandler::kReadError)
            {
                // The connection never starts; cancelled, it reads as ended to every waiter.
                m_ResultCode.store(kWebErrorAborted, std::memory_order_release);
                Mutex::AutoLock lock(m_ConnectionLock);
                CancelConnection();
                return kWebErrorAborted;
            }
            if (got == 0)
                break;
            bodyLength += got;
        }
    }

    // Whole seconds for the connection, the remainder dropped: 2500 ms gives 2 here, while
    // TimedOut still measures 2.5.
    const uint64_t timeoutSeconds = timeoutMs == kNoTimeout ? kNoTimeout : timeoutMs / 1000;
    if (connection.start != nullptr)
        connection.start(handle, bodyLength == 0 ? nullptr : body.data(), static_cast<uint32_t>(bodyLength), wait, timeoutSeconds);
    return GetResultCode();
}

// Gives -1 without a response record. After OnError the status holds the platform's error number,
// such as -1001, in place of an HTTP status.
int64_t TransportiPhone::GetResponseStatus() const
{
    const ResponseHelper* response = m_Response.load(std::memory_order_acquire);
    return response != nullptr ? response->status.GetStatusCode() : -1;
}

core::string TransportiPhone::GetErrorText() const
{
    Mutex::AutoLock lock(m_ErrorTextLock);
    return m_ErrorText;
}

void TransportiPhone::CancelConnection()
{
    // Called with m_ConnectionLock held.
    if (void* handle = m_Connection.load(std::memory_order_acquire))
        if (m_Functions.cancel != nullptr)
            m_Functions.cancel(handle);
}

WebConnectionFunctions TransportiPhone::ConnectionFunctions() const
{
    Mutex::AutoLock lock(m_ConnectionLock);
    return m_Functions;
}

// Works at any moment: before Send the flag alone stops the attempt, and once a connection is
// stored the cancel ends it.
void TransportiPhone::Abort()
{
    Mutex::AutoLock lock(m_ConnectionLock);
    // The result before the cancel: the cancel wakes a Send that waits, which reads it at once.
    // Also without a connection: an aborted transport never makes one.
    m_Aborted.store(true, std::memory_order_release);
    m_ResultCode.store(kWebErrorAborted, std::memory_order_release);
    CancelConnection();
}

int32_t TransportiPhone::Wait()
{
    WaitForCompletion();
    return GetResultCode();
}

// The wait runs without the lock; the cancel then reads the handle afresh, so a connection
// destroyed in between is skipped.
void TransportiPhone::WaitAndCancel()
{
    WaitForCompletion();
    Mutex::AutoLock lock(m_ConnectionLock);
    CancelConnection();
}

void TransportiPhone::WaitForCompletion()
{
    void* handle = m_Connection.load(std::memory_order_acquire);
    if (handle == nullptr)
        return;
    // The functions are copied out and wait is called with no lock held. Holding m_ConnectionLock
    // here would shut out Abort, whose cancel is what wakes the waiter.
    if (const WebConnectionFunctions connection = ConnectionFunctions(); connection.wait != nullptr)
        connection.wait(handle);
}

// No connection counts as done: before the first Send, after a failed create and after
// DestroyConnection alike. So does a table without isDone.
bool TransportiPhone::IsDone() const
{
    void* handle = m_Connection.load(std::memory_order_acquire);
    if (handle == nullptr)
        return true;
    const WebConnectionFunctions connection = ConnectionFunctions();
    return connection.isDone == nullptr || connection.isDone(handle);
}

bool TransportiPhone::IsConnectionRunning() const
{
    Mutex::AutoLock lock(m_ConnectionLock);
    void* handle = m_Connection.load(std::memory_order_acquire);
    return handle != nullptr && m_Functions.isDone != nullptr && !m_Functions.isDone(handle);
}

void TransportiPhone::DestroyConnection()
{
    void* handle;
    WebConnectionFunctions connection;
    {
        Mutex::AutoLock lock(m_ConnectionLock);
        // The exchange hands the handle to a single caller, so it is destroyed once however many
        // calls arrive. The destroy itself runs after the lock is released and does not hold up
        // Abort.
        handle = m_Connection.exchange(nullptr, std::memory_order_acq_rel);
        connection = m_Functions;
    }
    if (handle != nullptr && connection.destroy != nullptr)
        connection.destroy(handle);
}

// Checked only when data or send progress arrives, so a silent connection is not noticed here; its
// own limit is the one passed to start. With 2.5 seconds allowed, a callback at 2.4 goes on and
// one at 2.5 fails the attempt.
bool TransportiPhone::TimedOut()
{
    if (m_Timeout <= 0.0 || GetElapsedSecondsSinceLaunch() - m_StartTime < m_Timeout)
        return false;
    // The failure is recorded before the cancel, which wakes a Send that waits: it must find
    // the time-out (status -1001, code 14) there, not a result still 0. Called from inside the
    // connection's own callback, so the connection is alive.
    m_Aborted.store(true, std::memory_order_release);
    OnError(-1001, "The connection timed out.");
    CancelConnection();
    return true;
}

void TransportiPhone::OnResponse(int64_t status, uint64_t contentLength, const char* headersText)
{
    DownloadHandler* download = m_Download.load(std::memory_order_acquire);
    if (ResponseHelper* response = m_Response.load(std::memory_order_acquire))
    {
        response->status.SetStatusCode(status);
        if (headersText != nullptr)
        {
            // Headers are parsed before the download handler is told of the response, so they are
            // in place when it reacts.
            response->headers.ParseHeaders(headersText);
            if (download != nullptr)
                download->SetResponseReceived();
        }
    }
    // A length of 0 is not passed on to the handler.
    if (contentLength != 0 && download != nullptr)
        download->ReceiveContentLength(contentLength);
}

void TransportiPhone::OnData(const unsigned char* bytes, uint32_t length, uint32_t estimatedLength)
{
    // The abort flag is tested first: otherwise a late chunk after an abort could reach TimedOut
    // and replace kWebErrorAborted with the time-out code.
    if (m_Aborted.load(std::memory_order_acquire) || TimedOut())
        return;
    // Relies on OnResponse having stored the status before the body arrives.
    if (StatusHelper::IsRedirectCode(GetResponseStatus()))
        return; // the body of a redirect answer
    if (DownloadHandler* download = m_Download.load(std::memory_order_acquire))
    {
        download->ReceiveContentLength(estimatedLength);
        download->ReceiveData(bytes, length);
    }
}

void TransportiPhone::OnSendProgress(int64_t totalBytesWritten, int64_t)
{
    if (TimedOut())
        return;
    // Passes on the running total, not the bytes added since the last call.
    if (m_Upload != nullptr)
        m_Upload->OnBytesSent(totalBytesWritten);
}

// The code is stored last, so whoever reads it finds the status and text of the same failure. A
// null text leaves the earlier text as it was.
void TransportiPhone::OnError(int32_t errorNumber, const char* text)
{
    if (ResponseHelper* response = m_Response.load(std::memory_order_acquire))
        response->status.SetStatusCode(errorNumber);
    if (text != nullptr)
    {
        Mutex::AutoLock lock(m_ErrorTextLock);
        m_ErrorText = text;
    }
    m_ResultCode.store(MapConnectionError(errorNumber), std::memory_order_release);
}

void TransportiPhone::OnFinished()
{
    // Both exchanges make the end a one-time event: a second call finds no handler, and data
    // arriving afterwards is dropped. The handler is detached even when no notice is due.
    DownloadHandler* download = m_Download.exchange(nullptr, std::memory_order_acq_rel);
    if (m_NotifyAtEnd.exchange(false, std::memory_order_acq_rel) && download != nullptr)
        download->CompleteContent();
}
