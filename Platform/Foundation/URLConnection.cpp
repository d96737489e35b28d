/*
 * Loads HTTP, HTTPS and file URLs through libcurl on a worker thread of an operation queue and
 * reports progress to a delegate. Start queues Run, which makes one attempt after another: Perform
 * drives a fresh libcurl handle, the header, body and progress callbacks fill the shared Transfer,
 * and Run then finishes, fails, or goes round again for a redirect or a 401. Every delegate call
 * goes through Deliver, whose lock Cancel also takes. The queue has to be set before Start, and
 * destroying a connection cancels it and waits for its run to end. The header-field and URL
 * helpers used along the way are here too.
 */
#include "Platform/Foundation/URLConnection.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <strings.h>
#include <thread>

namespace foundation
{
// ---- header fields ---------------------------------------------------------------------------
namespace urlconnection_detail
{
// Compares without regard to case, as HTTP field names require. The size test comes first so that
// a prefix does not match: "Cookie" and "Cookie2" agree in their first six letters.
bool SameName(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}
} // namespace urlconnection_detail

// Replaces the value in place, so the field keeps its position and the spelling of the name it was
// first given.
void HeaderFields::Set(const std::string& name, const std::string& value)
{
    for (auto& field : m_Fields)
        if (urlconnection_detail::SameName(field.first, name))
        {
            field.second = value;
            return;
        }
    m_Fields.emplace_back(name, value);
}

// Joins a repeated field into one value, as HTTP allows for list fields: "a" followed by "b"
// becomes "a, b". Set and Add therefore keep one entry per name.
void HeaderFields::Add(const std::string& name, const std::string& value)
{
    for (auto& field : m_Fields)
        if (urlconnection_detail::SameName(field.first, name))
        {
            field.second += ", " + value;
            return;
        }
    m_Fields.emplace_back(name, value);
}

void HeaderFields::Remove(const std::string& name)
{
    m_Fields.erase(std::remove_if(m_Fields.begin(), m_Fields.end(),
                                  [&](const auto& field) { return urlconnection_detail::SameName(field.first, name); }),
                   m_Fields.end());
}

// The pointer goes into the stored field, so it is good only until the fields are next changed or
// destroyed.
const std::string* HeaderFields::Find(const std::string& name) const
{
    for (const auto& field : m_Fields)
        if (urlconnection_detail::SameName(field.first, name))
            return &field.second;
    return nullptr;
}

// Codes without a text of their own fall back to their class: 418 gives "client error". Anything
// outside 100 to 599, such as 0, gives "server error".
const char* LocalizedStringForStatusCode(int64_t code)
{
    switch (code)
    {
        case 100: return "continue";
        case 101: return "switching protocols";
        case 200: return "no error";
        case 201: return "created";
        case 202: return "accepted";
        case 203: return "non-authoritative information";
        case 204: return "no content";
        case 205: return "reset content";
        case 206: return "partial content";
        case 300: return "multiple choices";
        case 301: return "moved permanently";
        case 302: return "found";
        case 303: return "see other";
        case 304: return "not modified";
        case 305: return "use proxy";
        case 307: return "temporarily redirected";
        case 308: return "permanent redirect";
        case 400: return "bad request";
        case 401: return "unauthorized";
        case 402: return "payment required";
        case 403: return "forbidden";
        case 404: return "not found";
        case 405: return "method not allowed";
        case 406: return "unacceptable";
        case 407: return "proxy authentication required";
        case 408: return "request timed out";
        case 409: return "conflict";
        case 410: return "no longer exists";
        case 411: return "length required";
        case 412: return "precondition failed";
        case 413: return "request too large";
        case 414: return "requested URL too long";
        case 415: return "unsupported media type";
        case 416: return "requested range not satisfiable";
        case 417: return "expectation failed";
        case 429: return "too many requests";
        case 500: return "internal server error";
        case 501: return "unimplemented";
        case 502: return "bad gateway";
        case 503: return "service unavailable";
        case 504: return "gateway timed out";
        case 505: return "unsupported version";
        default:
            if (code >= 100 && code < 200) return "informational";
            if (code >= 200 && code < 300) return "success";
            if (code >= 300 && code < 400) return "redirected";
            if (code >= 400 && code < 500) return "client error";
            if (code >= 500 && code < 600) return "server error";
            return "server error";
    }
}

// ---- settings -------------------------------------------------------------------------------
namespace urlconnection_detail
{
// Guards the settings, which are copied in and out whole. Run takes a copy for each attempt, so a
// change reaches a running transfer at its next attempt.
std::mutex s_SettingsMutex;
URLConnectionSettings s_Settings;
} // namespace urlconnection_detail

void SetURLConnectionSettings(const URLConnectionSettings& settings)
{
    std::lock_guard<std::mutex> lock(urlconnection_detail::s_SettingsMutex);
    urlconnection_detail::s_Settings = settings;
}

URLConnectionSettings GetURLConnectionSettings()
{
    std::lock_guard<std::mutex> lock(urlconnection_detail::s_SettingsMutex);
    return urlconnection_detail::s_Settings;
}

// ---- operation queues -----------------------------------------------------------------------
struct OperationQueue::State
{
    // Guards the other members. Workers share the State by reference count and do not touch the
    // OperationQueue object itself.
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::function<void()>> operations;
    std::vector<std::thread> workers;
    // Workers now waiting for an operation; AddOperation starts a thread only when this is 0.
    int idle = 0;
    bool stop = false;
};

// At least one worker is allowed whatever is passed, since with a maximum of 0 queued operations
// would never run.
OperationQueue::OperationQueue(std::string name, int maxConcurrentOperations)
    : m_Name(std::move(name)), m_Max(std::max(1, maxConcurrentOperations)), m_State(std::make_shared<State>())
{
}

// Lets the workers empty the queue before they leave, so operations still waiting run before this
// returns. It must not run on one of the queue's own workers, which would then join itself.
OperationQueue::~OperationQueue()
{
    {
        std::lock_guard<std::mutex> lock(m_State->mutex);
        // Set under the lock so that a worker between testing its condition and going to sleep
        // cannot miss the change.
        m_State->stop = true;
    }
    m_State->changed.notify_all();
    for (std::thread& worker : m_State->workers)
        worker.join();
}

// Starts threads on demand. With a maximum of 2, the first operation starts a worker, a second one
// arriving while that is busy starts another, and a third waits in the deque.
void OperationQueue::AddOperation(std::function<void()> operation)
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    m_State->operations.push_back(std::move(operation));
    if (m_State->idle == 0 && static_cast<int>(m_State->workers.size()) < m_Max)
    {
        std::shared_ptr<State> state = m_State;
        m_State->workers.emplace_back([state] {
            std::unique_lock<std::mutex> lock(state->mutex);
            for (;;)
            {
                // A new worker passes through here too. Its operation is already queued, so the
                // wait returns at once and the count goes up and down under one hold of the lock.
                ++state->idle;
                state->changed.wait(lock, [&] { return state->stop || !state->operations.empty(); });
                --state->idle;
                // The wait ends on stop or on work, so an empty deque here means stop.
                if (state->operations.empty())
                    return; // stopping, nothing left
                std::function<void()> next = std::move(state->operations.front());
                state->operations.pop_front();
                // The operation runs unlocked, so it may add operations itself and other workers
                // can go on. An exception leaving it would end the process, as from any
                // std::thread.
                lock.unlock();
                next();
                lock.lock();
            }
        });
    }
    else
        m_State->changed.notify_one();
}

