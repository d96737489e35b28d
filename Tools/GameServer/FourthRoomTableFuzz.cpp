// Random requests to the fourth room's table from two users in two rooms (the room's text, sits
// at any seat, bets of any amount text, options of any choice, shows, leaves of any seat, the
// clock, leaving the room, other commands), each answered without a crash. After every step no
// chip is lost or made: the users' balances and the chips the tables hold of them, the bots' and
// the houses' add up to what there was; nobody's chips are negative and every reply is a JSON
// object with its command.
#include "Game/Rooms/Room3/RoomController3Literals.h"
#include "Game/Rooms/Room4/RoomController4Literals.h"
#include "Tools/GameServer/FourthRoomTable.h"
#include "Tools/GameServer/Ledger.h"
#include "Tools/GameServer/Testing/FuzzBytes.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace L = Game::RoomLiterals;
    namespace R4 = Game::Room4Literals;
    using gameserver::FourthRoomTable;
    using gameserver::fuzzing::Check;
    const std::string rooms[2] = { "Room 4 tiles", "Room 4 second" };
    const char* users[2] = { "ann", "bob" };
    const char* commands[7] = { R4::kRoomActSitDown, L::kRoomActPlaceBet, R4::kRoomActBetOption, R4::kRoomCmdRevealSeatCards,
                                R4::kRoomActLeaveSeat, L::kRoomCmdInfoText, "Other" };
    const char* keys[5] = { L::kParamSeatNumber, R4::kParamActingSeat, L::kParamBetAmount, R4::kParamOptionChoice, "other" };
    gameserver::fuzzing::Bytes in{ data, size };
    gameserver::Ledger ledger;
    FourthRoomTable table(in.Byte());
    std::vector<std::string> accounts = { users[0], users[1] };
    for (const std::string& room : rooms)
    {
        // The tables and their bots and houses come with the room's first request.
        table.Replies(ledger, room, users[0], L::kRoomCmdInfoText, {});
        accounts.push_back(FourthRoomTable::HouseAccount(room));
        for (int32_t bot = 1; bot <= 2; ++bot)
            accounts.push_back(FourthRoomTable::BotAccount(room, bot));
    }
    for (const char* user : users)
        ledger.SetBalance(user, int64_t(in.Byte()) * 100);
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
            now += int64_t(in.Byte()) * 100;
            for (const auto& [to, reply] : table.Tick(ledger, now))
            {
                Check(to == users[0] || to == users[1]);
                gameserver::fuzzing::CheckJsonReply(reply);
            }
        }
        else
        {
            std::map<std::string, std::string> params;
            for (uint8_t n = in.Byte() % 4; n > 0; --n)
                params[keys[in.Byte() % 5]] = gameserver::fuzzing::ValueText(in, 10, true);
            // Well-formed requests often enough to reach the rounds' ends.
            if (step & 0x80)
            {
                params[L::kParamSeatNumber] = params[R4::kParamActingSeat] = std::to_string(1 + in.Byte() % 8);
                params[L::kParamBetAmount] = std::to_string(100 * (1 + in.Byte() % 12));
                params[R4::kParamOptionChoice] = std::to_string(in.Byte() % 5);
            }
            for (const std::string& reply : table.Replies(ledger, room, user, commands[(step / 2) % 7], params))
                gameserver::fuzzing::CheckJsonReply(reply);
        }
        Check(chips() == start);
    }
    return 0;
}
