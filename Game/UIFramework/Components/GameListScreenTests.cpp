// The game list built from the game switches (called directly: at start the server's list is
// used) and from the server's list: which slots show, in which order, at which scale, and when
// one entry is shown large instead of laid out.
#include "Game/UIFramework/Components/GameListScreen.h"

#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Services/Localization.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SessionManager.h"
#include "Game/UIFramework/Components/Testing/ComponentTestSupport.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include <gtest/gtest.h>

namespace gamelistscreentests
{
using namespace Game;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace lit = GameLiterals::UIFramework;

// Builds a screen, its layout and an entry prefab by hand, and keeps the process-wide settings of
// one test out of the next. The saved copies are member initialisers, so they are taken before the
// constructor body overwrites the settings; saving them after those resets would keep the test
// values instead. The destructor writes them back, also when a failed ASSERT leaves the test
// early.
struct GameListFixture
{
    componenttest::ComponentScope scope;
    ScriptRef<api::GameObject> screenObject;
    ScriptRef<GameListScreen> screen;
    ScriptRef<GameListLayout> layout;
    ScriptRef<api::GameObject> prefab;
    // The same sprites as in the screen's entrySprites, at the same indices, so a test can tell by
    // pointer which slot's picture an entry received.
    std::vector<ScriptRef<api::Sprite>> sprites;
    // The settings the screen reads, put back after the test.
    std::array<int32_t, 2> offSwitches = GlobalSettings::offSwitches;
    std::array<int32_t, 10> featureSwitches = GlobalSettings::featureSwitches;
    std::optional<std::vector<GameEntry>> entryList = GlobalSettings::entryList;
    std::string startupText3 = PlayerRegistry::GetInstance()->startupText3;
    gametest::SessionGameKind gameKind{ 0 };

    GameListFixture()
    {
        PlayerRegistry::GetInstance()->startupText3 = "7"; // not the last switch's value unless a test says so
        GlobalSettings::offSwitches = { 0, 0 };
        // With every switch at 0 and the number at 7, switch 39 does not match the number either,
        // so slot 7 stays hidden and a test starts from no entries at all.
        GlobalSettings::featureSwitches = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
        prefab = scope.MakeRectObject("EntryPrefab");
        prefab->AddComponent<ui::Image>();
        componenttest::ComponentScope::AddGameComponent<GameListEntry>(prefab.Get(), "GameListEntry");
        ScriptRef<api::GameObject> label = scope.MakeRectObject(lit::kGameListLabelChild, prefab.Get());
        label->AddComponent<ui::Text>();
        ScriptRef<api::GameObject> badge = scope.MakeRectObject("Badge", prefab.Get());
        // The badge starts hidden, so a visible one in an entry must come from the build.
        badge->SetActive(false);
        prefab->GetComponent<GameListEntry>()->badge = badge;
        // The prefab is inactive, so an active entry proves that the screen switched its copy on.
        prefab->SetActive(false);

        screenObject = scope.MakeRectObject("GameList");
        // Layout and screen sit on one object: the entries become its children, and its scale is
        // what ScreenScale reads.
        layout = componenttest::ComponentScope::AddGameComponent<GameListLayout>(screenObject.Get(), "GameListLayout");
        screen = componenttest::ComponentScope::AddGameComponent<GameListScreen>(screenObject.Get(), "GameListScreen");
        screen->entryPrefab = prefab;
        SetSprites(kGameSlotCount);
    }
    ~GameListFixture()
    {
        GlobalSettings::offSwitches = offSwitches;
        GlobalSettings::featureSwitches = featureSwitches;
        GlobalSettings::entryList = entryList;
        PlayerRegistry::GetInstance()->startupText3 = startupText3;
    }

    // Replaces both the script array and the local list, so pointers read from sprites before the
    // call no longer match the screen's pictures. A count below the number of slots leaves the
    // later slots without a sprite, which the out-of-range test relies on.
    void SetSprites(size_t count)
    {
        sprites.clear();
        screen->entrySprites = ScriptArrayNew(api::ScriptClassOf<api::Sprite>(), count);
        for (size_t i = 0; i < count; ++i)
        {
            ScriptRef<api::Texture2D> texture = api::Texture2D::New(4, 4);
            sprites.push_back(api::Sprite::Create(texture.Get(), api::Rect(0, 0, 4, 4), api::Vector2(0.5f, 0.5f), 100.0f));
            screen->entrySprites->At<ScriptObject*>(i) = ScriptRef<ScriptObject>(sprites.back().Get()).Detach();
        }
    }

