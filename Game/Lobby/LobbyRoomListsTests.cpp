// The lobby's room list builders on rows made from prefabs built in code: rows created once and
// updated in place, the amount, players and status texts of each list, stripes and name markers.
#include "Game/Lobby/LobbyController.h"

#include "Game/Home/Testing/WebPanelTestSupport.h"
#include "Game/Lobby/RoomRows.h"
#include "Game/Literals/LobbyLiterals.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Services/LoginFlow.h"
#include "Game/UIFramework/Components/WebDownload.h"
#include "ServerClient/Legacy/LegacyJson.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ScriptApi/Rendering/Canvas.h"
#include "ScriptApi/Rendering/Texture.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/Toggle.h"
#include "UI/Core/Button.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace lobbyroomliststests
{
using namespace Game;
using namespace webpaneltest;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace L = GameLiterals::Lobby;

// With no parent the SetParent call is skipped and the object stays a root. Children end up in the
// order they were parented, and the GetChild indexes used in these tests count on that order.
ScriptRef<api::GameObject> NewObject(const std::string& name, api::GameObject* parent = nullptr)
{
    ScriptRef<api::GameObject> go = api::GameObject::New(ScriptStringNew(name.c_str()).Get());
    if (parent != nullptr)
        go->get_transform()->SetParent(parent->get_transform().Get());
    return go;
}

// Puts the text component on a child object of its own and returns the component. A caller may
// drop the result, because the child can still be reached through its parent's transform.
ScriptRef<ui::Text> NewText(api::GameObject* parent, const char* name) { return NewObject(name, parent)->AddComponent<ui::Text>(); }

std::string TextOf(const ScriptRef<ui::Text>& text) { return ScriptStringToUtf8(text->get_text().Get()); }

// About (0.867, 0.886, 1). The tests compare row colours with this value, so it has to match the
// stripe that the builders and the refill write.
const api::Color kStripe{ 221.0f / 255.0f, 226.0f / 255.0f, 1.0f, 1.0f };
// Mid-grey is neither the stripe nor white, so a row that was never recoloured can be told from
// one the refill painted white.
const api::Color kPrefabColour{ 0.5f, 0.5f, 0.5f, 1.0f };

// An inactive row prefab with every field wired to a child of its own.
template<class Row>
ScriptRef<api::GameObject> NewRowPrefab(const char* className)
{
    // The class name only names the object; the component type comes from the template argument.
    // Each row type used here must therefore have all the fields assigned below.
    ScriptRef<api::GameObject> prefab = NewObject(className);
    prefab->SetActive(false);
    // A position other than zero lets a test see that a created row keeps the prefab's placement
    // after it is put under its list.
    prefab->get_transform()->set_localPosition(api::Vector3(3.0f, 4.0f, 0.0f));
    prefab->AddComponent<ui::Image>()->set_color(kPrefabColour);
    ScriptRef<Row> row = prefab->AddComponent<Row>();
    row->idText = NewText(prefab.Get(), "Id");
    row->nameText = NewText(prefab.Get(), "Name");
    row->pairText = NewText(prefab.Get(), "Pair");
    row->secondPairText = NewText(prefab.Get(), "SecondPair");
    row->amountBText = NewText(prefab.Get(), "AmountB");
    row->amountCText = NewText(prefab.Get(), "AmountC");
    row->playersText = NewText(prefab.Get(), "Players");
    row->markValueText = NewText(prefab.Get(), "Mark");
    ScriptRef<api::GameObject> status = NewObject("Status", prefab.Get());
    row->statusImage = status->AddComponent<ui::Image>();
    // The label has to be the first child of the status object, since StatusLabel and StatusColour
    // read child 0.
    NewText(status.Get(), "Label");
    row->markBadge = NewObject("Badge", prefab.Get());
    // The badge starts hidden, so finding it active on a list 0 row shows that the builder
    // switched it on.
    row->markBadge->SetActive(false);
    return prefab;
}

// Sets up one lobby controller with a container and a prefab per list, and puts empty tables on
// the shared NetworkEvents instance. A test fills a table, calls the matching build method and
// reads the rows back through RowAt.
struct ListsFixture : WebPanelFixture
{
    LobbyController* lobby = nullptr;
    ScriptRef<api::Sprite> openSprite = api::NewScriptObject<api::Sprite>();
    ScriptRef<api::Sprite> fullSprite = api::NewScriptObject<api::Sprite>();
    // This instance is shared and not owned by the fixture, so tables placed on it would still be
    // there for the next test if the destructor did not drop them.
    NetworkEvents* events = NetworkEvents::GetInstance();

    ListsFixture()
        : WebPanelFixture({ L::kStatusOpenKey, L::kStatusOpenBKey, L::kStatusFullKey, L::kStatusFlaggedKey, GameLiterals::UIFramework::kAmountThousandsKey,
                            GameLiterals::UIFramework::kAmountMillionsKey })
    {
        // The four status texts all differ, so a label shows which status was chosen. The amount
        // patterns turn 1500 into "1.5K" and 1000000 into "1M".
        SetTexts({ { L::kStatusOpenKey, "open" },
                   { L::kStatusOpenBKey, "openB" },
                   { L::kStatusFullKey, "full" },
                   { L::kStatusFlaggedKey, "flagged" },
                   { GameLiterals::UIFramework::kAmountThousandsKey, "{0}K" },
                   { GameLiterals::UIFramework::kAmountMillionsKey, "{0}M" } });
        lobby = scope.AddScript<LobbyController>(gametest::GameClass("LobbyController"), false);
        // Each list gets a container with no other children, so its child count is exactly the
        // number of rows built.
        for (size_t i = 0; i < LobbyController::kListCount; ++i)
            lobby->listContents[i] = NewObject("List" + std::to_string(i))->get_transform();
        // The array index is the list number, and the prefab must carry the row type of the same
        // number, because RowAt looks the component up by that type.
        lobby->rowPrefabs[0] = NewRowPrefab<RoomRow0>("RoomRow0");
        lobby->rowPrefabs[1] = NewRowPrefab<RoomRow1>("RoomRow1");
        lobby->rowPrefabs[2] = NewRowPrefab<RoomRow2>("RoomRow2");
        lobby->rowPrefabs[3] = NewRowPrefab<RoomRow3>("RoomRow3");
        lobby->rowPrefabs[4] = NewRowPrefab<RoomRow4>("RoomRow4");
        lobby->rowPrefabs[5] = NewRowPrefab<RoomRow5>("RoomRow5");
        lobby->rowPrefabs[6] = NewRowPrefab<RoomRow6>("RoomRow6");
        // The two status images hold different sprite objects, so comparing sprite pointers tells
        // which of them a row took over.
        lobby->openStatusImage = NewObject("Open")->AddComponent<ui::Image>();
        lobby->openStatusImage->set_sprite(openSprite.Get());
        lobby->fullStatusImage = NewObject("Full")->AddComponent<ui::Image>();
        lobby->fullStatusImage->set_sprite(fullSprite.Get());
        // Table types and list numbers do not run in step: list 2 reads GroupE, list 3 reads
        // GroupF with TableDirectory4, and list 5 reads GroupH with TableDirectory6. List 4 reads
        // GroupG, which gets no table here.
        events->IdCatalogueA = std::make_shared<TableDirectory0>();
        events->NameCatalogueA = std::make_shared<TableDirectory1>();
        events->GroupE.Catalogue = std::make_shared<TableDirectory2>();
        events->GroupF.Catalogue = std::make_shared<TableDirectory4>();
        events->GroupH.Catalogue = std::make_shared<TableDirectory6>();
    }
    // Runs after the destructors of derived fixtures and before the base's. It drops the tables
    // made in the constructor, so that rooms stored by one test do not appear in the next.
    ~ListsFixture()
    {
        events->IdCatalogueA.reset();
        events->NameCatalogueA.reset();
        events->GroupE.Catalogue.reset();
        events->GroupF.Catalogue.reset();
        events->GroupH.Catalogue.reset();
        // The flag is static and would otherwise carry over into later tests, where it changes the
        // status shown by list 0.
        LobbyController::alternateStatusMode = false;
    }
    api::Transform* List(size_t list) { return lobby->listContents[list].Get(); }
    // The index is the place among the list's children, hidden rows included. A sort changes those
    // places, so a row has to be looked up again afterwards, while a plain rebuild leaves a
    // pointer to it usable.
    template<class Row>
    Row* RowAt(size_t list, int32_t index)
    {
        return List(list)->GetChild(index)->get_gameObject()->template GetComponent<Row>().Get();
    }
    // Takes the common RoomRow type, so it works for the rows of every list.
    static std::string StatusLabel(RoomRow* row) { return TextOf(row->statusImage->get_transform()->GetChild(0)->GetComponent<ui::Text>()); }
    // This is the colour of the label's text, not of the status image behind it.
    static api::Color StatusColour(RoomRow* row) { return row->statusImage->get_transform()->GetChild(0)->GetComponent<ui::Text>()->get_color(); }
    // Reads the image on the row's root object, the one that carries the stripe.
    static api::Color RowColour(RoomRow* row) { return row->get_gameObject()->GetComponent<ui::Image>()->get_color(); }
};

// The amounts lie on both sides of the abbreviation steps: 999 stays plain, 1500 becomes "1.5K"
// and 1000000 becomes "1M". A seat count of 0 stands for a record that has none.
std::shared_ptr<TableRecord1> Room1(const std::string& name, int32_t players, int32_t seats)
{
    auto room = std::make_shared<TableRecord1>();
    room->RoomName = name;
    room->players = players;
    room->maxPlayers = seats;
    room->amountA = 1500.0;
    room->amountB = 999.0;
    room->amountC = 1000000.0;
    room->markValue = 9.0f;
    return room;
}

// Builds the same three rooms twice and checks the rows after the second build, so the expected
// texts cover the update path as well as creation.
TEST(LobbyRoomLists, ABuildCreatesOneRowPerRoomAndASecondBuildOnlyUpdatesThem)
{
    ListsFixture f;
    auto& rooms = f.events->NameCatalogueA->Tables;
    rooms["Beta"] = Room1("Beta", 2, 9);
    rooms["Alpha"] = Room1("Alpha", 6, 6);
    rooms["a/b"] = Room1("a/b", 7, 0); // no seat count in the record
    f.lobby->BuildRoomList1();
    ASSERT_EQ(f.List(1)->get_childCount(), 3);
    // Child 1 is Alpha, as rows follow the order in which the rooms were stored. The second build
    // must find this row although it is inactive, or it would add a fourth.
    f.List(1)->GetChild(1)->get_gameObject()->SetActive(false); // a filter hid it
    // Only the second build can turn Beta's "2/9" into "5/9", which proves that the existing row
    // was rewritten.
    rooms["Beta"]->players = 5;
    f.lobby->BuildRoomList1();
    ASSERT_EQ(f.List(1)->get_childCount(), 3) << "rebuilding the same rooms creates no row";
    EXPECT_FALSE(f.List(1)->GetChild(1)->get_gameObject()->get_activeSelf()) << "an update keeps the row's active state";

    // Storage order, not alphabetical order: the table keeps rooms in the order they were
    // inserted, and the rows follow it.
    const char* names[] = { "Beta", "Alpha", "a/b" };
    // The record's seats (a nine-seat table read "/6"), six where the record has none.
    const char* players[] = { "5/9", "6/6", "7/6" };
    // A room counts as full at or above its seats: 6 of 6 is full, and so is 7 against the
    // fallback of 6. Beta with 5 of 9 stays open.
    const char* statuses[] = { "open", "full", "full" };
    for (int32_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(names[i]);
        RoomRow1* row = f.RowAt<RoomRow1>(1, i);
        EXPECT_EQ(ScriptStringToUtf8(row->get_gameObject()->get_name().Get()), names[i]);
        EXPECT_EQ(TextOf(row->nameText), names[i]);
        EXPECT_EQ(TextOf(row->playersText), players[i]);
        EXPECT_EQ(TextOf(row->pairText), "1.5K/999");
        EXPECT_EQ(TextOf(row->amountCText), "1M");
        EXPECT_EQ(TextOf(row->markValueText), "9");
        EXPECT_EQ(ListsFixture::StatusLabel(row), statuses[i]);
        // The open status has a black label and the full status a white one, so the label's colour
        // changes together with the sprite.
        EXPECT_EQ(ListsFixture::StatusColour(row), i == 0 ? api::Color(0, 0, 0, 1) : api::Color(1, 1, 1, 1));
        EXPECT_EQ(row->statusImage->get_sprite().Get(), i == 0 ? f.openSprite.Get() : f.fullSprite.Get());
        EXPECT_EQ(ListsFixture::RowColour(row), i == 1 ? kStripe : kPrefabColour) << "odd rows get the stripe";
        EXPECT_EQ(row->get_transform()->get_localPosition(), api::Vector3(3.0f, 4.0f, 0.0f));
    }
    // The controller keeps the last formatted amounts in its own fields. All three rooms have
    // equal amounts, so this does not depend on which room was written last.
    EXPECT_EQ(f.lobby->amountTextA, "1.5K");
    EXPECT_EQ(f.lobby->amountTextC, "1M");
}

// Builds one room once to check the created row, then changes the mode and the player count to
// check the status chosen on later builds.
TEST(LobbyRoomLists, ListZeroRemovesItsNameMarkerAndShowsTheFlaggedStatusInTheCustomView)
{
    ListsFixture f;
    auto room = std::make_shared<TableRecord0>();
    room->id = 42;
    // The mark stands in the middle and at the end. The expected "GoldRoom" needs both occurrences
    // removed, and finding the mark also turns the badge on.
    room->RoomName = std::string("Gold") + L::kNameMarkB + "Room" + L::kNameMarkB;
    room->players = 3;
    room->maxPlayers = 9;
    room->amountA = 10.0;
    room->amountB = 20.0;
    room->amountC = 2500.0;
    room->amountD = 2.5;
    room->Host = "h2";
    room->Port = 9400;
    f.events->IdCatalogueA->Tables[42] = room;
    f.lobby->BuildRoomList0();
    RoomRow0* row = f.RowAt<RoomRow0>(0, 0);
    EXPECT_EQ(ScriptStringToUtf8(row->get_gameObject()->get_name().Get()), "42");
    EXPECT_EQ(TextOf(row->idText), "42");
    EXPECT_EQ(TextOf(row->nameText), "GoldRoom");
    EXPECT_TRUE(row->markBadge->get_activeSelf());
    EXPECT_EQ(TextOf(row->pairText), "10/20");
    // The second pair joins amountC and amountD: 2500 is shortened to "2.5K", while 2.5 lies below
    // the first step and keeps its fraction.
    EXPECT_EQ(TextOf(row->secondPairText), "2.5K/2.5");
    EXPECT_EQ(TextOf(row->playersText), "3/9");
    EXPECT_EQ(row->host, "h2");
    EXPECT_EQ(row->port, 9400);
    // A newly created row shows the "open" text. The first case below has the same 3 of 9 players
    // but expects "openB", because an update uses the other open text.
    EXPECT_EQ(f.StatusLabel(row), "open");

    struct Case
    {
        bool alternate;
        int32_t players;
        api::Sprite* sprite;
        const char* label;
    };
    // The flagged status borrows the full sprite and differs only in its label. With 9 of 9
    // players the room reads "full" even in the alternate mode, so full takes precedence over
    // flagged.
    const Case cases[] = { { false, 3, f.openSprite.Get(), "openB" }, { true, 3, f.fullSprite.Get(), "flagged" }, { true, 9, f.fullSprite.Get(), "full" } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        LobbyController::alternateStatusMode = c.alternate;
        room->players = c.players;
        // The row pointer taken after the first build is still good here, because rebuilding a
        // known room updates its row instead of replacing it.
        f.lobby->BuildRoomList0();
        EXPECT_EQ(row->statusImage->get_sprite().Get(), c.sprite);
        EXPECT_EQ(f.StatusLabel(row), c.label);
    }
}

// The two builds use the same unchanged record, so any difference in the texts comes from creating
// a row versus updating it.
TEST(LobbyRoomLists, ListThreeShowsAbbreviatedAmountsWhenCreatedAndPlainOnesAfterAnUpdate)
{
    ListsFixture f;
    auto room = std::make_shared<TableRecord4>();
    room->RoomName = "Sit";
    room->amountA = 1500.0;
    room->amountB = 3000.0;
    // One below a million is still shown in thousands and is not rounded up, giving "999.999K" and
    // not "1M".
    room->amountC = 999999.0;
    // This record type holds its seat count as text, while the player count is a number.
    room->maxPlayers = "9";
    room->players = 8;
    f.events->GroupF.Catalogue->Tables["Sit"] = room;
    f.lobby->BuildRoomList3();
    RoomRow3* row = f.RowAt<RoomRow3>(3, 0);
    EXPECT_EQ(TextOf(row->pairText), "1.5K/3K");
    EXPECT_EQ(TextOf(row->amountCText), "999.999K");
    EXPECT_EQ(TextOf(row->playersText), "8/9");
    EXPECT_EQ(f.StatusLabel(row), "open");
    f.lobby->BuildRoomList3();
    // On an update the pair text holds the first amount alone and the second goes into its own
    // field, so "1.5K/3K" becomes "1500" and "3000".
    EXPECT_EQ(TextOf(row->pairText), "1500");
    EXPECT_EQ(TextOf(row->amountBText), "3000");
    EXPECT_EQ(TextOf(row->amountCText), "999999");
}

// Three rooms are built, then one is filled up and the next is given a bad seat count, to show
// what an update changes and what is left when it fails midway.
TEST(LobbyRoomLists, TextSeatCountsAreParsedAndOnlyNewListTwoRowsGetTheStripe)
{
    ListsFixture f;
    auto& rooms = f.events->GroupE.Catalogue->Tables;
    for (const char* name : { "A", "B", "C" })
    {
        auto room = std::make_shared<TableRecord2>();
        room->RoomName = name;
        room->players = 5;
        room->maxPlayers = "6";
        rooms[name] = room;
    }
    f.lobby->BuildRoomList2();
    EXPECT_EQ(f.RowColour(f.RowAt<RoomRow2>(2, 0)), kPrefabColour);
    // The stripe goes to the row at index 1 only; the rows at 0 and 2 keep the prefab's colour.
    EXPECT_EQ(f.RowColour(f.RowAt<RoomRow2>(2, 1)), kStripe);
    EXPECT_EQ(f.RowColour(f.RowAt<RoomRow2>(2, 2)), kPrefabColour);
    EXPECT_EQ(f.StatusLabel(f.RowAt<RoomRow2>(2, 0)), "open");

    // An update keeps a row's colour; a seat count that is no number fails the build.
    f.RowAt<RoomRow2>(2, 0)->get_gameObject()->GetComponent<ui::Image>()->set_color(kStripe);
    // A comes before B in the table, so A's row is already updated to 6 of 6 when the text "six"
    // stops the build at B.
    rooms["A"]->players = 6;
    rooms["B"]->maxPlayers = "six";
    EXPECT_EQ(bindingstest::Catch([&] { f.lobby->BuildRoomList2(); }).className, "System.FormatException");
    EXPECT_EQ(f.RowColour(f.RowAt<RoomRow2>(2, 0)), kStripe);
    EXPECT_EQ(f.StatusLabel(f.RowAt<RoomRow2>(2, 0)), "full") << "rows before the failure stay as built";
}

// Separates the two cases: a table without rooms builds nothing and returns normally, while an
// absent table raises a null reference error.
TEST(LobbyRoomLists, AnEmptyOrMissingTable)
{
    ListsFixture f;
    // The network's tables outlive a lobby: list 5's is made empty, list 4's never made.
    f.events->GroupH.Catalogue = std::make_shared<std::remove_reference_t<decltype(*f.events->GroupH.Catalogue)>>();
    // The fixture neither makes nor clears this table, so one filled by another test in the same
    // process could still be here. The error expected below needs it to be absent.
    f.events->GroupG.Catalogue.reset();
    f.lobby->BuildRoomList5();
    EXPECT_EQ(f.List(5)->get_childCount(), 0);
    EXPECT_EQ(bindingstest::Catch([&] { f.lobby->BuildRoomList4(); }).className, "System.NullReferenceException") << "list 4's table was never made";
}

// ---- Refill and sorting ----

struct SortFixture : ListsFixture
{
    SortFixture()
    {
        for (size_t i = 0; i < LobbyController::kListCount; ++i)
            lobby->hideFullToggles[i] = NewObject("HideFull" + std::to_string(i))->AddComponent<ui::Toggle>();
        lobby->hideEmptyToggle = NewObject("HideEmpty")->AddComponent<ui::Toggle>();
    }
    // The kind is static, so it is put back to 0 for the tests that follow.
    ~SortFixture() { LobbyController::currentGameKind = 0; }
    // Returns the names in display order and includes hidden rows, as the child count does not
    // depend on the active state.
    std::vector<std::string> RowNames(size_t list)
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < List(list)->get_childCount(); ++i)
            names.push_back(ScriptStringToUtf8(List(list)->GetChild(i)->get_name().Get()));
        return names;
    }
    // Adding a name that is already stored replaces its room instead of adding a second one.
    void AddRoom1(const std::string& name, int32_t players, int32_t seats = 9) { events->NameCatalogueA->Tables[name] = Room1(name, players, seats); }
};

