// A carousel item's direct connect: the reply handler's player records, notices, session flag,
// lobby list and table start, and the routine's first step and waits.
#include "Game/Carousel/GameCarousel.h"

#include "Game/Literals/CarouselLiterals.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Services/Localization.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/UIManager.h"
#include "Game/Testing/GameTestSupport.h"
#include "ServerClient/Legacy/LegacyDataObject.h"
#include "ServerClient/Legacy/LegacyJson.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gamecarouselconnecttests
{
using namespace Game;
using namespace gametest;
namespace CC = GameLiterals::CarouselConnect;

// One item, with the session, registry and network values the handler writes restored after.
struct ConnectFixture
{
    // The scope comes first because members are initialised in declaration order and the item is
    // added through it. For the same reason the saved values follow the session and events
    // pointers they are read from.
    GameScope scope;
    GameCarouselItem* item = scope.AddScript<GameCarouselItem>(GameClass("GameCarouselItem"));
    SessionManager* session = SessionManager::GetInstance();
    NetworkEvents* events = NetworkEvents::GetInstance();
    std::string host = session->GetHost();
    int32_t port = session->Port;
    std::string settingsValue = session->settingsValue;
    bool commandFlag = session->commandFlag;
    std::string profile1 = session->profileValue1;
    std::string profile2 = session->profileValue2;
    int32_t selectedId = events->SelectedId;

    // The registry outlives scenes: the players an earlier test's room left are not this room's.
    ConnectFixture() { PlayerRegistry::GetInstance()->GetPlayers().clear(); }
    // Restoring in the destructor also covers a test that a failed ASSERT leaves early. The body
    // runs before the members are destroyed, so the scope still exists here.
    ~ConnectFixture()
    {
        session->SetHost(host);
        session->Port = port;
        session->SetSettingsValue(settingsValue);
        session->commandFlag = commandFlag;
        session->profileValue1 = profile1;
        session->profileValue2 = profile2;
        events->SelectedId = selectedId;
        events->IdSelection.reset();
        events->currentRoom.reset();
        events->TableListReceived = false;
        PlayerRegistry::GetInstance()->GetPlayers().clear();
        UIManager::GetInstance()->HideLoading(true);
    }
    // The format only has to differ from the JSON one for the handler to take the data-object
    // branch.
    void Reply(const LegacyDataObjectPtr& data) { item->OnExtensionReply(std::any(data), "xml"); }
};

// With no status the key is left out altogether, so the handler gets a null pointer and not an
// empty text.
LegacyDataObjectPtr ReplyTo(const char* replyTo, const char* status = nullptr)
{
    auto data = std::make_shared<LegacyDataObject>();
    data->Put(std::string(CC::KeyReplyTo), std::string(replyTo));
    if (status != nullptr)
        data->Put(std::string(CC::LitEmptyAmount), std::string(status));
    return data;
}

// A room-players reply with `entries` fields in the players' object: a player every 23 fields,
// named "p<r>" at seat r (as text) with the amounts 100 r and the extra text "a<r>".
LegacyDataObjectPtr RoomPlayers(int32_t entries)
{
    auto data = ReplyTo(CC::CmdJoinReply, CC::CmdRoomPlayers);
    auto players = std::make_shared<LegacyDataObject>();
    for (int32_t i = 0; i < entries; ++i)
    {
        // Entry 26, for example, is field 3 of record 1 and becomes the name "p1". Amounts are 100
        // times r + 1, so p0 has 100 and p1 has 200; they are put as text, which sends them
        // through the parsing path of the handler.
        const int32_t r = i / CC::kPlayerFields;
        const int32_t field = i % CC::kPlayerFields;
        const std::string key = std::to_string(i);
        if (field == 2)
            players->Put(key, std::to_string(r));
        else if (field == 3)
            players->Put(key, "p" + std::to_string(r));
        else if (field == 4 || field == 7)
            players->Put(key, std::to_string(100 * (r + 1)));
        else if (field == 5)
            players->Put(key, "a" + std::to_string(r));
        else
            players->Put(key, 0.0);
    }
    data->Put(std::string(CC::LitRankAliasTarget), players);
    auto texts = std::make_shared<LegacyDataObject>();
    texts->Put(std::string(CC::KeyExtraText1), std::string("first"));
    // Left empty on purpose, to check that an empty text does not overwrite the session's value.
    texts->Put(std::string(CC::KeyExtraText2), std::string(""));
    data->Put(std::string(CC::Key5), texts);
    return data;
}

TEST(GameCarouselConnect, TheJoinReplyRegistersTheRoomsPlayersAndTheDefaultRoom)
{
    struct Case
    {
        int32_t entries;
        size_t players;
    };
    // The counts sit on the record borders: 46 is two full records, 45 lacks the last field of the
    // second and 22 the last field of the first. With 45 the second player's name is present under
    // "26", yet the record must not be registered.
    for (const Case& c : { Case{ 46, 2 }, Case{ 45, 1 }, Case{ 22, 0 } })
    {
        SCOPED_TRACE(c.entries);
        ConnectFixture f;
        // Both values are set against the expected outcome first: "kept" has to survive the empty
        // second text, and the true customRoomEntry has to be turned off by the handler.
        f.session->profileValue2 = "kept";
        f.events->customRoomEntry = true;
        f.Reply(RoomPlayers(c.entries));
        EXPECT_EQ(PlayerRegistry::GetInstance()->GetPlayers().size(), c.players);
        if (c.players == 2)
        {
            // The second record starts at 23, so this player is built from the seat under "25",
            // the name under "26", the amounts under "27" and "30" and the extra text under "28".
            PlayerInfo* second = PlayerRegistry::GetInstance()->FindPlayerByName("p1");
            ASSERT_NE(second, nullptr);
            EXPECT_EQ(second->GetNumber(), 1);
            EXPECT_EQ(second->GetAmount(), 200.0);
            EXPECT_EQ(second->GetAmount2(), 200.0);
            EXPECT_EQ(second->GetText1(), "a1");
        }
        EXPECT_EQ(f.session->profileValue1, "first");
        EXPECT_EQ(f.session->profileValue2, "kept") << "an empty text is not stored";
        // Checked for every case, including the one without players, since the default room does
        // not depend on how many were registered.
        ASSERT_TRUE(f.events->IdSelection);
        EXPECT_EQ(f.events->IdSelection->id, 92);
        EXPECT_EQ(f.events->IdSelection->Port, 9339);
        EXPECT_EQ(f.events->IdSelection->maxPlayers, 6);
        EXPECT_EQ(f.events->IdSelection->amountB, 100000.0);
        EXPECT_FALSE(f.events->customRoomEntry);
    }
}

TEST(GameCarouselConnect, NoticesSessionFlagLobbyListAndTableStart)
{
    struct Case
    {
        const char* name;
        std::string notice;
        std::string shownKey; // the popup's text is this key's
        bool flagSet;         // the session flag under the reply-to key was handled
    };
    // The first case puts mark B ahead of mark A in the text, which shows that the order of the
    // checks decides and not the position of the marks.
    const Case cases[] = {
        { "both marks: the first wins and the reply ends", std::string(CC::LitErrorMarkB) + CC::LitErrorMarkA, CC::TextErrorA, false },
        { "the second mark shows the notice itself", std::string(CC::LitErrorMarkB) + "full", std::string(CC::LitErrorMarkB) + "full", false },
        { "no mark: the popup, then the command", "table_closing", "table_closing", true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ConnectFixture f;
        UIManager* manager = UIManager::GetInstance();
        f.session->commandFlag = false;
        // One reply carries both a notice and the session-flag command, so commandFlag afterwards
        // tells whether the handler went on past the notice.
        auto data = ReplyTo(CC::CmdReplySessionFlag, CC::CmdNotice);
        data->Put(std::string(CC::Key2), c.notice);
        // Counted beforehand so that the check needs no empty message list and also catches a
        // second popup for the same notice.
        const size_t before = manager->messages.size();
        f.Reply(data);
        ASSERT_EQ(manager->messages.size(), before + 1);
        // Compared through Localization, so the check holds whatever text the key currently maps
        // to.
        EXPECT_EQ(manager->messages.back(), Localization::Get(c.shownKey));
        EXPECT_EQ(f.session->commandFlag, c.flagSet);
    }
    {
        SCOPED_TRACE("the lobby list in either form");
        ConnectFixture f;
        f.Reply(ReplyTo(CC::CmdLobbyList));
        EXPECT_TRUE(f.events->TableListReceived);
        // Reset in between, so that the second check can only pass through the JSON branch.
        f.events->TableListReceived = false;
        auto json = std::make_shared<LegacyJsonObject>();
        // The raw strings close around the command to give an object with the single member _cmd,
        // from which the handler reads it.
        json->document.Parse((std::string(R"({"_cmd":")") + CC::CmdJsonLobbyList + R"("})").c_str());
        f.item->OnExtensionReply(std::any(json), CC::LitFormatJson);
        EXPECT_TRUE(f.events->TableListReceived);
    }
    {
        SCOPED_TRACE("the table start loads the table only while an entry is pending");
        ConnectFixture f;
        UIManager* manager = UIManager::GetInstance();
        const SceneLoadsRecorded sceneLoads;
        // Held by reference, so the later checks see scenes requested after this line.
        const std::vector<std::string>& loaded = RequestedScenes();
        f.events->SelectedId = -1;
        // Shown first, so that the check below proves the ignored reply left the overlay alone.
        manager->ShowLoading(false, true);
        f.Reply(ReplyTo(CC::CmdReplyIgnoredA));
        EXPECT_TRUE(loaded.empty());
        EXPECT_TRUE(manager->IsLoadingShown());
        EXPECT_FALSE(f.events->currentRoom);
        // A join reply with zero player fields still sets the default room as IdSelection, which
        // the second table start needs for currentRoom.
        f.Reply(RoomPlayers(0));
        // This is the default room's id, though the handler only checks that the value is not -1.
        f.events->SelectedId = 92;
        f.Reply(ReplyTo(CC::CmdReplyIgnoredA));
        EXPECT_EQ(loaded, std::vector<std::string>{ CC::SceneJoinTarget });
        EXPECT_FALSE(manager->IsLoadingShown());
        // The hold'em table it loads reads the registered default room as its current room.
        EXPECT_EQ(f.events->currentRoom, f.events->IdSelection);
        ASSERT_TRUE(f.events->currentRoom);
        EXPECT_EQ(f.events->currentRoom->RoomName, CC::LitDefaultRoomName);
    }
}

// The routine's first step points the session at the server and shows the overlay; with no
// server listening it waits for the connection (no sign-in goes out).
TEST(GameCarouselConnect, TheRoutinePointsTheSessionAtTheServerAndWaitsForTheConnection)
{
    ConnectFixture f;
    // Set to true so that a run past the connection wait would show: the routine clears the flag
    // right after it.
    f.session->commandFlag = true;
    UIManager::GetInstance()->HideLoading(true);
    // The coroutine runs up to its first yield inside this call, which is why the session can be
    // checked before a frame has passed.
    f.item->StartCoroutine(GameCarouselItem::ConnectAndJoin("127.0.0.1", 9));
    EXPECT_EQ(f.session->GetHost(), "127.0.0.1");
    EXPECT_EQ(f.session->Port, 9);
    EXPECT_EQ(f.session->settingsValue, "127.0.0.1");
    EXPECT_TRUE(UIManager::GetInstance()->IsLoadingShown());
    // Three frames let the connection wait check again several times; commandFlag must still be
    // untouched afterwards.
    f.scope.Frames(3, 0.1);
    EXPECT_TRUE(f.session->commandFlag) << "no sign-in step ran: the flag is cleared only after the connection";
}
} // namespace gamecarouselconnecttests
