// The transport over a connection table driven by hand: what Send hands the connection, the
// callbacks' effects (status, headers, body, time-out, redirect bodies), aborts, and the
// platform error numbers' codes.
#include "Runtime/WebRequest/TransportiPhone.h"

#include "Runtime/WebRequest/DownloadHandler.h"
#include "Runtime/WebRequest/HeaderHelper.h"
#include "Runtime/WebRequest/Testing/WebRequestTestSupport.h"
#include "Runtime/WebRequest/UploadHandler.h"
#include "Runtime/WebRequest/WebRequestError.h"
#include "Runtime/WebRequest/WebRequestResponse.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace transportiphonetest
{
// One connection at a time, whose callbacks the test calls itself.
struct Manual
{
    int created = 0, started = 0, cancelled = 0, destroyed = 0;
    // The tests pass this pointer back to the TransportOn callbacks, playing the platform's part.
    // The cancel function casts it to TransportiPhone and reads it, so the transport must still be
    // alive then.
    void* transport = nullptr;
    std::string method, url, body;
    foundation::HeaderFields headers;
    uint32_t length = 0;
    bool wait = false;
    uint64_t timeoutSeconds = 0;
    // What isDone answers. Only the cancel function or the test itself sets it, and a new create
    // does not reset it.
    bool done = false;
    // What the transport reported when its connection was cancelled (the moment a waiting
    // Send wakes).
    int32_t codeAtCancel = -1;
    int64_t statusAtCancel = 0;
};
// The table's lambdas capture nothing, so they reach the current record through this pointer. It
// is null outside the life of a ManualConnection, and a second one inside the first would leave it
// null when it ends.
Manual* s_Manual = nullptr;

// Installs the hand-driven table for a scope. Declare it before the transport: locals go in
// reverse order, so the transport can still end its connection while the record exists.
struct ManualConnection
{
    Manual state;
    // Initialised before the constructor's body runs, so it holds the table that was installed
    // before this one.
    WebConnectionFunctions saved = GetWebConnectionFunctions();
    ManualConnection()
    {
        s_Manual = &state;
        WebConnectionFunctions table;
        table.create = [](void* transport, const char* method, const foundation::HeaderFields& headers, const char* url) -> void* {
            ++s_Manual->created;
            s_Manual->transport = transport;
            s_Manual->method = method;
            s_Manual->url = url;
            s_Manual->headers = headers;
            // Only a token: the other functions ignore the handle they are given and go to
            // s_Manual.
            return s_Manual;
        };
        table.start = [](void*, const void* body, uint32_t length, bool wait, uint64_t timeoutSeconds) {
            ++s_Manual->started;
            // The bytes are copied, so a test can compare them after Send has returned. A null
            // body becomes an empty string, since a std::string may not be built from a null
            // pointer.
            s_Manual->body = body ? std::string(static_cast<const char*>(body), length) : std::string();
            s_Manual->length = length;
            s_Manual->wait = wait;
            s_Manual->timeoutSeconds = timeoutSeconds;
        };
        table.isDone = [](void*) { return s_Manual->done; };
        // Returns at once, because a connection driven by hand would never finish while the test's
        // own thread waited for it.
        table.wait = [](void*) {};
        table.cancel = [](void*) {
            ++s_Manual->cancelled;
            s_Manual->done = true;
            const TransportiPhone* transport = static_cast<const TransportiPhone*>(s_Manual->transport);
            // Read inside the cancel rather than after it, which proves the order: the transport
            // has to store its result before it cancels, or a thread woken by the cancel would see
            // the old one.
            s_Manual->codeAtCancel = transport->GetResultCode();
            s_Manual->statusAtCancel = transport->GetResponseStatus();
        };
        table.destroy = [](void*) { ++s_Manual->destroyed; };
        SetWebConnectionFunctions(table);
    }
    ~ManualConnection()
    {
        SetWebConnectionFunctions(saved);
        s_Manual = nullptr;
    }
};

// An upload handler whose reads fail.
struct BrokenUpload : UploadHandler
{
    void Rewind() override {}
    uint64_t Read(void*, uint64_t, uint64_t) override { return kReadError; }
    // Not zero, so this handler claims to have a body and the failure comes from Read alone,
    // unlike the empty upload that is sent as length 0.
    uint64_t GetRemaining() const override { return 5; }
    const uint8_t* GetData() const override { return nullptr; }
    uint64_t GetPosition() const override { return 0; }
    float GetProgress() const override { return 0.0f; }
};
} // namespace transportiphonetest

