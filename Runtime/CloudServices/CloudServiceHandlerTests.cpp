// The handlers' manager and a handler over the shell's real connection against the HTTP
// fixture on 127.0.0.1: handlers by type, service folders and the ids that may name them,
// conditional downloads, and the dispatcher's posts, retries, refusals, expired sessions and
// the files beside the block folders.
#include "Runtime/CloudServices/CloudWebServicesManager.h"

#include "Classes/Orvex/WWWConnection.h"
#include "Classes/OrvexAppController.h"
#include "Runtime/CloudServices/Testing/CloudServicesTestSupport.h"
#include "Runtime/Core/FileUtilities.h"
#include "Runtime/Geometry/Hash.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Testing/HttpFixture.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/WebRequest/Testing/WebRequestTestSupport.h"
#include "Runtime/WebRequest/TransportiPhone.h"
#include "Runtime/WebRequest/WWW.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

using namespace OrvexEngine::CloudWebService;
using namespace cloudservicestest;
using testing_http::HttpFixture;
using testing_http::HttpRequest;
using testing_http::HttpResponse;

ORVEX_TEST_CLASS_REGISTRATION(RegisterCloudServicesClasses);

namespace cloudservicehandlertest
{
bool Exists(const std::string& path)
{
    return IsPathCreated(core::string(path.c_str()));
}

// Writes the single byte "x", so that a test can later tell an untouched file from one that was
// emptied or rewritten by comparing its text with "x".
void TouchFile(const std::string& path)
{
    WriteBytesToFile("x", 1, core::string(path.c_str()));
}

// A failed read is not reported here; the caller's comparison has to show it. The size goes along
// with the pointer so that a zero byte inside the file does not cut the result short.
std::string ReadText(const std::string& path)
{
    core::string text;
    ReadStringFromFile(&text, core::string(path.c_str()));
    return std::string(text.c_str(), text.size());
}

// Puts a manager that lives as long as the scope into the global slot, so that
// GetCloudServiceHandler and CloudWebServicesUpdate, which look it up there, work during a test.
struct ManagerScope
{
    // The comma operator runs EnsureObjectModel before the manager is constructed. A call in the
    // constructor body would come too late, as members are built before the body runs.
    ManagerScope() : manager((EnsureObjectModel(), kMemDefault))
    {
        // Made here rather than by the registry's factory, which records the type index.
        manager.SetRuntimeTypeIndex(manager.GetRuntimeType()->runtimeTypeIndex);
        SetGameManager(kCloudWebServicesManagerSlot, &manager);
    }
    ~ManagerScope()
    {
        // Cleanup comes before the slot is emptied, so the manager can still be found through the
        // slot while its handlers are being released.
        manager.CleanupBeforeDestroy();
        SetGameManager(kCloudWebServicesManagerSlot, nullptr);
    }
    CloudWebServicesManager manager;
};

// One finished download as the listener was told of it. Name and etag are copied into strings of
// their own, so they can be checked after the callback has returned.
struct Download
{
    std::string name, etag;
    bool modified;
    uint32_t code;
};

struct RecordingListener : ICloudServiceHandlerListener
{
    void OnDownloadFinished(const core::string& name, const core::string& etag, bool modified, uint32_t code) override
    {
        downloads.push_back(Download{ name.c_str(), etag.c_str(), modified, code });
    }
    void OnFileRead(const core::string&, const core::string&, bool) override {}
    std::vector<Download> downloads;
};

// The shell's connection, the fixture and the web request module for one test.
class CloudServiceOverConnection : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallWebConnectionCalls();
        // A fatal check in SetUp keeps the test body from running, so without a scratch folder no
        // handler gets to create or delete anything.
        ASSERT_FALSE(m_Data.root.empty());
    }
    void TearDown() override
    {
        m_Handler.Stop();
        // A post still running is released while the connection table can still tell when
        // its connection has ended.
        m_Handler.GetRestClient().Reset();
        // The two calls below install empty function tables. A request still alive then would have
        // nothing to call into, so the count of live requests has to reach zero first.
        WaitUntil([] { return GetLiveWWWCount() == 0; });
        SetWebConnectionFunctions(WebConnectionFunctions());
        SetWWWTransportCallbacks(WWWTransportCallbacks());
    }

    // Runs the handler's frames until the fixture holds count requests to path.
    bool WaitForRequests(const std::string& path, size_t count)
    {
        // The second lambda is the work done between two looks at the condition: without frames
        // the dispatcher would neither poll its client nor end a retry wait. The test is >=
        // because the fixture may already hold more requests than asked for.
        return WaitUntil([&] { return Requests(path).size() >= count; }, [&] { Frame(); });
    }
    bool WaitForIdle()
    {
        // Idle means that the dispatcher has no block in hand, which can also be so before a
        // queued event reaches it. Tests therefore wait for the request, or for the archive to
        // empty, before they rely on this.
        return WaitUntil([&] { return m_Handler.GetDispatcher().IsIdle(); }, [&] { Frame(); });
    }
    void Frame()
    {
        // Callbacks that the worker has handed to the main thread run before the handler's update,
        // so the update sees their results in the same frame.
        if (HasBackgroundWorker())
            GetBackgroundWorker().RunMainThreadCallbacks();
        m_Handler.Update();
    }
    // The result holds copies, so a test can keep and index the requests while the fixture goes on
    // receiving more.
    std::vector<HttpRequest> Requests(const std::string& path)
    {
        std::vector<HttpRequest> found;
        for (const HttpRequest& request : m_Server.Requests())
            if (request.path == path)
                found.push_back(request);
        return found;
    }
    void QueueEvent(const char* text)
    {
        // The test gives up its own reference once the record has been offered. EXPECT_TRUE does
        // not leave the function when it fails, so the release also runs for a refused event.
        CloudEventRecord* record = CloudEventRecord::Create(text, std::strlen(text), 0, 0);
        EXPECT_TRUE(m_Handler.QueueEvent(record));
        record->Release();
    }
    // Format 1 bodies go to /events and other formats to /lines, so a test that watches /events
    // also checks which format was chosen. With the intervals 5 and 30 a first failure waits 30
    // seconds, because the dispatcher moves to step 1 before it reads the list.
    DataDispatcherConfig Config()
    {
        DataDispatcherConfig config;
        config.arrayUrl = m_Server.Url("/events").c_str();
        config.lineUrl = m_Server.Url("/lines").c_str();
        config.retryIntervals.push_back(5);
        config.retryIntervals.push_back(30);
        return config;
    }
    // Unlike the dispatcher's own listing, this one passes no flags that drop files. Plain and
    // hidden files in the archive are therefore counted together with block folders, which the
    // test with files beside the blocks depends on.
    size_t ArchivedBlockCount()
    {
        std::set<core::string> entries;
        GetFolderContentsAtPath(m_Handler.GetArchiveFolder(), entries, kFolderNamingRelativeToBase, m_Handler.GetArchiveFolder());
        return entries.size();
    }

    // Members are destroyed in reverse order of declaration. The handler stands last so that it
    // goes first, while the web request module, the fixture, the clock and the data folder it
    // works with still exist.
    ScratchDataFolder m_Data;
    FakeCloudClock m_Clock;
    HttpFixture m_Server;
    webrequesttest::WebRequestModuleScope m_Module;
    CloudServiceHandler m_Handler{ kCloudServiceAnalytics };
};

