// The older hold'em tables' requests in a dealer room (table B's words, or table A2's), from
// several users in any order with any field texts: sit-downs, calls, folds, raises of any text,
// the automatic and away actions, armed top-ups, the snapshot and join notice, dropped sessions
// and clock steps. After every request the room's chips (its users' balances and the chips on
// the table) stay what they were, and every answer goes to the user who asked or a watcher.
#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Rooms/Room5/RoomController5Literals.h"
#include "Tools/GameServer/DealerScreens.h"
#include "Tools/GameServer/Ledger.h"
#include "Tools/GameServer/TableHouse.h"
#include "Tools/GameServer/Testing/FuzzBytes.h"

#include "ServerClient/Data/TypedObject.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace olderrequestsfuzz
{
using Reader = gameserver::fuzzing::Bytes;
using gameserver::fuzzing::Check;
namespace TCL = GameLiterals::TableControllers;
namespace A2L = GameLiterals::TableA2;
namespace FR = GameLiterals::FifthRoom;

// A field's text: a number, a number with trailing letters, an empty or signed text.
std::string FieldText(Reader& in)
{
    const int16_t number = in.Short();
    switch (in.Byte() % 5)
    {
    case 0: return std::to_string(number);
    case 1: return std::to_string(number) + "abc";
    case 2: return std::string();
    case 3: return "+" + std::to_string(number);
    default: return std::to_string(int64_t(number) * 100000);
    }
}
} // namespace olderrequestsfuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace of = olderrequestsfuzz;
    namespace TCL = of::TCL;
    namespace A2L = of::A2L;
    namespace FR = of::FR;
    of::Reader in{ data, size };
    auto ledger = std::make_shared<gameserver::Ledger>();
    gameserver::TableHouse house(ledger);
    gameserver::TableRules rules;
    const uint8_t shape = in.Byte();
    rules.smallBlind = 50;
    rules.bigBlind = 100;
    rules.minBuyIn = 2000;
    rules.maxBuyIn = 10000;
    rules.bots = shape % 3;
    rules.botDelayMs = 0;
    rules.handPauseMs = 200;
    rules.turnMs = 2000;
    rules.seed = in.Byte();
    const std::string room = "Dealer";
    house.AddTable(room, rules, 0);
    const std::vector<std::string> users = { "u0", "u1", "u2", "u3" };
    for (const std::string& user : users)
        ledger->SetBalance(user, int64_t(in.Byte()) * 100);
    std::set<std::string> heard;
    gameserver::DealerScreens screens(
        house, *ledger, [](const std::string&, const std::string&, const std::shared_ptr<TypedObject>&) {},
        [&](const std::string& user, const LegacyDataObject&) { heard.insert(user); });
    if (shape & 0x80)
        screens.SpeakOlderTable(room, gameserver::OlderTable::B);
    // Every chip: the table's and the balances of the users and the bots, less what the house
    // gave broke bots.
    auto chips = [&] {
        int64_t total = house.Dealer(room)->ChipsOnTable() - house.HouseRefills(room);
        for (const std::string& user : users)
            total += ledger->Balance(user);
        for (int i = 1; i <= rules.bots; ++i)
            total += ledger->Balance(house.Account(room, "bot" + std::to_string(i)));
        return total;
    };
    int64_t now = 0;
    screens.Tick(now);
    const int64_t before = chips();
    const char* const commands[] = { TCL::CmdSitDown2, TCL::KeyAction,      FR::kTokenFormBetCommand, A2L::CmdAutoAction, TCL::CmdAwayAction,
                                     TCL::CmdAutoTopUp, TCL::CmdTableSnapshot, TCL::CmdJoinNotice,      A2L::CmdTableState, "unknown" };
    for (int op = 0; op < 500 && in.More(); ++op)
    {
        const uint8_t code = in.Byte();
        const std::string& user = users[code % users.size()];
        heard.clear();
        if ((code >> 2) % 8 == 0)
        {
            now += int64_t(in.Byte()) * 20;
            screens.Tick(now);
        }
        else if ((code >> 2) % 8 == 1)
            screens.Gone(user, now);
        else
        {
            const char* command = commands[in.Byte() % std::size(commands)];
            std::map<std::string, std::string> fields;
            const uint8_t which = in.Byte();
            if (which & 1)
                fields[TCL::KeyActionCode] = (which & 2) ? TCL::ActionCall : ((which & 4) ? TCL::ActionFold : "x");
            if (which & 8)
                fields[FR::kKeyAmountTokenForm] = of::FieldText(in);
            if (which & 16)
                fields[TCL::KeyTopUpOn] = of::FieldText(in);
            if (which & 32)
                fields[TCL::KeyTopUpAmount] = of::FieldText(in);
            screens.LegacyRequest(user, room, command, fields, now);
        }
        of::Check(chips() == before);
        for (const std::string& to : heard)
            of::Check(std::find(users.begin(), users.end(), to) != users.end());
    }
    return 0;
}