// Sorts four rooms three times with the same control and compares both the rows and the table
// after each sort, since the direction turns around with every use.
TEST(LobbyRoomSorting, ThreeUsesOfOneControlGiveDescendingAscendingDescendingAndEqualKeysKeepTheirOrder)
{
    SortFixture f;
    LobbyController::currentGameKind = 1;
    f.AddRoom1("A", 2);
    f.AddRoom1("B", 5);
    f.AddRoom1("C", 2);
    f.AddRoom1("D", 0);
    f.lobby->BuildRoomList1();
    using Names = std::vector<std::string>;
    // With players A 2, B 5, C 2 and D 0, descending gives B, A, C, D and ascending D, A, C, B. A
    // stays before C in both, so ascending is a sort of its own and not the descending list
    // reversed.
    const Names expected[] = { { "B", "A", "C", "D" }, { "D", "A", "C", "B" }, { "B", "A", "C", "D" } };
    for (const Names& names : expected)
    {
        f.lobby->SortByPlayers();
        EXPECT_EQ(f.RowNames(1), names);
        Names keys;
        for (const auto& entry : f.events->NameCatalogueA->Tables)
            keys.push_back(entry.first);
        EXPECT_EQ(keys, names) << "the table is rebuilt in the new order";
    }
    EXPECT_EQ(f.List(1)->get_childCount(), 4) << "a sort makes no row";
    // Row 0 now stands for B, so its text must be B's 5 of 9. The refill has to write the values
    // again after the order changes.
    EXPECT_EQ(TextOf(f.RowAt<RoomRow1>(1, 0)->playersText), "5/9") << "the refill shows the room's own seats";
}

