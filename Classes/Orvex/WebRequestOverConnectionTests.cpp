// The engine's web requests over the shell's real connection (libcurl) against the local HTTP
// server: the headers every request sends, failures with their status and body, redirect limits
// and refused targets, time-outs and idle limits, connection, name and certificate failures,
// and the legacy request's release while it downloads and its archive bodies streamed into a
// bundle as they arrive.
#include "Classes/OrvexAppController.h"

#include "Classes/Orvex/WWWConnection.h"
#include "Platform/Foundation/URLConnection.h"
#include "Runtime/Core/Version.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "Runtime/PlatformLayer/iOS/StreamedBundleDownload.h"
#include "Runtime/Testing/HttpFixture.h"
#include "Runtime/WebRequest/Testing/WebRequestTestSupport.h"
#include "Runtime/WebRequest/WWW.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

using namespace webrequesttest;
using testing_http::HttpFixture;

namespace webrequestoverconnectiontest
{
// The Player's wiring of the transport onto the connection, with bounded connection limits.
class WebRequestOverConnection : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedSettings = foundation::GetURLConnectionSettings();
        foundation::URLConnectionSettings settings = m_SavedSettings;
        settings.connectTimeoutSeconds = 5.0;
        settings.idleLimitSeconds = 10.0;
        foundation::SetURLConnectionSettings(settings);
        InstallWebConnectionCalls();
    }
    void TearDown() override
    {
        SetWebConnectionFunctions(WebConnectionFunctions());
        SetWWWTransportCallbacks(WWWTransportCallbacks());
        foundation::SetURLConnectionSettings(m_SavedSettings);
    }

    foundation::URLConnectionSettings m_SavedSettings;
    HttpFixture server{ true };
    WebRequestModuleScope module;
};

std::string Body(DownloadHandler* handler)
{
    return std::string(reinterpret_cast<const char*>(handler->GetData()), static_cast<size_t>(handler->GetDataSize()));
}

struct Outcome
{
    int32_t code;
    int64_t status;
    std::string body;
    double seconds;
};

// One attempt straight through the transport, as a web request's send step makes it.
Outcome SendOnce(const std::string& url, uint64_t timeoutMs)
{
    TransportiPhone transport;
    ResponseHelper response;
    Released<DownloadHandlerBuffer> buffer{ new DownloadHandlerBuffer() };
    const auto start = std::chrono::steady_clock::now();
    const int32_t code = transport.Send(url.c_str(), timeoutMs, 0, "", nullptr, nullptr, buffer.get(), &response, true);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return Outcome{ code, response.status.GetStatusCode(), Body(buffer.get()), seconds };
}

OrvexWebRequest* Get(const std::string& url, DownloadHandler* download)
{
    OrvexWebRequest* request = CreateWebRequest();
    request->SetUrl(url.c_str());
    request->SetDownloadHandler(download);
    return request;
}
} // namespace webrequestoverconnectiontest

using namespace webrequestoverconnectiontest;

TEST_F(WebRequestOverConnection, EveryRequestCarriesTheEngineVersionAndAFailureKeepsItsBody)
{
    Released<DownloadHandlerBuffer> echo{ new DownloadHandlerBuffer() };
    Released<OrvexWebRequest> request{ Get(server.Url("/echo"), echo.get()) };
    EXPECT_EQ(kWebErrorCannotOverrideSystemHeaders, request->SetRequestHeader("X-Orvex-Version", "1.0"));
    EXPECT_EQ(kWebErrorOK, request->SetRequestHeader("X-Game", "poker"));
    request->Begin();
    ASSERT_TRUE(RunToCompletion(request.get()));
    EXPECT_EQ(kWebRequestDone, request->GetState());
    EXPECT_EQ(200, request->GetResponseCode());
    const std::string echoed = Body(echo.get());
    EXPECT_NE(std::string::npos, echoed.find("\r\nX-Orvex-Version: " ORVEX_VERSION_TEXT "\r\n")) << echoed;
    EXPECT_NE(std::string::npos, echoed.find("\r\nX-Game: poker\r\n"));

    Released<DownloadHandlerBuffer> missing{ new DownloadHandlerBuffer() };
    Released<OrvexWebRequest> failed{ Get(server.Url("/status/404"), missing.get()) };
    failed->Begin();
    ASSERT_TRUE(RunToCompletion(failed.get()));
    EXPECT_EQ(kWebRequestFailed, failed->GetState());
    EXPECT_EQ(kWebErrorUnknown, failed->GetErrorCode());
    EXPECT_EQ(404, failed->GetResponseCode());
    EXPECT_EQ("status 404", Body(missing.get()));
}

