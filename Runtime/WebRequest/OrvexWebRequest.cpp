#include "Runtime/WebRequest/OrvexWebRequest.h"

#include "Platform/Foundation/URLConnection.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Core/Version.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Threads/BackgroundWorker.h"

#include <algorithm>
#include <chrono>
#include <thread>

// ---- The live-request list and the module's flag ----------------------------------------------
struct LiveWebRequests
{
    Mutex mutex;
    OrvexWebRequest* first = nullptr;
    std::atomic<bool> initialized{ false };
    bool ownsBackgroundWorker = false;
    // Step sequences begun and not yet ended (a paused one, waiting for the main thread, counts).
    std::atomic<size_t> runningSequences{ 0 };

    // Finished steps handed back to the main thread (redirect targets, main-thread completions,
    // the operations' notices), in the order they finished. Posted from any thread.
    struct HandBack
    {
        JobFunc function;
        void* userData;
    };
    Mutex handBackLock;
    dynamic_array<HandBack> handBacks{ kMemWebRequest };

    void Add(OrvexWebRequest* request)
    {
        Mutex::AutoLock lock(mutex);
        request->m_NextLive = first;
        if (first != nullptr)
            first->m_PreviousLive = request;
        first = request;
    }
    void Remove(OrvexWebRequest* request)
    {
        Mutex::AutoLock lock(mutex);
        if (request->m_PreviousLive != nullptr)
            request->m_PreviousLive->m_NextLive = request->m_NextLive;
        else if (first == request)
            first = request->m_NextLive;
        if (request->m_NextLive != nullptr)
            request->m_NextLive->m_PreviousLive = request->m_PreviousLive;
        request->m_PreviousLive = request->m_NextLive = nullptr;
    }
    template<class F> void ForEach(F&& f)
    {
        Mutex::AutoLock lock(mutex);
        for (OrvexWebRequest* request = first; request != nullptr; request = request->m_NextLive)
            f(*request);
    }
};

namespace orvexwebrequest_detail
{
LiveWebRequests& Live()
{
    static LiveWebRequests s_Live;
    return s_Live;
}

// Runs the hand-backs queued when it takes the queue; those they post wait for the next pass.
void RunHandBacks(void*)
{
    LiveWebRequests& live = Live();
    dynamic_array<LiveWebRequests::HandBack> batch(kMemWebRequest);
    {
        Mutex::AutoLock lock(live.handBackLock);
        batch.swap(live.handBacks);
    }
    for (const LiveWebRequests::HandBack& handBack : batch)
        handBack.function(handBack.userData);
}

void PostToMainThread(JobFunc function, void* userData)
{
    {
        Mutex::AutoLock lock(Live().handBackLock);
        Live().handBacks.push_back(LiveWebRequests::HandBack{ function, userData });
    }
    // The player loop's web request step takes them first; a pass of the worker's main-thread
    // callbacks takes what finishes after that step in the frame, and serves a program that
    // drives the main thread without the player loop. A pass that finds nothing does nothing.
    // Without a worker (the module's clean-up ran) that clean-up takes what is posted.
    if (HasBackgroundWorker())
        GetBackgroundWorker().QueueMainThreadCallback(&RunHandBacks, nullptr);
}

void WebRequestUpdate()
{
    RunHandBacks(nullptr);
}

void CompleteOperation(void* operation)
{
    AsyncOperation* op = static_cast<AsyncOperation*>(operation);
    op->InvokeCompletionCallback();
    op->Release();
}

// The script helper that resolves a redirect, looked up once per script domain (again while
// it is missing: its class may be registered after the first redirect).
ScriptMethod* s_RedirectTo = nullptr;
bool s_CallbacksRegistered = false;
void BuildRedirectTable()
{
    s_RedirectTo = FindScriptingMethod(kEngineAssemblyName, "OrvexEngineInternal", "WebRequestUtils", "RedirectTo");
}
void ClearRedirectTable()
{
    s_RedirectTo = nullptr;
}
ScriptMethod* RedirectToMethod()
{
    if (!s_CallbacksRegistered)
    {
        RegisterScriptingClassCallbacks(&BuildRedirectTable, &ClearRedirectTable);
        s_CallbacksRegistered = true;
    }
    if (s_RedirectTo == nullptr)
        BuildRedirectTable();
    return s_RedirectTo;
}
} // namespace orvexwebrequest_detail