// Kind 8 has no list sorted here, yet using the control still turns the direction. The next sort,
// under kind 1, therefore starts ascending.
TEST(LobbyRoomSorting, OtherKindsOnlyTurnTheDirectionAroundAndNamesFollowTheRootCollation)
{
    SortFixture f;
    LobbyController::currentGameKind = 8;
    f.lobby->SortByName();
    EXPECT_FALSE(f.lobby->sortDescending[1]);
    LobbyController::currentGameKind = 1;
    // The third name is a small a with an acute accent in UTF-8. Ordering by bytes would put "B"
    // first and the accented letter last, while the collation keeps the accented letter beside "a"
    // and both cases of b together.
    for (const char* name : { "b", "B", "\xC3\xA1", "a" })
        f.AddRoom1(name, 1);
    f.lobby->BuildRoomList1();
    f.lobby->SortByName(); // ascending now
    EXPECT_EQ(f.RowNames(1), (std::vector<std::string>{ "a", "\xC3\xA1", "b", "B" }));
}

// Sorts list 3 by name with both filters on, and checks which rows stay active and how the active
// ones are coloured.
TEST(LobbyRoomSorting, TheRefillHidesFullAndEmptyRoomsAndRestripesTheActiveOnes)
{
    SortFixture f;
    LobbyController::currentGameKind = 4;
    auto& rooms = f.events->GroupF.Catalogue->Tables;
    struct Case
    {
        const char* name;
        int32_t players;
        bool active;
    };
    const Case cases[] = { { "full", 9, false }, { "empty", 0, true }, { "some", 3, true } };
    for (const Case& c : cases)
    {
        auto room = std::make_shared<TableRecord4>();
        room->RoomName = c.name;
        room->players = c.players;
        room->maxPlayers = "9";
        rooms[c.name] = room;
    }
    f.lobby->BuildRoomList3();
    f.lobby->hideFullToggles[3]->set_isOn(true);
    f.lobby->hideEmptyToggle->set_isOn(true);
    // Sets the direction outright, so the order does not depend on how often the control was used
    // before.
    f.lobby->sortDescending[1] = false;
    f.lobby->SortByName(); // empty, full, some
    const char* order[] = { "empty", "full", "some" };
    // "empty" is the first active row and turns white, and "some" is the second and gets the
    // stripe, although it stands at index 2. Counting hidden rows would have made it white. The
    // middle entry is never compared.
    const api::Color colours[] = { api::Color(1, 1, 1, 1), kPrefabColour, kStripe };
    for (int32_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(order[i]);
        RoomRow3* row = f.RowAt<RoomRow3>(3, i);
        // The rows are sorted by name and the cases are not, so the case is found by name. Every
        // name in order is also in cases, so the search always succeeds.
        const Case& c = *std::find_if(std::begin(cases), std::end(cases), [&](const Case& x) { return std::string(x.name) == order[i]; });
        EXPECT_EQ(row->get_gameObject()->get_activeSelf(), c.active) << "list 3 keeps an empty room that is not full visible";
        if (c.active)
        {
            EXPECT_EQ(ListsFixture::RowColour(row), colours[i]) << "stripes count active rows only";
        }
    }
}

