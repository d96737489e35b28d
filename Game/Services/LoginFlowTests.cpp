// The login flow over the newer game-server client against the local game server on 127.0.0.1:
// the sign-in that follows the connection, the loss that resets the flow, the pending calls'
// time-out and reply matching, the reply-type table's dispatch and its logged failures.
#include "Game/Services/LoginFlow.h"

#include "Game/Testing/GameTestSupport.h"
#include "Game/Testing/NetworkFrames.h"
#include "Runtime/Testing/LogCapture.h"
#include "ServerClient/Data/TypedObject.h"
#include "ServerClient/Transport/Testing/ClientTestSupport.h"
#include "ServerClient/Transport/Testing/TestTcpPeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace loginflowtests
{
using namespace Game;
using namespace gametest;

// A request of kind 7; its command name is the kind's name when answered names it (the echo
// then answers under the pending call's key) and another name otherwise.
struct SeatRequest : RequestDescriptor
{
    // The answered flag picks the command name, and with it whether the echoed reply can find the
    // pending call.
    explicit SeatRequest(int32_t seatNumber, bool answered) : seat(seatNumber), answeredByName(answered) {}
    TypedObjectRef GetRequestParameters() override
    {
        TypedObjectRef parameters = TypedObject::NewInstance();
        parameters->PutInt("seat", seat);
        return parameters;
    }
    std::string GetCommandName() override { return answeredByName ? RequestKindName(7) : std::string("unanswered"); }
    int32_t GetRequestKind() override { return 7; }
    int32_t seat;
    bool answeredByName;
};

// The reply object handed to a SendRequest callback. It does not derive from ResponseMessage, so
// it has no Handle step: the callback does the work.
struct SeatReply
{
    explicit SeatReply(int32_t) {}
    void Initialize(const TypedObjectRef& reply)
    {
        // A null reply or one without the key leaves seat at -1, which no test sends, so missing
        // data cannot pass for a real seat.
        if (reply && reply->ContainsKey("seat"))
            seat = reply->GetInt("seat");
    }
    int32_t seat = -1;
};

// A reply type that records what the dispatch did with it.
struct ProbeReply : ResponseMessage
{
    explicit ProbeReply(int32_t number) : ResponseMessage(number) { constructedWith = number; }
    void ReadFields(const TypedObjectRef& data) override
    {
        // Throws before text is set, so a refused read can be told from a refused handle.
        if (failRead)
            throw std::runtime_error("read refused");
        text = data ? data->GetText("t").value_or("") : "";
    }
    void Handle() override
    {
        // Throws before the push, so a failed apply step leaves no entry in handled.
        if (failHandle)
            throw std::runtime_error("handle refused");
        handled.push_back(text);
    }
    std::string text;
    // These are static because the dispatch makes the instance itself and the test never holds it.
    static inline int32_t constructedWith = 0;
    static inline bool failRead = false;
    static inline bool failHandle = false;
    static inline std::vector<std::string> handled;
};

// Gives each test its own server and its own flow pointed at it. Members are destroyed in reverse
// order, so the server goes before the scope in which the flow was made.
class LoginFlowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server = clienttest::StartServer();
        // A fatal failure in SetUp keeps the test body from running, so the tests use server and
        // flow without checking them again.
        ASSERT_TRUE(server);
        flow = scope.AddScript<LoginFlow>(GameClass("LoginFlow"));
        ASSERT_NE(flow, nullptr);
        flow->host = "127.0.0.1";
        // The port is known only once the server runs, so the server has to start before the flow
        // is set up.
        flow->port = int32_t(server->Port());
        flow->userName = "erin";
        flow->password = "s3cret-pw";
        // The probe's statics outlive a test; without this reset, entries and failure switches
        // would leak into the next one.
        ProbeReply::handled.clear();
        ProbeReply::failRead = ProbeReply::failHandle = false;
    }

    // Connect only starts the attempt; loggedIn turns true while frames run. A failed ASSERT
    // returns from this helper only, as gtest's fatal assertions do.
    void SignIn()
    {
        flow->Connect();
        ASSERT_TRUE(FramesUntil(scope, [&] { return flow->loggedIn; }));
    }

    GameScope scope;
    std::unique_ptr<gameserver::GameServer> server;
    LoginFlow* flow = nullptr;
};

