// The game's readers of server replies and commands: each hostile shape of JSON refused on a
// 1 MB stack, with a warning that names the reader and the offset, where the same reply
// without the shape is read.
#include "Content/Scripts/ContentScripts.h"
#include "Game/Helpers/GameUtility.h"
#include "Game/Home/HomeReplies.h"
#include "Game/Home/Notices.h"
#include "Game/Network/GameErrors.h"
#include "Game/Network/PayloadReader.h"
#include "Game/Services/SessionAnswers.h"
#include "Game/Rooms/Room5/FifthRoomCommands.h"
#include "Game/Testing/GameTestSupport.h"
#include "Runtime/Testing/HostileInput.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Game;
using namespace gametest;

TEST(OutsideReplies, EveryReaderRefusesTheHostileShapes)
{
    GameScope scope;
    ScriptClass* table = GameClass("TableInfoPayload");
    struct Reader
    {
        const char* name; // as the warning names it
        const char* good;
        std::function<bool(const std::string&)> read;
    };
    const Reader readers[] = {
        {"Notices reply", R"({"notices":{"unreadState":1,"items":[]}})", [](const std::string& t) { return ParseNoticesAnswer(t).has_value(); }},
        {"Reply command", R"({"_cmd":"logOK"})", [](const std::string& t) { return !ReplyCommandOf(t).empty(); }},
        {"Amount levels reply", R"({"amount":"1,200"})", [](const std::string& t) { return ParseAmountLevelsReply(t).has_value(); }},
        // Raises its failure instead of answering; logged here as the engine logs a handler's.
        {"Viewer command", R"({"_cmd":"deal"})", [](const std::string& t) {
             try
             {
                 return !GameUtility::ReadJsonCommand(t).empty();
             }
             catch (const ScriptExceptionError&)
             {
                 LogCurrentFailure();
                 return false;
             }
         }},
        {"Payload", R"({"t":4})", [table](const std::string& t) { return bool(PayloadReader::FromJson(t, table)); }},
        {"Session answer", R"({"version":"1.0"})", [](const std::string& t) { return ParseVersionAnswer(t).has_value(); }},
        {"Table server command", R"({"_cmd":"turn","p":3})", [](const std::string& t) { return ParseTableServerCommand(t).has_value(); }},
    };
    for (const Reader& reader : readers)
    {
        SCOPED_TRACE(reader.name);
        ASSERT_TRUE(reader.read(reader.good));
        for (const HostileJsonShape& shape : HostileJsonShapes(reader.good))
        {
            SCOPED_TRACE(shape.name);
            LogCapture log;
            bool read = true;
            RunOnSmallStack([&] { read = reader.read(shape.text); });
            EXPECT_FALSE(read);
            EXPECT_TRUE(log.Contains(std::string(reader.name) + ": ")) << (log.Entries().empty() ? "no warning" : log.Entries()[0].message);
            EXPECT_TRUE(log.Contains(" at offset " + std::to_string(shape.offset)));
        }
    }
}
