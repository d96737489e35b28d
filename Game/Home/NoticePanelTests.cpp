// The notice list panel over a row pool (rows reused, extra rows returned and hidden, new rows
// reset under the container, alternating backgrounds, the read colour) and the detail box a
// row's click fills (the notice formatted, the notice marked read for the account, links).
#include "Game/Home/NoticePanel.h"

#include "Game/Helpers/TextPic.h"
#include "Game/Home/HomeScreen.h"
#include "Game/Home/HomeScreenScene.h"

#include "Game/Literals/HomeLiterals.h"
#include "Game/Services/Localization.h"
#include "Game/Services/SessionManager.h"
#include "Game/Testing/FakedCall.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/Testing/PreferencesFolder.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Platform/GameKits/Tween/Tweens.h"
#include "ScriptApi/Core/InternalCall.h"
#include "ScriptApi/Platform/PlayerPrefs.h"
#include "UI/Core/Button.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include <gtest/gtest.h>

namespace noticepaneltests
{
using namespace Game;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace H = GameLiterals::Home;

// Without a parent the object stays at the top level.
ScriptRef<api::GameObject> NewObject(const char* name, api::GameObject* parent = nullptr)
{
    ScriptRef<api::GameObject> go = api::GameObject::New(ScriptStringNew(name).Get());
    if (parent != nullptr)
        go->get_transform()->SetParent(parent->get_transform().Get());
    return go;
}

// Derives the four texts from the id, so an expectation can tell both which notice and which field
// a label shows. The id itself is text1, which is also part of the stored read flag's key.
std::shared_ptr<NoticeItem> Item(const std::string& id, bool read = false)
{
    auto item = std::make_shared<NoticeItem>();
    item->text1 = id;
    item->text2 = id + " date";
    item->value = id + " value";
    item->text3 = id + " title";
    item->read = read;
    return item;
}

// Ids run "n0", "n1" and so on, and just the notice at index 1 starts out read, so a list of two
// or more holds both read colours.
NoticeItems Items(int count)
{
    NoticeItems items;
    for (int i = 0; i < count; ++i)
        items.push_back(Item("n" + std::to_string(i), i == 1));
    return items;
}

// Builds a row pool, a panel and a detail box by hand. Members are initialised in declaration
// order, so the scope is up before NewObject makes the pool's object, and it is destroyed after
// the members below it.
struct PanelFixture
{
    gametest::GameScope scope;
    gametest::PreferencesFolder preferences;
    ScriptRef<api::GameObject> pools = NewObject("Pools");
    GameKits::SpawnPool* pool = GameKits::PoolRegistry::Create(pools.Get(), "notice-rows");
    NoticePanel* panel = nullptr;
    NoticeDetailBox* box = nullptr;
    gametest::PagesOpened pages; // read back as gametest::OpenedPages()
    // One "key,text" line for each of the two labels FormatNotice looks up; the expected texts
    // below start from these words.
    gametest::LoadedTexts texts{ std::string(H::kNoticeLabelKey1) + ",Title\n" + H::kNoticeLabelKey2 + ",Date\n" };

    PanelFixture()
    {

        ScriptRef<api::GameObject> prefab = NewObject("NoticeRow");
        prefab->SetActive(false);
        prefab->AddComponent<ui::Image>();
        NewObject("A", prefab.Get())->AddComponent<ui::Text>();
        NewObject("B", prefab.Get())->AddComponent<ui::Text>();
        NewObject("C", prefab.Get())->AddComponent<ui::Text>();
        ScriptRef<NoticeRowView> view = prefab->AddComponent<NoticeRowView>();
        // The child indices follow the order in which A, B and C were added above.
        view->textA = prefab->get_transform()->GetChild(0)->GetComponent<ui::Text>();
        view->textB = prefab->get_transform()->GetChild(1)->GetComponent<ui::Text>();
        view->textC = prefab->get_transform()->GetChild(2)->GetComponent<ui::Text>();
        view->background = prefab->GetComponent<ui::Image>();

        ScriptRef<api::GameObject> panelObject = NewObject("NoticePanel");
        panel = panelObject->AddComponent<NoticePanel>().Get();
        // The root is a separate object from the panel's own, so opening and closing the list does
        // not disable the panel component.
        panel->panelRoot = NewObject("Root")->get_transform();
        panel->rowContainer = NewObject("Rows")->get_transform();
        panel->rowPrefab = prefab->get_transform();
        // Must equal the name the pool was created under, or Populate will not find this pool.
        panel->poolName = "notice-rows";
        ScriptRef<api::GameObject> boxObject = NewObject("Box");
        box = boxObject->AddComponent<NoticeDetailBox>().Get();
        box->box = NewObject("BoxFrame")->get_transform();
        box->blocker = NewObject("Blocker")->get_transform();
        ScriptRef<api::GameObject> textObject = NewObject("BoxText");
        textObject->AddComponent<ui::Text>();
        box->text = textObject->AddComponent<TextPic>();
        // Needs box and blocker set first, as Hide raises an error without them. Starting hidden
        // lets a test show that a click opened the box.
        box->Hide();
        panel->notice = ScriptRef<NoticeDetailBox>(box);
    }
    ~PanelFixture()
    {
        // The box's shakes outlive the test's objects: none is left running for the next test.
        GameKits::KillAllTweens();
    }

