#include "Classes/Orvex/WWWConnection.h"

#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// A small HTTP/1.1 server on 127.0.0.1: one connection at a time, each closed after its answer.
class HttpFixture
{
public:
    struct Request
    {
        std::string method, path, head, body;
        bool HasHeader(const std::string& name) const { return head.find("\r\n" + name + ":") != std::string::npos; }
    };

    HttpFixture()
    {
        m_Listen = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_Listen, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(m_Listen, 16);
        socklen_t length = sizeof address;
        getsockname(m_Listen, reinterpret_cast<sockaddr*>(&address), &length);
        m_Port = ntohs(address.sin_port);
        m_Thread = std::thread([this] { Serve(); });
    }
    ~HttpFixture()
    {
        m_Stop = true;
        m_Thread.join();
        close(m_Listen);
    }
    std::string Url(const std::string& path, const std::string& userInfo = "") const
    {
        return "http://" + userInfo + "127.0.0.1:" + std::to_string(m_Port) + path;
    }
    std::vector<Request> Requests()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Requests;
    }

private:
    void Serve()
    {
        while (!m_Stop)
        {
            pollfd p{ m_Listen, POLLIN, 0 };
            if (poll(&p, 1, 20) <= 0)
                continue;
            const int client = accept(m_Listen, nullptr, nullptr);
            if (client < 0)
                continue;
            timeval timeout{ 2, 0 };
            setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
            Request request;
            if (ReadRequest(client, request))
            {
                {
                    std::lock_guard<std::mutex> lock(m_Mutex);
                    m_Requests.push_back(request);
                }
                const std::string answer = Answer(request);
                send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
            }
            close(client);
        }
    }

    static bool ReadRequest(int client, Request& request)
    {
        std::string data;
        char buffer[4096];
        size_t end;
        while ((end = data.find("\r\n\r\n")) == std::string::npos)
        {
            const ssize_t got = recv(client, buffer, sizeof buffer, 0);
            if (got <= 0)
                return false;
            data.append(buffer, static_cast<size_t>(got));
        }
        request.head = data.substr(0, end + 2);
        const size_t space = request.head.find(' ');
        request.method = request.head.substr(0, space);
        request.path = request.head.substr(space + 1, request.head.find(' ', space + 1) - space - 1);
        size_t length = 0;
        const size_t header = request.head.find("\r\nContent-Length: ");
        if (header != std::string::npos)
            length = std::stoul(request.head.substr(header + 18));
        request.body = data.substr(end + 4);
        while (request.body.size() < length)
        {
            const ssize_t got = recv(client, buffer, sizeof buffer, 0);
            if (got <= 0)
                return false;
            request.body.append(buffer, static_cast<size_t>(got));
        }
        return true;
    }

    std::string Answer(const Request& request) const
    {
        Request r = request;
        r.path = r.path.substr(0, r.path.find('?'));
        auto reply = [](const char* status, const std::string& headers, const std::string& body, bool withLength = true) {
            return std::string("HTTP/1.1 ") + status + "\r\nConnection: close\r\n" + headers +
                   (withLength ? "Content-Length: " + std::to_string(body.size()) + "\r\n" : "") + "\r\n" + body;
        };
        if (r.path == "/auth")
            return r.head.find("\r\nAuthorization: Basic YW5uOnB3\r\n") != std::string::npos // ann:pw
                       ? reply("200 OK", "", "secret")
                       : reply("401 Unauthorized", "WWW-Authenticate: Basic realm=\"test\"\r\n", "denied");
        if (r.path == "/redirect")
            return reply("301 Moved Permanently", "Location: /target\r\n", "moved");
        if (r.path == "/target")
            return reply("200 OK", "X-Served: target\r\n", "target body");
        if (r.path == "/missing")
            return reply("404 Not Found", "", "nope");
        if (r.path == "/unknown-length")
            return reply("200 OK", "", "abc", false);
        return reply("200 OK", "", r.method + " " + r.body);
    }

    int m_Listen = -1;
    int m_Port = 0;
    std::atomic<bool> m_Stop{ false };
    std::thread m_Thread;
    std::mutex m_Mutex;
    std::vector<Request> m_Requests;
};

