#include "Tools/GameServer/GameExtension.h"

#include "Game/Literals/GameLiterals.h"

namespace gameserver
{
namespace Literals = GameLiterals::Network;

void GameExtension::NoteSignIn(const std::string& user)
{
    m_Records[user].push_back(GameCommandRecord{ "signIn", user, {} });
}

void GameExtension::NoteRoomJoin(const std::string& user, const std::string& room)
{
    m_Records[user].push_back(GameCommandRecord{ "join", room, {} });
}

std::map<std::string, std::string> GameExtension::HandleLegacyCommand(const std::string& user, const std::string& command,
                                                                      const std::map<std::string, std::string>& params)
{
    if (command == GameLiterals::Services::kKeepAliveCommand1 || command == GameLiterals::Services::kKeepAliveCommand2)
    {
        auto token = params.find(GameLiterals::Network::kLegacyTokenKey);
        m_KeepAlives[user].push_back(command + " " + (token == params.end() ? std::string() : token->second));
        return {};
    }
    m_Records[user].push_back(GameCommandRecord{ "command", command, params });
    std::map<std::string, std::string> extra;
    if (command == Literals::kSessionStartCommand)
        extra[Literals::kKeySessionKey] = "session-" + std::to_string(m_NextSessionKey++);
    return extra;
}

std::optional<bool> GameExtension::HandleNewerCommand(const std::string& user, const std::string& command,
                                                     const std::map<std::string, std::string>& params)
{
    m_Records[user].push_back(GameCommandRecord{ "command", command, params });
    if (command != GameLiterals::UIFramework::kSwitchCommand)
        return std::nullopt;
    auto number = params.find(GameLiterals::UIFramework::kSwitchNumberKey);
    if (number == params.end() || number->second.empty() || number->second[0] == '-' || number->second == "0")
        return std::nullopt;
    return false;
}

std::map<std::string, std::string> GameExtension::SignInReply(const std::string& user, bool success, const std::string& error) const
{
    if (success)
        return { { GameLiterals::Server::kReplyCommandKey, GameLiterals::Server::kSignInSuccessCommand }, { GameLiterals::Server::kReplyUserKey, user } };
    return { { GameLiterals::Server::kReplyCommandKey, GameLiterals::Server::kSignInFailureWord }, { GameLiterals::Server::kReplyErrorKey, error } };
}

std::vector<std::string> GameExtension::KeepAlives(const std::string& user) const
{
    auto found = m_KeepAlives.find(user);
    return found == m_KeepAlives.end() ? std::vector<std::string>() : found->second;
}

std::vector<GameCommandRecord> GameExtension::Records(const std::string& user) const
{
    auto found = m_Records.find(user);
    return found == m_Records.end() ? std::vector<GameCommandRecord>() : found->second;
}
} // namespace gameserver
