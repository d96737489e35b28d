// The first room's request and reply records: what the requests write and which numbered value
// the replies keep.
#include "Game/Rooms/Room1/RoomController1Records.h"

#include "Game/Rooms/Room1/RoomController1Literals.h"
#include "Game/Testing/GameTestSupport.h"
#include "ServerClient/Data/TypedObject.h"

#include <gtest/gtest.h>

namespace roomcontroller1recordstests
{
namespace K = Game::Room1Literals::Keys;

TEST(RoomController1Records, RequestsWriteThePlayerAndTheSeatUnderTheirCommand)
{
    // The letter D stands for template index 3, which picks the fourth entry of both tables:
    // command kCommands[3] and kind 4.
    Game::RoomSeatRequestD request("ann", 3);
    EXPECT_EQ(std::any_cast<std::string>(request.GetCommand()), Game::Room1Records::kCommands[3]);
    EXPECT_EQ(request.GetKind(), 4);
    TypedObject data;
    request.Write(data);
    EXPECT_EQ(data.GetText(K::kPlayer).value_or(""), "ann");
    EXPECT_EQ(data.GetInt(K::kSeat), 3);
    // The first and last aliases pin the ends of the kind table: index 0 gives 7 and index 5 gives
    // 5.
    EXPECT_EQ(Game::RoomSeatRequestA("b", 1).GetKind(), 7);
    EXPECT_EQ(Game::RoomSeatRequestF("b", 1).GetKind(), 5);
}

TEST(RoomController1Records, RepliesKeepTheFirstNumberedValuePresent)
{
    gametest::GameScope scope; // three of the replies log their data
    struct Case
    {
        const char* name;
        std::vector<std::pair<std::string, int32_t>> values;
        int32_t numbered;
    };
    // The first case adds "5" before "3", so it passes only if the lower key wins over insertion
    // order. The second uses "10", just past the searched range of 1 to 9, and the third checks
    // that the range includes its upper end.
    const Case cases[] = {
        { "keys 3 and 5 keep the value under 3", { { "5", 50 }, { "3", 30 } }, 30 },
        { "no numbered key leaves 0", { { "10", 100 } }, 0 },
        { "key 9 alone", { { "9", 90 } }, 90 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TypedObject data;
        data.PutInt(K::kHandIndex, 1);
        data.PutInt(K::kTurnSeat, 2);
        // 77 differs from every numbered value in the cases, so a reply that read the wrong source
        // for Third would show it.
        data.PutInt(K::kFurther, 77);
        for (const auto& [key, value] : c.values)
            data.PutInt(key, value);
        Game::RoomReplyA a(0);
        a.Read(data);
        EXPECT_EQ(a.HandIndex, 1);
        EXPECT_EQ(a.TurnSeat, 2);
        EXPECT_EQ(a.Third, c.numbered);
        Game::RoomReplyC turnOnly(0);
        turnOnly.Read(data);
        // The data does hold a hand index of 1, so the 0 seen here is the member's initial value,
        // left untouched.
        EXPECT_EQ(turnOnly.HandIndex, 0) << "the turn-seat replies read no hand index";
        EXPECT_EQ(turnOnly.Third, c.numbered);
        Game::RoomReplyD further(0);
        further.Read(data);
        EXPECT_EQ(further.Third, 77);
    }
}
} // namespace roomcontroller1recordstests
