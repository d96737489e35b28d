#include "ServerClient/Transport/ServerRequest.h"

#include "ServerClient/Data/TypedObject.h"

void ServerRequest::Validate(ServerClientFacade&)
{
}

void ServerRequest::Execute(ServerClientFacade&)
{
}

ServerRequest::ServerRequest(int32_t kind, int32_t targetController)
    : m_Content(TypedObject::NewInstance()), m_Kind(kind), m_TargetController(targetController)
{
}

std::shared_ptr<ServerMessage> ServerRequest::GetMessage() const
{
    auto message = std::make_shared<ServerMessage>();
    message->SetId(m_Kind);
    message->SetIsEncrypted(m_Encrypted);
    message->SetTargetController(m_TargetController);
    message->SetContent(m_Content);
    return message;
}

std::string ServerRequest::ToText() const
{
    return "{ Request: kind " + std::to_string(m_Kind) + ", controller " + std::to_string(m_TargetController) + " }";
}

std::string ServerMessage::ToText() const
{
    std::string text = "{ Message id: " + std::to_string(m_Id) + " }";
    if (m_Content)
        text += "\n{ Content: }\n" + m_Content->GetDump();
    return text;
}