using namespace orvexwebrequest_detail;

core::string ResolveWebRequestRedirect(const core::string& url, const core::string& location)
{
    if (ScriptRuntimeIsStarted())
        if (ScriptMethod* method = RedirectToMethod())
        {
            ScriptMethodCall call(method);
            call.AddString(url.c_str());
            call.AddString(location.c_str());
            ScriptRef<ScriptException> exception;
            const core::string target = call.InvokeString(&exception);
            if (exception)
            {
                LogScriptException(exception.Get(), 0, "OrvexWebRequest redirect failed: ");
                return core::string();
            }
            return target;
        }
    return core::string(foundation::ResolveLocation(url.c_str(), location.c_str()).c_str());
}

// ---- The request --------------------------------------------------------------------------------
#define ORVEX_PROTO_TEMPLATE                                                                                                          \
    template<class Transport, class RefCounter, class Redirect, class Response, class DownloadHandlerT, class UploadHandlerT, class Headers, \
             class AsyncOperationT>
#define ORVEX_PROTO OrvexWebRequestProto<Transport, RefCounter, Redirect, Response, DownloadHandlerT, UploadHandlerT, Headers, AsyncOperationT>

ORVEX_PROTO_TEMPLATE
ORVEX_PROTO::OrvexWebRequestProto() : m_Url(kMemWebRequest), m_CustomMethod(kMemWebRequest), m_Steps(kMemWebRequest) {}

ORVEX_PROTO_TEMPLATE
ORVEX_PROTO::~OrvexWebRequestProto()
{
    m_Transport.Abort();
    if (m_Download != nullptr)
    {
        m_Download->OnAbort();
        m_Download->Release();
    }
    if (m_Upload != nullptr)
        m_Upload->Release();
    if (m_AsyncOperation != nullptr)
        m_AsyncOperation->Release();
    m_Transport.DestroyConnection();
}

ORVEX_PROTO_TEMPLATE
float ORVEX_PROTO::GetDownloadProgress() const
{
    if (IsDone())
        return 1.0f;
    return m_Download != nullptr ? m_Download->GetProgress() : 0.0f;
}

ORVEX_PROTO_TEMPLATE
uint64_t ORVEX_PROTO::GetDownloadedBytes() const
{
    return m_Download != nullptr ? m_Download->GetBytesReceived() : 0;
}

ORVEX_PROTO_TEMPLATE
float ORVEX_PROTO::GetUploadProgress() const
{
    if (IsDone())
        return 1.0f;
    return m_Upload != nullptr ? m_Upload->GetProgress() : 0.0f;
}

ORVEX_PROTO_TEMPLATE
uint64_t ORVEX_PROTO::GetUploadedBytes() const
{
    return m_Upload != nullptr ? m_Upload->GetPosition() : 0;
}

ORVEX_PROTO_TEMPLATE
int32_t ORVEX_PROTO::SetUrl(const core::string& url)
{
    if (!IsSettable())
        return kWebErrorCannotModifyRequest;
    m_Url = url;
    return kWebErrorOK;
}

ORVEX_PROTO_TEMPLATE
int32_t ORVEX_PROTO::SetMethod(int32_t method)
{
    if (!IsSettable())
        return kWebErrorCannotModifyRequest;
    m_Method = method;
    m_CustomMethod.clear();
    return kWebErrorOK;
}

ORVEX_PROTO_TEMPLATE
int32_t ORVEX_PROTO::SetCustomMethod(const core::string& method)
{
    if (!IsSettable())
        return kWebErrorCannotModifyRequest;
    // The text goes on the request line as it is: only a token, nothing that starts a line.
    if (!foundation::IsHTTPToken(method.c_str(), method.size()))
        return kWebErrorInvalidMethod;
    m_Method = kWebRequestMethodCustom;
    m_CustomMethod = method;
    return kWebErrorOK;
}

ORVEX_PROTO_TEMPLATE
int32_t ORVEX_PROTO::SetRequestHeader(const core::string& name, const core::string& value)
{
    if (!IsSettable())
        return kWebErrorCannotModifyRequest;
    return m_Headers.SetHeader(name, value, true);
}