// ---- the transfer ---------------------------------------------------------------------------
struct URLConnection::Transfer
{
    // The request as the caller gave it; Run changes a copy of its own from attempt to attempt.
    URLRequest request;
    // These pointers are not owned. The owner stays valid because its destructor waits for the
    // run; the delegate and the queue must be kept alive by the caller.
    URLConnectionDelegate* delegate = nullptr;
    URLConnection* owner = nullptr;
    OperationQueue* queue = nullptr;
    // Goes from false to true once and is not reset, so a cancelled transfer stays cancelled.
    // Atomic because libcurl's callbacks read it without a lock.
    std::atomic<bool> cancelled{ false };
    bool started = false;

    // The running attempt's multi handle, so that a cancel from another thread can wake its
    // wait at once (the transfer's own progress checks come only about once a second while it
    // is idle, and the owner's destruction waits for the run to end).
    std::mutex wakeMutex;
    // Set only while Perform drives the handle, and guarded by wakeMutex.
    CURLM* waking = nullptr;

    // Serialises callbacks against Cancel: a cancel waits for a running callback to return.
    std::recursive_mutex callbackMutex;
    // Guards running, which is true from Start until the queued operation has ended. The
    // destructor waits on it.
    std::mutex runMutex;
    std::condition_variable runChanged;
    bool running = false;

    // Per attempt.
    URLResponse response;
    // True once the response has been passed on, so it is reported at most once per attempt.
    bool responseDelivered = false;
    bool suppressBody = false; // a redirect or a challenge: its body is not the caller's
    int64_t lastUploaded = -1;
    std::string statusLine;

    // Calls the delegate unless cancelled; holding the callback lock orders it against Cancel.
    template<class F> void Deliver(F&& call)
    {
        // The flag is tested with the lock held. Once Cancel has set it and obtained this lock, no
        // later call can reach the delegate.
        std::lock_guard<std::recursive_mutex> lock(callbackMutex);
        if (!cancelled.load())
            call(*delegate, *owner);
    }
};

