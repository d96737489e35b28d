// The helpers' request and reply records: the scene identifier under its key and the base's
// command and kind; the reply's two texts and number, missing ones read as none and 0.
#include "Game/Helpers/HelperRecords.h"

#include "Game/Testing/GameTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

namespace helperrecordstests
{
namespace T = Game::HelperRecordTexts;

TEST(HelperRecords, TheSceneRequestWritesItsIdentifierUnderItsCommand)
{
    Game::SceneIdRequest request(42);
    EXPECT_EQ(std::any_cast<std::string>(request.GetCommand()), T::kSceneIdRequestCommand);
    EXPECT_EQ(request.GetKind(), 1);
    TypedObject data;
    request.Write(data);
    EXPECT_EQ(data.GetInt(T::kSceneIdKey), 42);
}

TEST(HelperRecords, TheReplyReadsTwoTextsAndANumberAndLogsTheReply)
{
    gametest::GameScope scope;
    struct Case
    {
        const char* name;
        bool withTexts, withNumber;
    };
    for (const Case& c : { Case{ "all three", true, true }, Case{ "none", false, false }, Case{ "only the number", false, true } })
    {
        SCOPED_TRACE(c.name);
        TypedObject data;
        if (c.withTexts)
        {
            data.PutText(T::kReplyKeyA, "first");
            data.PutText(T::kReplyKeyB, "second");
        }
        if (c.withNumber)
            data.PutInt(T::kReplyKeyC, 7);
        LogCapture log;
        Game::TwoTextReply reply(3);
        reply.ValueC = 99;
        reply.Read(data);
        EXPECT_EQ(reply.GetValue(), 3);
        EXPECT_EQ(reply.TextA, c.withTexts ? std::optional<std::string>("first") : std::nullopt);
        EXPECT_EQ(reply.TextB, c.withTexts ? std::optional<std::string>("second") : std::nullopt);
        EXPECT_EQ(reply.ValueC, c.withNumber ? 7 : 0);
        EXPECT_TRUE(log.Contains(data.GetDump(false))) << "the reply's text form is logged";
    }
}
} // namespace helperrecordstests
