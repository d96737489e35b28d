// HttpTunnelClient: carries the client's packets over plain HTTP when a direct TCP connection
// cannot be made. Each exchange opens its own TCP connection, writes one request and reads the
// answer until the server closes. A server-assigned session id ties the exchanges together;
// one poll is outstanding or scheduled at any time while connected. Exchanges run on the
// thread that starts them (connect: the caller; polls: the poll timer; data: the outbound
// worker) and raise TunnelEvents there. The tunnel is unencrypted: only a session key on the
// packet bodies protects what it carries.
#pragma once

#include "ServerClient/Transport/ServerEvent.h"
#include "ServerClient/Transport/TransportClient.h"

#include <any>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class OneShotTimer;
class ServerLogger;
class WireBuffer;

// Standard base64 (with padding). Decode raises ServerClientError on anything invalid.
std::string TunnelBase64Encode(const uint8_t* data, size_t size);
std::vector<uint8_t> TunnelBase64Decode(const std::string& text);
// Percent-escapes every character but letters, digits and - _ . ! ~ * ' ( ), byte by byte.
// A text of 32767 characters or more raises ServerClientError.
std::string TunnelEscapeUriData(const std::string& text);

// One HTTP exchange. The callback receives (error, text).
class TunnelHttpRequest
{
public:
    using Callback = std::function<void(bool error, const std::string& text)>;

    Callback GetCallback() const { return m_Callback; }
    void SetCallback(Callback callback) { m_Callback = std::move(callback); }
    // Largest answer accepted (head and body); a longer one is an error. Fixes how long a
    // blocked read or write may wait.
    void SetMaxAnswerBytes(size_t bytes) { m_MaxAnswerBytes = bytes; }
    void SetIoTimeoutMs(int32_t milliseconds) { m_IoTimeoutMs = milliseconds; }
    void Execute(const std::string& url, const std::string& fieldName, const std::string& escapedBody);

private:
    void Report(bool error, const std::string& text);
    Callback m_Callback;
    size_t m_MaxAnswerBytes = size_t(8) << 20;
    int32_t m_IoTimeoutMs = 10000;
};

class HttpTunnelClient : public TunnelChannel, public std::enable_shared_from_this<HttpTunnelClient>
{
public:
    // Installs the maker of this tunnel into the transport client.
    static void Install();
    static std::shared_ptr<TunnelChannel> Make(TransportClient& client);

    explicit HttpTunnelClient(TransportClient& client);
    ~HttpTunnelClient() override;

    // TunnelChannel
    void SetPollInterval(int32_t milliseconds) override;
    void Connect(const std::string& host, int32_t port) override;
    void Send(const std::shared_ptr<WireBuffer>& packet) override;
    void Close(bool notify) override;
    ServerEventDispatcher& Dispatcher() override { return m_Dispatcher; }

    void Close() { Close(true); }
    void SendCommand(const std::string& command);
    void Poll();
    void AddEventListener(const std::string& type, const ServerEventListener& listener);
    void DispatchEvent(ServerEvent& event);

    bool IsConnected() const { return m_Connected.load(); }
    int32_t GetPollInterval() const { return m_PollInterval.load(); }
    std::string GetSessionId() const;
    std::string GetHost() const;
    int32_t GetPort() const { return m_Port.load(); }
    std::string GetTunnelUrl() const;
    // The request body: session id, command and payload joined by the field separator.
    // data: a shared_ptr<WireBuffer>, or empty for none, or anything else.
    std::string BuildRequestBody(const std::string& command, const std::any& data) const;
    // The answer cap; 0 derives it from the transport's receive limit at each connect.
    void SetMaxAnswerBytes(size_t bytes) { m_MaxAnswerBytes.store(bytes); }
    size_t GetMaxAnswerBytes() const { return m_MaxAnswerBytes.load(); }

private:
    void SendRequest(const std::string& command, const std::any& data);
    void OnHttpResponse(bool error, const std::string& text);
    void HandleAnswer(const std::string& text);
    void RaiseEvent(const char* type, std::shared_ptr<ServerEventParams> params = nullptr);
    void RaiseIoError(const std::string& message);

    TransportClient* m_Client;
    std::atomic<bool> m_Connected{false};
    mutable std::mutex m_Lock; // host, URL, session id, poll timer
    std::string m_Host;
    std::atomic<int32_t> m_Port{8080};
    std::string m_TunnelUrl;
    bool m_Debug;
    std::string m_SessionId;
    std::atomic<int32_t> m_PollInterval{300};
    ServerEventDispatcher m_Dispatcher;
    std::shared_ptr<ServerLogger> m_Logger;
    std::unique_ptr<OneShotTimer> m_PollTimer;
    std::atomic<size_t> m_MaxAnswerBytes{0};
    std::atomic<size_t> m_DerivedAnswerBytes{size_t(8) << 20};
    std::atomic<int32_t> m_IoTimeoutMs{10000};
};