namespace urlconnection_detail
{
// curl_global_init must run once before other libcurl use, while several workers may arrive here
// together.
std::once_flag s_CurlInit;

// Line ends are cut only at the back, blanks and tabs at both sides: " text/html\r\n" becomes
// "text/html". A text of nothing else becomes empty.
std::string Trim(std::string text)
{
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    size_t start = 0;
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t'))
        ++start;
    return text.substr(start);
}

bool IsFileURL(const std::string& url)
{
    return url.size() >= 5 && strncasecmp(url.c_str(), "file:", 5) == 0;
}

// libcurl writes the method and every header field as it is given: a CR or LF inside one would
// start lines (or a whole request) of the caller's making. A folded value (CR LF, then spaces or
// tabs) becomes one space, as a receiver would read it; any other CR, LF or NUL refuses it.
bool UnfoldFieldValue(std::string& value)
{
    // The result is built aside, so a refused value is left as it was. For "a", CR, LF, two
    // spaces, "b", the CR starts a fold, both spaces are skipped, and the result is "a b".
    std::string unfolded;
    unfolded.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i)
    {
        const char c = value[i];
        // A CR LF at the very end has no blank after it, so it is no fold and is refused below.
        if (c == '\r' && i + 2 < value.size() && value[i + 1] == '\n' && (value[i + 2] == ' ' || value[i + 2] == '\t'))
        {
            i += 2;
            while (i + 1 < value.size() && (value[i + 1] == ' ' || value[i + 1] == '\t'))
                ++i;
            unfolded += ' ';
            continue;
        }
        if (c == '\r' || c == '\n' || c == '\0')
            return false;
        unfolded += c;
    }
    value.swap(unfolded);
    return true;
}

// Empty when the request may go out as it is (folded values unfolded in place), else what is
// wrong with it. The text names no value: a header may carry a secret.
std::string CheckRequestLines(URLRequest& request)
{
    // Run calls this before each attempt, not once, because the delegate may have changed the
    // request in between.
    if (!IsHTTPToken(request.method.data(), request.method.size()))
        return "The request method is not valid.";
    HeaderFields checked;
    // Name and value are copies, so unfolding touches nothing in the request until all fields have
    // passed.
    for (auto [name, value] : request.headers.Fields())
    {
        if (!IsHTTPToken(name.data(), name.size()) || !UnfoldFieldValue(value))
            return "The request has a header field that is not valid.";
        checked.Set(name, value);
    }
    request.headers = checked;
    return std::string();
}

// Credentials and cookies given for one server are not handed to another one a redirect names.
void ForgetCredentialsForOtherServer(const std::string& from, URLRequest& next, bool& useCredential, Credential& credential)
{
    // A URL that cannot be parsed counts as another server, so the credentials are dropped then as
    // well. The same host reached by https instead of http is another server too.
    if (IsSameOrigin(from, next.url))
        return;
    next.headers.Remove("Authorization");
    next.headers.Remove("Proxy-Authorization");
    next.headers.Remove("Cookie");
    // The answer to an earlier challenge is dropped together with the headers; otherwise the next
    // attempt would offer it to the new server.
    useCredential = false;
    credential = Credential();
}

// libcurl passes one complete header line at a time, without a terminating NUL, hence the copy
// with its length. Returning any other count than the one received would abort the transfer.
size_t OnHeader(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<URLConnection::Transfer*>(user);
    const size_t length = size * count;
    const std::string line(data, length);
    if (line.rfind("HTTP/", 0) == 0)
    {
        // A new response (after a 100-continue or a proxy's answer): start over.
        t->response.headers = HeaderFields();
        t->response.isHTTP = true;
        const size_t space = line.find(' ');
        // In "HTTP/1.1 404 Not Found" the space is at index 8 and the number read from index 9 is
        // 404; atoll stops at the next blank. A line without a space gives 0.
        t->response.statusCode = space == std::string::npos ? 0 : std::atoll(line.c_str() + space + 1);
        return length;
    }
    const std::string trimmed = Trim(line);
    if (trimmed.empty())
        return length; // end of this response's headers
    // Splits at the first colon only, so a value may contain more: "Date: 10:20" gives "Date" and
    // "10:20". A line without a colon is ignored.
    const size_t colon = trimmed.find(':');
    if (colon != std::string::npos)
        t->response.headers.Add(Trim(trimmed.substr(0, colon)), Trim(trimmed.substr(colon + 1)));
    return length;
}

// The response is handed over just before its first body byte (or at the end for an empty
// body); redirects and challenges are decided after the attempt, so their bodies are dropped.
bool IsDecidedLater(const URLResponse& r, const HeaderFields& headers)
{
    if (!r.isHTTP)
        return false;
    // A redirect status without a Location, and others such as 304, are ordinary responses and go
    // to the delegate. Run relies on the header tests here and in the 401 case when it later uses
    // those fields without checking.
    if ((r.statusCode == 301 || r.statusCode == 302 || r.statusCode == 303 || r.statusCode == 307 || r.statusCode == 308) &&
        headers.Find("Location") != nullptr)
        return true;
    return r.statusCode == 401 && headers.Find("WWW-Authenticate") != nullptr;
}

// Called for each body block and once more after the attempt; the first test makes the repeated
// calls harmless.
void DeliverResponse(URLConnection::Transfer* t, CURL* curl)
{
    if (t->responseDelivered || t->suppressBody)
        return;
    if (IsDecidedLater(t->response, t->response.headers))
    {
        // From here on OnBody discards the data, and Run sees that it has to decide on a next
        // step.
        t->suppressBody = true;
        return;
    }
    // Stays -1 when the server did not announce a length, as with chunked bodies.
    curl_off_t length = -1;
    if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK)
        length = -1;
    t->response.expectedContentLength = length;
    char* effective = nullptr;
    // The text belongs to the libcurl handle, so it is copied into the response before Run cleans
    // the handle up.
    curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective);
    t->response.url = effective ? effective : t->request.url;
    t->responseDelivered = true;
    const URLResponse response = t->response;
    t->Deliver([&](URLConnectionDelegate& d, URLConnection& c) { d.DidReceiveResponse(c, response); });
}

