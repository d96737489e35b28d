// The helpers' request and reply records: the room controller's scene identifier under its key
// and the base's command and kind; the reply's two texts and number, missing ones read as none
// and 0; the plain record without fields.
#include "Game/Helpers/HelperRecords.h"

#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Rooms/Shared/RoomControllers.h"
#include "Game/Testing/GameTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "ScriptApi/Core/Object.h"

#include <gtest/gtest.h>

#include <any>
#include <string>
#include <type_traits>

namespace helperrecordstests
{
namespace T = Game::HelperRecordTexts;

// The identifier passes from the controller through the request's constructor into the written
// data, so the controller has to be in place and filled in before the request is made.
TEST(HelperRecords, TheSceneRequestWritesTheIdentifierTheRoomControllerHolds)
{
    gametest::GameScope scope;
    Game::RoomController1* room = scope.AddScript<Game::RoomController1>(gametest::GameClass("RoomController1"));
    ASSERT_EQ(Game::RoomController1::FindInstance(), room) << "the woken controller is the scene's";
    // 42 differs from kNoSceneId (-1), so it can reach the data only from the controller. It is
    // set before the request is built because the constructor copies the number; a later change to
    // the room would not show in the request.
    room->sceneId = 42;
    Game::SceneIdRequest request;
    EXPECT_EQ(std::any_cast<std::string>(request.GetCommand()), T::kSceneIdRequestCommand);
    EXPECT_EQ(request.GetKind(), 1);
    TypedObject data;
    request.Write(data);
    EXPECT_EQ(data.GetInt(T::kSceneIdKey), 42);
    // Removed at once rather than left to a later frame; the test for a scene without a controller
    // asserts that FindInstance gives none.
    OrvexEngine::Object::DestroyImmediate(room->get_gameObject().Get());
}

TEST(HelperRecords, WithoutARoomControllerTheSceneRequestSaysSoAndCarriesNoScene)
{
    gametest::GameScope scope;
    ASSERT_EQ(Game::RoomController1::FindInstance(), nullptr);
    // The capture has to be open before the request is built, since the lookup that writes the
    // error line runs in the constructor.
    LogCapture log;
    Game::SceneIdRequest request;
    TypedObject data;
    request.Write(data);
    EXPECT_EQ(data.GetInt(T::kSceneIdKey), T::kNoSceneId);
    // One line only: the constructor looks the controller up once, and Write puts the stored -1
    // without another lookup.
    EXPECT_EQ(log.Count(GameLiterals::UIFramework::kSceneSingletonMissing), 1u);
}

TEST(HelperRecords, TheHelperRecordHasNoFieldsOfItsOwn)
{
    static_assert(std::is_empty_v<Game::HelperRecord>);
    static_assert(std::is_trivially_copyable_v<Game::HelperRecord>);
    const Game::HelperRecord record;
    const Game::HelperRecord copy = record;
    // C++ gives even an empty class a size of one byte, so 1 here means that no field was added.
    EXPECT_EQ(sizeof(copy), 1u);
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
        // ValueC starts as 0, so a Read that skipped a missing number would go unnoticed. With 99
        // put in first, the cases without the number pass only if Read itself writes 0.
        reply.ValueC = 99;
        reply.Read(data);
        // The 3 given to the constructor belongs to the base record, and Read leaves it alone.
        EXPECT_EQ(reply.GetValue(), 3);
        EXPECT_EQ(reply.TextA, c.withTexts ? std::optional<std::string>("first") : std::nullopt);
        EXPECT_EQ(reply.TextB, c.withTexts ? std::optional<std::string>("second") : std::nullopt);
        EXPECT_EQ(reply.ValueC, c.withNumber ? 7 : 0);
        EXPECT_TRUE(log.Contains(data.GetDump(false))) << "the reply's text form is logged";
    }
}
} // namespace helperrecordstests
