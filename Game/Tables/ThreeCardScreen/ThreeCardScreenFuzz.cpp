// Fuzz target: the three-card table screen built in code (connection manager over a recording
// client, context, model, view with three seats, controller, chip flyer and network view). The
// first byte picks what runs: below the reply commands' count, that command's reply through the
// network view's dispatch (the rest a binary data object when it starts with 0x80, else reply
// lines as FuzzReplyLines.h reads them); otherwise a notification to the controller: the second
// byte picks the event, the third the sender (none, an empty-seat button, a seat view) and the
// rest the arguments (a tag byte each: 0 null, 1 a double from the next 8 bytes, 2 a text to
// the next zero byte, 3 an empty argument array, 4 no array). The runtime's failures on bad
// input are expected; a crash is a finding. The target registers the native classes itself.
#include "Game/Testing/CanvasSceneClasses.h"
#include "Game/Literals/ThreeCardTableLiterals.h"
#include "Game/Testing/FuzzKeptScreen.h"
#include "Game/Tables/ThreeCardScreen/Testing/AltTableScreenTestSupport.h"
#include "Game/Tables/FirstScreen/Testing/FuzzReplyLines.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Core/Logging.h"
#include "ServerClient/Data/WireBuffer.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace threecardscreenfuzz
{
namespace lit = GameLiterals::ThreeCardTable;

bool Silence(const LogEntry&, void*) { return true; }

const char* const kCommands[] = {
    lit::kCmdTableState, lit::kCmdGetBalance, lit::kCmdSitDown,    lit::kCmdStandUp,      lit::kCmdPlayerAction, lit::kCmdAutoRebuy,
    lit::kCmdChat,       lit::kCmdTopUp,      lit::kCmdSticker,    lit::kCmdRebuy,        lit::kCmdSeatChips,    lit::kCmdRebuyOffer,
    lit::kCmdHandStart,  lit::kCmdMyCards,    lit::kCmdThirdCard,  lit::kCmdTurnStart,    lit::kCmdActionOptions, lit::kCmdCollectBets,
    lit::kCmdRevealCards, lit::kCmdWinners,   lit::kCmdTicker,
};
constexpr size_t kCommandCount = sizeof(kCommands) / sizeof(kCommands[0]);

const char* const kEvents[] = {
    lit::kEvtViewReady, lit::kEvtSeatChosen,       lit::kEvtStandUp,       lit::kEvtLeaveTable,     lit::kEvtCheckCall, lit::kEvtShowRaisePanel,
    lit::kEvtRaise,     lit::kEvtFold,             lit::kEvtAutoRebuyChanged, lit::kEvtSoundToggled, lit::kEvtShowFadePanel,
    lit::kEvtSendChat,  lit::kEvtTopUp,            lit::kEvtOpenHelp,      lit::kEvtSendSticker,    lit::kEvtShowStickers,
};
constexpr size_t kEventCount = sizeof(kEvents) / sizeof(kEvents[0]);

altscreentest::AltScreen& Screen()
{
    // Made once and kept: the screen stands for the whole run.
    static altscreentest::AltScreen* screen = [] {
        AddLogListener(&Silence, nullptr);
        gametest::RegisterCanvasSceneClasses();
        // The screen's deals and chips play sounds: without the audio classes the sound
        // controller's listener cannot be added, and every sound looks for one among all the
        // objects of the run.
        AddClassRegistrationFunction(&RegisterAudioClasses);
        auto* made = new altscreentest::AltScreen(3);
        made->Sit(2, "erin");
        return made;
    }();
    return *screen;
}

// The argument array the bytes describe, or null (tag 4, or no bytes).
ScriptRef<ScriptArray> Arguments(const uint8_t* data, size_t size)
{
    if (size == 0 || data[0] == 4)
        return nullptr;
    std::vector<ScriptRef<ScriptObject>> values;
    for (size_t at = 0; at < size && values.size() < 8;)
    {
        const uint8_t tag = data[at++];
        if (tag == 3)
            break;
        if (tag == 1 && at + 8 <= size)
        {
            double value;
            std::memcpy(&value, data + at, 8);
            at += 8;
            values.push_back(ScriptValueBox(ScriptGetCorlibClasses().doubleClass, &value));
        }
        else if (tag == 2)
        {
            const size_t end = std::find(data + at, data + size, uint8_t(0)) - data;
            values.push_back(ScriptRef<ScriptObject>(ScriptStringNew(std::string(reinterpret_cast<const char*>(data + at), end - at).c_str()).Get()));
            at = end + 1;
        }
        else
            values.push_back(nullptr);
    }
    ScriptRef<ScriptArray> args = ScriptArrayNew(ScriptGetCorlibClasses().object, values.size());
    for (size_t i = 0; i < values.size(); ++i)
        args->At<ScriptObject*>(uint32_t(i)) = values[i].Detach();
    return args;
}
} // namespace threecardscreenfuzz

// The screen is kept for the run: no per-input leak search (Game/Testing/FuzzKeptScreen.h).
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    gametest::NoPerInputLeakSearch(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace tf = threecardscreenfuzz;
    altscreentest::AltScreen& screen = tf::Screen();
    if (size == 0)
        return 0;
    try
    {
        const size_t pick = data[0];
        if (pick < tf::kCommandCount)
        {
            TypedObjectRef reply;
            if (size > 1 && data[1] == 0x80)
            {
                WireBuffer buffer(std::vector<uint8_t>(data + 1, data + size));
                reply = TypedObject::FromBinary(buffer);
            }
            else
                reply = fuzzreplylines::ReplyFromLines(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
            screen.net->OnExtensionReply(tf::kCommands[pick], reply);
        }
        else if (size >= 3)
        {
            ScriptObject* senders[] = { nullptr, screen.view->emptySeatButtons[size_t(data[2] % 3)].Get(), screen.Seat(1) };
            ScriptRef<ScriptArray> args = tf::Arguments(data + 3, size - 3);
            screen.Notify(tf::kEvents[data[1] % tf::kEventCount], args.Get(), senders[data[2] % 3]);
        }
    }
    catch (...)
    {
        // The runtime's errors on bad input are expected.
    }
    // A leave or a sit-down choice stays for the rest of the run otherwise.
    screen.controller->leaving = false;
    screen.controller->sitPending = false;
    // A tenth of a second an input: what an input started (a deal, a chip flight, a leave's
    // 15 s timeout, which each leave starts anew) ends within 150 inputs instead of 750, so far
    // fewer of them run in every frame, and the timeout's end is reached more often.
    screen.scope.Frame(0.1);
    return 0;
}