// What OnBody needs for one attempt: the transfer, and the handle DeliverResponse queries. It
// lives on Run's stack, which outlasts the attempt.
struct WriteContext
{
    URLConnection::Transfer* transfer;
    CURL* curl;
};

size_t OnBody(char* data, size_t size, size_t count, void* user)
{
    auto* context = static_cast<WriteContext*>(user);
    URLConnection::Transfer* t = context->transfer;
    // Taking fewer bytes than were offered makes libcurl end the attempt with a write error. Run
    // tests for cancellation before it looks at the result, so this error is not reported.
    if (t->cancelled.load())
        return 0;
    DeliverResponse(t, context->curl);
    if (!t->suppressBody)
        t->Deliver([&](URLConnectionDelegate& d, URLConnection& c) {
            d.DidReceiveData(c, reinterpret_cast<const unsigned char*>(data), size * count);
        });
    // A suppressed body is still reported as consumed; otherwise the attempt would fail instead of
    // reaching the redirect or challenge handling.
    return size * count;
}

// A nonzero return makes libcurl abort the attempt. libcurl calls this often with unchanged
// numbers, so upload progress is passed on only when it moves: 0, 100, 100, 250 gives reports of
// 100 and 250.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t uploadTotal, curl_off_t uploaded)
{
    auto* t = static_cast<URLConnection::Transfer*>(user);
    if (t->cancelled.load())
        return 1;
    if (t->request.hasBody && uploaded > 0 && uploaded != t->lastUploaded)
    {
        t->lastUploaded = uploaded;
        // libcurl gives 0 while it does not know the upload size; the body's own size stands in.
        const int64_t total = uploadTotal > 0 ? uploadTotal : static_cast<int64_t>(t->request.body.size());
        t->Deliver([&](URLConnectionDelegate& d, URLConnection& c) { d.DidSendBodyData(c, uploaded, total); });
    }
    return 0;
}

// Maps libcurl's results to the platform's URL error codes and texts. Results without a case
// become the unknown error, with the attempt's own message when there is one and libcurl's general
// text for the code otherwise.
URLError ErrorFor(CURLcode code, const char* detail)
{
    URLError e;
    switch (code)
    {
        case CURLE_COULDNT_RESOLVE_HOST: e.code = kURLErrorCannotFindHost; e.localizedDescription = "A server with the specified hostname could not be found."; break;
        case CURLE_COULDNT_CONNECT: e.code = kURLErrorCannotConnectToHost; e.localizedDescription = "Could not connect to the server."; break;
        // Covers both limits Run sets, the one for connecting and the one for inactivity.
        case CURLE_OPERATION_TIMEDOUT: e.code = kURLErrorTimedOut; e.localizedDescription = "The request timed out."; break;
        case CURLE_URL_MALFORMAT: e.code = kURLErrorBadURL; e.localizedDescription = "unsupported URL"; break;
        case CURLE_UNSUPPORTED_PROTOCOL: e.code = kURLErrorUnsupportedURL; e.localizedDescription = "unsupported URL"; break;
        case CURLE_FILE_COULDNT_READ_FILE: e.code = kURLErrorFileDoesNotExist; e.localizedDescription = "The requested URL was not found on this server."; break;
        case CURLE_SSL_CONNECT_ERROR: case CURLE_SSL_CACERT_BADFILE:
            e.code = kURLErrorSecureConnectionFailed; e.localizedDescription = "An SSL error has occurred and a secure connection to the server cannot be made."; break;
        // The server's certificate is not trusted: the certificate failure, not a broken handshake.
        case CURLE_PEER_FAILED_VERIFICATION: case CURLE_SSL_ISSUER_ERROR:
            e.code = kURLErrorServerCertificateUntrusted; e.localizedDescription = "The certificate for this server is invalid."; break;
        case CURLE_BAD_CONTENT_ENCODING:
            e.code = kURLErrorCannotDecodeRawData; e.localizedDescription = "cannot decode raw data"; break;
        case CURLE_RECV_ERROR: case CURLE_SEND_ERROR: case CURLE_GOT_NOTHING: case CURLE_PARTIAL_FILE:
            e.code = kURLErrorNetworkConnectionLost; e.localizedDescription = "The network connection was lost."; break;
        default:
            e.code = kURLErrorUnknown;
            e.localizedDescription = detail != nullptr && detail[0] != '\0' ? detail : curl_easy_strerror(code);
            break;
    }
    return e;
}

// For the header Basic realm="files" the method ends at index 5, the realm key starts at 6 and its
// value at 6 + 7 = 13; the closing quote at 18 gives a length of 18 - 6 - 7 = 5. Without a space
// the whole header is the method, and without a closing quote the realm runs to the end. Of
// several joined challenges, the first scheme is taken.
AuthenticationChallenge ChallengeFrom(const std::string& header, int failures)
{
    AuthenticationChallenge challenge;
    const size_t space = header.find(' ');
    challenge.authenticationMethod = header.substr(0, space);
    const size_t realm = header.find("realm=\"");
    if (realm != std::string::npos)
    {
        const size_t end = header.find('"', realm + 7);
        challenge.realm = header.substr(realm + 7, end == std::string::npos ? std::string::npos : end - realm - 7);
    }
    challenge.previousFailureCount = failures;
    return challenge;
}