ORVEX_PROTO_TEMPLATE
int32_t ORVEX_PROTO::SetUploadHandler(UploadHandlerT* handler)
{
    if (!IsSettable())
        return kWebErrorCannotModifyRequest;
    if (handler != nullptr)
        handler->Retain();
    if (m_Upload != nullptr)
        m_Upload->Release();
    m_Upload = handler;
    return kWebErrorOK;
}

ORVEX_PROTO_TEMPLATE
int32_t ORVEX_PROTO::SetDownloadHandler(DownloadHandlerT* handler)
{
    if (!IsSettable())
        return kWebErrorCannotModifyRequest;
    if (handler != nullptr)
        handler->Retain();
    if (m_Download != nullptr)
        m_Download->Release();
    m_Download = handler;
    return kWebErrorOK;
}

ORVEX_PROTO_TEMPLATE
int32_t ORVEX_PROTO::SetRedirectLimit(int32_t limit)
{
    if (!IsSettable())
        return kWebErrorCannotModifyRequest;
    if (limit > Redirect::kMaxLimit || (limit >= 0 && static_cast<uint32_t>(limit) < m_Redirect.count))
        return kWebErrorRedirectLimitInvalid;
    m_Redirect.limit = limit < 0 ? Redirect::kUnlimited : static_cast<uint32_t>(limit);
    return kWebErrorOK;
}

ORVEX_PROTO_TEMPLATE
int32_t ORVEX_PROTO::SetAsyncOperation(AsyncOperationT* operation)
{
    if (!IsSettable())
        return kWebErrorCannotModifyRequest;
    if (operation != nullptr)
        operation->Retain();
    if (m_AsyncOperation != nullptr)
        m_AsyncOperation->Release();
    m_AsyncOperation = operation;
    return kWebErrorOK;
}

ORVEX_PROTO_TEMPLATE
int32_t ORVEX_PROTO::Begin()
{
    // Leaving Created here (not only when the first attempt starts) is what keeps a second
    // Begin from starting a second sequence and the setters off the state the steps read.
    int32_t expected = kWebRequestCreated;
    if (!m_State.compare_exchange_strong(expected, kWebRequestSending, std::memory_order_acq_rel))
        return kWebErrorAlreadySent;
    m_Steps.push_back(&FinishStep);
    m_Steps.push_back(&SendStep);
    m_Steps.push_back(&PrepareStep);
    Retain(); // the running sequence's
    Live().runningSequences.fetch_add(1, std::memory_order_acq_rel);
    if (!HasBackgroundWorker())
        CreateBackgroundWorker();
    ScheduleSteps(this);
    return kWebErrorOK;
}

ORVEX_PROTO_TEMPLATE
bool ORVEX_PROTO::IsDone() const
{
    const int32_t state = GetState();
    return state == kWebRequestDone || state == kWebRequestFailed;
}

ORVEX_PROTO_TEMPLATE
const char* ORVEX_PROTO::GetError() const
{
    return GetState() == kWebRequestFailed ? GetWebRequestErrorString(GetErrorCode()) : nullptr;
}

ORVEX_PROTO_TEMPLATE
void ORVEX_PROTO::Release()
{
    if (m_RefCount.Release())
        delete this;
}

ORVEX_PROTO_TEMPLATE
void ORVEX_PROTO::Abort()
{
    m_Transport.Abort();
    if (m_Download != nullptr)
        m_Download->OnAbort();
}

ORVEX_PROTO_TEMPLATE
void ORVEX_PROTO::AbortIfSending()
{
    if (GetState() == kWebRequestSending)
        Abort();
}

ORVEX_PROTO_TEMPLATE
const Response* ORVEX_PROTO::GetLastResponse() const
{
    return m_Responses.empty() ? nullptr : &m_Responses.back();
}

ORVEX_PROTO_TEMPLATE
int64_t ORVEX_PROTO::GetResponseCode() const
{
    return m_Responses.empty() ? 0 : m_Responses.back().status.GetStatusCode();
}

