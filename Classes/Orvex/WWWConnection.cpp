#include "Classes/Orvex/WWWConnection.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"

#include <curl/curl.h>

#include <map>
#include <strings.h>
#include <thread>

namespace wwwconnection_detail
{
std::mutex s_TableMutex;
WWWTransportCallbacks s_Transport;
std::string s_DelegateClassName = "OrvexWWWConnectionDelegate";
std::string s_ProviderClassName = "OrvexWWWRequestDefaultProvider";

std::map<std::string, WWWDelegateFactory>& DelegateClasses()
{
    static std::map<std::string, WWWDelegateFactory> s_Classes = {
        { "OrvexWWWConnectionDelegate", [] { return new OrvexWWWConnectionDelegate(); } },
    };
    return s_Classes;
}

std::unique_ptr<foundation::URLRequest> DefaultProvider(const std::string& method, const std::string& url, const foundation::HeaderFields& headers)
{
    auto request = std::make_unique<foundation::URLRequest>();
    request->url = url;
    request->method = method;
    for (const auto& [name, value] : headers.Fields())
        request->headers.Set(name, value);
    return request;
}

std::map<std::string, WWWRequestProvider>& ProviderClasses()
{
    static std::map<std::string, WWWRequestProvider> s_Classes = { { "OrvexWWWRequestDefaultProvider", &DefaultProvider } };
    return s_Classes;
}

// The entry registered under the chosen class name (read under the table lock), or null.
template<class Entry>
Entry FindClass(const std::map<std::string, Entry>& classes, const std::string& chosenName)
{
    std::lock_guard<std::mutex> lock(s_TableMutex);
    const auto found = classes.find(chosenName);
    return found != classes.end() ? found->second : nullptr;
}

WWWTransportCallbacks Transport()
{
    std::lock_guard<std::mutex> lock(s_TableMutex);
    return s_Transport;
}

// Two queues, made by the first start: web requests run up to five per processor at once,
// file URLs one per processor, so local reads never take the slots of network transfers.
foundation::OperationQueue& WebQueue()
{
    static foundation::OperationQueue s_Queue("org.orvex.www.web", 5 * static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
    return s_Queue;
}

foundation::OperationQueue& FileQueue()
{
    static foundation::OperationQueue s_Queue("org.orvex.www.file", static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
    return s_Queue;
}

bool IsFileURL(const std::string& url)
{
    return url.size() >= 5 && strncasecmp(url.c_str(), "file:", 5) == 0;
}

std::string Part(CURLU* url, CURLUPart part)
{
    char* text = nullptr;
    std::string result;
    if (curl_url_get(url, part, &text, 0) == CURLUE_OK && text != nullptr)
        result = text;
    curl_free(text);
    return result;
}

bool HasPart(CURLU* url, CURLUPart part)
{
    char* text = nullptr;
    const bool has = curl_url_get(url, part, &text, 0) == CURLUE_OK && text != nullptr;
    curl_free(text);
    return has;
}
} // namespace wwwconnection_detail

void SetWWWTransportCallbacks(const WWWTransportCallbacks& callbacks)
{
    std::lock_guard<std::mutex> lock(wwwconnection_detail::s_TableMutex);
    wwwconnection_detail::s_Transport = callbacks;
}

void RegisterWWWConnectionDelegateClass(const char* className, WWWDelegateFactory factory)
{
    std::lock_guard<std::mutex> lock(wwwconnection_detail::s_TableMutex);
    wwwconnection_detail::DelegateClasses()[className] = factory;
}

void RegisterWWWRequestProviderClass(const char* className, WWWRequestProvider provider)
{
    std::lock_guard<std::mutex> lock(wwwconnection_detail::s_TableMutex);
    wwwconnection_detail::ProviderClasses()[className] = provider;
}

void SetWWWConnectionDelegateClassName(const char* className)
{
    std::lock_guard<std::mutex> lock(wwwconnection_detail::s_TableMutex);
    wwwconnection_detail::s_DelegateClassName = className ? className : "";
}

void SetWWWRequestProviderClassName(const char* className)
{
    std::lock_guard<std::mutex> lock(wwwconnection_detail::s_TableMutex);
    wwwconnection_detail::s_ProviderClassName = className ? className : "";
}

// ---- the delegate ------------------------------------------------------------------------------
OrvexWWWConnectionDelegate::~OrvexWWWConnectionDelegate()
{
    Cleanup();
}

OrvexWWWConnectionDelegate* OrvexWWWConnectionDelegate::NewDelegateWithCStringURL(const char* url, void* udata)
{
    return NewDelegateWithURL(url ? url : "", udata);
}

OrvexWWWConnectionDelegate* OrvexWWWConnectionDelegate::NewDelegateWithURL(const std::string& url, void* udata)
{
    const WWWDelegateFactory factory =
        wwwconnection_detail::FindClass(wwwconnection_detail::DelegateClasses(), wwwconnection_detail::s_DelegateClassName);
    if (factory == nullptr)
    {
        LogMessage("You MUST subclass OrvexWWWConnectionDelegate", 0, "", __LINE__, kLogModeAssert);
        return nullptr;
    }
    OrvexWWWConnectionDelegate* delegate = factory();
    delegate->InitWithURL(url, udata);
    return delegate;
}

std::unique_ptr<foundation::URLRequest> OrvexWWWConnectionDelegate::NewRequestForHTTPMethod(const std::string& method, const std::string& url,
                                                                                           const foundation::HeaderFields& headers)
{
    const WWWRequestProvider provider =
        wwwconnection_detail::FindClass(wwwconnection_detail::ProviderClasses(), wwwconnection_detail::s_ProviderClassName);
    if (provider == nullptr)
    {
        LogMessage("You MUST implement OrvexWWWRequestProvider protocol", 0, "", __LINE__, kLogModeAssert);
        return nullptr;
    }
    return provider(method, url, headers);
}

void OrvexWWWConnectionDelegate::InitWithURL(const std::string& givenURL, void* data)
{
    retryCount = 0;
    udata = data;
    url = ExtractUserPassFromUrl(givenURL);
    if (givenURL.size() >= 5 && strncasecmp(givenURL.c_str(), "http:", 5) == 0)
        PrintToConsole("You are using download over http. Currently orvex adds NSAllowsArbitraryLoads to Info.plist to simplify transition, "
                       "but it will be removed soon. Please consider updating to https.\n");
}

std::string OrvexWWWConnectionDelegate::ExtractUserPassFromUrl(const std::string& text)
{
    using namespace wwwconnection_detail;
    CURLU* parsed = curl_url();
    if (curl_url_set(parsed, CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK || !HasPart(parsed, CURLUPART_USER))
    {
        curl_url_cleanup(parsed);
        return text;
    }
    char* decoded = nullptr;
    if (curl_url_get(parsed, CURLUPART_USER, &decoded, CURLU_URLDECODE) == CURLUE_OK && decoded)
        user = decoded, hasUser = true;
    curl_free(decoded);
    decoded = nullptr;
    if (curl_url_get(parsed, CURLUPART_PASSWORD, &decoded, CURLU_URLDECODE) == CURLUE_OK && decoded)
        password = decoded, hasPassword = true;
    curl_free(decoded);
    // scheme://host[:port]path[?query][#fragment]: the query is kept, or the request would ask
    // for something else than the caller named.
    std::string rebuilt = Part(parsed, CURLUPART_SCHEME) + "://" + Part(parsed, CURLUPART_HOST);
    if (HasPart(parsed, CURLUPART_PORT))
        rebuilt += ":" + Part(parsed, CURLUPART_PORT);
    rebuilt += Part(parsed, CURLUPART_PATH);
    if (HasPart(parsed, CURLUPART_QUERY))
        rebuilt += "?" + Part(parsed, CURLUPART_QUERY);
    if (HasPart(parsed, CURLUPART_FRAGMENT))
        rebuilt += "#" + Part(parsed, CURLUPART_FRAGMENT);
    curl_url_cleanup(parsed);
    return rebuilt;
}

void OrvexWWWConnectionDelegate::Start(const void* body, uint32_t bodyLength, bool blocking, uint64_t timeoutSeconds)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!request)
            return; // finished already (cancelled before the start)
        if (body != nullptr && bodyLength != 0)
        {
            const auto* bytes = static_cast<const unsigned char*>(body);
            request->body.assign(bytes, bytes + bodyLength);
            request->hasBody = true;
            request->headers.Set("Content-Length", FormatString("%d", static_cast<int>(bodyLength)).c_str());
        }
        else
        {
            request->body.clear();
            request->hasBody = false;
        }
        request->timeoutSeconds = static_cast<double>(timeoutSeconds);
        connection = std::make_unique<foundation::URLConnection>(*request, this);
        connection->SetDelegateQueue(wwwconnection_detail::IsFileURL(request->url) ? &wwwconnection_detail::FileQueue()
                                                                                   : &wwwconnection_detail::WebQueue());
        if (blocking)
            manuallyHandleRedirect = true;
    }
    StartConnection();
    if (blocking)
        Wait();
}

