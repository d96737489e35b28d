// The banker rooms under random requests (the dealer's fuzz target runs it on its input too):
// seat requests for any seat text, stand-ups, bets of any amount text, automatic bets, reveals,
// dropped users and clock steps, against one room of the bank and two bots. After every step the
// room's chips are those it began with, no stack or bet goes below zero or past the limits, every
// reply is a JSON object with its command, and a deal's cards reach only their own seat's player.
// With tableC the room is table C's three-card one and the requests are table C's (its seat, seat
// request, bet panel's bet and show-my-cards).
#pragma once

#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Rooms/Room3/RoomController3Literals.h"
#include "Game/Rooms/Room5/RoomController5Literals.h"
#include "Tools/GameServer/BankerRooms.h"
#include "Tools/GameServer/Testing/BankerTestRules.h"
#include "Tools/GameServer/Testing/FuzzBytes.h"

#include <rapidjson/document.h>

#include <map>
#include <memory>
#include <string>

namespace gameserver::fuzzing
{
inline std::string FuzzText(Bytes& in)
{
    static const char* const kTexts[] = { "", "0", "1", "4", "8", "9", "-1", "100", "2000", "5000", "5001", "99", "1e3", "12abc", " 5", "99999999999999999999" };
    const uint8_t pick = in.Byte();
    if (pick < 200)
        return kTexts[pick % (sizeof(kTexts) / sizeof(kTexts[0]))];
    return std::to_string(in.Short());
}

inline void FuzzBankerRooms(const uint8_t* data, size_t size, bool tableC = false)
{
    namespace AL = GameLiterals::TableA;
    namespace RL = Game::RoomLiterals;
    namespace TC = GameLiterals::TableC;
    namespace F = GameLiterals::FifthRoom;
    Bytes in{ data, size };
    // The tests' stakes on quicker clocks, so that a run reaches many hands.
    TableRules rules = BankerTestRules(2, in.Byte());
    rules.kind = tableC ? TableKind::BankerThree : TableKind::Banker;
    rules.turnMs = 1000;
    rules.botDelayMs = 100;
    rules.handPauseMs = 300;
    auto ledger = std::make_shared<Ledger>();
    // Who sits where, as the replies said: a deal's cards for a seat go to its player only.
    std::map<std::string, int> seatOf;
    BankerRooms rooms(ledger, [&](const std::string& user, const std::string& json) {
        rapidjson::Document reply;
        reply.Parse(json.c_str());
        Check(!reply.HasParseError() && reply.IsObject() && reply.HasMember("_cmd") && reply["_cmd"].IsString());
        const std::string command = reply["_cmd"].GetString();
        if (tableC && command == TC::CmdMyCards)
        {
            for (const char* key : { TC::KeyCards1, TC::KeyCards2, TC::KeyCards3 })
            {
                const rapidjson::Value& cards = reply[key];
                Check(cards.IsArray() && cards.Size() == BankerRules::kThreeSeats);
                for (rapidjson::SizeType seat = 0; seat < cards.Size(); ++seat)
                    Check(cards[seat].GetInt() == BankerRules::kThreeNoCard || (seatOf.count(user) != 0 && seatOf[user] == int(seat)));
            }
        }
        if (!tableC && command == AL::CmdDealCards)
        {
            const rapidjson::Value& cards = reply["cards1"];
            Check(cards.IsArray() && cards.Size() == BankerRules::kSeats);
            for (rapidjson::SizeType seat = 0; seat < cards.Size(); ++seat)
                Check(cards[seat].GetInt() == BankerRules::kNoCard || (seatOf.count(user) != 0 && seatOf[user] == int(seat)));
        }
    });
    rooms.AddRoom("Bank", rules, 0);
    const int64_t chips = rooms.ChipsInPlay("Bank");
    std::map<std::string, bool> everSeated;
    int64_t now = 0;
    for (int op = 0; op < 1500 && in.More(); ++op)
    {
        const uint8_t code = in.Byte();
        const std::string user = "p" + std::to_string(in.Byte() % 4);
        std::map<std::string, std::string> fields;
        switch (code % 8)
        {
        case 0:
            fields[tableC ? TC::KeyChosenSeat : AL::KeySeatNumber] = FuzzText(in);
            rooms.Request(user, "Bank", tableC ? TC::CmdTakeSeat : AL::CmdTakeSeat, fields, now);
            break;
        case 1:
            if (tableC)
            {
                rooms.Request(user, "Bank", TC::CmdSeatRequest, fields, now);
                break;
            }
            rooms.Request(user, "Bank", AL::CmdLeaveSeatRequest, fields, now); break;
        case 2:
        case 3:
        {
            // Table C takes its bet in both forms: the betting panel's (case 2) and the seat form.
            const bool seatForm = tableC && code % 8 == 3;
            fields[seatForm ? F::kKeyAmountSeatForm : RL::kParamBetAmount] = FuzzText(in);
            rooms.Request(user, "Bank", seatForm ? F::kSeatFormBetCommand : RL::kRoomActPlaceBet, fields, now);
            break;
        }
        case 4:
            fields[AL::KeyAutoOption] = FuzzText(in);
            rooms.Request(user, "Bank", AL::CmdAutoOption, fields, now);
            break;
        case 5: rooms.Request(user, "Bank", tableC ? TC::CmdShowCards : AL::CmdRevealCards, fields, now); break;
        case 6: rooms.Gone(user); break;
        default:
            now += int64_t(in.Byte()) * 20;
            rooms.Tick(now);
            break;
        }
        const BankerTable& table = *rooms.Table("Bank");
        seatOf.clear();
        for (size_t seat = 0; seat < table.Seats().size(); ++seat)
        {
            const BankerSeat& s = table.Seats()[seat];
            Check(s.stack >= 0 && s.bet >= 0 && s.bet <= BankerRules::MaxBet(table.Rules()));
            if (s.occupied)
            {
                seatOf[s.name] = int(seat);
                everSeated[s.name] = true;
            }
        }
        Check(table.BetsInPlay() <= table.Seats()[BankerRules::kBankerSeat].stack);
        // A newcomer's balance (the ledger's first) joins the room's chips when he first sits.
        int64_t newcomers = 0;
        for (const auto& [name, seated] : everSeated)
            newcomers += name.rfind("p", 0) == 0 ? Ledger::kDefaultBalance : 0;
        Check(rooms.ChipsInPlay("Bank") == chips + newcomers);
    }
}
} // namespace gameserver::fuzzing
