// The web lists against the local web service on 127.0.0.1: the plain and the signed-in form,
// query values percent-encoded, a newer request cancelling the older, CancelAll; and the table
// records read from list texts (markers, optional fields, bad numbers, dropped records).
#include "Game/Helpers/WebListClient.h"

#include "Game/Literals/ServicesLiterals.h"
#include "Game/Literals/WebPagesLiterals.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/UIFramework/Components/Testing/WebServiceRelay.h"
#include "Runtime/Testing/LogCapture.h"
#include "Tools/GameWebService/TableListAnswers.h"

#include <gtest/gtest.h>

namespace weblistclienttests
{
namespace lit = GameLiterals::WebListTexts;
using Game::WebLists::TableListResponse;
using Game::WebLists::WebListClient;

struct ListFixture
{
    gametest::GameScope scope;
    componenttest::WebServiceRelay web;
    OrvexEngine::MonoBehaviour* host = nullptr;
    std::vector<TableListResponse> replies;
    // The initialiser reads the relay's session, so this member has to stay declared below web.
    std::string savedHeader = web.session->sessionHeader;

    ListFixture()
    {
        // The pending list is static and outlives a test, so anything left in it by earlier code
        // is dropped before this test counts tasks.
        WebListClient::CancelAll();
        gamewebservice::AddTableListAnswerPaths(web.service, gamewebservice::DefaultTableLists("127.0.0.1", 9400));
        ScriptRef<OrvexEngine::GameObject> object = scope.MakeObject("Host");
        // The component serves here as a behaviour to run the request coroutines on; the tests use
        // nothing else of it.
        host = object->AddComponent<Game::MessageHub>().Get();
    }
    ~ListFixture()
    {
        // The callbacks made by Keep point at this fixture, so pending tasks are silenced before
        // its members are destroyed.
        WebListClient::CancelAll();
        web.session->sessionHeader = savedHeader;
    }

    // Each reply is copied, since the response handed to the callback is a local of the reply
    // handler and ends with it. The returned function holds a pointer to the fixture and must not
    // outlive it.
    Game::WebLists::ListCallback Keep()
    {
        return [this](TableListResponse& response) { replies.push_back(response); };
    }
    // Frames until the replies came, each after every answer under way was delivered; while
    // the answers are held, frames alone (a held answer is under way until it is let go).
    void Settle(size_t expected)
    {
        // The limit of 300 frames of 0.02 s is 6 s of game time. A reply that does not come
        // therefore shows up in the caller's size check instead of hanging the test.
        for (int i = 0; i < 300 && replies.size() < expected; ++i)
        {
            if (!web.holdAnswers.load())
                webrequesttest::PumpUntilSettled();
            scope.Frame(0.02);
        }
    }
    // Keeps the requests whose path names the lists, so other traffic to the same service does not
    // disturb the counts.
    std::vector<gamewebservice::WebRequest> ListRequests() const
    {
        std::vector<gamewebservice::WebRequest> out;
        for (const auto& request : web.service.Requests())
            if (request.path.find("lists") != std::string::npos)
                out.push_back(request);
        return out;
    }
};

TEST(WebListClient, AnEmptyTokenGetsAndAnyOtherPostsOneZeroByteWithTheSessionHeader)
{
    struct Case
    {
        const char* token;
        std::string method;
        std::string body;
        bool header;
    };
    // The one-byte body is built by length because a string made from a literal zero character
    // would end at once and be empty.
    const Case cases[] = { { "", "GET", "", false }, { "signed-in", "POST", std::string(1, '\0'), true } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.method);
        ListFixture f;
        f.web.session->sessionHeader = "session-1";
        // The count of -1 has no special treatment in the client and goes into the query as
        // written.
        WebListClient::RequestWithExtra(f.host, Game::WebLists::kKindTablesA, "tables", -1, 1, c.token, f.Keep());
        f.Settle(1);
        ASSERT_EQ(f.replies.size(), 1u);
        EXPECT_TRUE(f.replies[0].success);
        EXPECT_EQ(f.replies[0].items.size(), 2u);
        const auto requests = f.ListRequests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, c.method);
        EXPECT_EQ(requests[0].body, c.body);
        EXPECT_EQ(requests[0].HasHeader(GameLiterals::Services::kSessionHeaderName), c.header);
        // The query is the same for both tokens: the token decides between get and post and does
        // not appear in the address.
        EXPECT_EQ(requests[0].query, "kind=TablesA&name=tables&count=-1&extra=1");
    }
}