void OrvexWWWConnectionDelegate::StartConnection()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!connectionCancelled && connection)
        connection->Start();
    connectionStarted = true;
}

void OrvexWWWConnectionDelegate::CancelConnection()
{
    foundation::URLConnection* current;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        current = connection.get();
        connectionCancelled = true;
    }
    if (current)
        current->Cancel();
}

void OrvexWWWConnectionDelegate::Cleanup()
{
    CancelConnection();
    std::unique_ptr<foundation::URLConnection> gone;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        gone = std::move(connection);
        request.reset();
        m_Finished = true;
    }
    m_Condition.notify_all();
    gone.reset(); // waits for a callback still running on the queue
}

void OrvexWWWConnectionDelegate::Finish()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        request.reset();
        m_Finished = true;
    }
    m_Condition.notify_all();
}

bool OrvexWWWConnectionDelegate::IsDone()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Finished;
}

void OrvexWWWConnectionDelegate::Wait()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Condition.wait(lock, [&] { return m_Finished; });
}

void OrvexWWWConnectionDelegate::HandleResponse(const foundation::URLResponse& response)
{
    status = 200;
    if (response.isHTTP)
    {
        status = response.statusCode;
        responseHeader.clear();
        responseHeader.reserve(1024);
        responseHeader += FormatString("Status: HTTP/1.1 %d %s\n", static_cast<int>(status), foundation::LocalizedStringForStatusCode(status)).c_str();
        for (const auto& [name, value] : response.headers.Fields())
            responseHeader += name + ": " + value + "\n";
        hasResponseHeader = true;
        estimatedLength = response.expectedContentLength > 0 && (status < 300 || status > 399) ? static_cast<uint64_t>(response.expectedContentLength) : 0;
        const WWWTransportCallbacks transport = wwwconnection_detail::Transport();
        if (status >= 400 && transport.reportError)
            transport.reportError(udata, static_cast<int32_t>(status), foundation::LocalizedStringForStatusCode(status));
    }
    const WWWTransportCallbacks transport = wwwconnection_detail::Transport();
    if (transport.reportResponse)
        transport.reportResponse(udata, status, estimatedLength, hasResponseHeader ? responseHeader.c_str() : nullptr);
}

