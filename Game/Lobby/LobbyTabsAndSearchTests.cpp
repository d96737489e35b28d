// The lobby's tab groups, search bar, row filters and custom-rooms view on objects built in code,
// and the room creation request against the game's web service on 127.0.0.1.
#include "Game/Lobby/LobbyController.h"

#include "Game/Home/Testing/WebPanelTestSupport.h"
#include "Game/Lobby/RoomRows.h"
#include "Game/Literals/HomeLiterals.h"
#include "Game/Literals/LobbyLiterals.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Services/UIManager.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "ScriptApi/Rendering/Canvas.h"
#include "ScriptApi/Rendering/Texture.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/Toggle.h"
#include "UI/Core/Button.h"
#include "UI/Core/CanvasUpdateRegistry.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lobbytabsandsearchtests
{
using namespace Game;
using namespace webpaneltest;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace L = GameLiterals::Lobby;

// Tests address children by index, so the order in which objects are created under a parent
// matters.
ScriptRef<api::GameObject> NewObject(const std::string& name, api::GameObject* parent = nullptr)
{
    ScriptRef<api::GameObject> go = api::GameObject::New(ScriptStringNew(name.c_str()).Get());
    if (parent != nullptr)
        go->get_transform()->SetParent(parent->get_transform().Get());
    return go;
}

// The sprites are never drawn; tests compare their pointers to tell which look a tab was given.
ScriptRef<api::Sprite> NewSprite() { return api::NewScriptObject<api::Sprite>(); }

// A group of tabs named after their values, each an image with a label child.
ScriptRef<api::GameObject> NewGroup(const std::vector<std::string>& tabs)
{
    ScriptRef<api::GameObject> group = NewObject("Group");
    for (const std::string& name : tabs)
    {
        // The object's name is what the lobby searches for when it marks the selected tab, and the
        // Image and the Text on the first child are what it paints. Without either component the
        // repaint raises an error.
        ScriptRef<api::GameObject> tab = NewObject(name, group.Get());
        tab->AddComponent<ui::Image>();
        NewObject("Label", tab.Get())->AddComponent<ui::Text>();
    }
    return group;
}

ScriptRef<ui::InputField> NewInput(const char* name) { return NewObject(name)->AddComponent<ui::InputField>(); }

std::string InputText(const ScriptRef<ui::InputField>& input) { return ScriptStringToUtf8(input->get_text().Get()); }

// A lobby with the four look images set and nothing else wired. Tests add just the groups they
// use, or call WireSearchBars when a method touches the panels and inputs as well.
struct TabsFixture : WebPanelFixture
{
    LobbyController* lobby = nullptr;
    NetworkEvents* events = NetworkEvents::GetInstance();
    // Five separate sprites, so a pointer comparison tells a filter look from a category look, and
    // both from a tab that was not repainted.
    ScriptRef<api::Sprite> normal = NewSprite(), selected = NewSprite(), tabNormal = NewSprite(), tabSelected = NewSprite(), other = NewSprite();

    TabsFixture()
        : WebPanelFixture({ L::kCreateNameMissingKey, L::kCreateNameTooShortKey, L::kCreateCodeTooShortKey, L::kCreateFailedAKey, L::kCreateFailedBKey,
                            L::kQuickJoinFailedKey })
    {
        lobby = scope.AddScript<LobbyController>(gametest::GameClass("LobbyController"), false);
        // The lobby reads its looks from Image components, not from sprites directly, so each
        // sprite is wrapped in an image of its own.
        auto look = [](const ScriptRef<api::Sprite>& sprite) {
            ScriptRef<ui::Image> image = NewObject("Look")->AddComponent<ui::Image>();
            image->set_sprite(sprite.Get());
            return image;
        };
        lobby->normalFilterImage = look(normal);
        lobby->selectedFilterImage = look(selected);
        lobby->normalTabImage = look(tabNormal);
        lobby->selectedTabImage = look(tabSelected);
        // The lobby's statics as a fresh game has them: a test before may have chosen a kind.
        LobbyController::currentGameKind = 0;
        // The search bar starts as open. A test that wants OpenSearch to switch objects must
        // therefore call CloseSearch first.
        LobbyController::searchOpen = true;
        LobbyController::alternateStatusMode = false;
        LobbyController::currentCategory = L::kFilterAllA;
    }
    // The lobby's state is static and the events object is shared, so both outlive the fixture.
    // Without this reset a chosen kind, a created room or a catalogue would carry over into the
    // next test.
    ~TabsFixture()
    {
        LobbyController::currentGameKind = 0;
        LobbyController::searchOpen = true;
        LobbyController::alternateStatusMode = false;
        LobbyController::currentCategory = L::kFilterAllA;
        events->customRoomEntry = false;
        events->IdSelection.reset();
        events->IdCatalogueA.reset();
        events->NameCatalogueA.reset();
        events->GroupF.Catalogue.reset();
    }
    // Paints every tab of the group with the other sprite, so a repaint shows.
    void Scribble(api::GameObject* group)
    {
        // Call this before the selection under test. Afterwards a tab still holding this sprite
        // was outside the range and was not the selected one.
        for (int32_t i = 0; i < group->get_transform()->get_childCount(); ++i)
            group->get_transform()->GetChild(i)->GetComponent<ui::Image>()->set_sprite(other.Get());
    }
    static api::Sprite* SpriteOf(api::GameObject* group, int32_t i) { return group->get_transform()->GetChild(i)->GetComponent<ui::Image>()->get_sprite().Get(); }
    static api::Color LabelColour(api::GameObject* group, int32_t i)
    {
        return group->get_transform()->GetChild(i)->GetChild(0)->GetComponent<ui::Text>()->get_color();
    }
    // The custom-rooms view, the form and list 0's search bar.
    void WireSearchBars()
    {
        // Wires every list, not just the current one, so a test can change the kind without
        // further set-up.
        for (size_t i = 0; i < LobbyController::kListCount; ++i)
        {
            const std::string n = std::to_string(i);
            ScriptRef<api::GameObject> panel = NewObject("SearchPanel" + n);
            // ShowPanel needs an Image beside the CanvasGroup, since it switches the image's
            // raycast target as well as the group's alpha.
            panel->AddComponent<ui::Image>();
            lobby->searchPanels[i] = panel->AddComponent<api::CanvasGroup>();
            lobby->closedSearchViews[i] = NewObject("Closed" + n);
            lobby->openSearchButtons[i] = NewObject("OpenButton" + n);
            lobby->closeSearchButtons[i] = NewObject("CloseButton" + n);
            lobby->openSearchObjects[i] = NewObject("OpenObject" + n);
            lobby->closedSearchObjects[i] = NewObject("ClosedObject" + n);
            lobby->listContents[i] = NewObject("List" + n)->get_transform();
            // The groups the closing bar repaints with their current values.
            lobby->filterGroupA[i] = NewGroup({ L::kFilterAllA });
            lobby->filterGroupF[i] = NewGroup({ L::kKey6 });
        }
        lobby->searchInput = NewInput("Search");
        lobby->searchAccessory = NewObject("Accessory");
        lobby->customRoomsView = NewObject("CustomView");
        lobby->customRoomsObject = NewObject("CustomObject");
        lobby->customRoomsButton = NewObject("CustomButton")->AddComponent<ui::Button>();
        lobby->customSearchInput = NewInput("CustomSearch");
        lobby->createRoomForm = NewObject("Form");
        lobby->createNameInput = NewInput("Name");
        lobby->createCodeInput = NewInput("Code");
        // "Title" sits at index 0, which group E's reset skips. The list mode is therefore tab 1
        // and the create mode tab 2.
        lobby->filterGroupE = NewGroup({ "Title", L::kCustomModeList, L::kCustomModeCreate });
        lobby->categoryTabs = NewGroup({ L::kDefaultCategoryTab });
        lobby->categoryTabs->get_transform()->GetChild(0)->GetChild(0)->get_gameObject()->set_name(ScriptStringNew(L::kTabLabel).Get());
        // Activation comes last, so anything it sets off finds the fields already wired.
        lobby->get_gameObject()->SetActive(true);
    }
    // Reads the object's own flag, so the state of a parent plays no part.
    bool Shown(const ScriptRef<api::GameObject>& object) const { return object->get_activeSelf(); }
};

// Each row runs one selection on freshly scribbled tabs. The expected looks show the reset range,
// the marked tab and the tabs left alone in a single string of letters.
TEST(LobbyTabGroups, EachGroupResetsItsRangeAndMarksTheNamedTab)
{
    struct Case
    {
        const char* what;
        char group;
        int32_t kind;
        std::vector<std::string> tabs;
        std::string value;
        std::vector<char> looks; // per tab after the call: n normal, s selected, o untouched
    };
    // Row D, for example: with three tabs the reset ends at 3 - 2 = 1, so tab 2 keeps the
    // scribbled sprite unless it is the selected one, as in the row after it. In row C the reset
    // range is empty and only the marking shows.
    const Case cases[] = {
        { "A resets every tab", 'A', 2, { "x", "y", "z" }, "y", { 'n', 's', 'n' } },
        { "B touches tabs 1 to 5", 'B', 0, { "t", "1", "2", "3", "4", "5", "6" }, "3", { 'o', 'n', 'n', 's', 'n', 'n', 'o' } },
        { "C with one child resets nothing", 'C', 0, { "only" }, "only", { 's' } },
        { "D leaves its last tab", 'D', 0, { "4", "6", "9" }, "4", { 's', 'n', 'o' } },
        { "D's last tab is still marked", 'D', 0, { "4", "6", "9" }, "9", { 'n', 'n', 's' } },
        { "surrounding blanks find the tab", 'F', 7, { "2", "6" }, " 6 ", { 'n', 's' } },
        { "F has no group in kind 1", 'F', 1, { "2", "6" }, "2", { 'o', 'o' } },
        { "G in kind 5", 'G', 5, { "a", "b" }, "a", { 's', 'n' } },
        { "G has no group in kind 4", 'G', 4, { "a", "b" }, "a", { 'o', 'o' } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TabsFixture f;
        LobbyController::currentGameKind = c.kind;
        ScriptRef<api::GameObject> group = NewGroup(c.tabs);
        f.Scribble(group.Get());
        // The group is wired at the kind's list even for the rows where it must not be used.
        // Untouched tabs there prove that the kind was turned away, not that a container was
        // missing.
        const int32_t list = LobbyController::ListOfKind(c.kind);
        std::string* field = nullptr;
        switch (c.group)
        {
        case 'A': f.lobby->filterGroupA[size_t(list)] = group; field = &f.lobby->filterValueA; break;
        case 'B': f.lobby->filterGroupB = group; field = &f.lobby->filterValueB; break;
        case 'C': f.lobby->filterGroupC = group; field = &f.lobby->filterValueC; break;
        case 'D': f.lobby->filterGroupD = group; field = &f.lobby->filterValueD; break;
        case 'F': f.lobby->filterGroupF[size_t(list)] = group; field = &f.lobby->filterValueF; break;
        default: f.lobby->filterGroupG[size_t(list)] = group; field = &f.lobby->filterValueG; break;
        }
        // Kept for the rows in which the kind has no such group, where the field must not change.
        const std::string before = *field;
        switch (c.group)
        {
        case 'A': f.lobby->SelectFilterA(c.value); break;
        case 'B': f.lobby->SelectFilterB(c.value); break;
        case 'C': f.lobby->SelectFilterC(c.value); break;
        case 'D': f.lobby->SelectFilterD(c.value); break;
        case 'F': f.lobby->SelectFilterF(c.value); break;
        default: f.lobby->SelectFilterG(c.value); break;
        }
        // Two untouched tabs at the start mean the call did nothing. Group B leaves only tab 0
        // alone, so it does not count. Row C has a single look, but its first comparison is false,
        // so looks[1] is not read.
        const bool untouched = c.looks[0] == 'o' && c.looks[1] == 'o';
        EXPECT_EQ(*field, untouched ? before : c.value) << "the stored value keeps its blanks";
        for (size_t i = 0; i < c.looks.size(); ++i)
        {
            api::Sprite* expected = c.looks[i] == 'n' ? f.normal.Get() : c.looks[i] == 's' ? f.selected.Get() : f.other.Get();
            EXPECT_EQ(TabsFixture::SpriteOf(group.Get(), int32_t(i)), expected) << i;
            // Scribble changes sprites only, so label colours are compared just for tabs that the
            // call painted.
            if (c.looks[i] != 'o')
            {
                EXPECT_EQ(TabsFixture::LabelColour(group.Get(), int32_t(i)), c.looks[i] == 's' ? api::Color(0, 0, 0, 1) : api::Color(1, 1, 1, 1));
            }
        }
    }
}

// Covers the early return for an unchanged value and the state left behind when a selection fails
// halfway.
TEST(LobbyTabGroups, TheSelectedValueIsNotRepaintedAndAMissingTabFailsAfterTheReset)
{
    TabsFixture f;
    ScriptRef<api::GameObject> group = NewGroup({ "4", "6", "9" });
    f.lobby->filterGroupD = group;
    f.Scribble(group.Get());
    // Passing the current value must leave the scribbled sprites in place.
    f.lobby->SelectFilterD(f.lobby->filterValueD);
    EXPECT_EQ(TabsFixture::SpriteOf(group.Get(), 0), f.other.Get());
    // Group D stores first and then resets tabs 0 and 1, so when the search for "7" fails the
    // field already holds "7" and tab 1 already has the normal look.
    EXPECT_THROW(f.lobby->SelectFilterD("7"), ScriptExceptionError);
    EXPECT_EQ(f.lobby->filterValueD, "7");
    EXPECT_EQ(TabsFixture::SpriteOf(group.Get(), 1), f.normal.Get());
    // Group B needs six children.
    f.lobby->filterGroupB = NewGroup({ "t", "1", "2" });
    // The fixed range runs to index 5, but this group ends at index 2, so the reset itself fails.
    EXPECT_THROW(f.lobby->SelectFilterB("1"), ScriptExceptionError);
    // Group A of list 0 logs its tab count and the value.
    f.lobby->filterGroupA[0] = NewGroup({ "all", "low" });
    f.lobby->SelectFilterA("low");
    // The current kind is 0, whose list is the one that logs. The group has two tabs, hence the
    // "2" after the log text.
    EXPECT_TRUE(f.log.Contains(std::string(L::kFilterCountLog) + "2"));
    EXPECT_TRUE(f.log.Contains("low"));
}

// Closing and then opening must leave the objects of the current kind's list in opposite states.
// Kind 3 is the exception: it opens without a close button or accessory.
TEST(LobbySearchBar, OpeningAndClosingSwitchTheCurrentListsObjects)
{
    struct Case
    {
        int32_t kind;
        bool closeButtonShown, accessoryShown;
    };
    for (const Case& c : { Case{ 0, true, true }, Case{ 2, true, true }, Case{ 3, false, false } })
    {
        SCOPED_TRACE(c.kind);
        TabsFixture f;
        f.WireSearchBars();
        LobbyController::currentGameKind = c.kind;
        const size_t list = size_t(LobbyController::ListOfKind(c.kind));
        // The fixture starts with an open bar, and OpenSearch leaves the objects of an open bar
        // alone. Closing first makes the later opening do its full work.
        f.lobby->CloseSearch();
        EXPECT_FALSE(LobbyController::searchOpen);
        EXPECT_EQ(f.lobby->searchPanels[list]->get_alpha(), 0.0f);
        EXPECT_FALSE(f.lobby->searchPanels[list]->get_blocksRaycasts());
        EXPECT_TRUE(f.Shown(f.lobby->closedSearchViews[list]));
        EXPECT_TRUE(f.Shown(f.lobby->openSearchButtons[list]));
        EXPECT_FALSE(f.Shown(f.lobby->closeSearchButtons[list]));
        EXPECT_FALSE(f.lobby->searchInput->get_gameObject()->get_activeSelf());
        // Typed while the bar is closed, so the empty text further down shows that opening clears
        // the input.
        f.lobby->searchInput->set_text(ScriptStringNew("abc").Get());
        f.lobby->OpenSearch();
        EXPECT_TRUE(LobbyController::searchOpen);
        EXPECT_EQ(InputText(f.lobby->searchInput), "");
        EXPECT_EQ(f.lobby->searchPanels[list]->get_alpha(), 1.0f);
        EXPECT_TRUE(f.lobby->searchPanels[list]->GetComponent<ui::Image>()->get_raycastTarget());
        EXPECT_FALSE(f.Shown(f.lobby->closedSearchViews[list]));
        EXPECT_FALSE(f.Shown(f.lobby->openSearchButtons[list]));
        EXPECT_EQ(f.Shown(f.lobby->closeSearchButtons[list]), c.closeButtonShown);
        // The open-search object follows the same rule as the close button, so one flag of the
        // case serves both.
        EXPECT_EQ(f.Shown(f.lobby->openSearchObjects[list]), c.closeButtonShown);
        EXPECT_EQ(f.Shown(f.lobby->searchAccessory), c.accessoryShown);
        // Only list 0 has custom-rooms objects: the view must be hidden and the button that leads
        // to it shown again.
        if (c.kind == 0)
        {
            EXPECT_FALSE(f.Shown(f.lobby->customRoomsView));
            EXPECT_TRUE(f.lobby->customRoomsButton->get_gameObject()->get_activeSelf());
        }
    }
}

// Covers the parts of OpenSearch and CloseSearch that run without any object being switched: the
// flags, the category selection and the clearing of the remembered filter values.
TEST(LobbySearchBar, AnOpenBarKeepsItsTextAndKindEightChangesNoObject)
{
    TabsFixture f;
    f.WireSearchBars();
    LobbyController::currentGameKind = 2;
    f.lobby->searchInput->set_text(ScriptStringNew("abc").Get());
    LobbyController::alternateStatusMode = true;
    // The bar is already open, so the text survives, yet alternateStatusMode is still reset
    // because that line lies outside the check.
    f.lobby->OpenSearch();
    EXPECT_EQ(InputText(f.lobby->searchInput), "abc");
    EXPECT_FALSE(LobbyController::alternateStatusMode);
    // A pending clear makes the category be selected anew: its list is requested.
    f.lobby->clearFirstList = true;
    f.lobby->OpenSearch();
    EXPECT_FALSE(f.lobby->clearFirstList);
    // The expected address is built by the lobby's own method for the current kind, so the test
    // does not repeat its format.
    const std::string address = LobbyController::RoomListAddress();
    // An empty roomListRequest means that the answer has been handled. The count after it shows
    // that exactly one request went out for both openings together.
    EXPECT_TRUE(f.RunUntil([&] { return !f.lobby->roomListRequest; }));
    EXPECT_EQ(f.RequestsTo(address), 1u);

    // The objects were created active and must stay so. The filter value does change: it is
    // emptied and SelectFilterA finds no group for this kind.
    LobbyController::currentGameKind = 8;
    f.lobby->CloseSearch();
    EXPECT_TRUE(f.Shown(f.lobby->closeSearchButtons[0])) << "kind 8 changes no object";
    EXPECT_TRUE(f.lobby->filterValueA.empty()) << "kind 8 has no group A: the remembered value is not stored back";
    LobbyController::currentGameKind = 1;
    f.lobby->filterValueF = "6";
    f.lobby->CloseSearch();
    EXPECT_TRUE(f.lobby->filterValueF.empty()) << "kind 1 has no group F";
}

// ---- Row filters ----

struct FilterFixture : TabsFixture
{
    // Gives every list a content object and a hide toggle, and creates the kind-4 catalogue that
    // the rows of these tests are checked against.
    FilterFixture()
    {
        for (size_t i = 0; i < LobbyController::kListCount; ++i)
        {
            lobby->listContents[i] = NewObject("List" + std::to_string(i))->get_transform();
            lobby->hideFullToggles[i] = NewObject("Hide" + std::to_string(i))->AddComponent<ui::Toggle>();
        }
        lobby->searchInput = NewInput("Search");
        lobby->customSearchInput = NewInput("CustomSearch");
        events->GroupF.Catalogue = std::make_shared<TableDirectory4>();
    }
    // A kind-4 room and its row.
    void Room(const std::string& name, int32_t players, const char* seats)
    {
        // The record and the row share one name, which ties the row to its player and seat counts.
        // Kind 4 keeps its seats as text, hence the character pointer. The row goes under list 3,
        // the list the kind-4 tests read.
        auto room = std::make_shared<TableRecord4>();
        room->RoomName = name;
        room->players = players;
        room->maxPlayers = seats;
        events->GroupF.Catalogue->Tables.Set(name, room);
        ScriptRef<api::GameObject> row = NewObject(name, lobby->listContents[3]->get_gameObject().Get());
        // Both components are needed: the restripe fails on a child that lacks the row component
        // or the background image.
        row->AddComponent<ui::Image>();
        row->AddComponent<RoomRow3>();
    }
    // Returns the names in child order, so a comparison checks the order of the rows as well as
    // which ones are shown.
    std::vector<std::string> Visible() const
    {
        std::vector<std::string> names;
        api::Transform* list = lobby->listContents[3].Get();
        for (int32_t i = 0; i < list->get_childCount(); ++i)
            if (list->GetChild(i)->get_gameObject()->get_activeSelf())
                names.push_back(ScriptStringToUtf8(list->GetChild(i)->get_name().Get()));
        return names;
    }
    // The index counts hidden rows too, so it is the order of creation and not the position on
    // screen.
    api::Color RowColour(int32_t i) const { return lobby->listContents[3]->GetChild(i)->GetComponent<ui::Image>()->get_color(); }
    // Setting the text does not filter by itself here; the search is applied explicitly after it.
    void Search(const char* text)
    {
        lobby->searchInput->set_text(ScriptStringNew(text).Get());
        lobby->ApplyRoomSearch();
    }
};

// Full rooms are hidden by the toggle and the others by the search text, and one must not bring
// back what the other hides. The stripes follow the visible rows only.
TEST(LobbyRowFilters, FullRoomsFollowTheToggleAndTheOthersTheUpperCasedSearch)
{
    FilterFixture f;
    LobbyController::currentGameKind = 4;
    f.Room("ABC", 1, "6");
    f.Room("full", 6, "6");
    f.Room("abc", 0, "6");
    f.Room("XAB", 2, "6");
    f.Room("over", 9, "6");
    f.lobby->hideFullToggles[3]->set_isOn(true);
    f.lobby->ApplyHideFullRooms();
    EXPECT_EQ(f.Visible(), (std::vector<std::string>{ "ABC", "abc", "XAB" })) << "as many players as seats, or more, is full";
    // The text is upper-cased to "AB" but the room names are not. "ABC" and "XAB" therefore match,
    // while "abc" does not.
    f.Search("ab");
    EXPECT_EQ(f.Visible(), (std::vector<std::string>{ "ABC", "XAB" }));
    EXPECT_EQ(f.RowColour(0), api::Color(1, 1, 1, 1));
    // Index 3 because the hidden "full" and "abc" still count as children. Among the visible rows
    // it is the second and takes the tinted stripe, while "ABC" stays white.
    EXPECT_EQ(f.RowColour(3), api::Color(221.0f / 255.0f, 226.0f / 255.0f, 1.0f, 1.0f)) << "XAB is the second visible row";
    f.Search("");
    EXPECT_EQ(f.Visible(), (std::vector<std::string>{ "ABC", "abc", "XAB" })) << "full rooms stay hidden whatever the search";
    // The custom-rooms view searches with its own input.
    LobbyController::alternateStatusMode = true;
    // The normal search input is empty at this point, so the single match can only come from the
    // custom one: "x" becomes "X" and matches "XAB".
    f.lobby->customSearchInput->set_text(ScriptStringNew("x").Get());
    f.lobby->ApplyRoomSearch();
    EXPECT_EQ(f.Visible(), (std::vector<std::string>{ "XAB" }));
    // Kinds 6 and 7 are left as they are.
    LobbyController::currentGameKind = 6;
    // With the toggle off the full rooms would come back if the filter ran. The unchanged result
    // shows that nothing was applied for kind 6.
    f.lobby->hideFullToggles[3]->set_isOn(false);
    f.lobby->ApplyHideFullRooms();
    EXPECT_EQ(f.Visible(), (std::vector<std::string>{ "XAB" }));
}

// A malformed child raises the error even when it is hidden, so visibility does not excuse a child
// from the check. Both ways into the restripe, the toggle and the search, are tried.
TEST(LobbyRowFilters, AChildThatIsNotARowEndsTheRestripeHiddenOrNot)
{
    struct Case
    {
        const char* what;
        bool rowComponent, image, active;
    };
    const Case cases[] = {
        { "a hidden child without the row component", false, true, false },
        { "a shown child without the row component", false, true, true },
        { "a hidden row without its background image", true, false, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        FilterFixture f;
        LobbyController::currentGameKind = 4;
        // A proper room comes first, so the failure is down to the stray child and not to an empty
        // list.
        f.Room("ABC", 1, "6");
        ScriptRef<api::GameObject> stray = NewObject("stray", f.lobby->listContents[3]->get_gameObject().Get());
        if (c.image)
            stray->AddComponent<ui::Image>();
        if (c.rowComponent)
            stray->AddComponent<RoomRow3>();
        stray->SetActive(c.active);
        EXPECT_THROW(f.lobby->ApplyHideFullRooms(), ScriptExceptionError);
        EXPECT_THROW(f.Search(""), ScriptExceptionError);
    }
}

// ---- Custom rooms and room creation ----

TEST(LobbyCustomRooms, TheFirstOpeningShowsTheFormAndTheListModeReloadsListZero)
{
    TabsFixture f;
    f.WireSearchBars();
    LobbyController::currentGameKind = 0;
    // Text left from an earlier visit; opening the view in create mode must clear it.
    f.lobby->createNameInput->set_text(ScriptStringNew("typed").Get());
    f.lobby->OpenCustomRooms();
    EXPECT_TRUE(LobbyController::alternateStatusMode);
    EXPECT_FALSE(LobbyController::searchOpen);
    EXPECT_TRUE(f.events->customRoomEntry);
    EXPECT_TRUE(f.Shown(f.lobby->customRoomsView));
    // No mode was chosen before, so the form appearing shows that create is the mode the lobby
    // starts with.
    EXPECT_TRUE(f.Shown(f.lobby->createRoomForm));
    EXPECT_EQ(InputText(f.lobby->createNameInput), "") << "the form opens cleared";
    // Group E uses the category looks: the selected sprite differs from the filter tabs' one, and
    // an unselected label is violet instead of white.
    EXPECT_EQ(TabsFixture::SpriteOf(f.lobby->filterGroupE.Get(), 2), f.tabSelected.Get());
    EXPECT_EQ(TabsFixture::LabelColour(f.lobby->filterGroupE.Get(), 1), api::Color(197.0f / 255.0f, 126.0f / 255.0f, 242.0f / 255.0f, 1.0f));
    f.lobby->SelectFilterE(L::kCustomModeList);
    EXPECT_FALSE(f.Shown(f.lobby->createRoomForm));
    EXPECT_TRUE(f.lobby->customSearchInput->get_gameObject()->get_activeSelf());
    // The flag stays set after the list was requested. It is for the next OpenSearch, which
    // selects the category again because of it.
    EXPECT_TRUE(f.lobby->clearFirstList);
    // The request may be answered before the call returns: the service's count says it was made.
    EXPECT_TRUE(f.RunUntil([&] { return !f.lobby->roomListRequest; }));
    EXPECT_EQ(f.service->RequestCount(f.Path(L::kListUrlFixedB)), 1u) << "the view's list comes from its own address";
}

// The first four rows stop at the form and must send nothing. The last one carries characters that
// would split a query string, and follows the request through to the stored room.
TEST(LobbyCustomRooms, TheFormChecksTheNameAndCodeAndTheRequestCarriesThemEscaped)
{
    struct Case
    {
        std::string name, code;
        const char* message; // null: the request goes out
    };
    // The lengths sit right at the limits: "ab" is one short of a name and "abc" one short of a
    // code, while "abc" as a name passes and leaves the code as the reason.
    const Case cases[] = {
        { "", "abcd", L::kCreateNameMissingKey },
        { "ab", "abcd", L::kCreateNameTooShortKey },
        { "abc", "", L::kCreateCodeTooShortKey },
        { "abc", "abc", L::kCreateCodeTooShortKey },
        { "a&b c", "co&de", nullptr },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name + "/" + c.code);
        TabsFixture f;
        f.WireSearchBars();
        // The '=' inside the value checks that it is escaped as well: the service has to receive
        // "acc=1" whole under its one parameter.
        f.session->accountParam = "acc=1";
        f.lobby->createNameInput->set_text(ScriptStringNew(c.name.c_str()).Get());
        f.lobby->createCodeInput->set_text(ScriptStringNew(c.code.c_str()).Get());
        // Set directly, since no group D is wired here. The routine only reads the field, first
        // for the request and later for the room's seat count.
        f.lobby->filterValueD = "9";
        const std::string path = f.Path(GameLiterals::Home::kCreateRoomPath);
        f.lobby->OnCreateRoomClicked();
        if (c.message != nullptr)
        {
            EXPECT_EQ(f.Messages(), std::vector<std::string>{ WebPanelFixture::Text(c.message) });
            EXPECT_EQ(f.service->RequestCount(path), 0u);
            continue;
        }
        // The routine sets IdSelection once the reply is parsed, so its presence marks the point
        // from which the request and the room can be examined.
        ASSERT_TRUE(f.RunUntil([&] { return bool(f.events->IdSelection); }));
        const gamewebservice::WebRequest request = f.service->RequestsFor(path).front();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.Value("entry"), "a&b c");
        EXPECT_EQ(request.Value("password"), "co&de");
        EXPECT_EQ(request.Value("web"), "acc=1");
        EXPECT_EQ(request.Value("size"), "9");
        const TableRecord0& room = *f.events->IdSelection;
        EXPECT_EQ(room.RoomName, "a&b c");
        EXPECT_EQ(room.Host, "127.0.0.1");
        EXPECT_EQ(room.Port, 9339);
        EXPECT_EQ(room.amountA, 1.0);
        EXPECT_EQ(room.amountD, 200.0);
        EXPECT_EQ(room.maxPlayers, 9);
        // The routine does not set the player count, so a new room starts with the record's
        // default.
        EXPECT_EQ(room.players, 0);
        EXPECT_TRUE(f.events->customRoomEntry);
        EXPECT_EQ(f.lobby->filterValueE, L::kCustomModeList);
        // Both the raw and the escaped form are looked for, since logging the full address would
        // reveal the second one only.
        EXPECT_FALSE(f.log.Contains("co&de")) << "the code is not logged";
        EXPECT_FALSE(f.log.Contains("co%26de")) << "the code is not logged";
        // Switching to the list mode started a room list request. Waiting for it here keeps it
        // from still running when the fixture goes.
        EXPECT_TRUE(f.RunUntil([&] { return !f.lobby->roomListRequest; }));
    }
}

TEST(LobbyCustomRooms, ARefusalShowsItsMessageAndKeepsTheCreatedRoom)
{
    TabsFixture f;
    f.WireSearchBars();
    const std::string path = f.Path(GameLiterals::Home::kCreateRoomPath);
    // The reply names both errors with B first, yet A's message is expected, because A is tested
    // first. It has only three fields, so it also shows that a refusal is recognised before the
    // field count is checked.
    f.service->ScriptNext(path, gamewebservice::WebAnswer::Text(std::string("x#") + L::kCreateReplyErrorB + "#" + L::kCreateReplyErrorA));
    f.lobby->createNameInput->set_text(ScriptStringNew("abc").Get());
    f.lobby->createCodeInput->set_text(ScriptStringNew("abcd").Get());
    f.lobby->OnCreateRoomClicked();
    ASSERT_TRUE(f.RunUntil([&] { return !f.Messages().empty(); }));
    EXPECT_EQ(f.Messages(), std::vector<std::string>{ WebPanelFixture::Text(L::kCreateFailedAKey) });
    // The refusal returns before a record is made, so the selection stays empty.
    EXPECT_FALSE(f.events->IdSelection);
}

// The view's objects, made here with no canvas (their images queued for a rebuild that no
// frame of theirs runs, and no canvas renderer beside them), go with the test: the next
// canvas update, a later test's, meets none of them.
TEST(LobbyCustomRooms, TheViewsObjectsGoWithTheTestAndALaterCanvasUpdateMeetsNone)
{
    // Only the id is kept outside the block. A pointer could not be used after the fixture has
    // gone, whereas looking up an id simply yields null.
    int32_t panel = 0;
    {
        TabsFixture f;
        f.WireSearchBars();
        f.lobby->OpenCustomRooms();
        panel = f.lobby->searchPanels[0]->GetComponent<ui::Image>()->GetInstanceID();
        // Proves that the id resolves while the view is alive; without this the null at the end
        // would say nothing.
        ASSERT_NE(::Object::IDToPointer(panel), nullptr);
    }
    gametest::GameScope later;
    LogCapture log;
    // Runs the rebuild that the images were queued for. A leftover entry of the ended test would
    // show up in the log captured just above.
    ui::CanvasUpdateRegistry::PerformUpdate();
    EXPECT_EQ(::Object::IDToPointer(panel), nullptr);
    EXPECT_FALSE(log.Contains("NullReferenceException"));
}
} // namespace lobbytabsandsearchtests