// What reached the transport for one request, in order.
struct Recorder
{
    std::mutex mutex;
    std::vector<std::string> events;
    int64_t status = 0;
    uint64_t expected = 99;
    std::string header;
    std::string body;
    int32_t errorCode = 0;

    void Add(const std::string& e)
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(e);
    }
};

WWWTransportCallbacks RecordingTransport()
{
    WWWTransportCallbacks t;
    t.reportResponse = [](void* u, int64_t status, uint64_t expected, const char* header) {
        auto* r = static_cast<Recorder*>(u);
        r->status = status;
        r->expected = expected;
        r->header = header ? header : "";
        r->Add("response " + std::to_string(status));
    };
    t.receiveData = [](void* u, const unsigned char* bytes, uint32_t length, uint32_t) {
        auto* r = static_cast<Recorder*>(u);
        r->body.append(reinterpret_cast<const char*>(bytes), length);
        r->Add("data");
    };
    t.uploadProgress = [](void*, int64_t, int64_t) {};
    t.reportError = [](void* u, int32_t code, const char*) {
        auto* r = static_cast<Recorder*>(u);
        r->errorCode = code;
        r->Add("error " + std::to_string(code));
    };
    t.finished = [](void* u) { static_cast<Recorder*>(u)->Add("finished"); };
    return t;
}

class WWWConnection : public ::testing::Test
{
protected:
    void SetUp() override { SetWWWTransportCallbacks(RecordingTransport()); }
    void TearDown() override { SetWWWTransportCallbacks({}); }

    // Runs one blocking or waited-for request and destroys its delegate.
    void Run(Recorder& r, const std::string& url, bool blocking, const char* method = "GET", const std::string& body = "")
    {
        OrvexWWWConnectionDelegate* c = WWWConnectionCreate(&r, method, foundation::HeaderFields(), url.c_str());
        ASSERT_NE(c, nullptr);
        WWWConnectionStart(c, body.empty() ? nullptr : body.data(), static_cast<uint32_t>(body.size()), blocking, 30);
        WWWConnectionWait(c);
        EXPECT_TRUE(WWWConnectionIsDone(c));
        lastURL = c->url;
        WWWConnectionDestroy(c);
    }

    HttpFixture server;
    ConsoleCapture console;
    std::string lastURL;
};

TEST_F(WWWConnection, CredentialsLeaveTheURLAndAnswerTheFirstChallenge)
{
    Recorder r;
    Run(r, server.Url("/auth?x=1", "ann:pw@"), false);
    EXPECT_EQ(lastURL, server.Url("/auth?x=1"));
    EXPECT_EQ(r.events, (std::vector<std::string>{ "response 200", "data", "finished" }));
    EXPECT_EQ(r.body, "secret");
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[0].HasHeader("Authorization")); // asked for only after the challenge
    EXPECT_TRUE(requests[1].HasHeader("Authorization"));
    EXPECT_EQ(console.Text().find("pw"), std::string::npos);
}

TEST_F(WWWConnection, ASecondChallengeOrAnEmptyPasswordCancels)
{
    struct Case
    {
        const char* userInfo;
        size_t requests;
    };
    for (const Case& c : { Case{ "ann:wrong@", 2 }, Case{ "ann:@", 1 } })
    {
        SCOPED_TRACE(c.userInfo);
        const size_t before = server.Requests().size();
        Recorder r;
        Run(r, server.Url("/auth", c.userInfo), false);
        EXPECT_EQ(r.events, (std::vector<std::string>{ "error -1012", "finished" }));
        EXPECT_EQ(server.Requests().size() - before, c.requests);
    }
}

TEST_F(WWWConnection, ABodyOfLengthZeroSendsNoContentLength)
{
    Recorder empty, full;
    Run(empty, server.Url("/echo"), true, "POST");
    Run(full, server.Url("/echo"), true, "POST", "abc");
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[0].HasHeader("Content-Length"));
    EXPECT_NE(requests[1].head.find("\r\nContent-Length: 3\r\n"), std::string::npos);
    EXPECT_EQ(full.body, "POST abc");
}

