// The web request object over a stand-in connection: creation and start rules, the headers
// every request sends, failures that keep their body, redirects (limit, method and body, the
// targets refused), disposal while sending, and where the completion runs.
#include "Runtime/WebRequest/OrvexWebRequest.h"

#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Core/Version.h"
#include "Runtime/Mono/Testing/ScriptHostTestSupport.h"
#include "Runtime/PlatformLayer/iOS/PlayerEngineServices.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Testing/ScopeExit.h"
#include "Runtime/Threads/BackgroundWorker.h"
#include "Runtime/WebRequest/DownloadHandler.h"
#include "Runtime/WebRequest/Testing/FakeWebConnection.h"
#include "Runtime/WebRequest/Testing/PlayerFoldersScope.h"
#include "Runtime/WebRequest/Testing/WebRequestTestSupport.h"
#include "Runtime/WebRequest/WWW.h"
#include "Runtime/WebRequest/WebRequestModule.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

using namespace webrequesttest;

namespace orvexwebrequesttest
{
std::string Path(const std::string& url)
{
    const size_t scheme = url.find("://");
    // The search starts past "://", or the scheme's own slashes would be taken for the path. Only
    // the first "://" counts, so a second URL inside the query stays part of the result.
    const size_t slash = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    return slash == std::string::npos ? "/" : url.substr(slash);
}

// /chain/<n> redirects (302) to /chain/<n-1> until /chain/0 answers "end";
// /redirect/<code>[?to=<url>] answers that code with the Location given; anything else 200 "ok".
FakeAnswer Routes(const FakeRequest& request)
{
    FakeAnswer a;
    const std::string path = Path(request.url);
    // rfind with position 0 can match only at the start, so this is a prefix test; a "/chain/"
    // later in the URL does not count.
    if (path.rfind("/chain/", 0) == 0)
    {
        // 7 is the length of "/chain/". Text without digits reads as 0 and so gets the final
        // answer.
        const int n = std::atoi(path.c_str() + 7);
        if (n > 0)
        {
            a.status = 302;
            a.headers = "Location: http://fake/chain/" + std::to_string(n - 1) + "\n";
            // The redirect has a body of its own so that a test can tell whether it leaked into
            // the download handler.
            a.chunks = { "hop" };
        }
        else
            a.chunks = { "end" };
        return a;
    }
    if (path.rfind("/redirect/", 0) == 0)
    {
        // 10 is the length of "/redirect/"; atoi stops at the '?', so "302?to=..." gives 302.
        a.status = std::atoi(path.c_str() + 10);
        // The rest of the path goes into Location as it is, undecoded, so a target may be absolute
        // or relative. Without "?to=" the answer keeps its redirect status but has no Location.
        const size_t to = path.find("?to=");
        if (to != std::string::npos)
            a.headers = "Location: " + path.substr(to + 4) + "\n";
        a.chunks = { "redirect body" };
        return a;
    }
    a.chunks = { "ok" };
    return a;
}

// What a request test runs in. The members' order matters: the connection is made before the
// module is initialised and destroyed after the module has gone, so a late step still finds it. A
// test declares its Fixture first, so that its own references to requests and handlers are dropped
// before the destructor waits.
struct Fixture
{
    FakeWebConnection connection{ &Routes };
    WebRequestModuleScope module;
    // A request still finishing when the module goes would be left alive with its completion
    // (the worker's callbacks not yet run are dropped with it): each test waits for its own.
    const size_t liveBefore = GetLiveWebRequestCount();
    // The destructor's body runs before the members are destroyed, so the module is still up while
    // this pumps. The count is compared with the one at the start, not with zero, so requests that
    // were alive before the test don't hold it up.
    ~Fixture() { EXPECT_TRUE(PumpUntil([this] { return GetLiveWebRequestCount() <= liveBefore; })) << "a request of this test outlived it"; }
};

// Returns a request that is still Created and holds one reference, which the caller must release.
// The module has to be initialised, because the result of CreateWebRequest is used straight away.
OrvexWebRequest* NewRequest(const char* url, DownloadHandler* download = nullptr)
{
    OrvexWebRequest* request = CreateWebRequest();
    request->SetUrl(url);
    if (download != nullptr)
        request->SetDownloadHandler(download);
    return request;
}

// Copies by pointer and size, so the data needs no terminator and zero bytes in it are kept.
std::string Body(DownloadHandler* handler)
{
    return std::string(reinterpret_cast<const char*>(handler->GetData()), static_cast<size_t>(handler->GetDataSize()));
}
} // namespace orvexwebrequesttest

using namespace orvexwebrequesttest;

// Two passes over the same steps: the first starts from a module that was cleaned up at the top,
// the second from the cleanup at the end of the first, so a used module has to refuse just as an
// unused one does.
TEST(OrvexWebRequest, CreatingNeedsTheInitialisedModule)
{
    // Earlier tests may have left the module initialised; the first pass needs it off.
    CleanupWebRequestModule();
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass == 0 ? "before initialisation" : "after shutdown");
        LogCapture log;
        EXPECT_EQ(nullptr, CreateWebRequest());
        EXPECT_TRUE(log.Contains("Cannot create web request without initializing the system"));
        InitializeWebRequestModule();
        Released<OrvexWebRequest> request{ CreateWebRequest() };
        EXPECT_NE(nullptr, request.get());
        EXPECT_EQ(kWebRequestCreated, request->GetState());
        EXPECT_EQ(32u, request->GetRedirectLimit());
        // The request is still held here and is released at the closing brace, after the module
        // has gone. It was not begun, so the cleanup has no transfer of it to abort.
        CleanupWebRequestModule();
    }
}