// ---- Loading ----

struct LoadFixture : SortFixture
{
    LoadFixture()
    {
        SetTexts({ { L::kStatusOpenKey, "open" }, { L::kStatusFullKey, "full" }, { L::kNoRoomsKey, "no rooms" }, { L::kListLoadFailedKey, "failed" } });
        lobby->categoryTabs = NewObject("Categories");
        // Tabs are named after the category they select, and each needs an image and a label
        // child. A test that selects another category has to add such a tab first.
        for (const char* tab : { L::kDefaultCategoryTab, "fast", L::kCategoryAliasTab })
        {
            ScriptRef<api::GameObject> button = NewObject(tab, lobby->categoryTabs.Get());
            button->AddComponent<ui::Image>();
            NewText(button.Get(), L::kTabLabel);
        }
        lobby->normalTabImage = NewObject("NormalTab")->AddComponent<ui::Image>();
        lobby->selectedTabImage = NewObject("SelectedTab")->AddComponent<ui::Image>();
        // The lobby is activated only after its tabs and images are wired, so nothing that runs on
        // activation meets unset fields.
        lobby->get_gameObject()->SetActive(true);
        // Selecting the current category sends no request, so the start value must differ from the
        // "fast" that most tests select.
        LobbyController::currentCategory = L::kFilterAllA;
    }
    ~LoadFixture()
    {
        LobbyController::currentCategory = L::kFilterAllA;
        events->NameCatalogueB.reset();
        events->IdCatalogueB.reset();
    }
    // Builds the path under which an answer is scripted and requests are counted. It takes the
    // category unescaped, and the kind's name in the address depends on the game kind, such as
    // "Banker" for 0, "Holdem" for 1 and "SitAndGo" for 5.
    std::string ListPath(const std::string& kind, const std::string& category) const
    {
        return Path(L::kListUrlKindPart + kind + L::kListUrlCategoryPart + category + L::kListUrlEndB);
    }
    // Frames until the tracked request has finished.
    bool Loaded() { return RunUntil([&] { return !lobby->roomListRequest; }); }
};

