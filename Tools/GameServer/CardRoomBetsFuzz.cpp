// Random requests to the card rooms' bets from three users (sits at any seat, stand-ups, bets of
// any seat and amount text, leaving the room), in room 1, room 2 or another room, each answered
// without a crash. After every step no chip is lost or made: each user's balance and the chips the
// table holds of him add up to what he started with; no balance is negative, no seat's bets pass
// the maximum, and every reply is a JSON object with its command.
#include "Game/Literals/GameLiterals.h"
#include "Game/Rooms/CardRoomsLiterals.h"
#include "Game/Rooms/RoomController1Literals.h"
#include "Game/Rooms/RoomController2Literals.h"
#include "Game/Rooms/RoomController3Literals.h"
#include "Tools/GameServer/CardRoomBets.h"
#include "Tools/GameServer/JsonReplyText.h"
#include "Tools/GameServer/Ledger.h"
#include "Tools/GameServer/Testing/FuzzBytes.h"

#include <cstdint>
#include <map>
#include <string>

namespace cardroombetsfuzz
{
using Reader = gameserver::fuzzing::Bytes;
using gameserver::fuzzing::Check;

} // namespace cardroombetsfuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace cf = cardroombetsfuzz;
    namespace R1 = Game::Room1Literals;
    namespace R2 = Game::Room2Literals;
    namespace BetLit = Game::RoomLiterals;
    const std::string rooms[3] = { GameLiterals::CardRooms::kRooms[0].name, GameLiterals::CardRooms::kRooms[2].name, "Table 1" };
    const char* users[3] = { "ann", "bob", "cleo" };
    const char* commands[5] = { R1::Requests::kSitDown, R2::kSitRequest, R2::kStandUp, BetLit::kRoomActPlaceBet, "Other" };
    const char* keys[4] = { BetLit::kParamSeatNumber, BetLit::kParamBetAmount, R2::kKeyName, "other" };
    gameserver::Ledger ledger;
    gameserver::CardRoomBets bets;
    std::map<std::string, int64_t> start;
    cf::Reader in{ data, size };
    for (const char* user : users)
    {
        start[user] = int64_t(in.Byte()) * 200;
        ledger.SetBalance(user, start[user]);
    }
    while (in.More())
    {
        const std::string user = users[in.Byte() % 3];
        const uint8_t step = in.Byte();
        const std::string& room = rooms[step % 3];
        if (step % 7 == 6)
            bets.Leave(ledger, user);
        else
        {
            std::map<std::string, std::string> params;
            for (uint8_t n = in.Byte() % 4; n > 0; --n)
                params[keys[in.Byte() % 4]] = gameserver::fuzzing::ValueText(in, 10, true);
            for (const std::string& reply : bets.Replies(ledger, room, user, commands[(step / 3) % 5], params, (step & 0x80) != 0))
                gameserver::fuzzing::CheckJsonReply(reply);
        }
        for (const char* each : users)
        {
            cf::Check(ledger.Balance(each) >= 0 && bets.Held(each) >= 0);
            cf::Check(bets.Held(each) <= gameserver::CardRoomBets::kLimits.maximum);
            cf::Check(ledger.Balance(each) + bets.Held(each) == start[each]);
        }
    }
    return 0;
}
