// The table's two message records: the request writes exactly its three keys, text first, and
// the reply reads its fields, the first numbered key present, the low 32 bits of its integers,
// and refuses no data object.
#include "Game/Tables/Effects/TableMessageRecords.h"

#include "Game/Literals/SharedLiterals.h"
#include "Game/Testing/GameTestSupport.h"
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "ServerClient/Data/TypedArray.h"

#include <gtest/gtest.h>

namespace tablemessagerecordstests
{
namespace lit = GameLiterals::TableMessages;

TEST(TableMessageRecords, TheKind2RequestWritesItsThreeKeysTextFirst)
{
    const Game::Kind2Request request("raise please", 4, 250);
    // The cast checks the type as well as the text: std::any_cast throws when the command is held
    // as anything but a std::string.
    EXPECT_EQ(std::any_cast<std::string>(request.GetCommand()), lit::kCmdKind2Request);
    EXPECT_EQ(request.GetKind(), 2);
    TypedObjectRef data = TypedObject::NewInstance();
    request.WriteTo(data.get());
    // This has to be an ASSERT, because the indexed reads below would run past the end if fewer
    // than three entries were written.
    ASSERT_EQ(data->Entries().size(), 3u);
    EXPECT_EQ(data->Entries()[0].first, lit::kKeyMessageText);
    EXPECT_EQ(data->Entries()[1].first, lit::kKeySeatNumber);
    EXPECT_EQ(data->Entries()[2].first, lit::kKeyMessageValue);
    EXPECT_EQ(data->GetText(lit::kKeyMessageText).value_or(""), "raise please");
    EXPECT_EQ(data->GetInt(lit::kKeySeatNumber), 4);
    EXPECT_EQ(data->GetInt(lit::kKeyMessageValue), 250);
    EXPECT_EQ(bindingstest::Catch([&] { request.WriteTo(nullptr); }).className, "System.NullReferenceException");
}

TEST(TableMessageRecords, TheReplyTakesTheFirstNumberedKeyPresent)
{
    gametest::GameScope scope; // the log line's script text
    struct Case
    {
        const char* name;
        std::vector<std::pair<std::string, int64_t>> numbered; // put in this order
        int32_t before;
        int32_t after;
    };
    // The first case puts 5 in before 3, so a result of 30 shows that the key's number decides and
    // not the order of insertion. The fourth starts from 12 with keys just outside 1 to 9, so 12
    // must survive.
    const std::vector<Case> cases = {
        { "keys 3 and 5: the value under 3", { { "5", 50 }, { "3", 30 } }, 0, 30 },
        { "only 9", { { "9", 90 } }, 0, 90 },
        { "no numbered key leaves a new record's 0", {}, 0, 0 },
        { "no numbered key leaves the value it had", { { "10", 100 }, { "0", 7 } }, 12, 12 },
        { "the low 32 bits", { { "1", (int64_t(5) << 32) + 7 } }, 0, 7 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TypedObjectRef data = TypedObject::NewInstance();
        data->PutText(lit::kKeyPlayerName, std::string("ann"));
        // This is -4294967299, which does not fit an int32; its low half is 0xFFFFFFFD, read back
        // as -3.
        data->PutLong(lit::kKeyReplyValue, -(int64_t(1) << 32) - 3);
        TypedArrayRef list = TypedArray::NewInstance();
        data->PutArray(lit::kKeyReplyList, list);
        for (const auto& [key, value] : c.numbered)
            data->PutLong(key, value);
        // The 6 goes to the base record and must still come back from GetValue after ReadFrom has
        // put -3 in the reply's own value field.
        Game::PlayerNumberReply reply(6);
        reply.numberedValue = c.before;
        // Declared ahead of ReadFrom, whose log line it has to catch, and local to the loop body,
        // so each case has its own capture.
        LogCapture log;
        reply.ReadFrom(data.get());
        EXPECT_EQ(reply.numberedValue, c.after);
        EXPECT_EQ(reply.GetValue(), 6);
        EXPECT_EQ(reply.playerName.value_or(""), "ann");
        EXPECT_EQ(reply.value, -3);
        EXPECT_EQ(reply.items, list);
        EXPECT_TRUE(log.Contains("ann")) << "the object's printable form is logged";
    }
    Game::PlayerNumberReply reply(1);
    EXPECT_EQ(bindingstest::Catch([&] { reply.ReadFrom(nullptr); }).className, "System.NullReferenceException");
}
} // namespace tablemessagerecordstests