ORVEX_PROTO_TEMPLATE
void ORVEX_PROTO::ScheduleSteps(OrvexWebRequestProto* request)
{
    if (!HasBackgroundWorker())
    {
        // The module's clean-up took the worker (after aborting this request) and now hands a
        // paused sequence its continuation: the sequence ends here with its last step only (the
        // one that finishes the request), so it neither waits for a worker that is gone nor
        // stays counted as under way. Only a transfer still under way ends aborted: when just
        // the completion is left, the content arrived whole and the request succeeded.
        {
            Mutex::AutoLock lock(request->m_StepLock);
            request->m_Steps.resize_uninitialized(std::min<size_t>(request->m_Steps.size(), 1));
            const bool transferUnderWay = !request->m_Steps.empty() && request->m_Steps[0] == &FinishStep;
            if (transferUnderWay && !IsWebRequestFailure(request->GetErrorCode()))
                request->m_ErrorCode.store(kWebErrorAborted, std::memory_order_release);
        }
        RunSteps(request);
        return;
    }
    GetBackgroundWorker().ScheduleJob(&RunSteps, request);
}

ORVEX_PROTO_TEMPLATE
void ORVEX_PROTO::RunSteps(void* data)
{
    OrvexWebRequestProto* request = static_cast<OrvexWebRequestProto*>(data);
    request->m_StepLock.Lock();
    while (!request->m_Steps.empty())
    {
        const Step step = request->m_Steps.back();
        request->m_Steps.pop_back();
        if (step == nullptr)
        {
            // Paused: a main-thread continuation schedules the rest; the reference stays.
            request->m_StepLock.Unlock();
            return;
        }
        step(request);
    }
    request->m_StepLock.Unlock();
    request->Release();
    Live().runningSequences.fetch_sub(1, std::memory_order_acq_rel);
}

ORVEX_PROTO_TEMPLATE
void ORVEX_PROTO::PrepareStep(OrvexWebRequestProto* r)
{
    if (r->m_Upload != nullptr)
    {
        r->m_Upload->Rewind();
        if (r->m_Headers.FindHeader("Content-Type") == nullptr)
        {
            const core::string& type = r->m_Upload->GetContentType();
            // A refused type is ignored (the request goes without one).
            r->m_Headers.SetHeader("Content-Type", type.empty() ? core::string("application/octet-stream") : type, true);
        }
    }
    r->m_Headers.SetHeaderUnchecked("X-Orvex-Version", ORVEX_VERSION_TEXT, true);
    if (r->m_Download != nullptr)
    {
        const int32_t prepared = r->m_Download->Prepare();
        if (prepared != kWebErrorOK)
        {
            r->m_ErrorCode.store(prepared, std::memory_order_release);
            return;
        }
    }
    r->m_ErrorCode.store(r->m_Transport.GetResultCode(), std::memory_order_release);
}

ORVEX_PROTO_TEMPLATE
void ORVEX_PROTO::SendStep(OrvexWebRequestProto* r)
{
    if (r->GetErrorCode() != kWebErrorOK || (!r->m_Responses.empty() && r->m_Responses.back().status.IsFinal()))
        return;
    if (r->m_Upload != nullptr)
        r->m_Upload->Rewind();
    // After a 301, 302, 303 or 308 the next attempt carries no body; after a 307 it does.
    const bool sendBody = r->m_Responses.empty() || !r->m_Responses.back().status.IsRedirect() ||
                          r->m_Responses.back().status.GetStatusCode() == 307;
    r->m_Responses.emplace_back();
    r->m_State.store(kWebRequestSending, std::memory_order_release);
    const int32_t result = r->m_Transport.Send(r->m_Url, r->m_TimeoutMs, r->m_Method, r->m_CustomMethod, &r->m_Headers,
                                               sendBody ? r->m_Upload : nullptr, r->m_Download, &r->m_Responses.back(), true);
    r->m_ErrorCode.store(result, std::memory_order_release);
    if (result != kWebErrorOK && result != kWebErrorOKCached)
        return;
    Response& last = r->m_Responses.back();
    const int64_t status = r->m_Transport.GetResponseStatus();
    last.status.SetStatusCode(status);
    if (!StatusHelper::IsRedirectCode(status))
    {
        r->m_ErrorCode.store(r->m_Transport.Wait(), std::memory_order_release);
        return;
    }
    if (++r->m_Redirect.count > r->m_Redirect.limit)
    {
        r->m_ErrorCode.store(kWebErrorTooManyRedirects, std::memory_order_release);
        return;
    }
    if (last.headers.FindHeader("Location") == nullptr)
    {
        r->m_ErrorCode.store(kWebErrorInvalidRedirect, std::memory_order_release);
        return;
    }
    r->m_Steps.push_back(&SendStep);
    r->m_Steps.push_back(&AfterRedirectStep);
    r->m_Steps.push_back(nullptr);
    PostToMainThread(&FollowRedirect, r);
}

