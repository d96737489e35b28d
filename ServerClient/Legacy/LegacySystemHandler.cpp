#include "ServerClient/Legacy/LegacySystemHandler.h"

#include "ServerClient/Legacy/LegacyErrors.h"
#include "ServerClient/Legacy/LegacyJson.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "ServerClient/Legacy/LegacyXml.h"

#include <pugixml.hpp>

#include <charconv>
#include <algorithm>
#include <climits>
#include <cmath>
#include <unordered_map>

namespace legacysystem_detail
{
using namespace LegacyLiterals;
using namespace LegacyLiterals::Path;
using LegacyXmlPath::ReadBool;
using LegacyXmlPath::ReadInt;
using LegacyXmlPath::ReadText;
using LegacyXmlPath::SelectNode;
using LegacyXmlPath::SelectNodes;

LegacyParamsPtr NewParams()
{
    return std::make_shared<LegacyParams>();
}

LegacyRoomPtr RoomFromEntry(const pugi::xml_node& entry, int32_t userCount, int32_t spectatorCount, bool counts)
{
    const int32_t id = ReadInt(entry, kRoomEntryId);
    const std::string name = ReadText(entry, kRoomName);
    const int32_t maxUsers = ReadInt(entry, kRoomMaxUsers);
    const int32_t maxSpectators = ReadInt(entry, kRoomMaxSpectators);
    const bool first = ReadBool(entry, kRoomFirstFlag);
    const bool game = ReadBool(entry, kRoomGameFlag);
    const bool third = ReadBool(entry, kRoomThirdFlag);
    const bool fourth = ReadBool(entry, kRoomFourthFlag);
    if (counts)
        return std::make_shared<LegacyRoom>(id, name, maxUsers, maxSpectators, first, game, third, fourth, userCount,
                                            spectatorCount);
    return std::make_shared<LegacyRoom>(id, name, maxUsers, maxSpectators, first, game, third, fourth);
}

LegacyBuddyPtr BuddyFromEntry(const pugi::xml_node& entry)
{
    LegacyBuddyVariables variables;
    for (const pugi::xml_node& pair : SelectNodes(entry, kBuddyVariableEntry))
        variables[ReadText(pair, kPairName)] = ReadText(pair, kPairValue);
    return std::make_shared<LegacyBuddy>(ReadInt(entry, kBuddyId), ReadText(entry, kBuddyName),
                                         ReadBool(entry, kBuddyStatus), ReadBool(entry, kBuddyLocal),
                                         std::move(variables));
}
} // namespace legacysystem_detail

int32_t LegacySystemHandler::ActionIndex(const std::string& name)
{
    // Built once for the process (thread-safe static initialisation), never changed.
    static const std::unordered_map<std::string, int32_t> table = [] {
        std::unordered_map<std::string, int32_t> t;
        for (int32_t i = 0; i < LegacyLiterals::Action::kCount; ++i)
            t.emplace(LegacyLiterals::Action::kNames[i], i);
        return t;
    }();
    auto it = table.find(name);
    return it == table.end() ? -1 : it->second;
}

void LegacySystemHandler::HandleMessage(const LegacyPayload& payload, const std::string&)
{
    if (!payload.xml)
        throw LegacyError(LegacyErrorKind::InvalidCast, "System message is not an XML document");
    const pugi::xml_node body = LegacyXmlPath::SelectNode(*payload.xml, LegacyLiterals::kBodyPath);
    if (!body)
        throw LegacyError(LegacyErrorKind::NullValue, "System message has no body element");
    const std::string action = LegacyXmlPath::ReadText(body, LegacyLiterals::kActionPath);
    const int32_t index = ActionIndex(action);
    if (index < 0)
    {
        m_Client.DebugMessage("Unknown system action: " + action);
        return;
    }
    RunAction(index, body);
}