TEST(WebListClient, EachRequestFormSendsItsPairsInOrderAndExtraOnlyAsPresence)
{
    using Send = std::function<void(OrvexEngine::MonoBehaviour*, Game::WebLists::ListCallback)>;
    struct Case
    {
        const char* name;
        Send send;
        const char* query;
    };
    const int32_t kind = Game::WebLists::kKindTablesB;
    // The rows with extra 5 and extra 0 both expect the value 1, and the absent extra expects no
    // pair at all. The alternative rows expect kind, name and count to be missing although the
    // calls pass them.
    const Case cases[] = {
        { "plain", [kind](auto* host, auto done) { WebListClient::Request(host, kind, "t", 3, "", done); }, "kind=TablesB&name=t&count=3" },
        { "plain with extra 5", [kind](auto* host, auto done) { WebListClient::RequestWithExtra(host, kind, "t", 3, 5, "", done); },
          "kind=TablesB&name=t&count=3&extra=1" },
        { "plain with the absent extra",
          [kind](auto* host, auto done) { WebListClient::RequestWithExtra(host, kind, "t", 3, WebListClient::kNoExtra, "", done); },
          "kind=TablesB&name=t&count=3" },
        { "alternative", [kind](auto* host, auto done) { WebListClient::RequestAlt(host, kind, "t", 3, "", done); }, "alt=1" },
        { "alternative with extra 0", [kind](auto* host, auto done) { WebListClient::RequestAltWithExtra(host, kind, "t", 3, 0, "", done); },
          "alt=1&extra=1" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fixture of its own for each case lets the test expect exactly one reply and one list
        // request.
        ListFixture f;
        c.send(f.host, f.Keep());
        f.Settle(1);
        ASSERT_EQ(f.replies.size(), 1u);
        const auto requests = f.ListRequests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].query, c.query);
    }
}

TEST(WebListClient, QueryValuesArePercentEncodedSoAValueCannotAddAParameter)
{
    // Inside the value the ampersand becomes %26, the equals sign %3D, the space %20 and the hash
    // %23, while the separators the client writes itself stay plain.
    EXPECT_EQ(WebListClient::WithQuery("http://h/lists?", { { "name", "a&kind=x #1" }, { "count", "3" } }), "http://h/lists?name=a%26kind%3Dx%20%231&count=3");
    ListFixture f;
    // Sent unencoded, this name would read as a second kind parameter. The checks below see the
    // kind that was asked for and the name whole.
    WebListClient::Request(f.host, Game::WebLists::kKindTablesB, "a&kind=TablesA", 5, "", f.Keep());
    f.Settle(1);
    const auto requests = f.ListRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].QueryValues().at("kind"), "TablesB");
    EXPECT_EQ(requests[0].QueryValues().at("name"), "a&kind=TablesA");
    EXPECT_EQ(requests[0].QueryValues().count("extra"), 0u) << "no extra given";
}

TEST(WebListClient, ANewerRequestCancelsTheOlderAndCancelAllRunsNoCallback)
{
    {
        // The inner block ends this fixture, and with it the pending list, before the second half
        // begins counting tasks.
        ListFixture f;
        // The answers wait, so the first download is still under way when the second is asked.
        f.web.holdAnswers = true;
        WebListClient::Request(f.host, Game::WebLists::kKindTablesA, "first", 1, "", f.Keep());
        // Both requests carry the shared list key, so this call flags the first task as cancelled
        // and takes it off the list.
        WebListClient::Request(f.host, Game::WebLists::kKindTablesA, "second", 1, "", f.Keep());
        // While the answers are held, the one reply that can arrive is the cancelled one, which is
        // why it is expected first in the list.
        f.Settle(1);
        f.web.connection.Release();
        // Clearing the flag makes Settle pump the answers again; with it set, Settle would run
        // frames alone.
        f.web.holdAnswers = false;
        f.Settle(2);
        ASSERT_EQ(f.replies.size(), 2u);
        EXPECT_EQ(f.replies[0].name, "first");
        EXPECT_EQ(f.replies[0].code, Game::WebLists::kCancelled);
        EXPECT_FALSE(f.replies[0].success);
        EXPECT_EQ(f.replies[1].code, Game::WebLists::kSuccess);
        EXPECT_EQ(WebListClient::PendingTasks().size(), 1u) << "a finished task stays until the next of its key";
    }
    {
        ListFixture f;
        // Held, so that no answer can come back before CancelAll: all three are still pending.
        f.web.holdAnswers = true;
        // Three different keys keep the requests from cancelling one another, so all three stand
        // in the list together.
        for (const char* key : { "a", "b", "c" })
        {
            Game::WebLists::WebRequestOptions options;
            options.Set(key, { { "kind", "TablesA" } });
            // The options may be a local of the loop because the task copies the parameters, body
            // and headers it needs. The callback adds an empty response merely as a mark that it
            // ran.
            WebListClient::Send(f.host, f.web.service.BaseUrl() + "/api/lists?", &options, [&f](Game::WebLists::WebTask&) { f.replies.emplace_back(); });
        }
        EXPECT_EQ(WebListClient::PendingTasks().size(), 3u);
        WebListClient::CancelAll();
        EXPECT_TRUE(WebListClient::PendingTasks().empty());
        f.web.connection.Release();
        // Frames run on after the answers are released, to give a callback that should have been
        // silenced the chance to show itself.
        webrequesttest::FramesSettled(50, [&] { f.scope.Frame(0.02); });
        EXPECT_TRUE(f.replies.empty());
    }
}