// Computes the expected data_block_id from the body that arrived, separately from the dispatcher.
// Both seeds are 0 and the 16 hash bytes are printed in memory order, as in Hex128; a change to
// either side alone breaks the tests that compare them.
std::string BlockIdOf(const std::string& body)
{
    uint64_t halves[2] = { 0, 0 };
    SpookyHash128(body.data(), body.size(), &halves[0], &halves[1]);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(halves);
    std::string hex;
    // Room for two digits and the terminator. The format keeps a leading zero, so the byte 0x0a
    // gives "0a" and the id is 32 characters long.
    char digits[3];
    for (int i = 0; i < 16; ++i)
    {
        std::snprintf(digits, sizeof(digits), "%02x", bytes[i]);
        hex += digits;
    }
    return hex;
}
} // namespace cloudservicehandlertest

using namespace cloudservicehandlertest;

TEST(CloudWebServicesManager, HandlersExistOnlyForAnalyticsAndEditorAndOncePerType)
{
    ManagerScope scope;
    CloudServiceHandler* analytics = GetCloudServiceHandler(kCloudServiceAnalytics);
    ASSERT_NE(analytics, nullptr);
    EXPECT_EQ(GetCloudServiceHandler(1), analytics);
    // Asking twice has not added a reference: the manager holds the one that exists, and callers
    // borrow the pointer without releasing it.
    EXPECT_EQ(analytics->GetRefCount(), 1);
    EXPECT_EQ(GetCloudServiceHandler(0), nullptr);
    EXPECT_EQ(GetCloudServiceHandler(3), nullptr);
    EXPECT_NE(GetCloudServiceHandler(2), nullptr);
    EXPECT_EQ(GetPlayerLoopCallbacks()[kPlayerLoopCloudWebServicesUpdate], &CloudWebServicesUpdate);

    // A started editor handler leaves the active list on its first update; analytics stays.
    ScratchDataFolder data;
    ASSERT_TRUE(analytics->Start(core::string("p1"), 0));
    ASSERT_TRUE(GetCloudServiceHandler(2)->Start(core::string("p1"), 0));
    // Both handlers were started, so both are in the active list. The update that follows erases
    // the one whose Update returns true, which brings the count from 2 to 1, and stopping
    // analytics brings it to 0.
    EXPECT_EQ(scope.manager.GetActiveHandlerCount(), 2u);
    CloudWebServicesUpdate();
    EXPECT_EQ(scope.manager.GetActiveHandlerCount(), 1u);
    EXPECT_TRUE(analytics->Stop());
    EXPECT_EQ(scope.manager.GetActiveHandlerCount(), 0u);
}