TEST_F(WebRequestOverConnection, RedirectsStopAtTheLimitAndNeverLeadToAFile)
{
    struct Case
    {
        const char* path;
        int32_t code;
        const char* body;
    };
    const Case cases[] = {
        { "/chain/2", kWebErrorOK, "chain end" },
        { "/chain/3", kWebErrorTooManyRedirects, "" },
        { "/redirect/302?to=file:///etc/passwd", kWebErrorInvalidRedirect, "" },
        { "/redirect/307", kWebErrorInvalidRedirect, "" }, // no Location
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        Released<DownloadHandlerBuffer> buffer{ new DownloadHandlerBuffer() };
        Released<OrvexWebRequest> request{ Get(server.Url(c.path), buffer.get()) };
        request->SetRedirectLimit(2);
        request->Begin();
        ASSERT_TRUE(RunToCompletion(request.get()));
        EXPECT_EQ(c.code, request->GetErrorCode());
        EXPECT_EQ(c.body, Body(buffer.get()));
    }
    // The legacy request lets the connection follow redirects: the connection refuses a file.
    WWW* www = CreateWWW(server.Url("/redirect/302?to=file:///etc/passwd").c_str(), nullptr, -1, WWWHeaders());
    ASSERT_TRUE(PumpUntil([&] { return www->IsDone(); }));
    EXPECT_EQ(0u, www->GetSize());
    EXPECT_STREQ("redirect to non-existent location", www->GetError().c_str());
    DestroyWWW(www, false);
}

TEST_F(WebRequestOverConnection, ATimeOutOrAnIdleLimitEndsTheTransfer)
{
    // The first chunk comes after 3 s; the request allows 2 s.
    const Outcome late = SendOnce(server.Url("/delayed?ms=3000"), 2000);
    EXPECT_EQ(kWebErrorTimeout, late.code);
    EXPECT_EQ(-1001, late.status);
    EXPECT_EQ("", late.body); // the chunk came too late (or never: the connection's own limit)

    // A chunk every 400 ms keeps the connection's own limit quiet: the transport's clock ends
    // the transfer at the first chunk after 2 s, and the step waiting in Send finds the
    // time-out, not a transfer that merely stopped.
    server.Handle("/trickle", [](const testing_http::HttpRequest&) {
        testing_http::HttpResponse r;
        for (int i = 0; i < 8; ++i)
            r.chunks.push_back({ i == 0 ? 0 : 400, "x" });
        return r;
    });
    const Outcome trickled = SendOnce(server.Url("/trickle"), 2000);
    EXPECT_EQ(kWebErrorTimeout, trickled.code);
    EXPECT_EQ(-1001, trickled.status);
    EXPECT_GE(trickled.body.size(), 2u); // what came in time stays
    EXPECT_LT(trickled.body.size(), 8u); // the late chunk and all after it are dropped

    // A request without a time-out (0) against a server that never answers: the idle limit.
    foundation::URLConnectionSettings settings = foundation::GetURLConnectionSettings();
    settings.idleLimitSeconds = 1.0;
    foundation::SetURLConnectionSettings(settings);
    const Outcome silent = SendOnce(server.Url("/silent"), 0);
    EXPECT_EQ(kWebErrorTimeout, silent.code);
    EXPECT_EQ(-1001, silent.status);
    EXPECT_LT(silent.seconds, 8.0); // the server would hold it for a minute
}

