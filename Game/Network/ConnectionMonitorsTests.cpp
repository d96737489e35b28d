// The connection monitors over a manager with a fake client: which monitor subscribes on which
// connection kind, one handler per event after re-enabling, the sign-in reply check and the
// newer client's sign-in after any connection result.
#include "Game/Network/ConnectionMonitors.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Literals/NetworkLiterals.h"
#include "Game/Network/ConnectionManager.h"
#include "Game/Network/Testing/FakeClient.h"
#include "Game/Testing/GameTestSupport.h"
#include "ServerClient/Legacy/LegacyDataObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace connectionmonitorstests
{
using namespace Game;
using namespace gametest;
namespace Literals = GameLiterals::Network;

// Holds one manager wired to a FakeClient, so a test can raise the manager's events by hand and
// read back which client calls followed. Each case builds its own fixture, which starts the call
// list and handler lists afresh.
struct MonitorFixture
{
    GameScope scope;
    ConnectionManager* manager = nullptr;
    // Borrowed pointer: the manager owns the client through its unique_ptr, so this is usable only
    // while manager->client still holds the same object.
    FakeClient* fake = nullptr;

    explicit MonitorFixture(int32_t kind)
    {
        manager = scope.AddScript<ConnectionManager>(GameClass("ConnectionManager"));
        auto client = std::make_unique<FakeClient>();
        // Taken before the move on the next line, which leaves the local unique_ptr null.
        fake = client.get();
        manager->client = std::move(client);
        manager->SetConnectionKind(kind);
    }

    // The handler counts of the lists the monitors use, in a fixed order.
    std::vector<size_t> Counts() const
    {
        const ConnectionManager& m = *manager;
        // The order must match the column order of the expected vectors in the subscription test,
        // because the comparison is by position alone.
        return { m.Connection.Count(),         m.ConnectionLost.Count(),       m.LoginResult.Count(),
                 m.SessionToken.Count(),       m.RoomJoin.Count(),             m.LegacyJsonResponse.Count(),
                 m.LegacyObjectResponse.Count(), m.LegacyTextResponse.Count(), m.ExtensionResponse.Count() };
    }

    // The tests activate the object themselves after this returns, so WatchedManager is already
    // set by the time they call SetActive(true).
    template<class T>
    T* AddMonitor(const char* className, ::GameObject** outObject)
    {
        T* monitor = scope.AddScript<T>(GameClass(className), false, outObject);
        monitor->WatchedManager = ScriptRef<ConnectionManager>(manager);
        return monitor;
    }

    // Counts whole entries that equal the text, not prefixes: "Login alice" is not counted by a
    // query for "Login". The count covers the fixture's whole life, so later checks in a test
    // include earlier calls.
    size_t Calls(const std::string& call) const { return size_t(std::count(fake->calls.begin(), fake->calls.end(), call)); }
};

// Subtracts position by position, so both vectors need the same length. The counts are unsigned: a
// list that lost a handler wraps to a huge number and fails the comparison instead of passing as
// zero.
std::vector<size_t> Added(const std::vector<size_t>& before, const std::vector<size_t>& after)
{
    std::vector<size_t> added;
    for (size_t i = 0; i < before.size(); ++i)
        added.push_back(after[i] - before[i]);
    return added;
}
} // namespace connectionmonitorstests

using namespace connectionmonitorstests;

