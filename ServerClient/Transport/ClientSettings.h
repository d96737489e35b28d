// ClientSettings (what the game hands to the facade's connect) and SessionKey (the body
// cipher's key and IV): plain records, one thread at a time.
#pragma once

#include "ServerClient/Transport/ProtocolLiterals.h"
#include "ServerClient/Transport/ServerErrorTexts.h" // the tables lived here first

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class WireBuffer;

class ClientSettings
{
public:
    const std::string& GetHost() const { return m_Host; }
    void SetHost(std::string value) { m_Host = std::move(value); }
    int32_t GetPort() const { return m_Port; }
    void SetPort(int32_t value) { m_Port = value; }
    const std::string& GetDatagramHost() const { return m_DatagramHost; }
    void SetDatagramHost(std::string value) { m_DatagramHost = std::move(value); }
    int32_t GetDatagramPort() const { return m_DatagramPort; }
    void SetDatagramPort(int32_t value) { m_DatagramPort = value; }
    // Empty optional: no realm (the request's own realm, if any, is used).
    const std::optional<std::string>& GetRealm() const { return m_Realm; }
    void SetRealm(std::optional<std::string> value) { m_Realm = std::move(value); }
    bool GetDebug() const { return m_Debug; }
    void SetDebug(bool value) { m_Debug = value; }
    int32_t GetTunnelPort() const { return m_TunnelPort; }
    void SetTunnelPort(int32_t value) { m_TunnelPort = value; }
    int32_t GetSecureTunnelPort() const { return m_SecureTunnelPort; }
    void SetSecureTunnelPort(int32_t value) { m_SecureTunnelPort = value; }
    bool GetUseHttpTunnel() const { return m_UseHttpTunnel; }
    void SetUseHttpTunnel(bool value) { m_UseHttpTunnel = value; }
    int32_t GetTunnelPollInterval() const { return m_TunnelPollInterval; }
    void SetTunnelPollInterval(int32_t value) { m_TunnelPollInterval = value; }

    // Transport limits of this client (not in the server's reply). A connect that has not
    // completed within the time-out is reported as a timed-out socket error.
    int32_t GetConnectTimeoutMs() const { return m_ConnectTimeoutMs; }
    void SetConnectTimeoutMs(int32_t value) { m_ConnectTimeoutMs = value; }
    // Largest body length an incoming packet header may announce; a longer one is a corrupt
    // stream. Independent of the maximum message size, which limits only what we send.
    int32_t GetMaxIncomingPacketSize() const { return m_MaxIncomingPacketSize; }
    void SetMaxIncomingPacketSize(int32_t value) { m_MaxIncomingPacketSize = value; }

private:
    std::string m_Host = ProtocolLiterals::ClientDefaults::kHost;
    int32_t m_Port = ProtocolLiterals::ClientDefaults::kPort;
    std::string m_DatagramHost = ProtocolLiterals::ClientDefaults::kHost;
    int32_t m_DatagramPort = ProtocolLiterals::ClientDefaults::kPort;
    std::optional<std::string> m_Realm;
    bool m_Debug = false;
    int32_t m_TunnelPort = ProtocolLiterals::ClientDefaults::kTunnelPort;
    int32_t m_SecureTunnelPort = ProtocolLiterals::ClientDefaults::kSecureTunnelPort;
    bool m_UseHttpTunnel = true;
    int32_t m_TunnelPollInterval = ProtocolLiterals::ClientDefaults::kTunnelPollInterval;
    int32_t m_ConnectTimeoutMs = ProtocolLiterals::ClientDefaults::kConnectTimeoutMs;
    int32_t m_MaxIncomingPacketSize = ProtocolLiterals::ClientDefaults::kMaxIncomingPacketSize;
};

// All bytes of each buffer are used: the key's length picks AES-128/192/256, the IV is one block.
class SessionKey
{
public:
    SessionKey(std::shared_ptr<WireBuffer> iv, std::shared_ptr<WireBuffer> key) : m_Iv(std::move(iv)), m_Key(std::move(key)) {}
    const std::shared_ptr<WireBuffer>& GetIv() const { return m_Iv; }
    void SetIv(std::shared_ptr<WireBuffer> value) { m_Iv = std::move(value); }
    const std::shared_ptr<WireBuffer>& GetKey() const { return m_Key; }
    void SetKey(std::shared_ptr<WireBuffer> value) { m_Key = std::move(value); }

private:
    std::shared_ptr<WireBuffer> m_Iv;
    std::shared_ptr<WireBuffer> m_Key;
};
