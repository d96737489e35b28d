#include "Tools/GameServer/GameExtension.h"

#include "Game/Literals/HomeLiterals.h"
#include "Game/Literals/LobbyLiterals.h"
#include "Game/Literals/NetworkLiterals.h"
#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Literals/ServicesLiterals.h"
#include "Game/Literals/TablesLiterals.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Rooms/Room5/RoomController5Literals.h"
#include "Game/Network/TableCommand.h"
#include "Tools/GameServer/BankerTableScript.h"
#include "Tools/GameServer/FifthRoomScript.h"
#include "Tools/GameServer/FifthRoomTable.h"
#include "Tools/GameServer/FirstRoomScript.h"
#include "Tools/GameServer/FourthRoomTable.h"
#include "Tools/GameServer/SecondRoomScript.h"
#include "Tools/GameServer/SecondRoomTable.h"
#include "Tools/GameServer/ThirdRoomTable.h"
#include "Tools/GameServer/HoldemTableScript.h"
#include "Tools/GameServer/Ledger.h"
#include "Tools/GameServer/LobbyServerReplies.h"
#include "Tools/GameServer/TableCScript.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace gameserver
{
namespace Literals = GameLiterals::Network;

void GameExtension::NoteSignIn(const std::string& user)
{
    m_Records[user].push_back(GameCommandRecord{ "signIn", user, {}, {} });
}

void GameExtension::NoteRoomJoin(const std::string& user, const std::string& room, bool tableRoom)
{
    m_Records[user].push_back(GameCommandRecord{ "join", room, {}, {} });
    m_InTableRoom[user] = tableRoom;
    // A card room's seat goes with its room: the bets it held go back to the balance.
    m_ThirdRoom.Leave(*m_Ledger, user);
    m_FirstRoom.Leave(*m_Ledger, user);
    m_FifthRoom.Leave(*m_Ledger, user);
    m_SecondRoom.Leave(*m_Ledger, user);
    m_FourthRoom.Leave(*m_Ledger, user);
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
    m_Records[user].push_back(GameCommandRecord{ "command", command, params, {} });
    std::map<std::string, std::string> extra;
    if (command == Literals::kSessionStartCommand)
        extra[Literals::kKeySessionKey] = "session-" + std::to_string(m_NextSessionKey++);
    namespace Home = GameLiterals::Home;
    if (command == Home::kBalanceRequestCommand)
    {
        extra[GameLiterals::Server::kReplyCommandKey] = Home::kBalanceReplyCommand;
        extra[Home::kBalanceReplyAmountKey] = std::to_string(LegacyBalance(user));
    }
    else if (command == Home::kTableReadyCommand)
        extra[GameLiterals::Server::kReplyCommandKey] = Home::kTableReadyReplyCommand;
    else if (command == Home::kTableJoinCommand)
    {
        // The table's entry: the room asked for and its players (the user alone at a new table).
        auto room = params.find(Home::kKeyRoom);
        extra[GameLiterals::Server::kReplyCommandKey] = Home::kTableJoinedReplyCommand;
        if (room != params.end() && room->second == std::to_string(kPrivateTableId))
        {
            auto code = params.find(Home::kKeyPassword);
            if (code == params.end() || code->second != kPrivateTableCode)
                return { { GameLiterals::Server::kReplyCommandKey, GameLiterals::Lobby::kNoticeCommand }, { GameLiterals::Lobby::kKey2, kPrivateTableRefusal } };
        }
        extra[Home::kKeyRoom] = room == params.end() ? std::string() : room->second;
        extra[Home::kTableJoinedPlayersKey] = user;
    }
    return extra;
}

int64_t GameExtension::LegacyBalance(const std::string& user) const
{
    return m_Ledger->Balance(user);
}

int64_t GameExtension::LobbyBalance(const std::string& user, const std::string& command) const
{
    const int64_t returning = command == GameLiterals::Lobby::kBalanceJsonCommand && m_Returning ? m_Returning(user) : 0;
    return LegacyBalance(user) + returning;
}

GameExtension::TurnTerms GameExtension::Turn(const std::string& user) const
{
    auto found = m_Turns.find(user);
    return found == m_Turns.end() ? TurnTerms{} : found->second;
}

void GameExtension::SetTurn(const std::string& user, const TurnTerms& terms)
{
    m_Turns[user] = terms;
}

void GameExtension::SetLegacyBalance(const std::string& user, int64_t balance)
{
    m_Ledger->SetBalance(user, balance);
}

std::optional<bool> GameExtension::HandleNewerCommand(const std::string& user, const std::string& command,
                                                     const std::map<std::string, std::string>& params, std::vector<RequestValue> values)
{
    m_Records[user].push_back(GameCommandRecord{ "command", command, params, std::move(values) });
    if (command != GameLiterals::UIFramework::kSwitchCommand)
        return std::nullopt;
    auto number = params.find(GameLiterals::UIFramework::kSwitchNumberKey);
    if (number == params.end() || number->second.empty() || number->second[0] == '-' || number->second == "0")
        return std::nullopt;
    return false;
}

namespace
{
// The whole text of the key's value as a number; nothing when it is missing or not wholly one
// ("12abc" is not 12).
std::optional<int64_t> ParamNumber(const std::map<std::string, std::string>& params, const char* key)
{
    auto found = params.find(key);
    if (found == params.end())
        return std::nullopt;
    return ParseAmount(found->second);
}

// The game's amount text: thousands grouped with ",".
std::string GroupedAmount(int64_t value)
{
    std::string digits = std::to_string(value < 0 ? -value : value);
    for (int64_t at = int64_t(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(size_t(at), ",");
    return value < 0 ? "-" + digits : digits;
}
} // namespace

std::vector<NewerReply> GameExtension::TableReplies(const std::string& user, const std::string& command,
                                                    const std::map<std::string, std::string>& params)
{
    namespace Tables = GameLiterals::Tables;
    if (command == Game::TableCommandName(Game::TableCommand::Chat))
    {
        auto message = params.find(Tables::kMessageKey);
        NewerReply chat{ Game::ReplyKindName(Game::ReplyKind::Chat), {}, {} };
        chat.texts[Tables::kMessageKey] = message == params.end() ? std::string() : message->second;
        chat.texts[Tables::kSenderKey] = user;
        return { chat };
    }
    // The sit-down moves the buy-in from the balance to the table stack and a bet takes from
    // that stack; a missing, malformed, negative or uncovered amount changes nothing and gets no
    // update. The update shows the chips at the table.
    if (command == Game::TableCommandName(Game::TableCommand::SitDown))
    {
        const std::optional<int64_t> amount = ParamNumber(params, Tables::kSitAmountKey);
        if (!amount || !m_Ledger->SitDown(user, *amount))
            return {};
    }
    else if (command == Game::TableCommandName(Game::TableCommand::Bet))
    {
        const std::optional<int64_t> amount = ParamNumber(params, Tables::kBetAmountKey);
        if (!amount || !m_Ledger->Spend(user, *amount))
            return {};
    }
    else
        return {};
    const int64_t balance = m_Ledger->Stack(user);
    NewerReply update{ Game::ReplyKindName(Game::ReplyKind::Balance), {}, {} };
    update.texts[Tables::kBalanceAmountKey] = GroupedAmount(balance);
    update.texts[Tables::kBalanceNoticeKey] = Tables::kServerBalanceNotice;
    update.longs[Tables::kBalanceExtraKey] = m_NextBalanceId++;
    return { update };
}

std::map<std::string, std::string> GameExtension::SignInReply(const std::string& user, bool success, const std::string& error) const
{
    if (success)
        return { { GameLiterals::Server::kReplyCommandKey, GameLiterals::Server::kSignInSuccessCommand }, { GameLiterals::Server::kReplyUserKey, user } };
    return { { GameLiterals::Server::kReplyCommandKey, GameLiterals::Server::kSignInFailureWord }, { GameLiterals::Server::kReplyErrorKey, error } };
}

std::vector<LegacyDataObject> GameExtension::HomeReplies(const std::string& user, const std::string& address) const
{
    namespace Home = GameLiterals::Home;
    const std::string commandKey = GameLiterals::Server::kReplyCommandKey;
    std::vector<LegacyDataObject> replies(3);
    replies[0].Put(commandKey, std::string(Home::kHomeSignInReplyCommand));
    replies[1].Put(commandKey, std::string(Home::kServerListCommand));
    replies[1].PutList(std::string(Home::kServerNamesKey), LegacyList{ LegacyValue(std::string("Main")) });
    replies[1].PutList(std::string(Home::kServerAddressesKey), LegacyList{ LegacyValue(address) });
    replies[1].PutList(std::string(Home::kServerValuesKey), LegacyList{ LegacyValue(1.0) });
    replies[2].Put(commandKey, std::string(Home::kBalanceUpdateCommand));
    replies[2].Put(std::string(Home::kUpdateAmountKey), double(LegacyBalance(user)));
    replies[2].Put(std::string(Home::kUpdateTextKey), std::to_string(LegacyBalance(user)));
    return replies;
}

std::vector<std::string> GameExtension::JsonReplies(const std::string& user, const std::string& command,
                                                   const std::map<std::string, std::string>& params)
{
    // The fifth room's table answers its own requests in its room, and nothing else does.
    if (FifthRoomTable::IsRoom(LastRoom(user)) && FifthRoomTable::IsCommand(command))
        return m_FifthRoom.Replies(*m_Ledger, LastRoom(user), user, command, params);
    const bool threeCard = TableCScript::IsTableRoom(LastRoom(user));
    std::vector<std::string> replies = threeCard ? TableCScript::Replies(user, command, params) : BankerTableReplies(user, command, params);
    // A kind-4 row's join announces the player in the joined room; in a three-card room the
    // room's details answer, which take the lobby to table C's scene.
    if (threeCard && command == GameLiterals::Network::kAnnounceCommandB)
        replies.push_back(LobbyRoomDetailsReply(user, LegacyBalance(user)));
    // A card room's row (rooms 1, 5 and 2) announces the player the same way: its details take
    // the lobby to the room's scene. Rooms 1 and 2 send their bet limits with them.
    if (command == GameLiterals::Network::kAnnounceCommandB && IsCardRoom(LastRoom(user)))
    {
        std::optional<BetLimits> limits;
        if (FirstRoomTable::IsRoom(LastRoom(user)) || SecondRoomTable::IsRoom(LastRoom(user)))
            limits = BetLimits{ double(kCardRoomLimits.minimum), double(kCardRoomLimits.maximum) };
        // The second room's dealt rooms offer their side bet.
        if (limits && SecondRoomTable::IsRoom(LastRoom(user)))
            limits->sideBet = double(SecondRoomTable::kSideBet);
        replies.push_back(LobbyRoomDetailsReply(user, LegacyBalance(user), limits));
    }
    for (std::string& reply : LobbyJsonReplies(user, LobbyBalance(user, command), command, params))
        replies.push_back(std::move(reply));
    const TurnTerms turn = Turn(user);
    for (std::string& reply : FifthRoomScript::Replies(user, command, params, FifthRoomScript::Terms{ turn.call, turn.minRaise, turn.chips }))
        replies.push_back(std::move(reply));
    // The first and the fourth room take a seat with the same command: in the fourth room's rooms
    // it is the fourth room's table's.
    const std::string room = LastRoom(user);
    if (FourthRoomTable::IsRoom(room))
        for (std::string& reply : m_FourthRoom.Replies(*m_Ledger, room, user, command, params))
            replies.push_back(std::move(reply));
    // The first card room plays its rounds against the dealer; the one-deal script answers the
    // room's sit elsewhere.
    else if (FirstRoomTable::IsRoom(room))
        for (std::string& reply : m_FirstRoom.Replies(*m_Ledger, room, user, command, params))
            replies.push_back(std::move(reply));
    else
        for (std::string& reply : FirstRoomScript::Replies(user, command, params, turn.chips))
            replies.push_back(std::move(reply));
    // The third room's table plays in its own rooms only (its seat and bet commands are the
    // room family's).
    if (ThirdRoomTable::IsRoom(room))
        for (std::string& reply : m_ThirdRoom.Replies(*m_Ledger, room, user, command, params))
            replies.push_back(std::move(reply));
    // The second room's table plays in its own rooms (its seats, bets and chips are its own);
    // elsewhere the one-deal script answers the room's requests.
    if (SecondRoomTable::IsRoom(room))
        for (std::string& reply : m_SecondRoom.Replies(*m_Ledger, room, user, command, params))
            replies.push_back(std::move(reply));
    else
        for (std::string& reply : SecondRoomScript::Replies(user, command, params))
            replies.push_back(std::move(reply));
    return replies;
}

std::vector<LegacyDataObject> GameExtension::ObjectReplies(const std::string& user, const std::string& command,
                                                           const std::map<std::string, std::string>& params)
{
    // Table A2 names its table in every table request; table B's requests of the same commands
    // carry no such key.
    if (params.find(GameLiterals::TableA2::KeyTableRef) != params.end())
    {
        std::vector<LegacyDataObject> replies = LobbyObjectReplies(user, LobbyBalance(user, command), command, params, SeatedAtJoin(command, params));
        for (LegacyDataObject& reply : HoldemTableReplies(user, LegacyBalance(user), command, params))
            replies.push_back(std::move(reply));
        return replies;
    }
    // Table B's sit and action are answered in its rooms only: elsewhere (the lobby's room, a
    // three-card room) the same commands belong to no hand of it.
    std::vector<LegacyDataObject> replies;
    if (InTableBRoom(user))
        replies = m_TableB.Answer(user, LegacyBalance(user), command, params);
    for (LegacyDataObject& reply : LobbyObjectReplies(user, LobbyBalance(user, command), command, params, SeatedAtJoin(command, params)))
        replies.push_back(std::move(reply));
    return replies;
}

std::vector<LobbySeatedPlayer> GameExtension::SeatedAtJoin(const std::string& command, const std::map<std::string, std::string>& params) const
{
    if (command != GameLiterals::Lobby::kJoinReply || !m_SeatedAt)
        return {};
    const std::string room = LobbyRoomNameOfJoin(params);
    return room.empty() ? std::vector<LobbySeatedPlayer>() : m_SeatedAt(room);
}

std::vector<std::string> GameExtension::ObjectCommandJsonReplies(const std::string& user, const std::string& command,
                                                                  const std::map<std::string, std::string>& params)
{
    // The room dialog's command in the first, the third and the fourth room gives the seat back.
    if (command == GameLiterals::TableExits::kTableCommand)
    {
        const std::string room = LastRoom(user);
        if (FirstRoomTable::IsRoom(room))
            return m_FirstRoom.GiveUpSeat(*m_Ledger, room, user);
        if (ThirdRoomTable::IsRoom(room))
            return m_ThirdRoom.GiveUpSeat(*m_Ledger, room, user);
        if (FourthRoomTable::IsRoom(room))
            return m_FourthRoom.GiveUpSeat(*m_Ledger, room, user);
        return {};
    }
    if (!FifthRoomTable::IsRoom(LastRoom(user)) || command != GameLiterals::FifthRoom::kTokenFormBetCommand)
        return {};
    return m_FifthRoom.Replies(*m_Ledger, LastRoom(user), user, command, params);
}

std::string GameExtension::LastRoom(const std::string& user) const
{
    auto found = m_Records.find(user);
    if (found == m_Records.end())
        return {};
    for (auto it = found->second.rbegin(); it != found->second.rend(); ++it)
        if (it->kind == "join")
            return it->detail;
    return {};
}

bool GameExtension::InTableBRoom(const std::string& user) const
{
    auto found = m_InTableRoom.find(user);
    return found != m_InTableRoom.end() && found->second && !TableCScript::IsTableRoom(LastRoom(user));
}

std::string GameExtension::AmountLevelsJson(const std::string& user) const
{
    namespace Home = GameLiterals::Home;
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key(GameLiterals::Server::kReplyCommandKey);
    writer.String(Home::kAmountLevelsCommand);
    writer.Key(GameLiterals::Server::kReplyUserKey);
    writer.String(user.c_str());
    writer.Key(Home::kAmountLevelsAmountMember);
    writer.String(GroupedAmount(LegacyBalance(user)).c_str());
    const double levels[3] = { 200.0, 1000.0, 5000.0 };
    for (int i = 0; i < 3; ++i)
    {
        writer.Key(Home::kAmountLevelsLevelMembers[i]);
        writer.Double(levels[i]);
    }
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

std::vector<std::string> GameExtension::KeepAlives(const std::string& user) const
{
    auto found = m_KeepAlives.find(user);
    return found == m_KeepAlives.end() ? std::vector<std::string>() : found->second;
}

std::vector<GameCommandRecord> CommandRecords(const std::vector<GameCommandRecord>& records, const std::string& name)
{
    std::vector<GameCommandRecord> commands;
    for (const auto& r : records)
        if (r.kind == "command" && (name.empty() || r.detail == name))
            commands.push_back(r);
    return commands;
}

std::vector<std::string> CommandNames(const std::vector<GameCommandRecord>& records)
{
    std::vector<std::string> names;
    for (const auto& r : CommandRecords(records))
        names.push_back(r.detail);
    return names;
}

std::vector<GameCommandRecord> GameExtension::Records(const std::string& user) const
{
    auto found = m_Records.find(user);
    return found == m_Records.end() ? std::vector<GameCommandRecord>() : found->second;
}
} // namespace gameserver
