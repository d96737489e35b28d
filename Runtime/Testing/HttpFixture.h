// The tests' HTTP server on 127.0.0.1 (port 0), plain and, when asked, TLS with a certificate
// made for 127.0.0.1 at first use (its PEM file is the CA file clients trust). Connections are
// served at once, each on its own thread and closed after one answer. Built-in paths:
//   /status/<code>            that status, body "status <code>"
//   /redirect/<code>[?to=U]   that status with "Location: U" (none without "to")
//   /chain/<n>                302 to /chain/<n-1> until /chain/0 answers 200 "chain end"
//   /echo                     200, the request as received (method line, headers, body)
//   /delayed?ms=<t>           headers at once, the body "late body" after t ms
//   /silent                   reads the request and never answers (until the fixture stops)
//   /bytes/<n>                n bytes of a repeating pattern
//   /archive                  the body set with SetArchiveBody, sent in chunks as it "arrives"
// Any other path goes to a handler a test adds for it, else 404. Every wait is bounded; the
// destructor stops and joins everything. Thread-safe.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_http
{
struct HttpRequest
{
    std::string method, path, query, head, body; // head: request line and headers, ends "\r\n"
    bool HasHeader(const std::string& name) const;
    std::string Header(const std::string& name) const; // first value, "" when missing (case-insensitive)
};

struct HttpResponse
{
    int status = 200;
    std::string reason; // empty: a standard text
    std::string headers; // extra lines, each ending "\r\n"
    std::string body;
    bool withLength = true; // Content-Length; without, the end of the body is the close
    // The body in pieces, each sent after its delay (milliseconds) from the previous one.
    std::vector<std::pair<int, std::string>> chunks;
    int headerDelayMs = 0;
    bool silent = false; // send nothing; hold the connection until the fixture stops
};

class HttpFixture
{
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;

    explicit HttpFixture(bool withTLS = false);
    ~HttpFixture();
    HttpFixture(const HttpFixture&) = delete;
    HttpFixture& operator=(const HttpFixture&) = delete;

    uint16_t Port() const { return m_Port; }
    uint16_t TLSPort() const { return m_TLSPort; }
    // "http://127.0.0.1:<port><path>", with user info ("ann:pw@") when given.
    std::string Url(const std::string& path, const std::string& userInfo = "") const;
    std::string TLSUrl(const std::string& path) const;
    // The PEM file of the TLS endpoint's certificate (empty without TLS).
    static std::string CAFile();

    void Handle(const std::string& path, Handler handler);
    void SetArchiveBody(std::string bytes, size_t chunkSize, int chunkDelayMs);
    std::vector<HttpRequest> Requests() const;
    size_t RequestCount() const;
    // Waits until every connection made so far has been accepted and its request read (or
    // given up on: closed early, or silent past the read's limit), so that Requests() holds all
    // that a client which has gone sent: a client can end before the fixture's threads have
    // taken its last request. False when that has not happened within the limit.
    bool WaitForSentRequests(int limitMs = 30000) const;

private:
    struct Listener;
    void Accept(Listener& listener);
    void Serve(int socket, bool tls, std::atomic<bool>& read);
    HttpResponse Answer(const HttpRequest& request);

    std::unique_ptr<Listener> m_Plain;
    std::unique_ptr<Listener> m_TLS;
    uint16_t m_Port = 0;
    uint16_t m_TLSPort = 0;
    std::atomic<bool> m_Stop{ false };
    mutable std::mutex m_Mutex;
    std::vector<HttpRequest> m_Requests;
    std::map<std::string, Handler> m_Handlers;
    std::string m_Archive;
    size_t m_ArchiveChunk = 4096;
    int m_ArchiveDelayMs = 0;
    struct Connection
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
        std::shared_ptr<std::atomic<bool>> read; // its request read or given up on
    };
    std::vector<Connection> m_Connections; // under m_Mutex
};

// A port on 127.0.0.1 on which nothing listens.
uint16_t ClosedPort();
} // namespace testing_http