void LegacySystemHandler::RunAction(int32_t index, const pugi::xml_node& body)
{
    using namespace legacysystem_detail;
    using namespace LegacyLiterals::Key;
    LegacyServerClient& c = m_Client;
    auto raise = [&c](LegacyEventKind kind, LegacyParamsPtr params) { c.RaiseEvent(LegacyEvent(kind, std::move(params))); };
    switch (index)
    {
    case 0: // connection accepted
    {
        if (!c.AcceptConnection())
        {
            c.DebugMessage("Connection accepted after it was ended: ignored");
            break;
        }
        auto p = NewParams();
        (*p)[kSuccess] = true;
        raise(LegacyEventKind::ConnectionResult, p);
        break;
    }
    case 1: // connection refused
    {
        auto p = NewParams();
        (*p)[kSuccess] = false;
        (*p)[kError] = std::string("The server refused this client version");
        raise(LegacyEventKind::ConnectionResult, p);
        break;
    }
    case 2: // sign-in accepted
    {
        const int32_t userId = ReadInt(body, kSignInUserId);
        const int32_t status = ReadInt(body, kUserStatus);
        const std::string name = ReadText(body, kSignInUserName);
        c.SetSignedIn(userId, name, status == 1);
        auto p = NewParams();
        (*p)[kSuccess] = true;
        (*p)[kName] = name;
        (*p)[kError] = std::string();
        c.SendRoomListRequest(); // before the game hears of the sign-in
        raise(LegacyEventKind::SignInResult, p);
        break;
    }
    case 3: // sign-in refused
    {
        auto p = NewParams();
        (*p)[kSuccess] = false;
        (*p)[kError] = ReadText(body, LegacyLiterals::Path::kErrorText);
        raise(LegacyEventKind::SignInResult, p);
        break;
    }
    case 4: // sign-out confirmed
        c.ResetSession(true);
        raise(LegacyEventKind::SignedOut, nullptr);
        break;
    case 5: // room list
    {
        const LegacyRoomTablePtr old = c.GetRoomTable();
        auto table = std::make_shared<LegacyRoomTable>();
        for (const pugi::xml_node& entry : SelectNodes(body, kRoomEntry))
        {
            LegacyRoomPtr room = RoomFromEntry(entry, ReadInt(entry, kRoomUserCount), ReadInt(entry, kRoomSpectatorCount), true);
            if (SelectNode(entry, kVariablesElementPath))
                LegacyVariableReader::Read(room->GetVariables(), entry);
            auto known = old->find(room->GetId());
            if (known != old->end() && known->second)
            {
                room->SetUsers(known->second->GetUsers());
                room->SetVariables(known->second->GetVariables());
            }
            (*table)[room->GetId()] = room;
        }
        c.SetRoomTable(table);
        auto p = NewParams();
        (*p)[kRoomList] = table;
        raise(LegacyEventKind::RoomList, p);
        break;
    }
    case 6: // user counts
    {
        const int32_t roomId = ReadInt(body, kBodyRoomId);
        const LegacyRoomTablePtr rooms = c.GetRoomTable();
        auto it = rooms->find(roomId);
        if (it == rooms->end() || !it->second)
            break;
        it->second->SetUserCount(ReadInt(body, kCountUsers));
        it->second->SetSpectatorCount(ReadInt(body, kCountSpectators));
        auto p = NewParams();
        (*p)[kRoom] = it->second;
        raise(LegacyEventKind::RoomCountUpdate, p);
        break;
    }
    case 7: // joined a room
    {
        const int32_t roomId = ReadInt(body, kBodyRoomId);
        const pugi::xml_node users = SelectNode(body, kUserList);
        const int32_t playerId = ReadInt(body, kBodyPlayerId);
        // The server has put the session in that room, known here or not.
        c.SetActiveRoomId(roomId);
        LegacyRoomPtr room = c.GetRoom(roomId);
        if (!room)
        {
            // The join is answered all the same: still marked as running, it would drop every
            // later join without a word.
            c.SetJoining(false);
            c.DebugMessage("Join answer for an unknown room");
            break;
        }
        room->ClearUsers();
        c.SetPlayerId(playerId);
        room->SetMyPlayerId(playerId);
        if (const pugi::xml_node variables = SelectNode(body, kRoomVariables))
        {
            room->ClearVariables();
            LegacyVariableReader::Read(room->GetVariables(), variables.parent());
        }
        if (users)
            for (const pugi::xml_node& entry : SelectNodes(users, kUserEntry))
            {
                auto user = std::make_shared<LegacyUser>(ReadInt(entry, kEntryId), ReadText(entry, kEntryName));
                user->SetExtraFlag(ReadBool(entry, kEntryExtra));
                user->SetSpectator(ReadBool(entry, kEntrySpectator));
                user->SetPlayerId(LegacyXmlPath::Has(entry, kEntryPlayerId) ? ReadInt(entry, kEntryPlayerId) : -1);
                if (SelectNode(entry, kVariablesElementPath))
                    LegacyVariableReader::Read(user->GetVariables(), entry);
                room->AddUser(user, user->GetId());
            }
        // The join ends last, once the room is filled: whoever waits for the end of the join (or
        // for the joined event, which follows) finds the active room and its users in place.
        c.SetJoining(false);
        auto p = NewParams();
        (*p)[kRoom] = room;
        raise(LegacyEventKind::RoomJoined, p);
        break;
    }
    case 8: // join refused
    {
        c.SetJoining(false);
        auto p = NewParams();
        (*p)[kError] = ReadText(body, LegacyLiterals::Path::kErrorText);
        raise(LegacyEventKind::RoomJoinError, p);
        break;
    }
    case 9: // user entered
    {
        const int32_t roomId = ReadInt(body, kBodyRoomId);
        // A message without its user element reads as absent values, as every value here does
        // (-1, the empty text, false): it is the room that decides whether anything happens, and
        // a failure here would end the whole connection over one odd notice.
        const pugi::xml_node entry = SelectNode(body, kUserEntry);
        const int32_t userId = entry ? ReadInt(entry, kEntryId) : -1;
        const std::string name = entry ? ReadText(entry, kEntryName) : std::string();
        const bool extra = entry && ReadBool(entry, kEntryExtra);
        const bool spectator = entry && ReadBool(entry, kEntrySpectator);
        const int32_t playerId = entry ? ReadInt(entry, kEntryPlayerId) : -1;
        LegacyRoomPtr room = c.GetRoom(roomId);
        if (!room)
        {
            c.DebugMessage("User entered an unknown room");
            break;
        }
        auto user = std::make_shared<LegacyUser>(userId, name);
        user->SetExtraFlag(extra);
        user->SetSpectator(spectator);
        user->SetPlayerId(playerId);
        room->AddUser(user, userId);
        if (entry && SelectNode(entry, kVariablesElementPath))
            LegacyVariableReader::Read(user->GetVariables(), entry);
        auto p = NewParams();
        (*p)[kRoomId] = roomId;
        (*p)[kUser] = user;
        raise(LegacyEventKind::UserEnteredRoom, p);
        break;
    }
    case 10: // user left
    {
        const int32_t userId = ReadInt(body, kSenderId);
        const int32_t roomId = ReadInt(body, kBodyRoomId);
        LegacyRoomPtr room = c.GetRoom(roomId);
        if (!room)
        {
            c.DebugMessage("User left an unknown room");
            break;
        }
        LegacyUserPtr user = room->GetUser(userId);
        if (!user)
        {
            c.DebugMessage("Unknown user left a room");
            break;
        }
        const std::string name = user->GetName();
        room->RemoveUser(userId);
        auto p = NewParams();
        (*p)[kRoomId] = roomId;
        (*p)[kUserId] = userId;
        (*p)[kUserName] = name;
        raise(LegacyEventKind::UserLeftRoom, p);
        break;
    }
    case 11: // room message
    case 12: // private message
    case 14: // sender notice
    case 15: // object message
    {
        const int32_t roomId = ReadInt(body, kBodyRoomId);
        const int32_t userId = ReadInt(body, kSenderId);
        LegacyRoomPtr room = c.GetRoom(roomId);
        LegacyUserPtr user = room ? room->GetUser(userId) : nullptr;
        if (!room || !user)
        {
            c.DebugMessage(std::string("Message from an unknown ") + (room ? "user" : "room") + " (action " +
                           LegacyLiterals::Action::kNames[index] + ")");
            break;
        }
        auto p = NewParams();
        (*p)[kSender] = user;
        if (index == 15)
        {
            (*p)[kDataObject] = LegacyObjectSerializer::Instance().Deserialize(ReadText(body, kObjectText));
            raise(LegacyEventKind::ObjectMessage, p);
            break;
        }
        (*p)[kMessage] = LegacyEntities::Unescape(ReadText(body, kText));
        if (index == 14)
        {
            raise(LegacyEventKind::SenderNotice, p);
            break;
        }
        (*p)[kRoomId] = roomId;
        if (index == 12)
        {
            (*p)[kUserId] = userId;
            raise(LegacyEventKind::PrivateMessage, p);
        }
        else
            raise(LegacyEventKind::RoomMessage, p);
        break;
    }
    case 13: // plain notice
    {
        auto p = NewParams();
        (*p)[kMessage] = LegacyEntities::Unescape(ReadText(body, kText));
        raise(LegacyEventKind::PlainNotice, p);
        break;
    }
    case 16: // room variables changed
    case 21: // user variables changed
    {
        const int32_t roomId = ReadInt(body, kBodyRoomId);
        LegacyRoomPtr room = c.GetRoom(roomId);
        if (!room)
        {
            c.DebugMessage("Variables of an unknown room");
            break;
        }
        LegacyUserPtr user;
        if (index == 21)
        {
            user = room->GetUser(ReadInt(body, kSenderId));
            if (!user)
            {
                c.DebugMessage("Variables of an unknown user");
                break;
            }
        }
        auto changed = std::make_shared<LegacyChangedNames>();
        if (SelectNode(body, kVariablesElementPath))
            LegacyVariableReader::Read(user ? user->GetVariables() : room->GetVariables(), body, changed.get());
        auto p = NewParams();
        (*p)[kChangedVariables] = LegacyChangedNamesPtr(changed);
        if (user)
        {
            (*p)[kUser] = user;
            raise(LegacyEventKind::UserVariablesUpdate, p);
        }
        else
        {
            (*p)[kRoom] = room;
            raise(LegacyEventKind::RoomVariablesUpdate, p);
        }
        break;
    }
    case 17: // room added
    {
        const pugi::xml_node entry = SelectNode(body, kRoomElement);
        if (!entry)
            throw LegacyError(LegacyErrorKind::NullValue, "Room-added message without a room");
        LegacyRoomPtr room = RoomFromEntry(entry, 0, 0, false);
        c.StoreRoom(room);
        if (SelectNode(entry, kVariablesElementPath))
            LegacyVariableReader::Read(room->GetVariables(), entry);
        auto p = NewParams();
        (*p)[kRoom] = room;
        raise(LegacyEventKind::RoomAdded, p);
        break;
    }
    case 18: // room deleted
    {
        auto p = NewParams();
        (*p)[kRoom] = c.RemoveRoom(ReadInt(body, kBodyRoomId));
        raise(LegacyEventKind::RoomDeleted, p);
        break;
    }
    case 19: // token answer
    {
        auto p = NewParams();
        (*p)[kAnswer] = ReadText(body, kTokenText);
        raise(LegacyEventKind::Token, p);
        break;
    }
    case 20: // round-trip answer
    {
        const auto elapsed = std::chrono::steady_clock::now() - c.GetRoundTripStart();
        const double ms = std::chrono::duration<double, std::milli>(elapsed).count();
        const double rounded = std::nearbyint(std::min(ms, double(INT32_MAX)));
        auto p = NewParams();
        (*p)[kElapsed] = int32_t(rounded);
        raise(LegacyEventKind::RoundTripResponse, p);
        break;
    }
    case 22: // error notice
    {
        auto p = NewParams();
        (*p)[kError] = ReadText(body, LegacyLiterals::Path::kErrorText);
        raise(LegacyEventKind::ErrorNotice, p);
        break;
    }
    case 23: // buddy list
    {
        const auto& list = c.GetBuddyList();
        list->Clear();
        LegacyBuddyVariables own;
        for (const pugi::xml_node& pair : SelectNodes(body, kOwnVariableEntry))
            own[ReadText(pair, kPairName)] = ReadText(pair, kPairValue);
        c.SetOwnBuddyVariables(std::move(own));
        for (const pugi::xml_node& entry : SelectNodes(body, kBuddyEntry))
            list->Add(BuddyFromEntry(entry));
        auto p = NewParams();
        (*p)[kBuddyList] = list;
        raise(LegacyEventKind::BuddyList, p);
        break;
    }
    case 24: // buddy updated
    {
        const pugi::xml_node entry = SelectNode(body, kBuddyElement);
        if (!entry)
        {
            auto p = NewParams();
            (*p)[kError] = ReadText(body, LegacyLiterals::Path::kErrorText);
            raise(LegacyEventKind::BuddyListError, p);
            break;
        }
        LegacyBuddyPtr fresh = std::make_shared<LegacyBuddy>(ReadInt(entry, kBuddyId), ReadText(entry, kBuddyName),
                                                             ReadBool(entry, kBuddyStatus), ReadBool(entry, kBuddyLocal));
        const auto& list = c.GetBuddyList();
        LegacyBuddyPtr old;
        for (const LegacyBuddyPtr& buddy : list->Snapshot())
            if (buddy && buddy->GetName() == fresh->GetName())
            {
                old = buddy;
                break;
            }
        if (!old)
            break;
        fresh->SetLocalFlag(old->GetLocalFlag());
        fresh->SetVariableMap(old->GetVariableMap());
        for (const pugi::xml_node& pair : SelectNodes(entry, kBuddyVariableEntry))
            fresh->SetVariable(ReadText(pair, kPairName), ReadText(pair, kPairValue));
        list->Remove(old);
        list->Add(fresh);
        auto p = NewParams();
        (*p)[kBuddy] = fresh;
        raise(LegacyEventKind::BuddyUpdate, p);
        break;
    }
    case 25: // buddy added
    {
        const pugi::xml_node entry = SelectNode(body, kBuddyElement);
        if (!entry)
            throw LegacyError(LegacyErrorKind::NullValue, "Buddy-added message without a buddy");
        LegacyBuddyPtr buddy = BuddyFromEntry(entry);
        const auto& list = c.GetBuddyList();
        for (const LegacyBuddyPtr& known : list->Snapshot())
            if (known && known->GetId() == buddy->GetId())
            {
                c.DebugMessage("Buddy already listed: " + std::to_string(buddy->GetId()));
                return;
            }
        list->Add(buddy);
        auto p = NewParams();
        (*p)[kBuddyList] = list;
        raise(LegacyEventKind::BuddyList, p);
        break;
    }
    case 26: // id list
    {
        const std::string text = ReadText(body, kIdListText);
        auto ids = std::make_shared<LegacyIdList>();
        size_t start = 0;
        while (true)
        {
            const size_t found = text.find_first_of(kIdSeparators, start);
            const std::string part = text.substr(start, found == std::string::npos ? std::string::npos : found - start);
            int32_t value = 0;
            const char* begin = part.data();
            const char* end = begin + part.size();
            if (begin != end && *begin == '+')
                ++begin;
            const auto [ptr, ec] = std::from_chars(begin, end, value);
            if (begin == end || ec != std::errc() || ptr != end)
                throw LegacyError(LegacyErrorKind::Parse, "Id list holds a part that is not an integer: '" + part + "'");
            ids->Add(value);
            if (found == std::string::npos)
                break;
            start = found + 1;
        }
        auto p = NewParams();
        (*p)[kIdList] = ids;
        raise(LegacyEventKind::IdList, p);
        break;
    }
    case 27: // room left
    {
        auto p = NewParams();
        (*p)[kRoomId] = ReadInt(body, kBodyRoomId);
        raise(LegacyEventKind::RoomLeft, p);
        break;
    }
    case 28: // switched to player
    case 31: // switched to spectator
    {
        const int32_t roomId = ReadInt(body, kBodyRoomId);
        const int32_t playerId = ReadInt(body, kBodyPlayerId);
        const bool namesUser = LegacyXmlPath::Has(body, kSenderId);
        LegacyRoomPtr room = c.GetRoom(roomId);
        if (!room)
        {
            c.DebugMessage("Player switch in an unknown room");
            break;
        }
        const bool toPlayer = index == 28;
        if (toPlayer && playerId > 0)
        {
            room->SetUserCount(room->GetUserCount() + 1);
            room->SetSpectatorCount(room->GetSpectatorCount() - 1);
        }
        if (!toPlayer && playerId == -1)
        {
            room->SetUserCount(room->GetUserCount() - 1);
            room->SetSpectatorCount(room->GetSpectatorCount() + 1);
        }
        if (namesUser)
        {
            LegacyUserPtr user = room->GetUser(ReadInt(body, kSenderId));
            if (user && toPlayer)
            {
                user->SetSpectator(false);
                user->SetPlayerId(playerId);
            }
            else if (user && playerId == -1)
            {
                user->SetSpectator(true);
                user->SetPlayerId(-1);
            }
            break;
        }
        c.SetPlayerId(playerId);
        auto p = NewParams();
        (*p)[kSuccess] = toPlayer ? playerId > 0 : playerId == -1;
        (*p)[kPlayerId] = playerId;
        (*p)[kRoom] = room;
        raise(toPlayer ? LegacyEventKind::SwitchedToPlayer : LegacyEventKind::SwitchedToSpectator, p);
        break;
    }
    case 29: // named notice
    {
        auto p = NewParams();
        (*p)[kSender] = ReadText(body, kNoticeName);
        (*p)[kMessage] = LegacyEntities::Unescape(ReadText(body, kText));
        raise(LegacyEventKind::NamedNotice, p);
        break;
    }
    case 30: // buddy removed
    {
        const std::string name = ReadText(body, kNoticeName);
        const auto& list = c.GetBuddyList();
        for (const LegacyBuddyPtr& buddy : list->Snapshot())
            if (buddy && buddy->GetName() == name)
            {
                list->Remove(buddy);
                auto p = NewParams();
                (*p)[kBuddyList] = list;
                raise(LegacyEventKind::BuddyList, p);
                break;
            }
        break;
    }
    default:
        break;
    }
}