    // Child i of the container, which Populate fills from item i.
    api::Transform* Row(int i) { return panel->rowContainer->GetChild(i).Get(); }
    NoticeRowView* View(int i) { return Row(i)->get_gameObject()->GetComponent<NoticeRowView>().Get(); }
    int32_t RowCount() { return panel->rowContainer->get_childCount(); }
};

// Takes one container through 5, 3, 3 and 6 notices, so that filling, shrinking, shrinking again
// and growing each start from the rows the step before left.
TEST(NoticePanel, RowsAreReusedAndExtraRowsGoBackToThePool)
{
    PanelFixture f;
    const NoticeItems five = Items(5);
    f.panel->Open(&five);
    EXPECT_TRUE(f.panel->panelRoot->get_gameObject()->get_activeSelf());
    // Asserted, not just expected, because the checks below index the rows.
    ASSERT_EQ(f.RowCount(), 5);

    const NoticeItems three = Items(3);
    f.panel->Populate(&three);
    EXPECT_EQ(f.RowCount(), 5) << "the container's rows stay";
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(f.Row(i)->get_gameObject()->get_activeSelf(), i < 3);
        // Rows 3 and 4 must be both hidden and known to the pool as despawned; either one alone
        // would let list and pool drift apart.
        EXPECT_EQ(f.pool->IsDespawned(f.Row(i)), i >= 3);
    }
    EXPECT_EQ(f.View(2)->GetTextA(), "n2");
    EXPECT_EQ(f.View(2)->GetTextC(), "n2 title");
    // Compares pointers: the row holds the very item of the list, which is how a click can mark it
    // read there.
    EXPECT_EQ(f.View(2)->item, three[2]);

    // A second population that shrinks again leaves despawned rows as they are.
    f.panel->Populate(&three);
    // Still two, not four: the rows despawned by the first shrink were not given back again.
    EXPECT_EQ(f.pool->DespawnedCount(), 2u);

    // Growing past the container spawns new rows under it, reset to its origin.
    const NoticeItems six = Items(6);
    // Rows 0 to 2 are refilled, 3 and 4 are reclaimed from the pool, and just row 5 is newly
    // spawned.
    f.panel->Populate(&six);
    ASSERT_EQ(f.RowCount(), 6);
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_TRUE(f.Row(i)->get_gameObject()->get_activeSelf());
        EXPECT_EQ(f.View(i)->GetTextA(), "n" + std::to_string(i));
        const api::Color background = f.View(i)->GetBackgroundColour();
        EXPECT_EQ(background.a, i % 2 == 1 ? 1.0f : 0.0f) << "alternating, transparent at index 0";
        // Item 1 is the one made read, so row 1 alone has the read colour.
        EXPECT_EQ(f.View(i)->textB->get_color(), i == 1 ? f.View(i)->readColour : f.View(i)->unreadColour);
    }
    // Looks at row 5 because it is the row this growth spawned, and only spawned rows are reset.
    const api::Vector3 position = f.Row(5)->get_localPosition();
    EXPECT_EQ(position.x, 0.0f);
    EXPECT_EQ(position.y, 0.0f);
    EXPECT_EQ(f.Row(5)->get_localScale().x, 1.0f);
}