bool OrvexWWWConnectionDelegate::WillSendRequest(foundation::URLConnection& c, foundation::URLRequest& next, const foundation::URLResponse* redirect)
{
    if (redirect == nullptr || !manuallyHandleRedirect)
        return true;
    if (redirect->isHTTP)
    {
        foundation::URLResponse reported = *redirect;
        reported.headers.Set("Location", next.url);
        HandleResponse(reported);
    }
    else
        HandleResponse(*redirect);
    Finish();
    c.Cancel();
    return false;
}

void OrvexWWWConnectionDelegate::DidReceiveResponse(foundation::URLConnection&, const foundation::URLResponse& response)
{
    HandleResponse(response);
}

void OrvexWWWConnectionDelegate::DidReceiveData(foundation::URLConnection&, const unsigned char* bytes, size_t length)
{
    const WWWTransportCallbacks transport = wwwconnection_detail::Transport();
    if (transport.receiveData)
        transport.receiveData(udata, bytes, static_cast<uint32_t>(length), static_cast<uint32_t>(estimatedLength));
}

void OrvexWWWConnectionDelegate::DidSendBodyData(foundation::URLConnection&, int64_t written, int64_t expected)
{
    const WWWTransportCallbacks transport = wwwconnection_detail::Transport();
    if (transport.uploadProgress)
        transport.uploadProgress(udata, written, expected);
}

