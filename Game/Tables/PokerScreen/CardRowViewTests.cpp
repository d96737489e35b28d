// The card row: cards spawned half a card apart, cleared cards reused before new ones are
// spawned (and taken back from the pool while shown), the last card, the warnings of missing
// parts, and a card moved to a target.
#include "Game/Tables/PokerScreen/CardRowView.h"

#include "Game/Literals/TablePokerScreenLiterals.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/UIFramework/CardsAndChips/Cards.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Testing/LogCapture.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Input/RectTransform.h"
#include "ScriptApi/Input/Time.h"
#include "UI/Graphics/Image.h"

#include <gtest/gtest.h>

namespace table2cardrowtests
{
namespace api = OrvexEngine;
namespace lit = GameLiterals::TableViews;
using Game::TableViews::CardRowView;
using Game::TableViews::PlayingCard;

// Sets up a row with a full card set, a card prefab and a pool under the name the row looks up.
// Objects made by Rect are not the scope's, so the fixture keeps and destroys them itself.
struct RowFixture
{
    gametest::GameScope scope;
    CardRowView* row = nullptr;
    GameKits::SpawnPool* pool = nullptr;
    Game::CardSet* set = nullptr;
    std::vector<ScriptRef<api::GameObject>> made;

    RowFixture()
    {
        set = scope.AddScript<Game::CardSet>(gametest::GameClass("CardSet"));
        set->entries = ScriptArrayNew(Game::CardEntryClass(), 52);
        // The index runs through the set without gaps: suit 1, rank 1 gives 13 + 1 - 14 = 0, and
        // suit 4, rank 13 gives 52 + 13 - 14 = 51.
        for (int32_t suit = 1; suit <= 4; ++suit)
            for (int32_t rank = 1; rank <= 13; ++rank)
                set->entries->At<Game::CardEntry*>(size_t(suit * 13 + rank - 14)) = Game::CardEntry::New(suit, rank).Detach();
        ScriptRef<api::GameObject> prefab = Rect("Card");
        prefab->AddComponent<api::UI::Image>();
        prefab->AddComponent<Game::CardView>()->cardSet = ScriptRef<Game::CardSet>(set);
        // A width of 80 makes the step between cards 40, the number the placement test relies on.
        static_cast<api::RectTransform*>(prefab->get_transform().Get())->set_sizeDelta(api::Vector2(80, 120));
        prefab->SetActive(false);
        pool = GameKits::PoolRegistry::Create(scope.MakeObject("Pool").Get(), "table2Cards");
        row = scope.AddScript<CardRowView>(Game::TableViews::CardRowViewClass());
        row->container = Rect("Row")->get_transform();
        row->cardPrefab = prefab->get_transform();
        row->poolName = ScriptStringNew("table2Cards");
    }
    // Runs while the scope is still alive, since members are destroyed after this body. Newer
    // objects go first, and the check passes over one that is already destroyed.
    ~RowFixture()
    {
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            if (api::Object::op_Implicit(it->Get()))
                api::Object::DestroyImmediate(it->Get());
    }
    // Creates the object with a RectTransform, because the row takes a card's width from its
    // rectangle and treats a plain transform as 0 wide.
    ScriptRef<api::GameObject> Rect(const char* name)
    {
        ::GameObject* go = CreateGameObject(name, "RectTransform", nullptr);
        made.emplace_back(static_cast<api::GameObject*>(GetOrCreateScriptingWrapper(go)));
        return made.back();
    }
    api::Transform* Child(int32_t i) { return row->container->GetChild(i).Get(); }
    Game::CardView* ViewOf(int32_t i) { return Child(i)->GetComponent<Game::CardView>().Get(); }
    bool Shown(int32_t i) { return Child(i)->get_gameObject()->get_activeSelf(); }
};

TEST(Table2CardRowView, CardsAreSpawnedHalfACardApartFaceUp)
{
    RowFixture f;
    f.row->ShowCard(PlayingCard{ 1, 1 });
    f.row->ShowCard(PlayingCard{ 2, 10 });
    f.row->ShowCard(PlayingCard{ 4, 13 });
    ASSERT_EQ(f.row->container->get_childCount(), 3);
    EXPECT_EQ(f.row->GetSlotIndex(), 3);
    // The first card sits at 0 and the others follow at half of 80 past their neighbour: 40, then
    // 80.
    const float xs[] = { 0, 40, 80 };
    for (int32_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(f.Child(i)->get_localPosition().x, xs[i]);
        EXPECT_TRUE(f.Shown(i));
        EXPECT_FALSE(f.ViewOf(i)->IsFaceDown());
    }
    EXPECT_EQ(f.ViewOf(0)->GetRank(), 13) << "the ace is the sets' rank 13";
    // A 10 is the sets' rank 9, one lower, as for the ranks above the ace.
    EXPECT_EQ(f.ViewOf(1)->GetRank(), 9);
    EXPECT_EQ(f.ViewOf(2)->GetSuit(), 4);
    EXPECT_EQ(f.pool->SpawnedCount(), 3u);
}

TEST(Table2CardRowView, AClearedRowReusesItsCardsBeforeSpawningAndTakesThemBackFromThePool)
{
    RowFixture f;
    for (int i = 0; i < 3; ++i)
        f.row->ShowCard(PlayingCard{ 1, 5 });
    f.row->Clear();
    EXPECT_EQ(f.row->GetSlotIndex(), 0);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_FALSE(f.Shown(i)) << i;
    EXPECT_EQ(f.pool->DespawnedCount(), 3u);
    // Turned over by hand, so that the later check proves that showing a reused card turns its
    // face up again.
    f.ViewOf(0)->SetFaceDown(true);
    f.row->ShowCard(PlayingCard{ 3, 7 });
    f.row->ShowCard(PlayingCard{ 3, 8 });
    // Slots 0 and 1 were below the child count of 3, so both cards came from the existing
    // children.
    EXPECT_EQ(f.row->container->get_childCount(), 3) << "nothing spawned";
    EXPECT_TRUE(f.Shown(0));
    EXPECT_TRUE(f.Shown(1));
    EXPECT_FALSE(f.Shown(2));
    EXPECT_FALSE(f.ViewOf(0)->IsFaceDown()) << "the face is shown again";
    EXPECT_EQ(f.ViewOf(1)->GetRank(), 7);
    EXPECT_FALSE(f.pool->IsDespawned(f.Child(0)));
    EXPECT_FALSE(f.pool->IsDespawned(f.Child(1)));
    // Three cards were given back and two reclaimed, which leaves 1.
    EXPECT_EQ(f.pool->DespawnedCount(), 1u) << "a shown card is not the pool's to hand out";
    // Two cards go back now and the third is skipped because the pool has it already; giving it
    // back again would make the count wrong.
    f.row->Clear();
    EXPECT_EQ(f.pool->DespawnedCount(), 3u) << "each card given back once";
}

// One card leaves the slot at 1, below the two that GetLastCard asks for. After three cards the
// slot is 3 and the answer is child 2.
TEST(Table2CardRowView, TheLastCardNeedsTwoShown)
{
    RowFixture f;
    f.row->ShowCard(PlayingCard{ 1, 2 });
    {
        LogCapture log;
        EXPECT_EQ(f.row->GetLastCard(), nullptr);
        EXPECT_EQ(log.Count(lit::kRowTooFewCards), 1u);
    }
    f.row->ShowCard(PlayingCard{ 1, 3 });
    f.row->ShowCard(PlayingCard{ 1, 4 });
    EXPECT_EQ(f.row->GetLastCard(), f.Child(2));
}

TEST(Table2CardRowView, AMissingPartLogsOneWarningAndFillsNoSlot)
{
    struct Case
    {
        const char* name;
        int missing; // 0 the card, 1 the prefab, 2 the container, 3 the prefab's card view
        const char* warning;
    };
    // The first three rows fail before a slot is taken. The last gets as far as a spawned card,
    // which then has no view to set.
    const Case cases[] = { { "no card", 0, lit::kRowNoCard },
                           { "no prefab", 1, lit::kRowNoPrefab },
                           { "no container", 2, lit::kRowNoContainer },
                           { "no card view", 3, lit::kRowNoCardView } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RowFixture f;
        if (c.missing == 1)
            f.row->cardPrefab = nullptr;
        if (c.missing == 2)
            f.row->container = nullptr;
        if (c.missing == 3)
            f.row->cardPrefab = f.Rect("Plain")->get_transform();
        // Capturing starts after the fixture is built, so the total below counts the messages of
        // ShowCard alone.
        LogCapture log;
        f.row->ShowCard(c.missing == 0 ? Game::TableViews::OptionalCard() : Game::TableViews::OptionalCard(PlayingCard{ 1, 2 }));
        EXPECT_EQ(log.Count(c.warning), 1u);
        // The total proves that the first missing part ends the call: no second warning follows
        // it.
        EXPECT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(f.row->GetSlotIndex(), c.missing == 3 ? 1 : 0) << "a card without a view still took its slot";
    }
}

TEST(Table2CardRowView, AMovedCardKeepsItsPlaceOnScreenAndReachesTheTargetInSixTenths)
{
    RowFixture f;
    f.row->ShowCard(PlayingCard{ 1, 2 });
    // The container moves after the card was placed at its local 0, so the card is carried along
    // to (100, 50) on screen.
    f.row->container->set_position(api::Vector3(100, 50, 0));
    ScriptRef<api::GameObject> target = f.scope.MakeObject("Target");
    target->get_transform()->set_position(api::Vector3(-200, 300, 0));
    api::Transform* card = f.Child(0);
    CardRowView::MoveCardTo(card, target->get_transform().Get());
    EXPECT_EQ(card->get_parent().Get(), target->get_transform().Get());
    // If parenting had kept the local position instead, the card would no longer be at x 100,
    // where the move has to start.
    EXPECT_FLOAT_EQ(card->get_position().x, 100.0f) << "re-parented where it was";
    // The move lasts 0.6 s; 0.65 s leaves one more frame of 0.05 s for it to settle.
    const float until = api::Time::get_time() + 0.65f;
    while (api::Time::get_time() < until)
        f.scope.Frame(0.05f);
    EXPECT_NEAR(card->get_position().x, -200.0f, 0.01f);
    EXPECT_NEAR(card->get_position().y, 300.0f, 0.01f);
    LogCapture log;
    CardRowView::MoveCardTo(nullptr, target->get_transform().Get());
    EXPECT_EQ(log.Count(lit::kRowNoCard), 1u);
}
} // namespace table2cardrowtests
