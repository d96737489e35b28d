// The legacy request over a stand-in connection: what it sends, what it reports while and after
// it downloads, archive bodies streamed into a bundle as they arrive, release without waiting,
// and coroutines that wait for it.
#include "Runtime/WebRequest/WWW.h"

#include "Runtime/AssetBundles/AssetBundleUnload.h"
#include "Runtime/AssetBundles/Testing/BundleTestSupport.h"
#include "Runtime/Core/EngineCallbacks.h"
#include "Runtime/Core/Version.h"
#include "Runtime/Mono/ScriptHostModules.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Mono/Testing/ScriptHostTestSupport.h"
#include "Runtime/PlatformLayer/iOS/StreamedBundleDownload.h"
#include "Runtime/Testing/ScopeExit.h"
#include "Runtime/WebRequest/Testing/FakeWebConnection.h"
#include "Runtime/WebRequest/OrvexWebRequest.h"
#include "Runtime/WebRequest/Testing/WebRequestTestSupport.h"
#include "Runtime/WebRequest/WebRequestModule.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>

using namespace webrequesttest;

namespace wwwtest
{
// Copies exactly GetSize() bytes, so zero bytes in a body don't cut it short. Pointer and size
// come from two calls, so it is called while the connection is held or once the request is done,
// when no chunk can arrive between them.
std::string Data(WWW* www)
{
    return std::string(reinterpret_cast<const char*>(www->GetData()), www->GetSize());
}

// Enough for plain bodies only: an archive body also needs UpdateStreamedBundleDownloads run
// inside the pump, so the archive tests pump for themselves.
bool WaitDone(WWW* www)
{
    return PumpUntil([&] { return www->IsDone(); });
}

// hold is the index of the chunk the connection stops in front of, -1 for no stop: Body({ "first",
// "second" }, 1) delivers "first" and waits for Release before "second".
FakeAnswer Body(std::vector<std::string> chunks, int hold = -1)
{
    FakeAnswer a;
    a.chunks = std::move(chunks);
    a.holdBeforeChunk = hold;
    return a;
}
} // namespace wwwtest

using namespace wwwtest;

// The caller sets its own version "1.0" in every case, so the two URLs without the lower-case
// prefix show that value passed through untouched, and the other two show it replaced.
TEST(WWW, SendsTheEngineVersionOnHttpURLsAndOneSpellingOfEachName)
{
    FakeWebConnection connection([](const FakeRequest&) { return Body({ "ok" }); });
    struct Case
    {
        const char* url;
        bool versioned;
    };
    const Case cases[] = { { "https://fake/a", true }, { "http://fake/a", true }, { "HTTP://fake/a", false }, { "ftp://fake/a", false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        WWWHeaders headers;
        headers[core::string("X-Orvex-Version")] = core::string("1.0");
        // The map compares bytes, so the two spellings are two keys and both reach CreateWWW;
        // merging them is the request's work.
        headers[core::string("content-type")] = core::string("lower");
        headers[core::string("Content-Type")] = core::string("Spelled");
        WWW* www = CreateWWW(c.url, nullptr, -1, headers);
        ASSERT_TRUE(WaitDone(www));
        // The four rounds share one connection, so the last request recorded is this round's.
        const FakeRequest sent = connection.Requests().back();
        EXPECT_EQ(c.versioned ? std::string(ORVEX_VERSION_TEXT) : std::string("1.0"), sent.Header("X-Orvex-Version"));
        // "Content-Type" sorts before "content-type" by bytes: it is the one kept.
        EXPECT_EQ("Spelled", sent.Header("Content-Type"));
        // Header() gives one value for a name, so a second spelling sent beside it would go
        // unnoticed; counting the fields under both spellings shows it.
        size_t typeHeaders = 0;
        for (const auto& field : sent.headers.Fields())
            typeHeaders += field.first == "Content-Type" || field.first == "content-type";
        EXPECT_EQ(1u, typeHeaders);
        EXPECT_FALSE(sent.wait);
        EXPECT_EQ(TransportiPhone::kNoTimeout, sent.timeoutSeconds);
        DestroyWWW(www, false);
    }
}

// A length of 0 gives a GET just as -1 does, even with a non-null pointer; of the three cases only
// the one with 3 bytes is sent as a POST.
TEST(WWW, PostDataDecidesTheMethodAndTheUploadProgressEndsWithTheFirstByte)
{
    FakeWebConnection connection;
    struct Case
    {
        const char* data;
        int32_t length;
        const char* method;
    };
    const Case cases[] = { { nullptr, -1, "GET" }, { "", 0, "GET" }, { "a=1", 3, "POST" } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.method + std::to_string(c.length));
        // Holding before chunk 0 stops the answer ahead of its first body byte, the only moment at
        // which the upload can still be seen as unfinished.
        connection.SetAnswer([](const FakeRequest&) { return Body({ "reply" }, 0); });
        WWW* www = CreateWWW("http://fake/form", c.data, c.length, WWWHeaders());
        ASSERT_TRUE(connection.WaitUntilHeld());
        EXPECT_FLOAT_EQ(0.0f, www->GetUploadProgress()); // nothing was reported sent
        EXPECT_FALSE(www->IsDone());
        EXPECT_EQ("", Data(www));
        connection.Release();
        ASSERT_TRUE(WaitDone(www));
        // The two GETs had nothing to upload and must read 1 as well: the first byte received ends
        // the upload, not a count of bytes sent.
        EXPECT_FLOAT_EQ(1.0f, www->GetUploadProgress());
        EXPECT_EQ(c.method, connection.Requests().back().method);
        // The first case has a null data pointer, which must not be compared as a string; without
        // a body the expected text is the empty one.
        EXPECT_EQ(c.length > 0 ? c.data : "", connection.Requests().back().body);
        EXPECT_EQ("reply", Data(www));
        EXPECT_TRUE(www->IsDownloadComplete());
        EXPECT_EQ(0.0, www->GetTimeRemaining());
        EXPECT_EQ(WWW::kTypePlain, www->GetType());
        DestroyWWW(www, true);
        // Release opened the hold and the connection serves the next round too, so it is armed
        // again for that round's WaitUntilHeld.
        connection.Rearm();
    }
}

