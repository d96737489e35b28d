// Random requests to the second room's table from two users in two rooms (the notice, sits at any
// seat with or without a name, bets of any amount text, arrangements of any card list, the
// submissions, stand-ups, side bets' offers and acceptances, leaving the room, other commands)
// and the clock's steps (the bets closing, the arranging time ending), each answered without a
// crash. After every step no chip is lost or made: the users' balances and the chips the tables
// hold of them, the bots' and the houses' add up to what there was; nobody's chips are negative
// and every reply is a JSON object with its command.
#include "Game/Literals/NetworkLiterals.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Rooms/Room2/RoomController2Literals.h"
#include "Game/Rooms/Room3/RoomController3Literals.h"
#include "Tools/GameServer/Ledger.h"
#include "Tools/GameServer/SecondRoomTable.h"
#include "Tools/GameServer/Testing/FuzzBytes.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace secondroomtablefuzz
{
// A card list: often thirteen hand indexes (a permutation drawn from the bytes), else any text.
std::string Cards(gameserver::fuzzing::Bytes& in)
{
    if (in.Byte() % 4 == 0)
        return gameserver::fuzzing::ValueText(in, 40, true);
    std::vector<int> indexes = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13 };
    for (size_t i = indexes.size(); i > 1; --i)
        std::swap(indexes[i - 1], indexes[in.Byte() % i]);
    std::string text;
    for (int index : indexes)
        text += (text.empty() ? "" : ",") + std::to_string(index);
    return text;
}
} // namespace secondroomtablefuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace R2 = Game::Room2Literals;
    namespace L = Game::RoomLiterals;
    using gameserver::SecondRoomTable;
    const std::string rooms[2] = { SecondRoomTable::kRoomPrefix, std::string(SecondRoomTable::kRoomPrefix) + " load 1" };
    const char* users[2] = { "ann", "bob" };
    namespace A = Game::AmountPanelLiterals;
    namespace U = GameLiterals::UIFramework;
    const char* commands[10] = { R2::kSitRequest,  L::kRoomActPlaceBet, R2::kArrangementSubmitted, R2::kHandArranged, R2::kStandUp, R2::kRoomNotice,
                                 A::kRoomCmdSendAmount, U::kAmountConfirmCommand, GameLiterals::Network::kAnnounceCommandB, "Other" };
    const char* keys[11] = { R2::kKeySeat,      R2::kKeyName,     R2::kKeyCards,      L::kParamSeatNumber,       L::kParamBetAmount,      L::kParamSideBetAmount,
                             A::kSendKeyPartyA, A::kSendKeyPartyB, A::kSendKeyAmount, U::kAmountConfirmChoiceKey, U::kAmountConfirmAmountKey };
    gameserver::fuzzing::Bytes in{ data, size };
    gameserver::Ledger ledger;
    SecondRoomTable table(in.Byte());
    std::vector<std::string> accounts = { users[0], users[1] };
    for (const std::string& room : rooms)
    {
        // The tables and their houses come with the room's first request.
        table.Replies(ledger, room, users[0], R2::kRoomNotice, {});
        accounts.push_back(SecondRoomTable::HouseAccount(room));
        for (int32_t bot = 1; bot <= 2; ++bot)
            accounts.push_back(SecondRoomTable::BotAccount(room, bot));
    }
    for (const char* user : users)
        ledger.SetBalance(user, int64_t(in.Byte()) * 500);
    auto chips = [&] {
        int64_t sum = 0;
        for (const std::string& account : accounts)
        {
            gameserver::fuzzing::Check(ledger.Balance(account) >= 0 && table.Held(account) >= 0);
            sum += ledger.Balance(account) + table.Held(account);
        }
        return sum;
    };
    const int64_t start = chips();
    int64_t now = 0;
    while (in.More())
    {
        const std::string user = users[in.Byte() % 2];
        const uint8_t step = in.Byte();
        const std::string& room = rooms[step % 2];
        if (step % 13 == 12)
            table.Leave(ledger, user);
        else if (step % 13 == 11)
        {
            // The clock: often past the side bets' time or the countdown, now and then the
            // arranging time.
            now += (in.Byte() % 2 ? 5000 : 1000) * int64_t(1 + in.Byte() % 61);
            for (const auto& [to, reply] : table.Tick(ledger, now))
            {
                gameserver::fuzzing::Check(to == users[0] || to == users[1]);
                gameserver::fuzzing::CheckJsonReply(reply);
            }
        }
        else
        {
            std::map<std::string, std::string> params;
            for (uint8_t n = in.Byte() % 4; n > 0; --n)
                params[keys[in.Byte() % 11]] = gameserver::fuzzing::ValueText(in, 10, true);
            // Well-formed requests often enough to reach the rounds' ends.
            if (step & 0x80)
            {
                params[R2::kKeySeat] = params[L::kParamSeatNumber] = std::to_string(1 + in.Byte() % 4);
                params[R2::kKeyName] = user;
                params[L::kParamBetAmount] = std::to_string(1000 * (1 + in.Byte() % 22));
                params[R2::kKeyCards] = secondroomtablefuzz::Cards(in);
                params[A::kSendKeyPartyA] = params[R2::kKeySeat];
                params[A::kSendKeyPartyB] = std::to_string(1 + in.Byte() % 4);
                params[A::kSendKeyAmount] = params[U::kAmountConfirmAmountKey] = std::to_string(500 * (1 + in.Byte() % 3));
                params[U::kAmountConfirmChoiceKey] = std::to_string(3 + in.Byte() % 3);
            }
            for (const std::string& reply : table.Replies(ledger, room, user, commands[(step / 2) % 10], params))
                gameserver::fuzzing::CheckJsonReply(reply);
        }
        gameserver::fuzzing::Check(chips() == start);
    }
    return 0;
}
