// The WebSocket client and server against each other on 127.0.0.1, port 0. Notifications
// arrive on the I/O threads; the test waits for them with bounded waits.
#include "Platform/WebSocket/WebSocket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <cerrno>

namespace websockettests_detail
{
// What one side saw, in order, with a bounded wait for more.
class Journal
{
public:
    void Add(std::string entry)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Entries.push_back(std::move(entry));
        m_Changed.notify_all();
    }
    // Waits (bounded) until at least count entries are there; returns a copy.
    std::vector<std::string> WaitFor(size_t count)
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        m_Changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_Entries.size() >= count; });
        return m_Entries;
    }

private:
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    std::vector<std::string> m_Entries;
};

struct EchoServer
{
    websocket::WebSocketServer server;
    Journal journal;
    EchoServer()
    {
        server.OnOpen([this](websocket::WebSocketServer::ConnectionId) { journal.Add("open"); });
        server.OnText([this](websocket::WebSocketServer::ConnectionId id, const std::string& text) {
            journal.Add("text:" + text);
            if (text == "binary please")
                server.SendBinary(id, {1, 2, 3});
            else if (text == "close please")
                server.Close(id);
            else
                server.SendText(id, "echo:" + text);
        });
        server.OnClose([this](websocket::WebSocketServer::ConnectionId) { journal.Add("close"); });
        std::string error;
        EXPECT_TRUE(server.Start("127.0.0.1", 0, &error)) << error;
    }
};

std::unique_ptr<websocket::WebSocketClient> MakeClient(uint16_t port, Journal& journal)
{
    auto uri = websocket::WebSocketUri::Parse("ws://127.0.0.1:" + std::to_string(port) + "/ws");
    auto client = std::make_unique<websocket::WebSocketClient>(*uri, std::vector<std::string>{});
    client->OnOpen([&journal] { journal.Add("open"); });
    client->OnMessage([&journal](int32_t opcode, const std::string& text, const std::vector<uint8_t>& bytes) {
        journal.Add(std::to_string(opcode) + ":" + text + ":" + std::to_string(bytes.size()));
    });
    client->OnError([&journal](const std::string&, std::exception_ptr exception) {
        std::string entry = "error";
        try
        {
            if (exception)
                std::rethrow_exception(exception);
        }
        catch (const std::system_error& e)
        {
            entry += ":errno " + std::to_string(e.code().value());
        }
        catch (const std::exception&)
        {
            entry += ":other";
        }
        journal.Add(entry);
    });
    client->OnClose([&journal](int32_t code, const std::string&) { journal.Add("closed:" + std::to_string(code)); });
    return client;
}
} // namespace websockettests_detail

using namespace websockettests_detail;

TEST(WebSocketUri, ParsesTheParts)
{
    struct Case
    {
        const char* text;
        bool ok;
        const char* scheme;
        const char* host;
        uint16_t port;
        const char* path;
    };
    const Case cases[] = {
        {"ws://127.0.0.1:9933/websocket", true, "ws", "127.0.0.1", 9933, "/websocket"},
        {"WSS://host", true, "wss", "host", 0, "/"},
        {"ws://host:80", true, "ws", "host", 80, "/"},
        {"http://host/x", true, "http", "host", 0, "/x"},
        {"ws://host:65536/", false, "", "", 0, ""},
        {"ws://:80/", false, "", "", 0, ""},
        {"ws://host:/", false, "", "", 0, ""},
        {"ws://host:12x/", false, "", "", 0, ""},
        {"host:80", false, "", "", 0, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        auto uri = websocket::WebSocketUri::Parse(c.text);
        ASSERT_EQ(c.ok, uri.has_value());
        if (!uri)
            continue;
        EXPECT_EQ(c.scheme, uri->scheme);
        EXPECT_EQ(c.host, uri->host);
        EXPECT_EQ(c.port, uri->port);
        EXPECT_EQ(c.path, uri->path);
    }
}

TEST(WebSocketThread, TextBinaryAndCloseReachTheClientInOrder)
{
    EchoServer echo;
    Journal seen;
    auto client = MakeClient(echo.server.Port(), seen);
    client->SendText("queued before open"); // sent once the handshake is done
    client->ConnectAsync();
    client->SendText("binary please");
    client->SendText("close please");
    auto entries = seen.WaitFor(4);
    const std::vector<std::string> expected = {"open", "1:echo:queued before open:23", "2:\x01\x02\x03:3", "closed:1000"};
    EXPECT_EQ(expected, entries);
    auto server = echo.journal.WaitFor(5);
    ASSERT_EQ(5u, server.size());
    EXPECT_EQ("close", server.back());
}

TEST(WebSocketThread, RefusedConnectReportsTheSocketError)
{
    uint16_t port = 0;
    {
        EchoServer closed; // take a free port, then let it go
        port = closed.server.Port();
    }
    Journal seen;
    auto client = MakeClient(port, seen);
    client->ConnectAsync();
    auto entries = seen.WaitFor(1);
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ("error:errno " + std::to_string(ECONNREFUSED), entries[0]);
}

TEST(WebSocketThread, ClientCloseIsSeenByTheServerAndRaisesNothingOnTheClient)
{
    EchoServer echo;
    Journal seen;
    auto client = MakeClient(echo.server.Port(), seen);
    client->ConnectAsync();
    ASSERT_EQ(1u, seen.WaitFor(1).size());
    client->Close();
    auto server = echo.journal.WaitFor(2);
    ASSERT_EQ(2u, server.size());
    EXPECT_EQ("close", server[1]);
    client.reset();
    EXPECT_EQ(std::vector<std::string>{"open"}, seen.WaitFor(1));
}

TEST(WebSocketThread, SecureSchemeReportsAnErrorInsteadOfConnecting)
{
    Journal seen;
    auto uri = websocket::WebSocketUri::Parse("wss://127.0.0.1:1/");
    websocket::WebSocketClient client(*uri, {});
    client.OnError([&seen](const std::string&, std::exception_ptr e) { seen.Add(e ? "with exception" : "no exception"); });
    client.ConnectAsync();
    EXPECT_EQ(std::vector<std::string>{"no exception"}, seen.WaitFor(1));
}