using namespace transportiphonetest;

TEST(TransportiPhone, PlatformErrorNumbersMapToTheirCodes)
{
    struct Case
    {
        int32_t number;
        int32_t code;
    };
    // Several numbers share a code, such as -1001 and -72007 with 14. The last ones check that
    // neighbours of listed numbers are not caught with them: 300 gives 20 and 303 gives 32, but
    // 301 and 304 give 2.
    const Case cases[] = {
        { -999, 17 }, { -1001, 14 }, { -1003, 7 }, { -1004, 8 }, { -1007, 18 }, { -1009, 38 }, { -1010, 30 }, { -1015, 26 }, { -1016, 26 },
        { -1102, 12 }, { -1200, 16 }, { -1201, 23 }, { -1202, 23 }, { -1206, 23 }, { -1207, 2 }, { -3003, 11 }, { -72007, 14 }, { 122, 27 },
        { 300, 20 }, { 303, 32 }, { 305, 5 }, { 306, 6 }, { -1000, 2 }, { -1002, 2 }, { -1012, 2 }, { 301, 2 }, { 304, 2 }, { 404, 2 }, { 500, 2 },
    };
    for (const Case& c : cases)
    {
        // Names the number in a failure message, since one EXPECT serves the whole table.
        SCOPED_TRACE(c.number);
        EXPECT_EQ(c.code, MapConnectionError(c.number));
    }
}

TEST(TransportiPhone, SendHandsTheConnectionTheAttempt)
{
    ManualConnection connection;
    TransportiPhone transport;
    HeaderHelper headers;
    headers.SetHeaderUnchecked("X-One", "1", true);
    // Made with new because the handler's destructor is protected: its life ends through the
    // reference count, which starts at 1.
    webrequesttest::Released<UploadHandlerRaw> upload{ new UploadHandlerRaw("abcdef", 6) };
    ResponseHelper response;
    EXPECT_EQ(0, transport.Send("http://fake/a", 2500, 4, "PATCH", &headers, upload.get(), nullptr, &response, true));
    EXPECT_EQ("PATCH", s_Manual->method);
    EXPECT_EQ("http://fake/a", s_Manual->url);
    // Set as X-One and found as x-one: the lookup ignores letter case.
    EXPECT_EQ("1", *s_Manual->headers.Find("x-one"));
    EXPECT_EQ("abcdef", s_Manual->body);
    EXPECT_TRUE(s_Manual->wait);
    // 2500 ms becomes 2, the fraction being dropped.
    EXPECT_EQ(2u, s_Manual->timeoutSeconds); // whole seconds

    // No time-out: all ones; an empty upload sends no body at all.
    TransportiPhone second;
    // With no data this handler's Read would answer kReadError, yet Send must return 0: an empty
    // body is not a broken one.
    webrequesttest::Released<UploadHandlerRaw> empty{ new UploadHandlerRaw(nullptr, 0) };
    EXPECT_EQ(0, second.Send("http://fake/b", TransportiPhone::kNoTimeout, 1, "", nullptr, empty.get(), nullptr, &response, false));
    EXPECT_EQ("POST", s_Manual->method);
    EXPECT_EQ(0u, s_Manual->length);
    // The marker goes through as it is and is not turned into seconds like 2500 above.
    EXPECT_EQ(TransportiPhone::kNoTimeout, s_Manual->timeoutSeconds);
    EXPECT_EQ(0u, s_Manual->headers.Fields().size());

    struct Method
    {
        int32_t value;
        const char* text;
    };
    // With an empty method text the number picks the method. The value 1 was checked above as
    // POST, and 9 stands for a number outside the known ones.
    for (const Method& m : { Method{ 0, "GET" }, Method{ 2, "PUT" }, Method{ 3, "HEAD" }, Method{ 9, "unknown" } })
    {
        TransportiPhone t;
        t.Send("http://fake/m", 0, m.value, "", nullptr, nullptr, nullptr, &response, true);
        EXPECT_EQ(m.text, s_Manual->method);
    }
}