// ---- Quick join and the server switch ----

namespace lobbyquickjointests
{
using lobbytabsandsearchtests::TabsFixture;
namespace L = GameLiterals::Lobby;
using namespace Game;

// The table pins down how a name changes per kind. For kinds 5 and 7 the switch reverses the rule:
// kind 5 capitalises only after one, kind 7 only without one. "_tbl" turns into " Table", and kind
// 6 drops the underscore, so "x_any" becomes "xany".
TEST(LobbyQuickJoin, TheRoomNameRulesOfEachKindOnTheSameServerAndAfterASwitch)
{
    struct Case
    {
        int32_t kind;
        std::string name;
        bool afterSwitch;
        std::string joined;
    };
    const Case cases[] = {
        { 1, "abc", false, "abc" },  { 2, "abc", false, "Abc" },       { 3, "abc", false, "Abc" },       { 4, "abc", false, "Abc" },
        { 5, "abc", false, "abc" },  { 6, "abc", false, "abc" },       { 7, "abc", false, "Abc" },       { 5, "abc", true, "Abc" },
        { 7, "abc", true, "abc" },   { 2, "x_tbl_any", false, "X Table_any" }, { 6, "x_any", false, "xany" },
        { 1, "a*b", false, "A*b" },  { 1, "a_tbl*", true, "a Table*" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.kind) + " " + c.name + (c.afterSwitch ? " after a switch" : ""));
        EXPECT_EQ(LobbyController::JoinRoomName(c.kind, c.name, c.afterSwitch), c.joined);
    }
    // Kind 2 capitalises the first letter and fails on an empty name, whereas kind 6 returns it
    // unchanged.
    EXPECT_THROW(LobbyController::JoinRoomName(2, "", false), ScriptExceptionError);
    EXPECT_EQ(LobbyController::JoinRoomName(6, "", false), "");
}

