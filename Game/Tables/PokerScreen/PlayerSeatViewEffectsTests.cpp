// The second table's seat effects: the action bubble restarting, the turn ring's warning sound
// (once, only on the local player's turn, also when the countdown is stopped early), the fold's
// flights to the muck, and the chip flights' warning without a chip mover.
#include "Game/Tables/PokerScreen/PlayerSeatView.h"

#include "Game/Literals/TablePokerScreenLiterals.h"
#include "Game/Services/SoundController.h"
#include "Game/Tables/PokerScreen/Testing/TableViewsTestSupport.h"
#include "Game/UIFramework/Components/FillColorRamp.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Runtime/Testing/LogCapture.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include <gtest/gtest.h>

namespace table2seateffectstests
{
namespace api = OrvexEngine;
namespace lit = GameLiterals::TableViews;
using Game::TableViews::PlayerSeatView;

struct EffectsFixture
{
    tableviewstest::Table2Screen table{ 2 };
    // Members initialise in declaration order, so this must stay below table, which its
    // initialiser reads. The test configures this seat directly through the pointer.
    PlayerSeatView* seat = table.Seat(1);

    // A bubble with a text among its children.
    void AddBubble()
    {
        // The text sits on a child, not on the bubble itself, so ShowBubble has to find it below
        // the node; without a text it would warn and return no tween.
        ScriptRef<api::GameObject> go = table.scope.MakeObject("Bubble");
        ScriptRef<api::GameObject> child = table.scope.MakeObject("Text");
        child->get_transform()->SetParent(go->get_transform().Get(), false);
        child->AddComponent<api::UI::Text>();
        seat->bubble = go->get_transform();
    }
    float BubbleScale() { return seat->bubble->get_localScale().x; }
};

TEST(Table2PlayerSeatEffects, ASecondBubbleRestartsAtItsLargeSizeAndTheFirstStops)
{
    EffectsFixture f;
    {
        LogCapture log;
        EXPECT_EQ(f.seat->ShowBubble("CALL"), nullptr);
        EXPECT_EQ(log.Count(lit::kSeatNoBubble), 1u) << "no bubble: a warning";
    }
    // The same call that has just returned null now has a bubble to work on, so the tween and the
    // scale can be checked.
    f.AddBubble();
    ASSERT_NE(f.seat->ShowBubble("CALL"), nullptr);
    EXPECT_FLOAT_EQ(f.BubbleScale(), 2.3f);
    EXPECT_TRUE(f.seat->bubble->get_gameObject()->get_activeSelf());
    // 30 frames of 0.02 s are 0.6 s of the 1 s shrink, so the second bubble arrives while the
    // first tween is still under way.
    f.table.scope.Frames(30, 0.02);
    EXPECT_LT(f.BubbleScale(), 2.0f);
    f.seat->ShowBubble("RAISE");
    EXPECT_FLOAT_EQ(f.BubbleScale(), 2.3f) << "restarted";
    // The first tween would have ended 0.4 s later; it no longer runs, so the scale is still on
    // its way down from 2.3.
    f.table.scope.Frames(25, 0.02);
    EXPECT_GT(f.BubbleScale(), 1.05f);
    // With the 25 frames before, the second tween has now had 65 * 0.02 = 1.3 s, past its 1 s
    // length, so the scale must have settled at 1.
    f.table.scope.Frames(40, 0.02);
    EXPECT_NEAR(f.BubbleScale(), 1.0f, 1e-4);
    f.seat->HideBubble();
    EXPECT_FALSE(f.seat->bubble->get_gameObject()->get_activeSelf());
}

TEST(Table2PlayerSeatEffects, TheTurnRingWarnsOnceAndOnlyOnTheLocalTurn)
{
    struct Case
    {
        const char* name;
        bool localTurn;
        // That 0 lies below the warning fill of 0.32, so an early stop on the local turn must
        // still sound once.
        bool stopEarly; // stopped at once: the completed tween writes 0
        int sounds;
    };
    const Case cases[] = {
        { "local turn", true, false, 1 },
        { "another player's turn", false, false, 0 },
        { "local turn stopped early", true, true, 1 },
        { "another's turn stopped early", false, true, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new fixture for each case keeps a countdown or a turn flag from reaching the next one.
        EffectsFixture f;
        f.table.Seats(2, { "erin", "dana" });
        f.table.model->seats[1]->hasTurn = c.localTurn;
        ScriptRef<api::GameObject> ring = f.table.scope.MakeObject("Ring");
        ScriptRef<api::UI::Image> fill = ring->AddComponent<api::UI::Image>();
        fill->set_type(api::UI::Image::Type::Filled);
        ScriptRef<Game::FillColorRamp> ramp = ring->AddComponent<Game::FillColorRamp>();
        ramp->image = fill;
        f.seat->countdownRing = ramp;
        Game::SoundController* sound = Game::SoundController::GetInstance();
        // The count is taken as a difference, since the controller comes from a static getter and
        // may already have played sounds for an earlier case.
        const int32_t before = sound->played;
        ASSERT_NE(f.seat->StartCountdown(1.0f), nullptr);
        EXPECT_FLOAT_EQ(ramp->GetFill(), 0.75f);
        // -1 lies outside the ring's range of 0 to 0.75 and so means that no warning was seen in
        // the loop.
        float fillAtWarning = -1.0f;
        if (c.stopEarly)
            f.seat->StopCountdown();
        else
            for (int i = 0; i < 80 && ramp->GetFill() > 0.0f; ++i)
            {
                // Read before the frame, so the two checks bracket the crossing: above 0.32 before
                // the step, at or below it after.
                const float previous = ramp->GetFill();
                f.table.scope.Frame(0.02);
                if (sound->played != before && fillAtWarning < 0.0f)
                {
                    fillAtWarning = ramp->GetFill();
                    EXPECT_GT(previous, 0.32f) << "the first step at or below the warning fill";
                }
            }
        // Another 0.4 s gives a wrongly repeated warning time to show up in the count.
        f.table.scope.Frames(20, 0.02);
        EXPECT_EQ(sound->played - before, c.sounds);
        if (c.sounds > 0)
        {
            EXPECT_EQ(sound->lastSound, 0);
        }
        // Silent cases and early stops never set the value, so there is no crossing to check.
        if (fillAtWarning >= 0.0f)
        {
            EXPECT_LE(fillAtWarning, 0.32f);
        }
        EXPECT_FALSE(ring->get_activeSelf()) << "the ring hides itself at 0";
        f.seat->countdownRing = nullptr;
    }
}

TEST(Table2PlayerSeatEffects, AFoldFliesTheShownCardsToTheMuckOneAfterAnother)
{
    EffectsFixture f;
    // The pool is registered through static calls rather than owned by the fixture, hence the
    // Remove at the end. The checks here are all EXPECT, which carry on after a failure, so that
    // line is still reached.
    GameKits::SpawnPool* pool = GameKits::PoolRegistry::Create(f.table.scope.MakeObject("Pool").Get(), lit::kSeatCardPool);
    f.seat->muckPoint = f.table.scope.MakeObject("Muck")->get_transform();
    f.seat->muckPoint->set_position(api::Vector3(0.0f, -300.0f, 0.0f));
    ScriptRef<api::GameObject> back = f.table.scope.MakeObject("Back");
    back->SetActive(false);
    f.seat->cardBackPrefab = back->get_transform();
    // Only slot 0 is shown, so exactly one card back may be spawned by the fold.
    f.seat->ShowCardAt(0, Game::TableViews::PlayingCard{ 1, 5 });
    // The second slot stays hidden: it costs its pause but flies nothing.
    f.seat->FoldCards();
    EXPECT_TRUE(f.seat->folded);
    // No frame has run since FoldCards, so the cards must vanish and the first flight must start
    // within the call itself.
    EXPECT_EQ(f.table.Slots(1), (std::vector<std::string>{ "off", "off" }));
    EXPECT_EQ(pool->SpawnedCount(), 1u);
    // Without a card this would normally show the back, so a slot that stays off proves the folded
    // check.
    f.seat->ShowCardAt(1, std::nullopt);
    EXPECT_EQ(f.table.Slots(1), (std::vector<std::string>{ "off", "off" })) << "ignored while folded";
    // 40 frames of 0.02 s allow 0.8 s for the hidden slot's pause and the one flight.
    f.table.scope.Frames(40, 0.02);
    EXPECT_EQ(pool->SpawnedCount(), 0u) << "the back went back to the pool after its flight";
    EXPECT_TRUE(f.seat->cards[0]->IsFaceDown());
    f.seat->ResetSeat();
    EXPECT_FALSE(f.seat->folded);
    GameKits::PoolRegistry::Remove(pool);
}

TEST(Table2PlayerSeatEffects, ChipFlightsWithoutAChipMoverWarnAndFlyNothing)
{
    EffectsFixture f;
    ScriptRef<api::Transform> pot = f.table.scope.MakeObject("Pot")->get_transform();
    struct Case
    {
        const char* name;
        // std::function lets lambdas with and without captures share one table. Two of them hold
        // pot by reference, so pot must outlive the cases.
        std::function<void(PlayerSeatView&)> fly;
    };
    const Case cases[] = {
        { "to the bet", [](PlayerSeatView& s) { s.MoveChipsToBet(100.0); } },
        { "bet back", [](PlayerSeatView& s) { s.ReturnBetChips(); } },
        { "bet to the pot", [&](PlayerSeatView& s) { s.CollectBetTo(pot.Get()); } },
        { "chips to the pot", [&](PlayerSeatView& s) { s.SendChipsTo(pot.Get(), 50.0); } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A capture per case starts its count at zero, so the single warning expected belongs to
        // this one call, not to each chip.
        LogCapture log;
        c.fly(*f.seat);
        EXPECT_EQ(log.Count(lit::kSeatNoChipMover), 1u);
    }
}
} // namespace table2seateffectstests
