// Random requests to the first card room's table from two users in two rooms (sits at any seat,
// bets of any amount text, hits, stands, doubles, splits, insurance, the unused action, leaving
// the room, other commands, seats of any text), each answered without a crash. After every step
// no chip is lost or made: the users' balances and the stakes the tables hold of them, the bots'
// and the houses' add up to what there was; nobody's chips are negative and every reply is a
// JSON object with its command.
#include "Game/Rooms/Room1/RoomController1Literals.h"
#include "Game/Rooms/Room3/RoomController3Literals.h"
#include "Tools/GameServer/FirstRoomTable.h"
#include "Tools/GameServer/Ledger.h"
#include "Tools/GameServer/Testing/FuzzBytes.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace R1 = Game::Room1Literals;
    namespace BetLit = Game::RoomLiterals;
    using gameserver::FirstRoomTable;
    using gameserver::fuzzing::Check;
    const std::string rooms[2] = { "Card room 1", "Card room 1 b" };
    const char* users[2] = { "ann", "bob" };
    const char* commands[9] = { R1::Requests::kSitDown, BetLit::kRoomActPlaceBet, R1::kCommands[14], R1::kCommands[17], R1::kCommands[19],
                                R1::Requests::kActionD, R1::Requests::kActionC, R1::Requests::kActionE, "Other" };
    const char* keys[4] = { R1::Requests::kKeySeatNumber, BetLit::kParamBetAmount, R1::Requests::kKeyName, "other" };
    gameserver::fuzzing::Bytes in{ data, size };
    gameserver::Ledger ledger;
    FirstRoomTable table(in.Byte());
    std::vector<std::string> accounts = { users[0], users[1] };
    for (const std::string& room : rooms)
    {
        // The tables and their houses come with the room's first request.
        table.Replies(ledger, room, users[0], R1::Requests::kActionE, {});
        accounts.push_back(FirstRoomTable::HouseAccount(room));
        for (int32_t bot = 1; bot <= 2; ++bot)
            accounts.push_back(FirstRoomTable::BotAccount(room, bot));
    }
    for (const char* user : users)
        ledger.SetBalance(user, int64_t(in.Byte()) * 500);
    auto chips = [&] {
        int64_t sum = 0;
        for (const std::string& account : accounts)
        {
            Check(ledger.Balance(account) >= 0 && table.Held(account) >= 0);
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
        if (step % 13 == 12)
            table.Leave(ledger, user);
        else
        {
            std::map<std::string, std::string> params;
            for (uint8_t n = in.Byte() % 4; n > 0; --n)
                params[keys[in.Byte() % 4]] = gameserver::fuzzing::ValueText(in, 10, true);
            // Well-formed requests often enough to reach the rounds' ends.
            if (step & 0x80)
            {
                params[R1::Requests::kKeySeatNumber] = std::to_string(1 + in.Byte() % 8);
                params[BetLit::kParamBetAmount] = std::to_string(1000 * (1 + in.Byte() % 22));
            }
            for (const std::string& reply : table.Replies(ledger, room, user, commands[(step / 2) % 9], params))
                gameserver::fuzzing::CheckJsonReply(reply);
        }
        Check(chips() == start);
    }
    return 0;
}
