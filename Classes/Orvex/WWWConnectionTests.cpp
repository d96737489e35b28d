#include "Classes/Orvex/WWWConnection.h"

#include "Runtime/Testing/HttpFixture.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace
{
using testing_http::HttpFixture;
using testing_http::HttpRequest;
using testing_http::HttpResponse;

HttpResponse Reply(int status, const std::string& headers, const std::string& body, bool withLength = true)
{
    HttpResponse r;
    r.status = status;
    r.headers = headers;
    r.body = body;
    r.withLength = withLength;
    return r;
}

// The paths these tests ask for, on the shared server.
void AddRoutes(HttpFixture& server)
{
    server.Handle("/auth", [](const HttpRequest& r) {
        return r.head.find("\r\nAuthorization: Basic YW5uOnB3\r\n") != std::string::npos // ann:pw
                   ? Reply(200, "", "secret")
                   : Reply(401, "WWW-Authenticate: Basic realm=\"test\"\r\n", "denied");
    });
    server.Handle("/redirect", [](const HttpRequest&) { return Reply(301, "Location: /target\r\n", "moved"); });
    server.Handle("/target", [](const HttpRequest&) { return Reply(200, "X-Served: target\r\n", "target body"); });
    server.Handle("/missing", [](const HttpRequest&) { return Reply(404, "", "nope"); });
    server.Handle("/unknown-length", [](const HttpRequest&) { return Reply(200, "", "abc", false); });
    server.Handle("/echo", [](const HttpRequest& r) { return Reply(200, "", r.method + " " + r.body); });
    server.Handle("/head", [](const HttpRequest& r) { return Reply(200, "", r.head); });
    // Back to the same server, or to it under another name (another origin for the client).
    server.Handle("/to-same", [](const HttpRequest&) { return Reply(302, "Location: /head\r\n", ""); });
    server.Handle("/to-other", [&server](const HttpRequest&) {
        return Reply(302, "Location: http://localhost:" + std::to_string(server.Port()) + "/head\r\n", "");
    });
    server.Handle("/auth-then-other", [&server](const HttpRequest& r) {
        return r.HasHeader("Authorization") ? Reply(302, "Location: http://localhost:" + std::to_string(server.Port()) + "/head\r\n", "")
                                            : Reply(401, "WWW-Authenticate: Basic realm=\"test\"\r\n", "denied");
    });
}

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
    void SetUp() override
    {
        AddRoutes(server);
        SetWWWTransportCallbacks(RecordingTransport());
    }
    void TearDown() override { SetWWWTransportCallbacks({}); }

    // Runs one blocking or waited-for request and destroys its delegate.
    void Run(Recorder& r, const std::string& url, bool blocking, const char* method = "GET", const std::string& body = "",
             const foundation::HeaderFields& headers = foundation::HeaderFields())
    {
        OrvexWWWConnectionDelegate* c = WWWConnectionCreate(&r, method, headers, url.c_str());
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

TEST_F(WWWConnection, AMethodOrHeaderFieldCannotAddLinesToTheRequest)
{
    struct Case
    {
        const char* name;
        std::string method, field, value;
        bool sent;
        std::string seen; // the line the server must get
    };
    const Case cases[] = {
        { "plain", "GET", "X-A", "1", true, "\r\nX-A: 1\r\n" },
        { "folded value", "GET", "X-A", "a\r\n \tb", true, "\r\nX-A: a b\r\n" },
        { "line in a value", "GET", "X-A", "1\r\nX-Injected: yes", false, "" },
        { "bare line feed", "GET", "X-A", "1\nX-Injected: yes", false, "" },
        { "NUL in a value", "GET", "X-A", std::string("1\0X", 3), false, "" },
        { "line in a name", "GET", "X-A: 1\r\nX-Injected", "yes", false, "" },
        { "space in a name", "GET", "X A", "1", false, "" },
        { "line in the method", "GET / HTTP/1.1\r\nX-Injected: yes\r\nX-B:", "X-A", "1", false, "" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const size_t before = server.Requests().size();
        foundation::HeaderFields headers;
        headers.Set(c.field, c.value);
        Recorder r;
        Run(r, server.Url("/head"), false, c.method.c_str(), "", headers);
        const auto requests = server.Requests();
        if (!c.sent)
        {
            EXPECT_EQ(r.events, (std::vector<std::string>{ "error -1000", "finished" }));
            EXPECT_EQ(requests.size(), before); // nothing went out at all
            continue;
        }
        ASSERT_EQ(requests.size(), before + 1);
        EXPECT_NE(requests.back().head.find(c.seen), std::string::npos) << requests.back().head;
        EXPECT_EQ(requests.back().head.find("X-Injected"), std::string::npos);
    }
}

TEST_F(WWWConnection, CredentialsAndCookiesStayWithTheirServerAcrossRedirects)
{
    struct Case
    {
        const char* path;
        bool kept;
    };
    for (const Case& c : { Case{ "/to-same", true }, Case{ "/to-other", false } })
    {
        SCOPED_TRACE(c.path);
        foundation::HeaderFields headers;
        headers.Set("Authorization", "Bearer secret");
        headers.Set("Cookie", "session=1");
        headers.Set("X-Other", "stays");
        Recorder r;
        Run(r, server.Url(c.path), false, "GET", "", headers);
        EXPECT_EQ(r.body.find("\r\nAuthorization: Bearer secret\r\n") != std::string::npos, c.kept) << r.body;
        EXPECT_EQ(r.body.find("\r\nCookie: session=1\r\n") != std::string::npos, c.kept) << r.body;
        EXPECT_NE(r.body.find("\r\nX-Other: stays\r\n"), std::string::npos);
    }
    // The URL's own user and password answered the first server's challenge; the server a
    // redirect then names does not get them.
    Recorder r;
    Run(r, server.Url("/auth-then-other", "ann:pw@"), false);
    EXPECT_EQ(r.events, (std::vector<std::string>{ "response 200", "data", "finished" }));
    EXPECT_NE(r.body.find("GET /head "), std::string::npos) << r.body;
    EXPECT_EQ(r.body.find("Authorization"), std::string::npos) << r.body;
}

TEST_F(WWWConnection, ARefusedConnectionFails)
{
    Recorder r;
    Run(r, "http://127.0.0.1:1/", false);
    EXPECT_EQ(r.events, (std::vector<std::string>{ "error -1004", "finished" }));
}
} // namespace
