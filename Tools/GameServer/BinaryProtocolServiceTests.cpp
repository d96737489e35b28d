// The game server spoken to over a raw socket with the codec alone: framing, the handshake,
// sign-in checks, the treatment of broken streams, the record of each extension request's
// values, the table screen's replies in place of the echo and the scripted push.
#include "Tools/GameServer/BinaryProtocolService.h"

#include "ServerClient/Data/TypedArray.h"
#include "ServerClient/Data/TypedObject.h"
#include "ServerClient/Data/WireBuffer.h"
#include "ServerClient/Transport/PacketFlags.h"
#include "ServerClient/Transport/ProtocolLiterals.h"
#include "ServerClient/Transport/Requests.h"
#include "Game/Literals/RoomsLiterals.h"
#include "Game/Literals/TablePokerScreenLiterals.h"
#include "Game/Literals/TableScreenLiterals.h"
#include "Game/Literals/TablesLiterals.h"
#include "Game/Literals/ThreeCardTableLiterals.h"
#include "Game/Network/TableCommand.h"
#include "Tools/GameServer/GameServer.h"
#include "Tools/GameServer/RequestValues.h"
#include "Tools/GameServer/FourthRoomTable.h"
#include "Tools/GameServer/TablesFile.h"
#include "Tools/GameServer/ThirdRoomTable.h"
#include "Tools/GameServer/ThreeCardScreenScript.h"
#include "Tools/GameServer/Dealer/TableDealer.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <numeric>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace binaryservicetests_detail
{
namespace Key = ProtocolLiterals::ContentKey;
namespace Packet = ProtocolLiterals::Packet;
namespace Action = ProtocolLiterals::SystemAction;

// A minimal blocking client: one packet out, one packet in, every read bounded by a time-out.
class RawClient
{
public:
    explicit RawClient(uint16_t port)
    {
        m_Fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
        timeval timeout{5, 0};
        setsockopt(m_Fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
        m_Connected = connect(m_Fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    }
    ~RawClient() { close(m_Fd); }
    bool Connected() const { return m_Connected; }

    void SendRaw(const std::vector<uint8_t>& bytes) { send(m_Fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }

    void Send(int32_t controller, int32_t action, const TypedObjectRef& content, bool compress = false)
    {
        auto packet = TypedObject::NewInstance();
        packet->PutByte(Packet::kControllerIdKey, uint8_t(controller));
        packet->PutShort(Packet::kActionIdKey, int16_t(action));
        packet->PutObject(Packet::kParametersKey, content);
        WireBuffer body = packet->ToBinary();
        if (compress)
            body.Compress();
        std::vector<uint8_t> frame{PacketFlags(false, compress, false, false).Encode(),
                                   uint8_t(body.Bytes().size() >> 8), uint8_t(body.Bytes().size())};
        frame.insert(frame.end(), body.Bytes().begin(), body.Bytes().end());
        SendRaw(frame);
    }

    // The next packet's action id and content; action -1 when the link closed or timed out.
    std::pair<int32_t, TypedObjectRef> Receive()
    {
        uint8_t header[5];
        if (!ReadExactly(header, 1))
            return {-1, nullptr};
        const PacketFlags flags = PacketFlags::Decode(header[0]);
        const size_t width = flags.IsBigSized ? 4 : 2;
        if (!ReadExactly(header + 1, width))
            return {-1, nullptr};
        uint32_t length = 0;
        for (size_t i = 0; i < width; ++i)
            length = (length << 8) | header[1 + i];
        std::vector<uint8_t> body(length);
        if (!ReadExactly(body.data(), length))
            return {-1, nullptr};
        WireBuffer buffer(std::move(body));
        if (flags.IsCompressed)
            buffer.Uncompress();
        auto packet = TypedObject::FromBinary(buffer);
        return {packet->GetShort(Packet::kActionIdKey), packet->GetObject(Packet::kParametersKey)};
    }

    bool ClosedByPeer()
    {
        char byte;
        return recv(m_Fd, &byte, 1, 0) == 0;
    }

private:
    bool ReadExactly(uint8_t* out, size_t count)
    {
        size_t got = 0;
        while (got < count)
        {
            ssize_t n = recv(m_Fd, out + got, count - got, 0);
            if (n <= 0)
                return false;
            got += size_t(n);
        }
        return true;
    }
    int m_Fd;
    bool m_Connected;
};

std::unique_ptr<gameserver::GameServer> Start(gameserver::GameServerOptions options = {})
{
    options.host = "127.0.0.1";
    options.port = 0;
    auto server = std::make_unique<gameserver::GameServer>(options);
    std::string error;
    EXPECT_TRUE(server->Start(&error)) << error;
    return server;
}

std::string OpenSession(RawClient& client)
{
    auto open = TypedObject::NewInstance();
    open->PutText(Key::kSessionApiVersionKey, "1.7.1");
    client.Send(Packet::kSystemControllerId, Action::kSessionOpen, open);
    auto [action, reply] = client.Receive();
    EXPECT_EQ(action, Action::kSessionOpen);
    return reply ? reply->GetText(Key::kSessionTokenKey).value_or("") : "";
}

TEST(GameServerProtocol, SessionOpenAnnouncesTokenThresholdAndMaximum)
{
    gameserver::GameServerOptions options;
    options.compressionThreshold = 777;
    options.maxMessageSize = 4321;
    auto server = Start(options);
    RawClient client(server->Port());
    ASSERT_TRUE(client.Connected());
    auto open = TypedObject::NewInstance();
    client.Send(Packet::kSystemControllerId, Action::kSessionOpen, open);
    auto [action, reply] = client.Receive();
    ASSERT_EQ(action, Action::kSessionOpen);
    EXPECT_EQ(reply->GetText(Key::kSessionTokenKey).value_or("").size(), 32u);
    EXPECT_EQ(reply->GetInt(Key::kSessionCompressionKey), 777);
    EXPECT_EQ(reply->GetInt(Key::kSessionMaxMessageKey), 4321);
}

TEST(GameServerProtocol, SignInChecksTheDigestAgainstThisSessionsToken)
{
    gameserver::GameServerOptions options;
    options.passwords["amy"] = "pw";
    auto server = Start(options);
    struct Case
    {
        const char* name;
        std::function<std::string(const std::string& token)> password;
        bool accepted;
    };
    const Case cases[] = {
        {"digest of token + password", [](const std::string& t) { return Md5Hex(t + "pw"); }, true},
        {"uppercase digest", [](const std::string& t) {
             std::string d = Md5Hex(t + "pw");
             for (char& ch : d)
                 ch = char(toupper(ch));
             return d;
         }, false},
        {"digest of the password alone", [](const std::string&) { return Md5Hex("pw"); }, false},
        {"plain password", [](const std::string&) { return std::string("pw"); }, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RawClient client(server->Port());
        const std::string token = OpenSession(client);
        auto signIn = TypedObject::NewInstance();
        signIn->PutText(Key::kSignInRealmKey, "Poker");
        signIn->PutText(Key::kSignInUserNameKey, "amy");
        signIn->PutText(Key::kSignInPasswordKey, c.password(token));
        client.Send(Packet::kSystemControllerId, Action::kSignIn, signIn);
        auto [action, reply] = client.Receive();
        ASSERT_EQ(action, Action::kSignIn);
        EXPECT_EQ(reply->IsNull(Key::kErrorCodeKey), c.accepted);
        if (c.accepted)
        {
            EXPECT_EQ(reply->GetText(Key::kSignInUserNameKey), std::optional<std::string>("amy"));
            EXPECT_TRUE(reply->GetArray(Key::kSignInRoomListKey));
        }
    }
}

TEST(GameServerProtocol, BrokenStreamsEndTheConnectionAndTheServerGoesOn)
{
    gameserver::GameServerOptions options;
    options.maxMessageSize = 1000;
    auto server = Start(options);
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"length beyond the maximum", {0x80, 0xff, 0xff}},
        {"negative 32-bit length", {0x88, 0xff, 0xff, 0xff, 0xff}},
        {"compressed body that is not zlib", {0xa0, 0x00, 0x03, 0x01, 0x02, 0x03}},
        {"body that is not an object", {0x80, 0x00, 0x02, 0x04, 0x00}},
        {"encrypted body", {0xc0, 0x00, 0x01, 0x00}},
    };
    LogCapture log;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RawClient client(server->Port());
        ASSERT_TRUE(client.Connected());
        client.SendRaw(c.bytes);
        EXPECT_TRUE(client.ClosedByPeer());
    }
    RawClient healthy(server->Port());
    EXPECT_EQ(OpenSession(healthy).size(), 32u);
    EXPECT_EQ(server->Stats().badPackets, int64_t(std::size(cases)));
    EXPECT_EQ(log.Count("GameServer: dropped a bad packet"), 3u); // the two bad lengths end the link unread
}

TEST(GameServerProtocol, CompressedRequestsAndRepliesAboveTheThresholdRoundTrip)
{
    gameserver::GameServerOptions options;
    options.compressionThreshold = 200;
    auto server = Start(options);
    RawClient client(server->Port());
    OpenSession(client);
    auto signIn = TypedObject::NewInstance();
    signIn->PutText(Key::kSignInRealmKey, "Poker");
    signIn->PutText(Key::kSignInUserNameKey, "zed");
    signIn->PutText(Key::kSignInPasswordKey, "");
    client.Send(Packet::kSystemControllerId, Action::kSignIn, signIn, true);
    ASSERT_EQ(client.Receive().first, Action::kSignIn);
    auto params = TypedObject::NewInstance();
    params->PutText("blob", std::string(2000, 'q'));
    auto command = TypedObject::NewInstance();
    command->PutText(Key::kExtensionCommandKey, "echo");
    command->PutObject(Key::kExtensionParametersKey, params);
    client.Send(Packet::kExtensionControllerId, Action::kExtension, command, true);
    auto [action, reply] = client.Receive();
    ASSERT_EQ(action, Action::kExtension);
    EXPECT_EQ(reply->GetObject(Key::kExtensionParametersKey)->GetText("blob"), std::optional<std::string>(std::string(2000, 'q')));
}
void SignIn(RawClient& client, const char* name)
{
    OpenSession(client);
    auto signIn = TypedObject::NewInstance();
    signIn->PutText(Key::kSignInRealmKey, "Poker");
    signIn->PutText(Key::kSignInUserNameKey, name);
    signIn->PutText(Key::kSignInPasswordKey, "");
    client.Send(Packet::kSystemControllerId, Action::kSignIn, signIn);
    ASSERT_EQ(client.Receive().first, Action::kSignIn);
}

void SendCommand(RawClient& client, const std::string& name, const TypedObjectRef& params)
{
    auto command = TypedObject::NewInstance();
    command->PutText(Key::kExtensionCommandKey, name);
    command->PutObject(Key::kExtensionParametersKey, params);
    client.Send(Packet::kExtensionControllerId, Action::kExtension, command);
}

// The next extension message's command and parameters (empty command when none came).
std::pair<std::string, TypedObjectRef> ReceiveCommand(RawClient& client)
{
    auto [action, content] = client.Receive();
    if (action != Action::kExtension || !content)
        return { std::string(), nullptr };
    return { content->GetText(Key::kExtensionCommandKey).value_or(""), content->GetObject(Key::kExtensionParametersKey) };
}

TEST(GameServerProtocol, ExtensionRequestsAreRecordedWithEveryKeyAndKindInPutOrder)
{
    auto server = Start();
    RawClient client(server->Port());
    SignIn(client, "kim");
    auto params = TypedObject::NewInstance();
    params->PutBool("on", false);
    params->PutDouble("rate", 2.5);
    params->PutInt("seat", 3);
    params->PutText("name", std::string("kim"));
    params->PutLong("big", 5000000000);
    params->PutIntArray("list", std::vector<int32_t>{ 1, 2 });
    SendCommand(client, "note", params);
    ASSERT_EQ(ReceiveCommand(client).first, "note"); // an unknown command is still echoed
    const auto records = gameserver::CommandRecords(server->GameRecords("kim"), "note");
    ASSERT_EQ(records.size(), 1u);
    const std::vector<std::string> expected = { "on:1=false", "rate:7=2.5", "seat:4=3", "name:8=kim", "big:5=5000000000", "list:12=" };
    EXPECT_EQ(gameserver::ValueTexts(records[0].values), expected);
    const std::map<std::string, std::string> texts = { { "name", "kim" }, { "seat", "3" } };
    EXPECT_EQ(records[0].params, texts) << "the texts by key keep the integers and texts only";
}

// A client's last request, written just before it closes, is in the server's records once the
// server has seen its clients gone, however late the request and the close reach the server.
TEST(GameServerProtocol, ARequestWrittenJustBeforeTheCloseIsRecordedOnceTheClientsAreGone)
{
    auto server = Start();
    for (int i = 0; i < 50; ++i)
    {
        SCOPED_TRACE(i);
        const std::string user = "leaver" + std::to_string(i);
        {
            RawClient client(server->Port());
            SignIn(client, user.c_str());
            SendCommand(client, "note", TypedObject::NewInstance());
        } // closed at once, the note unanswered
        ASSERT_TRUE(server->WaitForClientsGone(std::chrono::seconds(60)));
        EXPECT_EQ(gameserver::CommandRecords(server->GameRecords(user), "note").size(), 1u);
    }
}

TEST(GameServerProtocol, TableScreenRequestsGetItsRepliesAndNoEchoAndAPushReachesTheUser)
{
    namespace lit = GameLiterals::TableScreen;
    auto server = Start();
    RawClient client(server->Port());
    SignIn(client, "lea");
    SendCommand(client, lit::kCmdKeepAlive, TypedObject::NewInstance());
    SendCommand(client, lit::kCmdTableState, TypedObject::NewInstance());
    // The keep-alive gets nothing: the snapshot is the first message back.
    auto [snapshot, envelope] = ReceiveCommand(client);
    EXPECT_EQ(snapshot, lit::kCmdTableState);
    ASSERT_TRUE(envelope);
    EXPECT_EQ(envelope->GetInt(lit::kKeyStatus), 0);
    ASSERT_TRUE(envelope->GetObject(lit::kKeyData));
    EXPECT_EQ(envelope->GetObject(lit::kKeyData)->GetArray(lit::kKeyPlayers)->Size(), 2);
    auto [board, boardEnvelope] = ReceiveCommand(client);
    EXPECT_EQ(board, lit::kCmdBoardCards);
    ASSERT_TRUE(boardEnvelope);
    EXPECT_EQ(*boardEnvelope->GetObject(lit::kKeyData)->GetIntArray(lit::kKeyBoardCards), gameserver::TableScreenScript::BoardCodes());
    EXPECT_EQ(gameserver::CommandNames(server->GameRecords("lea")), (std::vector<std::string>{ lit::kCmdKeepAlive, lit::kCmdTableState }));

    auto ticker = TypedObject::NewInstance();
    ticker->PutText(lit::kKeyTickerText, std::string("news"));
    EXPECT_TRUE(server->PushExtension("lea", lit::kCmdTickerText, gameserver::TableScreenScript::Envelope(0, {}, ticker)));
    auto [pushed, pushedEnvelope] = ReceiveCommand(client);
    EXPECT_EQ(pushed, lit::kCmdTickerText);
    ASSERT_TRUE(pushedEnvelope);
    EXPECT_EQ(pushedEnvelope->GetObject(lit::kKeyData)->GetText(lit::kKeyTickerText), std::optional<std::string>("news"));
    EXPECT_FALSE(server->PushExtension("nobody", lit::kCmdTickerText, ticker));
}

TEST(GameServerProtocol, ATableSitDownTakesTheBuyInFromTheServersOneLedger)
{
    namespace Tables = GameLiterals::Tables;
    auto server = Start();
    server->SetBalance("kim", 2000);
    RawClient client(server->Port());
    SignIn(client, "kim");
    auto sit = [&](int32_t amount) {
        auto params = TypedObject::NewInstance();
        params->PutInt(Tables::kSitSeatKey, 2);
        params->PutInt(Tables::kSitAmountKey, amount);
        SendCommand(client, Game::TableCommandName(Game::TableCommand::SitDown), params);
        EXPECT_EQ(ReceiveCommand(client).first, Game::TableCommandName(Game::TableCommand::SitDown));
    };
    sit(1500);
    EXPECT_EQ(ReceiveCommand(client).first, Game::ReplyKindName(Game::ReplyKind::Balance));
    EXPECT_EQ(server->Balance("kim"), 500);
    // A negative buy-in is refused: no chips appear, and the next reply is the next echo.
    sit(-5000);
    sit(3000);
    EXPECT_EQ(server->Balance("kim"), 500);
}

// The default rooms and "Dealer 1", a hold'em dealer room of two bots that never wait; its room
// id (rooms are numbered from 1 in order).
std::pair<gameserver::GameServerOptions, int32_t> DealerRoomOptions()
{
    gameserver::GameServerOptions options;
    gameserver::RoomConfig room;
    room.name = "Dealer 1";
    room.dealer = true;
    room.table.bots = 2;
    room.table.botDelayMs = 0;
    room.table.minBuyIn = 100;
    // The table deals once the player sits (SitAndDeal), its first hand his, and its timers run
    // on the test's clock: no hand of the bots alone comes first, whenever the server's ticks fall.
    room.table.dealsHands = false;
    options.drivenClock = true;
    // A seed whose first hand reaches the flop and gives the player a turn.
    room.table.seed = 4;
    options.rooms.push_back(room);
    return { options, int32_t(options.rooms.size()) };
}

// An extension request sent in the given room.
void SendInRoom(RawClient& client, int32_t roomId, const char* command, const TypedObjectRef& params)
{
    auto message = TypedObject::NewInstance();
    message->PutText(Key::kExtensionCommandKey, std::string(command));
    message->PutObject(Key::kExtensionParametersKey, params);
    message->PutInt(Key::kExtensionRoomIdKey, roomId);
    client.Send(Packet::kExtensionControllerId, Action::kExtension, message);
}

// A dealer room's balance request, answered with the ledger's balance, then a sit-down of 500
// chips (the first table names seat 3; the three-card screen's keys are the same texts).
void BalanceThenSit(RawClient& client, int32_t roomId, const char* balanceCommand, const char* sitCommand)
{
    namespace lit = GameLiterals::TableScreen;
    SendInRoom(client, roomId, balanceCommand, TypedObject::NewInstance());
    auto [balance, balanceEnvelope] = ReceiveCommand(client);
    ASSERT_EQ(balance, balanceCommand);
    EXPECT_EQ(balanceEnvelope->GetObject(lit::kKeyData)->GetDouble(lit::kKeyBalance), double(gameserver::Ledger::kDefaultBalance));
    auto sit = TypedObject::NewInstance();
    sit->PutInt(lit::kKeySeat, 3);
    sit->PutInt(lit::kKeyChips, 500);
    SendInRoom(client, roomId, sitCommand, sit);
}

// Once the sit-down's answer names kim (the three-card screen's keys are the same texts), the
// room deals its first hand: his. His seat, -1 when no answer came.
int32_t SitAndDeal(RawClient& client, gameserver::GameServer& server, const char* sitCommand)
{
    namespace lit = GameLiterals::TableScreen;
    for (int i = 0; i < 50; ++i)
    {
        auto [command, envelope] = ReceiveCommand(client);
        if (command.empty())
            break;
        const TypedObjectRef data = envelope ? envelope->GetObject(lit::kKeyData) : nullptr;
        if (command == sitCommand && data && data->GetText(lit::kKeyUserName) == std::optional<std::string>("kim"))
        {
            server.DealHands("Dealer 1", 1);
            return data->GetInt(lit::kKeySeat);
        }
    }
    return -1;
}

// The scripted tables keep each room's seats: a seat taken in "Table 2" is free in "Table 1", and
// the tables file the lobby's rows are read from counts each room's scripted players and the
// users seated there (the first table's two of nine, the three-card table's two of six before
// anyone sat down; the first card room's table its two bots of six, the third and fourth rooms'
// tables theirs of eight). One set of seats for every room made a sit-down in one room refuse the same
// seat in another, and the lobby showed figures of nobody.
TEST(GameServerProtocol, TheScriptedTablesKeepEachRoomsSeatsAndTheTablesFileCountsThem)
{
    namespace lit = GameLiterals::TableScreen;
    gameserver::GameServerOptions options;
    options.rooms.push_back({ gameserver::ThreeCardScreenScript::kTableName, "tables", 9, "" });
    options.rooms.push_back({ GameLiterals::FirstRoomNewer::kRoomName, "tables", 9, "" });
    const std::string third = std::string(gameserver::ThirdRoomTable::kRoomPrefix) + " 1", fourth = std::string(gameserver::FourthRoomTable::kRoomPrefix) + " tiles";
    options.rooms.push_back({ third, "tables", 9, "" });
    options.rooms.push_back({ fourth, "tables", 9, "" });
    options.tablesFile = (std::filesystem::temp_directory_path() / ("orvex-scripted-tables-" + std::to_string(::getpid()) + ".txt")).string();
    // Rooms are numbered from 1 in order: "Lobby", "Table 1", "Table 2".
    const auto roomId = [&options](const std::string& name) {
        return int32_t(std::find_if(options.rooms.begin(), options.rooms.end(), [&name](const auto& room) { return room.name == name; }) - options.rooms.begin()) + 1;
    };
    const int32_t first = roomId(gameserver::TableScreenScript::kTableName), second = roomId("Table 2");
    auto server = Start(options);
    const auto seatsOf = [&options](const std::string& room) {
        const auto table = gameserver::ReadTablesFile(options.tablesFile).value_or(gameserver::TablesRecord())[room];
        return std::to_string(table.seated) + "/" + std::to_string(table.seats);
    };
    // The file is written as the server starts listening, then again on the tick after a change:
    // the test waits for the file to say what it expects, bounded generously against a hang.
    const auto waitFor = [&seatsOf](const std::string& room, const std::string& wanted) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (seatsOf(room) != wanted && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return seatsOf(room);
    };
    EXPECT_EQ(waitFor(gameserver::TableScreenScript::kTableName, "2/9"), "2/9");
    EXPECT_EQ(waitFor(gameserver::ThreeCardScreenScript::kTableName, "2/6"), "2/6");
    EXPECT_EQ(waitFor(GameLiterals::FirstRoomNewer::kRoomName, "2/6"), "2/6");
    EXPECT_EQ(waitFor(third, "2/8"), "2/8");
    EXPECT_EQ(waitFor(fourth, "2/8"), "2/8");
    const auto sit = [](RawClient& client, int32_t room) {
        auto params = TypedObject::NewInstance();
        params->PutInt(lit::kKeySeat, 3);
        params->PutInt(lit::kKeyChips, int32_t(gameserver::TableScreenScript::kMinBuyIn));
        SendInRoom(client, room, lit::kCmdSitDown, params);
        auto [command, envelope] = ReceiveCommand(client);
        EXPECT_EQ(command, lit::kCmdSitDown);
        return envelope ? envelope->GetInt(lit::kKeyStatus) : -1;
    };
    RawClient kim(server->Port());
    SignIn(kim, "kim");
    EXPECT_EQ(sit(kim, second), 0);
    RawClient lea(server->Port());
    SignIn(lea, "lea");
    EXPECT_EQ(sit(lea, first), 0) << "the seat taken in another room";
    EXPECT_EQ(waitFor(gameserver::TableScreenScript::kTableName, "3/9"), "3/9");
    EXPECT_EQ(waitFor("Table 2", "3/9"), "3/9");
    server->Stop();
    std::filesystem::remove(options.tablesFile);
}

// A scripted screen's request from the lobby's room (no table room) is refused with the screen's
// bad-request status, and the tables file lists no table there: the server made one for any room
// a request came from, and the file listed "Lobby" as a table no lobby shows. The same request
// from a table room gets the table.
TEST(GameServerProtocol, AScriptedScreensRequestFromARoomThatIsNoTableRoomIsRefused)
{
    struct Case
    {
        const char* screen;
        const char* stateCommand;
        const char* tableRoom;
        const char* tableSeats;
    };
    const Case cases[] = {
        { "first table screen", GameLiterals::TableScreen::kCmdTableState, "Table 2", "2/9" },
        { "three-card screen", GameLiterals::ThreeCardTable::kCmdTableState, "Table 3", "2/6" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.screen);
        gameserver::GameServerOptions options;
        options.tablesFile = (std::filesystem::temp_directory_path() / ("orvex-lobby-tables-" + std::to_string(::getpid()) + ".txt")).string();
        const auto roomId = [&options](const std::string& name) {
            return int32_t(std::find_if(options.rooms.begin(), options.rooms.end(), [&name](const auto& room) { return room.name == name; }) - options.rooms.begin()) + 1;
        };
        auto server = Start(options);
        RawClient client(server->Port());
        SignIn(client, "kim");
        SendInRoom(client, roomId("Lobby"), c.stateCommand, TypedObject::NewInstance());
        auto [command, envelope] = ReceiveCommand(client);
        EXPECT_EQ(command, c.stateCommand);
        ASSERT_TRUE(envelope);
        EXPECT_EQ(envelope->GetInt(GameLiterals::TableScreen::kKeyStatus), 400);
        EXPECT_EQ(envelope->GetText(GameLiterals::TableScreen::kKeyMessage), std::optional<std::string>("no table in this room"));
        ASSERT_TRUE(envelope->GetObject(GameLiterals::TableScreen::kKeyData));
        EXPECT_FALSE(envelope->GetObject(GameLiterals::TableScreen::kKeyData)->ContainsKey(GameLiterals::TableScreen::kKeyPlayers)) << "no table's snapshot";
        // A table room's request makes its table, and the file shows it on the tick after: by then
        // it has seen the lobby's request too.
        SendInRoom(client, roomId(c.tableRoom), c.stateCommand, TypedObject::NewInstance());
        EXPECT_EQ(ReceiveCommand(client).first, c.stateCommand);
        const auto seatsOf = [&options](const std::string& room) {
            const auto table = gameserver::ReadTablesFile(options.tablesFile).value_or(gameserver::TablesRecord())[room];
            return std::to_string(table.seated) + "/" + std::to_string(table.seats);
        };
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (seatsOf(c.tableRoom) != c.tableSeats && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(seatsOf(c.tableRoom), c.tableSeats);
        EXPECT_EQ(seatsOf("Lobby"), "-1/-1") << "the lobby's room holds no table";
        server->Stop();
        std::filesystem::remove(options.tablesFile);
    }
}

// A dealer room's table over the first table screen's requests: the sit-down takes the buy-in
// from the one ledger, every reply is enveloped, the player sees his own cards only, the state
// request mid-hand restores the board and the pots, and the hand ends with its result.
TEST(GameServerProtocol, ADealerRoomPlaysAHandWithTheFirstTableScreensReplies)
{
    namespace lit = GameLiterals::TableScreen;
    const std::pair<gameserver::GameServerOptions, int32_t> dealerRoom = DealerRoomOptions();
    const int32_t roomId = dealerRoom.second;
    auto server = Start(dealerRoom.first);
    RawClient client(server->Port());
    SignIn(client, "kim");
    auto send = [&](const char* command, const TypedObjectRef& params) { SendInRoom(client, roomId, command, params); };
    BalanceThenSit(client, roomId, lit::kCmdGetBalance, lit::kCmdSitDown);
    const int32_t mySeat = SitAndDeal(client, *server, lit::kCmdSitDown);

    // The table's first hand, his, starts with his own cards.
    bool dealt = false;
    std::vector<int32_t> lastPots;
    std::vector<int32_t> lastBoard;
    bool checkedState = false;
    bool ended = false;
    for (int i = 0; i < 400 && !ended; ++i)
    {
        auto [command, envelope] = ReceiveCommand(client);
        ASSERT_FALSE(command.empty()) << "no reply after " << i;
        ASSERT_TRUE(envelope);
        SCOPED_TRACE(command);
        ASSERT_TRUE(envelope->ContainsKey(lit::kKeyStatus));
        ASSERT_TRUE(envelope->GetObject(lit::kKeyData));
        const TypedObjectRef data = envelope->GetObject(lit::kKeyData);
        if (command == lit::kCmdSeatCards)
        {
            EXPECT_EQ(data->GetInt(lit::kKeySeat), mySeat) << "only the own cards";
            EXPECT_EQ(data->GetIntArray(lit::kKeyCards)->size(), 2u);
            dealt = true;
        }
        else if (!dealt)
            continue;
        else if (command == lit::kCmdCollectPots)
            lastPots = *data->GetIntArray(lit::kKeyPots);
        else if (command == lit::kCmdBoardCards && checkedState)
            lastBoard = *data->GetIntArray(lit::kKeyBoardCards);
        else if (command == lit::kCmdBoardCards)
        {
            lastBoard = *data->GetIntArray(lit::kKeyBoardCards);
            EXPECT_EQ(lastBoard.size(), 3u) << "the flop comes first";
            // Mid-hand, the state request restores the board and the pots.
            send(lit::kCmdTableState, TypedObject::NewInstance());
            checkedState = true;
        }
        else if (command == lit::kCmdTableState)
        {
            EXPECT_EQ(*data->GetIntArray(lit::kKeyPots), lastPots);
            auto [board, boardEnvelope] = ReceiveCommand(client);
            EXPECT_EQ(board, lit::kCmdBoardCards);
            EXPECT_EQ(*boardEnvelope->GetObject(lit::kKeyData)->GetIntArray(lit::kKeyBoardCards), lastBoard);
        }
        else if (command == lit::kCmdActionOptions)
        {
            auto call = TypedObject::NewInstance();
            call->PutText(lit::kKeyAction, std::string(lit::kActionCall));
            call->PutInt(lit::kKeyActionAmount, int32_t(data->GetDouble(lit::kKeyActionAmount)));
            send(lit::kCmdPlayerAction, call);
        }
        else if (command == lit::kCmdHandResult)
            ended = true;
    }
    EXPECT_EQ(mySeat, 3);
    EXPECT_TRUE(checkedState) << "the seeded hand reaches the flop";
    EXPECT_TRUE(ended);
    EXPECT_EQ(server->Balance("kim"), gameserver::Ledger::kDefaultBalance - 500);
    const std::vector<gameserver::HandRecord> hands = server->TableHands("Dealer 1");
    ASSERT_EQ(hands.size(), 1u);
    EXPECT_EQ(hands[0].handNumber, 1);
}

// A player whose link drops mid-hand folds at his turn; his stack goes back to the ledger once
// the pause after the hand is over (on the clock the test drives: not a millisecond before),
// also at a table that deals no further hand.
TEST(GameServerProtocol, ADroppedDealerRoomPlayersStackGoesBackAfterTheHand)
{
    namespace lit = GameLiterals::TableScreen;
    const std::pair<gameserver::GameServerOptions, int32_t> dealerRoom = DealerRoomOptions();
    const int32_t roomId = dealerRoom.second;
    auto server = Start(dealerRoom.first);
    {
        RawClient client(server->Port());
        SignIn(client, "kim");
        auto sit = TypedObject::NewInstance();
        sit->PutInt(lit::kKeyChips, 500);
        SendInRoom(client, roomId, lit::kCmdSitDown, sit);
        // kim sits in the lowest free seat, after the two bots: the screen's seat 3, the dealer's 2.
        ASSERT_EQ(SitAndDeal(client, *server, lit::kCmdSitDown), 3);
        // Until the own cards of his hand come.
        bool dealt = false;
        for (int i = 0; i < 50 && !dealt; ++i)
            dealt = ReceiveCommand(client).first == lit::kCmdSeatCards;
        ASSERT_TRUE(dealt);
        EXPECT_EQ(server->Balance("kim"), gameserver::Ledger::kDefaultBalance - 500);
    }
    // The drop reaches the server's loop when it reads the closed link, and the hand then ends
    // with the clock standing still; the real-time bound is only there so that a hand that never
    // ends fails the test rather than hanging it.
    std::vector<gameserver::HandRecord> hands;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (hands.empty() && std::chrono::steady_clock::now() < until)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        hands = server->TableHands("Dealer 1");
    }
    ASSERT_EQ(hands.size(), 1u);
    bool folded = false;
    for (const gameserver::HandAction& a : hands[0].actions)
        folded = folded || (a.seat == 2 && a.action == gameserver::ActionKind::Fold);
    EXPECT_TRUE(folded);
    const int64_t stackAfter = hands[0].stacksAfter[2];
    EXPECT_GT(stackAfter, 0);
    // The seat stands up once the pause after the hand is over, though no hand follows.
    const int64_t pause = dealerRoom.first.rooms.back().table.handPauseMs;
    ASSERT_TRUE(server->AdvanceClock(pause - 1));
    EXPECT_EQ(server->Balance("kim"), gameserver::Ledger::kDefaultBalance - 500) << "back before the pause was over";
    ASSERT_TRUE(server->AdvanceClock(1));
    EXPECT_EQ(server->Balance("kim"), gameserver::Ledger::kDefaultBalance - 500 + stackAfter);
    EXPECT_EQ(server->TableHands("Dealer 1").size(), 1u);
}

// A three-card dealer room over the three-card screen's requests: the buy-in leaves the ledger,
// the first two cards and the third reach their owner alone (the others hear of the third card
// only), the third after the first round's bets are collected, a mid-hand state request gives
// the own cards and the pots back, and the winners take what the pots held.
TEST(GameServerProtocol, AThreeCardDealerRoomPlaysAHandWithTheThreeCardScreensReplies)
{
    namespace lit = GameLiterals::ThreeCardTable;
    std::pair<gameserver::GameServerOptions, int32_t> dealerRoom = DealerRoomOptions();
    gameserver::RoomConfig& room = dealerRoom.first.rooms.back();
    room.table.kind = gameserver::TableKind::ThreeCard;
    room.table.ante = 10;
    const int32_t roomId = dealerRoom.second;
    auto server = Start(dealerRoom.first);
    RawClient client(server->Port());
    SignIn(client, "kim");
    auto send = [&](const char* command, const TypedObjectRef& params) { SendInRoom(client, roomId, command, params); };
    BalanceThenSit(client, roomId, lit::kCmdGetBalance, lit::kCmdSitDown);
    const int32_t mySeat = SitAndDeal(client, *server, lit::kCmdSitDown);

    std::vector<int32_t> myCards;
    std::vector<int32_t> lastPots;
    bool collectedSinceCards = false, thirdSeen = false, checkedState = false, ended = false;
    double won = 0.0;
    for (int i = 0; i < 400 && !ended; ++i)
    {
        auto [command, envelope] = ReceiveCommand(client);
        ASSERT_FALSE(command.empty()) << "no reply after " << i;
        SCOPED_TRACE(command);
        ASSERT_TRUE(envelope);
        EXPECT_EQ(envelope->GetInt(lit::kKeyStatus), 0);
        const TypedObjectRef data = envelope->GetObject(lit::kKeyData);
        ASSERT_TRUE(data);
        if (command == lit::kCmdMyCards)
        {
            EXPECT_EQ(data->GetInt(lit::kKeySeat), mySeat) << "only the own cards";
            myCards = *data->GetIntArray(lit::kKeyCards);
            EXPECT_EQ(myCards.size(), 2u);
            collectedSinceCards = false;
        }
        else if (myCards.empty())
            continue;
        else if (command == lit::kCmdCollectBets)
        {
            lastPots = *data->GetIntArray(lit::kKeyPots);
            collectedSinceCards = true;
        }
        else if (command == lit::kCmdThirdCard)
        {
            EXPECT_TRUE(collectedSinceCards) << "the third card comes after the first round";
            const std::vector<int32_t> cards = *data->GetIntArray(lit::kKeyCards);
            if (data->GetInt(lit::kKeySeat) == mySeat)
            {
                ASSERT_EQ(cards.size(), 3u);
                EXPECT_EQ(std::vector<int32_t>(cards.begin(), cards.begin() + 2), myCards);
                thirdSeen = true;
            }
            else
                EXPECT_TRUE(cards.empty()) << "another seat's cards";
        }
        else if (command == lit::kCmdActionOptions)
        {
            if (!checkedState)
            {
                // Mid-hand, the state request gives back the own cards and the pots.
                checkedState = true;
                send(lit::kCmdTableState, TypedObject::NewInstance());
                auto [state, stateEnvelope] = ReceiveCommand(client);
                EXPECT_EQ(state, lit::kCmdTableState);
                auto [cards, cardsEnvelope] = ReceiveCommand(client);
                EXPECT_TRUE(cards == lit::kCmdMyCards || cards == lit::kCmdThirdCard);
                EXPECT_EQ(cardsEnvelope->GetObject(lit::kKeyData)->GetInt(lit::kKeySeat), mySeat);
                auto [pots, potsEnvelope] = ReceiveCommand(client);
                EXPECT_EQ(pots, lit::kCmdCollectBets);
                if (!lastPots.empty())
                {
                    EXPECT_EQ(*potsEnvelope->GetObject(lit::kKeyData)->GetIntArray(lit::kKeyPots), lastPots);
                }
            }
            auto call = TypedObject::NewInstance();
            call->PutText(lit::kKeyAction, std::string(lit::kActionCall));
            send(lit::kCmdPlayerAction, call);
        }
        else if (command == lit::kCmdWinners)
        {
            const TypedArrayRef winners = data->GetArray(GameLiterals::TableScreen::kTextWinners);
            ASSERT_TRUE(winners);
            for (int32_t w = 0; w < winners->Size(); ++w)
                won += winners->GetObject(w)->GetDouble(lit::kKeyWinAmount);
            ended = true;
        }
    }
    ASSERT_TRUE(ended);
    EXPECT_TRUE(checkedState);
    EXPECT_TRUE(thirdSeen) << "kim called to the showdown";
    EXPECT_EQ(won, double(std::accumulate(lastPots.begin(), lastPots.end(), 0)));
    EXPECT_EQ(mySeat, 3);
    EXPECT_EQ(server->Balance("kim"), gameserver::Ledger::kDefaultBalance - 500);
    const std::vector<gameserver::HandRecord> hands = server->TableHands("Dealer 1");
    ASSERT_GE(hands.size(), 1u);
}

// The second table over the server: the state request seats the user, deals the user's two
// cards and gives him the turn; a chat line comes back as the table's push for the user's seat, with no echo.
TEST(GameServerProtocol, SecondTableRequestsGetItsRepliesAndNoEcho)
{
    namespace lit = GameLiterals::TableViews;
    auto server = Start();
    RawClient client(server->Port());
    SignIn(client, "noor");
    SendCommand(client, lit::kCmdKeepAlive, TypedObject::NewInstance());
    SendCommand(client, lit::kCmdTableState, TypedObject::NewInstance());
    auto [state, envelope] = ReceiveCommand(client);
    EXPECT_EQ(state, lit::kCmdTableState);
    ASSERT_TRUE(envelope);
    EXPECT_EQ(envelope->GetInt(lit::kKeyResultCode), 0);
    ASSERT_TRUE(envelope->GetObject(lit::kKeyReplyData));
    EXPECT_EQ(envelope->GetObject(lit::kKeyReplyData)->GetInt(lit::kKeyDealerSeat), gameserver::Table2ScreenScript::kDealerSeat);
    EXPECT_EQ(envelope->GetObject(lit::kKeyReplyData)->GetArray(lit::kKeyPlayers)->Size(), 2);
    auto [deal, dealEnvelope] = ReceiveCommand(client);
    EXPECT_EQ(deal, lit::kCmdDeal);
    ASSERT_TRUE(dealEnvelope);
    EXPECT_EQ(dealEnvelope->GetObject(lit::kKeyReplyData)->GetInt(lit::kKeySeat), gameserver::Table2ScreenScript::kUserSeat);
    EXPECT_EQ(*dealEnvelope->GetObject(lit::kKeyReplyData)->GetIntArray(lit::kKeyCards), gameserver::Table2ScreenScript::HoleCodes());
    // Then the user's turn and its options.
    for (const char* next : { lit::kCmdTurn, lit::kCmdYourOptions })
        EXPECT_EQ(ReceiveCommand(client).first, next);
    auto chat = TypedObject::NewInstance();
    chat->PutText(lit::kKeyChatText, std::string("hello"));
    SendCommand(client, lit::kCmdChat, chat);
    auto [line, lineEnvelope] = ReceiveCommand(client);
    EXPECT_EQ(line, lit::kCmdChat);
    ASSERT_TRUE(lineEnvelope);
    EXPECT_EQ(lineEnvelope->GetObject(lit::kKeyReplyData)->GetText(lit::kKeyChatText), std::optional<std::string>("hello"));
    EXPECT_EQ(gameserver::CommandNames(server->GameRecords("noor")), (std::vector<std::string>{ lit::kCmdKeepAlive, lit::kCmdTableState, lit::kCmdChat }));
}
} // namespace binaryservicetests_detail