ORVEX_PROTO_TEMPLATE
void ORVEX_PROTO::FollowRedirect(void* data)
{
    OrvexWebRequestProto* r = static_cast<OrvexWebRequestProto*>(data);
    const core::string* location = r->m_Responses.back().headers.FindHeader("Location");
    const core::string from = r->m_Url;
    r->m_Url = ResolveWebRequestRedirect(from, location != nullptr ? *location : core::string());
    // What the caller gave one server to prove who it is does not go to another one.
    if (!foundation::IsSameOrigin(from.c_str(), r->m_Url.c_str()))
    {
        r->m_Headers.RemoveHeader("Authorization");
        r->m_Headers.RemoveHeader("Cookie");
    }
    ScheduleSteps(r);
}

ORVEX_PROTO_TEMPLATE
void ORVEX_PROTO::AfterRedirectStep(OrvexWebRequestProto* r)
{
    const int64_t status = r->m_Transport.GetResponseStatus();
    if (status == 302 || status == 303)
    {
        r->m_Method = kWebRequestMethodGET;
        if (r->m_Download == nullptr)
            WarningString(FormatString("Redirect to %s expects a GET, but DownloadHandler is not set", r->m_Url.c_str()).c_str());
    }
    r->m_ErrorCode.store(r->m_Transport.Wait(), std::memory_order_release);
    // Only http and https are followed: a server must not point the client at a local file.
    if (r->GetErrorCode() == kWebErrorOK && !r->m_Url.empty() && !foundation::IsHTTPOrHTTPSURL(r->m_Url.c_str()))
        r->m_ErrorCode.store(kWebErrorInvalidRedirect, std::memory_order_release);
}

ORVEX_PROTO_TEMPLATE
void ORVEX_PROTO::FinishStep(OrvexWebRequestProto* r)
{
    const bool failed = IsWebRequestFailure(r->GetErrorCode());
    if (!failed)
        r->m_Transport.WaitAndCancel();
    r->m_Transport.DestroyConnection();
    if (DownloadHandlerT* download = r->m_Download)
    {
        while (download->IsBusy())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (failed)
            download->OnAbort();
        else
        {
            download->OnReceiveEnd();
            if (download->CompletesOnMainThread())
            {
                r->m_Steps.push_back(&CompleteRequest);
                r->m_Steps.push_back(nullptr);
                PostToMainThread(&CompleteContentOnMainThread, r);
                return;
            }
            download->CompleteContent();
        }
    }
    CompleteRequest(r);
}

ORVEX_PROTO_TEMPLATE
void ORVEX_PROTO::CompleteContentOnMainThread(void* data)
{
    OrvexWebRequestProto* r = static_cast<OrvexWebRequestProto*>(data);
    r->m_Download->CompleteContent();
    ScheduleSteps(r);
}

ORVEX_PROTO_TEMPLATE
void ORVEX_PROTO::CompleteRequest(OrvexWebRequestProto* r)
{
    if (r->m_Download != nullptr && !IsWebRequestFailure(r->GetErrorCode()))
        r->m_ErrorCode.store(r->m_Download->GetErrorCode(), std::memory_order_release);
    r->m_State.store(IsWebRequestFailure(r->GetErrorCode()) ? kWebRequestFailed : kWebRequestDone, std::memory_order_release);
    if (AsyncOperationT* operation = r->m_AsyncOperation)
    {
        // The request's reference on the operation goes with the notice.
        r->m_AsyncOperation = nullptr;
        PostToMainThread(&CompleteOperation, operation);
    }
}

template class OrvexWebRequestProto<TransportiPhone, AtomicRefCounter, RedirectHelper, ResponseHelper, DownloadHandler, UploadHandler,
                                    HeaderHelper, AsyncOperation>;

OrvexWebRequest::OrvexWebRequest()
{
    Live().Add(this);
}

OrvexWebRequest::~OrvexWebRequest()
{
    Live().Remove(this);
}

