// The REST client's reading of a finished request: status lines, the legacy request's
// "Status" header in "\r\n" lines, error texts, upper-cased header names, and the ETag check.
#include "Runtime/CloudServices/RestClient.h"

#include <gtest/gtest.h>

using namespace OrvexEngine::CloudWebService;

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