// Follows a click from the row through the panel to the box and the stored flag, then checks
// formatting and links on their own.
TEST(NoticePanel, ARowClickShowsTheNoticeAndMarksItReadForTheAccount)
{
    PanelFixture f;
    SessionManager* session = SessionManager::GetInstance();
    // The account id starts the read flag's key, so the key checked below begins with "501".
    session->accountId = "501";
    const NoticeItems items = { Item("maintenance") };
    // Carries both marks the formatting handles: "<br>" becomes a line break and "\r" is dropped,
    // giving "Line one", a new line, then "line two".
    items[0]->value = "Line one<br>line\r two";
    f.panel->Open(&items);
    f.View(0)->ClickAndMarkRead();

    EXPECT_TRUE(f.box->box->get_gameObject()->get_activeSelf());
    EXPECT_TRUE(f.box->blocker->get_gameObject()->get_activeSelf());
    EXPECT_EQ(ScriptStringToUtf8(f.box->text->label->get_text().Get()), "Title: maintenance title\nDate: maintenance date\nLine one\nline two");
    EXPECT_TRUE(items[0]->IsRead());
    // Reads the preference itself with default 0, so 1 proves that the flag was stored and not
    // just set on the item.
    EXPECT_EQ(api::PlayerPrefs::GetInt(ScriptStringNew((std::string("501") + H::kNoticeReadFlag + "maintenance").c_str()).Get(), 0), 1);
    EXPECT_EQ(f.View(0)->textB->get_color(), f.View(0)->readColour) << "the read colour at once";

    // A notice text holding a place mark keeps it: the places are filled in one pass.
    NoticeClickArgs args{ "a", "{0}", "{3}", "c", nullptr };
    // The fields are textA, textB, value, textC and item. So "c" fills the title, "{0}" the date
    // and "{3}" the value, and "a" appears nowhere.
    EXPECT_EQ(NoticePanel::FormatNotice(args), "Title: c\nDate: {0}\n{3}");
    // A click without arguments is ignored.
    f.panel->OnRowClicked(nullptr);

    // The box listens to its text's link clicks from its start on.
    f.scope.Frames(1);
    f.box->Show("<a href=>nowhere</a> and <a href=\"https://example.test/notice\">the notice</a>");
    EXPECT_EQ(ScriptStringToUtf8(f.box->text->label->get_text().Get()), "nowhere and the notice");
    // Link 0 has an empty target and link 1 a real one, so exactly one page may be opened.
    f.box->text->ClickLink(0);
    f.box->text->ClickLink(1);
    EXPECT_EQ(gametest::OpenedPages(), std::vector<std::string>{ "https://example.test/notice" }) << "an empty link opens nothing";
    f.box->Hide();
    EXPECT_FALSE(f.box->box->get_gameObject()->get_activeSelf());
    // The session is shared by tests, so the account must not stay behind for the next one.
    session->accountId.clear();
}

// The home scene's notice list as the player meets it: each row the pool copies from the scene's
// row template is a control, and a tap on it opens that notice in the box and marks it read.
TEST(NoticePanel, ATapOnARowOfTheHomeScenesListOpensItsNotice)
{
    PanelFixture f;
    ScriptRef<api::GameObject> root = NewObject("Home");
    HomeScreen* screen = BuildHomeScreen(root.Get());
    ASSERT_NE(screen, nullptr);
    // The panel under test is the one the home screen built, not the fixture's.
    NoticePanel* panel = screen->noticePanel.Get();
    const NoticeItems items = Items(3);
    panel->Open(&items);
    ASSERT_EQ(panel->rowContainer->get_childCount(), 3);
    ScriptRef<api::Transform> row = panel->rowContainer->GetChild(2);
    ScriptRef<ui::Button> control = row->get_gameObject()->GetComponent<ui::Button>();
    ASSERT_TRUE(IsAlive(control.Get())) << "a row is a control";
    // Closed before the tap, so the open box afterwards is the tap's doing.
    EXPECT_FALSE(panel->notice->box->get_gameObject()->get_activeSelf());
    // Runs the button's own listeners, which also checks that the row's control is wired to the
    // row's click.
    control->get_onClick()->Invoke();
    EXPECT_TRUE(panel->notice->box->get_gameObject()->get_activeSelf()) << "the tap opens the notice";
    EXPECT_EQ(ScriptStringToUtf8(panel->notice->text->label->get_text().Get()), "Title: n2 title\nDate: n2 date\nn2 value");
    EXPECT_TRUE(items[2]->IsRead());
    // Index 0 is compared because item 1 is made read from the start and would prove nothing.
    EXPECT_FALSE(items[0]->IsRead()) << "only the tapped row's notice";
    ScriptRef<NoticeRowView> view = row->get_gameObject()->GetComponent<NoticeRowView>();
    EXPECT_EQ(view->textB->get_color(), view->readColour);
}
} // namespace noticepaneltests