void OrvexWWWConnectionDelegate::DidFailWithError(foundation::URLConnection&, const foundation::URLError& error)
{
    const WWWTransportCallbacks transport = wwwconnection_detail::Transport();
    if (transport.reportError)
        transport.reportError(udata, error.code, error.localizedDescription.c_str());
    if (transport.finished)
        transport.finished(udata);
    Finish();
}

void OrvexWWWConnectionDelegate::DidFinishLoading(foundation::URLConnection&)
{
    const WWWTransportCallbacks transport = wwwconnection_detail::Transport();
    if (transport.finished)
        transport.finished(udata);
    Finish();
}

bool OrvexWWWConnectionDelegate::HandleAuthenticationChallenge(const foundation::AuthenticationChallenge&, foundation::Credential&)
{
    return false;
}

foundation::ChallengeAnswer OrvexWWWConnectionDelegate::WillSendRequestForAuthenticationChallenge(foundation::URLConnection&,
                                                                                                 const foundation::AuthenticationChallenge& challenge,
                                                                                                 foundation::Credential& credential)
{
    if (HandleAuthenticationChallenge(challenge, credential))
        return foundation::ChallengeAnswer::UseCredential;
    ++retryCount;
    if (retryCount == 1 && hasUser && hasPassword && !user.empty() && !password.empty())
    {
        credential.user = user;
        credential.password = password;
        return foundation::ChallengeAnswer::UseCredential;
    }
    return foundation::ChallengeAnswer::Cancel;
}

// ---- the C interface ---------------------------------------------------------------------------
OrvexWWWConnectionDelegate* WWWConnectionCreate(void* udata, const char* method, const foundation::HeaderFields& headers, const char* url)
{
    OrvexWWWConnectionDelegate* delegate = OrvexWWWConnectionDelegate::NewDelegateWithCStringURL(url, udata);
    if (delegate == nullptr)
        return nullptr;
    std::unique_ptr<foundation::URLRequest> request = OrvexWWWConnectionDelegate::NewRequestForHTTPMethod(method ? method : "GET", delegate->url, headers);
    if (!request)
    {
        delete delegate;
        return nullptr;
    }
    delegate->request = std::move(request);
    return delegate;
}

void WWWConnectionStart(OrvexWWWConnectionDelegate* c, const void* body, uint32_t length, bool blockUntilDone, uint64_t timeoutSeconds)
{
    if (c)
        c->Start(body, length, blockUntilDone, timeoutSeconds);
}

bool WWWConnectionIsDone(OrvexWWWConnectionDelegate* c)
{
    return c == nullptr || c->IsDone();
}

void WWWConnectionWait(OrvexWWWConnectionDelegate* c)
{
    if (c)
        c->Wait();
}

void WWWConnectionCancel(OrvexWWWConnectionDelegate* c)
{
    if (!c)
        return;
    c->CancelConnection();
    c->Finish();
}

void WWWConnectionDestroy(OrvexWWWConnectionDelegate* c)
{
    delete c; // the destructor cleans up
}
