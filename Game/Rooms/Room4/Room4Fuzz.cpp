// Fuzz target: the fourth room's older-client reply handler on random input. The first byte picks
// the room's command (one of its 21, or none: the text's own command stands), the table mode (1, 2
// or 3) and the format (JSON or another); the rest is the reply's JSON text, which is also read
// into every payload class the room reads. The room has a seat list of eight absent views, so
// every command that reaches a seat ends there: the handler logs that failure and returns. Any
// escaping failure, or a crash, is a finding.
#include "Game/Lobby/LobbyController.h"
#include "Game/Network/PayloadReader.h"
#include "Game/Rooms/Room3/RoomController3Literals.h"
#include "Game/Rooms/Room4/RoomController4.h"
#include "Game/Rooms/Room4/RoomController4Literals.h"
#include "Game/Rooms/Room4/RoomController4Payloads.h"
#include "Game/Testing/FuzzGameScripts.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ServerClient/Legacy/LegacyJson.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"

#include <memory>
#include <string>

namespace room4fuzz_detail
{
namespace L = Game::RoomLiterals;
namespace R4 = Game::Room4Literals;

// Kept for the whole run and never released: the script runtime's storage is gone by the time
// static destructors would run.
Game::RoomController4* Room()
{
    static Game::RoomController4* room = [] {
        ScriptRef<Game::RoomController4> made = OrvexEngine::NewScriptObject<Game::RoomController4>();
        made->seats.resize(8);
        return made.Detach();
    }();
    return room;
}

const char* const kCommands[] = {
    L::kRoomCmdPlayerSeated, L::kRoomCmdPlayerLeftSeat, L::kRoomCmdBetsCommitted, L::kRoomCmdNewRound,   L::kRoomCmdDealCards,
    L::kRoomCmdBetCountdown, L::kRoomCmdWaitCountdown,  R4::kRoomCmdRevealSeatCards, L::kRoomCmdTurnsDone, L::kRoomCmdSeatPaid,
    L::kRoomCmdSeatCollected, L::kRoomCmdBalances,      L::kRoomCmdPlayerBet,     L::kRoomCmdLeaveRoom,   L::kRoomCmdRoundNumber,
    L::kRoomCmdPotTotal,     L::kRoomCmdRoundOver,      L::kRoomCmdWinner,        L::kRoomCmdNotice,      L::kRoomCmdRoomClosed,
    L::kRoomCmdInfoText,
};
constexpr int32_t kCommandCount = int32_t(sizeof kCommands / sizeof kCommands[0]);

void Payloads(const std::string& text)
{
    Game::RegisterRoom4PayloadClasses();
    gametest::CheckPayloadRead<Game::Room4SeatJoinPayload>(text);
    gametest::CheckPayloadRead<Game::Room4RoundResetPayload>(text);
    gametest::CheckPayloadRead<Game::Room4CountdownPayload>(text);
    gametest::CheckPayloadRead<Game::Room4HandsPayload>(text);
    gametest::CheckPayloadRead<Game::Room4SeatCardsPayload>(text);
    gametest::CheckPayloadRead<Game::Room4BalanceListPayload>(text);
    gametest::CheckPayloadRead<Game::Room4SeatBetPayload>(text);
}
} // namespace room4fuzz_detail

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace D = room4fuzz_detail;
    static const bool started = gametest::StartGameScriptsForFuzzing();
    (void)started;
    const std::shared_ptr<LegacyJsonObject> reply = gametest::RoomReplyFromInput(data, size, D::kCommands, D::kCommandCount);
    if (!reply)
        return 0;
    const std::string& json = JsonValueToText(*reply);
    D::Payloads(json);
    Game::LobbyController::RoomMode = 1 + (data[0] >> 5) % 3;
    const char* format = (data[0] & 0x80) != 0 && (data[0] & 0x40) != 0 ? LegacyLiterals::kXmlFormat : LegacyLiterals::kJsonFormat;
    D::Room()->OnExtensionResponse(std::any(reply), format);
    return 0;
}