// Runs one attempt to its end, or until the transfer is cancelled: then it stops at once and
// answers CURLE_ABORTED_BY_CALLBACK.
CURLcode Perform(URLConnection::Transfer& t, CURL* curl)
{
    CURLM* multi = curl_multi_init();
    // Without a multi handle the attempt still runs, but a cancel is then noticed only when
    // libcurl next calls back.
    if (multi == nullptr)
        return curl_easy_perform(curl);
    curl_multi_add_handle(multi, curl);
    {
        // Published before the flag is first tested in the loop. A cancel before this point is
        // seen by that test; a later one finds the handle and wakes it.
        std::lock_guard<std::mutex> lock(t.wakeMutex);
        t.waking = multi;
    }
    // The answer when the loop is left because of a cancel.
    CURLcode result = CURLE_ABORTED_BY_CALLBACK;
    for (;;)
    {
        if (t.cancelled.load())
            break;
        int running = 0;
        // Does whatever can be done without blocking; the waiting happens in the poll below.
        const CURLMcode step = curl_multi_perform(multi, &running);
        if (step != CURLM_OK)
        {
            // Any failure of the multi interface itself is reported this way, and ErrorFor turns
            // it into the unknown error.
            result = CURLE_OUT_OF_MEMORY;
            break;
        }
        int left = 0;
        bool ended = false;
        // The transfer's own result arrives as a message, not as the return value of
        // curl_multi_perform.
        while (CURLMsg* message = curl_multi_info_read(multi, &left))
            if (message->msg == CURLMSG_DONE && message->easy_handle == curl)
            {
                result = message->data.result;
                ended = true;
            }
        if (ended || running == 0)
            break;
        // Woken early by the socket, by the transfer's own timers or by a cancel.
        if (curl_multi_poll(multi, nullptr, 0, 1000, nullptr) != CURLM_OK)
        {
            result = CURLE_OUT_OF_MEMORY;
            break;
        }
    }
    {
        std::lock_guard<std::mutex> lock(t.wakeMutex);
        // Cleared under the lock before the handle is freed, so Cancel cannot wake a handle that
        // no longer exists.
        t.waking = nullptr;
    }
    // Detached but not freed: Run still reads the final length and URL from the easy handle and
    // cleans it up itself.
    curl_multi_remove_handle(multi, curl);
    curl_multi_cleanup(multi);
    return result;
}

