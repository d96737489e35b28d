// The packet layer of the WebSocket mode: a message travels as the JSON text of the same
// packet object the binary transports encode (controller id, action id, parameters), one
// message per text frame, with no header, length, compression or encryption.
// WebSocketIoHandler writes (on the sender's thread, straight to the socket layer: there is
// no outbound queue in this mode) and reads (on the main thread, from the layer's step);
// JsonProtocolCodec builds and routes the packet objects.
#pragma once

#include "ServerClient/Transport/ProtocolLiterals.h"

#include <memory>
#include <string>

class ServerMessage;
class ServerTransport;
class TypedObject;
class WebSocketIoHandler;

class JsonProtocolCodec
{
public:
    static constexpr const char* ControllerIdKey = ProtocolLiterals::Packet::kControllerIdKey;
    static constexpr const char* ActionIdKey = ProtocolLiterals::Packet::kActionIdKey;
    static constexpr const char* ParametersKey = ProtocolLiterals::Packet::kParametersKey;

    JsonProtocolCodec(WebSocketIoHandler& handler, ServerTransport& client);

    // Replaces the message's content by its packet object and writes it.
    void OnPacketWrite(const std::shared_ptr<ServerMessage>& message);
    // Routes a received packet object to its controller. Missing ids raise ServerCodecError,
    // an unknown controller ServerClientError.
    void OnPacketRead(const std::shared_ptr<TypedObject>& packet);
    // Controller id (unsigned byte), action id (16-bit) and content, in that order; ids out
    // of range raise OverflowError.
    static std::shared_ptr<TypedObject> PreparePacket(const ServerMessage& message);

private:
    WebSocketIoHandler& m_Handler;
    ServerTransport& m_Client;
};

class WebSocketIoHandler
{
public:
    explicit WebSocketIoHandler(ServerTransport& client);

    // JSON of the message's content to the socket layer; longer than the maximum message
    // size (in UTF-8 bytes): ServerCodecError and nothing is sent.
    void OnDataWrite(const std::shared_ptr<ServerMessage>& message);
    // One received text: an empty one raises ServerClientError; malformed JSON the JSON
    // reader's error.
    void OnDataRead(const std::string& text);
    JsonProtocolCodec& GetCodec() { return m_Codec; }

private:
    ServerTransport& m_Client;
    JsonProtocolCodec m_Codec;
};
