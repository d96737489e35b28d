// OrvexWebRequest: the engine's native HTTP request. Configured while Created (URL, method,
// headers, upload and download handlers, redirect limit), started once with Begin; its steps
// (prepare, send, redirect, finish) run as jobs on the background worker, one at a time, each
// blocking one worker thread for its transfer; the redirect target and the completion notice
// hop to the main thread, which runs them from the player loop's main-thread jobs. Completion
// is reported through an OrvexWebRequestAsyncOperation. Counts change only by atomic add; the
// setters and Begin are for the creating (main) thread.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Serialize/AsyncOperation.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/WebRequest/DownloadHandler.h"
#include "Runtime/WebRequest/HeaderHelper.h"
#include "Runtime/WebRequest/TransportiPhone.h"
#include "Runtime/WebRequest/UploadHandler.h"
#include "Runtime/WebRequest/WebRequestError.h"
#include "Runtime/WebRequest/WebRequestMemory.h"
#include "Runtime/WebRequest/WebRequestResponse.h"

#include <atomic>
#include <cstdint>
#include <deque>

enum WebRequestState : int32_t
{
    kWebRequestCreated = 1,
    kWebRequestSending = 2,
    kWebRequestDone = 3,
    kWebRequestFailed = 4,
};

enum OrvexWebRequestMethod : int32_t
{
    kWebRequestMethodGET = 0,
    kWebRequestMethodPOST = 1,
    kWebRequestMethodPUT = 2,
    kWebRequestMethodHEAD = 3,
    kWebRequestMethodCustom = 4,
};

class AtomicRefCounter
{
public:
    void Retain() { m_Count.fetch_add(1, std::memory_order_relaxed); }
    // True for the release that reached zero.
    bool Release() { return m_Count.fetch_sub(1, std::memory_order_acq_rel) == 1; }
    int32_t Count() const { return m_Count.load(std::memory_order_acquire); }

private:
    std::atomic<int32_t> m_Count{ 1 };
};

class OrvexWebRequestAsyncOperation;

// All state and behaviour of a request, over the parts it is built from.
template<class Transport, class RefCounter, class Redirect, class Response, class DownloadHandlerT, class UploadHandlerT, class Headers,
         class AsyncOperationT>
class OrvexWebRequestProto : public WebRequestAllocated
{
public:
    OrvexWebRequestProto();
    OrvexWebRequestProto(const OrvexWebRequestProto&) = delete;
    OrvexWebRequestProto& operator=(const OrvexWebRequestProto&) = delete;

    virtual float GetDownloadProgress() const;
    virtual uint64_t GetDownloadedBytes() const;
    virtual float GetUploadProgress() const;
    virtual uint64_t GetUploadedBytes() const;

    // Each returns 31 without change unless the request is still Created, else 0 (or the
    // setter's own refusal).
    int32_t SetUrl(const core::string& url);
    int32_t SetMethod(int32_t method);
    // 36 when the text is not an HTTP token.
    int32_t SetCustomMethod(const core::string& method);
    int32_t SetRequestHeader(const core::string& name, const core::string& value);
    int32_t SetUploadHandler(UploadHandlerT* handler);
    int32_t SetDownloadHandler(DownloadHandlerT* handler);
    // Above 128, or below the redirects already counted: 29. Negative: unlimited.
    int32_t SetRedirectLimit(int32_t limit);
    int32_t SetAsyncOperation(AsyncOperationT* operation);

    // 0, or 35 when the request was started before.
    int32_t Begin();
    bool IsDone() const;
    // The error's text once Failed, else null.
    const char* GetError() const;
    void Retain() { m_RefCount.Retain(); }
    // The last release aborts the transfer and destroys the request.
    void Release();
    // Cancels the transfer (code 17) and tells the download handler.
    void Abort();

    int32_t GetState() const { return m_State.load(std::memory_order_acquire); }
    int32_t GetErrorCode() const { return m_ErrorCode.load(std::memory_order_acquire); }
    const core::string& GetUrl() const { return m_Url; }
    int32_t GetMethod() const { return m_Method; }
    const core::string& GetCustomMethod() const { return m_CustomMethod; }
    const Headers& GetRequestHeaders() const { return m_Headers; }
    uint32_t GetRedirectLimit() const { return m_Redirect.limit; }
    uint32_t GetRedirectCount() const { return m_Redirect.count; }
    // The response records of the attempts so far (read once done); null before the first.
    const Response* GetLastResponse() const;
    size_t GetResponseCount() const { return m_Responses.size(); }
    int64_t GetResponseCode() const;
    UploadHandlerT* GetUploadHandler() const { return m_Upload; }
    DownloadHandlerT* GetDownloadHandler() const { return m_Download; }
    Transport& GetTransport() { return m_Transport; }