// Runs the whole transfer on the queue's thread. A cancel, or a delegate that refuses a request,
// ends it silently; every other way out makes a last call of DidFinishLoading or DidFailWithError.
void Run(std::shared_ptr<URLConnection::Transfer> t)
{
    std::call_once(s_CurlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    URLRequest request = t->request;
    // The credential, its scheme and the failure count carry over from one attempt to the next;
    // everything in the Transfer's per-attempt part is reset.
    Credential credential;
    std::string challengeMethod;
    bool useCredential = false;
    int failures = 0;
    bool askedFirst = false;
    // Counts redirects and repeated logins alike, so a delegate that keeps offering a refused
    // password is stopped too.
    for (int hops = 0;; ++hops)
    {
        if (t->cancelled.load())
            return;
        // Asked here for the first request only, with no response. A redirect is put to the
        // delegate at the end of the loop, and a login retry is not asked about again.
        if (!askedFirst)
        {
            askedFirst = true;
            bool go = true;
            t->Deliver([&](URLConnectionDelegate& d, URLConnection& c) { go = d.WillSendRequest(c, request, nullptr); });
            if (!go || t->cancelled.load())
                return;
        }
        // Attempts 0 to 20 may run, which makes 21; the next pass reports the error without
        // contacting a server.
        if (hops > 20)
        {
            URLError e{ kURLErrorHTTPTooManyRedirects, "too many HTTP redirects" };
            t->Deliver([&](URLConnectionDelegate& d, URLConnection& c) { d.DidFailWithError(c, e); });
            return;
        }
        // Comes after the delegate has seen the request, so its changes are checked too.
        if (const std::string wrong = CheckRequestLines(request); !wrong.empty())
        {
            URLError e{ kURLErrorBadURL, wrong };
            t->Deliver([&](URLConnectionDelegate& d, URLConnection& c) { d.DidFailWithError(c, e); });
            return;
        }
        CURL* curl = curl_easy_init();
        if (curl == nullptr)
        {
            URLError e{ kURLErrorUnknown, "the transfer could not be set up" };
            t->Deliver([&](URLConnectionDelegate& d, URLConnection& c) { d.DidFailWithError(c, e); });
            return;
        }
        // Without this reset an attempt would inherit the status, headers and suppressed body of
        // the redirect or challenge before it.
        t->response = URLResponse();
        t->responseDelivered = false;
        t->suppressBody = false;
        t->lastUploaded = -1;
        char errorText[CURL_ERROR_SIZE] = {};
        WriteContext context{ t.get(), curl };
        curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
        // Keeps libcurl from using signals for its time-outs, which is not suitable with transfers
        // on several threads.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        // libcurl must not follow redirects itself: the delegate's say, the dropping of
        // credentials and the scheme check all happen in this loop.
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        // A file URL may be asked for; a redirect may only lead to http or https.
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, hops == 0 ? "http,https,file" : "http,https");
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &OnHeader);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, t.get());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &context);
        // libcurl calls the progress function only with this switched off, and both upload reports
        // and some cancel checks depend on it.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, t.get());
        // The platform's time-out is one of inactivity: no byte for that long. A request that
        // names none still gets the settings' limits, so a silent server cannot hold a transfer
        // (and the thread waiting for it) for ever.
        const URLConnectionSettings settings = GetURLConnectionSettings();
        // A time-out of a year (31,536,000 seconds) or more counts as none given, which also keeps
        // the conversions to long below in range.
        const bool ownTimeout = request.timeoutSeconds > 0 && request.timeoutSeconds < 86400.0 * 365;
        const double connectSeconds = ownTimeout ? request.timeoutSeconds : settings.connectTimeoutSeconds;
        const double idleSeconds = ownTimeout ? request.timeoutSeconds : settings.idleLimitSeconds;
        // Never 0, which libcurl would take as its own default: 0.0004 seconds becomes 0
        // milliseconds and is raised to 1.
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, std::max(1L, static_cast<long>(connectSeconds * 1000.0)));
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        // Together with the limit of 1 byte per second this ends a transfer that stays silent. It
        // counts whole seconds, so 2.9 becomes 2 and 0.5 is raised to 1; 0 would turn the check
        // off.
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, std::max(1L, static_cast<long>(idleSeconds)));
        if (!settings.caFile.empty())
            curl_easy_setopt(curl, CURLOPT_CAINFO, settings.caFile.c_str());
        // libcurl keeps the pointer and not a copy, so the list is freed only after Perform has
        // returned.
        curl_slist* headers = nullptr;
        for (const auto& [name, value] : request.headers.Fields())
            headers = curl_slist_append(headers, (name + ": " + value).c_str());
        headers = curl_slist_append(headers, "Expect:"); // no 100-continue round trip
        // A name with a colon and nothing after it tells libcurl to leave out a header it might
        // add by itself.
        if (!request.hasBody && request.headers.Find("Content-Length") == nullptr)
            headers = curl_slist_append(headers, "Content-Length:");
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        // HEAD needs NOBODY so that libcurl does not wait for a body; CUSTOMREQUEST changes only
        // the method's text.
        if (request.method == "GET")
            curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        else if (request.method == "HEAD")
            curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
        else
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        if (request.hasBody)
        {
            // libcurl does not copy the body, so the request must stay unchanged until Perform
            // returns. The explicit size lets the body contain NUL bytes.
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
            // POSTFIELDS has just turned the request into a POST, so the method's name has to be
            // put back.
            if (request.method == "GET")
                curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "GET");
        }
        if (useCredential)
        {
            // The scheme the server asked for: Basic goes out at once, others negotiate.
            const long scheme = strcasecmp(challengeMethod.c_str(), "Basic") == 0    ? CURLAUTH_BASIC
                                : strcasecmp(challengeMethod.c_str(), "Digest") == 0 ? CURLAUTH_DIGEST
                                                                                     : CURLAUTH_ANY;
            curl_easy_setopt(curl, CURLOPT_HTTPAUTH, scheme);
            curl_easy_setopt(curl, CURLOPT_USERNAME, credential.user.c_str());
            curl_easy_setopt(curl, CURLOPT_PASSWORD, credential.password.c_str());
        }
        const CURLcode result = Perform(*t, curl);
        curl_slist_free_all(headers);
        // Tested before the result, because a cancelled attempt usually ends with an error code
        // that is not a failure to report.
        if (t->cancelled.load())
        {
            curl_easy_cleanup(curl);
            return;
        }
        // May come after the response and part of the data have been delivered, when the
        // connection breaks midway.
        if (result != CURLE_OK)
        {
            const URLError e = ErrorFor(result, errorText);
            curl_easy_cleanup(curl);
            t->Deliver([&](URLConnectionDelegate& d, URLConnection& c) { d.DidFailWithError(c, e); });
            return;
        }
        if (IsFileURL(request.url))
            t->response.isHTTP = false;
        if (!t->suppressBody)
        {
            // Runs before the cleanup because it queries the handle. It can set suppressBody
            // itself, for a redirect or challenge without a body, which is why the flag is tested
            // again below.
            DeliverResponse(t.get(), curl); // an empty body: the response comes now
            curl_easy_cleanup(curl);
            if (!t->suppressBody)
            {
                t->Deliver([&](URLConnectionDelegate& d, URLConnection& c) { d.DidFinishLoading(c); });
                return;
            }
        }
        else
            curl_easy_cleanup(curl);

        // Reached only when IsDecidedLater held, so the Location or WWW-Authenticate field read
        // below is present.
        URLResponse decided = t->response;
        decided.url = request.url;
        if (decided.statusCode == 401)
        {
            // The count is passed before it is raised: the first challenge shows 0 earlier
            // failures, the second 1.
            AuthenticationChallenge challenge = ChallengeFrom(*decided.headers.Find("WWW-Authenticate"), failures++);
            // The answer keeps this value if a cancel stops the delegate from being asked.
            ChallengeAnswer answer = ChallengeAnswer::Cancel;
            Credential offered;
            t->Deliver([&](URLConnectionDelegate& d, URLConnection& c) { answer = d.WillSendRequestForAuthenticationChallenge(c, challenge, offered); });
            if (t->cancelled.load())
                return;
            if (answer == ChallengeAnswer::UseCredential)
            {
                credential = offered;
                challengeMethod = challenge.authenticationMethod;
                useCredential = true;
                // Sends the same request again, now with the credential, which stays in use until
                // a redirect to another server drops it.
                continue;
            }
            if (answer == ChallengeAnswer::PerformDefaultHandling)
            {
                // With no stored credential the system hands the 401 page to the caller.
                t->Deliver([&](URLConnectionDelegate& d, URLConnection& c) {
                    d.DidReceiveResponse(c, decided);
                    d.DidFinishLoading(c);
                });
                return;
            }
            URLError e{ kURLErrorUserCancelledAuthentication, "The operation couldn't be completed. (authentication cancelled)" };
            t->Deliver([&](URLConnectionDelegate& d, URLConnection& c) { d.DidFailWithError(c, e); });
            return;
        }
        // A redirect: the delegate may change or refuse the next request.
        URLRequest next = request;
        next.url = ResolveLocation(request.url, *decided.headers.Find("Location"));
        // Done before the delegate sees the new request, so credentials it then adds on purpose
        // are kept.
        ForgetCredentialsForOtherServer(request.url, next, useCredential, credential);
        // A 303 turns any method into a GET without a body; 301 and 302 do so only for POST. With
        // 307 and 308 the method and body are sent again unchanged.
        if (decided.statusCode == 303 || ((decided.statusCode == 301 || decided.statusCode == 302) && request.method == "POST"))
        {
            next.method = "GET";
            next.body.clear();
            next.hasBody = false;
            // A length the caller set for the dropped body would make the server wait for bytes
            // that do not come.
            next.headers.Remove("Content-Length");
        }
        bool follow = true;
        t->Deliver([&](URLConnectionDelegate& d, URLConnection& c) { follow = d.WillSendRequest(c, next, &decided); });
        if (!follow || t->cancelled.load())
            return;
        // Comes after the delegate's turn, so a URL it put in is checked as well.
        if (!IsHTTPOrHTTPSURL(next.url))
        {
            // A server must not send the client to a local file (or any other scheme).
            URLError e{ kURLErrorRedirectToNonExistentLocation, "redirect to non-existent location" };
            t->Deliver([&](URLConnectionDelegate& d, URLConnection& c) { d.DidFailWithError(c, e); });
            return;
        }
        request = next;
    }
}
} // namespace urlconnection_detail

