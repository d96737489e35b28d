// The native half of the engine's web requests: a connection delegate per request that runs
// the system URL connection on the web or the file operation queue and hands responses, body
// bytes, upload progress, errors and the end to the web-request transport. A user name and
// password written into the URL are taken out of it and answer the server's first
// authentication challenge; blocking requests report redirects instead of following them.
// Credentials are never logged.
#pragma once

#include "Platform/Foundation/URLConnection.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

// What the transport receives, each call with its request record first. Installed by the
// web-request transport; calls arrive on the operation queue's threads.
struct WWWTransportCallbacks
{
    void (*reportResponse)(void* udata, int64_t status, uint64_t expectedLength, const char* headerText) = nullptr;
    void (*receiveData)(void* udata, const unsigned char* bytes, uint32_t length, uint32_t expectedLength) = nullptr;
    void (*uploadProgress)(void* udata, int64_t totalWritten, int64_t totalExpected) = nullptr;
    void (*reportError)(void* udata, int32_t code, const char* message) = nullptr;
    void (*finished)(void* udata) = nullptr;
};
void SetWWWTransportCallbacks(const WWWTransportCallbacks& callbacks);

class OrvexWWWConnectionDelegate : public foundation::URLConnectionDelegate
{
public:
    OrvexWWWConnectionDelegate() = default;
    ~OrvexWWWConnectionDelegate() override;

    // Null (after an assertion message) when the configured delegate class is unknown.
    static OrvexWWWConnectionDelegate* NewDelegateWithCStringURL(const char* url, void* udata);
    static OrvexWWWConnectionDelegate* NewDelegateWithURL(const std::string& url, void* udata);
    // Null (after an assertion message) when the configured provider class is unknown.
    static std::unique_ptr<foundation::URLRequest> NewRequestForHTTPMethod(const std::string& method, const std::string& url,
                                                                          const foundation::HeaderFields& headers);

    virtual void InitWithURL(const std::string& url, void* udata);
    // Keeps the URL's user and password and returns it rebuilt without them.
    std::string ExtractUserPassFromUrl(const std::string& url);
    void StartConnection();
    void CancelConnection();
    void Cleanup();
    void HandleResponse(const foundation::URLResponse& response);
    // A subclass that deals with a challenge itself answers true; the base answers false.
    virtual bool HandleAuthenticationChallenge(const foundation::AuthenticationChallenge& challenge, foundation::Credential& credential);

    // The connection's delegate operations.
    bool WillSendRequest(foundation::URLConnection& connection, foundation::URLRequest& request, const foundation::URLResponse* redirect) override;
    void DidReceiveResponse(foundation::URLConnection& connection, const foundation::URLResponse& response) override;
    void DidReceiveData(foundation::URLConnection& connection, const unsigned char* bytes, size_t length) override;
    void DidSendBodyData(foundation::URLConnection& connection, int64_t totalWritten, int64_t totalExpected) override;
    void DidFailWithError(foundation::URLConnection& connection, const foundation::URLError& error) override;
    void DidFinishLoading(foundation::URLConnection& connection) override;
    foundation::ChallengeAnswer WillSendRequestForAuthenticationChallenge(foundation::URLConnection& connection,
                                                                          const foundation::AuthenticationChallenge& challenge,
                                                                          foundation::Credential& credential) override;

    // The C interface's steps.
    void Start(const void* body, uint32_t bodyLength, bool blocking, uint64_t timeoutSeconds);
    bool IsDone();
    void Wait();
    void Finish();

    void* udata = nullptr;
    std::unique_ptr<foundation::URLRequest> request; // guarded by m_Mutex
    std::unique_ptr<foundation::URLConnection> connection; // guarded by m_Mutex
    std::string url;
    std::string user;
    std::string password;
    bool hasUser = false, hasPassword = false;
    std::string responseHeader;
    bool hasResponseHeader = false;
    int64_t status = 0;
    uint64_t estimatedLength = 0;
    int32_t retryCount = 0;
    bool connectionStarted = false;
    bool connectionCancelled = false;
    bool manuallyHandleRedirect = false;

private:
    std::mutex m_Mutex;
    std::condition_variable m_Condition;
    bool m_Finished = false;
};

// A delegate subclass registers its factory under its class name.
typedef OrvexWWWConnectionDelegate* (*WWWDelegateFactory)();
void RegisterWWWConnectionDelegateClass(const char* className, WWWDelegateFactory factory);
// A request provider: makes the request for a method, URL and headers.
typedef std::unique_ptr<foundation::URLRequest> (*WWWRequestProvider)(const std::string& method, const std::string& url,
                                                                     const foundation::HeaderFields& headers);
void RegisterWWWRequestProviderClass(const char* className, WWWRequestProvider provider);

// The shell's class-name settings for web requests.
void SetWWWConnectionDelegateClassName(const char* className);
void SetWWWRequestProviderClassName(const char* className);

// The C interface of the transport.
OrvexWWWConnectionDelegate* WWWConnectionCreate(void* udata, const char* method, const foundation::HeaderFields& headers, const char* url);
void WWWConnectionStart(OrvexWWWConnectionDelegate* connection, const void* body, uint32_t bodyLength, bool blockUntilDone, uint64_t timeoutSeconds);
bool WWWConnectionIsDone(OrvexWWWConnectionDelegate* connection);
void WWWConnectionWait(OrvexWWWConnectionDelegate* connection);
void WWWConnectionCancel(OrvexWWWConnectionDelegate* connection);
void WWWConnectionDestroy(OrvexWWWConnectionDelegate* connection);