struct QuickJoinFixture : TabsFixture
{
    QuickJoinFixture()
    {
        WireSearchBars();
        session->SetHost("127.0.0.1");
        session->accountParam = "a&b c";
        session->Connected = true;
        session->Reconnecting = false;
    }
    // These session, event and flow values are shared between tests, so they are put back here;
    // the base destructor then resets the lobby's own state.
    ~QuickJoinFixture()
    {
        session->Connected = false;
        session->Reconnecting = false;
        events->GroupE.Key.clear();
        events->GroupG.Key.clear();
        RoomJoinFlags::Flow2 = false;
    }
    std::string Path() const { return WebPanelFixture::Path("rooms/quick.txt"); }
    // Runs the quick join against the reply until its request was answered and read.
    void QuickJoin(int32_t kind, const std::string& reply)
    {
        LobbyController::currentGameKind = kind;
        // The reply has to be queued before the coroutine starts, because the request may be
        // answered right away.
        service->ScriptNext(Path(), gamewebservice::WebAnswer::Text(reply));
        lobby->StartCoroutine(lobby->QuickJoinRoutine());
        // ASSERT_TRUE returns from this helper only, not from the test that called it, and
        // requires the helper to return void. The frames after it give the coroutine time to read
        // the answer.
        ASSERT_TRUE(RunUntil([&] { return service->RequestCount(Path()) == 1; }));
        webrequesttest::FramesSettled(10, [&] { scope.Frame(0.02); });
    }
};

