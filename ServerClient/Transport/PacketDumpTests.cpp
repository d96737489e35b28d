// The hex dumps of outgoing and received bytes: written only behind the facade's debug flag,
// and never with a password digest or a session token in them.
#include "ServerClient/Data/ServerLogger.h"
#include "ServerClient/Data/TypedObject.h"
#include "ServerClient/Transport/ProtocolLiterals.h"
#include "ServerClient/Transport/ServerClientFacade.h"
#include "ServerClient/Transport/ServerEvent.h"
#include "ServerClient/Transport/ServerMessage.h"
#include "ServerClient/Transport/Testing/TestTcpPeer.h"
#include "ServerClient/Transport/Testing/TransportTestSupport.h"
#include "ServerClient/Transport/TransportClient.h"

#include <gtest/gtest.h>

using namespace transporttesting;

namespace packetdumptests
{
// Collects log texts and counts extension responses through listeners that hold a pointer to this
// object.
struct LogLines
{
    void OnExtension(ServerEvent&) { ++extensionEvents; }
    int extensionEvents = 0;
    void OnLog(ServerEvent& event)
    {
        if (const auto* text = event.Param<std::string>(ProtocolLiterals::EventKey::kMessage))
            lines.push_back(*text);
    }
    size_t Count(const std::string& text) const
    {
        size_t count = 0;
        for (const std::string& line : lines)
            count += line.find(text) != std::string::npos;
        return count;
    }
    std::vector<std::string> lines;
};

// The password and the token are the values that must not show up in a dump; MaskSecrets
// recognizes their two keys. The user name and the command are ordinary fields beside them.
std::shared_ptr<ServerMessage> SecretMessage()
{
    auto content = TypedObject::NewInstance();
    content->PutText(ProtocolLiterals::ContentKey::kSignInUserNameKey, "alice");
    content->PutText(ProtocolLiterals::ContentKey::kSignInPasswordKey, "digest0123456789");
    content->PutText(ProtocolLiterals::ContentKey::kSessionTokenKey, "tokenABCDEF");
    content->PutText(ProtocolLiterals::ContentKey::kExtensionCommandKey, "echo");
    auto message = std::make_shared<ServerMessage>();
    message->SetId(1);
    message->SetTargetController(0);
    message->SetContent(content);
    return message;
}
} // namespace packetdumptests

TEST(PacketDumpTests, DumpsOnlyBehindTheDebugFlagAndMasked)
{
    using namespace packetdumptests;
    // Both runs build their own peer, facade and log, so the lines counted belong to one setting
    // of the flag.
    for (bool debug : {false, true})
    {
        SCOPED_TRACE(debug);
        TestTcpPeer peer;
        ServerClientFacade facade;
        facade.SetDebug(debug);
        LogLines log;
        for (int32_t level : {100, 200, 300, 400})
            facade.AddEventListener(ServerLogger::EventTypeForLevel(level), ServerEventListener::Of<&LogLines::OnLog>(&log));
        TransportClient& transport = facade.GetTransport();
        transport.Connect("127.0.0.1", peer.Port());
        ASSERT_TRUE(peer.WaitForConnections(1));
        // Waits at most 2000 times 5 ms, about 10 seconds; a peer that has accepted does not yet
        // mean the client side counts as connected.
        for (int i = 0; i < 2000 && !transport.IsConnected(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(transport.IsConnected());
        transport.Send(SecretMessage());
        // The same secrets coming back, as a received packet.
        auto packet = TypedObject::NewInstance();
        // The packet is put together by hand with the three keys the codec reads, so its
        // parameters hold the same secrets as the message sent.
        packet->PutByte(ProtocolLiterals::Packet::kControllerIdKey, 1);
        packet->PutShort(ProtocolLiterals::Packet::kActionIdKey, 13);
        packet->PutObject(ProtocolLiterals::Packet::kParametersKey, SecretMessage()->Content());
        // Default flags leave the body neither encrypted nor compressed, so the secrets would be
        // readable in the dump if they were not masked.
        ASSERT_TRUE(peer.Send(PacketIoHandler::Frame(PacketFlags(), packet->ToBinary().Bytes())));
        facade.AddEventListener(ProtocolLiterals::ClientEventType::kExtensionResponse,
                                ServerEventListener::Of<&LogLines::OnExtension>(&log));
        for (int i = 0; i < 2000 && log.extensionEvents == 0; ++i) // until the packet has been handled
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            facade.ProcessEvents();
        }
        ASSERT_EQ(1, log.extensionEvents);
        // With the flag: the session-open request and this message go out, this packet comes in.
        EXPECT_EQ(debug, log.Count("Data written") >= 2);
        EXPECT_EQ(debug, log.Count("Data read") >= 1);
        // Lines are counted, not occurrences: two masks in one dump still give 1, so this asks for
        // at least two separate lines with a mask.
        EXPECT_EQ(debug, log.Count("********") >= 2); // the masked values, in both directions
        // Expected to be 0 with the flag on as well as off; a leading part of each value is enough
        // to show a leak.
        EXPECT_EQ(0u, log.Count("digest0123"));
        EXPECT_EQ(0u, log.Count("tokenABC"));
        transport.Shutdown();
    }
}
