// The first table's seat view: the card slots' guards (an index past the slots, the fold's
// lock until the cards are cleared), the cards shown over fewer or more slots, and the turn
// timer's warning sound, once per timer and only on the local player's turn.
#include "Game/Table/Screens/PlayerSeatView.h"

#include "Game/Services/SoundController.h"
#include "Game/Table/Screens/Testing/TableScreenTestSupport.h"
#include "Game/UIFramework/Components/SmallUIComponents.h"
#include "Runtime/Testing/LogCapture.h"
#include "UI/Graphics/Image.h"

#include <gtest/gtest.h>

namespace playerseatviewtests
{
using tablescreentest::TableScreen;
namespace api = OrvexEngine;

// Each test builds its own screen and seat. The slots start inactive, so Slots() reads "off" for
// each one until a call on the seat shows it.
struct SeatFixture
{
    TableScreen screen{ false };
    Game::PlayerSeatView* seat = nullptr;

    explicit SeatFixture(int slots = 2)
    {
        seat = screen.scope.AddScript<Game::PlayerSeatView>(Game::PlayerSeatViewClass());
        seat->context = ScriptRef<Game::MessageHub>(screen.hub);
        for (int i = 0; i < slots; ++i)
        {
            ScriptRef<api::GameObject> go = api::GameObject::New(ScriptStringNew("Card").Get());
            go->AddComponent<api::UI::Image>();
            ScriptRef<Game::CardView> view = go->AddComponent<Game::CardView>();
            // The view's image is wired by hand here, from the component added to the same object
            // just before.
            view->image = go->GetComponent<api::UI::Image>();
            go->SetActive(false);
            seat->cardViews.push_back(view);
        }
    }
    // The slots' objects are not the scope's: they go before it.
    ~SeatFixture()
    {
        // This body runs before the screen member is destroyed, so the seat and its list can still
        // be read. A slot that is already gone is skipped.
        for (const auto& view : seat->cardViews)
            if (Game::IsAlive(view.Get()))
                api::Object::DestroyImmediate(view->get_gameObject().Get());
    }
    // A copy would share the same slot objects, and both destructors would try to destroy them.
    SeatFixture(const SeatFixture&) = delete;
    SeatFixture& operator=(const SeatFixture&) = delete;
    // "up", "down" or "off" for each slot.
    std::vector<std::string> Slots() const
    {
        // Activity is tested before the face, so an inactive slot reads "off" whichever way its
        // card is turned.
        std::vector<std::string> out;
        for (const auto& view : seat->cardViews)
            out.push_back(!view->get_gameObject()->get_activeSelf() ? "off" : view->GetHidden() ? "down" : "up");
        return out;
    }
};

ScriptRef<Game::CardEntry> Card(int32_t suit, int32_t rank)
{
    return Game::CardEntry::New(suit, rank);
}

TEST(PlayerSeatView, ASlotPastTheSeatsSlotsWarnsAndChangesNothing)
{
    SeatFixture f;
    // The capture starts after the fixture is built, so the count of one covers just the seat's
    // own warning and not the set-up's output.
    LogCapture log;
    f.seat->SetCardAt(5, Card(1, 2).Get());
    EXPECT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(f.Slots(), (std::vector<std::string>{ "off", "off" }));
    // Index 1 is the last valid one of two slots. It shows that the rejected call left the seat
    // usable, and slot 0 stays off.
    f.seat->SetCardAt(1, Card(1, 2).Get());
    EXPECT_EQ(f.Slots(), (std::vector<std::string>{ "off", "up" }));
}

TEST(PlayerSeatView, AfterAFoldNoCardOperationChangesTheSlotsUntilTheyAreCleared)
{
    SeatFixture f;
    // A null card is dealt face down. Slot 0 is still face down after the first call, so both
    // slots can only end "down" if the second call searches on from slot 1.
    f.seat->RevealNextCard(nullptr);
    f.seat->RevealNextCard(nullptr);
    EXPECT_EQ(f.Slots(), (std::vector<std::string>{ "down", "down" }));
    f.seat->FoldCards(false);
    EXPECT_EQ(f.Slots(), (std::vector<std::string>{ "off", "off" }));
    // All three ways of putting a card in a slot are tried against the lock, with real cards, so
    // any one that got through would turn a slot "up".
    f.seat->RevealNextCard(Card(2, 5).Get());
    f.seat->SetCardAt(0, Card(2, 5).Get());
    f.seat->ShowCards(f.seat->cardViews, { Card(2, 5), Card(3, 6) }, false);
    EXPECT_EQ(f.Slots(), (std::vector<std::string>{ "off", "off" }));
    // Clearing has to release the lock and also move the search back to the start: the next card
    // lands in slot 0, not after the two dealt earlier.
    f.seat->ClearCards();
    f.seat->RevealNextCard(Card(2, 5).Get());
    EXPECT_EQ(f.Slots(), (std::vector<std::string>{ "up", "off" }));
}

TEST(PlayerSeatView, ShownCardsFillTheSlotsTheyReachAndHideTheRest)
{
    struct Case
    {
        const char* name;
        std::vector<int32_t> ranks; // of cards of suit 1, made once the runtime runs
        std::vector<std::string> slots;
    };
    // With three cards the last one has no slot and is dropped; with one card slot 1 has nothing
    // to show and must be hidden.
    const Case cases[] = {
        { "three cards on two slots", { 2, 3, 4 }, { "up", "up" } },
        { "one card on two slots", { 2 }, { "up", "off" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SeatFixture f;
        // The slots are switched on first, so an "off" afterwards proves that ShowCards hid the
        // slot, not that it was never touched.
        for (const auto& view : f.seat->cardViews)
            view->get_gameObject()->SetActive(true);
        std::vector<ScriptRef<Game::CardEntry>> cards;
        for (int32_t rank : c.ranks)
            cards.push_back(Card(1, rank));
        f.seat->ShowCards(f.seat->cardViews, cards, false);
        EXPECT_EQ(f.Slots(), c.slots);
    }
}

TEST(PlayerSeatView, TheTimersWarningSoundsOncePerTimerAndOnlyOnTheLocalTurn)
{
    for (const bool localTurn : { true, false })
    {
        SCOPED_TRACE(localTurn ? "local turn" : "another player's turn");
        SeatFixture f;
        f.screen.Seats(2, { "erin", "dana" });
        // This flag is the only difference in set-up between the two passes, so the sound must
        // depend on whose turn it is.
        f.screen.model->seats[1]->acting = localTurn;
        ScriptRef<api::GameObject> ring = api::GameObject::New(ScriptStringNew("Ring").Get());
        ScriptRef<api::UI::Image> fill = ring->AddComponent<api::UI::Image>();
        fill->set_type(api::UI::Image::Type::Filled);
        f.seat->timerRing = ring->AddComponent<Game::FillBar>();
        Game::SoundController* sound = Game::SoundController::GetInstance();
        // The second timer runs on the same seat, which shows that starting a timer arms the
        // warning again. Counting from before keeps the first timer's sound out of it.
        for (int timer = 0; timer < 2; ++timer)
        {
            const int32_t before = sound->played;
            f.seat->StartTimer(1.0f);
            float fillAtWarning = -1.0f;
            // Up to 80 frames of 0.02 seconds make 1.6 seconds, more than the timer's one second;
            // the loop stops earlier at the sound or once the ring is empty.
            for (int i = 0; i < 80 && fillAtWarning < 0.0f && f.seat->timerRing->GetFill() > 0.0f; ++i)
            {
                // The fill before the step must be above 0.32 and the fill after it at or below,
                // which pins the sound to the very step that crosses the threshold.
                const float previous = f.seat->timerRing->GetFill();
                f.screen.scope.Frame(0.02);
                if (sound->played != before)
                {
                    fillAtWarning = f.seat->timerRing->GetFill();
                    EXPECT_GT(previous, 0.32f);
                }
            }
            // Another 1.2 seconds take the timer past its end, so a sound repeated in a later step
            // would show in the count.
            f.screen.scope.Frames(60, 0.02);
            EXPECT_EQ(sound->played - before, localTurn ? 1 : 0);
            if (localTurn)
            {
                EXPECT_LE(fillAtWarning, 0.32f);
                EXPECT_EQ(sound->lastSound, 0);
            }
            f.seat->StopTimer();
        }
        // The seat lets go of the ring before its object is destroyed, so it holds no reference to
        // a dead component.
        f.seat->timerRing = nullptr;
        api::Object::DestroyImmediate(ring.Get());
    }
}
} // namespace playerseatviewtests
