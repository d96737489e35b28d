// Exception reports: the payload's members, cuts that keep whole UTF-8 characters, the key of
// repeats, and the reporter's posts, counts, limits and session handling over a stand-in
// connection.
#include "Runtime/WebRequest/CrashReportManager.h"

#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Geometry/Hash.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Serialize/JsonDocument.h"
#include "Runtime/WebRequest/Testing/FakeWebConnection.h"
#include "Runtime/WebRequest/Testing/WebRequestTestSupport.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <string>

using namespace webrequesttest;

ORVEX_TEST_CLASS_REGISTRATION(RegisterCrashReportManagerClass);

namespace crashreporttest
{
// The service lambdas capture nothing and read these two when called, so a test can change the
// answers after the services are installed. The manager test sets both back at its end.
bool s_Enabled = true;
const char* s_ProjectId = "proj";

struct ServicesScope
{
    ServicesScope()
    {
        CrashReportServices services;
        services.crashReportingEnabled = [] { return s_Enabled; };
        services.crashReportingEventUrl = [] { return core::string("https://127.0.0.1/api/events"); };
        services.cloudProjectId = [] { return core::string(s_ProjectId); };
        // Only these two facts are filled in; the expected JSON below therefore has empty strings
        // for os, cpu, gfx and the device model.
        services.fillDeviceFacts = [](ExceptionReport& report) {
            report.deviceId = "dev";
            report.platformId = 8;
        };
        SetCrashReportServices(services);
    }
    // Puts back default services rather than whichever were installed before, so scopes should not
    // be nested.
    ~ServicesScope() { SetCrashReportServices(CrashReportServices()); }
};

// The reports the stand-in connection received, parsed.
std::vector<rapidjson::Document> Posts(FakeWebConnection& connection)
{
    std::vector<rapidjson::Document> posts;
    // Walks all requests since the connection was created, so indexes in the result keep counting
    // across several reporters in one test.
    for (const FakeRequest& request : connection.Requests())
    {
        rapidjson::Document document;
        document.Parse(request.body.c_str(), request.body.size());
        EXPECT_FALSE(document.HasParseError()) << request.body;
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.Header("Content-Type"), "application/json");
        // The reporter joins the event URL and the project id with a slash, which gives this
        // address for the id "proj".
        EXPECT_EQ(request.url, "https://127.0.0.1/api/events/proj");
        posts.push_back(std::move(document));
    }
    return posts;
}

// The web request module over a stand-in connection, with the services installed.
class CrashReporterTest : public ::testing::Test
{
protected:
    // Members are destroyed in reverse order, so the module outlives both the connection and the
    // services.
    WebRequestModuleScope m_Module;
    FakeWebConnection m_Connection;
    ServicesScope m_Services;
    const core::string m_Url{ "https://127.0.0.1/api/events" };
};

// The count is the total for the connection, not the number of new posts, and it must match
// exactly: one post too many fails as well.
bool WaitForPosts(FakeWebConnection& connection, size_t count)
{
    PumpUntil([&] { return connection.Requests().size() >= count; });
    // Any post beyond the expected would have been started with them; every post ends
    // before the test does (its connection's thread is joined with the request).
    PumpUntilSettled();
    PumpUntil([] { return GetLiveWebRequestCount() == 0; });
    return connection.Requests().size() == count;
}
} // namespace crashreporttest

using namespace crashreporttest;