TEST(LobbyQuickJoin, ARoomOnTheSameServerIsJoinedAtOnceWithItsUpperCasedKey)
{
    QuickJoinFixture f;
    // Set beforehand, so that finding it false afterwards proves the quick join cleared it.
    RoomJoinFlags::Flow2 = true;
    // The host in the reply equals the session's host, so no switch is needed. The name "abc" ends
    // up as the key "ABC".
    f.QuickJoin(2, "5#abc#127.0.0.1:9339");
    EXPECT_EQ(f.events->GroupE.Key, "ABC");
    EXPECT_FALSE(RoomJoinFlags::Flow2) << "the flow's flag is cleared before the join";
    const gamewebservice::WebRequest request = f.service->RequestsFor(f.Path()).front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.Value("account"), "a&b c") << "the account value arrives whole: " << request.target;
    EXPECT_EQ(request.Value("kind"), "Omaha");
    EXPECT_FALSE(f.log.Contains("a&b c")) << "the account value is not logged";
    EXPECT_FALSE(f.log.Contains("a%26b")) << "the account value is not logged";
}

TEST(LobbyQuickJoin, KindFiveAsksForFourSeatsAndARefusalShowsItsMessage)
{
    QuickJoinFixture f;
    // A value other than the expected one: if kind 5 read group F, the request would carry "9".
    f.lobby->filterValueF = "9";
    f.QuickJoin(5, L::kQuickJoinReplyError);
    EXPECT_EQ(f.service->RequestsFor(f.Path()).front().Value("seats"), L::kKey4);
    EXPECT_EQ(f.Messages(), std::vector<std::string>{ webpaneltest::WebPanelFixture::Text(L::kQuickJoinFailedKey) });
    EXPECT_FALSE(UIManager::GetInstance()->IsLoadingShown());
}