namespace orvexwebrequesttest
{
// Looks for a callback by address alone, comparing both sides as the list's generic function type.
// Any data stored with an entry plays no part in the match.
template <class List, class Function>
bool HasEntry(const List& list, Function function)
{
    for (uint32_t i = 0; i < list.GetCount(); ++i)
        if (list.GetEntry(i).function == reinterpret_cast<CallbackListBase::GenericFunction>(function))
            return true;
    return false;
}
} // namespace orvexwebrequesttest

// The module's initialise puts its entries in the engine-graphics list, the spare module list
// and (the download handlers') the log list, once however often it runs; its cleanup takes them
// off. The module's state before the test comes back after it.
TEST(OrvexWebRequest, TheModulesListEntriesComeWithItsInitialiseAndGoWithItsCleanup)
{
    const bool wasInitialized = IsWebRequestModuleInitialized();
    // Runs on every way out, a failed ASSERT included. Initialising a module that is already up
    // adds no second entry, as the test itself checks, so the state at that point needs no test
    // here.
    testsupport::ScopeExit restore([wasInitialized] {
        if (wasInitialized)
            InitializeWebRequestModule();
        else
            CleanupWebRequestModule();
    });
    CleanupWebRequestModule();
    GlobalCallbacks& lists = GetGlobalCallbacks();
    // The list is held by reference, so each count read through a case is the list's current one,
    // not the one from when the table was built.
    struct Case
    {
        const char* list;
        const CallbackListBase& entries;
        CallbackListBase::GenericFunction function;
    };
    const Case cases[] = {
        { "engine graphics (13)", lists.didInitializeEngineGraphics, reinterpret_cast<CallbackListBase::GenericFunction>(&OnWebRequestEngineGraphicsReady) },
        { "spare module list (1)", lists.spareModuleHook1, reinterpret_cast<CallbackListBase::GenericFunction>(&OnWebRequestSpareModuleEvent) },
        { "log message (49)", lists.logMessageReceived, reinterpret_cast<CallbackListBase::GenericFunction>(&OnDownloadHandlerLogMessage) },
    };
    // Other modules may have entries in the same lists, so the checks below compare with these
    // counts rather than with 0 and 1.
    std::vector<uint32_t> before;
    for (const Case& c : cases)
    {
        EXPECT_FALSE(HasEntry(c.entries, c.function)) << c.list;
        before.push_back(c.entries.GetCount());
    }
    InitializeWebRequestModule();
    // The second call must change nothing: a list that had 3 entries must now have 4, not 5.
    InitializeWebRequestModule();
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].list);
        // An ASSERT, because the next line reads the entry at that index and needs it to exist.
        ASSERT_EQ(before[i] + 1, cases[i].entries.GetCount());
        // The old count is the index of the first new entry: with 3 entries before, the module's
        // is at index 3, after those already there.
        EXPECT_EQ(cases[i].function, cases[i].entries.GetEntry(before[i]).function);
    }
    {
        Released<OrvexWebRequest> request{ CreateWebRequest() };
        EXPECT_NE(nullptr, request.get()) << "the module still runs";
    }
    // One cleanup undoes both initialise calls; they are not counted.
    CleanupWebRequestModule();
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].list);
        EXPECT_EQ(before[i], cases[i].entries.GetCount());
        EXPECT_FALSE(HasEntry(cases[i].entries, cases[i].function));
    }
}

// The answer is held before its first chunk, so the setters are tried while the transfer is under
// way. The second Begin is refused with its own code, the setters with the one for a request that
// is no longer Created.
TEST(OrvexWebRequest, StartsOnceAndRefusesChangesAfterItStarted)
{
    Fixture f;
    // Replaces the Fixture's routes, so any URL gets this answer.
    f.connection.SetAnswer([](const FakeRequest&) {
        FakeAnswer a;
        a.chunks = { "body" };
        a.holdBeforeChunk = 0;
        return a;
    });
    Released<DownloadHandlerBuffer> buffer{ new DownloadHandlerBuffer() };
    Released<OrvexWebRequest> request{ NewRequest("http://fake/held", buffer.get()) };
    EXPECT_EQ(kWebErrorOK, request->Begin());
    EXPECT_EQ(kWebErrorAlreadySent, request->Begin());
    EXPECT_EQ(kWebErrorCannotModifyRequest, request->SetUrl("http://fake/other"));
    EXPECT_EQ(kWebErrorCannotModifyRequest, request->SetMethod(kWebRequestMethodPOST));
    EXPECT_EQ(kWebErrorCannotModifyRequest, request->SetCustomMethod("PATCH"));
    EXPECT_EQ(kWebErrorCannotModifyRequest, request->SetRequestHeader("X-Late", "1"));
    EXPECT_EQ(kWebErrorCannotModifyRequest, request->SetDownloadHandler(nullptr));
    EXPECT_EQ(kWebErrorCannotModifyRequest, request->SetUploadHandler(nullptr));
    EXPECT_EQ(kWebErrorCannotModifyRequest, request->SetRedirectLimit(4));
    // The worker has to be at the hold before the test lets it go; the wait also shows that the
    // refused calls did not disturb the running transfer.
    ASSERT_TRUE(f.connection.WaitUntilHeld());
    f.connection.Release();
    ASSERT_TRUE(RunToCompletion(request.get()));
    EXPECT_EQ(kWebRequestDone, request->GetState());
    EXPECT_EQ(nullptr, request->GetError());
    EXPECT_EQ(1u, f.connection.Requests().size()); // one sequence, one attempt
    EXPECT_EQ("body", Body(buffer.get()));
}