TEST(TransportiPhone, AbortedBrokenOrMissingConnectionsEndAtOnce)
{
    ResponseHelper response;
    {
        ManualConnection connection;
        TransportiPhone aborted;
        // Aborting before any Send is remembered, so the Send below returns before it asks for a
        // connection.
        aborted.Abort();
        EXPECT_EQ(kWebErrorAborted, aborted.Send("http://fake/x", 0, 0, "", nullptr, nullptr, nullptr, &response, true));
        EXPECT_EQ(0, s_Manual->created); // no connection made

        TransportiPhone broken;
        webrequesttest::Released<BrokenUpload> upload{ new BrokenUpload() };
        EXPECT_EQ(kWebErrorAborted, broken.Send("http://fake/x", 0, 1, "", nullptr, upload.get(), nullptr, &response, true));
        EXPECT_EQ(0, s_Manual->started); // never started
        EXPECT_EQ(kWebErrorAborted, broken.GetResultCode());
        EXPECT_TRUE(broken.IsDone()); // nobody waits for it for ever
    }
    // Without the shell's connection the attempt cannot be made: a failure, not a hang.
    const WebConnectionFunctions saved = GetWebConnectionFunctions();
    // The block above has closed, so ManualConnection has already put the earlier table back; that
    // is the one kept in saved.
    SetWebConnectionFunctions(WebConnectionFunctions());
    TransportiPhone none;
    EXPECT_EQ(kWebErrorSDKError, none.Send("http://fake/x", 0, 0, "", nullptr, nullptr, nullptr, &response, false));
    EXPECT_TRUE(none.IsAborted());
    EXPECT_STREQ("Backend Initialization Error", none.GetErrorText().c_str());
    // The checks above are EXPECT, which go on after a failure, so the table is put back for later
    // tests in either case.
    SetWebConnectionFunctions(saved);
}

TEST(TransportiPhone, CallbacksFillTheResponseAndTheHandler)
{
    ManualConnection connection;
    TransportiPhone transport;
    ResponseHelper response;
    webrequesttest::Released<DownloadHandlerBuffer> buffer{ new DownloadHandlerBuffer() };
    transport.Send("http://fake/r", 0, 0, "", nullptr, nullptr, buffer.get(), &response, false);
    // Stays valid for both attempts below, as they use the same transport.
    void* t = s_Manual->transport;

    // A redirect's body is not the caller's.
    TransportOnResponse(t, 302, 0, "Status: HTTP/1.1 302 found\nLocation: http://fake/next\n");
    TransportOnData(t, reinterpret_cast<const unsigned char*>("moved"), 5, 0);
    EXPECT_EQ(0u, buffer->GetDataSize());
    EXPECT_STREQ("http://fake/next", response.headers.FindHeader("location")->c_str());
    EXPECT_TRUE(buffer->HasResponseReceived());

    ResponseHelper second;
    // A transport that was neither aborted nor timed out can send again. The handler is used again
    // too, while the response is a fresh one.
    transport.Send("http://fake/next", 0, 0, "", nullptr, nullptr, buffer.get(), &second, false);
    EXPECT_EQ(1, s_Manual->destroyed); // the earlier attempt's connection
    // An error reported for an HTTP status does not cut the attempt short: the response and the 4
    // bytes of body that follow still arrive.
    TransportOnError(t, 404, "not found");
    TransportOnResponse(t, 404, 4, "Status: HTTP/1.1 404 not found\n");
    TransportOnData(t, reinterpret_cast<const unsigned char*>("nope"), 4, 4);
    EXPECT_EQ(404, transport.GetResponseStatus());
    EXPECT_EQ(kWebErrorUnknown, transport.GetResultCode());
    EXPECT_STREQ("not found", transport.GetErrorText().c_str());
    EXPECT_EQ(4u, buffer->GetDataSize());
    EXPECT_FLOAT_EQ(1.0f, buffer->GetProgress());
    TransportOnFinished(t);
    // Send was given 0 here, which is not kNoTimeout, so the end of the connection leaves the
    // handler open.
    EXPECT_FALSE(buffer->IsDone()); // only requests without a time-out are completed by the transport
    TransportOnData(t, reinterpret_cast<const unsigned char*>("late"), 4, 4); // after the end: nowhere
    EXPECT_EQ(4u, buffer->GetDataSize());
}