// A room on another server whose address has no usable port leaves the connection as it was:
// the failure is shown before anything is disconnected.
TEST(LobbyQuickJoin, AnAddressWithoutAUsablePortLeavesTheConnectionUp)
{
    // Three ways for a port to be unusable: not a number, absent, and 70000, which is above the
    // 65535 a port can hold.
    struct Case
    {
        int32_t kind;
        const char* reply;
    };
    for (const Case& c : { Case{ 2, "5#abc#LOCALHOST:x" }, Case{ 2, "5#abc#other" }, Case{ 0, "5#abc#other:70000" } })
    {
        SCOPED_TRACE(c.reply);
        QuickJoinFixture f;
        f.QuickJoin(c.kind, c.reply);
        // Connected and Reconnecting are both as the fixture set them, so the address was judged
        // before the switch began.
        EXPECT_TRUE(f.session->Connected);
        EXPECT_FALSE(f.session->Reconnecting);
        EXPECT_EQ(f.Messages(), std::vector<std::string>{ webpaneltest::WebPanelFixture::Text(L::kQuickJoinFailedKey) });
        EXPECT_FALSE(UIManager::GetInstance()->IsLoadingShown());
        EXPECT_TRUE(f.log.Contains(L::kBadServerAddressLog));
    }
}
} // namespace lobbyquickjointests