TEST_F(LoginFlowTest, TheConnectionSignsInOnceAndNoLineShowsThePassword)
{
    // Opened before the sign-in so that the lines written while connecting are captured too.
    LogCapture log;
    SignIn();
    EXPECT_EQ(server->Stats().signedIn, 1);
    EXPECT_EQ(LoginFlow::GetInstance(), flow) << "the scene's one login flow";
    EXPECT_TRUE(log.Contains("erin")) << "the sign-in line names the user";
    EXPECT_TRUE(log.Contains(flow->zone));
    // Checks each captured line, not just the one that names the user.
    for (const CapturedLog& entry : log.Entries())
        EXPECT_EQ(entry.message.find("s3cret-pw"), std::string::npos) << entry.message;
    // The extra frames give a repeated sign-in time to show up in the server's count.
    scope.Frames(5);
    EXPECT_EQ(server->Stats().signedIn, 1) << "one sign-in per connection";
}

TEST_F(LoginFlowTest, ALostConnectionResetsTheFlow)
{
    SignIn();
    // An entry put in by hand makes the empty() check below mean something: the reset must have
    // removed it.
    flow->GetReplyTypes()["probe"] = ReplyType::Of<ProbeReply>();
    // The loss starts on the server's side, so the flow learns of it only as frames run.
    ASSERT_TRUE(server->Kick("erin", 0));
    ASSERT_TRUE(FramesUntil(scope, [&] { return flow->GetClient() == nullptr; }));
    EXPECT_FALSE(flow->loggedIn);
    EXPECT_TRUE(flow->GetReplyTypes().empty());
    EXPECT_EQ(flow->client, nullptr);
    scope.Frames(2); // the dropped client goes outside its own event drain
}