    // Switch 28..39 set to value.
    static void SetSwitch(int32_t number, int32_t value)
    {
        // Two arrays hold the twelve switches: 28 and 29 are offSwitches[0] and [1], 30 to 39 are
        // featureSwitches[0] to [9]. The number must lie in 28 to 39, as the index is not checked
        // here.
        if (number < 30)
            GlobalSettings::offSwitches[size_t(number - 28)] = value;
        else
            GlobalSettings::featureSwitches[size_t(number - 30)] = value;
    }

    // One catalogue row. The texts and the sprite are borrowed pointers, used while SetCatalogueOf
    // builds the script object from them.
    struct Definition
    {
        const char* code;
        const char* entryCode;
        const char* nameKey;
        api::Sprite* sprite;
    };
    void SetCatalogue(std::initializer_list<Definition> definitions) { SetCatalogueOf(screen.Get(), definitions); }
    // Puts a new list in place of the old catalogue, in the order given. That order is not the
    // display order: the server list's order numbers decide that.
    static void SetCatalogueOf(GameListScreen* target, std::initializer_list<Definition> definitions)
    {
        target->catalogue = api::NewScriptList(api::ScriptClassOf<GameDefinition>());
        for (const Definition& d : definitions)
            api::ListAdd(target->catalogue.Get(), GameDefinition::New(d.code, d.entryCode, d.nameKey, d.sprite).Get());
    }

    // Gives 0 both for a missing array and for an empty one. Tests that must tell the two apart
    // look at layout->entries directly.
    size_t Entries() const { return layout->entries ? ScriptArrayLength(layout->entries.Get()) : 0; }
    // Needs an existing array and an index below Entries(), which is why the tests assert the
    // count before they read entries.
    GameListEntry* Entry(size_t i) const { return static_cast<GameListEntry*>(layout->entries->At<ScriptObject*>(i)); }
    std::string Code(size_t i) const { return ScriptStringToUtf8(Entry(i)->entryCode.Get()); }
    int32_t Children() const { return screenObject->get_transform()->get_childCount(); }
    float EntryScaleOf(size_t i) const { return Entry(i)->get_transform()->get_localScale().x; }
    float ScreenScale() const { return screenObject->get_transform()->get_localScale().x; }
};
} // namespace gamelistscreentests

using namespace gamelistscreentests;

TEST(GameListScreen, AllSwitchesOffMakeNoEntryAndKeepTheLayout)
{
    GameListFixture f;
    // An empty result must not be taken for the single-entry case: the array exists with length 0,
    // the layout stays enabled and the scale stays 1.
    f.screen->BuildFromSwitches();
    ASSERT_TRUE(f.layout->entries) << "the layout gets an (empty) entry array";
    EXPECT_EQ(f.Entries(), 0u);
    EXPECT_EQ(f.Children(), 0);
    EXPECT_TRUE(f.layout->get_enabled());
    EXPECT_FLOAT_EQ(f.ScreenScale(), 1.0f);
}

