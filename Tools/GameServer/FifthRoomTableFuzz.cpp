// Random requests to the fifth room's table from two users in its room and another (the notice,
// sits at any seat with any buy-in text, checks, calls, folds, all-ins, raises of both forms with
// any amount text, the pre-selected action, stand-ups and leaves of any seat, other commands),
// the clock's ticks and the users' ends, each answered without a crash. After every step no chip
// is lost or made: the users' and the bots' balances and the chips the table holds of them add up
// to what there was; nobody's chips are negative and every reply is a JSON object with its
// command.
#include "Game/Rooms/Room5/RoomController5Literals.h"
#include "Tools/GameServer/FifthRoomTable.h"
#include "Tools/GameServer/Ledger.h"
#include "Tools/GameServer/Testing/FuzzBytes.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace FR = GameLiterals::FifthRoom;
    namespace X = GameLiterals::TableExits;
    using gameserver::FifthRoomTable;
    const std::string rooms[2] = { FifthRoomTable::kRoomName, "Card room 1" };
    const char* users[2] = { "ann", "bob" };
    const char* commands[12] = { FR::kSitCommand,         FR::kCheckCommand,        FR::kCallCommand,     FR::kFoldCommand,
                                 FR::kExtraActionCommand, FR::kSeatFormBetCommand,  FR::kTokenFormBetCommand, FR::kAutoActionRequest,
                                 FR::kRoomNoticeRequest,  X::kStandUpCommand,       X::kLeaveCommand,     "Other" };
    const char* keys[6] = { X::kKeySeat, FR::kKeyBuyInAmount, FR::kKeyAmountSeatForm, FR::kKeyAmountTokenForm, X::kKeySessionKey, "other" };
    gameserver::fuzzing::Bytes in{ data, size };
    gameserver::Ledger ledger;
    FifthRoomTable table(in.Byte());
    // The table and its bots come with the room's first request.
    table.Replies(ledger, rooms[0], users[0], FR::kRoomNoticeRequest, {});
    std::vector<std::string> accounts = { users[0], users[1], FifthRoomTable::BotAccount(rooms[0], 1), FifthRoomTable::BotAccount(rooms[0], 2) };
    for (const char* user : users)
        ledger.SetBalance(user, int64_t(in.Byte()) * 100);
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
        if (step % 13 == 12)
            table.Leave(ledger, user);
        else if (step % 13 == 11)
        {
            now += int64_t(in.Byte()) * 100;
            for (const auto& [to, reply] : table.Tick(ledger, now))
                gameserver::fuzzing::CheckJsonReply(reply);
        }
        else
        {
            std::map<std::string, std::string> params;
            for (uint8_t n = in.Byte() % 4; n > 0; --n)
                params[keys[in.Byte() % 6]] = gameserver::fuzzing::ValueText(in, 10, true);
            // Well-formed requests often enough to reach the rounds' ends.
            if (step & 0x80)
            {
                params[X::kKeySeat] = std::to_string(1 + in.Byte() % 6);
                params[FR::kKeyBuyInAmount] = std::to_string(400 + 100 * (in.Byte() % 40));
                params[FR::kKeyAmountSeatForm] = params[FR::kKeyAmountTokenForm] = std::to_string(20 * (1 + in.Byte() % 20));
            }
            const std::string& room = rooms[(step & 0x40) != 0 ? 1 : 0];
            for (const std::string& reply : table.Replies(ledger, room, user, commands[(step / 2) % 12], params))
                gameserver::fuzzing::CheckJsonReply(reply);
        }
        gameserver::fuzzing::Check(chips() == start);
    }
    return 0;
}
