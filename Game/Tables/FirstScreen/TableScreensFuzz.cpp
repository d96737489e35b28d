// Fuzz target: the first table screen's reply dispatch on a screen built in code (connection
// manager over a recording client, context, model, controller and network view), and the card
// code reader. The first byte picks the command (26 and above: ParseCard over the input's
// 4-byte codes). The rest is the reply: a binary data object when it starts with 0x80, else
// lines "path=kind:value" (kinds i int, d double, t text, b bool, a int list "1,2"; a path is a
// key, "data.key", or "data.list#n.key" for element n of a list of objects). The runtime's
// failures on bad replies are expected; a crash is a finding. The target registers the native
// classes the screen's objects need itself, as the player does at start-up, before the screen's
// script host starts.
#include "Game/Testing/CanvasSceneClasses.h"
#include "Game/Testing/FuzzKeptScreen.h"
#include "Game/Literals/TableScreenLiterals.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Game/Tables/FirstScreen/Testing/FuzzReplyLines.h"
#include "Game/Tables/FirstScreen/Testing/TableScreenTestSupport.h"
#include "Runtime/Core/Logging.h"
#include "ServerClient/Data/TypedArray.h"
#include "ServerClient/Data/TypedObject.h"
#include "ServerClient/Data/WireBuffer.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tablescreensfuzz
{
namespace lit = GameLiterals::TableScreen;

bool Silence(const LogEntry&, void*) { return true; }

const char* const kCommands[] = {
    lit::kCmdTableState,  lit::kCmdGetBalance,  lit::kCmdSitDown,       lit::kCmdStandUp,      lit::kCmdPlayerChips, lit::kCmdRebuyOffer,
    lit::kCmdRebuy,       lit::kCmdClearTable,  lit::kCmdHandStart,     lit::kCmdPlayerAction, lit::kCmdTurnStart,   lit::kCmdCollectPots,
    lit::kCmdBoardCards,  lit::kCmdSeatCards,   lit::kCmdActionOptions, lit::kCmdHandResult,   lit::kCmdBestHand,    lit::kCmdAutoRebuy,
    lit::kCmdAutoRebuyState, lit::kCmdNoticeA,  lit::kCmdNoticeB,       lit::kCmdChat,         lit::kCmdTickerText,  lit::kCmdDealerSeat,
    lit::kCmdSticker,     lit::kCmdSitBack,
};
constexpr size_t kCommandCount = sizeof(kCommands) / sizeof(kCommands[0]);

tablescreentest::TableScreen& Screen()
{
    // Made once and kept: the screen stands for the whole run.
    static tablescreentest::TableScreen* screen = [] {
        AddLogListener(&Silence, nullptr);
        gametest::RegisterCanvasSceneClasses();
        auto* made = new tablescreentest::TableScreen();
        made->Seats(9, { "erin", "dana" });
        return made;
    }();
    return *screen;
}

} // namespace tablescreensfuzz

// The screen is kept for the run: no per-input leak search (Game/Testing/FuzzKeptScreen.h).
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    gametest::NoPerInputLeakSearch(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace tf = tablescreensfuzz;
    tablescreentest::TableScreen& screen = tf::Screen();
    if (size == 0)
        return 0;
    const size_t pick = data[0];
    if (pick >= tf::kCommandCount)
    {
        for (size_t at = 1; at + 4 <= size; at += 4)
        {
            int32_t code;
            std::memcpy(&code, data + at, 4);
            (void)Game::TableNetView::ParseCard(code);
        }
        return 0;
    }
    try
    {
        TypedObjectRef reply;
        if (size > 1 && data[1] == 0x80)
        {
            WireBuffer buffer(std::vector<uint8_t>(data + 1, data + size));
            reply = TypedObject::FromBinary(buffer);
        }
        else
            reply = fuzzreplylines::ReplyFromLines(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
        screen.view->OnExtensionReply(tf::kCommands[pick], reply);
    }
    catch (...)
    {
        // The runtime's errors on bad replies are expected.
    }
    screen.scope.Frame(0.02);
    return 0;
}
