// Random requests to the third room's table from two users in two rooms (the room's text, sits
// at any seat, bets of any amount text and side bet, draws, ends of turn, leaves of any seat,
// leaving the room, other commands), each answered without a crash. After every step no chip is
// lost or made: the users' balances and the chips the tables hold of them, the bots' and the
// houses' add up to what there was; nobody's chips are negative and every reply is a JSON object
// with its command.
#include "Game/Rooms/Room3/RoomController3Literals.h"
#include "Tools/GameServer/Ledger.h"
#include "Tools/GameServer/Testing/FuzzBytes.h"
#include "Tools/GameServer/ThirdRoomTable.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace thirdroomtablefuzz
{
using Reader = gameserver::fuzzing::Bytes;
using gameserver::fuzzing::Check;

} // namespace thirdroomtablefuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace tf = thirdroomtablefuzz;
    namespace L = Game::RoomLiterals;
    using gameserver::ThirdRoomTable;
    const std::string rooms[2] = { "Dealer room 1", "Dealer room 2" };
    const char* users[2] = { "ann", "bob" };
    const char* commands[7] = { L::kRoomActSitDown, L::kRoomActPlaceBet, L::kRoomActTurnAction, L::kRoomCmdTurnAfterAction,
                                L::kRoomActLeaveSeat, L::kRoomCmdInfoText, "Other" };
    const char* keys[5] = { L::kParamSeatNumber, L::kParamActingSeat, L::kParamBetAmount, L::kParamSideBetAmount, "other" };
    tf::Reader in{ data, size };
    gameserver::Ledger ledger;
    ThirdRoomTable table(in.Byte());
    std::vector<std::string> accounts = { users[0], users[1] };
    for (const std::string& room : rooms)
    {
        // The tables and their bots and houses come with the room's first request.
        table.Replies(ledger, room, users[0], L::kRoomCmdInfoText, {});
        accounts.push_back(ThirdRoomTable::HouseAccount(room));
        for (int32_t bot = 1; bot <= 2; ++bot)
            accounts.push_back(ThirdRoomTable::BotAccount(room, bot));
    }
    for (const char* user : users)
        ledger.SetBalance(user, int64_t(in.Byte()) * 100);
    auto chips = [&] {
        int64_t sum = 0;
        for (const std::string& account : accounts)
        {
            tf::Check(ledger.Balance(account) >= 0 && table.Held(account) >= 0);
            sum += ledger.Balance(account) + table.Held(account);
        }
        return sum;
    };
    const int64_t start = chips();
    while (in.More())
    {
        const std::string user = users[in.Byte() % 2];
        const uint8_t step = in.Byte();
        const std::string& room = rooms[step % 2];
        if (step % 11 == 10)
            table.Leave(ledger, user);
        else
        {
            std::map<std::string, std::string> params;
            for (uint8_t n = in.Byte() % 4; n > 0; --n)
                params[keys[in.Byte() % 5]] = gameserver::fuzzing::ValueText(in, 10, true);
            // Well-formed requests often enough to reach the rounds' ends.
            if (step & 0x80)
            {
                params[L::kParamSeatNumber] = params[L::kParamActingSeat] = std::to_string(1 + in.Byte() % 8);
                params[L::kParamBetAmount] = std::to_string(100 * (1 + in.Byte() % 12));
            }
            for (const std::string& reply : table.Replies(ledger, room, user, commands[(step / 2) % 7], params))
                gameserver::fuzzing::CheckJsonReply(reply);
        }
        tf::Check(chips() == start);
    }
    return 0;
}
