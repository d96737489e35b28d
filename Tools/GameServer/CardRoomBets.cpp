#include "Tools/GameServer/CardRoomBets.h"

#include "Game/Rooms/CardRoomsLiterals.h"
#include "Game/Rooms/RoomController1Literals.h"
#include "Game/Rooms/RoomController2Literals.h"
#include "Game/Rooms/RoomController3Literals.h"
#include "Tools/GameServer/FirstRoomScript.h"
#include "Tools/GameServer/JsonReplyText.h"
#include "Tools/GameServer/Ledger.h"
#include "Tools/GameServer/SecondRoomScript.h"

namespace gameserver
{
namespace cardroombets
{
namespace R1 = Game::Room1Literals;
namespace R2 = Game::Room2Literals;
namespace BetLit = Game::RoomLiterals;

int32_t SeatCount(CardRoomBets::Room room) { return room == CardRoomBets::Room::First ? FirstRoomScript::kSeats : SecondRoomScript::kSeats; }

const char* ErrorCommand(CardRoomBets::Room room) { return room == CardRoomBets::Room::First ? R1::kCommands[26] : R2::kCommands[19]; }

const char* BetCommand(CardRoomBets::Room room) { return room == CardRoomBets::Room::First ? R1::kCommands[12] : R2::kCommands[13]; }

std::optional<int64_t> Param(const std::map<std::string, std::string>& params, const char* key)
{
    const auto found = params.find(key);
    return found == params.end() ? std::nullopt : ParseAmount(found->second);
}
} // namespace cardroombets

std::optional<CardRoomBets::Room> CardRoomBets::RoomNamed(const std::string& room)
{
    if (room == GameLiterals::CardRooms::kRooms[0].name)
        return Room::First;
    if (room == GameLiterals::CardRooms::kRooms[2].name)
        return Room::Second;
    return std::nullopt;
}

std::vector<std::string> CardRoomBets::Replies(Ledger& ledger, const std::string& roomName, const std::string& user, const std::string& command,
                                               const std::map<std::string, std::string>& params, bool answered)
{
    namespace C = cardroombets;
    const std::optional<Room> room = RoomNamed(roomName);
    if (!room)
        return {};
    const bool sit = *room == Room::First ? command == C::R1::Requests::kSitDown : command == C::R2::kSitRequest;
    if (sit)
    {
        // The room's script answered the sit: the seat is the user's (a second sit moves him).
        const std::optional<int64_t> seat = C::Param(params, *room == Room::First ? C::R1::Requests::kKeySeatNumber : C::R2::kKeySeat);
        if (answered && seat)
        {
            Leave(ledger, user);
            m_Seats[user] = Seat{ roomName, int32_t(*seat), 0 };
        }
        return {};
    }
    if (*room == Room::Second && command == C::R2::kStandUp)
    {
        Leave(ledger, user);
        return {};
    }
    if (command != C::BetLit::kRoomActPlaceBet)
        return {};
    const std::string refused = JsonReplyText(C::ErrorCommand(*room)).Done();
    const auto seated = m_Seats.find(user);
    const std::optional<int64_t> seat = C::Param(params, C::BetLit::kParamSeatNumber);
    const std::optional<int64_t> amount = C::Param(params, C::BetLit::kParamBetAmount);
    if (seated == m_Seats.end() || seated->second.room != roomName || !seat || *seat != seated->second.number)
        return { refused };
    if (!amount || *amount < kLimits.minimum || *amount > kLimits.maximum - seated->second.held)
        return { refused };
    if (!ledger.Debit(user, *amount))
        return { refused };
    seated->second.held += *amount;
    std::vector<double> bets(size_t(C::SeatCount(*room)), 0.0);
    if (*seat >= 1 && *seat <= int64_t(bets.size()))
        bets[size_t(*seat - 1)] = double(seated->second.held);
    std::vector<std::string> replies{ JsonReplyText(C::BetCommand(*room)).Whole("seat", int32_t(*seat)).Values("amounts", bets).Done() };
    if (*room == Room::First)
        replies.push_back(JsonReplyText(C::R1::kCommands[23]).Text("balance", std::to_string(ledger.Balance(user))).Done());
    return replies;
}

void CardRoomBets::Leave(Ledger& ledger, const std::string& user)
{
    const auto seated = m_Seats.find(user);
    if (seated == m_Seats.end())
        return;
    if (seated->second.held > 0)
        ledger.Credit(user, seated->second.held);
    m_Seats.erase(seated);
}

int32_t CardRoomBets::SeatOf(const std::string& user) const
{
    const auto seated = m_Seats.find(user);
    return seated == m_Seats.end() ? 0 : seated->second.number;
}

int64_t CardRoomBets::Held(const std::string& user) const
{
    const auto seated = m_Seats.find(user);
    return seated == m_Seats.end() ? 0 : seated->second.held;
}
} // namespace gameserver
