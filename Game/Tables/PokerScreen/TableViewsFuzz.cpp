// Fuzz target: the second table variant's command dispatch on a table built in code (connection
// manager over a recording client, context, model, view and link, the screen with six seat views
// for nine seat records, a dealer button and a card dealer), and the card code decoder.
// The first byte picks the command (0-23, the protocol's order; 24 and above: DecodeCard over the
// input's 4-byte codes); the rest is the reply as entries: a key byte (an index into the
// protocol's keys), a kind byte and the value: 0 int32 (4 bytes), 1 double (8), 2 text (a length
// byte and the bytes), 3 bool (1), 4 int32 list (a count byte and 4 bytes each), 5 opens the
// reply-data object (later entries go there), 6 a list of objects under the key (later entries
// go into a new element of it); anything else ends the reply. The runtime's failures on
// bad replies are expected; a crash is a finding. The target registers the native classes the
// table's objects need itself, as the player does at start-up, before the script host starts.
#include "Game/Literals/TablePokerScreenLiterals.h"
#include "Game/Tables/PokerScreen/PokerCardDealer.h"
#include "Game/Tables/PokerScreen/Testing/TableViewsTestSupport.h"
#include "Game/Testing/CanvasSceneClasses.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Runtime/Core/Logging.h"
#include "ServerClient/Data/TypedObject.h"
#include "ServerClient/Data/TypedArray.h"

#include <cstring>
#include <vector>

