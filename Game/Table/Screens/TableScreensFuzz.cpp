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
#include "Game/Literals/GameLiterals.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Game/Table/Screens/Testing/TableScreenTestSupport.h"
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

void Put(TypedObject& target, const std::string& key, char kind, const std::string& value)
{
    switch (kind)
    {
    case 'i': target.PutInt(key, std::atoi(value.c_str())); break;
    case 'd': target.PutDouble(key, std::strtod(value.c_str(), nullptr)); break;
    case 'b': target.PutBool(key, value == "1" || value == "true"); break;
    case 'a':
    {
        std::vector<int32_t> values;
        for (size_t at = 0; at <= value.size() && values.size() < 64;)
        {
            const size_t comma = value.find(',', at);
            values.push_back(std::atoi(value.substr(at, comma - at).c_str()));
            if (comma == std::string::npos)
                break;
            at = comma + 1;
        }
        target.PutIntArray(key, values);
        break;
    }
    default: target.PutText(key, value); break;
    }
}

// The object at the path's parent, made as needed; key is the last part.
TypedObject& Parent(TypedObject& root, std::map<std::string, TypedObjectRef>& made, const std::string& path, std::string& key)
{
    const size_t dot = path.find('.');
    if (dot == std::string::npos || path.compare(0, dot, lit::kKeyData) != 0)
    {
        key = path;
        return root;
    }
    TypedObjectRef& data = made[lit::kKeyData];
    if (!data)
    {
        data = TypedObject::NewInstance();
        root.PutObject(lit::kKeyData, data);
    }
    const std::string rest = path.substr(dot + 1);
    const size_t hash = rest.find('#');
    const size_t second = rest.find('.', hash == std::string::npos ? 0 : hash);
    if (hash == std::string::npos || second == std::string::npos)
    {
        key = rest;
        return *data;
    }
    const std::string listKey = rest.substr(0, hash);
    const std::string element = rest.substr(0, second);
    key = rest.substr(second + 1);
    TypedObjectRef& list = made["list:" + listKey];
    TypedObjectRef& object = made[element];
    if (!object)
    {
        object = TypedObject::NewInstance();
        if (!list)
        {
            list = TypedObject::NewInstance(); // a marker: the array is held by data
            data->PutArray(listKey, TypedArray::NewInstance());
        }
        if (TypedArrayRef array = data->GetArray(listKey))
            array->AddObject(object);
    }
    return *object;
}

TypedObjectRef ReplyFromLines(const std::string& text)
{
    TypedObjectRef root = TypedObject::NewInstance();
    std::map<std::string, TypedObjectRef> made;
    size_t lines = 0;
    for (size_t at = 0; at < text.size() && lines < 200; ++lines)
    {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        const size_t eq = line.find('=');
        if (eq == std::string::npos || eq + 2 >= line.size() + 1 || line.size() < eq + 3 || line[eq + 2] != ':')
            continue;
        std::string key;
        TypedObject& parent = Parent(*root, made, line.substr(0, eq), key);
        Put(parent, key, line[eq + 1], line.substr(eq + 3));
    }
    return root;
}
} // namespace tablescreensfuzz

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
            reply = tf::ReplyFromLines(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
        screen.view->OnExtensionReply(tf::kCommands[pick], reply);
    }
    catch (...)
    {
        // The runtime's errors on bad replies are expected.
    }
    screen.scope.Frame(0.02);
    return 0;
}
