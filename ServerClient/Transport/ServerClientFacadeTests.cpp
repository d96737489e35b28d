// The facade against the local game server on 127.0.0.1: session open, sign-in, rooms,
// reconnection and the faults of the connect, join and disconnect paths.
#include "ServerClient/Transport/ServerClientFacade.h"

#include "ServerClient/Data/RoomManager.h"
#include "ServerClient/Data/ServerRoom.h"
#include "ServerClient/Data/ServerUser.h"
#include "ServerClient/Data/ServerVariable.h"
#include "ServerClient/Data/TypedArray.h"
#include "ServerClient/Data/TypedObject.h"
#include "ServerClient/Data/UserManager.h"
#include "ServerClient/Transport/ClientSettings.h"
#include "ServerClient/Transport/ProtocolLiterals.h"
#include "ServerClient/Transport/Requests.h"
#include "ServerClient/Transport/Testing/ClientTestSupport.h"
#include "ServerClient/Transport/TransportClient.h"
#include "ServerClient/Transport/Testing/TestTcpPeer.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

namespace facadetests_detail
{
namespace Type = ProtocolLiterals::ClientEventType;
namespace EventKey = ProtocolLiterals::ClientEventKey;
using namespace clienttest;


// The test separates two moments: the reply being handled on a transport thread, and the
// connection event reaching the game. It first waits for the token without draining, then drains
// with a flag raised around each ProcessEvents call, so a listener call from anywhere else would
// set sawOutside.
TEST(ServerClientFacade, SessionOpenAdoptsTheServersValuesAndReportsOnlyInsideProcessEvents)
{
    gameserver::GameServerOptions options;
    // The server announces both limits in its session-open reply; the same 4096 and 50000 are read
    // back from the transport at the end to show that the client took them over.
    options.compressionThreshold = 4096;
    options.maxMessageSize = 50000;
    auto server = StartServer(options);
    ASSERT_TRUE(server);
    ServerClientFacade facade;
    facade.SetUseHttpTunnel(false);
    bool insideProcessEvents = false;
    int connections = 0;
    bool sawOutside = false;
    // The lambda changes plain locals without a lock. That holds only because listeners run inside
    // ProcessEvents on this thread; a call from a transport thread would be a data race as well as
    // a failed check.
    facade.AddEventListener(Type::kConnection, MakeListener(&facade, 1, [&](ServerEvent& event) {
                                sawOutside |= !insideProcessEvents;
                                connections += *event.Param<bool>(EventKey::kSuccess) ? 1 : 0;
                            }));
    facade.Connect(std::string("127.0.0.1"), server->Port());
    // The reply is handled on a transport thread: the token arrives without any drain.
    const auto end = std::chrono::steady_clock::now() + kWaitLimit;
    // Nothing in this loop may call ProcessEvents: a drain here could deliver the connection event
    // early, and the zero count checked below would mean nothing.
    while (!facade.GetSessionToken() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(facade.GetSessionToken());
    // The event may or may not be queued by now. The count is zero either way, because nothing has
    // drained the queue.
    EXPECT_EQ(connections, 0);
    // The listener runs on this thread, and only while ProcessEvents runs.
    const auto drainEnd = std::chrono::steady_clock::now() + kWaitLimit;
    // One drain may not be enough, since the token is stored before the connection event is
    // raised. The loop keeps draining until the event arrives or the time limit passes.
    while (connections == 0 && std::chrono::steady_clock::now() < drainEnd)
    {
        insideProcessEvents = true;
        facade.ProcessEvents();
        insideProcessEvents = false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(connections, 1);
    EXPECT_FALSE(sawOutside);
    EXPECT_FALSE(facade.IsConnecting());
    EXPECT_TRUE(facade.IsConnected());
    EXPECT_EQ(facade.GetTransport().GetCompressionThreshold(), 4096);
    EXPECT_EQ(facade.GetTransport().GetMaxMessageSize(), 50000);
    // The text joins kMajorVersion, kMinorVersion and kBuildVersion with dots: 1, 7 and 1 give
    // "1.7.1".
    EXPECT_EQ(facade.GetVersionText(), "1.7.1");
}

// Pins how far the reply is processed when its threshold is refused. The token is already stored,
// but the message size is not adopted and neither a handshake nor a connection event is raised, so
// the order of those steps in the handshake handling matters here.
TEST(ServerClientFacade, CompressionThresholdOf100FailsAfterTheTokenIsStored)
{
    gameserver::GameServerOptions options;
    options.compressionThreshold = 100;
    options.maxMessageSize = 50000;
    auto server = StartServer(options);
    ASSERT_TRUE(server);
    LogCapture log;
    ServerClientFacade facade;
    // Listening to every type before Connect is what gives the zero counts below their weight: an
    // event raised at any point of the attempt would be recorded.
    FacadeEventLog events(facade, AllFacadeEventTypes());
    facade.SetUseHttpTunnel(false);
    // Taken before connecting as the baseline. Had the reply been processed to its end, the
    // transport would hold the server's 50000 instead.
    const int32_t maxBefore = facade.GetTransport().GetMaxMessageSize();
    facade.Connect(std::string("127.0.0.1"), server->Port());
    ASSERT_TRUE(PumpUntil(facade, [&] { return facade.GetSessionToken().has_value(); }));
    // Once the server's packet count shows the reply left, one more ping round trip proves
    // the reply was handled (the reader handles packets in order).
    PingPongRequest ping;
    // The ping goes out although the attempt never completed, so it relies on Send working over an
    // open link while IsConnecting is still true.
    facade.Send(ping);
    ASSERT_TRUE(PumpUntil(facade, [&] { return events.Count(Type::kPingPong) == 1; }));
    EXPECT_EQ(events.Count(Type::kConnection), 0u);
    EXPECT_EQ(events.Count(Type::kHandshakeReply), 0u);
    EXPECT_EQ(facade.GetTransport().GetMaxMessageSize(), maxBefore);
    // No connection event, good or bad, has closed the attempt, so the connecting flag stays up.
    EXPECT_TRUE(facade.IsConnecting());
}

// Each row signs in as alice against a fresh server and a fresh facade, so no user or token
// carries over between rows. The rows show that a null password counts as an empty one, and that a
// name the server does not know gets in with any password.
TEST(ServerClientFacade, SignInSendsTheDigestOfTokenAndPassword)
{
    struct Case
    {
        const char* name;
        std::optional<std::string> serverPassword; // none: the name is not a known user
        std::optional<std::string> sent;
        bool accepted;
    };
    const Case cases[] = {
        {"right password", "secret", "secret", true},
        {"wrong password", "secret", "guess", false},
        {"null password for an empty one", "", std::nullopt, true},
        {"empty password for an empty one", "", "", true},
        {"null password for a real one", "secret", std::nullopt, false},
        {"unknown user, any password", std::nullopt, "whatever", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        gameserver::GameServerOptions options;
        // An empty string still counts as set here, so alice becomes a known user whose password
        // is empty. Only nullopt leaves her out of the map and makes her unknown.
        if (c.serverPassword)
            options.passwords["alice"] = *c.serverPassword;
        auto server = StartServer(options);
        ASSERT_TRUE(server);
        ServerClientFacade facade;
        // The empty name must leave the facade without a user, because the refused rows expect
        // GetMySelf to be null afterwards.
        ASSERT_TRUE(ConnectAndSignIn(facade, server->Port(), ""));
        FacadeEventLog events(facade, {Type::kSignIn, Type::kSignInError});
        SignInRequest request("alice", c.sent, "Poker");
        facade.Send(request);
        // Waiting for either event type lets a refused row finish as soon as the error arrives
        // instead of running into the time limit.
        ASSERT_TRUE(PumpUntil(facade, [&] { return !events.Events().empty(); }));
        // The wait guarantees at least one event, so a count of zero here means that what arrived
        // was the sign-in error.
        EXPECT_EQ(events.Count(Type::kSignIn), c.accepted ? 1u : 0u);
        if (c.accepted)
        {
            ASSERT_TRUE(facade.GetMySelf());
            EXPECT_EQ(facade.GetMySelf()->Name(), "alice");
            EXPECT_TRUE(facade.GetMySelf()->IsItMe());
        }
        else
        {
            EXPECT_FALSE(facade.GetMySelf());
        }
    }
}

// The digest is the MD5 of the token and the password joined without a separator, a missing token
// adding nothing. So "a" with "bc" and no token with "abc" both hash "abc" and give the same text
// as Md5Hex("abc").
TEST(ServerClientFacade, PasswordDigestIsLowercaseHexOfTokenThenPassword)
{
    EXPECT_EQ(PasswordDigest(std::string("a"), "bc"), "9098b617171e5464c43a69093fed6963");
    EXPECT_EQ(PasswordDigest(std::nullopt, "abc"), "9098b617171e5464c43a69093fed6963");
    EXPECT_EQ(PasswordDigest(std::nullopt, ""), "d47674ac2c7e54972b55dccb0338e717");
    EXPECT_EQ(Md5Hex("abc"), "9098b617171e5464c43a69093fed6963");
}

TEST(ServerClientFacade, JoinReplyWithTwoUsersFillsTheRoomAndUserManagers)
{
    auto server = StartServer();
    ASSERT_TRUE(server);
    ServerClientFacade bob, alice;
    ASSERT_TRUE(ConnectAndSignIn(bob, server->Port(), "bob"));
    ASSERT_TRUE(ConnectAndSignIn(alice, server->Port(), "alice"));
    FacadeEventLog bobEvents(bob, {Type::kRoomJoined});
    RoomJoinRequest bobJoin(std::string("Table 1"));
    bob.Send(bobJoin);
    // Bob must be in the room before alice asks to join; otherwise her reply would list one user
    // and bob would follow as a separate event.
    ASSERT_TRUE(PumpUntil(bob, [&] { return bobEvents.Count(Type::kRoomJoined) == 1; }));

    FacadeEventLog aliceEvents(alice, {Type::kRoomJoined, Type::kRoomJoinError});
    RoomJoinRequest aliceJoin(std::string("Table 1"));
    alice.Send(aliceJoin);
    ASSERT_TRUE(PumpUntil(alice, [&] { return aliceEvents.Count(Type::kRoomJoined) == 1; }));
    auto room = ParamAs<std::shared_ptr<ServerRoom>>(*aliceEvents.Last(Type::kRoomJoined), EventKey::kRoom);
    ASSERT_TRUE(room);
    EXPECT_EQ(room->Name(), "Table 1");
    EXPECT_TRUE(room->IsJoined());
    EXPECT_EQ(room->UserList().size(), 2u);
    // These compare pointers, not names: the room in the event, the last joined room and the room
    // manager's entry must be one object, or a later update to one would not show in the others.
    EXPECT_EQ(alice.GetLastJoinedRoom(), room);
    EXPECT_EQ(alice.GetRoomManager()->GetRoomById(room->Id()), room);
    EXPECT_FALSE(alice.IsJoiningRoom());
    auto users = alice.GetUserManager();
    std::vector<std::string> names;
    for (const auto& user : users->UserList())
        names.push_back(user->Name());
    // Sorted so that the check does not depend on the order in which the user manager lists its
    // users.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"alice", "bob"}));
    // The own user is the facade's own object, not a second copy.
    for (const auto& user : room->UserList())
    {
        if (user->Name() == "alice")
        {
            EXPECT_EQ(user, alice.GetMySelf());
        }
    }
}

// The drop happens on the client: while a join is pending, Send does not pass a second one on. The
// server's request counter proves it, since a join refused by the server would have been counted
// there too.
TEST(ServerClientFacade, SecondJoinSentBeforeTheReplyIsDropped)
{
    auto server = StartServer();
    ASSERT_TRUE(server);
    ServerClientFacade facade;
    ASSERT_TRUE(ConnectAndSignIn(facade, server->Port(), "carol"));
    FacadeEventLog events(facade, {Type::kRoomJoined, Type::kRoomJoinError});
    RoomJoinRequest first(std::string("Table 1"));
    RoomJoinRequest second(std::string("Table 2"));
    facade.Send(first);
    // Sent straight after the first, with no pumping between, so that it meets the joining flag
    // still set.
    facade.Send(second);
    ASSERT_TRUE(PumpUntil(facade, [&] { return events.Count(Type::kRoomJoined) == 1; }));
    // A ping after the joins: its answer comes after anything the server did for them.
    FacadeEventLog pongs(facade, {Type::kPingPong});
    PingPongRequest ping;
    facade.Send(ping);
    ASSERT_TRUE(PumpUntil(facade, [&] { return pongs.Count(Type::kPingPong) == 1; }));
    // The pong has its own log, so this one holds join results only: exactly one success and no
    // error for the second request.
    EXPECT_EQ(events.Events().size(), 1u);
    EXPECT_EQ(server->Stats().requestsByAction[ProtocolLiterals::SystemAction::kRoomJoin], 1);
    EXPECT_EQ(facade.GetJoinedRooms().size(), 1u);
    EXPECT_EQ(facade.GetLastJoinedRoom()->Name(), "Table 1");
}

// A join refused by validation gets no reply, so nothing would clear the joining flag later. If it
// were left set, every following join would be dropped as in the test above.
TEST(ServerClientFacade, JoinThatFailsValidationDoesNotBlockTheNextJoin)
{
    auto server = StartServer();
    ASSERT_TRUE(server);
    ServerClientFacade facade;
    ASSERT_TRUE(ConnectAndSignIn(facade, server->Port(), "dave"));
    FacadeEventLog events(facade, {Type::kRoomJoined});
    {
        LogCapture log; // the validation warning
        // A default RoomReference names no room, which is enough for validation to refuse the
        // request before it is sent.
        RoomJoinRequest nameless{RoomReference{}};
        facade.Send(nameless);
    }
    EXPECT_FALSE(facade.IsJoiningRoom());
    RoomJoinRequest join(std::string("Table 2"));
    facade.Send(join);
    ASSERT_TRUE(PumpUntil(facade, [&] { return events.Count(Type::kRoomJoined) == 1; }));
    EXPECT_EQ(facade.GetLastJoinedRoom()->Name(), "Table 2");
}

TEST(ServerClientFacade, RefusedConnectReportsFailureAndALaterConnectWorks)
{
    // Held for the whole test: a port that was released could be taken by a listener of a
    // parallel test, and the "refused" connect would then wait for an answer that never comes.
    transporttesting::RefusingPort refusing;
    const uint16_t closed = refusing.Port();
    auto server = StartServer();
    ASSERT_TRUE(server);
    LogCapture log;
    ServerClientFacade facade;
    // With the tunnel allowed, a refused connect could go on to a second attempt through it before
    // reporting. Turning it off makes each refusal end the attempt directly.
    facade.SetUseHttpTunnel(false);
    FacadeEventLog events(facade, {Type::kConnection, Type::kTransportIoError});
    // The second pass shows that a failure leaves the facade able to connect again. The log is
    // shared by both passes, so its counts add up: 1 after the first, 2 after the second.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        SCOPED_TRACE(attempt);
        facade.Connect(std::string("127.0.0.1"), closed);
        ASSERT_TRUE(PumpUntil(facade, [&] { return events.Count(Type::kConnection) == size_t(attempt + 1); }));
        EXPECT_FALSE(ParamAs<bool>(*events.Last(Type::kConnection), EventKey::kSuccess));
        // The I/O error must already be delivered by the time the failed connection event is seen,
        // once per attempt.
        EXPECT_EQ(events.Count(Type::kTransportIoError), size_t(attempt + 1));
        EXPECT_FALSE(facade.IsConnecting());
    }
    facade.Connect(std::string("127.0.0.1"), server->Port());
    // Two failures were logged above, so the third connection event is the one for this attempt.
    ASSERT_TRUE(PumpUntil(facade, [&] { return events.Count(Type::kConnection) == 3; }));
    EXPECT_TRUE(ParamAs<bool>(*events.Last(Type::kConnection), EventKey::kSuccess));
    EXPECT_TRUE(facade.IsConnected());
}

TEST(ServerClientFacade, ConnectArgumentsAreChecked)
{
    struct Case
    {
        std::optional<std::string> host;
        int32_t port;
        bool throws;
    };
    // The ports sit just outside what is allowed: 65536 is one above the highest port, and -2 is
    // used because -1 is the default argument of Connect and stands for a port not given.
    const Case cases[] = {
        {std::string(""), 9933, true}, {std::string("127.0.0.1"), 65536, true}, {std::string("127.0.0.1"), -2, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.port);
        ServerClientFacade facade;
        if (c.throws)
        {
            EXPECT_THROW(facade.Connect(c.host, c.port), ArgumentError);
        }
        // The check has to come before the connecting flag is raised, or a rejected call would
        // leave the facade looking busy.
        EXPECT_FALSE(facade.IsConnecting());
    }
}

TEST(ServerClientFacade, SettingsAreCheckedBeforeTheyAreAdopted)
{
    struct Case
    {
        const char* name;
        std::string host;
        int32_t port;
        std::optional<std::string> realm;
    };
    // Each row spoils one field and keeps the others valid, so the exception can only come from
    // that field. Here -1 is an error too, unlike in the overload that takes a host and a port.
    const Case cases[] = {
        {"empty host", "", 9933, std::string("Poker")},
        {"port out of range", "127.0.0.1", 70000, std::string("Poker")},
        {"negative port", "127.0.0.1", -1, std::string("Poker")},
        {"no realm", "127.0.0.1", 9933, std::nullopt},
        {"empty realm", "127.0.0.1", 9933, std::string("")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ServerClientFacade facade;
        auto settings = std::make_shared<ClientSettings>();
        // The setters take the bad values without complaint; the checking is left to Connect,
        // which is why only that call is expected to throw.
        settings->SetHost(c.host);
        settings->SetPort(c.port);
        settings->SetRealm(c.realm);
        EXPECT_THROW(facade.Connect(settings), ArgumentError);
        // A null result shows that the settings are stored only after they pass, so rejected ones
        // cannot influence a later sign-in.
        EXPECT_FALSE(facade.GetSettings());
        EXPECT_FALSE(facade.IsConnecting());
    }
}

TEST(ServerClientFacade, SignInTakesTheRealmOfTheAdoptedSettings)
{
    auto server = StartServer();
    ASSERT_TRUE(server);
    ServerClientFacade facade;
    FacadeEventLog events(facade, {Type::kConnection, Type::kSignIn});
    auto settings = std::make_shared<ClientSettings>();
    settings->SetHost("127.0.0.1");
    settings->SetPort(server->Port());
    settings->SetRealm(std::string("Poker"));
    settings->SetUseHttpTunnel(false);
    facade.Connect(settings);
    // Adoption is immediate and shares the caller's object, so it holds before the server has
    // answered anything.
    EXPECT_EQ(facade.GetSettings(), settings);
    ASSERT_TRUE(PumpUntil(facade, [&] { return events.Count(Type::kConnection) == 1; }));
    // Neither a password nor a realm is given. The realm reported at the end can therefore only
    // have come from the adopted settings.
    SignInRequest request(std::string("ivy"), std::nullopt, std::nullopt);
    facade.Send(request);
    ASSERT_TRUE(PumpUntil(facade, [&] { return events.Count(Type::kSignIn) == 1; }));
    EXPECT_EQ(ParamAs<std::string>(*events.Last(Type::kSignIn), EventKey::kSignInRealm), "Poker");
}

// Covers a link that drops and returns within the allowance. The away time of 600 ms spans about
// six retry intervals of 100 ms and stays far below the 10 s for which the server keeps the
// session, so several retries fail before one gets through.
TEST(ServerClientFacade, SessionResumesAfterTheServerComesBack)
{
    // The server keeps a dropped session for the allowance it announced at sign-in; the
    // client retries every kRetryMs. The server is back after kServerAway.
    constexpr double kRetryMs = 100;
    constexpr auto kServerAway = std::chrono::milliseconds(600);
    gameserver::GameServerOptions options;
    options.reconnectionSeconds = 10;
    auto server = StartServer(options);
    ASSERT_TRUE(server);
    LogCapture log;
    ServerClientFacade facade;
    // Set before the first connect so that the short delay is in place when the link drops.
    facade.GetTransport().SetReconnectionDelayMs(kRetryMs);
    ASSERT_TRUE(ConnectAndSignIn(facade, server->Port(), "erin"));
    EXPECT_EQ(facade.GetReconnectionSeconds(), 10);
    auto me = facade.GetMySelf();
    const auto token = facade.GetSessionToken();
    // Created after sign-in, so the first connection is not in it. A zero count of connection
    // events then means that the return was reported as a resumption and not as a new connection.
    FacadeEventLog events(facade, {Type::kConnection, Type::kReconnecting, Type::kConnectionResumed, Type::kConnectionLost,
                                  Type::kExtensionResponse});
    server->Suspend();
    ASSERT_TRUE(PumpUntil(facade, [&] { return events.Count(Type::kReconnecting) == 1; }));
    // The predicate is never true, so this simply keeps draining events for the whole 600 ms; its
    // result is of no interest.
    PumpUntil(facade, [] { return false; }, kServerAway);
    ASSERT_TRUE(server->Resume());
    ASSERT_TRUE(PumpUntil(facade, [&] { return events.Count(Type::kConnectionResumed) == 1; }));
    EXPECT_EQ(events.Count(Type::kConnection), 0u);
    EXPECT_EQ(events.Count(Type::kConnectionLost), 0u);
    // Same object and same token: a resumption keeps the signed-in user instead of building a new
    // one, so references held by the game stay valid.
    EXPECT_EQ(facade.GetMySelf(), me);
    EXPECT_EQ(facade.GetSessionToken(), token);
    // The resumed session is the signed-in one: the server answers its extension commands.
    auto params = TypedObject::NewInstance();
    params->PutInt("n", 7);
    ExtensionCommandRequest echo(std::string("echo"), params);
    facade.Send(echo);
    ASSERT_TRUE(PumpUntil(facade, [&] { return events.Count(Type::kExtensionResponse) == 1; }));
}

// With an allowance of 30 s, a link that merely closes would keep the user in the room for that
// time. A deliberate leave must therefore be announced by a request, and the watcher in the same
// room is there to see its effect.
TEST(ServerClientFacade, DisconnectWithAnAllowanceTellsTheServerAtOnce)
{
    gameserver::GameServerOptions options;
    options.reconnectionSeconds = 30;
    auto server = StartServer(options);
    ASSERT_TRUE(server);
    ServerClientFacade leaver, watcher;
    ASSERT_TRUE(ConnectAndSignIn(leaver, server->Port(), "frank"));
    ASSERT_TRUE(ConnectAndSignIn(watcher, server->Port(), "grace"));
    FacadeEventLog leaverEvents(leaver, {Type::kRoomJoined, Type::kConnectionLost});
    FacadeEventLog watcherEvents(watcher, {Type::kRoomJoined, Type::kUserEnteredRoom, Type::kUserLeftRoom});
    RoomJoinRequest join1(std::string("Table 1")), join2(std::string("Table 1"));
    leaver.Send(join1);
    ASSERT_TRUE(PumpUntil(leaver, [&] { return leaverEvents.Count(Type::kRoomJoined) == 1; }));
    watcher.Send(join2);
    // The watcher has to be in the room before the leaver goes, since it learns of the departure
    // as a member of that room.
    ASSERT_TRUE(PumpUntil(watcher, [&] { return watcherEvents.Count(Type::kRoomJoined) == 1; }));
    leaver.Disconnect();
    // The session ends at once on the game's side; the link closes behind the request.
    EXPECT_FALSE(leaver.GetMySelf());
    ASSERT_TRUE(PumpUntil(leaver, [&] { return !leaver.IsConnected(); }));
    // By the time the link reads as closed, the loss must have been reported exactly once. It is
    // an assertion because the next check dereferences the last recorded event.
    ASSERT_EQ(leaverEvents.Count(Type::kConnectionLost), 1u);
    EXPECT_EQ(ParamAs<std::string>(*leaverEvents.Last(Type::kConnectionLost), EventKey::kReason),
              ProtocolLiterals::DisconnectionReasonText::kManual);
    // The manual-disconnect request reached the server before the link closed, so the server
    // drops the user at once instead of keeping it for 30 s.
    ASSERT_TRUE(PumpUntil(watcher, [&] { return watcherEvents.Count(Type::kUserLeftRoom) == 1; }));
    EXPECT_EQ(server->Stats().requestsByAction[ProtocolLiterals::SystemAction::kManualDisconnect], 1);
}

// The game's network layer disconnects and destroys its facade in one go (to start afresh or
// to shut down): the request must still leave before the link closes.
TEST(ServerClientFacade, DisconnectThenDestroyStillTellsTheServer)
{
    gameserver::GameServerOptions options;
    options.reconnectionSeconds = 30;
    auto server = StartServer(options);
    ASSERT_TRUE(server);
    // Held by pointer so that the facade can be destroyed in the middle of the test, while the
    // watcher lives on.
    auto leaver = std::make_unique<ServerClientFacade>();
    ServerClientFacade watcher;
    ASSERT_TRUE(ConnectAndSignIn(*leaver, server->Port(), "henry"));
    ASSERT_TRUE(ConnectAndSignIn(watcher, server->Port(), "iris"));
    FacadeEventLog watcherEvents(watcher, {Type::kRoomJoined, Type::kUserLeftRoom});
    RoomJoinRequest join1(std::string("Table 1")), join2(std::string("Table 1"));
    {
        // The inner scope ends this log before the facade it listens to is destroyed.
        FacadeEventLog leaverEvents(*leaver, {Type::kRoomJoined});
        leaver->Send(join1);
        ASSERT_TRUE(PumpUntil(*leaver, [&] { return leaverEvents.Count(Type::kRoomJoined) == 1; }));
    }
    watcher.Send(join2);
    ASSERT_TRUE(PumpUntil(watcher, [&] { return watcherEvents.Count(Type::kRoomJoined) == 1; }));
    leaver->Disconnect();
    // Nothing is pumped between Disconnect and this destruction, so sending the request cannot
    // depend on a later ProcessEvents call.
    leaver.reset();
    ASSERT_TRUE(PumpUntil(watcher, [&] { return watcherEvents.Count(Type::kUserLeftRoom) == 1; }));
    EXPECT_EQ(server->Stats().requestsByAction[ProtocolLiterals::SystemAction::kManualDisconnect], 1);
}

TEST(ServerClientFacade, UserLostFromThreeRoomsGivesThreeLeftEvents)
{
    auto server = StartServer();
    ASSERT_TRUE(server);
    ServerClientFacade alice, bob;
    ASSERT_TRUE(ConnectAndSignIn(alice, server->Port(), "alice"));
    {
        // Bob's facade goes away with its link, without a sign-out.
        auto bobOwned = std::make_unique<ServerClientFacade>();
        ASSERT_TRUE(ConnectAndSignIn(*bobOwned, server->Port(), "bob"));
        FacadeEventLog bobEvents(*bobOwned, {Type::kRoomJoined});
        FacadeEventLog aliceEvents(alice, {Type::kRoomJoined});
        size_t joined = 0;
        for (const char* name : {"Table 1", "Table 2", "Table 3"})
        {
            // Raised before the joins because the logs are never cleared: the counts to wait for
            // are 1, 2 and 3 in turn.
            ++joined;
            // The joined event, not the joining flag: the flag clears before the event is queued.
            RoomJoinRequest bobJoin{std::string(name)};
            bobOwned->Send(bobJoin);
            ASSERT_TRUE(PumpUntil(*bobOwned, [&] { return bobEvents.Count(Type::kRoomJoined) == joined; }));
            RoomJoinRequest aliceJoin{std::string(name)};
            alice.Send(aliceJoin);
            ASSERT_TRUE(PumpUntil(alice, [&] { return aliceEvents.Count(Type::kRoomJoined) == joined; }));
        }
        ASSERT_EQ(aliceEvents.Count(Type::kRoomJoined), 3u);
        ASSERT_EQ(bobEvents.Count(Type::kRoomJoined), 3u);
        // Shows that alice knows bob before he goes, so that his absence from her user manager at
        // the end means he was removed.
        ASSERT_TRUE(alice.GetUserManager()->GetUserById(bobOwned->GetMySelf()->Id()));
    }
    // Registering only now loses nothing: alice is not pumped after bob's facade is destroyed, so
    // any departure event that has already arrived still waits in her queue.
    FacadeEventLog events(alice, {Type::kUserLeftRoom});
    ASSERT_TRUE(PumpUntil(alice, [&] { return events.Count(Type::kUserLeftRoom) == 3; }));
    std::vector<std::string> rooms;
    for (const RecordedEvent& e : events.Events())
    {
        EXPECT_EQ(ParamAs<std::shared_ptr<ServerUser>>(e, EventKey::kUser)->Name(), "bob");
        rooms.push_back(ParamAs<std::shared_ptr<ServerRoom>>(e, EventKey::kRoom)->Name());
    }
    std::sort(rooms.begin(), rooms.end());
    EXPECT_EQ(rooms, (std::vector<std::string>{"Table 1", "Table 2", "Table 3"}));
    // Once bob has left the last room he shared with alice, her global user list must drop him as
    // well, not just the lists of the rooms.
    for (const auto& user : alice.GetUserManager()->UserList())
        EXPECT_NE(user->Name(), "bob");
    // Each room held two users; with bob gone, alice is the one left.
    for (const auto& room : alice.GetJoinedRooms())
        EXPECT_EQ(room->UserList().size(), 1u);
}

TEST(ServerClientFacade, ServerDisconnectionNoticeEndsTheSessionWithItsReason)
{
    auto server = StartServer();
    ASSERT_TRUE(server);
    ServerClientFacade facade;
    ASSERT_TRUE(ConnectAndSignIn(facade, server->Port(), "heidi"));
    FacadeEventLog events(facade, {Type::kConnectionLost});
    ASSERT_TRUE(server->Kick("heidi", 1));
    // The wait accepts one or more losses and the check below reads the first, so the reason
    // tested is the one from the notice even if the closing link reports another.
    ASSERT_TRUE(PumpUntil(facade, [&] { return events.Count(Type::kConnectionLost) >= 1; }));
    EXPECT_EQ(ParamAs<std::string>(events.Events().front(), EventKey::kReason),
              ProtocolLiterals::DisconnectionReasonText::kKick);
    EXPECT_FALSE(facade.GetMySelf());
    // The allowance must be zero after a kick, so that the closing link is not taken for a drop
    // worth reconnecting after.
    EXPECT_EQ(facade.GetReconnectionSeconds(), 0);
}
} // namespace facadetests_detail

namespace facadetests_detail
{
TEST(ServerClientFacade, RoomTrafficReachesEveryMemberAndTheLobby)
{
    auto server = StartServer();
    ASSERT_TRUE(server);
    ServerClientFacade ann, ben, cat;
    ASSERT_TRUE(ConnectAndSignIn(ann, server->Port(), "ann"));
    ASSERT_TRUE(ConnectAndSignIn(ben, server->Port(), "ben"));
    ASSERT_TRUE(ConnectAndSignIn(cat, server->Port(), "cat")); // stays in the lobby
    FacadeEventLog annEvents(ann, {Type::kRoomJoined, Type::kUserEnteredRoom, Type::kRoomMessage, Type::kRoomVariablesUpdate,
                                   Type::kUserVariablesUpdate});
    FacadeEventLog benEvents(ben, {Type::kRoomJoined, Type::kRoomMessage, Type::kRoomVariablesUpdate, Type::kUserVariablesUpdate});
    FacadeEventLog catEvents(cat, {Type::kUserCountChanged});
    // Each facade has its own event queue, so all three must be drained in the same wait; a facade
    // left out would never deliver what the condition needs.
    const std::vector<ServerClientFacade*> all{&ann, &ben, &cat};
    RoomJoinRequest annJoin(std::string("Table 3")), benJoin(std::string("Table 3"));
    ann.Send(annJoin);
    ASSERT_TRUE(PumpUntil(all, [&] { return annEvents.Count(Type::kRoomJoined) == 1; }));
    ben.Send(benJoin);
    // Cat is in no room yet hears of both joins: ann's brings the count to 1 and ben's to 2, which
    // gives two events, the last carrying 2.
    ASSERT_TRUE(PumpUntil(all, [&] {
        return benEvents.Count(Type::kRoomJoined) == 1 && annEvents.Count(Type::kUserEnteredRoom) == 1 &&
               catEvents.Count(Type::kUserCountChanged) == 2;
    }));
    EXPECT_EQ(ParamAs<int32_t>(*catEvents.Last(Type::kUserCountChanged), EventKey::kUserCount), 2);
    EXPECT_EQ(cat.GetRoomManager()->GetRoomByName("Table 3")->UserCount(), 2);

    RoomTextMessageRequest hello("hello table"); // goes to the last joined room
    ben.Send(hello);
    // The message also comes back to ben, its sender, so both logs are awaited.
    ASSERT_TRUE(PumpUntil(all, [&] {
        return annEvents.Count(Type::kRoomMessage) == 1 && benEvents.Count(Type::kRoomMessage) == 1;
    }));
    const RecordedEvent& heard = *annEvents.Last(Type::kRoomMessage);
    EXPECT_EQ(ParamAs<std::string>(heard, EventKey::kMessage), "hello table");
    EXPECT_EQ(ParamAs<std::shared_ptr<ServerUser>>(heard, EventKey::kSender)->Name(), "ben");

    RoomVariablesSetRequest pot({std::make_shared<RoomVariable>("pot", int32_t(120))});
    ann.Send(pot);
    UserVariablesSetRequest chips({std::make_shared<UserVariable>("chips", int32_t(900))});
    ben.Send(chips);
    // Each change is awaited on the other client: ann's room variable at ben, ben's user variable
    // at ann. That proves it went through the server and was not just set locally.
    ASSERT_TRUE(PumpUntil(all, [&] {
        return benEvents.Count(Type::kRoomVariablesUpdate) == 1 && annEvents.Count(Type::kUserVariablesUpdate) == 1;
    }));
    auto table = ben.GetLastJoinedRoom();
    ASSERT_TRUE(table->GetVariable("pot"));
    EXPECT_EQ(table->GetVariable("pot")->GetInt(), 120);
    EXPECT_EQ(ParamAs<std::vector<std::string>>(*benEvents.Last(Type::kRoomVariablesUpdate), EventKey::kChangedVariables),
              (std::vector<std::string>{"pot"}));
    // This is ann's own object for ben, filled from the server's update, and not the object that
    // ben's facade holds.
    auto benSeenByAnn = ParamAs<std::shared_ptr<ServerUser>>(*annEvents.Last(Type::kUserVariablesUpdate), EventKey::kUser);
    ASSERT_TRUE(benSeenByAnn->GetVariable("chips"));
    EXPECT_EQ(benSeenByAnn->GetVariable("chips")->GetInt(), 900);
}
} // namespace facadetests_detail

namespace facadetests_detail
{
// The game listens to the library's log like to any other event: what it receives is a log
// event that carries its level beside the line.
struct LogEvents
{
    void OnLog(ServerEvent& event)
    {
        auto* log = dynamic_cast<ServerLogEvent*>(&event);
        // An event of another class is recorded as -1 instead of being skipped, so the comparison
        // of levels fails visibly.
        levels.push_back(log ? log->Level() : -1);
        if (log)
        {
            clone = log->Clone();
            text = log->ToText();
        }
        if (const auto* line = event.Param<std::string>(ProtocolLiterals::EventKey::kMessage))
            lines.push_back(*line);
        // Kept as an address to compare with the clone's table; it is never dereferenced.
        params = event.GetParams().get();
    }
    std::vector<int32_t> levels;
    std::vector<std::string> lines;
    std::shared_ptr<ServerLogEvent> clone;
    std::string text;
    const ServerEventParams* params = nullptr;
};

// Follows a library line from the logger through the event queue to a game listener. Sending while
// unconnected is the easiest way to make the facade write one warning.
TEST(ServerClientFacade, LibraryLogLinesReachTheGameAsLogEventsWithTheirLevel)
{
    ServerClientFacade facade;
    LogEvents log;
    // The event type is derived from the level, so this listener is registered for the type of
    // level 300.
    const std::string warnType = ServerLogEvent::TypeForLevel(300);
    // The listener refers to the log object by address, so that object has to stay alive for as
    // long as ProcessEvents may call it.
    facade.AddEventListener(warnType, ServerEventListener::Of<&LogEvents::OnLog>(&log));
    RoomTextMessageRequest hello("hello");
    facade.Send(hello); // not connected: the facade warns and sends nothing
    EXPECT_TRUE(log.levels.empty()); // queued for the main thread
    facade.ProcessEvents();
    ASSERT_EQ(log.levels, (std::vector<int32_t>{300}));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("not connected"), std::string::npos);
    EXPECT_EQ(log.text, std::string(ProtocolLiterals::kLogEventText) + warnType);
    ASSERT_TRUE(log.clone);
    EXPECT_EQ(log.clone->Level(), 300);
    EXPECT_EQ(log.clone->Type(), warnType);
    EXPECT_EQ(log.clone->GetParams().get(), log.params); // the same table, not a copy
}
} // namespace facadetests_detail