TEST_F(WebRequestOverConnection, ConnectionNameAndCertificateFailuresHaveTheirCodes)
{
    struct Case
    {
        std::string url;
        std::string caFile;
        int32_t code;
        int64_t status;
    };
    const Case cases[] = {
        { "http://127.0.0.1:" + std::to_string(testing_http::ClosedPort()) + "/", "", kWebErrorCannotConnectToHost, -1004 },
        { "http://nosuchhost.invalid/", "", kWebErrorCannotResolveHost, -1003 },
        { server.TLSUrl("/status/200"), "", kWebErrorSSLCertificateError, -1202 },
        { server.TLSUrl("/status/200"), HttpFixture::CAFile(), kWebErrorOK, 200 },
        // A trusted certificate for another name: the host name is checked too.
        { "https://localhost:" + std::to_string(server.TLSPort()) + "/status/200", HttpFixture::CAFile(), kWebErrorSSLCertificateError, -1202 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url + (c.caFile.empty() ? "" : " with the CA file"));
        foundation::URLConnectionSettings settings = foundation::GetURLConnectionSettings();
        settings.caFile = c.caFile;
        foundation::SetURLConnectionSettings(settings);
        const Outcome outcome = SendOnce(c.url, 0);
        EXPECT_EQ(c.code, outcome.code);
        EXPECT_EQ(c.status, outcome.status);
    }
}

TEST_F(WebRequestOverConnection, ALegacyRequestsHeadersCannotAddLinesToTheRequest)
{
    // The legacy request takes its caller's headers as they are; the connection refuses them.
    WWWHeaders headers;
    headers[core::string("X-Token")] = core::string("1\r\nX-Injected: yes");
    WWW* www = CreateWWW(server.Url("/echo").c_str(), nullptr, -1, headers);
    ASSERT_TRUE(PumpUntil([&] { return www->IsDone(); }));
    EXPECT_STREQ("The request has a header field that is not valid.", www->GetError().c_str());
    EXPECT_EQ(0u, server.RequestCount());
    DestroyWWW(www, false);
}

TEST_F(WebRequestOverConnection, ALegacyRequestReleasedWhileDownloadingGoesOnceItsConnectionEnds)
{
    const size_t before = GetLiveWWWCount();
    WWW* www = CreateWWW(server.Url("/delayed?ms=1000").c_str(), nullptr, -1, WWWHeaders());
    ASSERT_TRUE(PumpUntil([&] { return server.RequestCount() == 1; }));
    const auto start = std::chrono::steady_clock::now();
    DestroyWWW(www, false);
    const double released = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(released, 0.5); // the main thread does not wait for the download
    EXPECT_EQ(before + 1, GetLiveWWWCount());
    ASSERT_TRUE(PumpUntil([&] { return GetLiveWWWCount() == before; }));
    const double gone = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GT(gone, 0.5); // after the answer, not before
}

// A whole bundle streams into a bundle in the module's own tests (WWWTests.cpp); here the real
// connection's chunks reach the stream as they arrive, and the stream's verdict on data that is
// no readable archive becomes the request's error.
TEST_F(WebRequestOverConnection, AnArchiveBodyIsFedToTheBundleStreamAsItArrives)
{
    std::string body("OrvexFS\0", 8);
    body += std::string(16 * 1024, '\x7f');
    server.SetArchiveBody(body, 1024, 20);
    CreateFileSystem();
    WWW* www = CreateWWW(server.Url("/archive").c_str(), nullptr, -1, WWWHeaders());
    bool fedWhileDownloading = false;
    ASSERT_TRUE(PumpUntil([&] {
        StreamedBundleDownload* stream = www->GetArchiveStream();
        fedWhileDownloading = fedWhileDownloading || (stream != nullptr && stream->GetBytesFed() > 0 && !www->IsDownloadComplete());
        UpdateStreamedBundleDownloads();
        return www->IsDownloadComplete();
    }));
    EXPECT_TRUE(fedWhileDownloading);
    ASSERT_NE(nullptr, www->GetArchiveStream());
    EXPECT_EQ(body.size(), www->GetArchiveStream()->GetBytesFed());
    EXPECT_TRUE(www->IsDone());
    EXPECT_FALSE(www->GetArchiveResultFlag());
    const std::string error = www->GetError().c_str();
    EXPECT_NE(std::string::npos, error.find(" URL: " + server.Url("/archive"))) << error;
    DestroyWWW(www, false);
}