TEST(ConnectionMonitors, EachSubscribesOnlyOnItsOwnKindAndOncePerEventAfterReenabling)
{
    struct Case
    {
        const char* name;
        const char* monitor;
        int32_t kind;
        // Number of SetActive(true) calls. With 2 the object goes on, off and on again, which is
        // what would expose a handler left behind by the first round.
        int enableCycles;
        std::vector<size_t> added; // Connection, ConnectionLost, LoginResult, SessionToken, RoomJoin, Json, Object, Text, Extension
        // The component's own enabled flag, not the object's active state: on the other kind the
        // object stays active while the monitor ends up disabled.
        bool enabledAfter;
    } cases[] = {
        { "older monitor on kind 1", "LegacyClientMonitor", 1, 1, { 0, 0, 0, 0, 0, 0, 0, 0, 0 }, false },
        { "newer monitor on kind 1", "ServerClientMonitor", 1, 1, { 1, 1, 1, 0, 1, 0, 0, 0, 1 }, true },
        { "older monitor on kind 0, enabled twice", "LegacyClientMonitor", 0, 2, { 1, 0, 1, 1, 1, 1, 1, 1, 0 }, true },
        { "newer monitor on kind 0", "ServerClientMonitor", 0, 1, { 0, 0, 0, 0, 0, 0, 0, 0, 0 }, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MonitorFixture f(c.kind);
        ::GameObject* object = nullptr;
        // The monitor type is a template argument and has to be chosen at compile time, so the
        // name picks between two instantiations. The casts give both branches of the conditional
        // one common type.
        OrvexEngine::MonoBehaviour* monitor = std::string(c.monitor) == "LegacyClientMonitor"
                                                  ? static_cast<OrvexEngine::MonoBehaviour*>(f.AddMonitor<LegacyClientMonitor>(c.monitor, &object))
                                                  : static_cast<OrvexEngine::MonoBehaviour*>(f.AddMonitor<ServerClientMonitor>(c.monitor, &object));
        // Measured before activation, so handlers the manager already has are subtracted and only
        // the monitor's own remain.
        const std::vector<size_t> before = f.Counts();
        for (int i = 0; i < c.enableCycles; ++i)
        {
            // The first round has nothing to switch off. Later rounds deactivate first, so that
            // SetActive(true) is a real change of state.
            if (i > 0)
                object->SetActive(false);
            object->SetActive(true);
        }
        // In the case enabled twice, a handler that was not removed on deactivation would show as
        // 2 where the table expects 1.
        EXPECT_EQ(Added(before, f.Counts()), c.added);
        EXPECT_EQ(monitor->get_enabled(), c.enabledAfter);
    }
}

TEST(ConnectionMonitors, TheSignInReplyCheckReactsToItsWordsOnly)
{
    struct Case
    {
        const char* name;
        const char* result; // null: no result text
        // Expected JoinRoom and Send calls after one reply. The success word leads to one of each,
        // every other row to none.
        size_t joins;
        size_t sends;
        std::string signInLine; // empty: no sign-in reaction
    } cases[] = {
        { "success word", Literals::kMonitorSuccessWord, 1, 1, std::string(Literals::kMonitorLoginLine) + "True, , , " },
        { "failure word", Literals::kMonitorFailureWord, 0, 0, std::string(Literals::kMonitorLoginLine) + "False, , , bad password" },
        { "another word", "logok", 0, 0, "" },
        { "no result text", nullptr, 0, 0, "" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MonitorFixture f(kConnectionKindLegacyClient);
        ::GameObject* object = nullptr;
        f.AddMonitor<LegacyClientMonitor>("LegacyClientMonitor", &object);
        object->SetActive(true);
        auto reply = std::make_shared<LegacyDataObject>();
        if (c.result != nullptr)
            reply->Put(std::string(Literals::kMonitorCommandKey), LegacyValue(std::string(c.result)));
        // Every reply carries the error text, including the successful one. The expected line
        // "True, , , " therefore also proves that the text is left out on success.
        reply->Put(std::string(Literals::kMonitorErrorKey), LegacyValue(std::string("bad password")));
        // Starts after activation, just before the reply is raised, so the entries checked below
        // belong to the reaction to that reply.
        LogCapture log;
        f.manager->LegacyObjectResponse.Raise(reply);
        EXPECT_EQ(f.Calls(std::string("JoinRoom ") + Literals::kMonitorRoomName), c.joins);
        EXPECT_EQ(f.Calls("Send"), c.sends);
        // Expected in all four cases: the object line does not depend on the result word, or on
        // there being one.
        EXPECT_TRUE(log.Contains(Literals::kMonitorObjectLine));
        size_t signInLines = 0;
        // rfind with position 0 matches only at the start of the message, so this picks the lines
        // that begin with the sign-in prefix and ignores the object line unless it begins the same
        // way.
        for (const CapturedLog& entry : log.Entries())
            if (entry.message.rfind(Literals::kMonitorLoginLine, 0) == 0)
            {
                ++signInLines;
                EXPECT_EQ(entry.message, c.signInLine) << "the reaction's four values, the failure's error text last";
            }
        // Needed besides the text check inside the loop, which would pass without running if no
        // sign-in line was logged at all.
        EXPECT_EQ(signInLines, c.signInLine.empty() ? 0u : 1u);
    }
    MonitorFixture f(kConnectionKindLegacyClient);
    ::GameObject* object = nullptr;
    LegacyClientMonitor* monitor = f.AddMonitor<LegacyClientMonitor>("LegacyClientMonitor", &object);
    // Calls the check directly on a monitor that was never activated, so the null-reference error
    // comes from the check itself and not through an event.
    EXPECT_EQ(bindingstest::Catch([&] { monitor->CheckSignInReply(nullptr); }).className, "System.NullReferenceException");
}

TEST(ConnectionMonitors, SignInFollowsTheTokenOrTheConnectionResultAndTheFirstRequestFollowsSuccess)
{
    {
        MonitorFixture f(kConnectionKindServerClient);
        ::GameObject* object = nullptr;
        f.AddMonitor<ServerClientMonitor>("ServerClientMonitor", &object);
        object->SetActive(true);
        f.manager->Connection.Raise(false, std::string("refused"));
        EXPECT_EQ(f.Calls(std::string("Login ") + Literals::kMonitorUserName), 1u) << "also after a failed connection";
        // A refused sign-in must not trigger the first request, so the Send count stays 0 until
        // the successful result below.
        f.manager->LoginResult.Raise(false, std::string(), nullptr, std::string("no"));
        EXPECT_EQ(f.Calls("Send"), 0u);
        f.manager->LoginResult.Raise(true, std::string("monitor"), nullptr, std::string());
        EXPECT_EQ(f.Calls("Send"), 1u);
    }
    {
        // A new fixture, so the calls recorded for the newer client do not count here.
        MonitorFixture f(kConnectionKindLegacyClient);
        ::GameObject* object = nullptr;
        f.AddMonitor<LegacyClientMonitor>("LegacyClientMonitor", &object);
        object->SetActive(true);
        f.manager->Connection.Raise(true, std::string());
        EXPECT_EQ(f.Calls(std::string("Login ") + Literals::kMonitorUserName), 0u) << "the older kind waits for the token";
        // The token, not the connection result, is what makes the older monitor sign in: the Login
        // count goes from 0 to 1 here.
        f.manager->SessionToken.Raise(std::string("tok"));
        EXPECT_EQ(f.Calls(std::string("Login ") + Literals::kMonitorUserName), 1u);
        f.manager->LoginResult.Raise(true, std::string("monitor"), nullptr, std::string());
        EXPECT_EQ(f.Calls(std::string("JoinRoom ") + Literals::kMonitorRoomName), 1u);
        EXPECT_EQ(f.Calls("Send"), 1u);
    }
}

namespace connectionmonitorstests
{
// Sets (or, with null, removes) an environment variable for one scope, restoring it after.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* name, const char* value) : m_Name(name)
    {
        // Copied into a string at once, because the pointer from getenv may stop being valid when
        // setenv or unsetenv changes the variable.
        if (const char* old = std::getenv(name))
            m_Old = std::string(old);
        // Null and "" differ: null removes the variable, while "" leaves it defined with an empty
        // value.
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        // An empty optional means the variable did not exist before, so it is removed again. A
        // variable that existed with an empty value is put back as empty.
        if (m_Old)
            setenv(m_Name.c_str(), m_Old->c_str(), 1);
        else
            unsetenv(m_Name.c_str());
    }

private:
    std::string m_Name;
    std::optional<std::string> m_Old;
};
} // namespace connectionmonitorstests

TEST(ConnectionMonitors, TheSignInNameAndPasswordComeFromTheEnvironment)
{
    using connectionmonitorstests::ScopedEnvironment;
    struct Case
    {
        // Null stands for an unset variable and "" for one set to nothing; both rows expect the
        // default user name and an empty password.
        const char* user;
        const char* password;
        std::string expectedUser;
        std::string expectedPassword;
    } cases[] = {
        { nullptr, nullptr, Literals::kMonitorUserName, "" },
        { "", "", Literals::kMonitorUserName, "" },
        { "alice", "s3cret", "alice", "s3cret" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expectedUser + "/" + c.expectedPassword);
        // Both overrides must be in place before ReadMonitorCredentials runs, and they are undone
        // at the end of each pass, so no row sees the values of another.
        ScopedEnvironment user(Literals::kMonitorUserVariable, c.user);
        ScopedEnvironment password(Literals::kMonitorPasswordVariable, c.password);
        const MonitorCredentials credentials = ReadMonitorCredentials();
        EXPECT_EQ(credentials.userName, c.expectedUser);
        EXPECT_EQ(credentials.password, c.expectedPassword);
    }
    // Set before the monitor is activated and before the connection result is raised, so the name
    // applies whichever of the two reads it. The override lasts until the test ends.
    ScopedEnvironment user(Literals::kMonitorUserVariable, "alice");
    MonitorFixture f(kConnectionKindServerClient);
    ::GameObject* object = nullptr;
    f.AddMonitor<ServerClientMonitor>("ServerClientMonitor", &object);
    object->SetActive(true);
    f.manager->Connection.Raise(true, std::string());
    EXPECT_EQ(f.Calls("Login alice"), 1u);
}
