// Random requests of the first room's newer-protocol table from three users (sits with any seat and
// buy-in text, the actions with any seat, chat, entering and leaving, in one room or another),
// each answered without a crash. After every step the table the room's snapshot shows must hold:
// six seats, the house at the dealer's seat, each user at one seat at most, no negative chips or
// stakes, and the turn at nobody yet, at the dealer or at a seat that holds cards.
#include "Game/Literals/RoomsLiterals.h"
#include "Game/Rooms/Room1/RoomController1Literals.h"
#include "ServerClient/Data/TypedArray.h"
#include "ServerClient/Data/TypedObject.h"
#include "Tools/GameServer/FirstRoomNewerScript.h"
#include "Tools/GameServer/Testing/FuzzBytes.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace firstroomnewerfuzz
{
namespace R1 = Game::Room1Literals;
namespace K = Game::Room1Literals::Keys;
using gameserver::FirstRoomNewerScript;
using gameserver::RequestValue;

using Reader = gameserver::fuzzing::Bytes;
using gameserver::fuzzing::Check;

// A value's text: numbers about a seat's and a few chips', or bytes of the input.
std::string Text(Reader& in) { return gameserver::fuzzing::ValueText(in, 9, false); }

void CheckTable(const TypedObject& state)
{
    const TypedArrayRef names = state.GetArray(K::kNames);
    const TypedArrayRef stakes = state.GetArray(K::kChips);
    const TypedArrayRef chips = state.GetArray(K::kBet);
    Check(names && stakes && chips && names->Size() == FirstRoomNewerScript::kSeats && stakes->Size() == FirstRoomNewerScript::kSeats &&
          chips->Size() == FirstRoomNewerScript::kSeats);
    std::set<std::string> seated;
    for (int32_t i = 0; i < FirstRoomNewerScript::kSeats; ++i)
    {
        const std::string name = names->GetText(i).value_or(std::string());
        if (i + 1 == FirstRoomNewerScript::kDealerSeat)
            Check(name == GameLiterals::FirstRoomNewer::kDealerName);
        else if (!name.empty())
            Check(seated.insert(name).second);
        Check(stakes->GetInt(i) >= 0 && chips->GetInt(i) >= 0);
        Check(!name.empty() || (stakes->GetInt(i) == 0 && chips->GetInt(i) == 0));
    }
    const int32_t turn = state.GetInt(K::kTurnSeat);
    // No seat has the turn while no hand is played.
    Check(turn == FirstRoomNewerScript::kNoTurn || (turn >= 0 && turn <= FirstRoomNewerScript::kSeats));
    if (turn > 0 && turn != FirstRoomNewerScript::kDealerSeat)
        Check(!names->GetText(turn - 1).value_or(std::string()).empty() && state.GetArray(std::to_string(turn))->Size() > 0);
}
} // namespace firstroomnewerfuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace ff = firstroomnewerfuzz;
    namespace RK = ff::R1::RequestKinds;
    const std::string room = GameLiterals::FirstRoomNewer::kRoomName;
    const char* users[3] = { "ann", "bob", "cleo" };
    const int32_t kinds[8] = { RK::kSitDown, RK::kActionA, RK::kActionB, RK::kActionC, RK::kActionD, RK::kActionE, RK::kDoubleDown, RK::kChat };
    gameserver::FirstRoomNewerScript script;
    ff::Reader in{ data, size };
    while (in.More())
    {
        const std::string user = users[in.Byte() % 3];
        const uint8_t step = in.Byte();
        const std::string where = step & 0x80 ? std::string("Table 1") : room;
        std::vector<gameserver::FirstRoomMessage> answer;
        switch (step % 10)
        {
        case 8: answer = script.Left(user, where); break;
        case 9: answer = script.Joined(user, where); break;
        default:
        {
            std::vector<gameserver::RequestValue> values;
            for (uint8_t n = in.Byte() % 4; n > 0; --n)
            {
                const char* keys[4] = { ff::K::kSeat, ff::K::kBuyIn, ff::K::kChatText, "other" };
                values.push_back({ keys[in.Byte() % 4], int32_t(in.Byte() % 9), ff::Text(in) });
            }
            answer = script.Answer(user, where, RK::kNames[kinds[step % 8]], values);
        }
        }
        for (const gameserver::FirstRoomMessage& message : answer)
            ff::Check(message.params != nullptr && !message.command.empty());
        ff::CheckTable(*script.Joined(user, room).at(0).params);
    }
    return 0;
}