TEST(ExceptionReport, MembersFollowTheTableAndCutsKeepWholeCharacters)
{
    // This test has no fixture, so it installs the services itself; the constructor of
    // ExceptionReport asks them for the device facts.
    ServicesScope services;
    const ExceptionReport report(core::string("proj"), 42, core::string("Boom \"x\""), core::string("at A()\nat B()"));
    EXPECT_STREQ(report.ToJson().c_str(),
                 "{\"project_id\":\"proj\",\"deviceid\":\"dev\",\"clouduserid\":\"\",\"sdk_ver\":\"u5.6.6f2\",\"platformid\":8,\"sessionid\":42,"
                 "\"message\":\"Boom \\\"x\\\"\",\"stack_trace\":\"at A()\\nat B()\",\"version\":\"\",\"build_guid\":\"\",\"os\":\"\",\"cpu\":\"\","
                 "\"gfx\":\"\",\"device_model\":\"\",\"counter\":1}");

    // One character of three bytes, so a cut can fall after its first or second byte.
    const std::string euro = "\xE2\x82\xAC";
    struct Case
    {
        std::string message, trace;
        size_t messageBytes, traceBytes;
    };
    // In the third case the message has 254 + 2 = 256 bytes and byte 255 continues the last
    // character, so the cut steps back to 254. Its trace has 65537 bytes and steps back from 65535
    // to 65534. In the fourth case the first byte left out is the "x", so both keep their full
    // limit.
    const Case cases[] = {
        { std::string(255, 'm'), std::string(70000, 's'), 255, 65535 },
        { std::string(256, 'm'), std::string(65535, 's'), 255, 65535 },
        { std::string(254, 'm') + "\xC3\xA9", std::string(65534, 's') + euro, 254, 65534 }, // a character across each limit
        { std::string(253, 'm') + "\xC3\xA9" + "x", std::string(65532, 's') + euro + "x", 255, 65535 }, // ending right at it
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message.size());
        const ExceptionReport cut(core::string("proj"), 1, core::string(c.message.c_str(), c.message.size()), core::string(c.trace.c_str(), c.trace.size()));
        EXPECT_EQ(cut.message.size(), c.messageBytes);
        EXPECT_EQ(cut.stackTrace.size(), c.traceBytes);
        rapidjson::Document document;
        const core::string json = cut.ToJson();
        // With this flag the parser also rejects broken UTF-8, so half a character left by a cut
        // would show up as a parse error.
        document.Parse<rapidjson::kParseValidateEncodingFlag>(json.c_str(), json.size());
        EXPECT_FALSE(document.HasParseError());
    }
}

TEST(ExceptionReport, TheKeyHashesTheMessagesStartAndTheTracesFirst4096Bytes)
{
    // The traces differ only after 5000 bytes and the messages only after 300, both beyond the
    // part that is hashed, so the keys must be equal.
    const std::string trace(5000, 't');
    const auto a = ExceptionReport::ReportKey(core::string(std::string(300, 'm').c_str()), core::string((trace + "a").c_str()));
    const auto b = ExceptionReport::ReportKey(core::string((std::string(300, 'm') + "b").c_str()), core::string((trace + "b").c_str()));
    EXPECT_EQ(a, b);
    EXPECT_NE(ExceptionReport::ReportKey(core::string("x"), core::string("")), ExceptionReport::ReportKey(core::string("y"), core::string("")));
    EXPECT_EQ(ExceptionReport::ReportKey(core::string(""), core::string("")).first, CityHash64("", 0));
}

TEST_F(CrashReporterTest, TheFirstOccurrenceIsPostedAtOnceAndRepeatsAtTheFlush)
{
    FakeWebConnection& connection = m_Connection;
    CrashReporter reporter(m_Url, core::string("proj"), 7);
    // These go through the global list and so also test the constructor's registration. The first
    // is posted with counter 1, the other two leave a count of 2 for the flush.
    for (int i = 0; i < 3; ++i)
        GetGlobalCallbacks().logMessageReceived.Invoke(core::string("Boom"), core::string("at A()"), kLogTypeException, true);
    // Neither type is an exception; a post for either would break the exact count awaited below.
    reporter.OnLogMessage(core::string("Error"), core::string(""), kLogTypeError);
    reporter.OnLogMessage(core::string("Warning"), core::string(""), kLogTypeWarning);
    ASSERT_TRUE(WaitForPosts(connection, 1));
    EXPECT_EQ(reporter.Flush(), 1);
    ASSERT_TRUE(WaitForPosts(connection, 2));
    const auto posts = Posts(connection);
    EXPECT_EQ(posts[0]["counter"].GetUint(), 1u);
    EXPECT_EQ(posts[1]["counter"].GetUint(), 2u);
    EXPECT_EQ(posts[1]["sessionid"].GetUint64(), 7u);
    EXPECT_STREQ(posts[1]["message"].GetString(), "Boom");
    EXPECT_EQ(reporter.Flush(), 0) << "the flush forgot them";
}

