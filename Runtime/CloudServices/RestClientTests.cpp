// The REST client's reading of a finished request: status lines, the legacy request's
// "Status" header in "\r\n" lines, error texts, upper-cased header names, and the ETag check.
#include "Runtime/CloudServices/RestClient.h"

#include "Runtime/WebRequest/WWW.h"

#include <gtest/gtest.h>

using namespace OrvexEngine::CloudWebService;

namespace restclienttests
{
// A request whose transport the test plays: its error text, header text and end are set by hand.
class HandPlayedWWW : public WWW
{
public:
    HandPlayedWWW() : WWW(false, 0, 0, 0) {}
    bool done = false;
    core::string error;
    core::string headers;

    const uint8_t* GetData() override { return reinterpret_cast<const uint8_t*>("body"); }
    const uint8_t* GetPartialData() override { return GetData(); }
    size_t GetSize() override { return 4; }
    size_t GetPartialSize() override { return 4; }
    double GetTimeRemaining() override { return 0; }
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    void Cancel() override {}
    bool IsDone() override { return done; }
    float GetProgress() override { return done ? 1.0f : 0.0f; }
    float GetUploadProgress() override { return 1.0f; }
    core::string GetError() override { return error; }
    void SetError(const core::string& text) override { error = text; }
    core::string GetUrl() override { return core::string("http://127.0.0.1/events"); }
    core::string GetResponseHeaders() override { return headers; }
    bool IsDownloadComplete() override { return done; }
    void BlockUntilDone() override {}
    int32_t GetType() override { return kTypePlain; }
    StreamedBundleDownload* GetArchiveStream() override { return nullptr; }
    bool GetArchiveResultFlag() override { return false; }
    int32_t GetPriority() override { return 2; }
    void SetPriority(int32_t) override {}
    void* GetUserData() override { return nullptr; }
    void SetUserData(void*) override {}
    bool IsDownloadingDone() override { return done; }

private:
    bool CanDestroyNow() override { return true; }
};
} // namespace restclienttests

using namespace restclienttests;

TEST(WWWRestClient, TheResponseCodeComesFromTheStatusLineTheStatusHeaderOrTheError)
{
    struct Case
    {
        const char* headers;
        const char* error;
        uint32_t code;
    };
    const Case cases[] = {
        { "HTTP/1.1 200 OK\nContent-Type: application/json\netag: \"v1\"\n", "", 200 },
        { "Content-Type: text/plain\n", "", 200 }, // no status line, no error
        { "", "404 Not Found", 404 },
        { "", "Cannot connect to destination host", 0 },
        // The legacy request's HTTP errors: the reason phrase as error text, the status as a header.
        { "Connection: close\r\nStatus: HTTP/1.1 400 bad request\r\n", "bad request", 400 },
        { "HTTP/1.1 200 OK\n", "connection reset", 0 },
        // The legacy request's text: sorted "\r\n" lines, the status as a header.
        { "Content-Length: 0\r\nETag: \"v1\"\r\nStatus: HTTP/1.1 304 Not Modified\r\n", "", 304 },
        { "HTTP/1.1 100 Continue\n\nHTTP/1.1 201 Created\nX: y\n", "", 201 },
        // After a header, a line starting with HTTP is a header line, not a status line.
        { "HTTP/1.1 204 No Content\nX: 1\nHTTP/1.1 500 Oops\n", "", 204 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.headers);
        WWWRestClient client;
        client.ParseResponse(core::string(c.headers), core::string(c.error));
        EXPECT_EQ(client.GetResponseCode(), c.code);
    }
}

TEST(WWWRestClient, HeaderNamesAreStoredUpperCasedAndFoundAsGiven)
{
    WWWRestClient client;
    client.ParseResponse(core::string("HTTP/1.1 200 OK\r\ncontent-type: application/json\r\netag: \"abc\"\r\nbroken line\r\nEmpty: \r\n"),
                         core::string());
    ASSERT_NE(client.GetResponseHeader(core::string("ETag")), nullptr);
    EXPECT_STREQ(client.GetResponseHeader(core::string("ETag"))->c_str(), "\"abc\"") << "no carriage return is kept";
    EXPECT_NE(client.GetResponseHeader(core::string("CONTENT-TYPE")), nullptr);
    EXPECT_EQ(client.ResponseHeaders().count(core::string("content-type")), 0u);
    EXPECT_EQ(client.ResponseHeaders().count(core::string("BROKEN LINE")), 0u);
    EXPECT_EQ(client.ResponseHeaders().size(), 3u);
}

TEST(WebFileDownloader, TheContentIsModifiedUnlessTheSentETagComesBack)
{
    struct Case
    {
        const char* sent;     // If-None-Match, or null
        const char* received; // ETag, or null
        bool modified;
    };
    const Case cases[] = { { "\"v1\"", "\"v1\"", false }, { "\"v1\"", "\"v2\"", true }, { nullptr, "\"v1\"", true }, { "\"v1\"", nullptr, true } };
    for (const Case& c : cases)
    {
        WebFileDownloader downloader;
        if (c.sent != nullptr)
            downloader.Client().SetRequestHeader(core::string("If-None-Match"), core::string(c.sent));
        core::string headers("HTTP/1.1 200 OK\n");
        if (c.received != nullptr)
        {
            headers += "etag: ";
            headers += c.received;
            headers += "\n";
        }
        downloader.Client().ParseResponse(headers, core::string());
        downloader.CheckETag();
        EXPECT_EQ(downloader.IsModified(), c.modified);
        EXPECT_STREQ(downloader.GetETag().c_str(), c.received != nullptr ? c.received : "");
    }
}

// A transport may report its error before it has finished the request, with the status still to
// come: the outcome waits for the end, so a refused post fails with its status (which the
// dispatcher does not retry) instead of as a failure without one.
TEST(WWWRestClient, AnErrorReportedBeforeTheEndWaitsForTheEndAndItsStatus)
{
    struct Case
    {
        const char* earlyError;
        const char* finalError;
        const char* headers;
        uint32_t code;
        bool failed;
    };
    const Case cases[] = {
        { "bad request", "bad request", "Connection: close\r\nStatus: HTTP/1.1 400 bad request\r\n", 400, true },
        { "404 Not Found", "404 Not Found", "", 404, true },
        // An error the transport took back (a retried connection) leaves a success.
        { "connection reset", "", "Status: HTTP/1.1 204 No Content\r\n", 204, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.earlyError);
        RestDownloader downloader;
        WWWRestClient client;
        client.SetDownloader(&downloader);
        HandPlayedWWW* request = new HandPlayedWWW();
        client.AdoptRequestForTests(request);
        request->error = c.earlyError;
        client.Poll();
        EXPECT_FALSE(downloader.IsDone()) << "no outcome before the request ends";
        EXPECT_FALSE(client.IsDone());
        request->headers = c.headers;
        request->error = c.finalError;
        request->done = true;
        EXPECT_EQ(c.code, client.GetResponseCode());
        client.Poll();
        EXPECT_TRUE(downloader.IsDone());
        EXPECT_EQ(c.failed, downloader.HasError());
        EXPECT_FALSE(client.IsDone()) << "the finished request was released";
    }
}
