#include "Tools/GameServer/BinaryWebSocketService.h"

#include "Runtime/Core/Logging.h"
#include "ServerClient/Data/TypedObject.h"
#include "Tools/GameServer/BinaryProtocolService.h"

namespace gameserver
{
namespace websocketservice_detail
{
constexpr size_t kKeptTexts = 256;
}

BinaryWebSocketService::BinaryWebSocketService(ServerLoop& loop, BinaryProtocolService& service, size_t maxMessageBytes)
    : m_Loop(loop), m_Service(service)
{
    m_Server.SetMaxMessageBytes(maxMessageBytes);
    m_Server.OnOpen([this](LinkId link) {
        m_Loop.Post([this, link] {
            BinaryProtocolService::ExternalLink external;
            external.send = [this, link](const std::shared_ptr<TypedObject>& packet) {
                m_Server.SendText(link, packet->ToJson());
            };
            external.close = [this, link] { m_Server.Close(link); };
            m_Links[link] = m_Service.OpenExternal(std::move(external));
        });
    });
    m_Server.OnText([this](LinkId link, const std::string& text) {
        {
            std::lock_guard<std::mutex> lock(m_TextLock);
            m_Texts.push_back(text);
            if (m_Texts.size() > websocketservice_detail::kKeptTexts)
                m_Texts.pop_front();
        }
        m_Loop.Post([this, link, text] {
            auto found = m_Links.find(link);
            if (found == m_Links.end())
                return;
            std::shared_ptr<TypedObject> packet;
            try
            {
                packet = TypedObject::FromJson(text);
            }
            catch (const std::exception& error)
            {
                WarningString(("GameServer: dropped a bad WebSocket message: " + std::string(error.what())).c_str());
                m_Server.Close(link);
                return;
            }
            m_Service.ExternalPacket(found->second, packet);
        });
    });
    m_Server.OnClose([this](LinkId link) {
        m_Loop.Post([this, link] {
            auto found = m_Links.find(link);
            if (found == m_Links.end())
                return;
            const uint64_t id = found->second;
            m_Links.erase(found);
            m_Service.CloseExternal(id);
        });
    });
}

BinaryWebSocketService::~BinaryWebSocketService()
{
    Stop();
}

bool BinaryWebSocketService::Start(const std::string& host, uint16_t port, std::string* error)
{
    return m_Server.Start(host, port, error);
}

void BinaryWebSocketService::Stop()
{
    m_Server.Stop();
}

std::vector<std::string> BinaryWebSocketService::Texts() const
{
    std::lock_guard<std::mutex> lock(m_TextLock);
    return std::vector<std::string>(m_Texts.begin(), m_Texts.end());
}

void BinaryWebSocketService::CloseAll()
{
    for (const auto& [link, id] : m_Links)
        m_Server.Close(link);
}

void BinaryWebSocketService::SendBinaryToAll(const std::vector<uint8_t>& bytes)
{
    for (const auto& [link, id] : m_Links)
        m_Server.SendBinary(link, bytes);
}
} // namespace gameserver