TEST(TransportiPhone, DataAfterTheTimeOutIsDroppedAndEndsTheAttempt)
{
    ManualConnection connection;
    TransportiPhone transport;
    ResponseHelper response;
    webrequesttest::Released<DownloadHandlerBuffer> buffer{ new DownloadHandlerBuffer() };
    transport.Send("http://fake/slow", 1, 0, "", nullptr, nullptr, buffer.get(), &response, false); // 1 ms
    TransportOnResponse(s_Manual->transport, 200, 4, "Status: HTTP/1.1 200 no error\n");
    // The manual connection keeps no time of its own, so the transport has to notice the passed
    // limit. Ten times the limit makes sure it has passed when the data comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    TransportOnData(s_Manual->transport, reinterpret_cast<const unsigned char*>("late"), 4, 4);
    EXPECT_EQ(0u, buffer->GetDataSize());
    EXPECT_EQ(kWebErrorTimeout, transport.GetResultCode());
    // Replaces the 200 that had already arrived.
    EXPECT_EQ(-1001, transport.GetResponseStatus());
    EXPECT_STREQ("The connection timed out.", transport.GetErrorText().c_str());
    EXPECT_EQ(1, s_Manual->cancelled);
    // A Send waiting for the connection wakes at the cancel: the time-out is already there.
    EXPECT_EQ(kWebErrorTimeout, s_Manual->codeAtCancel);
    EXPECT_EQ(-1001, s_Manual->statusAtCancel);
    EXPECT_TRUE(transport.IsAborted());
    // A time-out leaves the transport aborted for good, so it refuses another Send, unlike the one
    // that ended with a 404.
    EXPECT_EQ(kWebErrorAborted, transport.Send("http://fake/again", 0, 0, "", nullptr, nullptr, nullptr, &response, false));
}

TEST(TransportiPhone, TheLegacyRequestsTransportCompletesTheHandlerAtTheEnd)
{
    ManualConnection connection;
    TransportiPhone transport;
    ResponseHelper response;
    webrequesttest::Released<DownloadHandlerBuffer> buffer{ new DownloadHandlerBuffer() };
    transport.Send("http://fake/w", TransportiPhone::kNoTimeout, 0, "", nullptr, nullptr, buffer.get(), &response, false);
    TransportOnData(s_Manual->transport, reinterpret_cast<const unsigned char*>("ab"), 2, 0);
    EXPECT_FALSE(buffer->IsDone());
    TransportOnFinished(s_Manual->transport);
    EXPECT_TRUE(buffer->IsDone());
    // The connection has already reported its end, but Abort still cancels it and the aborted code
    // becomes the result.
    transport.Abort();
    EXPECT_EQ(1, s_Manual->cancelled);
    EXPECT_EQ(kWebErrorAborted, s_Manual->codeAtCancel); // what a woken Send reads
    EXPECT_EQ(kWebErrorAborted, transport.GetResultCode());
}

TEST(TransportiPhone, AConnectionIsEndedByTheFunctionsThatMadeItWhateverIsInstalledSince)
{
    ResponseHelper response;
    // Points into the ManualConnection below, so it may be used only inside that block.
    Manual* made = nullptr;
    {
        ManualConnection connection;
        made = s_Manual;
        // On the heap so that the test can destroy the transport early and count the calls its
        // destructor makes.
        auto transport = std::make_unique<TransportiPhone>();
        EXPECT_EQ(0, transport->Send("http://fake/a", 0, 0, "", nullptr, nullptr, nullptr, &response, false));
        ASSERT_EQ(1, made->created);

        // Another table comes in while the attempt runs (a test's stand-in, the shell's own):
        // the handle is still the first table's, and only its functions may end it.
        static int s_OtherCancels = 0, s_OtherDestroys = 0;
        WebConnectionFunctions other;
        // Constantly false, so the true answer below can only have come from the first table.
        other.isDone = [](void*) { return false; };
        other.cancel = [](void*) { ++s_OtherCancels; };
        other.destroy = [](void*) { ++s_OtherDestroys; };
        SetWebConnectionFunctions(other);
        EXPECT_FALSE(transport->IsDone());
        made->done = true;
        EXPECT_TRUE(transport->IsDone());
        transport->Abort();
        transport.reset();
        // Still 1 after the destructor has run: it does not cancel again what Abort has cancelled.
        EXPECT_EQ(1, made->cancelled);
        EXPECT_EQ(1, made->destroyed);
        EXPECT_EQ(0, s_OtherCancels);
        EXPECT_EQ(0, s_OtherDestroys);
    }
}
