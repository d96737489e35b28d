// Table B's hole-card deal: the rounds start at seat 3 and serve only occupied seats, one card
// every 0.15 s; a landing card shows the backs, or the local seated player's own cards; a table
// of fewer than three seats starts at seat 0; the stop sends no further card.
#include "Game/Tables/OlderClient/TableBDealEffect.h"

#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Tables/OlderClient/TableControllerB.h"
#include "Game/Testing/GameTestSupport.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Platform/GameKits/Tween/Tweens.h"
#include "ScriptApi/Core/Transform.h"

#include <gtest/gtest.h>

namespace tablebdealeffecttests
{
using namespace Game;
using namespace gametest;
namespace api = OrvexEngine;
namespace TCL = GameLiterals::TableControllers;

// A table with its pool, seats and deal effect. The local player belongs to the shared registry
// and outlives the fixture, so its number and seated flag are saved on construction and put back
// in the destructor.
struct DealFixture
{
    GameScope scope;
    TableControllerB* table = nullptr;
    TableBDealEffect* effect = nullptr;
    GameKits::SpawnPool* pool = nullptr;
    // These initializers run before the constructor body and before a test changes the player, so
    // they capture the values to restore.
    LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
    int32_t number = local->Number;
    bool seated = local->seated;

    DealFixture(int32_t seatCount, std::initializer_list<int32_t> occupied)
    {
        // A tween left over from another test would go on moving during this one's frames, so
        // tweens are killed at both ends.
        GameKits::KillAllTweens();
        table = scope.AddScript<TableControllerB>(GameClass("TableControllerB"));
        pool = GameKits::PoolRegistry::Create(scope.MakeObject("Pool").Get(), TCL::PoolTableCards);
        for (int32_t i = 0; i < seatCount; ++i)
        {
            SeatView* seat = scope.AddScript<SeatView>(GameClass("SeatView"));
            seat->get_transform()->set_localPosition(api::Vector3(100.0f * float(i), 0.0f, 0.0f));
            seat->cards[0] = scope.MakeObject("Card1");
            seat->cards[1] = scope.MakeObject("Card2");
            seat->cardBacks = scope.MakeObject("Backs");
            // The effect takes the second back as child 0 of the backs, so this object must be the
            // first child.
            scope.MakeObject("Back2")->get_transform()->SetParent(seat->cardBacks->get_transform().Get(), false);
            table->seats.emplace_back(seat);
        }
        // A non-empty stored name is all that makes a seat occupied for the deal; seat 2 gets
        // "p2".
        for (int32_t seat : occupied)
            table->seats[size_t(seat)]->storedName = "p" + std::to_string(seat);
        effect = scope.AddScript<TableBDealEffect>(GameClass("TableBDealEffect"));
        effect->cardPrefab = scope.MakeObject("CardPrefab");
        effect->cardPrefab->SetActive(false);
        scope.Frame(0.02);
    }
    ~DealFixture()
    {
        GameKits::KillAllTweens();
        local->Number = number;
        local->seated = seated;
    }

    // What each seat shows: first card (face or back) and second card.
    bool First(int32_t seat, bool own) { return (own ? table->seats[size_t(seat)]->cards[0] : table->seats[size_t(seat)]->cardBacks)->get_activeSelf(); }
    bool Second(int32_t seat, bool own)
    {
        SeatView& s = *table->seats[size_t(seat)];
        // Reads the child's own flag, which tells the second round apart from the first even
        // though both backs share a parent.
        return own ? s.cards[1]->get_activeSelf() : s.cardBacks->get_transform()->GetChild(0)->get_gameObject()->get_activeSelf();
    }
};

TEST(TableBDealEffect, NineSeatsWithPlayersAtTwoAndFiveDealFiveTwoFiveTwo)
{
    DealFixture f(9, { 2, 5 });
    f.local->Number = 5;
    f.local->seated = true;
    f.effect->Start();
    for (int32_t seat = 0; seat < 9; ++seat)
        EXPECT_FALSE(f.First(seat, false) || f.Second(seat, false)) << "every seat hidden first: " << seat;
    // Flights of 0.3 s sent 0.15 s apart: seat 5 lands at 0.3, seat 2 at 0.45, seat 5's second
    // at 0.6 and seat 2's at 0.75.
    f.scope.Frames(8, 0.05);
    // Eight frames make 0.4 s: past seat 5's landing at 0.3 and short of seat 2's at 0.45.
    EXPECT_TRUE(f.First(5, true));
    EXPECT_FALSE(f.First(5, false)) << "the local seated player's seat shows its own card";
    EXPECT_FALSE(f.First(2, false));
    f.scope.Frames(3, 0.05);
    // Now at 0.55 s, between seat 2's first card and seat 5's second at 0.6.
    EXPECT_TRUE(f.First(2, false));
    EXPECT_FALSE(f.Second(5, true));
    f.scope.Frames(3, 0.05);
    // Now at 0.7 s, just before the last landing at 0.75.
    EXPECT_TRUE(f.Second(5, true));
    EXPECT_FALSE(f.Second(2, false));
    f.scope.Frames(4, 0.05);
    EXPECT_TRUE(f.Second(2, false));
    for (int32_t seat : { 0, 1, 3, 4, 6, 7, 8 })
        EXPECT_FALSE(f.First(seat, false) || f.Second(seat, false)) << "an empty seat gets no card: " << seat;
    // The four cards are back in the pool, under it, named idle.
    ScriptRef<api::Transform> poolTransform = f.pool->get_transform();
    ASSERT_EQ(poolTransform->get_childCount(), 2) << "two cards in flight at most, spawned again for the later flights";
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_TRUE(f.pool->IsDespawned(poolTransform->GetChild(i).Get()));
        EXPECT_EQ(Utf8(poolTransform->GetChild(i)->get_gameObject()->get_name().Get()), TCL::NameIdleCardB);
    }
}

TEST(TableBDealEffect, TwoSeatsStartAtZeroAndAnUnseatedLocalPlayerSeesBacks)
{
    DealFixture f(2, { 0, 1 });
    f.local->Number = 1;
    f.local->seated = false;
    f.effect->Start();
    f.scope.Frames(8, 0.05);
    // At 0.4 s seat 0's card is down, while seat 1's, sent at 0.15, is due at 0.45.
    EXPECT_TRUE(f.First(0, false)) << "seat 0 first";
    EXPECT_FALSE(f.First(1, false));
    f.scope.Frames(12, 0.05);
    // At 1.0 s the whole deal is over: the fourth card leaves at 0.45 and lands at 0.75.
    EXPECT_TRUE(f.First(1, false));
    EXPECT_TRUE(f.Second(1, false));
    EXPECT_FALSE(f.First(1, true)) << "not seated: the backs, not the own card";
}

TEST(TableBDealEffect, StopSendsNoFurtherCardAndTheFlyingOnesLand)
{
    DealFixture f(9, { 2, 5 });
    f.effect->Start();
    f.scope.Frames(1, 0.05);
    // Only 0.05 s have passed, less than the 0.15 s stagger, so seat 5's first card is the one
    // card sent.
    f.effect->Stop();
    // One further second is longer than a full deal of four cards takes, so a card sent after the
    // stop would have landed by the checks below.
    f.scope.Frames(20, 0.05);
    EXPECT_TRUE(f.First(5, false)) << "the card in flight lands";
    EXPECT_FALSE(f.First(2, false));
    EXPECT_FALSE(f.Second(5, false));
}
} // namespace tablebdealeffecttests