// Follows one selection from the request through parsing, storing and building to the sort, then
// repeats the selection to show that nothing more is sent.
TEST(LobbyRoomLoading, AListReplyFillsTheKindsTableAndShowsItSortedByPlayers)
{
    LoadFixture f;
    LobbyController::currentGameKind = 1;
    const std::string path = f.ListPath("Holdem", "fast");
    // Records end with "#" and their fields are split by commas. Record 3 has the name of record
    // 1, so in this table keyed by name it takes its place, with 3 players and host "h2".
    f.service->ScriptNext(path, gamewebservice::WebAnswer::Text("1,Low,10,20,5,2/9,h1:9400#2,High,10,20,5,7/9,h1:9400#3,Low,11,21,6,3/9,h2:9401#"));
    f.lobby->SelectCategory("fast");
    ASSERT_TRUE(f.Loaded());
    EXPECT_EQ(f.service->RequestCount(path), 1u);
    EXPECT_EQ(f.RowNames(1), (std::vector<std::string>{ "High", "Low" })) << "two records of one name leave one row";
    const TableRecord1& low = *f.events->NameCatalogueA->Tables.find("Low")->second;
    EXPECT_EQ(low.players, 3);
    EXPECT_EQ(low.Host, "h2");
    EXPECT_EQ(low.markValue, L::kMarkValuePlain);
    EXPECT_FALSE(f.lobby->sortDescending[5]) << "the post-load sort used its descending turn";
    EXPECT_FALSE(UIManager::GetInstance()->IsLoadingShown());

    f.lobby->SelectCategory("fast");
    // Lets the work in progress finish, so a request sent by mistake would have reached the
    // service before it is counted.
    f.Settle();
    EXPECT_EQ(f.service->RequestCount(path), 1u) << "the current category sends nothing";
}

