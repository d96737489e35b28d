// Fuzz target: the third room's older-client reply handler and the wallet's reply readers on
// random input. The first byte picks the room's command (one of its 28, or none: the text's own
// command stands) and the format (JSON or another); the rest is the reply's JSON text, which is
// also read into every room payload class, and, as plain text, split into the wallet's records
// and history entries. The room has a seat list of eight absent views, so every command that
// reaches a seat ends there: the handler logs that failure and returns. Any escaping failure,
// or a crash, is a finding.
#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Network/PayloadReader.h"
#include "Game/Rooms/Room3/RoomController3.h"
#include "Game/Rooms/Room3/RoomController3Literals.h"
#include "Game/Rooms/Room3/RoomController3Payloads.h"
#include "Game/Wallet/WalletScreen.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Testing/FuzzGameScripts.h"
#include "Runtime/Bindings/EngineBindings.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "ScriptApi/ScriptApi.h"
#include "ServerClient/Legacy/LegacyJson.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "UI/Core/UICore.h"

#include <memory>
#include <string>

namespace room3fuzz_detail
{
namespace L = Game::RoomLiterals;

// Kept for the whole run and never released: the script runtime's storage is gone by the time
// static destructors would run.
Game::RoomController3* Room()
{
    static Game::RoomController3* room = [] {
        ScriptRef<Game::RoomController3> made = OrvexEngine::NewScriptObject<Game::RoomController3>();
        made->seats.resize(8);
        return made.Detach();
    }();
    return room;
}

const char* const kCommands[] = {
    L::kRoomCmdPlayerSeated,   L::kRoomCmdPlayerLeftSeat, L::kRoomCmdBetsCommitted,  L::kRoomCmdNewRound,       L::kRoomCmdBetCountdown,
    L::kRoomCmdWaitCountdown,  L::kRoomCmdDealCards,      L::kRoomCmdSeatTurn,       L::kRoomCmdTurnsDone,      L::kRoomCmdSeatPaid,
    L::kRoomCmdSeatCollected,  L::kRoomCmdBalances,       L::kRoomCmdPlayerBet,      L::kRoomCmdSeatAnimation1, L::kRoomCmdNextTurn,
    L::kRoomCmdCardDealt,      L::kRoomCmdSeatAnimation2, L::kRoomCmdSeatAnimation4, L::kRoomCmdSeatAnimation3, L::kRoomCmdTurnAfterAction,
    L::kRoomCmdLeaveRoom,      L::kRoomCmdRoundNumber,    L::kRoomCmdPotTotal,       L::kRoomCmdRoundOver,      L::kRoomCmdWinner,
    L::kRoomCmdNotice,         L::kRoomCmdRoomClosed,     L::kRoomCmdInfoText,
};
constexpr int32_t kCommandCount = int32_t(sizeof kCommands / sizeof kCommands[0]);

void Payloads(const std::string& text)
{
    gametest::CheckPayloadRead<Game::Room3SeatJoinPayload>(text);
    gametest::CheckPayloadRead<Game::Room3NamedAmountsPayload>(text);
    gametest::CheckPayloadRead<Game::Room3DealCardsPayload>(text);
    gametest::CheckPayloadRead<Game::Room3BalancesPayload>(text);
    gametest::CheckPayloadRead<Game::Room3PlayerBetPayload>(text);
    gametest::CheckPayloadRead<Game::Room3CardDealtPayload>(text);
    gametest::CheckPayloadRead<Game::Room3TextPayload>(text);
}

void WalletReplies(const std::string& text)
{
    size_t fields = 0;
    for (const Game::HistoryEntry& entry : Game::WalletHistoryEntries(text))
        fields += entry.entryText.size() + entry.amountText.size();
    if (fields > text.size())
        abort(); // the records' fields are pieces of the reply
    (void)Game::WalletRecords(text);
    std::vector<std::string> names;
    const std::vector<Game::WalletOptionRecord> options = Game::WalletOptionRecords(text, names);
    if (names.size() > options.size())
        abort(); // every name is one record's
}
} // namespace room3fuzz_detail

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace D = room3fuzz_detail;
    static const bool started = gametest::StartGameScriptsForFuzzing();
    (void)started;
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    D::WalletReplies(text);
    const std::shared_ptr<LegacyJsonObject> reply = gametest::RoomReplyFromInput(data, size, D::kCommands, D::kCommandCount);
    if (!reply)
        return 0;
    const std::string& json = JsonValueToText(*reply);
    D::Payloads(json);
    const char* format = (data[0] & 0x20) != 0 ? LegacyLiterals::kXmlFormat : LegacyLiterals::kJsonFormat;
    D::Room()->OnExtensionResponse(std::any(reply), format);
    return 0;
}
