// The rooms' card effects and the table buy-in view: a board card held face down behind its
// table's gate, a sliding card's two paths, the flip card's sounds and face; the buy-in view's
// slider range, short limits, steps, typed amounts, confirmation checks and the overlay's
// time-out.
#include "Game/Rooms/Room2/RoomCardViews.h"
#include "Game/Rooms/Room2/RoomController2Literals.h"
#include "Game/Rooms/Room2/TableBuyInView.h"
#include "Game/Rooms/Room2/Testing/Room2Table.h"

#include "Game/Helpers/GameUtility.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Services/Localization.h"
#include "Game/Services/SoundController.h"
#include "Game/Tables/OlderClient/TableControllerA.h"
#include "Game/Tables/OlderClient/TableControllerA2.h"
#include "Platform/GameKits/Tween/Tweens.h"
#include "UI/Controls/Slider.h"

#include <gtest/gtest.h>

#include <set>

namespace roomcardviewstests
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace B = Game::TableBuyInLiterals;
using room2testing::NamedSprite;
using room2testing::SpriteName;

// Gives the card tests a shared back image and a clean start. Tweens and the tables' gate and
// stage fields are static, so they outlive a test and are put back here.
struct CardScene
{
    gametest::GameScope scope;
    ScriptRef<ui::Image> back;
    CardScene()
    {
        GameKits::KillAllTweens();
        back = scope.MakeObject("Back")->AddComponent<ui::Image>();
        back->set_sprite(NamedSprite("back").Get());
    }
    ~CardScene()
    {
        // The destructor body runs before the scope member is destroyed, so the tweens are gone
        // before the objects they move.
        GameKits::KillAllTweens();
        Game::TableControllerA::BoardGate = false;
        Game::TableControllerA2::BoardGate = false;
        Game::TableControllerA2::BoardStage = 0;
    }
    // A card (its image showing the face) under the board, after the board's first card.
    Game::BoardCardView* Board(api::GameObject* board, bool slides, int32_t slot, float delay)
    {
        ::GameObject* made = nullptr;
        auto* card = scope.AddScript<Game::BoardCardView>(gametest::GameClass("BoardCardView"), false, &made);
        // Cards become children in the order they are made. The first card a test makes under an
        // otherwise empty board is therefore child 0, the one a sliding deal looks at.
        card->get_transform()->SetParent(board->get_transform().Get(), false);
        card->get_gameObject()->AddComponent<ui::Image>()->set_sprite(NamedSprite("face").Get());
        card->backImage = back;
        card->slides = slides;
        card->slot = slot;
        card->delay = delay;
        // Switched on last, so that Start finds the image component and ResetPosition sees the
        // final slides and slot.
        card->get_gameObject()->SetActive(true);
        scope.Frame(0.02); // its start
        return card;
    }
    void Run(double seconds)
    {
        // Runs whole 0.02 s frames until the time is reached, so it can overshoot by part of a
        // frame; the checks leave room for that.
        for (double t = 0.0; t < seconds; t += 0.02)
            scope.Frame(0.02);
    }
};

TEST(BoardCardView, BehindAClosedGateTheCardShowsItsBackEveryFrameThenFlipsToItsFace)
{
    CardScene s;
    gametest::ActiveSceneNamed scene(GameLiterals::TableControllers::SceneTableA);
    ScriptRef<api::GameObject> board = s.scope.MakeObject("Board");
    Game::BoardCardView* card = s.Board(board.Get(), false, 1, 0.3f);
    card->Deal();
    // Twenty frames of 0.05 s make 1 s, well past the 0.3 s delay. A delay that ran behind the
    // gate would have flipped the card by now.
    for (int i = 0; i < 20; ++i)
    {
        card->cardImage->set_sprite(NamedSprite("other").Get()); // something draws over it
        s.scope.Frame(0.05);
        EXPECT_EQ(SpriteName(card->cardImage), "back") << "frame " << i;
    }
    Game::TableControllerA::BoardGate = true;
    s.Run(0.2);
    EXPECT_EQ(SpriteName(card->cardImage), "back") << "the delay runs once the gate is open";
    // This brings the time since the gate opened to about 0.9 s. The delay of 0.3 s and two half
    // turns of 0.2 s need 0.7 s. The result must be "face", not the "other" drawn over the card
    // while it waited.
    s.Run(0.7);
    EXPECT_EQ(SpriteName(card->cardImage), "face") << "the face it had when dealt";
    EXPECT_NEAR(card->get_transform()->get_eulerAngles().y, 0.0f, 1.0f);
}