TEST(CloudServiceHandler, TheServiceFolderLiesUnderTheDataFolderAndTheFlagsEmptyWhatTheySay)
{
    ScratchDataFolder data;
    CloudServiceHandler handler(kCloudServiceAnalytics);
    EXPECT_FALSE(handler.Flush()) << "nothing works before Start";
    ASSERT_TRUE(handler.Start(core::string("p1"), 0));
    EXPECT_FALSE(handler.Start(core::string("p1"), 0));
    // The path is built from the data folder, "Orvex", the id given to Start and the name of the
    // service type, here "p1" and "Analytics".
    const std::string service = data.root + "/Orvex/p1/Analytics";
    EXPECT_STREQ(handler.GetServiceFolder().c_str(), service.c_str());
    EXPECT_STREQ(handler.GetArchiveFolder().c_str(), (service + "/ArchivedEvents").c_str());
    EXPECT_TRUE(Exists(service + "/ArchivedEvents"));

    struct Case
    {
        uint32_t flags;
        bool fileKept, blockKept;
    };
    // The archive lies inside the service folder, so clearing the folder also removes the blocks,
    // while clearing the archive leaves files beside it, such as "config", in place.
    const Case cases[] = { { 0, true, true }, { kCloudServiceClearArchive, true, false }, { kCloudServiceClearFolder, false, false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        ASSERT_TRUE(handler.SaveFile(core::string("config"), "{}", 2));
        // An empty folder is enough to stand for a block here. No configuration is set, so the
        // dispatcher does not run and cannot delete the folder in place of the flags.
        ASSERT_TRUE(CreateDirectory(core::string((service + "/ArchivedEvents/1.00000000").c_str())));
        // The flags act during Start, and a second Start is refused while the handler runs, so it
        // has to be stopped between two cases.
        ASSERT_TRUE(handler.Stop());
        ASSERT_TRUE(handler.Start(core::string("p1"), c.flags));
        EXPECT_EQ(Exists(service + "/config"), c.fileKept);
        EXPECT_EQ(Exists(service + "/ArchivedEvents/1.00000000"), c.blockKept);
        // The archive folder has to exist after Start whichever flag was given, since blocks are
        // saved beneath it.
        EXPECT_TRUE(Exists(service + "/ArchivedEvents"));
    }
    core::string text;
    ASSERT_TRUE(handler.SaveFile(core::string("values"), "abc", 3));
    EXPECT_TRUE(handler.ReadFile(core::string("values"), text));
    EXPECT_STREQ(text.c_str(), "abc");
    EXPECT_FALSE(handler.ReadFile(core::string("missing"), text));
}

TEST(CloudServiceHandler, AnIdThatCannotNameOneFolderStartsNothingAndDeletesNothing)
{
    ScratchDataFolder data;
    TouchFile(data.root + "/keep");
    // This folder lies where the service folder would end up if an id added no level of its own.
    // The file in it, like the one at the root, would be lost if such a path were cleared.
    ASSERT_TRUE(CreateDirectoryRecursive(core::string((data.root + "/Orvex/Analytics").c_str())));
    TouchFile(data.root + "/Orvex/Analytics/keep");
    struct Case
    {
        const char* id;
        bool valid;
    };
    // Refused are a path separator, two dots in a row even inside a name, a leading dot and a
    // space. Letters of either case, digits, "-", "_" and single inner dots pass.
    const Case cases[] = { { "a/b", false }, { "..", false }, { "../..", false }, { "p..1", false }, { ".hidden", false }, { "", false },
                           { "p 1", false },  { "local.abc", true }, { "A-b_9.c", true } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(IsValidCloudServiceId(core::string(c.id)), c.valid);
        CloudServiceHandler handler(kCloudServiceAnalytics);
        LogCapture log;
        // Both clearing flags are given on purpose: if the id were checked only after the folders
        // had been emptied, the "keep" files would show it.
        EXPECT_EQ(handler.Start(core::string(c.id), kCloudServiceClearFolder | kCloudServiceClearArchive), c.valid);
        EXPECT_EQ(log.Contains("cannot name a folder"), !c.valid);
        EXPECT_TRUE(Exists(data.root + "/keep"));
        EXPECT_TRUE(Exists(data.root + "/Orvex/Analytics/keep"));
    }
}

TEST_F(CloudServiceOverConnection, ANotModifiedAnswerLeavesTheDownloadedFileAsItWas)
{
    m_Server.Handle("/config", [](const HttpRequest& request) {
        HttpResponse response;
        response.headers = "ETag: \"v1\"\r\n";
        // The quotes are part of an entity tag, so they belong to the compared value and also to
        // the one the listener is expected to report.
        if (request.Header("If-None-Match") == "\"v1\"")
        {
            response.status = 304;
            // A 304 answer has no body, so the fixture is told to leave the length out.
            response.withLength = false;
        }
        else
            response.body = "{\"connect\":{}}";
        return response;
    });
    RecordingListener listener;
    ASSERT_TRUE(m_Handler.Start(core::string("p1"), 0));
    m_Handler.SetListener(&listener);
    const core::string url(m_Server.Url("/config").c_str());
    ASSERT_TRUE(m_Handler.QueueDownload(core::string("config"), url, nullptr, core::string()));
    ASSERT_TRUE(WaitUntil([&] { return listener.downloads.size() == 1; }, [&] { Frame(); }));
    EXPECT_EQ(listener.downloads[0].code, 200u);
    EXPECT_EQ(listener.downloads[0].etag, "\"v1\"");
    EXPECT_TRUE(listener.downloads[0].modified);
    const std::string file = std::string(m_Handler.GetServiceFolder().c_str()) + "/config";
    EXPECT_EQ(ReadText(file), "{\"connect\":{}}");

    WWWRestHeaderMap headers;
    // The condition is supplied by the caller. The test passes the tag by hand, as a user of
    // QueueDownload would after keeping the one from the first answer.
    headers[core::string("If-None-Match")] = core::string("\"v1\"");
    ASSERT_TRUE(m_Handler.QueueDownload(core::string("config"), url, &headers, core::string()));
    ASSERT_TRUE(WaitUntil([&] { return listener.downloads.size() == 2; }, [&] { Frame(); }));
    EXPECT_EQ(listener.downloads[1].code, 304u);
    EXPECT_FALSE(listener.downloads[1].modified);
    // Had the empty 304 answer been written over the file, the text of the first download would be
    // gone.
    EXPECT_EQ(ReadText(file), "{\"connect\":{}}");
    EXPECT_EQ(m_Handler.GetDownloadCount(), 0u);
}

TEST_F(CloudServiceOverConnection, ABatchCarriesItsHeadersAndIsPostedAgainAfterAFailure)
{
    std::mutex lock;
    // The first request takes 500 and the second 200; once the list is empty the answer stays 200.
    // The lock keeps calls of the fixture's handler from changing the list at the same time.
    std::vector<int> answers = { 500, 200 };
    m_Server.Handle("/events", [&](const HttpRequest&) {
        std::lock_guard<std::mutex> hold(lock);
        HttpResponse response;
        response.status = answers.empty() ? 200 : answers.front();
        if (!answers.empty())
            answers.erase(answers.begin());
        return response;
    });
    ASSERT_TRUE(m_Handler.Start(core::string("p1"), 0));
    ASSERT_TRUE(m_Handler.StartSession(core::string("{\"sessionid\":1}"), 1, 30));
    m_Handler.SetConfig(Config(), WWWRestHeaderMap());
    QueueEvent("{\"type\":\"appStart\"}");
    ASSERT_TRUE(WaitForRequests("/events", 1));
    {
        const HttpRequest first = Requests("/events")[0];
        EXPECT_EQ(first.method, "POST");
        // Traced through SendNextBatch: OpenBody writes the session header and opens the event
        // array, the one event follows without a comma, and "]}" closes the array and the object.
        EXPECT_EQ(first.body, "{\"header\":{\"sessionid\":1},\"events\":[{\"type\":\"appStart\"}]}");
        EXPECT_EQ(first.Header("event_count"), "1");
        EXPECT_EQ(first.Header("data_block_id"), BlockIdOf(first.body));
        // The value counts attempts including the first, so it is 1 here and 2 for the retry. A
        // new batch begins again from 0 in PrepareRequest.
        EXPECT_EQ(first.Header("data_retry_count"), "1");
        EXPECT_EQ(first.Header("continuous_request"), "1");
        EXPECT_EQ(first.Header("expired_session_dropped"), "0");
        EXPECT_EQ(first.Header("Content-Type"), "application/json");
    }
    // The 500 arms the wait of the second interval (the step moves before it is read).
    ASSERT_TRUE(WaitUntil([&] { return m_Handler.GetDispatcher().GetRetryWait() != 0; }, [&] { Frame(); }));
    EXPECT_EQ(m_Handler.GetDispatcher().GetRetryWait(), 30u);
    EXPECT_EQ(ArchivedBlockCount(), 1u) << "the unsent block waits on disk";
    // Moving the clock by exactly the wait is enough, because Update compares with >=.
    FakeLaunchSeconds() += 30;
    ASSERT_TRUE(WaitForRequests("/events", 2));
    const HttpRequest retry = Requests("/events")[1];
    EXPECT_EQ(retry.Header("data_retry_count"), "2");
    EXPECT_EQ(retry.Header("data_block_id"), BlockIdOf(retry.body));
    // A retry posts the body that was already prepared, so its text and its block id are those of
    // the first attempt.
    EXPECT_EQ(retry.body, Requests("/events")[0].body);
    // Delivered: the block's folder goes.
    ASSERT_TRUE(WaitUntil([&] { return ArchivedBlockCount() == 0 && m_Handler.GetDispatcher().IsIdle(); }, [&] { Frame(); }));
}

TEST_F(CloudServiceOverConnection, ANewConfigurationsBatchHeadersReplaceTheOnesBefore)
{
    ASSERT_TRUE(m_Handler.Start(core::string("p1"), 0));
    ASSERT_TRUE(m_Handler.StartSession(core::string("{\"sessionid\":1}"), 1, 30));
    struct Step
    {
        const char* name;
        const char* value;
        const char* gone; // a batch header of the configuration before
    };
    // The second step changes a value under the same name, the third changes the name so that the
    // earlier header has to vanish, and the fourth repeats the third, which must neither lose the
    // header nor bring the old one back.
    const Step steps[] = { { "X-Table", "one", nullptr }, { "X-Table", "two", nullptr }, { "X-Seat", "three", "X-Table" }, { "X-Seat", "three", "X-Table" } };
    size_t sent = 0;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(testing::Message() << step.name << ": " << step.value);
        WWWRestHeaderMap headers;
        headers[core::string(step.name)] = core::string(step.value);
        // The configuration's own header may not override what every batch sets.
        headers[core::string("Accept")] = core::string("text/plain");
        m_Handler.SetConfig(Config(), headers);
        QueueEvent("{\"type\":\"appStart\"}");
        // The count is raised before the wait, so the request of this step is at index sent - 1.
        ASSERT_TRUE(WaitForRequests("/events", ++sent));
        const HttpRequest request = Requests("/events")[sent - 1];
        EXPECT_EQ(request.Header(step.name), step.value);
        EXPECT_EQ(request.Header("Accept"), "*/*");
        EXPECT_EQ(request.Header("event_count"), "1");
        EXPECT_EQ(request.Header("data_block_id"), BlockIdOf(request.body));
        if (step.gone != nullptr)
        {
            // Asks for presence rather than for a value, so a header sent with no text would still
            // be noticed.
            EXPECT_FALSE(request.HasHeader(step.gone));
        }
        // The batch has to be finished before the next step; otherwise the next event could meet a
        // dispatcher that still holds this block.
        ASSERT_TRUE(WaitForIdle());
    }
}