// None of these requests is begun: the limit and the method text are judged in the setters, while
// the request is Created.
TEST(OrvexWebRequest, RedirectLimitsAndMethodsThatAreRefused)
{
    Fixture f;
    Released<OrvexWebRequest> request{ CreateWebRequest() };
    // 129 is the first value over the maximum and 128 the last one allowed. A negative number such
    // as -5 is not stored as given but becomes kUnlimited.
    EXPECT_EQ(kWebErrorRedirectLimitInvalid, request->SetRedirectLimit(129));
    EXPECT_EQ(kWebErrorOK, request->SetRedirectLimit(128));
    EXPECT_EQ(128u, request->GetRedirectLimit());
    EXPECT_EQ(kWebErrorOK, request->SetRedirectLimit(-5));
    EXPECT_EQ(RedirectHelper::kUnlimited, request->GetRedirectLimit());

    // The method text goes on the request line as it is.
    struct Case
    {
        std::string method;
        int32_t code;
    };
    // An empty text is no token; a space would split the request line, and a line break would end
    // it, leaving the rest to be read as headers.
    const Case cases[] = { { "PATCH", kWebErrorOK }, { "", kWebErrorInvalidMethod }, { "TWO WORDS", kWebErrorInvalidMethod },
                           { "GET / HTTP/1.1\r\nX-Smuggled: 1\r\n\r\nGET", kWebErrorInvalidMethod } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.method);
        Released<OrvexWebRequest> custom{ CreateWebRequest() };
        EXPECT_EQ(c.code, custom->SetCustomMethod(c.method.c_str()));
        // A refused text leaves the method at its default, GET; an accepted one also switches the
        // method to Custom, without a call to SetMethod.
        EXPECT_EQ(c.code == kWebErrorOK ? kWebRequestMethodCustom : kWebRequestMethodGET, custom->GetMethod());
    }
}

TEST(OrvexWebRequest, EveryRequestSendsTheEngineVersionAndAContentTypeForItsBody)
{
    Fixture f;
    struct Case
    {
        const char* name;
        bool upload;
        const char* handlerType;
        const char* callerType;
        std::string expected;
    };
    const Case cases[] = {
        { "no body", false, "", nullptr, "<none>" },
        { "body, no type", true, "", nullptr, "application/octet-stream" },
        { "the handler's type", true, "text/plain", nullptr, "text/plain" },
        { "the caller's type", true, "text/plain", "application/json", "application/json" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The connection is shared by the cases and keeps what it was sent, so each case counts
        // from where it began.
        const size_t before = f.connection.Requests().size();
        Released<OrvexWebRequest> request{ NewRequest("http://fake/echo") };
        // The refusal alone would not show what is sent; the check after the transfer confirms
        // that the engine's own version text went out, not "0.0.1".
        EXPECT_EQ(kWebErrorCannotOverrideSystemHeaders, request->SetRequestHeader("X-Orvex-Version", "0.0.1"));
        if (c.callerType != nullptr)
        {
            EXPECT_EQ(kWebErrorOK, request->SetRequestHeader("Content-Type", c.callerType));
        }
        if (c.upload)
        {
            // The test's reference ends with this block, before Begin, so the request has to keep
            // the handler alive by itself. 7 is the length of "payload" without its terminator.
            Released<UploadHandlerRaw> raw{ new UploadHandlerRaw("payload", 7) };
            // An empty type counts as none, which is how the second row reaches the default.
            raw->SetContentType(c.handlerType);
            request->SetUploadHandler(raw.get());
            request->SetMethod(kWebRequestMethodPOST);
        }
        request->Begin();
        ASSERT_TRUE(RunToCompletion(request.get()));
        const std::vector<FakeRequest> sent = f.connection.Requests();
        ASSERT_EQ(before + 1, sent.size());
        EXPECT_EQ(ORVEX_VERSION_TEXT, sent.back().Header("X-Orvex-Version"));
        EXPECT_EQ(c.expected, sent.back().Header("Content-Type"));
        EXPECT_EQ(c.upload ? "payload" : "", sent.back().body);
        EXPECT_EQ(c.upload ? "POST" : "GET", sent.back().method);
        EXPECT_TRUE(sent.back().wait);
    }
}

// Two kinds of failure: an answer from the server with an error status, and a connection error
// with no answer. Both end in Failed, and GetResponseCode tells them apart: the HTTP status for
// the first, the connection's negative number for the second.
TEST(OrvexWebRequest, FailuresKeepTheirStatusAndBody)
{
    Fixture f;
    struct Case
    {
        FakeAnswer answer;
        int32_t code;
        int64_t status;
        std::string body;
    };
    FakeAnswer notFound;
    notFound.status = 404;
    // Two chunks, so the handler must have joined both ("nope") even though the request fails.
    notFound.chunks = { "no", "pe" };
    FakeAnswer offline;
    offline.errorNumber = -1009;
    offline.errorText = "The Internet connection appears to be offline.";
    const Case cases[] = { { notFound, kWebErrorUnknown, 404, "nope" }, { offline, kWebErrorNoInternetConnection, -1009, "" } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.status);
        // The answer is read through a reference to the case, so the request has to finish within
        // this pass of the loop.
        f.connection.SetAnswer([&](const FakeRequest&) { return c.answer; });
        Released<DownloadHandlerBuffer> buffer{ new DownloadHandlerBuffer() };
        Released<OrvexWebRequest> request{ NewRequest("http://fake/x", buffer.get()) };
        request->Begin();
        ASSERT_TRUE(RunToCompletion(request.get()));
        EXPECT_EQ(kWebRequestFailed, request->GetState());
        EXPECT_EQ(c.code, request->GetErrorCode());
        EXPECT_STREQ(GetWebRequestErrorString(c.code), request->GetError());
        EXPECT_EQ(c.status, request->GetResponseCode());
        EXPECT_EQ(c.body, Body(buffer.get()));
        EXPECT_FALSE(buffer->IsDone()); // an abort notice, not the completion
    }
}