TEST(BoardCardView, ASlidingCardTakesTheShortPathOnlyOnceTheFirstCardShowsItsFace)
{
    CardScene s;
    ScriptRef<api::GameObject> board = s.scope.MakeObject("Board");
    // Made first so that it is the board's child 0. It is never dealt itself; the cases set its
    // sprite by hand.
    Game::BoardCardView* first = s.Board(board.Get(), true, 0, 0.0f);
    Game::BoardCardView* card = s.Board(board.Get(), true, 2, 0.0f);
    // Start has already filled targetX through ResetPosition, before any deal.
    EXPECT_EQ(card->targetX, 0.0f) << "slot 2";
    EXPECT_EQ(first->targetX, -380.0f);
    struct Case
    {
        int32_t mode;
        bool firstFaceUp;
        bool viaFirstSlot; // passes (-380, 50)
        bool moves;
    };
    // Stage 1 is short with the first card face up and long with it face down. Stages 3 and 0 go
    // by the first slot whatever that card shows, and stage 5 lies outside the handled range, so
    // the card does not move.
    const Case cases[] = {
        { 1, true, false, true }, { 1, false, true, true }, { 3, true, true, true }, { 0, false, true, true }, { 5, true, false, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        Game::TableControllerA2::BoardStage = c.mode;
        // The face-down case uses the sprite of s.back itself, since the deal compares sprite
        // pointers and not names.
        first->cardImage->set_sprite(c.firstFaceUp ? NamedSprite("first").Get() : s.back->get_sprite().Get());
        // A deal takes the shown sprite as its face, so the image is set again before each one.
        card->cardImage->set_sprite(NamedSprite("face").Get());
        card->Deal();
        EXPECT_EQ(card->get_transform()->get_localPosition().y, 300.0f);
        bool passed = false;
        // Sixty frames cover 1.2 s, against 0.7 s for the long path with no delay.
        for (int i = 0; i < 60; ++i)
        {
            s.scope.Frame(0.02);
            const api::Vector3 at = card->get_transform()->get_localPosition();
            // On the short path the card drops from (0, 300) straight to (0, 50), so its x stays
            // far from -380 and passed remains false.
            passed = passed || (std::abs(at.x + 380.0f) < 1.0f && std::abs(at.y - 50.0f) < 1.0f);
        }
        const api::Vector3 end = card->get_transform()->get_localPosition();
        EXPECT_EQ(passed, c.viaFirstSlot);
        if (c.moves)
        {
            EXPECT_NEAR(end.x, 0.0f, 0.01f);
            EXPECT_NEAR(end.y, 50.0f, 0.01f);
            EXPECT_EQ(SpriteName(card->cardImage), "face");
        }
        else
            EXPECT_EQ(end.y, 300.0f) << "another mode leaves the card where it waits";
    }
    // Slot 7 fails the 0 to 4 check. The 12 was written by hand, so finding it afterwards shows
    // that ResetPosition left the field alone.
    card->slot = 7;
    card->targetX = 12.0f;
    card->ResetPosition();
    EXPECT_EQ(card->targetX, 12.0f) << "a slot outside the board keeps its x";
}

TEST(BoardCardView, ShowingTheFaceAtOnceStopsEveryDealStillRunning)
{
    CardScene s;
    ScriptRef<api::GameObject> board = s.scope.MakeObject("Board");
    // The 0.5 s delay keeps both deals waiting when ShowFaceNow is called 0.1 s later, before
    // either has built a slide.
    Game::BoardCardView* card = s.Board(board.Get(), true, 4, 0.5f);
    // Stage 0 is one that moves the card, so a deal that survived the stop would show up as a
    // changed position.
    Game::TableControllerA2::BoardStage = 0;
    card->cardImage->set_sprite(NamedSprite("first deal").Get());
    card->Deal();
    s.Run(0.1);
    // The second Deal stores this sprite over the first one's face, which is why ShowFaceNow is
    // expected to show it.
    card->cardImage->set_sprite(NamedSprite("second deal").Get());
    card->Deal(); // the first deal keeps running
    card->ShowFaceNow();
    EXPECT_EQ(SpriteName(card->cardImage), "second deal");
    // Longer than the 0.5 s delay and the 0.7 s long path together, so a deal still running would
    // have finished. The card must still be at its waiting place, (0, 300).
    s.Run(2.0);
    EXPECT_EQ(SpriteName(card->cardImage), "second deal");
    const api::Vector3 at = card->get_transform()->get_localPosition();
    EXPECT_EQ(at.x, 0.0f) << "neither deal slid the card in";
    EXPECT_EQ(at.y, 300.0f);
}

TEST(FlipCardView, ItPlaysOneOfTheFourCardSoundsAndTurnsToItsFace)
{
    CardScene s;
    ::GameObject* made = nullptr;
    auto* card = s.scope.AddScript<Game::FlipCardView>(gametest::GameClass("FlipCardView"), false, &made);
    card->get_gameObject()->AddComponent<ui::Image>()->set_sprite(NamedSprite("face").Get());
    card->backImage = s.back;
    // Start caches the image here, so the image component has to be added before the card is
    // switched on.
    card->get_gameObject()->SetActive(true);
    s.scope.Frame(0.02);
    Game::SoundController* sounds = Game::SoundController::GetInstance();
    std::set<int32_t> heard;
    // With an even choice among four sounds, the chance that 200 plays miss one of them is below
    // one in 10^24, so the exact set can be checked without fixing the random seed.
    for (int i = 0; i < 200; ++i)
    {
        // The previous play left the back showing, and the next one would otherwise keep that back
        // as its face.
        card->cardImage->set_sprite(NamedSprite("face").Get());
        const int32_t before = sounds->played;
        card->Play();
        // Holds without a frame in between, because starting the coroutine runs it as far as its
        // first wait.
        EXPECT_EQ(SpriteName(card->cardImage), "back");
        s.scope.Frame(0.02); // delay 0: the sound and the turn come on the next frame
        ASSERT_EQ(sounds->played, before + 1);
        heard.insert(sounds->lastSound);
        // Ends the turn long before its 0.2 s are over, so TurnFaceIn does not run and no turn
        // carries over into the next play.
        GameKits::KillAllTweens();
    }
    EXPECT_EQ(heard, (std::set<int32_t>{ 2, 3, 4, 5 }));
    // The last play left the card with its back showing and the face stored. Turning edge-on takes
    // 0.2 s, so after 0.3 s the completion call must have reached TurnFaceIn by its registered
    // name.
    card->TurnEdgeOn();
    s.Run(0.3);
    EXPECT_EQ(SpriteName(card->cardImage), "face") << "the face once the card is edge-on";
    EXPECT_EQ(Game::CardSoundNumber("Sound4"), 4);
    EXPECT_EQ(Game::CardSoundNumber("Sound"), -1);
    EXPECT_EQ(Game::CardSoundNumber("Noise4"), -1);
}

// A buy-in view with its texts, input, slider and root object set by hand. The shared table state
// is reset before and after, so one test's messages do not reach the next.
struct BuyInView
{
    gametest::GameScope scope;
    Game::TableBuyInView* view = nullptr;
    ScriptRef<ui::Slider> slider;

    ScriptRef<ui::Text> TextOn(const char* name) { return scope.MakeObject(name)->AddComponent<ui::Text>(); }
    BuyInView()
    {
        room3testing::Room3Table::Reset();
        view = scope.AddScript<Game::TableBuyInView>(gametest::GameClass("TableBuyInView"));
        view->balanceText = TextOn("Balance");
        view->minText = TextOn("Min");
        view->maxText = TextOn("Max");
        view->rangeText = TextOn("Range");
        view->amountInput = scope.MakeObject("Amount")->AddComponent<ui::InputField>();
        view->viewRoot = scope.MakeObject("Root");
        slider = scope.MakeObject("Slider")->AddComponent<ui::Slider>();
        view->amountSlider = slider;
    }
    ~BuyInView() { room3testing::Room3Table::Reset(); }
    // Opens the view as the game would, through OnShow. Tests that do not care about the table use
    // id 7; -1 stands for no table.
    void Open(double balance, double low, double high, int32_t table = 7) { view->OnShow(Game::TableBuyInInfo::New(balance, low, high, table).Get()); }
    std::string Typed() const { return scriptapitest::Utf8(view->amountInput->get_text()); }
    // Sets the field's text. The tests then call OnAmountEdited or Confirm themselves to have the
    // view act on it.
    void Type(const std::string& text) { view->amountInput->set_text(scriptapitest::Text(text.c_str()).Get()); }
};

TEST(TableBuyInView, TheSliderRunsFromTheMinimumToTheLowerOfBalanceAndMaximum)
{
    BuyInView v;
    struct Case
    {
        double balance;
        float top;
    };
    // The top is the smaller of balance and maximum: 3000 against 5000 gives 3000, 8000 against
    // 5000 gives 5000. The second case must stay last, because the checks after the loop rely on
    // its range of 1000 to 5000.
    for (const Case& c : { Case{ 3000.0, 3000.0f }, Case{ 8000.0, 5000.0f } })
    {
        SCOPED_TRACE(c.balance);
        v.Open(c.balance, 1000.0, 5000.0);
        EXPECT_EQ(v.slider->get_minValue(), 1000.0f);
        EXPECT_EQ(v.slider->get_maxValue(), c.top);
        EXPECT_EQ(v.slider->get_value(), 1000.0f);
        EXPECT_EQ(v.Typed(), "1000");
        EXPECT_EQ(v.view->chosenAmountText, "1000");
        EXPECT_EQ(v.view->tableId, 7);
        EXPECT_TRUE(v.view->viewRoot->get_activeSelf());
    }
    // Typing above the slider's top replaces the amount by it.
    v.Type("9000");
    v.view->OnAmountEdited();
    EXPECT_EQ(v.slider->get_value(), 5000.0f);
    // The input shows the number as FormatNumber writes it, while chosenAmountText keeps the bare
    // digits.
    EXPECT_EQ(v.Typed(), Game::GameUtility::FormatNumber(5000.0));
    EXPECT_EQ(v.view->chosenAmountText, "5000");
    // A drag to 0.123 of the range snaps to 0.12.
    v.slider->set_normalizedValue(0.123f);
    // On a range of 1000 to 5000, 0.123 is 1492 and the snapped 0.12 is 1480. The text is compared
    // with the slider's own value, so a small float difference in the position does not matter.
    v.view->OnSliderChanged();
    EXPECT_NEAR(v.slider->get_normalizedValue(), 0.12f, 1e-5f);
    EXPECT_EQ(v.view->chosenAmountText, Game::PlainNumberText(v.slider->get_value()));
}

TEST(TableBuyInView, LimitsShowInShortFormAndStepsSnapToHundredths)
{
    struct Case
    {
        double amount;
        const char* key; // nullptr: the plain number
        const char* count;
        const char* plain;
    };
    // The count is cut to whole units, not rounded: 45500 gives 45 and 2500000 gives 2. The pair
    // 999 and 1000 checks both sides of the first threshold.
    const Case cases[] = {
        { 999.0, nullptr, "", "999" }, { 1000.0, B::kThousandsFormatKey, "1", "" }, { 45500.0, B::kThousandsFormatKey, "45", "" },
        { 1000000.0, B::kMillionsFormatKey, "1", "" }, { 2500000.0, B::kMillionsFormatKey, "2", "" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.amount);
        // Built from the localized format, so the test does not depend on the wording of the text.
        const std::string expected = c.key == nullptr ? std::string(c.plain) : Game::FormatComposite(Game::Localization::Get(c.key), { c.count });
        EXPECT_EQ(Game::ShortAmountText(c.amount), expected);
    }
    struct Step
    {
        float in, out;
    };
    // 0.125 is exact in a float, so it is a true tie between 0.12 and 0.13, and the lower one is
    // expected. The full position 1.0 must stay reachable.
    for (const Step& s : { Step{ 0.123f, 0.12f }, Step{ 0.125f, 0.12f }, Step{ 0.126f, 0.13f }, Step{ 1.0f, 1.0f } })
        EXPECT_NEAR(Game::SnapToHundredths(s.in), s.out, 1e-6f) << s.in;
}

TEST(TableBuyInView, OnlyAnAmountWithinTheShownLimitsIsSent)
{
    BuyInView v;
    // The field table says whether the view is opened with a table id, sent whether the loading
    // overlay appears, messages how many messages the player gets and errors how often the missing
    // table is logged.
    struct Case
    {
        const char* name;
        const char* typed;
        bool table;
        bool sent;
        size_t messages;
        size_t errors;
    };
    // The limits are 1000 to 2000. Outer spaces and grouping commas are accepted. An empty or
    // out-of-range amount brings one message, "12abc" is refused without one, and a missing table
    // is logged, not shown.
    const Case cases[] = {
        { "within, with spaces", "  1500 ", true, true, 0, 0 },
        { "grouped", "1,200", true, true, 0, 0 },
        { "empty", "   ", true, false, 1, 0 },
        { "above", "2500", true, false, 1, 0 },
        { "below", "500", true, false, 1, 0 },
        { "no number", "12abc", true, false, 0, 0 },
        { "no table", "1500", false, false, 0, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The message counts are per case, so what the case before left behind has to go first.
        room3testing::Room3Table::Reset();
        // The balance of 3000 lies above the maximum, so 2000 is the upper limit and "2500" fails
        // on it although the balance would cover it.
        v.Open(3000.0, 1000.0, 2000.0, c.table ? 4 : -1);
        v.Type(c.typed);
        LogCapture logs;
        v.view->Confirm();
        EXPECT_EQ(Game::UIManager::GetInstance()->IsLoadingShown(), c.sent);
        EXPECT_EQ(Game::UIManager::GetInstance()->messages.size(), c.messages);
        EXPECT_EQ(logs.Count(B::kNoTableLogText), c.errors);
    }
    // A limit message names the shown maximum and minimum.
    room3testing::Room3Table::Reset();
    v.Open(3000.0, 1000.0, 2000.0);
    v.Type("2500");
    v.view->Confirm();
    // An assertion, because the next check reads messages[0] and must not run on an empty list.
    ASSERT_EQ(Game::UIManager::GetInstance()->messages.size(), 1u);
    // The maximum is the first value of the format and the minimum the second.
    EXPECT_EQ(Game::UIManager::GetInstance()->messages[0],
              Game::FormatComposite(Game::Localization::Get(B::kBetLimitMessageKey), { Game::GameUtility::FormatNumber(2000.0), Game::GameUtility::FormatNumber(1000.0) }));
}

TEST(TableBuyInView, AnUnansweredRequestDropsTheOverlayAfterFiveSeconds)
{
    BuyInView v;
    v.Open(3000.0, 1000.0, 2000.0);
    v.Type("1500");
    v.view->Confirm();
    // Without this check, a request that never showed the overlay would also pass the later test
    // that it is gone.
    ASSERT_TRUE(Game::UIManager::GetInstance()->IsLoadingShown());
    for (int i = 0; i < 45; ++i)
        v.scope.Frame(0.1);
    EXPECT_TRUE(Game::UIManager::GetInstance()->IsLoadingShown()) << "4.5 s";
    // Ten more frames bring the total to 5.5 s. The two checks, at 4.5 s and 5.5 s, enclose the
    // five-second limit without depending on the exact frame.
    for (int i = 0; i < 10; ++i)
        v.scope.Frame(0.1);
    EXPECT_FALSE(Game::UIManager::GetInstance()->IsLoadingShown());
    ASSERT_EQ(Game::UIManager::GetInstance()->messages.size(), 1u);
    EXPECT_EQ(Game::UIManager::GetInstance()->messages[0], Game::Localization::Get(B::kLoadingTimeoutMessageKey));
    EXPECT_TRUE(v.view->viewRoot->get_activeSelf()) << "the view stays open";
}
} // namespace roomcardviewstests
