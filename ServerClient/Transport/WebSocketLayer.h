// The socket layer of the WebSocket mode. WebSocketSession is one WebSocket connection: the
// WebSocket client's notifications (its own I/O thread) fill a locked queue of received
// texts and set the connected flag, the last error and the server-closed mark.
// WebSocketLayer has the TCP layer's connection states but no thread: the facade's event
// drain steps it (ProcessState) on the game's main thread, where every callback runs.
// Done here: connect, text writes, receive, disconnect, errors, the server's close.
// Not done here: byte writes (refused), abort (nothing to do).
#pragma once

#include "ServerClient/Transport/SocketLayer.h"

#include <atomic>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class ServerTransport;

namespace websocket
{
class WebSocketClient;
struct WebSocketUri;
} // namespace websocket

struct WebSocketError
{
    std::exception_ptr exception; // may be none
    std::string message;
};

class WebSocketSession
{
public:
    // The URI's scheme must be "ws" or "wss" (ArgumentError otherwise).
    WebSocketSession(const websocket::WebSocketUri& uri, ServerLogger* logger);
    ~WebSocketSession();
    WebSocketSession(const WebSocketSession&) = delete;
    WebSocketSession& operator=(const WebSocketSession&) = delete;

    void Connect();
    bool IsConnected() const { return m_Connected.load(); }
    void Send(const std::string& text);
    // The next received text, or none when the queue is empty.
    std::optional<std::string> Receive();
    // How many received texts wait for the next step.
    size_t PendingTexts() const;
    void Close();
    // The last error, or none; kept until Close.
    std::shared_ptr<const WebSocketError> Error() const;
    // The server ended the connection with a closing handshake.
    bool IsClosedByServer() const { return m_ClosedByServer.load(); }
    const std::string& UriText() const;
    // For the tests: how long connect and handshake may take.
    void SetConnectTimeoutMs(int32_t milliseconds) { m_ConnectTimeoutMs = milliseconds; }

private:
    mutable std::mutex m_Lock; // the queue and the error
    std::deque<std::string> m_Texts;
    std::atomic<bool> m_Connected{false};
    std::atomic<bool> m_ClosedByServer{false};
    std::shared_ptr<const WebSocketError> m_Error;
    std::unique_ptr<websocket::WebSocketUri> m_Uri;
    ServerLogger* m_Logger;
    int32_t m_ConnectTimeoutMs = 10000;
    std::unique_ptr<websocket::WebSocketClient> m_Client;
};

class WebSocketLayer : public SocketLayerBase
{
public:
    WebSocketLayer(ServerTransport* client, bool secure);
    ~WebSocketLayer() override;

    void Connect(const std::string& host, int32_t port) override;
    void Disconnect() override;
    void Disconnect(const std::string& reason) override;
    SocketConnectionCallback GetOnConnect() const override { return m_OnConnect; }
    void SetOnConnect(const SocketConnectionCallback& callback) override { m_OnConnect = callback; }
    SocketConnectionCallback GetOnDisconnect() const override { return m_OnDisconnect; }
    void SetOnDisconnect(const SocketConnectionCallback& callback) override { m_OnDisconnect = callback; }
    // Refused: an error line, then NotImplementedError.
    void Write(const std::vector<uint8_t>& bytes) override;
    void WriteText(const std::string& text) override;
    SocketDataCallback GetOnData() const override { return SocketDataCallback(); }
    void SetOnData(const SocketDataCallback&) override {}
    SocketTextCallback GetOnTextData() const override { return m_OnTextData; }
    void SetOnTextData(const SocketTextCallback& callback) override { m_OnTextData = callback; }
    SocketErrorCallback GetOnError() const override { return m_OnError; }
    void SetOnError(const SocketErrorCallback& callback) override { m_OnError = callback; }
    void Abort() override {}

    // One step, on the main thread: completes a connect, delivers the texts received since
    // the last step, reports an error or the server's close.
    void ProcessState();

    bool IsSecure() const { return m_Secure; }
    // The address the next connect uses ("ws://host:port/websocket").
    static std::string BuildUri(bool secure, const std::string& host, int32_t port);
    const std::shared_ptr<WebSocketSession>& Session() const { return m_Session; }
    // For the tests: passed on to each new session.
    void SetConnectTimeoutMs(int32_t milliseconds) { m_ConnectTimeoutMs = milliseconds; }

    void LogWarn(const std::string& text);
    void LogError(const std::string& text);

private:
    void HandleError(const std::string& text, std::exception_ptr exception);
    void HandleDisconnection(const std::optional<std::string>& reason);

    std::shared_ptr<ServerLogger> m_LoggerHolder; // the transport's logger, kept while the layer lives
    std::shared_ptr<WebSocketSession> m_Session;
    const bool m_Secure;
    int32_t m_ConnectTimeoutMs = 10000;
    SocketConnectionCallback m_OnConnect;
    SocketConnectionCallback m_OnDisconnect;
    SocketTextCallback m_OnTextData;
    SocketErrorCallback m_OnError;
};
