// The card row's reuse of its children and its half-card spacing, its used-child lookup and
// random test cards; the expandable menu's slide interrupted half way, its spread without items
// and a mode that prepares nothing.
#include "Game/Tables/FirstScreen/CardRowView.h"
#include "Game/Tables/FirstScreen/ExpandMenuPanel.h"

#include "Game/Tables/FirstScreen/Testing/TableScreenTestSupport.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Testing/LogCapture.h"
#include "ScriptApi/Input/RectTransform.h"
#include "UI/Core/Button.h"

#include <gtest/gtest.h>

namespace cardrowandmenutests
{
using tablescreentest::TableScreen;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;

// Makes game objects with a RectTransform and destroys them when the fixture ends, last made
// first, so children made after their parent go before it. The alive check passes over an object
// that is already gone.
struct RectObjects
{
    std::vector<ScriptRef<api::GameObject>> made;

    ScriptRef<api::RectTransform> Rect(const char* name, float width)
    {
        ::GameObject* go = CreateGameObject(name, "RectTransform", nullptr);
        ScriptRef<api::GameObject> managed(static_cast<api::GameObject*>(GetOrCreateScriptingWrapper(go)));
        made.push_back(managed);
        // The cast holds because the object was created with a RectTransform, which takes the
        // place of a plain Transform.
        ScriptRef<api::RectTransform> rect(static_cast<api::RectTransform*>(managed->get_transform().Get()));
        rect->set_sizeDelta(api::Vector2(width, 40.0f));
        return rect;
    }
    ~RectObjects()
    {
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            if (Game::IsAlive(it->Get()))
                api::Object::DestroyImmediate(it->Get());
    }
};

// A card row wired by hand, with its pool registered under the same name as the row's poolName,
// since the row finds the pool by name alone. The prefab's width of 60 is what gives the spacing
// of 30 that the test expects.
struct RowFixture
{
    TableScreen screen{ false };
    RectObjects rects;
    Game::CardRowView* row = nullptr;
    GameKits::SpawnPool* pool = nullptr;

    RowFixture()
    {
        row = screen.scope.AddScript<Game::CardRowView>(Game::CardRowViewClass());
        row->cardParent = rects.Rect("Row", 300.0f);
        ScriptRef<api::RectTransform> prefab = rects.Rect("Card", 60.0f);
        prefab->get_gameObject()->AddComponent<Game::CardView>();
        prefab->get_gameObject()->SetActive(false);
        row->cardPrefab = prefab->get_gameObject();
        row->poolName = ScriptStringNew("RowCards");
        pool = GameKits::PoolRegistry::Create(screen.scope.MakeObject("Pool").Get(), "RowCards");
    }
    ~RowFixture()
    {
        // The spawned cards sit under the row: they go with it, before the pool.
        GameKits::PoolRegistry::Remove(pool);
    }
    // A copy would remove the same pool a second time in its destructor.
    RowFixture(const RowFixture&) = delete;
    RowFixture& operator=(const RowFixture&) = delete;
};

// Cards 60 wide land at x 0, 30 and 60, each placed half the previous card's width further on.
// After Clear the three children must still be under the row, and the next card must go into child
// 0.
TEST(CardRowView, NewCardsSitHalfACardApartAndUnusedChildrenAreReusedFirst)
{
    RowFixture f;
    for (int32_t rank : { 2, 3, 4 })
        f.row->ShowCard(Game::CardEntry::New(1, rank).Get());
    ASSERT_EQ(f.row->cardParent->get_childCount(), 3);
    for (int32_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(f.row->cardParent->GetChild(i)->get_localPosition().x, 30.0f * float(i));
        EXPECT_EQ(f.row->cardParent->GetChild(i)->GetComponent<Game::CardView>()->GetRank(), 2 + i);
    }
    f.row->Clear();
    EXPECT_EQ(f.row->GetUsedCount(), 0);
    // Counted after Clear, so an equal count afterwards proves that the next card took an existing
    // child and the pool made nothing new.
    const size_t instances = f.pool->instances.size();
    f.row->ShowCard(Game::CardEntry::New(2, 9).Get());
    EXPECT_EQ(f.pool->instances.size(), instances);
    EXPECT_EQ(f.row->cardParent->get_childCount(), 3);
    EXPECT_EQ(f.row->cardParent->GetChild(0)->GetComponent<Game::CardView>()->GetRank(), 9);
    EXPECT_TRUE(f.row->cardParent->GetChild(0)->get_gameObject()->get_activeSelf());
}

TEST(CardRowView, TheUsedChildNeedsTwoCardsAndTestCardsStayBelowTheQueen)
{
    RowFixture f;
    f.row->ShowCard(Game::CardEntry::New(1, 2).Get());
    f.row->ShowCard(Game::CardEntry::New(1, 3).Get());
    // The row has two children but a used count of 1, so the lookup must refuse because of the
    // count, with exactly one warning.
    f.row->SetUsedCount(1);
    {
        LogCapture log;
        EXPECT_FALSE(f.row->LastUsedCard());
        EXPECT_EQ(log.Entries().size(), 1u);
    }
    f.row->SetUsedCount(2);
    EXPECT_EQ(f.row->LastUsedCard().Get(), f.row->cardParent->GetChild(1).Get());
    f.row->Clear();
    // Two children are left from before, so the first two draws reuse them and the other 198
    // spawn. With 200 draws, a rank of 12 would almost certainly turn up if the upper bound were
    // included.
    for (int i = 0; i < 200; ++i)
        f.row->ShowRandomTestCard();
    for (int32_t i = 0; i < f.row->cardParent->get_childCount(); ++i)
    {
        const ScriptRef<Game::CardView> view = f.row->cardParent->GetChild(i)->GetComponent<Game::CardView>();
        EXPECT_EQ(view->GetSuit(), 3);
        EXPECT_GE(view->GetRank(), 1);
        EXPECT_LE(view->GetRank(), 11);
    }
}

// Builds the menu's parts and sets the mode before calling Init, because the result of Init
// depends on the mode: with 0 the container ends up hidden at x 300, with 2 it stays at 0. Items
// are placed at x 50, 100 and so on, which are the places they must return to when spread.
struct MenuFixture
{
    TableScreen screen{ false };
    RectObjects rects;
    Game::ExpandMenuPanel* menu = nullptr;

