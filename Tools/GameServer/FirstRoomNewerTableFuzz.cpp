// Random requests of the first room's dealer table over the newer protocol from three users (sits
// with any seat and buy-in text, bets with any amount and seat, the actions with any seat, chat,
// entering and leaving, in one room or another) and random steps of the dealer's clock, each
// answered without a crash. After every step: every chip of the room is where it was (the users',
// the bots' and the house's balances and what the table holds of each), the snapshot shows six
// seats with the house at its seat and each user at one seat at most, no negative chips or stakes,
// a turn at nobody, the house or a seat with cards; every settled round adds up.
#include "Game/Literals/RoomsLiterals.h"
#include "Game/Rooms/Room1/RoomController1Literals.h"
#include "Game/Rooms/Room3/RoomController3Literals.h"
#include "ServerClient/Data/TypedArray.h"
#include "ServerClient/Data/TypedObject.h"
#include "Tools/GameServer/FirstRoomNewerTable.h"
#include "Tools/GameServer/Ledger.h"
#include "Tools/GameServer/Testing/FuzzBytes.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace firstroomnewertablefuzz
{
namespace R1 = Game::Room1Literals;
namespace K = Game::Room1Literals::Keys;
namespace B = Game::BetViewLiterals;
using gameserver::FirstRoomNewerTable;

using Reader = gameserver::fuzzing::Bytes;
using gameserver::fuzzing::Check;

std::string Text(Reader& in) { return gameserver::fuzzing::ValueText(in, 9, false); }

void CheckTable(const TypedObject& state)
{
    const TypedArrayRef names = state.GetArray(K::kNames);
    const TypedArrayRef stakes = state.GetArray(K::kChips);
    const TypedArrayRef chips = state.GetArray(K::kBet);
    Check(names && stakes && chips && names->Size() == FirstRoomNewerTable::kSeats && stakes->Size() == FirstRoomNewerTable::kSeats &&
          chips->Size() == FirstRoomNewerTable::kSeats);
    std::set<std::string> seated;
    for (int32_t i = 0; i < FirstRoomNewerTable::kSeats; ++i)
    {
        const std::string name = names->GetText(i).value_or(std::string());
        if (i + 1 == FirstRoomNewerTable::kDealerSeat)
            Check(name == GameLiterals::FirstRoomNewer::kDealerName);
        else if (!name.empty())
            Check(seated.insert(name).second);
        Check(stakes->GetInt(i) >= 0 && chips->GetInt(i) >= 0);
    }
    const int32_t turn = state.GetInt(K::kTurnSeat);
    // No seat has the turn while no hand is played.
    Check(turn == gameserver::FirstRoomNewerScript::kNoTurn || (turn >= 0 && turn <= FirstRoomNewerTable::kSeats));
    if (turn > 0 && turn != FirstRoomNewerTable::kDealerSeat)
        Check(!names->GetText(turn - 1).value_or(std::string()).empty() && state.GetArray(std::to_string(turn))->Size() >= 2);
}

void CheckRound(const FirstRoomNewerTable::RoundRecord& record)
{
    int64_t took = 0;
    for (const auto& seat : record.seats)
    {
        Check(seat.staked > 0 && seat.paid >= 0 && seat.balanceAfter == seat.balanceBefore - seat.staked + seat.paid);
        took += seat.staked - seat.paid;
    }
    Check(record.houseAfter - record.houseBefore == took);
}
} // namespace firstroomnewertablefuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace ff = firstroomnewertablefuzz;
    namespace RK = ff::R1::RequestKinds;
    using gameserver::FirstRoomNewerTable;
    const std::string room = GameLiterals::FirstRoomNewer::kRoomName;
    const std::vector<std::string> users = { "ann", "bob", "cleo" };
    const std::vector<std::string> accounts = { "ann", "bob", "cleo", FirstRoomNewerTable::HouseAccount(room), FirstRoomNewerTable::BotAccount(room, 1),
                                                FirstRoomNewerTable::BotAccount(room, 2) };
    const std::string commands[9] = { RK::kNames[RK::kSitDown], ff::B::kNewerBetCommand, RK::kNames[RK::kActionA], RK::kNames[RK::kActionB],
                                      RK::kNames[RK::kActionC], RK::kNames[RK::kActionD], RK::kNames[RK::kActionE], RK::kNames[RK::kDoubleDown],
                                      RK::kNames[RK::kChat] };
    gameserver::Ledger ledger;
    FirstRoomNewerTable table(3);
    int64_t now = 0;
    table.Joined(ledger, users[0], room);
    const auto chips = [&] {
        int64_t sum = 0;
        for (const std::string& account : accounts)
            sum += ledger.Balance(account) + table.Held(account);
        return sum;
    };
    const int64_t start = chips();
    size_t checked = 0;
    ff::Reader in{ data, size };
    while (in.More())
    {
        const std::string& user = users[in.Byte() % 3];
        const uint8_t step = in.Byte();
        const std::string where = step & 0x80 ? std::string("Table 1") : room;
        std::vector<gameserver::FirstRoomMessage> answer;
        switch (step % 12)
        {
        case 9: answer = table.Left(ledger, user, where, now); break;
        case 10: answer = table.Joined(ledger, user, where); break;
        case 11:
            now += int64_t(in.Byte()) * 100;
            for (auto& [name, messages] : table.Tick(ledger, now))
                for (const gameserver::FirstRoomMessage& message : messages)
                    answer.push_back(message);
            break;
        default:
        {
            std::vector<gameserver::RequestValue> values;
            for (uint8_t n = in.Byte() % 4; n > 0; --n)
            {
                const char* keys[5] = { ff::K::kSeat, ff::K::kBuyIn, ff::B::kNewerBetAmountKey, ff::K::kChatText, "other" };
                values.push_back({ keys[in.Byte() % 5], int32_t(in.Byte() % 9), ff::Text(in) });
            }
            answer = table.Answer(ledger, user, where, commands[step % 12], values, now);
        }
        }
        for (const gameserver::FirstRoomMessage& message : answer)
            ff::Check(message.params != nullptr && !message.command.empty());
        ff::Check(chips() == start);
        ff::CheckTable(*table.Joined(ledger, user, room).at(0).params);
        const auto rounds = table.Rounds(room);
        for (; checked < rounds.size(); ++checked)
            ff::CheckRound(rounds[checked]);
    }
    return 0;
}