// An unresolvable location is returned as it stands; in a redirect, Run refuses it unless it
// begins with http: or https:.
std::string ResolveLocation(const std::string& base, const std::string& location)
{
    std::string result;
    return ResolveReference(base, location, false, result) ? result : location;
}

// Setting a second URL on a handle that already holds one makes libcurl resolve it against the
// first: path "/a/b" with reference "c" gives "/a/c". The output is written only on success. With
// escape set, blanks and other characters are accepted and percent-encoded.
bool ResolveReference(const std::string& base, const std::string& reference, bool escape, std::string& resolved)
{
    CURLU* url = curl_url();
    // Lets schemes libcurl cannot load pass the parser, so that the caller decides about them.
    const unsigned int flags = CURLU_NON_SUPPORT_SCHEME | (escape ? CURLU_URLENCODE | CURLU_ALLOW_SPACE : 0u);
    bool ok = false;
    if (curl_url_set(url, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
        curl_url_set(url, CURLUPART_URL, reference.c_str(), flags) == CURLUE_OK)
    {
        char* text = nullptr;
        if (curl_url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK)
        {
            resolved = text;
            ok = true;
        }
        curl_free(text);
    }
    curl_url_cleanup(url);
    return ok;
}

// Fails for a text without a scheme, since no default is supplied. The fields are filled one by
// one, so they mean something only when the result is true.
bool ParseAbsoluteURL(const std::string& text, AbsoluteURL& parsed)
{
    CURLU* url = curl_url();
    bool ok = curl_url_set(url, CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME | CURLU_URLENCODE | CURLU_ALLOW_SPACE) == CURLUE_OK;
    const CURLUPart parts[3] = { CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_URL };
    std::string* fields[3] = { &parsed.scheme, &parsed.host, &parsed.text };
    for (int i = 0; ok && i < 3; ++i)
    {
        char* value = nullptr;
        if (curl_url_get(url, parts[i], &value, 0) == CURLUE_OK && value != nullptr)
            *fields[i] = value;
        else if (i == 1)
            fields[i]->clear(); // a file URL has no host
        else
            ok = false;
        curl_free(value);
    }
    curl_url_cleanup(url);
    return ok;
}

// Looks at the scheme alone, in any case. The colon is part of the test, so a longer scheme that
// merely starts with "http" does not pass.
bool IsHTTPOrHTTPSURL(const std::string& url)
{
    return (url.size() >= 5 && strncasecmp(url.c_str(), "http:", 5) == 0) || (url.size() >= 6 && strncasecmp(url.c_str(), "https:", 6) == 0);
}

bool IsSameOrigin(const std::string& a, const std::string& b)
{
    // scheme, host, port; libcurl writes the scheme in lower case and the default port when asked.
    auto origin = [](const std::string& text, std::string parts[3]) {
        CURLU* url = curl_url();
        bool parsed = curl_url_set(url, CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK;
        const CURLUPart which[3] = { CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT };
        for (int i = 0; parsed && i < 3; ++i)
        {
            char* value = nullptr;
            // Asks for the default port when none is written, so an http URL without a port and
            // one with port 80 compare equal.
            const CURLUcode got = curl_url_get(url, which[i], &value, i == 2 ? CURLU_DEFAULT_PORT : 0);
            if (got == CURLUE_OK && value != nullptr)
                parts[i] = value;
            else if (i != 2) // a scheme without a default port has none
                parsed = false;
            curl_free(value);
        }
        curl_url_cleanup(url);
        return parsed;
    };
    std::string first[3], second[3];
    // If either URL cannot be read the answer is false, which makes
    // ForgetCredentialsForOtherServer drop the credentials.
    if (!origin(a, first) || !origin(b, second))
        return false;
    for (int i = 0; i < 3; ++i)
        if (!urlconnection_detail::SameName(first[i], second[i]))
            return false;
    return true;
}

// Accepts visible ASCII except the separators: "X-Id" passes, while "X Id", "X:Id" and an empty
// text do not.
bool IsHTTPToken(const char* text, size_t length)
{
    static const char kSeparators[] = "()<>@,;:\\\"/[]?={}";
    if (length == 0)
        return false;
    for (size_t i = 0; i < length; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The byte is unsigned so that values from 0x80 up compare as large and are refused. The
        // size minus 1 leaves the array's closing NUL out of the search.
        if (c < 0x21 || c > 0x7E || std::memchr(kSeparators, c, sizeof(kSeparators) - 1) != nullptr)
            return false;
    }
    return true;
}

// Copies the request and starts nothing. The Transfer keeps the address of this object for the
// delegate calls, so the connection must stay where it is.
URLConnection::URLConnection(const URLRequest& request, URLConnectionDelegate* delegate) : m_Transfer(std::make_shared<Transfer>())
{
    m_Transfer->request = request;
    m_Transfer->delegate = delegate;
    m_Transfer->owner = this;
}

// Also waits for an operation that is queued but has not had its turn, and returns at once if
// Start queued nothing. It must not be reached from inside a delegate callback: the run could not
// end while its own thread waits here.
URLConnection::~URLConnection()
{
    Cancel();
    std::unique_lock<std::mutex> lock(m_Transfer->runMutex);
    m_Transfer->runChanged.wait(lock, [&] { return !m_Transfer->running; });
}

void URLConnection::SetDelegateQueue(OperationQueue* queue)
{
    m_Transfer->queue = queue;
}

// Works once per connection. Without a queue it does nothing and may be called again after
// SetDelegateQueue.
void URLConnection::Start()
{
    if (m_Transfer->started || m_Transfer->queue == nullptr)
        return;
    m_Transfer->started = true;
    {
        std::lock_guard<std::mutex> lock(m_Transfer->runMutex);
        // Set before the operation is queued, so a destructor that follows directly already waits
        // for it.
        m_Transfer->running = true;
    }
    // The operation holds its own reference because the waiting destructor may finish as soon as
    // running is false, while notify_all still needs the condition variable.
    std::shared_ptr<Transfer> transfer = m_Transfer;
    m_Transfer->queue->AddOperation([transfer] {
        urlconnection_detail::Run(transfer);
        {
            std::lock_guard<std::mutex> lock(transfer->runMutex);
            transfer->running = false;
        }
        transfer->runChanged.notify_all();
    });
}

// After this returns on another thread, no delegate call is running and none will start. The
// caller must not hold a lock that a delegate callback needs, since it may wait for that callback
// here.
void URLConnection::Cancel()
{
    // Set before the wake-up, so that the woken loop in Perform finds the flag already true.
    m_Transfer->cancelled.store(true);
    {
        std::lock_guard<std::mutex> lock(m_Transfer->wakeMutex);
        if (m_Transfer->waking != nullptr)
            curl_multi_wakeup(m_Transfer->waking);
    }
    // A callback running on the queue's thread finishes before this returns; one running on
    // this thread (a delegate cancelling from inside its callback) is the caller itself.
    std::lock_guard<std::recursive_mutex> lock(m_Transfer->callbackMutex);
}

bool URLConnection::IsCancelled() const
{
    return m_Transfer->cancelled.load();
}
} // namespace foundation
