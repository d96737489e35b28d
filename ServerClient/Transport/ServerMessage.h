// The message record between requests, the packet layer and the controllers: an id (request
// kind or action id), the content object, the target controller and the datagram marks.
// Messages built from requests share the request's content object; received messages carry
// the decoded parameters. Plain data: one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class TypedObject;
using TypedObjectPtr = std::shared_ptr<TypedObject>;

class ServerMessage
{
public:
    ServerMessage() = default;

    int32_t Id() const { return m_Id; }
    void SetId(int32_t id) { m_Id = id; }
    const TypedObjectPtr& Content() const { return m_Content; }
    void SetContent(TypedObjectPtr content) { m_Content = std::move(content); }
    int32_t TargetController() const { return m_TargetController; }
    void SetTargetController(int32_t id) { m_TargetController = id; }
    bool IsEncrypted() const { return m_IsEncrypted; }
    void SetIsEncrypted(bool value) { m_IsEncrypted = value; }
    bool IsDatagram() const { return m_IsDatagram; }
    void SetIsDatagram(bool value) { m_IsDatagram = value; }
    int64_t PacketId() const { return m_PacketId; }
    void SetPacketId(int64_t id) { m_PacketId = id; }

    // The id and, when content is present, the content's dump with its secrets masked.
    std::string ToText() const;

private:
    int32_t m_Id = 0;
    TypedObjectPtr m_Content;
    int32_t m_TargetController = 0;
    bool m_IsEncrypted = false;
    bool m_IsDatagram = false;
    int64_t m_PacketId = 0;
};
using ServerMessagePtr = std::shared_ptr<ServerMessage>;

// A copy of the content (nested objects too) with the session tokens and the password
// digest replaced by a mask, for log lines.
TypedObjectPtr MaskSecrets(const TypedObjectPtr& content);