// The rows sit on both sides of each limit: as many hops as the limit succeed, one more fails.
// With a limit of 0 the first redirect already ends the request.
TEST(OrvexWebRequest, RedirectsAreFollowedUpToTheLimit)
{
    Fixture f;
    struct Case
    {
        int limit; // -1: the default
        int hops;
        int32_t code;
    };
    const Case cases[] = { { 2, 2, kWebErrorOK }, { 2, 3, kWebErrorTooManyRedirects }, { -1, 32, kWebErrorOK }, { -1, 33, kWebErrorTooManyRedirects },
                           { 0, 1, kWebErrorTooManyRedirects } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.limit) + " / " + std::to_string(c.hops));
        const size_t before = f.connection.Requests().size();
        Released<DownloadHandlerBuffer> buffer{ new DownloadHandlerBuffer() };
        Released<OrvexWebRequest> request{ NewRequest(("http://fake/chain/" + std::to_string(c.hops)).c_str(), buffer.get()) };
        // The -1 of the table must not be passed on: to SetRedirectLimit a negative number means
        // unlimited, not the default of 32.
        if (c.limit >= 0)
            request->SetRedirectLimit(c.limit);
        request->Begin();
        ASSERT_TRUE(RunToCompletion(request.get()));
        EXPECT_EQ(c.code, request->GetErrorCode());
        if (c.code == kWebErrorOK)
        {
            EXPECT_EQ("end", Body(buffer.get())); // no redirect body reached the handler
            // GetUrl gives the address of the last attempt, not the one first set.
            EXPECT_STREQ("http://fake/chain/0", request->GetUrl().c_str());
            EXPECT_EQ(200, request->GetResponseCode());
            // Each attempt leaves a response record: 2 hops make 3 records, two redirects and the
            // final answer.
            EXPECT_EQ(size_t(c.hops + 1), request->GetResponseCount());
        }
        else
        {
            // The redirect that goes over the limit has the body "hop", which must not reach the
            // handler either.
            EXPECT_EQ("", Body(buffer.get()));
        }
        const size_t limit = c.limit >= 0 ? size_t(c.limit) : 32u;
        // The first request plus one for each redirect followed. With limit 2 and 3 hops,
        // /chain/3, /chain/2 and /chain/1 are asked for, and the redirect from /chain/1 is the one
        // refused: min(3, 2) + 1 = 3.
        EXPECT_EQ(std::min(size_t(c.hops), limit) + 1, f.connection.Requests().size() - before);
    }
}

// The next attempt's method and body are decided separately. 302 and 303 turn the POST into a GET,
// while the other three statuses keep it; of the five, only 307 sends "form" again.
TEST(OrvexWebRequest, ARedirectDecidesTheNextMethodAndBody)
{
    Fixture f;
    struct Case
    {
        int status;
        const char* method;
        const char* body;
    };
    const Case cases[] = { { 301, "POST", "" }, { 302, "GET", "" }, { 303, "GET", "" }, { 307, "POST", "form" }, { 308, "POST", "" } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.status);
        const size_t before = f.connection.Requests().size();
        Released<DownloadHandlerBuffer> buffer{ new DownloadHandlerBuffer() };
        const std::string url = "http://fake/redirect/" + std::to_string(c.status) + "?to=http://fake/next";
        Released<OrvexWebRequest> request{ NewRequest(url.c_str(), buffer.get()) };
        Released<UploadHandlerRaw> raw{ new UploadHandlerRaw("form", 4) };
        request->SetUploadHandler(raw.get());
        request->SetMethod(kWebRequestMethodPOST);
        request->Begin();
        ASSERT_TRUE(RunToCompletion(request.get()));
        EXPECT_EQ(kWebErrorOK, request->GetErrorCode());
        const std::vector<FakeRequest> sent = f.connection.Requests();
        // Exactly two attempts: the redirect and its target. "/next" matches neither route prefix,
        // so it answers 200 and ends the sequence.
        ASSERT_EQ(before + 2, sent.size());
        // The first attempt must have carried the body; otherwise an empty body on the second
        // would prove nothing.
        EXPECT_EQ("form", sent[before].body);
        EXPECT_EQ(c.method, sent.back().method);
        EXPECT_EQ(c.body, sent.back().body);
        EXPECT_EQ("http://fake/next", sent.back().url);
    }
    // 304 and 306 are final answers, not redirects.
    for (int status : { 304, 306 })
    {
        SCOPED_TRACE(status);
        const size_t before = f.connection.Requests().size();
        Released<OrvexWebRequest> request{ NewRequest(("http://fake/redirect/" + std::to_string(status) + "?to=http://fake/next").c_str()) };
        request->Begin();
        ASSERT_TRUE(RunToCompletion(request.get()));
        EXPECT_EQ(kWebRequestDone, request->GetState());
        EXPECT_EQ(status, request->GetResponseCode());
        EXPECT_EQ(before + 1, f.connection.Requests().size());
    }
}