// Before the first byte (an empty chunk came first) the rate is nothing: the time remaining is
// endless, not none; once all came it is none.
TEST(WWW, TheTimeRemainingIsEndlessUntilTheFirstByteComes)
{
    // Held before any data arrives, and held after an empty first chunk.
    struct Case
    {
        const char* name;
        std::vector<std::string> chunks;
        int hold;
    };
    // Hold 0 stops before any chunk was handed over. Hold 1 lets the empty chunk through first, so
    // the data callback has already run with nothing in it and must leave the estimate as it was.
    const Case cases[] = {
        { "before any data", { "abc" }, 0 },
        { "after an empty chunk", { "", "abc" }, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The answer refers to c; the connection holding it is local to the round, so it never
        // outlives the case.
        FakeWebConnection connection([&c](const FakeRequest&) { return Body(c.chunks, c.hold); });
        WWW* www = CreateWWW("http://fake/slow", nullptr, -1, WWWHeaders());
        ASSERT_TRUE(connection.WaitUntilHeld());
        EXPECT_EQ(std::numeric_limits<double>::infinity(), www->GetTimeRemaining());
        connection.Release();
        ASSERT_TRUE(WaitDone(www));
        EXPECT_EQ("abc", Data(www));
        EXPECT_EQ(0.0, www->GetTimeRemaining());
        DestroyWWW(www, true);
    }
}

// With two chunks of five bytes and a hold before the second, 5 of 10 announced bytes read 0.5;
// without a length the same 5 bytes are measured against themselves and read 1.
TEST(WWW, ProgressFollowsTheAnnouncedLengthElseTheDataHeld)
{
    FakeWebConnection connection;
    struct Case
    {
        bool announced;
        float whileHeld;
    };
    // Without a length the buffer holds just what came: full at every step, as the buffer
    // handler reports it.
    for (const Case& c : { Case{ true, 0.5f }, Case{ false, 1.0f } })
    {
        SCOPED_TRACE(c.announced ? "announced" : "no length");
        connection.SetAnswer([&](const FakeRequest&) {
            FakeAnswer a = Body({ "abcde", "fghij" }, 1);
            a.announceLength = c.announced;
            return a;
        });
        WWW* www = CreateWWW("http://fake/p", nullptr, -1, WWWHeaders());
        ASSERT_TRUE(connection.WaitUntilHeld());
        EXPECT_FLOAT_EQ(c.whileHeld, www->GetProgress());
        connection.Release();
        ASSERT_TRUE(WaitDone(www));
        EXPECT_FLOAT_EQ(1.0f, www->GetProgress());
        DestroyWWW(www, false);
        connection.Rearm();
    }
}

TEST(WWW, ANewRequestsSettings)
{
    FakeWebConnection connection([](const FakeRequest&) { return Body({ "x" }); });
    WWW* www = CreateWWW("http://fake/s", nullptr, -1, WWWHeaders());
    EXPECT_EQ(2, www->GetPriority());
    EXPECT_EQ(nullptr, www->GetUserData());
    EXPECT_FALSE(www->GetArchiveResultFlag()); // no archive, no cache asked for
    // The request only stores this pointer and gives it back, so the address of any local object
    // will do.
    www->SetUserData(&connection);
    EXPECT_EQ(&connection, www->GetUserData());
    www->SetPriority(0);
    EXPECT_EQ(0, www->GetPriority());
    ASSERT_TRUE(WaitDone(www));
    // Set after the request is done, so the text read back is this one and not something the end
    // of the connection wrote.
    www->SetError("set by hand");
    EXPECT_STREQ("set by hand", www->GetError().c_str());
    DestroyWWW(www, false);
}

// A 404 answer is a failure with a body: the error text is set, and the bytes received stay
// readable beside it.
TEST(WWW, AFailureKeepsItsTextAndTheBodySoFar)
{
    FakeWebConnection connection([](const FakeRequest&) {
        FakeAnswer a;
        a.status = 404;
        a.chunks = { "missing" };
        a.headers = "X-Why: gone\n";
        return a;
    });
    WWW* www = CreateWWW("http://fake/none", nullptr, -1, WWWHeaders());
    ASSERT_TRUE(WaitDone(www));
    EXPECT_STREQ("status", www->GetError().c_str()); // the shell's status text
    EXPECT_EQ("missing", Data(www));
    // GetResponseHeaders returns its string by value, so the pointer from c_str() lasts only to
    // the end of this statement; the copy keeps the text for the two searches.
    const std::string headers = www->GetResponseHeaders().c_str();
    // The answer gave this line with a bare "\n" and it comes back with "\r\n": the header text is
    // rebuilt with one line ending, and the status line is added under the name "Status".
    EXPECT_NE(std::string::npos, headers.find("X-Why: gone\r\n"));
    EXPECT_NE(std::string::npos, headers.find("Status: HTTP/1.1 404 status\r\n"));
    EXPECT_STREQ("http://fake/none", www->GetUrl().c_str());
    DestroyWWW(www, false);
}

TEST(WWW, ReleasedWhileDownloadingTheReleaseReturnsAndTheRequestGoesAfterTheConnection)
{
    WebRequestModuleScope module; // the background worker the destruction runs on
    FakeWebConnection connection([](const FakeRequest&) { return Body({ "first", "second" }, 1); });
    // The count covers the whole process, so the test compares with the value found here and not
    // with 0.
    const size_t before = GetLiveWWWCount();
    WWW* www = CreateWWW("http://fake/slow", nullptr, -1, WWWHeaders());
    ASSERT_TRUE(connection.WaitUntilHeld());
    DestroyWWW(www, false); // the last reference, on this (main) thread: no wait here
    // Still counted although its last reference is gone: the connection is held, so the
    // destruction has to wait for it.
    EXPECT_EQ(before + 1, GetLiveWWWCount());
    EXPECT_EQ(0u, connection.Destroyed());
    // Nothing was cancelled: the download runs to its end, and its end callback, running
    // while the count is 0 and the destruction waits, must not bring the request back.
    connection.Release();
    // From the release on, www may be destroyed at any moment on the worker, so the test watches
    // the global count and no longer touches the pointer.
    EXPECT_TRUE(PumpUntil([&] { return GetLiveWWWCount() == before; }));
    EXPECT_EQ(1u, connection.Destroyed());
}

// The body is cut into one piece of 5 bytes and then pieces of up to 700: 1500 bytes would come as
// 5, 700, 700 and 95. The hold before the last piece shows the stream being fed during the
// download, not at its end.
TEST(WWW, AnArchiveBodyIsFedToTheBundleStreamAsItArrives)
{
    bundletest::BundleTestScope scope;
    const bundletest::BundleBytes bytes = bundletest::ReadFileBytes(scope.WriteBundle("web", "CAB-web"));
    std::vector<std::string> chunks;
    chunks.push_back(std::string(bytes.begin(), bytes.begin() + 5)); // shorter than any signature
    for (size_t at = 5; at < bytes.size(); at += 700)
        chunks.emplace_back(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(std::min(bytes.size(), at + 700)));
    const int last = static_cast<int>(chunks.size()) - 1;
    FakeWebConnection connection([&](const FakeRequest&) { return Body(chunks, last); });
    WWW* www = CreateWWW("http://fake/web.bundle", nullptr, -1, WWWHeaders());
    ASSERT_TRUE(connection.WaitUntilHeld());
    StreamedBundleDownload* stream = www->GetArchiveStream();
    ASSERT_NE(nullptr, stream); // the first 5 bytes could not tell; the next did
    // Everything in front of the held piece has been passed on, including the first 5 bytes, which
    // arrived before there was a stream: in the 1500-byte example 1405.
    EXPECT_EQ(bytes.size() - chunks.back().size(), stream->GetBytesFed());
    EXPECT_FALSE(www->IsDownloadComplete());
    EXPECT_FALSE(www->IsDone());
    connection.Release();
    // An archive request is done only when its stream is too, and the stream finishes in this
    // update; pumping without it would wait in vain.
    EXPECT_TRUE(PumpUntil([&] {
        UpdateStreamedBundleDownloads(); // the player loop's finishing step
        return www->IsDone();
    }));
    EXPECT_EQ(bytes.size(), stream->GetBytesFed());
    EXPECT_TRUE(www->GetArchiveResultFlag());
    EXPECT_STREQ("", www->GetError().c_str());
    // The loaded bundle is unloaded here so that it doesn't stay behind for later tests, and while
    // the request that gave out the stream is still referenced.
    if (AssetBundle* bundle = stream->GetBundle())
        UnloadAssetBundle(bundle, true);
    DestroyWWW(www, false);
}

// A cancelled archive download never hands its stream the last block; waiting for the stream
// would keep a coroutine that yields the request waiting for ever.
TEST(WWW, ACancelledArchiveDownloadIsDoneBeforeItsStreamIs)
{
    bundletest::BundleTestScope scope;
    const bundletest::BundleBytes bytes = bundletest::ReadFileBytes(scope.WriteBundle("cut", "CAB-cut"));
    // The first half holds the signature, so the stream exists by the time the connection stops in
    // front of the second.
    const size_t half = bytes.size() / 2;
    FakeWebConnection connection([&](const FakeRequest&) {
        return Body({ std::string(bytes.begin(), bytes.begin() + static_cast<long>(half)), std::string(bytes.begin() + static_cast<long>(half), bytes.end()) }, 1);
    });
    WWW* www = CreateWWW("http://fake/cut.bundle", nullptr, -1, WWWHeaders());
    ASSERT_TRUE(connection.WaitUntilHeld());
    StreamedBundleDownload* stream = www->GetArchiveStream();
    ASSERT_NE(nullptr, stream);
    EXPECT_FALSE(www->IsDone());
    www->Cancel();
    // Both checks run while the connection is still held, so it is Cancel alone that makes the
    // request done, with the stream left unfinished.
    EXPECT_FALSE(stream->IsDone());
    EXPECT_TRUE(www->IsDone());
    connection.Release();
    DestroyWWW(www, false);
}

TEST(WWW, TheRequestsChecksumDecidesWhetherTheStreamedBundleLoads)
{
    bundletest::BundleTestScope scope;
    const std::string path = scope.WriteBundle("crc", "CAB-crc");
    // The checksum is taken over the uncompressed data, so a CRC of the file's own bytes would not
    // do for the matching case.
    const uint32_t crc = bundletest::CrcOfUncompressedData(path);
    const bundletest::BundleBytes bytes = bundletest::ReadFileBytes(path);
    FakeWebConnection connection([&](const FakeRequest&) { return Body({ std::string(bytes.begin(), bytes.end()) }); });
    struct Case
    {
        const char* name;
        uint32_t checksum;
        bool loads;
    };
    // Flipping the lowest bit gives a value that differs from the right one in a single bit, so a
    // near match must fail as well.
    const Case cases[] = {
        { "no checksum: no check", 0, true },
        { "the right checksum", crc, true },
        { "a wrong checksum", crc ^ 1u, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WWW* www = CreateWWW("http://fake/crc.bundle", nullptr, -1, WWWHeaders(), false, 0, 0, c.checksum);
        ASSERT_TRUE(PumpUntil([&] {
            UpdateStreamedBundleDownloads();
            return www->IsDone();
        }));
        StreamedBundleDownload* stream = www->GetArchiveStream();
        ASSERT_NE(nullptr, stream);
        EXPECT_EQ(c.loads, www->GetArchiveResultFlag());
        const std::string error = www->GetError().c_str();
        if (c.loads)
        {
            EXPECT_EQ("", error);
            AssetBundle* bundle = stream->GetBundle();
            ASSERT_NE(nullptr, bundle);
            UnloadAssetBundle(bundle, true);
        }
        else
        {
            // A 32-bit value needs at most 8 hex digits and the terminator, so 16 is ample. The
            // message has lower-case digits without leading zeros: 0x0000beef reads "beef".
            char hex[16];
            std::snprintf(hex, sizeof(hex), "%x", c.checksum);
            EXPECT_NE(std::string::npos, error.find(std::string("CRC Mismatch. Provided ") + hex + ", calculated ")) << error;
            EXPECT_NE(std::string::npos, error.find("Will not load AssetBundle 'http://fake/crc.bundle'")) << error;
            EXPECT_EQ(nullptr, stream->GetBundle());
        }
        DestroyWWW(www, false);
    }
}

TEST(WWW, AnUnreadableArchiveReportsTheStreamsErrorWithTheURL)
{
    bundletest::BundleTestScope scope;
    // The explicit length 8 keeps the zero byte that belongs to the signature; without it the text
    // would end after 7 characters and no archive would be recognised.
    FakeWebConnection connection([](const FakeRequest&) { return Body({ std::string("OrvexFS\0", 8) + std::string(200, '\x7f') }); });
    WWW* www = CreateWWW("http://fake/bad.bundle", nullptr, -1, WWWHeaders());
    ASSERT_TRUE(PumpUntil([&] {
        UpdateStreamedBundleDownloads();
        return www->IsDone();
    }));
    // A stream was made, so the signature was accepted and the error below comes from reading what
    // follows it.
    ASSERT_NE(nullptr, www->GetArchiveStream());
    const std::string error = www->GetError().c_str();
    EXPECT_NE(std::string::npos, error.find(" URL: http://fake/bad.bundle")) << error;
    EXPECT_FALSE(www->GetArchiveResultFlag());
    DestroyWWW(www, false);
}

namespace wwwtest
{
// OrvexEngine.WWW as the bindings register it (the native request at +16), in the engine table.
struct ScriptWWW : ScriptObject
{
    // Must stay the first member after the ScriptObject part: WWWScriptClass registers the field
    // at offset 16, and the engine reads the request from there.
    WWW* m_Ptr;
};
// Runs once per WaitScope, so it adds the field and builds the table only when they are missing.
// The table comes last because its WWW entry can be filled only once the class is registered.
ScriptClass* WWWScriptClass()
{
    ScriptClass* klass = ScriptRegisterClass(GetEngineScriptImage(), "OrvexEngine", "WWW", nullptr, int32_t(sizeof(ScriptWWW)));
    if (ScriptClassGetField(klass, "m_Ptr") == nullptr)
        ScriptAddField(klass, "m_Ptr", ScriptType{ kScriptTypeI, ScriptGetCorlibClasses().intPtr }, kScriptFieldPrivate, 16);
    if (GetEngineScriptClassTable().WWW == nullptr)
        BuildEngineScriptClassTable();
    return klass;
}

// Starts a held request, wraps it in a script object and makes the test coroutine yield that
// object. Members are destroyed in reverse order, so the script reference goes before the host and
// the connection goes last.
struct WaitScope
{
    FakeWebConnection connection{ [](const FakeRequest&) { return Body({ "done" }, 0); } };
    scripthosttest::ScriptHostScope host;
    WWW* www = nullptr;
    ScriptRef<ScriptObject> managed;

    WaitScope()
    {
        InstallWebRequestModule();
        managed = ScriptObjectNew(WWWScriptClass());
        www = CreateWWW("http://fake/wait", nullptr, -1, WWWHeaders());
        static_cast<ScriptWWW*>(managed.Get())->m_Ptr = www;
        // The plan captures its own reference, not the scope. Step 0 yields the request; later
        // steps yield an empty reference.
        ScriptRef<ScriptObject> yielded = managed;
        scripthosttest::YieldPlan() = [yielded](int step) { return step == 0 ? yielded : ScriptRef<ScriptObject>(); };
    }
    ~WaitScope()
    {
        // The plan is global and holds a script object, so it is cleared before the host goes. The
        // connection is then released in case a failed assertion left it held, and the script
        // object's pointer is nulled before the request it names is given up.
        scripthosttest::YieldPlan() = nullptr;
        connection.Release();
        static_cast<ScriptWWW*>(managed.Get())->m_Ptr = nullptr;
        DestroyWWW(www, false);
    }
};
} // namespace wwwtest

TEST(WWWWait, ACoroutineYieldingAWWWResumesOnceWhenItIsDone)
{
    WaitScope s;
    s.host.Add(scripthosttest::Classes().routine);
    s.host.Frames(3);
    EXPECT_EQ(1u, scripthosttest::Count("Routine.Start:0"));
    EXPECT_EQ(0u, scripthosttest::Count("Routine.Start:1")); // waiting
    ASSERT_TRUE(s.connection.WaitUntilHeld());
    s.connection.Release();
    ASSERT_TRUE(WaitDone(s.www));
    // The wait is polled once a frame, so a few frames more than needed would bring out a second
    // resume in the counts below.
    s.host.Frames(4);
    EXPECT_EQ(1u, scripthosttest::Count("Routine.Start:1"));
    EXPECT_EQ(1u, scripthosttest::Count("Routine.Start:end"));
    EXPECT_EQ("done", Data(s.www));
}

// The connection stays held until the request has been seen done, so the destroyed behaviour is
// the only thing that can have ended it.
TEST(WWWWait, ACoroutineWhoseBehaviourIsDestroyedIsNotResumedAndTheWWWIsCancelled)
{
    WaitScope s;
    GameObject* go = nullptr;
    s.host.Add(scripthosttest::Classes().routine, true, &go);
    s.host.Frames(3);
    ASSERT_TRUE(s.connection.WaitUntilHeld());
    EXPECT_FALSE(s.www->IsDone());
    DestroyObjectHighLevel(go, true);
    s.host.Frames(2);
    EXPECT_TRUE(s.www->IsDone()); // cancelled
    s.connection.Release();
    s.host.Frames(3);
    EXPECT_EQ(0u, scripthosttest::Count("Routine.Start:1"));
    EXPECT_EQ("", Data(s.www)); // the held chunk never came
}

// Like every engine module, the web request module puts one hook without user data into each
// of the three engine lists: an empty type hook, then its initialise and its cleanup.
TEST(WebRequestModuleHooks, OneHookWithoutUserDataGoesIntoEachEngineList)
{
    EngineCallbacks& callbacks = GetEngineCallbacks();
    CallbackList<>* const lists[3] = { &callbacks.moduleTypeRegistration, &callbacks.initializeModules, &callbacks.cleanupModules };
    // Other modules may have hooks in these lists already, so the new entry is looked for at the
    // old count.
    uint32_t before[3];
    for (int i = 0; i < 3; ++i)
        before[i] = lists[i]->GetCount();
    RegisterWebRequestModule();
    // The module's hooks come out again however the test ends.
    testsupport::ScopeExit unregister([&] {
        // Removes from the end down to the old count, so no removal shifts an entry still to be
        // visited: with 2 before and 3 now, only index 2 goes.
        for (int i = 0; i < 3; ++i)
            for (uint32_t n = lists[i]->GetCount(); n > before[i]; --n)
                lists[i]->Unregister(lists[i]->GetEntry(n - 1).function);
    });
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        // Stops the test if nothing was added, since the reads at index before[i] would then be
        // past the end.
        ASSERT_EQ(before[i] + 1, lists[i]->GetCount());
        EXPECT_FALSE(lists[i]->GetEntry(before[i]).takesUserData);
        EXPECT_EQ(nullptr, lists[i]->GetEntry(before[i]).userData);
    }
    EXPECT_NE(nullptr, lists[0]->GetEntry(before[0]).function);
    EXPECT_EQ(&InitializeWebRequestModule, lists[1]->GetEntry(before[1]).function);
    EXPECT_EQ(&CleanupWebRequestModule, lists[2]->GetEntry(before[2]).function);
    // The type hook is empty, so calling it only shows that it can run and return.
    lists[0]->GetEntry(before[0]).function();
}