void LegacyExtensionHandler::HandleMessage(const LegacyPayload& payload, const std::string& format)
{
    using namespace LegacyLiterals;
    LegacyParamsPtr p;
    if (format == kXmlFormat)
    {
        if (!payload.xml)
            throw LegacyError(LegacyErrorKind::InvalidCast, "Extension message is not an XML document");
        const pugi::xml_node body = LegacyXmlPath::SelectNode(*payload.xml, kBodyPath);
        if (!body)
            throw LegacyError(LegacyErrorKind::NullValue, "Extension message has no body element");
        if (LegacyXmlPath::ReadText(body, kActionPath) != Action::kExtensionResponse)
            return;
        p = std::make_shared<LegacyParams>();
        (*p)[Key::kData] = LegacyObjectSerializer::Instance().Deserialize(LegacyXmlPath::ReadText(body, Path::kObjectText));
    }
    else if (format == kJsonFormat)
    {
        if (payload.json && !payload.json->IsObject())
            throw LegacyError(LegacyErrorKind::InvalidCast, "Extension message body is not a JSON object");
        std::shared_ptr<LegacyJsonObject> result;
        if (payload.json)
        {
            if (payload.json->HasMember(Json::kResultKey) && (*payload.json)[Json::kResultKey].IsObject())
            {
                result = std::make_shared<LegacyJsonObject>();
                result->document.CopyFrom((*payload.json)[Json::kResultKey], result->document.GetAllocator());
            }
        }
        p = std::make_shared<LegacyParams>();
        (*p)[Key::kData] = result;
    }
    else if (format == kStringFormat)
    {
        if (!payload.text)
            throw LegacyError(LegacyErrorKind::InvalidCast, "Extension message is not a text");
        p = std::make_shared<LegacyParams>();
        (*p)[Key::kData] = *payload.text;
    }
    else
        return;
    (*p)[Key::kFormat] = format;
    m_Client.RaiseEvent(LegacyEvent(LegacyEventKind::ExtensionResponse, p));
}