    explicit MenuFixture(int32_t mode, int items = 0)
    {
        menu = screen.scope.AddScript<Game::ExpandMenuPanel>(Game::ExpandMenuPanelClass(), false);
        menu->mode = mode;
        ScriptRef<api::RectTransform> button = rects.Rect("Toggle", 40.0f);
        button->get_gameObject()->AddComponent<ui::Button>();
        menu->toggleButton = button;
        menu->container = rects.Rect("Container", 200.0f);
        menu->container->set_anchoredPosition(api::Vector2(0.0f, 10.0f));
        for (int i = 0; i < items; ++i)
        {
            ScriptRef<api::RectTransform> item = rects.Rect("Item", 30.0f);
            item->SetParent(menu->container.Get(), false);
            item->set_anchoredPosition(api::Vector2(50.0f * float(i + 1), 0.0f));
        }
        menu->closedMarker = screen.scope.MakeObject("Marker");
        menu->Init();
    }
    float ContainerX() const { return menu->container->get_anchoredPosition().x; }
    float TurnZ() const { return menu->toggleButton->get_eulerAngles().z; }
};

TEST(ExpandMenuPanel, ASecondClickHalfWaySlidesBackFromWhereTheContainerIs)
{
    MenuFixture f(0);
    EXPECT_FLOAT_EQ(f.ContainerX(), 300.0f);
    EXPECT_FALSE(f.menu->container->get_gameObject()->get_activeSelf());
    f.menu->Toggle();
    EXPECT_TRUE(f.menu->isOpen);
    EXPECT_FALSE(f.menu->closedMarker->get_activeSelf());
    // Ten frames of 0.02 s stop the opening slide after 0.2 s, somewhere between 300 and 0.
    f.screen.scope.Frames(10, 0.02);
    const float halfWay = f.ContainerX();
    EXPECT_LT(halfWay, 300.0f);
    EXPECT_GT(halfWay, 0.0f);
    f.menu->Toggle();
    // The marker must change with the click itself, not when the slide ends.
    EXPECT_TRUE(f.menu->closedMarker->get_activeSelf());
    f.screen.scope.Frame(0.02);
    // One frame into the way back, the container must not be left of where it was interrupted. A
    // closing slide that started from the open end at 0 would fail here.
    EXPECT_GE(f.ContainerX(), halfWay);
    // Another 0.8 s lets the slide finish, so the closed state can be checked in full: position,
    // hidden container and button turn.
    f.screen.scope.Frames(40, 0.02);
    EXPECT_FLOAT_EQ(f.ContainerX(), 300.0f);
    EXPECT_FALSE(f.menu->container->get_gameObject()->get_activeSelf());
    EXPECT_NEAR(f.TurnZ(), 0.0f, 0.01f);
}

TEST(ExpandMenuPanel, SpreadItemsFlyOutAndAMenuWithoutItemsOnlyTurns)
{
    {
        MenuFixture f(1, 2);
        ScriptRef<api::Transform> first = f.menu->container->GetChild(0);
        EXPECT_FALSE(first->get_gameObject()->get_activeSelf());
        f.menu->Toggle();
        // Thirty frames give the items 0.6 s to arrive; the first must then stand at the 50 the
        // fixture gave it, not merely be visible.
        f.screen.scope.Frames(30, 0.02);
        EXPECT_TRUE(first->get_gameObject()->get_activeSelf());
        EXPECT_FLOAT_EQ(static_cast<api::RectTransform*>(first.Get())->get_anchoredPosition().x, 50.0f);
        EXPECT_NEAR(f.TurnZ(), 180.0f, 0.01f);
        f.menu->Toggle();
        f.screen.scope.Frames(30, 0.02);
        EXPECT_FALSE(first->get_gameObject()->get_activeSelf());
    }
    {
        MenuFixture f(1);
        f.menu->Toggle();
        f.screen.scope.Frames(30, 0.02);
        EXPECT_NEAR(f.TurnZ(), 180.0f, 0.01f);
        // The container is still at the x the fixture gave it, so this mode turns the button
        // without sliding the container.
        EXPECT_FLOAT_EQ(f.ContainerX(), 0.0f);
    }
    {
        // Another mode toggles by sliding, from a state Init did not prepare.
        MenuFixture f(2);
        EXPECT_FLOAT_EQ(f.ContainerX(), 0.0f);
        f.menu->Toggle();
        f.screen.scope.Frames(30, 0.02);
        EXPECT_TRUE(f.menu->container->get_gameObject()->get_activeSelf());
        f.menu->Toggle();
        f.screen.scope.Frames(30, 0.02);
        // Closing ends at the same x of 300 as in mode 0, although the container started from 0
        // here.
        EXPECT_FLOAT_EQ(f.ContainerX(), 300.0f);
    }
}
} // namespace cardrowandmenutests
