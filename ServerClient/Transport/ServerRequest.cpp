/*
 * Provides the default behaviour of requests, turns a request into a message record and writes
 * messages out as text with secrets masked. The message refers to the request's own content, while
 * the text is made from a separate masked object, so logging a message leaves the data to be sent
 * unchanged.
 */
#include "ServerClient/Transport/ServerRequest.h"

#include "ServerClient/Data/TypedObject.h"
#include "ServerClient/Transport/ProtocolLiterals.h"


namespace serverrequest_detail
{
// Exact key comparison, applied at each level of nested objects by MaskSecrets. A new secret key
// has to be added here to be masked in dumps.
bool IsSecretKey(const std::string& key)
{
    namespace Key = ProtocolLiterals::ContentKey;
    return key == Key::kSessionTokenKey || key == Key::kSessionReconnectTokenKey || key == Key::kSignInPasswordKey;
}
} // namespace serverrequest_detail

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
    // The pointer is shared, so parameters written to the request after this call also appear in
    // the message.
    message->SetContent(m_Content);
    return message;
}

std::string ServerRequest::ToText() const
{
    return "{ Request: kind " + std::to_string(m_Kind) + ", controller " + std::to_string(m_TargetController) + " }";
}

TypedObjectPtr MaskSecrets(const TypedObjectPtr& content)
{
    if (!content)
        return content;
    auto masked = TypedObject::NewInstance();
    for (const std::string& key : content->GetKeys())
    {
        // The key is tested before the kind, so an object stored under a secret key is masked
        // whole instead of being descended into.
        if (serverrequest_detail::IsSecretKey(key))
            masked->PutText(key, ProtocolLiterals::ClientText::kMaskedValue);
        else if (content->GetValue(key).Kind() == int32_t(TypedValueKind::Object))
            masked->PutObject(key, MaskSecrets(content->GetObject(key)));
        else
            masked->PutValue(key, content->GetValue(key));
    }
    return masked;
}

std::string ServerMessage::ToText() const
{
    std::string text = "{ Message id: " + std::to_string(m_Id) + " }";
    if (m_Content)
        text += "\n{ Content: }\n" + MaskSecrets(m_Content)->GetDump();
    return text;
}
