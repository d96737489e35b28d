// WebSocket (RFC 6455) client and server over plain TCP. Each client and each server runs its
// own I/O thread: connecting, reading and writing happen there, and every notification (open,
// message, error, close; for the server open, text and close per connection) is called on it.
// The public operations may be called from any thread: they queue work for the I/O thread.
// Done here: the handshake, text and binary frames, ping/pong and the closing handshake.
// Not done here: TLS ("wss" is parsed, but connecting to it reports an error), extensions.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace websocket
{
// A parsed "ws://host:port/path" or "wss://..." address. Port 0 stands for the scheme's default.
struct WebSocketUri
{
    std::string scheme; // "ws" or "wss"
    std::string host;
    uint16_t port = 0;
    std::string path = "/";
    std::string text; // the address as given

    bool IsSecure() const { return scheme == "wss"; }
    uint16_t EffectivePort() const { return port ? port : uint16_t(IsSecure() ? 443 : 80); }
    // Nothing for text that is no URI of the form scheme://host[:port][/path] (any scheme).
    static std::optional<WebSocketUri> Parse(const std::string& text);
};

// Frame opcodes as on the wire.
enum WebSocketOpcode : int32_t
{
    WebSocketOpcodeText = 1,
    WebSocketOpcodeBinary = 2,
};

class WebSocketClient
{
public:
    using OpenHandler = std::function<void()>;
    // opcode, the payload as text, and the same payload as bytes.
    using MessageHandler = std::function<void(int32_t opcode, const std::string& text, const std::vector<uint8_t>& bytes)>;
    // A message, and the failure behind it when there is one (a std::system_error for socket
    // and resolver failures).
    using ErrorHandler = std::function<void(const std::string& message, std::exception_ptr exception)>;
    // The peer's close code and reason (1005 and "" when its close frame carried none).
    using CloseHandler = std::function<void(int32_t code, const std::string& reason)>;

    WebSocketClient(WebSocketUri uri, std::vector<std::string> subProtocols);
    // Stops the I/O thread at once; no notification runs after the destructor returns.
    ~WebSocketClient();
    WebSocketClient(const WebSocketClient&) = delete;
    WebSocketClient& operator=(const WebSocketClient&) = delete;

    // Set before ConnectAsync.
    void OnOpen(OpenHandler handler);
    void OnMessage(MessageHandler handler);
    void OnError(ErrorHandler handler);
    void OnClose(CloseHandler handler);
    // A connect or handshake that has not finished within this time fails as timed out.
    void SetConnectTimeoutMs(int32_t milliseconds);

    // Returns at once; the outcome arrives as an open or an error notification.
    void ConnectAsync();
    // One text frame with the text's bytes (sent in call order once open; dropped otherwise).
    void SendText(const std::string& text);
    // The normal closing handshake.
    void Close();

private:
    struct Impl;
    std::shared_ptr<Impl> m_Impl;
};

class WebSocketServer
{
public:
    using ConnectionId = uint64_t;
    using OpenHandler = std::function<void(ConnectionId)>;
    using TextHandler = std::function<void(ConnectionId, const std::string& text)>;
    using CloseHandler = std::function<void(ConnectionId)>;

    WebSocketServer();
    ~WebSocketServer(); // Stop
    WebSocketServer(const WebSocketServer&) = delete;
    WebSocketServer& operator=(const WebSocketServer&) = delete;

    // Set before Start. Binary frames from clients are dropped.
    void OnOpen(OpenHandler handler);
    void OnText(TextHandler handler);
    void OnClose(CloseHandler handler);
    // Frames longer than this close their connection.
    void SetMaxMessageBytes(size_t bytes);

    // Listens on host:port (0: the system picks) and starts the I/O thread.
    bool Start(const std::string& host, uint16_t port, std::string* error = nullptr);
    uint16_t Port() const;
    // Closes every connection and the listener and joins the I/O thread.
    void Stop();

    void SendText(ConnectionId id, const std::string& text);
    void SendBinary(ConnectionId id, const std::vector<uint8_t>& bytes);
    // The normal closing handshake with one connection, or with every one.
    void Close(ConnectionId id);
    void CloseAll();

private:
    struct Impl;
    std::shared_ptr<Impl> m_Impl;
};
} // namespace websocket
