#include "ServerClient/Transport/WebSocketIoHandler.h"

#include "ServerClient/Data/ServerErrors.h"
#include "ServerClient/Data/TypedObject.h"
#include "ServerClient/Transport/ServerMessage.h"
#include "ServerClient/Transport/ServerTransport.h"
#include "ServerClient/Transport/SocketLayer.h"
#include "ServerClient/Transport/TransportLog.h"

#include <limits>

JsonProtocolCodec::JsonProtocolCodec(WebSocketIoHandler& handler, ServerTransport& client)
    : m_Handler(handler), m_Client(client)
{
}

std::shared_ptr<TypedObject> JsonProtocolCodec::PreparePacket(const ServerMessage& message)
{
    const int32_t controller = message.TargetController();
    if (controller < 0 || controller > 255)
        throw OverflowError("Value was either too large or too small for an unsigned byte: " + std::to_string(controller));
    if (message.Id() < std::numeric_limits<int16_t>::min() || message.Id() > std::numeric_limits<int16_t>::max())
        throw OverflowError("Value was either too large or too small for an Int16: " + std::to_string(message.Id()));
    auto packet = TypedObject::NewInstance();
    packet->PutByte(ControllerIdKey, uint8_t(controller));
    packet->PutShort(ActionIdKey, int16_t(message.Id()));
    packet->PutObject(ParametersKey, message.Content());
    return packet;
}

void JsonProtocolCodec::OnPacketWrite(const std::shared_ptr<ServerMessage>& message)
{
    message->SetContent(PreparePacket(*message));
    m_Handler.OnDataWrite(message);
}

void JsonProtocolCodec::OnPacketRead(const std::shared_ptr<TypedObject>& packet)
{
    auto message = std::make_shared<ServerMessage>();
    if (packet->IsNull(ControllerIdKey))
        throw ServerCodecError("WebSocket message without a controller id");
    if (packet->IsNull(ActionIdKey))
        throw ServerCodecError("WebSocket message without an action id");
    const int32_t controllerId = packet->GetByte(ControllerIdKey);
    message->SetId(packet->GetShort(ActionIdKey));
    // JSON has no empty object: "{}" reads as an empty value. The handlers always get an
    // object to read from.
    std::shared_ptr<TypedObject> content = packet->GetObject(ParametersKey);
    message->SetContent(content ? content : std::shared_ptr<TypedObject>(JsonTypedObject::NewInstance()));
    message->SetIsDatagram(false);
    std::shared_ptr<ControllerBase> controller = m_Client.GetController(controllerId);
    if (!controller)
        throw ServerClientError("Cannot handle server response. Unknown controller, id: " + std::to_string(controllerId));
    controller->HandleMessage(message);
}

WebSocketIoHandler::WebSocketIoHandler(ServerTransport& client) : m_Client(client), m_Codec(*this, client) {}

void WebSocketIoHandler::OnDataWrite(const std::shared_ptr<ServerMessage>& message)
{
    if (!message->Content())
        throw ServerClientError("WebSocket message without content");
    // Texts are kept as UTF-8: the byte count is the text's size.
    const std::string text = message->Content()->ToJson();
    const int64_t length = int64_t(text.size());
    const int32_t maximum = m_Client.GetMaxMessageSize();
    if (length > maximum)
        throw ServerCodecError("Message size is too big: " + std::to_string(length) + ", the server limit is: " +
                               std::to_string(maximum));
    if (m_Client.IsDebug())
        TransportLogInfo(m_Client.Logger().get(), "Data written: " + std::to_string(length) + " bytes: " +
                                                      MaskSecrets(message->Content())->ToJson());
    SocketLayer* socket = m_Client.Socket();
    if (!socket)
        throw ServerClientError("WebSocket write before the transport was initialised");
    socket->WriteText(text);
}

void WebSocketIoHandler::OnDataRead(const std::string& text)
{
    if (text.empty())
        throw ServerClientError("Unexpected empty text from the server");
    std::shared_ptr<JsonTypedObject> packet = TypedObject::FromJson(text);
    if (m_Client.IsDebug())
        TransportLogInfo(m_Client.Logger().get(), "Data read: " + MaskSecrets(packet)->ToJson());
    m_Codec.OnPacketRead(packet);
}