TEST_F(CloudServiceOverConnection, ARefusedBatchCountsAsDeliveredAndIsNotSentAgain)
{
    m_Server.Handle("/events", [](const HttpRequest&) {
        HttpResponse response;
        response.status = 400;
        return response;
    });
    ASSERT_TRUE(m_Handler.Start(core::string("p1"), 0));
    ASSERT_TRUE(m_Handler.StartSession(core::string("{\"sessionid\":2}"), 1, 30));
    m_Handler.SetConfig(Config(), WWWRestHeaderMap());
    QueueEvent("{\"type\":\"custom\"}");
    ASSERT_TRUE(WaitForRequests("/events", 1));
    ASSERT_TRUE(WaitUntil([&] { return ArchivedBlockCount() == 0 && m_Handler.GetDispatcher().IsIdle(); }, [&] { Frame(); }));
    EXPECT_EQ(m_Handler.GetDispatcher().GetRetryWait(), 0u);
    // 600 seconds exceeds both configured intervals, so a retry that had been armed by mistake
    // would be due, and the frames that follow give it the chance to show up as a second request.
    FakeLaunchSeconds() += 600;
    for (int i = 0; i < 20; ++i)
        Frame();
    EXPECT_EQ(Requests("/events").size(), 1u);
}

TEST_F(CloudServiceOverConnection, AnExpiredArchivedSessionIsDeletedUnsentAndCountedInTheNextPost)
{
    m_Server.Handle("/events", [](const HttpRequest&) { return HttpResponse(); });
    ASSERT_TRUE(m_Handler.Start(core::string("p1"), 0));
    // A block archived by an earlier run, thirty days and a second ago.
    FakeWallSeconds() = 1700000000;
    {
        EventDataBlock old;
        old.archiveFolder = m_Handler.GetArchiveFolder();
        old.sessionHeader = "{\"sessionid\":0}";
        old.headerDirty = 1;
        old.AppendRecord(CloudEventRecord::Create("{\"old\":1}", 9, 0, 0));
        old.dirty = 1;
        ASSERT_TRUE(SaveBlock(old));
    }
    ASSERT_EQ(ArchivedBlockCount(), 1u);
    // Thirty days are 30 * 86400 = 2592000 seconds. Config sets no archivedSessionExpiry, so the
    // age is measured against the default of DataDispatcherConfig.
    FakeWallSeconds() = 1700000000 + 2592000 + 1;
    ASSERT_TRUE(m_Handler.StartSession(core::string("{\"sessionid\":3}"), 1, 30));
    m_Handler.SetConfig(Config(), WWWRestHeaderMap());
    ASSERT_TRUE(WaitUntil([&] { return ArchivedBlockCount() == 0; }, [&] { Frame(); }));
    ASSERT_TRUE(WaitForIdle());
    // The count is kept until a request is prepared. With nothing left to send it stays at 1, and
    // the event queued below carries it in its header.
    EXPECT_EQ(m_Handler.GetDispatcher().GetExpiredSessionCount(), 1u);
    EXPECT_TRUE(Requests("/events").empty());

    QueueEvent("{\"type\":\"custom\"}");
    ASSERT_TRUE(WaitForRequests("/events", 1));
    const HttpRequest post = Requests("/events")[0];
    EXPECT_EQ(post.Header("expired_session_dropped"), "1");
    EXPECT_EQ(post.body.find("old"), std::string::npos);
}

