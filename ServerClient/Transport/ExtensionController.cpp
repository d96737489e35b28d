#include "ServerClient/Transport/ExtensionController.h"

#include "ServerClient/Data/ServerLogger.h"
#include "ServerClient/Data/TypedObject.h"
#include "ServerClient/Transport/ProtocolLiterals.h"
#include "ServerClient/Transport/ServerClientFacade.h"
#include "ServerClient/Transport/ServerEvent.h"
#include "ServerClient/Transport/TransportLog.h"

ExtensionController::ExtensionController(ServerTransport* transport) : ControllerBase(transport)
{
}

void ExtensionController::HandleMessage(const std::shared_ptr<ServerMessage>& received)
{
    const ServerMessage& message = *received;
    namespace Key = ProtocolLiterals::ContentKey;
    namespace EventKey = ProtocolLiterals::ClientEventKey;
    if (m_Facade->IsDebug())
        TransportLogInfo(m_Logger.get(), message.ToText());
    const TypedObjectPtr& content = message.Content();
    auto event = std::make_shared<ServerEvent>(ProtocolLiterals::ClientEventType::kExtensionResponse);
    auto& params = *event->GetParams();
    params[EventKey::kCommand] = content->GetText(Key::kExtensionCommandKey);
    params[EventKey::kParameters] = content->GetObject(Key::kExtensionParametersKey);
    if (content->ContainsKey(Key::kExtensionRoomIdKey))
    {
        const int32_t roomId = content->GetInt(Key::kExtensionRoomIdKey);
        params[EventKey::kRoomId] = roomId;
        params[EventKey::kRoom] = m_Facade->GetRoomById(roomId);
    }
    if (message.IsDatagram())
        params[EventKey::kPacketId] = message.PacketId();
    m_Facade->DispatchEvent(event);
}