// ---- Leaving the lobby ----

namespace lobbyexitstests
{
using lobbytabsandsearchtests::NewObject;
using lobbytabsandsearchtests::TabsFixture;
namespace L = GameLiterals::Lobby;
using namespace Game;

TEST(LobbyExits, LeavingWhileDisconnectedChangesTheSceneSevenTenthsOfASecondLater)
{
    TabsFixture f;
    f.lobby->get_gameObject()->SetActive(true);
    // The delay under test belongs to the disconnected case, so the test stops here if the client
    // is connected.
    ASSERT_FALSE(f.session->GetClient().IsConnected());
    GlobalSettings::nextScene.clear();
    f.lobby->LeaveLobby();
    EXPECT_TRUE(UIManager::GetInstance()->IsLoadingShown());
    // Six frames of 0.1 s stay below the 0.7 s delay. The three after them bring the total to 0.9
    // s, far enough past it that rounding of the frame times cannot matter.
    for (int i = 0; i < 6; ++i)
        f.scope.Frame(0.1);
    EXPECT_TRUE(gametest::RequestedScenes().empty()) << "0.6 s in";
    for (int i = 0; i < 3; ++i)
        f.scope.Frame(0.1);
    // The scene requested is the loading scene; the login scene is only named in nextScene as the
    // one to follow.
    EXPECT_EQ(gametest::RequestedScenes(), std::vector<std::string>{ L::kLoadingScene });
    EXPECT_EQ(GlobalSettings::nextScene, L::kLoginScene);
    GlobalSettings::nextScene.clear();
}

TEST(LobbyExits, SigningOutSkipsTheNextListRequestAndSwitchesAtOnce)
{
    TabsFixture f;
    UIManager* manager = UIManager::GetInstance();
    ScriptRef<OrvexEngine::GameObject> banner = NewObject("Banner");
    manager->bannerObject = banner;
    // Shown first, so that the hidden overlay further down is the work of SignOut.
    manager->ShowLoading(false, true);
    f.lobby->SignOut();
    EXPECT_TRUE(f.session->Reconnecting);
    EXPECT_FALSE(banner->get_activeSelf());
    EXPECT_FALSE(manager->IsLoadingShown());
    // Signing out requests the login scene directly and without running a frame, unlike leaving
    // the lobby.
    EXPECT_EQ(gametest::RequestedScenes(), std::vector<std::string>{ L::kLoginScene });
    // The manager is shared, so it must not keep pointing at an object that belongs to this test.
    manager->bannerObject = nullptr;
    f.session->Reconnecting = false;
    // The title entries' predicate matches the current kind only.
    LobbyController::currentGameKind = 8;
    LobbyTitleEntry entry;
    entry.kind = 8;
    EXPECT_TRUE(LobbyController::IsCurrentKind(entry));
    entry.kind = 0;
    EXPECT_FALSE(LobbyController::IsCurrentKind(entry));
}

// The overlay is shown again after 0.3 s, and this must not extend the time. After four more
// frames, at 0.7 s, the routine's 0.5 s are over and the overlay has to be gone.
TEST(LobbyExits, TheTimedOverlayIsHiddenAtItsEnd)
{
    TabsFixture f;
    f.lobby->get_gameObject()->SetActive(true);
    f.lobby->StartCoroutine(LobbyController::ShowLoadingForRoutine(0.5f));
    EXPECT_TRUE(UIManager::GetInstance()->IsLoadingShown());
    for (int i = 0; i < 3; ++i)
        f.scope.Frame(0.1);
    UIManager::GetInstance()->ShowLoading(false, true);
    for (int i = 0; i < 4; ++i)
        f.scope.Frame(0.1);
    EXPECT_FALSE(UIManager::GetInstance()->IsLoadingShown());
}
} // namespace lobbyexitstests