TEST_F(CloudServiceOverConnection, ArchivedBlocksOfEveryLineInvalidAreDeletedWithoutARequest)
{
    ASSERT_TRUE(m_Handler.Start(core::string("p1"), 0));
    {
        EventDataBlock bad;
        bad.archiveFolder = m_Handler.GetArchiveFolder();
        bad.headerDirty = 1;
        // The first text fails at its opening character and the second at its closing one.
        // SendNextBatch skips both, removes them and finds no events left, so StartBlock deletes
        // the folder without posting.
        bad.AppendRecord(CloudEventRecord::Create("not json", 8, 0, 0));
        bad.AppendRecord(CloudEventRecord::Create("{open", 5, 0, 0));
        bad.dirty = 1;
        ASSERT_TRUE(SaveBlock(bad));
    }
    m_Handler.SetConfig(Config(), WWWRestHeaderMap());
    ASSERT_TRUE(WaitUntil([&] { return ArchivedBlockCount() == 0 && m_Handler.GetDispatcher().IsIdle(); }, [&] { Frame(); }));
    EXPECT_TRUE(Requests("/events").empty());
}

TEST_F(CloudServiceOverConnection, FilesBesideTheBlockFoldersAreNeitherLoadedNorDeleted)
{
    m_Server.Handle("/events", [](const HttpRequest&) { return HttpResponse(); });
    ASSERT_TRUE(m_Handler.Start(core::string("p1"), 0));
    const std::string archive = m_Handler.GetArchiveFolder().c_str();
    // A plain file and a hidden one, as a file manager or a backup tool may leave them.
    TouchFile(archive + "/notes");
    TouchFile(archive + "/.hidden");
    {
        EventDataBlock block;
        block.archiveFolder = m_Handler.GetArchiveFolder();
        block.sessionHeader = "{\"sessionid\":0}";
        block.headerDirty = 1;
        block.AppendRecord(CloudEventRecord::Create("{\"kept\":1}", 10, 0, 0));
        block.dirty = 1;
        ASSERT_TRUE(SaveBlock(block));
    }
    ASSERT_TRUE(m_Handler.StartSession(core::string("{\"sessionid\":3}"), 1, 30));
    m_Handler.SetConfig(Config(), WWWRestHeaderMap());
    ASSERT_TRUE(WaitForRequests("/events", 1));
    EXPECT_NE(Requests("/events")[0].body.find("kept"), std::string::npos);
    // The two entries left are the files made above; the block's own folder is gone once its post
    // has been answered.
    ASSERT_TRUE(WaitUntil([&] { return ArchivedBlockCount() == 2 && m_Handler.GetDispatcher().IsIdle(); }, [&] { Frame(); }));
    EXPECT_EQ(Requests("/events").size(), 1u);
    EXPECT_EQ(ReadText(archive + "/notes"), "x");
    EXPECT_EQ(ReadText(archive + "/.hidden"), "x");
}