TEST(GameListScreen, OneSwitchOnMakesOneLargeEntryWithoutTheLayout)
{
    GameListFixture f;
    GameListFixture::SetSwitch(31, 1); // slot 2
    f.screen->BuildFromSwitches();
    ASSERT_EQ(f.Entries(), 1u);
    EXPECT_EQ(f.screen->entryCount, 1);
    EXPECT_EQ(f.Children(), 1);
    GameListEntry* entry = f.Entry(0);
    // The index is the position among the entries shown, not the slot: slot 2 is shown alone here
    // and gets index 0.
    EXPECT_EQ(entry->index, 0);
    EXPECT_EQ(f.Code(0), lit::kGameListCodes[2]);
    EXPECT_EQ(entry->GetComponent<ui::Image>()->get_sprite().Get(), f.sprites[2].Get());
    ScriptRef<api::Transform> label = entry->get_transform()->Find(ScriptStringNew(lit::kGameListLabelChild).Get());
    EXPECT_EQ(ScriptStringToUtf8(label->get_gameObject()->GetComponent<ui::Text>()->get_text().Get()), Localization::Get(lit::kGameListNameKeys[2]));
    EXPECT_TRUE(entry->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(entry->badge->get_activeSelf()) << "only slot 4 shows its badge";
    // The entry keeps its usual 0.5 and the enlargement comes from its parent at 1.5, so it
    // appears at 0.5 * 1.5 = 0.75.
    EXPECT_FLOAT_EQ(f.EntryScaleOf(0), 0.5f);
    EXPECT_FALSE(f.layout->get_enabled());
    EXPECT_FLOAT_EQ(f.ScreenScale(), 1.5f);
}

TEST(GameListScreen, SwitchesShowTheirSlotsInSlotOrder)
{
    // In the first case the two lists pair up by position: switch 33 gives slot 0, 30 gives slot
    // 1, and so on to 29 for slot 11. Slot 7 has no on/off switch; it shows when switch 39 equals
    // the registry number.
    const struct Case
    {
        const char* name;
        std::vector<int32_t> switchesOn;
        const char* registryNumber;
        std::vector<int32_t> slots;
    } cases[] = {
        { "each switch to its slot", { 33, 30, 31, 32, 38, 34, 35, 36, 37, 28, 29 }, "7", { 0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11 } },
        { "slots come in index order, not switch order", { 29, 33, 38 }, "7", { 0, 4, 11 } },
        { "slot 7 when the last switch names the device", { 37 }, "1", { 7, 9 } },
        // The last switch is a value, not an on/off switch: 0 matches an empty registry number.
        { "an empty registry number is 0", { 30 }, "", { 1, 7 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new fixture for each case clears the switches and removes the entries of the case
        // before it.
        GameListFixture f;
        for (int32_t number : c.switchesOn)
            GameListFixture::SetSwitch(number, 1);
        // For "7" and the empty text switch 39 stays 0. So 7 against 0 hides slot 7, while the
        // empty text, read as 0, shows it.
        if (std::string(c.registryNumber) == "1")
            GameListFixture::SetSwitch(39, 1);
        PlayerRegistry::GetInstance()->startupText3 = c.registryNumber;
        f.screen->BuildFromSwitches();
        // An ASSERT here ends the whole test, so a wrong count also stops the remaining cases;
        // going on would read past the entry array.
        ASSERT_EQ(f.Entries(), c.slots.size());
        for (size_t i = 0; i < c.slots.size(); ++i)
        {
            EXPECT_EQ(f.Entry(i)->index, int32_t(i));
            EXPECT_EQ(f.Code(i), lit::kGameListCodes[c.slots[i]]);
            EXPECT_EQ(f.Entry(i)->badge->get_activeSelf(), c.slots[i] == 4);
        }
        // Each case shows at least two slots, so none of them takes the enlarged single-entry
        // path.
        EXPECT_TRUE(f.layout->get_enabled());
    }
}

TEST(GameListScreen, EntriesAreSmallerOnTheNamedDeviceAndSmallestForGameKindTen)
{
    const struct Case
    {
        const char* registryNumber;
        int32_t gameKind;
        // Game kind 10 wins over the device match: "1" with kind 10 gives 0.37, not 0.43. The case
        // " 1 " shows that blanks around the number are ignored.
        float scale;
    } cases[] = { { "7", 0, 0.5f }, { "1", 0, 0.43f }, { " 1 ", 0, 0.43f }, { "7", 10, 0.37f }, { "1", 10, 0.37f } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.registryNumber) + " kind " + std::to_string(c.gameKind));
        GameListFixture f;
        GameListFixture::SetSwitch(39, 1);
        // Two switches keep the result out of the single-entry path. When the number matches
        // switch 39, slot 7 joins them and makes three entries, hence the "at least two" below.
        GameListFixture::SetSwitch(30, 1);
        GameListFixture::SetSwitch(31, 1);
        PlayerRegistry::GetInstance()->startupText3 = c.registryNumber;
        // Declared after the fixture, so it is destroyed before the fixture's own game kind is.
        const gametest::SessionGameKind kind(c.gameKind);
        f.screen->BuildFromSwitches();
        ASSERT_GE(f.Entries(), 2u);
        EXPECT_FLOAT_EQ(f.EntryScaleOf(0), c.scale);
    }
}

TEST(GameListScreen, TheRegistryNumberIsTheAccountTextTheProfileAnswerEndsWith)
{
    GameListFixture f;
    PlayerRegistry* registry = PlayerRegistry::GetInstance();
    SessionManager* session = SessionManager::GetInstance();
    // Applying a profile answer changes more than the fixture saves, so these values are copied
    // first and written back at the end.
    const std::string text1 = registry->startupText1, text2 = registry->startupText2, text4 = registry->startupText4;
    const double amount = registry->GetLocalPlayer()->GetAmount();
    const std::string webText = session->webText, imageBase = SessionManager::avatarImageBase;
    const double webAmount = session->webAmount;
    const int32_t webNumber = session->webNumber;
    // No other account text in the answer is 5 (they are 3, 4 and 6), so slot 7 can match only if
    // field 11, counted from 1, reaches the registry. Field 10 is "x", which would not read as a
    // number.
    GameListFixture::SetSwitch(39, 5);
    GameListFixture::SetSwitch(30, 1);
    // Fields 7, 8 and 9 are the other account texts; field 11 is the number.
    ASSERT_TRUE(session->ApplyProfileAnswer("base,label,1.0,,1,2,3,4,6,x,5"));
    f.screen->BuildFromSwitches();
    // Switch 30 gives slot 1 and the matching number gives slot 7, so slot 7 is the second entry.
    // The same match selects the smaller scale.
    ASSERT_EQ(f.Entries(), 2u);
    EXPECT_EQ(f.Code(1), lit::kGameListCodes[7]);
    EXPECT_FLOAT_EQ(f.EntryScaleOf(0), 0.43f);
    registry->startupText1 = text1;
    registry->startupText2 = text2;
    registry->startupText4 = text4;
    registry->GetLocalPlayer()->SetAmount(amount);
    session->webText = webText;
    session->webAmount = webAmount;
    session->webNumber = webNumber;
    SessionManager::avatarImageBase = imageBase;
}

TEST(GameListScreen, ASwitchPastTheSpritesRaisesIndexOutOfRangeAtThatSlot)
{
    GameListFixture f;
    // Slot 0 still has a sprite among the three, so the failure must come from slot 9, whose index
    // is past the end.
    f.SetSprites(3);
    GameListFixture::SetSwitch(33, 1); // slot 0
    GameListFixture::SetSwitch(37, 1); // slot 9: past three sprites
    const bindingstest::Raised raised = bindingstest::Catch([&] { f.screen->BuildFromSwitches(); });
    EXPECT_TRUE(raised.raised);
    EXPECT_EQ(raised.className, "System.IndexOutOfRangeException");
}

TEST(GameListScreen, ANumberTextThatIsNoNumberRaisesTheFormatError)
{
    GameListFixture f;
    // Leading digits are not enough: the text must be a number as a whole. All switches are off
    // here, so the number is read even when no slot is switched on.
    PlayerRegistry::GetInstance()->startupText3 = "12a";
    const bindingstest::Raised raised = bindingstest::Catch([&] { f.screen->BuildFromSwitches(); });
    EXPECT_EQ(raised.className, "System.FormatException");
}

TEST(GameListScreen, TheServerListShowsOpenCataloguedGamesByTheirOrder)
{
    GameListFixture f;
    f.SetCatalogue({ { "omaha", "E-OMAHA", "name_omaha", f.sprites[1].Get() },
                     { "holdem", "E-HOLDEM", "name_holdem", f.sprites[0].Get() },
                     { "stud", "E-STUD", "name_stud", f.sprites[2].Get() } });
    // Each row holds a code, a state and an order text. The closed omaha row has to be dropped, or
    // the count would be four; razz is open but has no definition, so it makes no entry and leaves
    // no gap in the indices.
    GlobalSettings::entryList = std::vector<GameEntry>{ { "stud", "open", "3" },  { "omaha", "closed", "0" }, { "holdem", "open", "x" },
                                                        { "razz", "open", "1" },  { "omaha", "open", "2" } };
    f.screen->Start();
    EXPECT_EQ(GameListScreen::Instance(), f.screen.Get());
    // Kept and sorted: holdem (x counts as 0), razz (1, not catalogued), omaha (2), stud (3).
    ASSERT_EQ(f.Entries(), 3u);
    EXPECT_EQ(f.Code(0), "E-HOLDEM");
    EXPECT_EQ(f.Code(1), "E-OMAHA");
    EXPECT_EQ(f.Code(2), "E-STUD");
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(f.Entry(i)->index, int32_t(i));
    EXPECT_EQ(f.Entry(1)->GetComponent<ui::Image>()->get_sprite().Get(), f.sprites[1].Get());
    EXPECT_TRUE(f.layout->get_enabled());
}

// The large form is chosen by the number of open games, before the catalogue is consulted. With
// razz there are no entries, yet the layout is off and the scale is 1.5, unlike the build with all
// switches off.
TEST(GameListScreen, OneOpenServerGameIsShownLargeEvenWithoutADefinition)
{
    const struct Case
    {
        const char* code;
        size_t entries;
    } cases[] = { { "holdem", 1 }, { "razz", 0 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        GameListFixture f;
        f.SetCatalogue({ { "holdem", "E-HOLDEM", "name_holdem", f.sprites[0].Get() } });
        // The closed second row must not count as a game; with two games the layout would stay
        // enabled.
        GlobalSettings::entryList = std::vector<GameEntry>{ { c.code, "open", "1" }, { "holdem", "closed", "2" } };
        f.screen->BuildFromServerList();
        EXPECT_EQ(f.Entries(), c.entries);
        EXPECT_FALSE(f.layout->get_enabled());
        EXPECT_FLOAT_EQ(f.ScreenScale(), 1.5f);
    }
}

TEST(GameListScreen, NoCatalogueOrNoServerListBuildsNothing)
{
    GameListFixture f;
    // Each half of the test lacks just one input. The entry array must stay null rather than
    // become empty, since building nothing differs from building an empty list.
    GlobalSettings::entryList = std::vector<GameEntry>{ { "holdem", "open", "1" } };
    f.screen->BuildFromServerList();
    EXPECT_FALSE(f.layout->entries) << "no catalogue";
    f.SetCatalogue({ { "holdem", "E-HOLDEM", "name_holdem", f.sprites[0].Get() } });
    GlobalSettings::entryList.reset();
    f.screen->BuildFromServerList();
    EXPECT_FALSE(f.layout->entries) << "no server list";
    EXPECT_EQ(f.Children(), 0);
}

// The catalogue is the scene's: a screen made from a saved one (through the engine's serialised
// form, as a scene's objects are) starts with its definitions and shows the open games of the
// server's list with their codes, pictures and names.
TEST(GameListScreen, AScreensCatalogueComesWithItsSceneAndShowsItsEntries)
{
    GameListFixture f;
    GameListFixture::SetCatalogueOf(f.screen.Get(), { { "holdem", "E-HOLDEM", "name_holdem", f.sprites[0].Get() },
                                                      { "omaha", "E-OMAHA", "name_omaha", f.sprites[1].Get() } });
    GlobalSettings::entryList = std::vector<GameEntry>{ { "omaha", "open", "1" }, { "holdem", "open", "2" } };
    // Made inactive before it is copied, so the copy is inactive too and does not build its
    // entries until it is switched on. That leaves time to check the copied catalogue first.
    f.screenObject->SetActive(false);
    ScriptRef<api::GameObject> copy(static_cast<api::GameObject*>(api::Object::Instantiate(f.screenObject.Get()).Get()));
    ASSERT_TRUE(copy);
    ScriptRef<GameListScreen> screen = copy->GetComponent<GameListScreen>();
    ScriptRef<GameListLayout> layout = copy->GetComponent<GameListLayout>();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(layout);
    ASSERT_TRUE(screen->catalogue) << "the catalogue is a saved field";
    ASSERT_EQ(api::ListCount(screen->catalogue.Get()), 2u);
    copy->SetActive(true);
    // Nothing calls Start or a build method directly here; the copy has to start by itself within
    // this frame.
    f.scope.Frames(1);
    ASSERT_TRUE(layout->entries) << "the screen built its entries at start";
    ASSERT_EQ(ScriptArrayLength(layout->entries.Get()), 2u);
    // The server's order numbers put omaha first, the reverse of the catalogue, so a list in
    // catalogue order would fail.
    const char* codes[] = { "E-OMAHA", "E-HOLDEM" };
    api::Sprite* pictures[] = { f.sprites[1].Get(), f.sprites[0].Get() };
    for (size_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        auto* entry = static_cast<GameListEntry*>(layout->entries->At<ScriptObject*>(i));
        EXPECT_EQ(ScriptStringToUtf8(entry->entryCode.Get()), codes[i]);
        EXPECT_EQ(entry->GetComponent<ui::Image>()->get_sprite().Get(), pictures[i]);
        // The entries must hang under the copy, not under the screen it was made from.
        EXPECT_EQ(entry->get_transform()->get_parent().Get(), copy->get_transform().Get());
        EXPECT_TRUE(entry->get_gameObject()->get_activeSelf());
    }
}