    // The module's shutdown pass: a request still sending is aborted.
    void AbortIfSending();

protected:
    virtual ~OrvexWebRequestProto();

private:
    typedef void (*Step)(OrvexWebRequestProto* request);

    static void RunSteps(void* request);
    static void ScheduleSteps(OrvexWebRequestProto* request);
    static void PrepareStep(OrvexWebRequestProto* request);
    static void SendStep(OrvexWebRequestProto* request);
    static void AfterRedirectStep(OrvexWebRequestProto* request);
    static void FinishStep(OrvexWebRequestProto* request);
    static void CompleteRequest(OrvexWebRequestProto* request);
    static void FollowRedirect(void* request);
    static void CompleteContentOnMainThread(void* request);

    bool IsSettable() const { return GetState() == kWebRequestCreated; }

    RefCounter m_RefCount;
    Transport m_Transport;
    Redirect m_Redirect;
    Headers m_Headers;
    std::deque<Response> m_Responses; // stable records: the transport writes the last
    DownloadHandlerT* m_Download = nullptr;
    UploadHandlerT* m_Upload = nullptr;
    core::string m_Url;
    int32_t m_Method = kWebRequestMethodGET;
    core::string m_CustomMethod;
    std::atomic<int32_t> m_ErrorCode{ kWebErrorOK };
    std::atomic<int32_t> m_State{ kWebRequestCreated };
    dynamic_array<Step> m_Steps;
    Mutex m_StepLock;
    AsyncOperationT* m_AsyncOperation = nullptr;
    uint64_t m_TimeoutMs = 0;
};

template<class Transport>
class OrvexWebRequestDefaultBase
    : public OrvexWebRequestProto<Transport, AtomicRefCounter, RedirectHelper, ResponseHelper, DownloadHandler, UploadHandler, HeaderHelper, AsyncOperation>
{
protected:
    ~OrvexWebRequestDefaultBase() override = default;
};

class OrvexWebRequestiPhone : public OrvexWebRequestDefaultBase<TransportiPhone>
{
protected:
    ~OrvexWebRequestiPhone() override = default;
};

// Adds the request's membership in the module's list of live requests.
class OrvexWebRequest : public OrvexWebRequestiPhone
{
public:
    OrvexWebRequest();

protected:
    ~OrvexWebRequest() override;

private:
    friend struct LiveWebRequests;
    OrvexWebRequest* m_PreviousLive = nullptr;
    OrvexWebRequest* m_NextLive = nullptr;
};

// The request's completion as a script can yield it: done and progress from its request.
class OrvexWebRequestAsyncOperation : public AsyncOperation, public WebRequestAllocated
{
public:
    using WebRequestAllocated::operator new;
    using WebRequestAllocated::operator delete;

    explicit OrvexWebRequestAsyncOperation(OrvexWebRequest* request);
    ~OrvexWebRequestAsyncOperation() override;
    bool IsDone() const override;
    float GetProgress() const override;
    OrvexWebRequest* GetRequest() const { return m_Request; }

private:
    OrvexWebRequest* m_Request;
};

// Null (after logging "Cannot create web request without initializing the system") unless
// the module is initialised; otherwise a Created request with one reference.
OrvexWebRequest* CreateWebRequest();

// The module's engine hooks (RegisterWebRequestModule registers them): initialise sets the
// module's flag and puts the module's entry in the engine-graphics list and the download
// handlers' in the log-message list; cleanup aborts every request still sending, takes both
// entries off and clears the flag.
void InitializeWebRequestModule();
void CleanupWebRequestModule();
// The module's entry in the list run at the end of the engine's graphics initialisation: a
// request needs no graphics, so it returns at once.
void OnWebRequestEngineGraphicsReady();
// The module's entry in the spare module list: no event raises it, and it has no work there.
void OnWebRequestSpareModuleEvent();
// The download handlers' entry in the log list, put in and taken out with the module: they keep
// response bodies and nothing of a logged message, so it returns at once, on whatever thread
// logs.
void OnDownloadHandlerLogMessage(const core::string& message, const core::string& stackTrace, LogType type, bool mainThread);
bool IsWebRequestModuleInitialized();
size_t GetLiveWebRequestCount();
// True while a request's steps still run (or wait for the main thread) or a transfer of a
// request or a legacy WWW has not ended.
bool AreWebRequestStepsRunning();
// The same, or a finished step (a completion notice among them) waits to be handed back to
// the main thread.
bool IsWebRequestWorkPending();
// True while a finished step (a paused sequence's continuation, a notice) waits to be handed
// back to the main thread.
bool IsWebRequestHandBackWaiting();

// The redirect target of a Location answered for url: the script helper
// WebRequestUtils.RedirectTo when the script runtime runs (its exception is logged and gives
// an empty URL), the connection's resolver otherwise. Main thread.
core::string ResolveWebRequestRedirect(const core::string& url, const core::string& location);