TEST(TableListResponse, RecordsReadTheirFieldsAndBadOnesAreLoggedAndDropped)
{
    LogCapture log;
    TableListResponse response(Game::WebLists::kKindTablesB);
    // The hash ends a record and the comma a field. Four records are given; the one holding just
    // the id 9 is dropped, which leaves three, and the hash at the end adds none. The marker and
    // the stray quote around Blue are cut from its name.
    response.Parse(std::nullopt, std::string("7,[*]Blue\",0.5,1,20/100,3/9,H:9400#8,Red#9#10,Gold,x,2,1/2,1/4,G#"));
    ASSERT_EQ(response.items.size(), 3u);
    EXPECT_TRUE(response.success);
    // The cast relies on the kind given to the response, which decides the record type it creates.
    auto* blue = static_cast<Game::WebLists::TableRecordB*>(response.items[0].get());
    EXPECT_EQ(blue->id, 7);
    EXPECT_EQ(blue->name, "Blue");
    EXPECT_TRUE(blue->marked);
    EXPECT_EQ(blue->amountA, 0.5);
    // A pair such as 20/100 is split at the slash, so the upper bound is 100; in the same way 3/9
    // gives 3 players of at most 9.
    EXPECT_EQ(blue->rangeHigh, 100.0);
    EXPECT_EQ(blue->players, 3);
    EXPECT_EQ(blue->maxPlayers, 9);
    ASSERT_TRUE(blue->HasEndpoint());
    EXPECT_EQ(blue->endpoint->port, 9400);
    EXPECT_EQ(blue->endpoint->kind, 1);
    // Red ends after its name, so its remaining fields keep their defaults: no endpoint, and
    // player counts of 0 and 0.
    auto* red = static_cast<Game::WebLists::TableRecordB*>(response.items[1].get());
    EXPECT_EQ(red->name, "Red");
    EXPECT_FALSE(red->endpoint);
    EXPECT_TRUE(red->IsFull()) << "0 of 0";
    auto* gold = static_cast<Game::WebLists::TableRecordB*>(response.items[2].get());
    // The amount written as x cannot be read, so it becomes 0 with one warning, and the record is
    // kept.
    EXPECT_EQ(gold->amountA, 0.0);
    ASSERT_TRUE(gold->endpoint);
    EXPECT_EQ(gold->endpoint->port, 9339) << "no colon keeps the default port";
    EXPECT_EQ(log.Count(lit::kRecordFailurePrefix), 1u) << "the record of only an id";
    const std::string indexMessage = "Index was outside the bounds of the array.";
    EXPECT_TRUE(log.Contains(std::string(lit::kRecordFailurePrefix) + Game::WebLists::RequestKindName(Game::WebLists::kKindTablesB) +
                             lit::kRecordFailureMid + indexMessage + lit::kListJoin + "System.IndexOutOfRangeException: " + indexMessage))
        << "the failure's message, then its full text form";
    EXPECT_EQ(log.Count(lit::kRecordFieldWarning), 1u) << "the unreadable amount";
}

TEST(TableListResponse, ResultCodesOfEmptyFailedCancelledAndUnknownKindReplies)
{
    struct Case
    {
        const char* name;
        int32_t kind;
        std::optional<std::string> error;
        std::optional<std::string> text;
        bool success;
        int32_t code;
        size_t warnings;
    };
    // Empty input and bare separators are successes without records. A cancelled request is told
    // from a failed one by its error text alone. The kind without records logs a warning for each
    // of its two records, and the unreadable port costs the endpoint but not the record.
    const Case cases[] = {
        { "empty", 11, std::nullopt, std::string(), true, 0, 0 },
        { "only separators", 11, std::nullopt, std::string("##"), true, 0, 0 },
        { "failed", 11, std::string("404 Not Found"), std::nullopt, false, -8999, 0 },
        { "cancelled", 11, std::string(lit::kRequestCancelledText), std::nullopt, false, 7, 0 },
        { "a kind without records", 5, std::nullopt, std::string("1,A#2,B#"), true, 0, 2 },
        { "a bad port", 12, std::nullopt, std::string("1,A,1,2,3/4,1/2,h:port"), true, 0, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A capture for each case starts the warning counts at zero.
        LogCapture log;
        TableListResponse response(c.kind);
        response.Parse(c.error, c.text);
        EXPECT_EQ(response.success, c.success);
        EXPECT_EQ(response.code, c.code);
        // The two kinds of warning are added up so that one expected number serves every row.
        EXPECT_EQ(log.Count(lit::kUnknownKindWarning) + log.Count(lit::kRecordFieldWarning), c.warnings);
        if (c.kind == 12)
        {
            ASSERT_EQ(response.items.size(), 1u);
            EXPECT_FALSE(response.items[0]->HasEndpoint());
        }
    }
}
} // namespace weblistclienttests