namespace tableviewsfuzz
{
namespace lit = GameLiterals::TableViews;

bool Silence(const LogEntry&, void*) { return true; }

const char* const kCommands[] = {
    lit::kCmdTableState,  lit::kCmdSeatRequest,    lit::kCmdSitDown,      lit::kCmdStandUp,     lit::kCmdStackChanged, lit::kCmdBuyChips,
    lit::kCmdRequestRefused, lit::kCmdNewHand,     lit::kCmdTableNumber,  lit::kCmdDeal,        lit::kCmdPlayerAction, lit::kCmdTurn,
    lit::kCmdPots,        lit::kCmdCardsShown,     lit::kCmdYourOptions,  lit::kCmdShowdown,    lit::kCmdJackpotChoice, lit::kCmdLabelledAmount,
    lit::kCmdAnnouncement, lit::kCmdCounterAmount, lit::kCmdChat,         lit::kCmdTableNotice, lit::kCmdDealerMoved,  lit::kCmdSticker,
};
constexpr size_t kCommandCount = sizeof(kCommands) / sizeof(kCommands[0]);

// The keys a reply may carry: the common ones, the requests' and a few the handlers read.
const char* const kKeys[] = {
    lit::kKeyResultCode, lit::kKeyMessage, lit::kKeyReplyData, lit::kKeySeat, lit::kKeyAmount, lit::kKeyChips,
    lit::kKeyAction, lit::kKeyActionAmount, lit::kKeySticker, lit::kKeyChatText, lit::kKeyJackpotFlag, lit::kKeyCards,
    lit::kKeyPlayers, lit::kKeyPlayerName, lit::kKeyUserName, lit::kKeyPots, lit::kKeyWinners, lit::kKeyHands, lit::kKeyHandRank,
    lit::kKeyNoAward, lit::kKeyWon, lit::kKeyPotIndex, lit::kKeyPotTaken, lit::kKeyOption, lit::kKeySeatCount, lit::kKeyDealerSeat,
    lit::kKeyTurnTime, lit::kKeyJackpots, lit::kKeyBalance, lit::kKeyOffer, lit::kKeyTableNumber, lit::kKeyNotice, lit::kKeyLimits,
    lit::kKeyTableName, lit::kKeyAnnouncementKind,
};
constexpr size_t kKeyCount = sizeof(kKeys) / sizeof(kKeys[0]);

struct Reader
{
    const uint8_t* at;
    const uint8_t* end;
    bool Take(void* out, size_t n)
    {
        if (size_t(end - at) < n)
            return false;
        if (n == 0)
            return true; // an empty text or list has no storage to copy into
        std::memcpy(out, at, n);
        at += n;
        return true;
    }
};

TypedObjectRef ReadReply(Reader& in)
{
    TypedObjectRef root = TypedObject::NewInstance();
    TypedObject* target = root.get();
    for (int entries = 0; entries < 256; ++entries)
    {
        uint8_t keyByte = 0, kind = 0;
        if (!in.Take(&keyByte, 1) || !in.Take(&kind, 1))
            break;
        const std::string key = kKeys[keyByte % kKeyCount];
        if (kind == 0)
        {
            int32_t value;
            if (!in.Take(&value, 4))
                break;
            target->PutInt(key, value);
        }
        else if (kind == 1)
        {
            double value;
            if (!in.Take(&value, 8))
                break;
            target->PutDouble(key, value);
        }
        else if (kind == 2)
        {
            uint8_t length = 0;
            std::string text;
            if (!in.Take(&length, 1))
                break;
            text.resize(length);
            if (!in.Take(text.data(), length))
                break;
            target->PutText(key, text);
        }
        else if (kind == 3)
        {
            uint8_t value;
            if (!in.Take(&value, 1))
                break;
            target->PutBool(key, value != 0);
        }
        else if (kind == 4)
        {
            uint8_t count = 0;
            if (!in.Take(&count, 1))
                break;
            std::vector<int32_t> values(count);
            if (!in.Take(values.data(), size_t(count) * 4))
                break;
            target->PutIntArray(key, values);
        }
        else if (kind == 5)
        {
            TypedObjectRef data = TypedObject::NewInstance();
            root->PutObject(lit::kKeyReplyData, data);
            target = data.get();
        }
        else if (kind == 6)
        {
            TypedObjectRef element = TypedObject::NewInstance();
            TypedArrayRef list = target->ContainsKey(key) ? target->GetArray(key) : nullptr;
            if (!list)
            {
                list = TypedArray::NewInstance();
                target->PutArray(key, list);
            }
            list->AddObject(element);
            target = element.get();
        }
        else
            break;
    }
    return root;
}

tableviewstest::Table2Screen& Table()
{
    // Made once and kept: the table stands for the whole run.
    static tableviewstest::Table2Screen* table = [] {
        AddLogListener(&Silence, nullptr);
        gametest::RegisterCanvasSceneClasses();
        auto* made = new tableviewstest::Table2Screen(6, true);
        made->Seats(9, { "erin", "dana" });
        made->screen->dealerButton = made->scope.MakeObject("DealerButton")->get_transform();
        auto* dealer = made->scope.AddScript<Game::TableViews::PokerCardDealer>(Game::TableViews::PokerCardDealerClass());
        dealer->dealerPoint = made->scope.MakeObject("DealerPoint")->get_transform();
        dealer->cardPrefab = made->scope.MakeObject("FlyingCard");
        dealer->poolName = ScriptStringNew("table2FuzzCards");
        GameKits::PoolRegistry::Create(made->scope.MakeObject("Pool").Get(), "table2FuzzCards");
        return made;
    }();
    return *table;
}
} // namespace tableviewsfuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace tf = tableviewsfuzz;
    tableviewstest::Table2Screen& table = tf::Table();
    if (size == 0)
        return 0;
    const size_t pick = data[0];
    if (pick >= tf::kCommandCount)
    {
        for (size_t at = 1; at + 4 <= size; at += 4)
        {
            int32_t code;
            std::memcpy(&code, data + at, 4);
            (void)Game::TableViews::TableNetController::DecodeCard(code);
        }
        return 0;
    }
    try
    {
        tf::Reader in{ data + 1, data + size };
        TypedObjectRef reply = tf::ReadReply(in);
        table.controller->OnCommand(std::string(tf::kCommands[pick]), reply);
    }
    catch (...)
    {
        // The runtime's errors on bad replies are expected.
    }
    table.scope.Frame(0.02);
    return 0;
}
