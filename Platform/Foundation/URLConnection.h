// The system URL connection over libcurl: an asynchronous transfer that tells its delegate
// about redirects (which it may refuse), responses, body chunks, upload progress, failures,
// the end, and authentication challenges, all on a thread of the operation queue it runs on.
// Redirects and challenges are decided by the delegate, as on the platform: the stand-in does
// not let libcurl follow or authenticate by itself. Server certificates are checked by libcurl
// (the system's default trust handling, or a CA file the settings name). Every transfer is
// bounded: a connect time-out and an idle limit apply when the request names no time-out. A
// method or header field that would put lines of its own into the request fails the transfer,
// and credentials do not follow a redirect to another server.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace foundation
{
// Headers in the order they were set or received; names compare without regard to case.
class HeaderFields
{
public:
    void Set(const std::string& name, const std::string& value); // replaces a field of that name
    void Add(const std::string& name, const std::string& value); // joins a repeated field with ", "
    void Remove(const std::string& name);
    const std::string* Find(const std::string& name) const;
    const std::vector<std::pair<std::string, std::string>>& Fields() const { return m_Fields; }

private:
    std::vector<std::pair<std::string, std::string>> m_Fields;
};

struct URLRequest
{
    std::string url;
    std::string method = "GET";
    HeaderFields headers;
    std::vector<unsigned char> body;
    bool hasBody = false;
    double timeoutSeconds = 60.0; // of inactivity; 0 or above a year: the settings' limits
};

// Process-wide limits and trust for every transfer, read when each attempt starts.
struct URLConnectionSettings
{
    double connectTimeoutSeconds = 30.0; // when the request names no time-out
    double idleLimitSeconds = 60.0;      // no byte for this long ends the transfer (-1001)
    std::string caFile;                  // empty: the system's CA store
};
void SetURLConnectionSettings(const URLConnectionSettings& settings);
URLConnectionSettings GetURLConnectionSettings();

struct URLResponse
{
    std::string url;
    bool isHTTP = false; // file URLs give a plain response
    int64_t statusCode = 0;
    int64_t expectedContentLength = -1; // -1: unknown
    HeaderFields headers;
};

// The platform's error codes for the failures a transfer can end with.
enum URLErrorCode : int32_t
{
    kURLErrorUnknown = -1,
    kURLErrorCancelled = -999,
    kURLErrorBadURL = -1000,
    kURLErrorTimedOut = -1001,
    kURLErrorUnsupportedURL = -1002,
    kURLErrorCannotFindHost = -1003,
    kURLErrorCannotConnectToHost = -1004,
    kURLErrorNetworkConnectionLost = -1005,
    kURLErrorHTTPTooManyRedirects = -1007,
    kURLErrorRedirectToNonExistentLocation = -1010,
    kURLErrorUserCancelledAuthentication = -1012,
    kURLErrorCannotDecodeRawData = -1015,
    kURLErrorSecureConnectionFailed = -1200,
    kURLErrorServerCertificateUntrusted = -1202,
    kURLErrorFileDoesNotExist = -1100,
};

struct URLError
{
    int32_t code = kURLErrorUnknown;
    std::string localizedDescription;
};

// What a challenge asks for, and how the delegate answers it.
struct AuthenticationChallenge
{
    std::string authenticationMethod; // "Basic", "Digest", ... from the server's challenge
    std::string realm;
    int previousFailureCount = 0;
};
enum class ChallengeAnswer { UseCredential, Cancel, PerformDefaultHandling };
struct Credential
{
    std::string user;
    std::string password;
};

class URLConnection;

class URLConnectionDelegate
{
public:
    virtual ~URLConnectionDelegate() = default;
    // A redirect (redirectResponse non-null) or the first request (null). Return false to stop:
    // the redirect is not followed and the connection ends without further callbacks unless the
    // delegate cancels or finishes it itself.
    virtual bool WillSendRequest(URLConnection& connection, URLRequest& request, const URLResponse* redirectResponse) = 0;
    virtual void DidReceiveResponse(URLConnection& connection, const URLResponse& response) = 0;
    virtual void DidReceiveData(URLConnection& connection, const unsigned char* bytes, size_t length) = 0;
    virtual void DidSendBodyData(URLConnection& connection, int64_t totalWritten, int64_t totalExpected) = 0;
    virtual void DidFailWithError(URLConnection& connection, const URLError& error) = 0;
    virtual void DidFinishLoading(URLConnection& connection) = 0;
    // Answers a challenge; with UseCredential the request is sent again with the credential.
    virtual ChallengeAnswer WillSendRequestForAuthenticationChallenge(URLConnection& connection, const AuthenticationChallenge& challenge,
                                                                      Credential& credential) = 0;
};

// Runs operations on up to a maximum number of threads of its own, in the order added.
class OperationQueue
{
public:
    OperationQueue(std::string name, int maxConcurrentOperations);
    ~OperationQueue(); // waits for the operations already added
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;
    void AddOperation(std::function<void()> operation);
    const std::string& Name() const { return m_Name; }
    int MaxConcurrentOperationCount() const { return m_Max; }

private:
    struct State;
    std::string m_Name;
    int m_Max;
    std::shared_ptr<State> m_State;
};

class URLConnection
{
public:
    // Not started; the delegate must outlive the connection's callbacks.
    URLConnection(const URLRequest& request, URLConnectionDelegate* delegate);
    ~URLConnection(); // cancels, and waits until no callback is running
    URLConnection(const URLConnection&) = delete;
    URLConnection& operator=(const URLConnection&) = delete;

    void SetDelegateQueue(OperationQueue* queue);
    void Start(); // once; runs the transfer as one operation of the delegate queue
    // No callback reaches the delegate after this returns (except one already running, on
    // another thread, which this waits for).
    void Cancel();
    bool IsCancelled() const;

    struct Transfer; // the transfer's state, shared with the queue's thread

private:
    std::shared_ptr<Transfer> m_Transfer;
};

// The system's text for an HTTP status code ("not found" for 404).
const char* LocalizedStringForStatusCode(int64_t statusCode);

// Resolves a Location value (or any reference) against the URL it came from, as RFC 3986
// says; text that cannot be resolved comes back unchanged. Any thread.
std::string ResolveLocation(const std::string& base, const std::string& location);
// The same resolution, false when it fails; with escape, bytes a URL may not hold as they are
// (spaces among them) come out escaped, and existing escapes stay as written.
bool ResolveReference(const std::string& base, const std::string& reference, bool escape, std::string& resolved);
// An absolute URL (with a scheme) taken apart: its scheme, its host (empty for none) and its
// normalised text with the same escaping; false when the text is no absolute URL.
struct AbsoluteURL
{
    std::string scheme;
    std::string host;
    std::string text;
};
bool ParseAbsoluteURL(const std::string& text, AbsoluteURL& parsed);
// The URL's scheme is http or https (any letter case).
bool IsHTTPOrHTTPSURL(const std::string& url);
// Both URLs name the same server: scheme, host and port (the scheme's default when none is
// written), letter case aside. False when either cannot be parsed.
bool IsSameOrigin(const std::string& a, const std::string& b);
// An HTTP token (a method or a header name): at least one byte, each visible ASCII and none of
// the separators ( ) < > @ , ; : \ " / [ ] ? = { }.
bool IsHTTPToken(const char* text, size_t length);
} // namespace foundation