// Three targets that cannot be followed: none at all, a file and an ftp address. Each fails with
// the redirect's own error, even though a request may start on a file URL, and the "redirect body"
// is kept from the handler.
TEST(OrvexWebRequest, RedirectsWithoutALocationOrToAnotherSchemeEndTheRequest)
{
    Fixture f;
    for (const char* url : { "http://fake/redirect/302", "http://fake/redirect/302?to=file:///etc/passwd", "http://fake/redirect/301?to=ftp://fake/x" })
    {
        SCOPED_TRACE(url);
        const size_t before = f.connection.Requests().size();
        Released<DownloadHandlerBuffer> buffer{ new DownloadHandlerBuffer() };
        Released<OrvexWebRequest> request{ NewRequest(url, buffer.get()) };
        request->Begin();
        ASSERT_TRUE(RunToCompletion(request.get()));
        EXPECT_EQ(kWebErrorInvalidRedirect, request->GetErrorCode());
        EXPECT_EQ(kWebRequestFailed, request->GetState());
        EXPECT_EQ(before + 1, f.connection.Requests().size()); // the target was never asked for
        EXPECT_EQ("", Body(buffer.get()));
    }
}

TEST(OrvexWebRequest, AFileOutsideThePlayersFoldersIsRefusedWithoutAConnection)
{
    Fixture f;
    PlayerFoldersScope folders;
    // Both files exist, so the refusal comes from where the first one lies and not from a missing
    // file.
    const std::string outside = PlayerFoldersScope::Write(folders.Root() + "/secret.txt", "secret");
    const std::string inside = PlayerFoldersScope::Write(folders.TemporaryCache() + "/level.txt", "level");
    struct Case
    {
        std::string url;
        int32_t error;
    };
    const Case cases[] = { { "file://" + outside, kWebErrorAccessDenied }, { "file://" + inside, kWebErrorOK } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        const size_t before = f.connection.Requests().size();
        Released<DownloadHandlerBuffer> buffer{ new DownloadHandlerBuffer() };
        Released<OrvexWebRequest> request{ NewRequest(c.url.c_str(), buffer.get()) };
        request->Begin();
        ASSERT_TRUE(RunToCompletion(request.get()));
        EXPECT_EQ(c.error, request->GetErrorCode());
        // The refused file adds no request at all, so the check comes before the connection is
        // used. The allowed one goes through the connection like any URL; the fake connection
        // answers it, so the file's own text is not compared.
        EXPECT_EQ(before + (c.error == kWebErrorOK ? 1 : 0), f.connection.Requests().size());
        if (c.error != kWebErrorOK)
        {
            EXPECT_EQ("", Body(buffer.get()));
        }
    }
}

TEST(OrvexWebRequest, CredentialsDoNotFollowARedirectToAnotherServer)
{
    Fixture f;
    struct Case
    {
        const char* target;
        bool kept;
    };
    const Case cases[] = { { "http://fake/next", true }, { "/relative", true }, { "http://FAKE:80/next", true }, { "http://other/next", false },
                           { "http://fake:8080/next", false }, { "https://fake/next", false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.target);
        const size_t before = f.connection.Requests().size();
        Released<OrvexWebRequest> request{ NewRequest((std::string("http://fake/redirect/302?to=") + c.target).c_str()) };
        request->SetRequestHeader("Authorization", "Bearer secret");
        request->SetRequestHeader("Cookie", "session=1");
        request->SetRequestHeader("X-Other", "stays");
        request->Begin();
        ASSERT_TRUE(RunToCompletion(request.get()));
        const std::vector<FakeRequest> sent = f.connection.Requests();
        ASSERT_EQ(before + 2, sent.size());
        // Shows that the header was sent to the first server, so its absence later is the
        // redirect's doing.
        EXPECT_EQ("Bearer secret", sent[before].Header("Authorization"));
        EXPECT_EQ(c.kept ? "Bearer secret" : "<none>", sent.back().Header("Authorization"));
        EXPECT_EQ(c.kept ? "session=1" : "<none>", sent.back().Header("Cookie"));
        EXPECT_EQ("stays", sent.back().Header("X-Other"));
    }
}

// With no upload or download handler there is nothing to measure a share from: the operation
// reports 0 while the answer is held and jumps to 1 once the request is done.
TEST(OrvexWebRequest, ProgressWithoutHandlersIsZeroUntilDone)
{
    Fixture f;
    f.connection.SetAnswer([](const FakeRequest&) {
        FakeAnswer a;
        a.chunks = { "x" };
        a.holdBeforeChunk = 0;
        return a;
    });
    Released<OrvexWebRequest> request{ NewRequest("http://fake/p") };
    Released<OrvexWebRequestAsyncOperation> operation{ new OrvexWebRequestAsyncOperation(request.get()) };
    request->SetAsyncOperation(operation.get());
    request->Begin();
    ASSERT_TRUE(f.connection.WaitUntilHeld());
    EXPECT_FALSE(operation->IsDone());
    EXPECT_FLOAT_EQ(0.0f, operation->GetProgress());
    f.connection.Release();
    ASSERT_TRUE(RunToCompletion(request.get()));
    EXPECT_TRUE(operation->IsDone());
    EXPECT_FLOAT_EQ(1.0f, operation->GetProgress());
}