// For kind 0 the fifth field holds two amounts, so "30/40" becomes amountC 30 and amountD 40. Its
// rooms are stored by id instead of by name.
TEST(LobbyRoomLoading, AKindZeroRecordAndTheEscapedCategoryInTheAddress)
{
    LoadFixture f;
    LobbyController::currentGameKind = 0;
    const std::string category = "a&b c";
    const std::string path = f.ListPath("Banker", category);
    f.service->ScriptNext(path, gamewebservice::WebAnswer::Text("1,Room,10,20,30/40,2/9,h:9933#"));
    // The fixture has no tab for this category, so one is added with the same image and label
    // parts.
    ScriptRef<api::GameObject> tab = NewObject(category, f.lobby->categoryTabs.Get());
    tab->AddComponent<ui::Image>();
    NewText(tab.Get(), L::kTabLabel);
    LobbyController::currentCategory = "other";
    f.lobby->SelectCategory(category);
    ASSERT_TRUE(f.Loaded());
    ASSERT_EQ(f.service->RequestCount(path), 1u);
    const std::string target = f.service->RequestsFor(path).front().target;
    // A raw "&" would end the category's value in the query and a raw space would break the
    // request line, so neither may appear in the address as sent.
    EXPECT_EQ(target.find('&'), std::string::npos) << target;
    EXPECT_EQ(target.find(' '), std::string::npos) << target;
    // Must stop the test on failure, because the next line dereferences the record found under id
    // 1 without a check.
    ASSERT_EQ(f.events->IdCatalogueA->Tables.size(), 1u);
    const TableRecord0& room = *f.events->IdCatalogueA->Tables.find(1)->second;
    EXPECT_EQ(room.amountA, 10.0);
    EXPECT_EQ(room.amountB, 20.0);
    EXPECT_EQ(room.amountC, 30.0);
    EXPECT_EQ(room.amountD, 40.0);
    EXPECT_EQ(room.players, 2);
    EXPECT_EQ(room.maxPlayers, 9);
    EXPECT_EQ(room.Port, 9933);
    EXPECT_EQ(f.List(0)->get_childCount(), 1);
}

