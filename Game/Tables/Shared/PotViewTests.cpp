// The pot view's move: one at a time, its chips back in the pool on arrival, a stop frees it.
#include "Game/Tables/Shared/PotView.h"

#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Testing/GameTestSupport.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "ScriptApi/Core/Transform.h"

#include <gtest/gtest.h>

namespace potviewtests
{
using namespace Game;
using namespace gametest;
namespace api = OrvexEngine;
namespace TCL = GameLiterals::TableControllers;

// A pot view with its amount and chip holder, found by child name, and the table pool.
struct PotFixture
{
    GameScope scope;
    PotView* pot = nullptr;
    GameKits::SpawnPool* pool = nullptr;

    // Builds Pots > Pot > amount and chips, then lets CollectPotViews add the behaviour, so the
    // tests also cover the search by child name. The children must hang in place before that call,
    // because a view looks for them only when it is added.
    PotFixture()
    {
        ScriptRef<api::GameObject> parent = scope.MakeObject("Pots");
        ScriptRef<api::GameObject> view = scope.MakeObject("Pot");
        view->get_transform()->SetParent(parent->get_transform().Get(), false);
        ScriptRef<api::GameObject> amount = scope.MakeObject(TCL::ChildPotAmount);
        amount->AddComponent<api::UI::Text>();
        amount->get_transform()->SetParent(view->get_transform().Get(), false);
        ScriptRef<api::GameObject> chips = scope.MakeObject(TCL::ChildPotChips);
        chips->get_transform()->SetParent(view->get_transform().Get(), false);
        // A rest position away from the origin tells a return home from a reset to zero.
        chips->get_transform()->set_localPosition(api::Vector3(5.0f, 6.0f, 0.0f));
        std::vector<ScriptRef<PotView>> views;
        CollectPotViews(parent.Get(), TCL::ChildPotAmount, TCL::ChildPotChips, views);
        pot = views.at(0).Get();
        // The pool may be made after the view, which keeps only its name and looks it up when
        // chips go back.
        pool = GameKits::PoolRegistry::Create(scope.MakeObject("Pool").Get(), TCL::PoolTableCards);
    }
    void SpawnChips(int count)
    {
        ScriptRef<api::GameObject> prefab = scope.MakeObject("Chip");
        // Spawned straight under the holder, since ReturnChips goes through the holder's children
        // alone.
        for (int i = 0; i < count; ++i)
            pool->Spawn(prefab->get_transform().Get(), pot->chipHolder->get_transform().Get());
    }
};

TEST(PotView, ASecondMoveWaitsUntilTheFirstEndsOrIsStopped)
{
    PotFixture f;
    EXPECT_EQ(f.pot->potIndex, -1) << "a new view is free";
    ASSERT_TRUE(f.pot->amountText);
    ASSERT_TRUE(f.pot->chipHolder);
    f.SpawnChips(3);
    f.pot->MoveToOnce(PotView::kMoveWhole, 100.0f, 0.0f, 0.0f);
    ScriptRef<api::Coroutine> first = f.pot->moveRoutine;
    ASSERT_TRUE(first);
    // The opposite direction shows which target won: had this call taken over, x would fall below
    // 5 instead of rising.
    f.pot->MoveToOnce(PotView::kMoveWhole, -100.0f, 0.0f, 0.0f);
    EXPECT_EQ(f.pot->moveRoutine.Get(), first.Get()) << "the running move stays";
    // Ten frames of 0.02 s make 0.2 s, well inside the one-second move.
    f.scope.Frames(10, 0.02);
    EXPECT_GT(f.pot->chipHolder->get_transform()->get_localPosition().x, 5.0f) << "towards the first target";
    f.pot->StopMove();
    EXPECT_FALSE(f.pot->moveRoutine);
    EXPECT_EQ(f.pool->SpawnedCount(), 3u) << "a stopped move keeps the chips";

    f.pot->MoveToOnce(PotView::kMoveWhole, -100.0f, 0.0f, 0.0f);
    EXPECT_TRUE(f.pot->moveRoutine) << "after the stop a new move starts";
    // Sixty frames make 1.2 s, past the 1.0 s wait, so the arrival steps have run.
    f.scope.Frames(60, 0.02);
    EXPECT_FALSE(f.pot->moveRoutine) << "the move ended";
    EXPECT_EQ(f.pool->SpawnedCount(), 0u) << "the chips went back on arrival";
    EXPECT_FALSE(f.pot->get_gameObject()->get_activeSelf()) << "the whole pot's figure left the felt with its chips";
    // The whole move hid the view, and a coroutine cannot start on an inactive object, so it is
    // shown again for the next move.
    f.pot->get_gameObject()->SetActive(true);
    // The second move began where the stop had left the holder. Finding (5, 6) here proves that
    // home came from the first move's start.
    const api::Vector3 home = f.pot->chipHolder->get_transform()->get_localPosition();
    EXPECT_EQ(home.x, 5.0f);
    EXPECT_EQ(home.y, 6.0f);

    // A share of the pot flies and comes back with its chips.
    f.SpawnChips(2);
    // The pool was empty before the two new chips, so the count of 2 below means that neither went
    // back.
    f.pot->MoveToOnce(PotView::kMoveShare, 100.0f, 0.0f, 0.0f);
    f.scope.Frames(60, 0.02);
    EXPECT_FALSE(f.pot->moveRoutine);
    EXPECT_EQ(f.pool->SpawnedCount(), 2u);
    EXPECT_EQ(f.pot->chipHolder->get_transform()->get_localPosition().x, 5.0f);
    EXPECT_TRUE(f.pot->get_gameObject()->get_activeSelf()) << "a share leaves the rest of the pot on show";
}

TEST(PotView, ClearingFreesTheViewAndReturnsItsChips)
{
    PotFixture f;
    // Any index but -1 would do; it makes the reset visible.
    f.pot->potIndex = 2;
    f.SpawnChips(2);
    f.pot->Clear(TCL::TextZeroAmount);
    EXPECT_EQ(f.pot->potIndex, -1);
    EXPECT_EQ(Utf8(f.pot->amountText->get_text().Get()), TCL::TextZeroAmount);
    // No move has run here, so the chips went back through Clear's own call to ReturnChips.
    EXPECT_EQ(f.pool->SpawnedCount(), 0u);
    EXPECT_FALSE(f.pot->get_gameObject()->get_activeSelf());
}
} // namespace potviewtests
