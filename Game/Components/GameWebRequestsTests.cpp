// What of a game web request may reach the log: addresses cut at the service base, and error
// texts with the address taken out in whatever form the platform quoted it.
#include "Game/Components/GameWebRequests.h"

#include "Game/Home/Testing/WebPanelTestSupport.h"
#include "Game/Literals/ServicesLiterals.h"
#include "Game/Services/SessionManager.h"
#include "Game/Testing/GameTestSupport.h"

#include <gtest/gtest.h>

namespace gamewebrequeststests
{
using namespace Game;

TEST(GameWebRequests, LoggedAddressesAndErrorsKeepNothingAfterTheServiceBase)
{
    gametest::GameScope scope;
    SessionManager* session = SessionManager::GetInstance();
    session->config = std::make_shared<SessionConfig>();
    session->config->requestPath = GameLiterals::Services::kWebRequestPath;
    session->SetBaseUrl("http://127.0.0.1:8080");
    const std::string base = session->GetUrl();
    const std::string address = base + "password.txt?old=" + EscapeForAddress("a&b c") + "&new=" + EscapeForAddress("x#y");
    EXPECT_EQ(EscapeForAddress("a&b c#="), "a%26b+c%23%3d");

    const struct
    {
        const char* name;
        std::string address, error, logged;
    } cases[] = {
        { "quoted as sent", address, "Could not connect to the server. (" + address + ")", "Could not connect to the server. (" + base + ")" },
        { "quoted decoded", address, "failed: " + base + "password.txt?old=a&b c&new=x#y.", "failed: " + base },
        { "quoted twice, in quotes", address, "'" + address + "' then " + address, "'" + base + "' then " + base },
        { "quoted in part", address, "at " + base + "password.txt?old=zzz done", "at " + base + " done" },
        { "not quoted", address, "The request timed out.", "The request timed out." },
        { "outside the service", "http://other.test/page?token=1", "bad http://other.test/page?token=1", "bad http://other.test/page" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ErrorForLog(c.error, c.address), c.logged);
    }
    EXPECT_EQ(AddressForLog(address), base);
    EXPECT_EQ(AddressForLog("http://other.test/page?token=1"), "http://other.test/page");

    // No session configuration yet: only the query is cut.
    session->config.reset();
    EXPECT_EQ(AddressForLog("http://127.0.0.1:8080/api/a?b=c"), "http://127.0.0.1:8080/api/a");
}

// The session header goes to the service's host only: a post another host is named for (an
// address format or an answer pointing elsewhere) arrives without it.
TEST(GameWebRequests, OnlyTheServicesHostGetsTheSessionHeader)
{
    webpaneltest::WebPanelFixture f;
    gamewebservice::GameWebService other;
    std::string error;
    ASSERT_TRUE(other.Start(&error)) << error;
    const std::string path = f.Path("board");
    ScriptRef<OrvexEngine::WWW> own = StartGamePost(f.service->BaseUrl() + path);
    ScriptRef<OrvexEngine::WWW> elsewhere = StartGamePost(other.BaseUrl() + path);
    ASSERT_TRUE(f.RunUntil([&] { return own->get_isDone() && elsewhere->get_isDone(); }));
    const auto ownRequests = f.service->RequestsFor(path);
    const auto otherRequests = other.RequestsFor(path);
    ASSERT_EQ(ownRequests.size(), 1u);
    ASSERT_EQ(otherRequests.size(), 1u);
    EXPECT_EQ(ownRequests[0].Header(GameLiterals::Services::kSessionHeaderName), "session=s1; Path=/");
    EXPECT_FALSE(otherRequests[0].HasHeader(GameLiterals::Services::kSessionHeaderName));
    own->Dispose();
    elsewhere->Dispose();
    other.Stop();
}
} // namespace gamewebrequeststests