TEST_F(CrashReporterTest, TheLimitsShutItDownAndItsFlushPostsThePendingCounts)
{
    FakeWebConnection& connection = m_Connection;
    {
        CrashReporter reporter(m_Url, core::string("proj"), 1);
        // The 101st distinct exception exceeds the limit of 100. Each was posted on arrival and
        // none recurred, so the shutdown flush adds nothing and the total stays at 101.
        for (int i = 0; i < 101; ++i)
            reporter.OnLogMessage(core::string(("E" + std::to_string(i)).c_str()), core::string(""), kLogTypeException);
        EXPECT_FALSE(reporter.IsActive());
        // Arrives after the shutdown, so it must not become post 102.
        reporter.OnLogMessage(core::string("Later"), core::string(""), kLogTypeException);
        ASSERT_TRUE(WaitForPosts(connection, 101));
    }
    CrashReporter repeated(m_Url, core::string("proj"), 1);
    // The first call posts and stores a zero count. The 10001 that follow bring it to 10001, the
    // first value above 10000, and the shutdown flush posts that number.
    for (int i = 0; i < 10002; ++i)
        repeated.OnLogMessage(core::string("Again"), core::string(""), kLogTypeException);
    EXPECT_FALSE(repeated.IsActive());
    ASSERT_TRUE(WaitForPosts(connection, 103));
    // The first occurrence's post and the shutdown flush's run side by side: either may arrive first.
    const auto posts = Posts(connection);
    // The first reporter's 101 posts fill indexes 0 to 100, so the second reporter's two are at
    // 101 and 102.
    std::vector<uint32_t> counters{ posts[101]["counter"].GetUint(), posts[102]["counter"].GetUint() };
    std::sort(counters.begin(), counters.end());
    EXPECT_EQ(counters, (std::vector<uint32_t>{ 1u, 10001u }));
}

TEST_F(CrashReporterTest, AManagersReporterExistsOnlyForASessionWithAProjectIdAndReportingEnabled)
{
    EnsureObjectModel();
    CrashReportManager manager(kMemDefault);
    manager.SetRuntimeTypeIndex(manager.GetRuntimeType()->runtimeTypeIndex);
    // The static session callback looks the manager up in this slot; without it the events below
    // would change nothing.
    SetGameManager(kCrashReportManagerSlot, &manager);
    ASSERT_EQ(GetCrashReportManager(), &manager);
    struct Case
    {
        const char* projectId;
        bool enabled, reporter;
    };
    // No project id, reporting disabled, and both conditions met: only the last may create a
    // reporter.
    const Case cases[] = { { "", true, false }, { "proj", false, false }, { "proj", true, true } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.projectId);
        s_ProjectId = c.projectId;
        s_Enabled = c.enabled;
        GetGlobalCallbacks().sessionStateChanged.Invoke(1, 99, 0);
        EXPECT_EQ(manager.GetReporter() != nullptr, c.reporter);
        // Ending the session each time lets the next case start without a reporter, which a new
        // one requires.
        GetGlobalCallbacks().sessionStateChanged.Invoke(0, 99, 0);
        EXPECT_EQ(manager.GetReporter(), nullptr);
    }
    s_Enabled = true;
    s_ProjectId = "proj";
    // The manager lives on the stack, so the slot is emptied before the object goes away.
    SetGameManager(kCrashReportManagerSlot, nullptr);
}
