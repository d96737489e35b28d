// The WebSocket mode against the local game server's WebSocket endpoint (127.0.0.1, port 0):
// the facade made with the WebSocket option, stepped by its event drain on the test's thread.
#include "ServerClient/Transport/WebSocketTransportClient.h"

#include "ServerClient/Data/ServerErrors.h"
#include "ServerClient/Data/TypedObject.h"
#include "ServerClient/Transport/ProtocolLiterals.h"
#include "ServerClient/Transport/ServerClientFacade.h"
#include "ServerClient/Transport/ServerMessage.h"
#include "ServerClient/Transport/Testing/ClientTestSupport.h"
#include "ServerClient/Transport/WebSocketIoHandler.h"
#include "ServerClient/Transport/WebSocketLayer.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

namespace websockettransporttests_detail
{
namespace WsType = ProtocolLiterals::ClientEventType;
namespace WsEventKey = ProtocolLiterals::ClientEventKey;
using namespace clienttest;

// Port 0 lets the system pick a free port, so a test must read the real one back through
// WebSocketPort(). The caller owns the server, and dropping the pointer is what shuts it down,
// which the refused-connect test relies on.
std::unique_ptr<gameserver::GameServer> StartWebSocketServer()
{
    gameserver::GameServerOptions options;
    options.webSocketPort = 0;
    return StartServer(options);
}

// Waits without draining the facade's events (bounded).
bool WaitWithoutDrain(const std::function<bool()>& condition)
{
    // The limit is a point on the steady clock, so a change of the system time can neither cut the
    // wait short nor stretch it.
    const auto end = std::chrono::steady_clock::now() + kWaitLimit;
    // The condition is tested before the clock, so it runs at least once and a condition that
    // already holds returns true without sleeping.
    while (!condition())
    {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The command doubles as the tag by which ResponsesFor finds the matching reply, so a test that
// sends several requests gives each its own command.
std::shared_ptr<ExtensionCommandRequest> Echo(const std::string& command)
{
    auto params = TypedObject::NewInstance();
    params->PutInt("n", 7);
    return std::make_shared<ExtensionCommandRequest>(command, params);
}

// The extension responses recorded so far, by command.
size_t ResponsesFor(const FacadeEventLog& events, const std::string& command)
{
    size_t count = 0;
    // The command is read as an optional. An event without one compares unequal to the text, so it
    // is passed over and not counted.
    for (const RecordedEvent& event : events.Events())
        if (event.type == WsType::kExtensionResponse && ParamAs<std::optional<std::string>>(event, WsEventKey::kCommand) == command)
            ++count;
    return count;
}
} // namespace websockettransporttests_detail

using namespace websockettransporttests_detail;

TEST(WebSocketTransportClient, OperationsTheModeDoesNotHave)
{
    LogCapture console;
    struct Case
    {
        bool secure;
        const char* mode;
    };
    // The secure flag given to the facade is what selects the mode, so each case pairs the flag
    // with the mode name the transport must then report.
    const Case cases[] = {{false, ConnectionMode::WebSocket}, {true, ConnectionMode::WebSocketSecure}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        ServerClientFacade facade{std::optional<bool>(c.secure)};
        ServerTransport& transport = facade.GetServerTransport();
        EXPECT_EQ(c.mode, transport.GetConnectionMode());
        // The setters for reconnection and compression accept a value but do not keep it here: 30
        // seconds and a threshold of 5000 both read back as 0.
        facade.SetReconnectionSeconds(30);
        EXPECT_EQ(0, facade.GetReconnectionSeconds());
        transport.SetCompressionThreshold(5000);
        EXPECT_EQ(0, transport.GetCompressionThreshold());
        // The message size limit is a live setting, unlike the two above: it starts at 10000 and
        // reads back 1234 once that is set.
        EXPECT_EQ(10000, transport.GetMaxMessageSize());
        transport.SetMaxMessageSize(1234);
        EXPECT_EQ(1234, transport.GetMaxMessageSize());
        EXPECT_FALSE(transport.IsReconnecting());
        EXPECT_EQ(0, transport.NextDatagramPacketId());
        EXPECT_THROW(transport.SetIoHandler(nullptr), ServerClientError);
        // Byte writes are refused; abort does nothing.
        SocketLayer* layer = transport.Socket();
        // The layer exists before a connect has been made. It is asserted rather than expected
        // because the next lines dereference it.
        ASSERT_TRUE(layer);
        EXPECT_THROW(layer->Write({1, 2}), NotImplementedError);
        layer->Abort();
        EXPECT_FALSE(transport.IsConnected());
    }
    // Only the scheme depends on the flag; host, port and the fixed path are the same in both
    // forms.
    EXPECT_EQ("ws://h:5/websocket", WebSocketLayer::BuildUri(false, "h", 5));
    EXPECT_EQ("wss://h:5/websocket", WebSocketLayer::BuildUri(true, "h", 5));
}

TEST(WebSocketTransportClient, SecondHandlerAndControllersMatchTheTcpTransport)
{
    LogCapture console;
    ServerClientFacade facade{std::optional<bool>(false)};
    WebSocketTransportClient& transport = *facade.GetWebSocketTransport();
    // A second handler fails with the TCP transport's text.
    try
    {
        // The facade has already installed a handler while it was constructed, so this first call
        // made by the test is the second registration.
        transport.SetWebSocketIoHandler(std::make_shared<WebSocketIoHandler>(transport));
        // This line is reached only when nothing was thrown. It records the failure without
        // leaving the test, so the controller checks below still run.
        ADD_FAILURE() << "a second packet handler was accepted";
    }
    catch (const ServerClientError& error)
    {
        EXPECT_STREQ(ProtocolLiterals::TransportErrorText::kIoHandlerAlreadySet, error.what());
    }
    // Routing goes by the registration key; the controllers keep their unset id.
    for (int32_t key : {0, 1})
    {
        SCOPED_TRACE(key);
        auto controller = transport.GetController(key);
        ASSERT_TRUE(controller);
        // Looking a controller up by key 0 or 1 does not write that key into it, hence -1 for
        // both.
        EXPECT_EQ(-1, controller->Id());
        EXPECT_EQ("Controller { id: -1 }", controller->ToText());
    }
}

TEST(WebSocketTransportClient, OutgoingJsonLimitIsTheMaximumMessageSize)
{
    LogCapture console;
    ServerClientFacade facade{std::optional<bool>(false)};
    WebSocketTransportClient& transport = *facade.GetWebSocketTransport();
    // Each call returns a new message with its own content, so no case works on an object that an
    // earlier Send has already handled.
    auto message = [] {
        auto content = TypedObject::NewInstance();
        content->PutText("t", std::string(100, 'x'));
        auto m = std::make_shared<ServerMessage>();
        m->SetId(13);
        m->SetTargetController(1);
        m->SetContent(content);
        return m;
    };
    // The length is measured from the codec's own JSON rather than written down, so the two cases
    // sit exactly on the limit even if the encoding of a packet changes.
    const size_t length = JsonProtocolCodec::PreparePacket(*message())->ToJson().size();
    struct Case
    {
        int32_t maximum;
        bool refused;
    };
    // The limit is inclusive. If the JSON is 150 characters long, a maximum of 150 lets it through
    // and 149 refuses it.
    const Case cases[] = {{int32_t(length), false}, {int32_t(length) - 1, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.maximum);
        transport.SetMaxMessageSize(c.maximum);
        // Nothing is connected here, yet the oversized message still throws. This holds Send to
        // checking the size before it looks at the connection.
        if (c.refused)
            EXPECT_THROW(transport.Send(message()), ServerCodecError);
        else
            EXPECT_NO_THROW(transport.Send(message())); // not connected: logged, not sent
    }
    // Ids that do not fit the packet's fields.
    auto wide = message();
    // The controller id travels as one byte, so 256 is the first value that does not fit.
    wide->SetTargetController(256);
    EXPECT_THROW(JsonProtocolCodec::PreparePacket(*wide), OverflowError);
    // The controller id goes back to a valid value first, so the second exception can come only
    // from the action id: 40000 is above 32767, the largest signed 16-bit number.
    wide->SetTargetController(1);
    wide->SetId(40000);
    EXPECT_THROW(JsonProtocolCodec::PreparePacket(*wide), OverflowError);
}

TEST(WebSocketTransportClient, ReceivedTextsThatCannotBeHandled)
{
    LogCapture console;
    ServerClientFacade facade{std::optional<bool>(false)};
    WebSocketIoHandler& handler = *facade.GetWebSocketTransport()->IoHandler();
    struct Case
    {
        const char* text;
        const char* error; // the kind raised
    };
    // The cases fail at successive stages: an empty text, a packet without its controller id, a
    // packet whose action id is null, a well-formed packet for controller 9, which nobody
    // registered, and text that is not JSON.
    const Case cases[] = {
        {"", "client"},
        {R"({"a":1,"p":{"x":1}})", "codec"},
        {R"({"c":1,"a":null})", "codec"},
        {R"({"c":9,"a":1})", "client"},
        {"{not json", "parse"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        try
        {
            // The exception comes straight out of this call on the test's thread, so no drain is
            // needed to see the failure.
            handler.OnDataRead(c.text);
            ADD_FAILURE() << "accepted";
        }
        catch (const ServerCodecError&)
        {
            EXPECT_STREQ("codec", c.error);
        }
        catch (const ServerClientError&)
        {
            EXPECT_STREQ("client", c.error);
        }
        catch (const ParseError&)
        {
            EXPECT_STREQ("parse", c.error);
        }
    }
    // A message with no parameters still reaches its handler with an object to read.
    FacadeEventLog events(facade, {WsType::kPingPong});
    // The handler is the same one that has just refused five texts, so this also shows that a
    // refused text does not stop later ones from being handled.
    handler.OnDataRead(R"({"c":0,"a":29,"p":{}})");
    // Handling the text only queues the event; the log sees it once the facade is drained.
    facade.ProcessEvents();
    EXPECT_EQ(1u, events.Count(WsType::kPingPong));
}

TEST(WebSocketTransportThread, ConnectCompletesOnlyAtTheFirstDrain)
{
    auto server = StartWebSocketServer();
    ASSERT_TRUE(server);
    ServerClientFacade facade{std::optional<bool>(false)};
    FacadeEventLog events(facade, {WsType::kConnection});
    // Connect returns before the link is up, which is why the layer can be watched while it is
    // still connecting.
    facade.Connect(std::string("127.0.0.1"), server->WebSocketPort());
    std::shared_ptr<WebSocketLayer> layer = facade.GetWebSocketTransport()->Layer();
    ASSERT_TRUE(layer);
    // Session() may still be null at this point, so it is tested before it is used. The wait must
    // not drain, because a drain would complete the connect that the next checks expect to be
    // pending.
    ASSERT_TRUE(WaitWithoutDrain([&] { return layer->Session() && layer->Session()->IsConnected(); }));
    // The handshake is done, but nothing changes until the game drains its events.
    EXPECT_EQ(SocketStateConnecting, layer->State());
    EXPECT_FALSE(facade.IsConnected());
    // One drain moves both the layer's state and the facade's view of it, so the two are checked
    // together on either side of this call.
    facade.ProcessEvents();
    EXPECT_EQ(SocketStateConnected, layer->State());
    EXPECT_TRUE(facade.IsConnected());
    // The session opens over JSON like over the socket.
    ASSERT_TRUE(PumpUntil(facade, [&] { return events.Count(WsType::kConnection) > 0; }));
    // The transport being connected is not enough for this event: it follows an exchange with the
    // server, so the test pumps for it instead of expecting it from the single drain above.
    EXPECT_TRUE(ParamAs<bool>(*events.Last(WsType::kConnection), WsEventKey::kSuccess));
}

TEST(WebSocketTransportThread, ExtensionMessageTravelsAsOneTextFrameAndEchoes)
{
    auto server = StartWebSocketServer();
    ASSERT_TRUE(server);
    ServerClientFacade facade{std::optional<bool>(false)};
    ASSERT_TRUE(ConnectAndSignIn(facade, server->WebSocketPort(), "ws-player"));
    // The log is attached after the sign-in, so the traffic of connecting and signing in is not
    // recorded in it.
    FacadeEventLog events(facade, {WsType::kExtensionResponse});
    facade.Send(*Echo("echo"));
    ASSERT_TRUE(PumpUntil(facade, [&] { return ResponsesFor(events, "echo") == 1; }));

    // The request went as one text frame: a JSON object with exactly the three packet keys.
    std::shared_ptr<JsonTypedObject> frame;
    // The server has also recorded the texts of the handshake and the sign-in. The controller id
    // picks out the extension request, and the last match wins.
    for (const std::string& text : server->WebSocketTexts())
    {
        auto object = TypedObject::FromJson(text);
        if (object->GetByte(JsonProtocolCodec::ControllerIdKey) == 1)
            frame = object;
    }
    ASSERT_TRUE(frame);
    // Comparing vectors checks the order of the keys as well as their number, so an extra key or a
    // different order fails here.
    EXPECT_EQ((std::vector<std::string>{JsonProtocolCodec::ControllerIdKey, JsonProtocolCodec::ActionIdKey,
                                        JsonProtocolCodec::ParametersKey}),
              frame->GetKeys());
    EXPECT_EQ(13, frame->GetShort(JsonProtocolCodec::ActionIdKey));
    EXPECT_EQ("echo", frame->GetObject(JsonProtocolCodec::ParametersKey)
                          ->GetText(ProtocolLiterals::ContentKey::kExtensionCommandKey));
}

TEST(WebSocketTransportThread, TextsWaitForTheDrainAndArriveInOrder)
{
    auto server = StartWebSocketServer();
    ASSERT_TRUE(server);
    ServerClientFacade facade{std::optional<bool>(false)};
    ASSERT_TRUE(ConnectAndSignIn(facade, server->WebSocketPort(), "ws-order"));
    FacadeEventLog events(facade, {WsType::kExtensionResponse});
    const char* commands[] = {"first", "second", "third"};
    for (const char* command : commands)
        facade.Send(*Echo(command));
    // The session is fetched after the connection is up, and holding the shared pointer keeps it
    // alive while the wait polls it.
    std::shared_ptr<WebSocketSession> session = facade.GetWebSocketTransport()->Layer()->Session();
    // Three pending texts mean that all the replies have arrived and are queued. Without this wait
    // the empty log below would prove nothing, since the replies might still be on their way.
    ASSERT_TRUE(WaitWithoutDrain([&] { return session->PendingTexts() == 3; }));
    EXPECT_EQ(0u, events.Events().size()); // nothing is delivered between drains
    // A single drain must hand over all three texts, because the next line counts them without
    // pumping again.
    facade.ProcessEvents();
    ASSERT_EQ(3u, events.Events().size());
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(std::optional<std::string>(commands[i]),
                  ParamAs<std::optional<std::string>>(events.Events()[i], WsEventKey::kCommand));
}

TEST(WebSocketTransportThread, BinaryFramesAreNeverDelivered)
{
    auto server = StartWebSocketServer();
    ASSERT_TRUE(server);
    ServerClientFacade facade{std::optional<bool>(false)};
    ASSERT_TRUE(ConnectAndSignIn(facade, server->WebSocketPort(), "ws-binary"));
    FacadeEventLog events(facade, {WsType::kExtensionResponse});
    // A well-formed extension message, but in a binary frame; then an echo through text.
    const std::string json = R"({"c":1,"a":13,"p":{"c":"binary","p":{"n":1}}})";
    // The payload would be a valid extension response as text, so if it goes undelivered the kind
    // of frame is the reason and not its content.
    server->SendWebSocketBinary(std::vector<uint8_t>(json.begin(), json.end()));
    facade.Send(*Echo("after"));
    // The echo comes behind the binary frame on the same connection.
    ASSERT_TRUE(PumpUntil(facade, [&] { return ResponsesFor(events, "after") == 1; }));
    // The zero is meaningful only after the wait above: once "after" has arrived, the earlier
    // binary frame has been received too.
    EXPECT_EQ(0u, ResponsesFor(events, "binary"));
}

TEST(WebSocketTransportThread, ServerCloseRaisesTheDisconnection)
{
    auto server = StartWebSocketServer();
    ASSERT_TRUE(server);
    ServerClientFacade facade{std::optional<bool>(false)};
    ASSERT_TRUE(ConnectAndSignIn(facade, server->WebSocketPort(), "ws-closed"));
    FacadeEventLog events(facade, {WsType::kConnectionLost});
    server->CloseWebSocketLinks();
    ASSERT_TRUE(PumpUntil(facade, [&] { return events.Count(WsType::kConnectionLost) > 0; }));
    // A close that the client did not ask for is reported with the unknown reason, whereas
    // Disconnect() reports the manual one.
    EXPECT_EQ(std::string(ProtocolLiterals::DisconnectionReasonText::kUnknown),
              ParamAs<std::string>(*events.Last(WsType::kConnectionLost), WsEventKey::kReason));
    EXPECT_FALSE(facade.IsConnected());
    EXPECT_EQ(1u, events.Count(WsType::kConnectionLost)); // no reconnection, no second report
}

TEST(WebSocketTransportThread, RefusedConnectFailsTheAttemptWithoutATunnel)
{
    LogCapture console;
    uint16_t port = 0;
    {
        // The server lives only inside this scope. Leaving it closes the listening port while the
        // number stays in port, so the connect below meets a port where nobody listens.
        auto closed = StartWebSocketServer(); // a port that was free a moment ago
        ASSERT_TRUE(closed);
        port = closed->WebSocketPort();
    }
    ServerClientFacade facade{std::optional<bool>(false)};
    FacadeEventLog events(facade, {WsType::kConnection, WsType::kTransportIoError, WsType::kTunnelAttempt});
    facade.Connect(std::string("127.0.0.1"), port);
    ASSERT_TRUE(PumpUntil(facade, [&] { return events.Count(WsType::kConnection) > 0; }));
    EXPECT_FALSE(ParamAs<bool>(*events.Last(WsType::kConnection), WsEventKey::kSuccess));
    // The failure is reported once as an I/O error besides the unsuccessful connection event, and
    // the count is asserted before the event is read.
    ASSERT_EQ(1u, events.Count(WsType::kTransportIoError));
    EXPECT_NE(std::string::npos, ParamAs<std::string>(*events.Last(WsType::kTransportIoError), WsEventKey::kErrorMessage)
                                     .find("ConnectionRefused"));
    // A refused WebSocket connect ends the attempt; it does not fall back to a tunnel.
    EXPECT_EQ(0u, events.Count(WsType::kTunnelAttempt));
    EXPECT_FALSE(facade.IsConnecting());
}

TEST(WebSocketTransportThread, ClientDisconnectEndsTheLink)
{
    auto server = StartWebSocketServer();
    ASSERT_TRUE(server);
    ServerClientFacade facade{std::optional<bool>(false)};
    ASSERT_TRUE(ConnectAndSignIn(facade, server->WebSocketPort(), "ws-leaver"));
    FacadeEventLog events(facade, {WsType::kConnectionLost});
    facade.Disconnect();
    // The disconnection is reported through the event queue, so one drain is needed, and the
    // assertion below requires that one to be enough.
    facade.ProcessEvents();
    ASSERT_EQ(1u, events.Count(WsType::kConnectionLost));
    EXPECT_EQ(std::string(ProtocolLiterals::DisconnectionReasonText::kManual),
              ParamAs<std::string>(*events.Last(WsType::kConnectionLost), WsEventKey::kReason));
    EXPECT_FALSE(facade.IsConnected());
    // The server sees the link go and lets the user go.
    ASSERT_TRUE(WaitWithoutDrain([&] { return server->Stats().signedIn == 0 && server->Stats().connections == 0; }));
}