// ---- The operation ------------------------------------------------------------------------------
OrvexWebRequestAsyncOperation::OrvexWebRequestAsyncOperation(OrvexWebRequest* request) : m_Request(request)
{
    m_Request->Retain();
}

OrvexWebRequestAsyncOperation::~OrvexWebRequestAsyncOperation()
{
    m_Request->Release();
}

bool OrvexWebRequestAsyncOperation::IsDone() const
{
    return m_Request->IsDone();
}

float OrvexWebRequestAsyncOperation::GetProgress() const
{
    if (IsDone())
        return 1.0f;
    const int handlers = (m_Request->GetUploadHandler() != nullptr ? 1 : 0) + (m_Request->GetDownloadHandler() != nullptr ? 1 : 0);
    if (handlers == 0)
        return 0.0f;
    const float progress = (m_Request->GetUploadProgress() + m_Request->GetDownloadProgress()) / static_cast<float>(handlers);
    return std::clamp(progress, 0.0f, 1.0f);
}

// ---- The module ---------------------------------------------------------------------------------
OrvexWebRequest* CreateWebRequest()
{
    if (!Live().initialized.load(std::memory_order_acquire))
    {
        ErrorString("Cannot create web request without initializing the system");
        return nullptr;
    }
    return new OrvexWebRequest();
}

void InitializeWebRequestModule()
{
    LiveWebRequests& live = Live();
    if (!HasBackgroundWorker())
    {
        // The steps run on the background worker; a program that did not make one gets it here.
        CreateBackgroundWorker();
        live.ownsBackgroundWorker = true;
    }
    if (!live.initialized.load(std::memory_order_acquire))
    {
        GlobalCallbacks& callbacks = GetGlobalCallbacks();
        callbacks.didInitializeEngineGraphics.Register(&OnWebRequestEngineGraphicsReady);
        callbacks.spareModuleHook1.Register(&OnWebRequestSpareModuleEvent);
        callbacks.logMessageReceived.Register(&OnDownloadHandlerLogMessage);
    }
    live.initialized.store(true, std::memory_order_release);
    GetPlayerLoopCallbacks()[kPlayerLoopWebRequestUpdate] = &WebRequestUpdate;
}

void OnWebRequestEngineGraphicsReady() {}
void OnWebRequestSpareModuleEvent() {}
void OnDownloadHandlerLogMessage(const core::string&, const core::string&, LogType, bool) {}

void CleanupWebRequestModule()
{
    LiveWebRequests& live = Live();
    if (!live.initialized.load(std::memory_order_acquire))
        return;
    GetPlayerLoopCallbacks()[kPlayerLoopWebRequestUpdate] = nullptr;
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.didInitializeEngineGraphics.Unregister(&OnWebRequestEngineGraphicsReady);
    callbacks.spareModuleHook1.Unregister(&OnWebRequestSpareModuleEvent);
    callbacks.logMessageReceived.Unregister(&OnDownloadHandlerLogMessage);
    live.ForEach([](OrvexWebRequest& request) { request.AbortIfSending(); });
    live.initialized.store(false, std::memory_order_release);
    if (live.ownsBackgroundWorker)
    {
        // Running steps end (their transfers were aborted) before the worker goes.
        DestroyBackgroundWorker();
        live.ownsBackgroundWorker = false;
    }
    // The aborts' notices (and whatever else finished) are delivered now, while what they point
    // at is alive: none waits in the list for a later run of the engine.
    while (IsWebRequestHandBackWaiting())
        RunHandBacks(nullptr);
}

bool IsWebRequestModuleInitialized()
{
    return Live().initialized.load(std::memory_order_acquire);
}

bool AreWebRequestStepsRunning()
{
    return Live().runningSequences.load(std::memory_order_acquire) != 0 || IsAnyWebTransferRunning();
}

bool IsWebRequestWorkPending()
{
    return AreWebRequestStepsRunning() || IsWebRequestHandBackWaiting();
}

bool IsWebRequestHandBackWaiting()
{
    LiveWebRequests& live = Live();
    Mutex::AutoLock lock(live.handBackLock);
    return !live.handBacks.empty();
}

size_t GetLiveWebRequestCount()
{
    size_t count = 0;
    Live().ForEach([&](OrvexWebRequest&) { ++count; });
    return count;
}