// Each reply ends without a built list, but differently: an error status and a malformed record
// leave the loading overlay up, while an empty reply takes it down and reports that there are no
// rooms.
TEST(LobbyRoomLoading, FailedEmptyAndMalformedReplies)
{
    struct Case
    {
        gamewebservice::WebAnswer answer;
        const char* message; // nullptr: none
        bool loadingShown;
        size_t stored;
    };
    const Case cases[] = {
        { gamewebservice::WebAnswer::Status(500, "error"), "failed", true, 0 },
        { gamewebservice::WebAnswer::Text(""), "no rooms", false, 0 },
        { gamewebservice::WebAnswer::Text("1,A,1,2,3,1/9,h:1#2,B,1,2,3,1-9,h:1#3,C,1,2,3,1/9,h:1"), nullptr, true, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.answer.body);
        LoadFixture f;
        LobbyController::currentGameKind = 5;
        const std::string path = f.ListPath("SitAndGo", "fast");
        f.service->ScriptNext(path, c.answer);
        f.lobby->SelectCategory("fast");
        ASSERT_TRUE(f.RunUntil([&] { return f.service->RequestCount(path) == 1; }));
        webrequesttest::FramesSettled(10, [&] { f.scope.Frame(0.02); });
        EXPECT_EQ(f.Messages(), c.message ? std::vector<std::string>{ c.message } : std::vector<std::string>{});
        EXPECT_EQ(UIManager::GetInstance()->IsLoadingShown(), c.loadingShown);
        EXPECT_EQ(f.events->GroupG.Catalogue->Tables.size(), c.stored) << "records before a malformed one stay";
        EXPECT_EQ(f.List(4)->get_childCount(), 0) << "no list is built";
    }
}

