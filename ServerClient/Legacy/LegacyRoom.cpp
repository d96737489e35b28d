#include "ServerClient/Legacy/LegacyRoom.h"

LegacyRoom::LegacyRoom(int32_t id, std::string name, int32_t maxUsers, int32_t maxSpectators, bool firstFlag,
                       bool gameFlag, bool thirdFlag, bool fourthFlag, int32_t userCount, int32_t spectatorCount)
    : m_Id(id), m_Name(std::move(name)), m_MaxUsers(maxUsers), m_MaxSpectators(maxSpectators), m_FirstFlag(firstFlag),
      m_GameFlag(gameFlag), m_ThirdFlag(thirdFlag), m_FourthFlag(fourthFlag), m_UserCount(userCount),
      m_SpectatorCount(spectatorCount)
{
}

void LegacyRoom::AddUser(const LegacyUserPtr& user, int32_t id)
{
    m_Users[id] = user;
    if (m_GameFlag && user && user->IsSpectator())
        ++m_SpectatorCount;
    else
        ++m_UserCount;
}

void LegacyRoom::RemoveUser(int32_t id)
{
    auto it = m_Users.find(id);
    if (m_GameFlag)
    {
        if (it == m_Users.end())
            return; // the caller only removes present users
        if (it->second && it->second->IsSpectator())
            --m_SpectatorCount;
        else
            --m_UserCount;
    }
    else
        --m_UserCount;
    if (it != m_Users.end())
        m_Users.erase(it);
}

LegacyUserPtr LegacyRoom::GetUser(int32_t id) const
{
    auto it = m_Users.find(id);
    return it == m_Users.end() ? nullptr : it->second;
}

LegacyUserPtr LegacyRoom::GetUser(const std::string& name) const
{
    for (const auto& [id, user] : m_Users)
        if (user && user->GetName() == name)
            return user;
    return nullptr;
}

void LegacyRoom::ClearUsers()
{
    m_Users.clear();
    m_UserCount = 0;
    m_SpectatorCount = 0;
}