// References here: 1 from creation, 2 after Retain, 1 after the release that plays the disposal, 0
// after the last one. A plain pointer is used because the test makes these releases by hand.
TEST(OrvexWebRequest, DisposingWhileSendingAbortsIt)
{
    Fixture f;
    f.connection.SetAnswer([](const FakeRequest&) {
        FakeAnswer a;
        a.chunks = { "never", "seen" };
        // The hold is before the second chunk, so "never" has been delivered when the abort comes
        // and "seen" is still to come.
        a.holdBeforeChunk = 1;
        return a;
    });
    Released<DownloadHandlerBuffer> buffer{ new DownloadHandlerBuffer() };
    OrvexWebRequest* request = NewRequest("http://fake/abort", buffer.get());
    request->Retain(); // the test's look after the script's disposal
    request->Begin();
    ASSERT_TRUE(f.connection.WaitUntilHeld());
    // What the script's disposal does.
    request->Abort();
    request->Release();
    // Only now could the second chunk arrive; the aborted request must not pass it to the handler.
    f.connection.Release();
    ASSERT_TRUE(RunToCompletion(request));
    EXPECT_EQ(kWebErrorAborted, request->GetErrorCode());
    EXPECT_EQ(kWebRequestFailed, request->GetState());
    EXPECT_EQ("never", Body(buffer.get())); // nothing after the abort
    request->Release();
    // Pumped rather than checked at once, since a completion still on its way to the main thread
    // can keep the request alive a little longer.
    EXPECT_TRUE(PumpUntil([&] { return GetLiveWebRequestCount() <= f.liveBefore; }));
}

// No Fixture here, because the cleanup is itself what is tested and has to run while the request
// is sending.
TEST(OrvexWebRequest, TheShutdownPassAbortsWhatIsStillSending)
{
    FakeWebConnection connection([](const FakeRequest&) {
        FakeAnswer a;
        a.chunks = { "a", "b" };
        a.holdBeforeChunk = 1;
        return a;
    });
    InitializeWebRequestModule();
    OrvexWebRequest* request = NewRequest("http://fake/shutdown");
    request->Begin();
    ASSERT_TRUE(connection.WaitUntilHeld());
    // The connection is still holding its answer during this call, so the abort alone has to end
    // the transfer; if it did not, the wait for the steps could not finish.
    CleanupWebRequestModule(); // aborts, then waits for the worker's steps to end
    connection.Release();
    EXPECT_TRUE(PumpUntil([&] { return request->IsDone(); }));
    EXPECT_EQ(kWebErrorAborted, request->GetErrorCode());
    // The request outlives the module: its state and error can be read, and its last reference
    // dropped, after the cleanup.
    request->Release();
}

namespace orvexwebrequesttest
{
std::thread::id s_CompletionThread;
// Shared by the tests below; each sets it to 0 before it begins its request. The thread id is not
// reset, so it means something only once the count has gone up.
int s_Completions = 0;
// Given to the operations as the clean-up of their completion callback, so one call stands for one
// notice delivered.
void RecordCompletion(void*)
{
    s_CompletionThread = std::this_thread::get_id();
    ++s_Completions;
}
} // namespace orvexwebrequesttest

// The shutdown pass delivers the aborted requests' notices itself: a later web request step
// (a later run of the engine) finds none left to call.
TEST(OrvexWebRequest, TheShutdownPassDeliversTheAbortsNotices)
{
    FakeWebConnection connection([](const FakeRequest&) {
        FakeAnswer a;
        a.chunks = { "a", "b" };
        a.holdBeforeChunk = 1;
        return a;
    });
    ASSERT_FALSE(HasBackgroundWorker()); // the module makes its own and stops it in the pass
    InitializeWebRequestModule();
    // Copied out before the cleanup, which empties the slot; the test calls the step again
    // afterwards through this pointer.
    const PlayerLoopFunction step = GetPlayerLoopCallbacks()[kPlayerLoopWebRequestUpdate];
    ASSERT_NE(nullptr, step);
    s_Completions = 0;
    Released<OrvexWebRequest> request{ NewRequest("http://fake/shutdown") };
    Released<OrvexWebRequestAsyncOperation> operation{ new OrvexWebRequestAsyncOperation(request.get()) };
    operation->SetCompletionCallback([](Object*, void*) { return 0; }, nullptr, nullptr, &RecordCompletion);
    request->SetAsyncOperation(operation.get());
    request->Begin();
    ASSERT_TRUE(connection.WaitUntilHeld());
    CleanupWebRequestModule();
    connection.Release();
    EXPECT_EQ(kWebErrorAborted, request->GetErrorCode());
    // Read with no pumping in between: the notice must have been delivered inside
    // CleanupWebRequestModule, on the thread that called it.
    EXPECT_EQ(1, s_Completions);
    EXPECT_EQ(std::this_thread::get_id(), s_CompletionThread);
    // A notice left in the queue would be delivered here and make the count 2.
    step();
    EXPECT_EQ(1, s_Completions);
}

namespace orvexwebrequesttest
{
// A buffer whose content is completed on the main thread: the request pauses after its data
// has all arrived, with only the completion left.
class MainThreadCompletedBuffer : public DownloadHandlerBuffer
{
public:
    bool CompletesOnMainThread() const override { return true; }

protected:
    // Protected, so a handler is let go through its reference count and not by delete or as a
    // local object.
    ~MainThreadCompletedBuffer() override = default;
};
} // namespace orvexwebrequesttest