TEST_F(WWWConnection, BlockingRequestsReportRedirectsOthersFollowThem)
{
    Recorder blocking;
    Run(blocking, server.Url("/redirect"), true);
    EXPECT_EQ(blocking.events, (std::vector<std::string>{ "response 301" }));
    EXPECT_NE(blocking.header.find("Status: HTTP/1.1 301 moved permanently\n"), std::string::npos);
    EXPECT_NE(blocking.header.find("Location: " + server.Url("/target") + "\n"), std::string::npos);
    EXPECT_EQ(blocking.expected, 0u);

    Recorder followed;
    Run(followed, server.Url("/redirect"), false);
    EXPECT_EQ(followed.events, (std::vector<std::string>{ "response 200", "data", "finished" }));
    EXPECT_EQ(followed.body, "target body");
    EXPECT_NE(followed.header.find("X-Served: target\n"), std::string::npos);
    EXPECT_EQ(followed.expected, 11u);
}

TEST_F(WWWConnection, ErrorStatusesAndUnknownLengths)
{
    Recorder missing;
    Run(missing, server.Url("/missing"), false);
    EXPECT_EQ(missing.events, (std::vector<std::string>{ "error 404", "response 404", "data", "finished" }));
    EXPECT_EQ(missing.body, "nope");

    Recorder unknown;
    Run(unknown, server.Url("/unknown-length"), false);
    EXPECT_EQ(unknown.expected, 0u);
    EXPECT_EQ(unknown.body, "abc");
}

TEST_F(WWWConnection, ACancelBeforeTheStartFinishesWithoutARequest)
{
    Recorder r;
    OrvexWWWConnectionDelegate* c = WWWConnectionCreate(&r, "GET", foundation::HeaderFields(), server.Url("/echo").c_str());
    WWWConnectionCancel(c);
    EXPECT_TRUE(WWWConnectionIsDone(c));
    WWWConnectionStart(c, nullptr, 0, false, 30);
    WWWConnectionWait(c); // finished already: returns at once
    WWWConnectionDestroy(c);
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_TRUE(r.events.empty());
}

TEST_F(WWWConnection, PlainHttpIsAllowedButNoted)
{
    for (const char* scheme : { "http://", "HTTP://" })
    {
        console.Clear();
        Recorder r;
        OrvexWWWConnectionDelegate* c =
            WWWConnectionCreate(&r, "GET", foundation::HeaderFields(), (std::string(scheme) + "127.0.0.1:1/x").c_str());
        EXPECT_NE(console.Text().find("You are using download over http."), std::string::npos) << scheme;
        WWWConnectionDestroy(c);
    }
}

TEST_F(WWWConnection, UnknownDelegateOrProviderClassesMakeNoRequest)
{
    LogCapture log;
    Recorder r;
    SetWWWConnectionDelegateClassName("NoSuchDelegate");
    EXPECT_EQ(WWWConnectionCreate(&r, "GET", foundation::HeaderFields(), server.Url("/echo").c_str()), nullptr);
    SetWWWConnectionDelegateClassName("OrvexWWWConnectionDelegate");
    SetWWWRequestProviderClassName("NoSuchProvider");
    EXPECT_EQ(WWWConnectionCreate(&r, "GET", foundation::HeaderFields(), server.Url("/echo").c_str()), nullptr);
    SetWWWRequestProviderClassName("OrvexWWWRequestDefaultProvider");
    EXPECT_TRUE(log.Contains("You MUST subclass OrvexWWWConnectionDelegate"));
    EXPECT_TRUE(log.Contains("You MUST implement OrvexWWWRequestProvider protocol"));
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(WWWConnection, ARefusedConnectionFails)
{
    Recorder r;
    Run(r, "http://127.0.0.1:1/", false);
    EXPECT_EQ(r.events, (std::vector<std::string>{ "error -1004", "finished" }));
}
} // namespace