TEST_F(LoginFlowTest, AResetClosesTheDroppedClientsConnection)
{
    SignIn();
    ASSERT_EQ(server->Stats().connections, 1);
    flow->GetReplyTypes()["probe"] = ReplyType::Of<ProbeReply>();
    flow->Reset();
    EXPECT_EQ(flow->GetClient(), nullptr);
    EXPECT_FALSE(flow->loggedIn);
    EXPECT_TRUE(flow->GetReplyTypes().empty());
    // No frames run during this wait, so the connection has to close without help from a later
    // frame. The server notices in its own time, hence the polling up to kWaitLimit.
    const auto limit = std::chrono::steady_clock::now() + clienttest::kWaitLimit;
    while (server->Stats().connections != 0 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(server->Stats().connections, 0) << "nothing reads a dropped client: its connection is closed";
    // The count falls from 1 to 0, so signedIn tells who is signed in now and not how many
    // sign-ins there have been.
    EXPECT_EQ(server->Stats().signedIn, 0);
}

// A reply type whose apply step resets the flow: the reset runs inside the client's own event
// drain, with the next reply still queued behind it in the same drain.
struct ResettingReply : ResponseMessage
{
    explicit ResettingReply(int32_t number) : ResponseMessage(number) {}
    void Handle() override
    {
        // Counted before the reset, so the count stands whatever the reset does to the flow.
        ++handled;
        LoginFlow::GetInstance()->Reset();
    }
    static inline int handled = 0;
};

TEST_F(LoginFlowTest, AResetInsideTheClientsOwnEventDrainKeepsTheClientAliveUntilTheDrainEnds)
{
    SignIn();
    ResettingReply::handled = 0;
    // The server echoes a command under its own name, so "again" serves both as the command and as
    // the key of the reply type.
    flow->GetReplyTypes()["again"] = ReplyType::Of<ResettingReply>();
    struct Payload : RequestMessage
    {
        Payload() : RequestMessage(0) {}
    } payload;
    ASSERT_TRUE(flow->SendNamedCommand("again", payload));
    ASSERT_TRUE(flow->SendNamedCommand("again", payload));
    // Both echoes in before the next drain.
    const auto limit = std::chrono::steady_clock::now() + clienttest::kWaitLimit;
    // No frame runs here, so the echoes stay unread. The records show that the server received
    // both commands, not that its replies have reached the client.
    while (server->GameRecords("erin").size() < 2 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Gives the second echo time to arrive, so that the single frame below finds both replies in
    // one drain. The first handles and resets; the second must not raise the count to 2.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    scope.Frame(0.02);
    EXPECT_EQ(ResettingReply::handled, 1) << "the second reply finds the reply types gone";
    EXPECT_EQ(flow->GetClient(), nullptr);
    scope.Frames(3); // the dropped client goes now, outside its drain
    EXPECT_EQ(flow->GetClient(), nullptr);
}

// The request goes out under a name other than its kind's, so the echo does not match the pending
// call and only the time-out of 5 can remove it.
TEST_F(LoginFlowTest, AnUnansweredCallLeavesOnTheFirstTickAtItsTimeOutWithoutItsCallback)
{
    SignIn();
    int callbacks = 0;
    flow->SendRequest<SeatReply>(std::make_shared<SeatRequest>(2, false), [&](const std::shared_ptr<SeatReply>&, int32_t, PendingCall*) { ++callbacks; },
                                 nullptr, 5);
    ASSERT_EQ(flow->pendingCalls.size(), 1u);
    // 0.25 s frames: twenty of them sum to exactly 5 s; the twenty-first tick finds it expired.
    for (int frame = 1; frame <= 20; ++frame)
    {
        scope.Frame(0.25);
        ASSERT_EQ(flow->pendingCalls.size(), 1u) << "frame " << frame;
    }
    // A call whose Elapsed equals its time-out is still pending after that tick. The frame length
    // of 0.25 is exact in binary, so twenty additions give 5 without rounding.
    EXPECT_FLOAT_EQ(flow->pendingCalls.begin()->second->Elapsed, 5.0f);
    scope.Frame(0.25);
    EXPECT_TRUE(flow->pendingCalls.empty());
    // Further frames would bring out a late callback, for instance one run by the expiry.
    scope.Frames(10);
    EXPECT_EQ(callbacks, 0);
}

TEST_F(LoginFlowTest, TwoCallsOfOneKindBothGoOutAndTheFirstReplyReachesTheFirstCallback)
{
    SignIn();
    std::vector<int32_t> seats;
    // The codes keep the cases apart: -2 is a null reply, -1 a reply without a seat, and 3 or 8
    // the echo of one request.
    auto onReply = [&](const std::shared_ptr<SeatReply>& reply, int32_t, PendingCall*) { seats.push_back(reply ? reply->seat : -2); };
    flow->SendRequest<SeatReply>(std::make_shared<SeatRequest>(3, true), onReply, nullptr, 5);
    flow->SendRequest<SeatReply>(std::make_shared<SeatRequest>(8, true), onReply, nullptr, 5);
    // Both requests have kind 7 and so share one key: the second call adds no entry of its own,
    // though its command is still sent.
    EXPECT_EQ(flow->pendingCalls.size(), 1u);
    ASSERT_TRUE(FramesUntil(scope, [&] {
        int sent = 0;
        for (const auto& record : server->GameRecords("erin"))
            sent += record.detail == RequestKindName(7);
        return sent == 2 && !seats.empty();
    }));
    // Time for the echo of seat 8 to arrive. The first reply has used up the shared entry, so
    // seats stays { 3 } and the second callback does not run.
    scope.Frames(10);
    EXPECT_EQ(seats, std::vector<int32_t>{ 3 });
    EXPECT_TRUE(flow->pendingCalls.empty());
}

TEST_F(LoginFlowTest, RepliesGoToTheirRegisteredTypeAndFailuresAreLogged)
{
    SignIn();
    flow->GetReplyTypes()["probe"] = ReplyType::Of<ProbeReply>();
    TypedObjectRef data = TypedObject::NewInstance();
    data->PutText("t", "hello");
    {
        // The capture lives only in this block, so it sees the unknown reply's dispatch and
        // nothing else.
        LogCapture log;
        flow->Dispatch("nobody-waits", data);
        EXPECT_TRUE(log.Entries().empty()) << "an unknown reply is ignored silently";
    }
    flow->Dispatch("probe", data);
    EXPECT_EQ(ProbeReply::handled, std::vector<std::string>{ "hello" });
    // The dispatch passes the table entry's typeHash to the reply's constructor.
    EXPECT_EQ(ProbeReply::constructedWith, flow->GetReplyTypes()["probe"].typeHash);
    // Null data still runs both steps: ReadFields turns it into an empty text and Handle adds that
    // as the second entry.
    flow->Dispatch("probe", nullptr);
    EXPECT_EQ(ProbeReply::handled.back(), "") << "no data reads as empty fields";

    struct Case
    {
        bool failRead, failHandle;
    };
    // First the read fails, then the apply step. In both cases Dispatch must keep the exception in
    // and log a line with the reply's name.
    for (const Case c : { Case{ true, false }, Case{ false, true } })
    {
        ProbeReply::failRead = c.failRead;
        ProbeReply::failHandle = c.failHandle;
        LogCapture log;
        EXPECT_NO_THROW(flow->Dispatch("probe", data));
        EXPECT_TRUE(log.Contains("probe")) << "read " << c.failRead;
    }
    // The two entries are "hello" and the empty text from before the failing cases.
    EXPECT_EQ(ProbeReply::handled.size(), 2u) << "nothing handled after a failure";
}

TEST_F(LoginFlowTest, CommandsNeedAConnectedClient)
{
    struct Payload : RequestMessage
    {
        Payload() : RequestMessage(3) {}
    } payload;
    // Connect has not been called yet, so there is no client; the refusal is an exception, not a
    // false return.
    auto refused = bindingstest::Catch([&] { flow->SendCommand(TableCommand::Chat, payload, nullptr); });
    EXPECT_EQ(refused.className, "System.NullReferenceException") << "no client at all";
    SignIn();
    EXPECT_TRUE(flow->SendCommand(TableCommand::Chat, payload, nullptr));
    // A true return covers only the sending side; the server's record shows that the command
    // arrived.
    ASSERT_TRUE(FramesUntil(scope, [&] {
        for (const auto& record : server->GameRecords("erin"))
            if (record.detail == TableCommandName(TableCommand::Chat))
                return true;
        return false;
    }));
    flow->Disconnect();
    // A requested disconnect ends as a loss does: after some frames the flow has dropped its
    // client.
    ASSERT_TRUE(FramesUntil(scope, [&] { return flow->GetClient() == nullptr; }));
}
// Uses no fixture, because the peer here must stay silent where the fixture's server would answer
// and sign in.
TEST(LoginFlow, DisconnectStopsAClientThatIsStillConnecting)
{
    GameScope scope;
    transporttesting::TestTcpPeer silent; // accepts and never answers the handshake
    LoginFlow* flow = scope.AddScript<LoginFlow>(GameClass("LoginFlow"));
    flow->host = "127.0.0.1";
    flow->port = silent.Port();
    flow->Connect();
    // The socket is open and the session request sent, but the session is never answered, so
    // the attempt is still open however fast the socket connected.
    ASSERT_TRUE(silent.WaitForBytes(1));
    // Frames alone must not end the attempt, so the Disconnect below really meets a client that is
    // still connecting.
    scope.Frames(3);
    ASSERT_NE(flow->GetClient(), nullptr);
    ASSERT_TRUE(flow->GetClient()->IsConnecting());
    flow->Disconnect();
    // The wait also ends if the client merely stops connecting; the checks after it then require
    // that the flow was reset.
    ASSERT_TRUE(FramesUntil(scope, [&] { return flow->GetClient() == nullptr || !flow->GetClient()->IsConnecting(); }));
    EXPECT_FALSE(flow->loggedIn);
    EXPECT_EQ(flow->GetClient(), nullptr) << "the failed connection resets the flow";
}
} // namespace loginflowtests