// A sequence paused for the main thread when the module goes: one paused mid-transfer (a
// redirect to follow) ends aborted; one paused with only its completion left keeps its data
// and succeeds.
TEST(OrvexWebRequest, TheShutdownPassEndsASequencePausedForTheMainThread)
{
    // A null body marks the case without a download handler: the buffer is null as well, and the
    // checks on it are skipped.
    struct Case
    {
        const char* url;
        bool completesOnMainThread;
        int32_t error;
        const char* body;
    };
    const Case cases[] = {
        { "http://fake/chain/1", false, kWebErrorAborted, nullptr },
        { "http://fake/done", true, kWebErrorOK, "ok" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        FakeWebConnection connection(&Routes);
        ASSERT_FALSE(HasBackgroundWorker()); // the module makes its own and stops it in the pass
        WebRequestModuleScope module; // cleans up however the case leaves; a second clean-up does nothing
        Released<DownloadHandlerBuffer> buffer{ c.completesOnMainThread ? new MainThreadCompletedBuffer() : nullptr };
        Released<OrvexWebRequest> request{ NewRequest(c.url, buffer.get()) };
        request->Begin();
        // Pumping would run the waiting hand-back and end the pause; the module must go while the
        // sequence is still stopped at it.
        ASSERT_TRUE(WaitWithoutPumping([] { return IsWebRequestHandBackWaiting(); }));
        CleanupWebRequestModule();
        EXPECT_FALSE(IsWebRequestWorkPending());
        EXPECT_TRUE(request->IsDone());
        EXPECT_EQ(c.error, request->GetErrorCode());
        if (c.body != nullptr)
        {
            EXPECT_TRUE(buffer->IsDone());
            EXPECT_EQ(c.body, Body(buffer.get()));
        }
        // For "/chain/1" this shows that the redirect was not followed: "/chain/0" was not asked
        // for during or after the cleanup.
        ASSERT_EQ(1u, connection.Requests().size());
        EXPECT_EQ(c.url, connection.Requests()[0].url);
    }
}

TEST(OrvexWebRequest, TheCompletionRunsOnTheMainThreadFromTheMainThreadJobsSlot)
{
    Fixture f;
    // Only the player's loop entry: the whole player install would add its class registrations
    // to the process for good, and the next test's object model would register them beside this
    // program's stand-ins under the same class IDs.
    struct LoopScope
    {
        // Both are copies of the tables as they were; the install calls below change the live
        // ones. The scope is declared after the Fixture, so the loop is put back before the
        // Fixture pumps and cleans up.
        const PlayerLoopServices services = GetPlayerLoopServices();
        const PlayerLoopCallbacks callbacks = GetPlayerLoopCallbacks();
        ~LoopScope()
        {
            GetPlayerLoopCallbacks() = callbacks;
            SetPlayerLoopServices(services);
        }
    } loopScope;
    InstallMainThreadJobsLoopService();
    RegisterCorePlayerLoopCallbacks();
    s_Completions = 0;
    Released<OrvexWebRequest> request{ NewRequest("http://fake/done") };
    Released<OrvexWebRequestAsyncOperation> operation{ new OrvexWebRequestAsyncOperation(request.get()) };
    // Without an object the callback itself is skipped; its clean-up records the thread.
    operation->SetCompletionCallback([](Object*, void*) { return 0; }, nullptr, nullptr, &RecordCompletion);
    request->SetAsyncOperation(operation.get());
    request->Begin();
    // The main thread is not run meanwhile: once the steps have ended, the notice is posted.
    ASSERT_TRUE(WaitUntilStepsEnd());
    // The request's state changes on the worker, ahead of the notice, so IsDone can be true while
    // the completion callback has not yet run.
    ASSERT_TRUE(request->IsDone());
    EXPECT_EQ(0, s_Completions); // done, but the notice waits for the main thread
    // Calls just this slot, as the player loop would, so the delivery can be credited to it and
    // not to some other pump.
    GetPlayerLoopCallbacks()[kPlayerLoopExecuteMainThreadJobs]();
    EXPECT_EQ(1, s_Completions);
    EXPECT_EQ(std::this_thread::get_id(), s_CompletionThread);
}

// The module's own player-loop step takes the finished transfers' hand-backs: the notice
// arrives through it alone, and the main-thread jobs that run after it find nothing left.
TEST(OrvexWebRequest, TheWebRequestStepHandsBackFinishedTransfers)
{
    Fixture f;
    // A copy, not a reference: the restore has to write back the old entries. It is declared
    // before the ScopeExit that captures it, so it is still there when that runs.
    const PlayerLoopCallbacks saved = GetPlayerLoopCallbacks();
    testsupport::ScopeExit restore([&saved] { GetPlayerLoopCallbacks() = saved; });
    const PlayerLoopFunction step = GetPlayerLoopCallbacks()[kPlayerLoopWebRequestUpdate];
    ASSERT_NE(nullptr, step);
    s_Completions = 0;
    Released<OrvexWebRequest> request{ NewRequest("http://fake/done") };
    Released<OrvexWebRequestAsyncOperation> operation{ new OrvexWebRequestAsyncOperation(request.get()) };
    operation->SetCompletionCallback([](Object*, void*) { return 0; }, nullptr, nullptr, &RecordCompletion);
    request->SetAsyncOperation(operation.get());
    request->Begin();
    ASSERT_TRUE(WaitUntilStepsEnd());
    EXPECT_EQ(0, s_Completions);
    step();
    ASSERT_EQ(1, s_Completions);
    EXPECT_TRUE(request->IsDone());
    EXPECT_EQ(std::this_thread::get_id(), s_CompletionThread);
    // The worker's own queue is run as well: had the step left the notice there, or delivered a
    // copy, the count would become 2.
    GetBackgroundWorker().RunMainThreadCallbacks();
    EXPECT_EQ(1, s_Completions);
}

// The module tells a test whether anything it began is still under way: a request's steps
// while its answer is held, then its notice until the main thread has delivered it, and a
// legacy WWW's transfer until it has ended.
TEST(OrvexWebRequest, TheModuleSaysWhatIsUnderWayUntilTheNoticeIsDelivered)
{
    Fixture f;
    f.connection.SetAnswer([](const FakeRequest&) {
        FakeAnswer a;
        a.chunks = { "body" };
        a.holdBeforeChunk = 0;
        return a;
    });
    // The later checks mean something only if no work of an earlier test is still pending.
    ASSERT_FALSE(IsWebRequestWorkPending());
    s_Completions = 0;
    Released<OrvexWebRequest> request{ NewRequest("http://fake/held") };
    EXPECT_FALSE(IsWebRequestWorkPending()) << "a request not begun is not under way";
    Released<OrvexWebRequestAsyncOperation> operation{ new OrvexWebRequestAsyncOperation(request.get()) };
    operation->SetCompletionCallback([](Object*, void*) { return 0; }, nullptr, nullptr, &RecordCompletion);
    request->SetAsyncOperation(operation.get());
    request->Begin();
    ASSERT_TRUE(f.connection.WaitUntilHeld());
    EXPECT_TRUE(AreWebRequestStepsRunning());
    EXPECT_TRUE(IsWebRequestWorkPending());
    f.connection.Release();
    ASSERT_TRUE(WaitUntilStepsEnd());
    EXPECT_TRUE(request->IsDone());
    // The two questions part here: the steps have ended, yet the work is pending until the notice
    // has been delivered.
    EXPECT_TRUE(IsWebRequestWorkPending()) << "the notice still waits for the main thread";
    EXPECT_EQ(0, s_Completions);
    ASSERT_TRUE(PumpUntilSettled());
    EXPECT_EQ(1, s_Completions);
    EXPECT_FALSE(IsWebRequestWorkPending());

    // The hold has been used up by the first transfer and must be set again for the second.
    f.connection.Rearm();
    WWW* www = CreateWWW("http://fake/held", nullptr, -1, WWWHeaders());
    // The WWW is a plain pointer, so its release is tied to the scope and happens even when an
    // ASSERT leaves the test early.
    testsupport::ScopeExit release([www] { www->Release(); });
    ASSERT_TRUE(f.connection.WaitUntilHeld());
    EXPECT_TRUE(IsWebRequestWorkPending()) << "a WWW whose answer is held";
    EXPECT_FALSE(www->IsDone());
    f.connection.Release();
    ASSERT_TRUE(PumpUntilSettled());
    EXPECT_TRUE(www->IsDone()) << "settled means the transfer ended";
    EXPECT_EQ("body", std::string(reinterpret_cast<const char*>(www->GetData()), www->GetSize()));
}

// The module's initialise stores its step in slot 11; its clean-up empties the slot again.
TEST(OrvexWebRequest, TheModuleStoresItsStepAndItsCleanupEmptiesIt)
{
    const bool wasInitialized = IsWebRequestModuleInitialized();
    const PlayerLoopFunction saved = GetPlayerLoopCallbacks()[kPlayerLoopWebRequestUpdate];
    // The module's state is put back first and the slot last, because both the initialise and the
    // cleanup write the slot themselves and would overwrite the saved step.
    testsupport::ScopeExit restore([&] {
        if (wasInitialized && !IsWebRequestModuleInitialized())
            InitializeWebRequestModule();
        else if (!wasInitialized && IsWebRequestModuleInitialized())
            CleanupWebRequestModule();
        GetPlayerLoopCallbacks()[kPlayerLoopWebRequestUpdate] = saved;
    });
    InitializeWebRequestModule();
    EXPECT_NE(nullptr, GetPlayerLoopCallbacks()[kPlayerLoopWebRequestUpdate]);
    CleanupWebRequestModule();
    EXPECT_EQ(nullptr, GetPlayerLoopCallbacks()[kPlayerLoopWebRequestUpdate]);
}

// With the script host running, the redirect is resolved by the script helper rather than by the
// connection. No request is made, so neither the module nor a connection is set up.
TEST(OrvexWebRequest, TheScriptHelperResolvesRedirectsAndItsFailureEmptiesTheURL)
{
    scripthosttest::ScriptHostScope host;
    RegisterWebRequestScriptClasses();
    struct Case
    {
        const char* base;
        const char* location;
        const char* expected;
    };
    // In the first row the base's query is dropped, "../" climbs from /b/ to the root, and "/d"
    // remains. An absolute location replaces the base, "?z" keeps the path and changes only the
    // query, and "//c/d" keeps only the scheme, so port 8443 goes too.
    const Case cases[] = { { "http://a/b/c?q", "../d", "http://a/d" }, { "http://a/b", "https://x/y", "https://x/y" }, { "http://a/b/c", "?z", "http://a/b/c?z" },
                           { "https://a:8443/b", "//c/d", "https://c/d" } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.location);
        EXPECT_STREQ(c.expected, ResolveWebRequestRedirect(c.base, c.location).c_str());
    }
    ScriptMethod* method = FindScriptingMethod(kEngineAssemblyName, "OrvexEngineInternal", "WebRequestUtils", "RedirectTo");
    ASSERT_NE(nullptr, method);
    const ScriptInvoker saved = method->invoker;
    // Makes the helper fail whatever it is given, so the base and location below can be ordinary
    // ones; the lambda raises and has nothing to return.
    method->invoker = [](void*, void**) -> ScriptRef<ScriptObject> { RaiseArgumentException("no such place"); };
    {
        LogCapture log;
        EXPECT_STREQ("", ResolveWebRequestRedirect("http://a/b", "/c").c_str());
        EXPECT_TRUE(log.Contains("OrvexWebRequest redirect failed: "));
    }
    // The method record is shared with whatever calls the helper later. Only EXPECT checks stand
    // between the change and this line, and they do not leave the test, so it is reached even when
    // one fails.
    method->invoker = saved;
}