// A port on 127.0.0.1 that takes connections and never answers: a request to it stays in
// flight until it is cancelled.
class SilentPort
{
public:
    SilentPort()
    {
        m_Socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_Socket >= 0 && ::bind(m_Socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(m_Socket, 4) == 0 &&
            ::getsockname(m_Socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_Port = ntohs(address.sin_port);
    }
    ~SilentPort()
    {
        if (m_Socket >= 0)
            ::close(m_Socket);
    }
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(m_Port); }
    uint16_t Port() const { return m_Port; }

private:
    int m_Socket = -1;
    uint16_t m_Port = 0;
};

TEST(LobbyRoomLoading, ACancelledRequestLeavesTheNewerOneTracked)
{
    LoadFixture f;
    // Both requests stay in flight: the local service could answer the first before the second
    // is made.
    SilentPort silent;
    ASSERT_NE(silent.Port(), 0);
    f.session->SetBaseUrl(silent.BaseUrl());
    LobbyController::currentGameKind = 2;
    f.lobby->SelectCategory("fast");
    const std::shared_ptr<WebDownload> first = f.lobby->roomListRequest;
    ASSERT_TRUE(first);
    f.lobby->SelectCategory(L::kFilterAllA);
    const std::shared_ptr<WebDownload> second = f.lobby->roomListRequest;
    ASSERT_NE(first, second);
    // The newer request cancelled the first: its next step sees that, ends its own transfer and
    // completes, while the second is still running. (Completing it from here instead would leave
    // its transfer to the silent port running until the transport's idle limit.)
    ASSERT_TRUE(f.RunUntil([&] { return first->GetError().has_value(); }));
    EXPECT_EQ(first->GetError(), std::optional<std::string>(GameLiterals::UIFramework::kDownloadCancelledError));
    EXPECT_EQ(f.lobby->roomListRequest, second) << "the cancelled request's completion keeps the newer one";
    second->Cancel();
    EXPECT_TRUE(f.Loaded());
    EXPECT_EQ(second->GetError(), std::optional<std::string>(GameLiterals::UIFramework::kDownloadCancelledError));
}

TEST(LobbyRoomLoading, TheRefreshRoutineAsksForTheKindsListOverTheWebServiceOnlyForKindsZeroToSeven)
{
    struct Case
    {
        int32_t kind;
        bool webRequest;
        bool overlayShown;
    };
    const Case cases[] = { { 2, true, true }, { 8, false, true }, { 9, false, true }, { 11, false, false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        LoadFixture f;
        LobbyController::currentGameKind = c.kind;
        f.events->TableListReceived = true;
        UIManager::GetInstance()->HideLoading(true);
        f.lobby->StartCoroutine(f.lobby->RefreshLobbyRoutine());
        const bool requested = f.lobby->roomListRequest || f.RequestsTo(LobbyController::RoomListAddress()) > 0;
        EXPECT_EQ(requested, c.webRequest);
        EXPECT_EQ(UIManager::GetInstance()->IsLoadingShown(), c.overlayShown);
        EXPECT_EQ(f.events->TableListReceived, c.kind != 8) << "kind 8 waits for a new lobby list";
        if (c.webRequest)
        {
            EXPECT_TRUE(f.Loaded());
        }
    }
}
// A JSON room list is shown at once and then replaced by the category's list from the web
// service: the category is selected again and its request sent.
TEST(LobbyRoomLoading, AJsonRoomListIsBuiltSortedAndThenTheCategorysListRequested)
{
    LoadFixture f;
    LobbyController::currentGameKind = 5;
    const std::string path = f.ListPath("SitAndGo", L::kFilterAllA);
    f.service->ScriptNext(path, gamewebservice::WebAnswer::Text("1,Web,10,20,5,1/4,h1:9400#"));
    auto reply = std::make_shared<LegacyJsonObject>();
    reply->document.Parse(R"({"_cmd":"roomListJson","count":2,"names":["Few","Many"],"players":[1,3],"maxPlayers":["4","4"],)"
                          R"("amountsA":["1","2"],"amountsB":["1","2"],"amountsC":["1","2"]})");
    ASSERT_FALSE(reply->document.HasParseError());
    UIManager::GetInstance()->ShowLoading(false, true);
    f.lobby->OnExtensionResponse(std::any(reply), LegacyLiterals::kJsonFormat);
    EXPECT_EQ(LobbyController::currentCategory, L::kFilterAllA);
    ASSERT_TRUE(f.Loaded());
    EXPECT_EQ(f.service->RequestCount(path), 1u) << "the category's list is requested again";
    EXPECT_EQ(f.RowNames(4), (std::vector<std::string>{ "Web" }));
    EXPECT_FALSE(UIManager::GetInstance()->IsLoadingShown());
}
// Text rows of list 3: the seat entries that count, the login flow's server, a name twice
// replaced in place, and a malformed row ending the load there.
TEST(LobbyRoomLoading, TextRowsOfListThreeCountTheirSeatsAndComeFromTheLoginFlowsServer)
{
    SortFixture f;
    LobbyController::currentGameKind = 4;
    LoginFlow* flow = f.scope.AddScript<LoginFlow>(gametest::GameClass("LoginFlow"));
    flow->host = "tables.local";
    flow->port = 9400;
    const std::string skip = L::kSeatSkipMark;
    f.lobby->OnTextRoomRowsLoaded({ "x,1,,,a;;b,,Two,,1.5,,1000,2000,9",
                                    "x,2,,,,,None,,0,,1,2,9,extra,fields",
                                    "x,3,,," + skip + ";" + skip + ",,Skipped,,0,,1,2,9",
                                    "x,4,,,a;b;c,,Two,,0,,5,6,9" });
    const auto& rooms = f.events->GroupF.Catalogue->Tables;
    ASSERT_EQ(rooms.size(), 3u);
    EXPECT_EQ(rooms.begin()->first, "Two") << "the second record of a name keeps the first one's place";
    const TableRecord4& two = *rooms.find("Two")->second;
    EXPECT_EQ(two.players, 3);
    EXPECT_EQ(two.id, 4);
    EXPECT_EQ(two.Host, "tables.local");
    EXPECT_EQ(two.Port, 9400);
    EXPECT_EQ(rooms.find("None")->second->players, 0);
    EXPECT_EQ(rooms.find("Skipped")->second->players, 0);
    EXPECT_EQ(rooms.find("Skipped")->second->maxPlayers, "9");
    EXPECT_EQ(f.List(3)->get_childCount(), 3);
    // A short row fails there; the rows before it stay stored.
    EXPECT_THROW(LobbyController::StoreTextRoomRows({ "x,5,,,a,,Five,,0,,1,2,9", "x,6,,,a" }), ScriptExceptionError);
    EXPECT_EQ(rooms.size(), 4u);
    EXPECT_DOUBLE_EQ(rooms.find("Two")->second->extraValue, 0.0);
    EXPECT_THROW(LobbyController::StoreTextRoomRows({ "x,1,,,a,,Seven,,x,,1,2,9" }), ScriptExceptionError);
}
} // namespace lobbyroomliststests
