// The shared seat: its reset (the small sit label of language 5, badges, chips by scene), the fold
// label, the tweened countdown and its warning threshold, the chip placed 6 above the last, the
// thrown chips' landing and their data, the chat bubble's life and the info view's picture.
#include "Game/Tables/Shared/SeatView.h"

#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Rooms/Shared/RoomControllers.h"
#include "Game/Services/Localization.h"
#include "Game/Services/LocalizationTable.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Tables/OlderClient/TableControllerB.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Game/UIFramework/Core/UIPanel.h"
#include "UI/Core/Button.h"
#include "UI/EventSystem/EventSystem.h"
#include "Game/Testing/GameTestSupport.h"
#include "Platform/GameKits/Common/KitScripts.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Platform/GameKits/Tween/Tweens.h"
#include "Platform/ScriptRuntime/ScriptEnumerator.h"
#include "Runtime/Testing/LogCapture.h"
#include "ScriptApi/Core/Transform.h"

#include <gtest/gtest.h>

namespace seatviewtests
{
using namespace Game;
using namespace gametest;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace TCL = GameLiterals::TableControllers;

// A seat with the parts most tests reach for. The winner's node, the badges, the avatar, the cards
// and the denomination templates are left unset, so a test that needs one adds it and a test of
// absence finds it absent.
struct SeatFixture
{
    // Declared first so that it is destroyed last: the objects it made are still there while the
    // destructor below cleans up.
    GameScope scope;
    SeatView* seat = nullptr;
    std::shared_ptr<LocalizationTable> texts = std::make_shared<LocalizationTable>();
    // Saved while the members are initialised, before the constructor sets language 0, so the
    // destructor can put the old value back.
    int32_t language = Localization::CurrentLanguage;

    SeatFixture()
    {
        // Tweens are global, so any left from an earlier test would otherwise go on running in
        // this one.
        GameKits::KillAllTweens();
        // One key with text in the first column only, which language 0 reads; the fold test
        // expects exactly this word.
        texts->LoadText("key,a,b,c,d,e,f,g,h\nfold,Fold,,,,,,,\n");
        Localization::CurrentTable = texts;
        Localization::CurrentLanguage = 0;
        seat = scope.AddScript<SeatView>(GameClass("SeatView"));
        seat->sitButton = scope.MakeObject("Sit");
        ScriptRef<api::GameObject> label = scope.MakeObject("SitLabel");
        label->AddComponent<ui::Text>()->set_fontSize(30);
        // The label has to be the first child of the sit button, because that is where its text is
        // looked up. The size of 30 stands for the normal label, against the 24 of language 5.
        label->get_transform()->SetParent(seat->sitButton->get_transform().Get(), false);
        seat->occupiedMarker = scope.MakeObject("Player");
        seat->betLabel = scope.MakeObject("Bet");
        seat->chipStack = scope.MakeObject("Chips");
        seat->nameLabel = scope.MakeObject("Name")->AddComponent<ui::Text>();
        seat->amountLabel = scope.MakeObject("Stack")->AddComponent<ui::Text>();
        seat->timerRing = scope.MakeObject("Ring")->AddComponent<ui::Image>();
        seat->chatBubble = scope.MakeObject("Bubble")->AddComponent<ui::Image>();
        seat->chatText = scope.MakeObject("Chat")->AddComponent<ui::Text>();
        seat->chipPrefab = scope.MakeObject("ChipPrefab");
        seat->chipPrefab->AddComponent<ui::Image>();
        // A clone of a hidden template is hidden too, so a thrown chip shows only because the
        // throwing code switches it on.
        seat->chipPrefab->SetActive(false);
        seat->chipSprites = scope.MakeObject("Looks");
        // Three looks, since the random pick takes child 0, 1 or 2.
        for (int i = 0; i < 3; ++i)
        {
            ScriptRef<api::GameObject> look = scope.MakeObject("Look");
            look->AddComponent<ui::Image>();
            look->get_transform()->SetParent(seat->chipSprites->get_transform().Get(), false);
        }
        scope.Frame(0.02);
    }
    ~SeatFixture()
    {
        // The tweens are stopped here, while the objects they move still exist.
        GameKits::KillAllTweens();
        Localization::CurrentTable.reset();
        Localization::CurrentLanguage = language;
    }

    // Registers an empty pool under the name the seat's code will ask for. Which name that is
    // depends on the scene, so a test has to create the right one before it throws or resets.
    GameKits::SpawnPool* MakePool(const char* name)
    {
        return GameKits::PoolRegistry::Create(scope.MakeObject("Pool").Get(), name);
    }
};

TEST(SeatView, ResetSetsTheSmallSitLabelOnlyInLanguageFiveAndClearsTheSeat)
{
    for (const int32_t language : { 0, 5 })
    {
        SCOPED_TRACE(language);
        SeatFixture f;
        // The reset looks the scene's pool up by name and raises an error without it, even when
        // there are no chips to return.
        f.MakePool(SeatView::ChipPoolName().c_str());
        // Set after the fixture is built, because its constructor switches to language 0.
        Localization::CurrentLanguage = language;
        f.seat->storedName = "alice";
        f.seat->hasFolded = true;
        f.seat->nameLabel->set_text(ScriptStringNew("alice").Get());
        // The badge needs a text in its first child: the reset clears that text as well as hiding
        // the badge.
        f.seat->labelledMarkers[0] = f.scope.MakeObject("Badge");
        ScriptRef<api::GameObject> badgeText = f.scope.MakeObject("BadgeText");
        badgeText->AddComponent<ui::Text>()->set_text(ScriptStringNew("D").Get());
        badgeText->get_transform()->SetParent(f.seat->labelledMarkers[0]->get_transform().Get(), false);
        f.seat->winnerNode = f.scope.MakeObject("Winner");
        f.seat->ResetSeat();
        // Language 0 has to leave the size alone, so the run with 0 would show a reset that
        // shrinks the label everywhere.
        EXPECT_EQ(FirstChildText(f.seat->sitButton.Get())->get_fontSize(), language == 5 ? 24 : 30);
        EXPECT_TRUE(f.seat->storedName.empty());
        EXPECT_FALSE(f.seat->hasFolded);
        EXPECT_EQ(Utf8(f.seat->nameLabel->get_text()), "");
        EXPECT_EQ(Utf8(badgeText->GetComponent<ui::Text>()->get_text()), "");
        EXPECT_FALSE(f.seat->labelledMarkers[0]->get_activeSelf());
        EXPECT_FALSE(f.seat->winnerNode->get_activeSelf());
        EXPECT_TRUE(f.seat->sitButton->get_activeSelf());
        EXPECT_FALSE(f.seat->occupiedMarker->get_activeSelf());
    }
}

// The seat's own references must be there: the emptying or the fold that reaches for a missing
// one stops with the null-reference error (the chips' pool, looked up by name, with the pool's
// key-not-found error); the marks a seat may lack (the winner's, the card backs, the badges, the
// extra nodes, the avatar) are passed over and the seat is emptied.
TEST(SeatView, AMissingSeatReferenceRaisesWhereTheSeatMayNotLackIt)
{
    struct Case
    {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture; they work on the
        // seat they are handed.
        void (*drop)(SeatView& seat);
        bool fold;         // ShowFolded, else ResetSeat
        int32_t language;
        bool pool;         // the scene's chip pool exists
        const char* raised; // the error's class; null: none
    };
    constexpr const char* kNull = "System.NullReferenceException";
    const Case cases[] = {
        { "name", [](SeatView& s) { s.nameLabel = {}; }, false, 0, true, kNull },
        { "stack", [](SeatView& s) { s.amountLabel = {}; }, false, 0, true, kNull },
        { "sit button", [](SeatView& s) { s.sitButton = {}; }, false, 0, true, kNull },
        { "sit label in language 5",
          [](SeatView& s) { api::Object::DestroyImmediate(s.sitButton->get_transform()->GetChild(0)->get_gameObject().Get()); }, false, 5, true, kNull },
        { "sit label in language 0 (not read)",
          [](SeatView& s) { api::Object::DestroyImmediate(s.sitButton->get_transform()->GetChild(0)->get_gameObject().Get()); }, false, 0, true, nullptr },
        { "player node", [](SeatView& s) { s.occupiedMarker = {}; }, false, 0, true, kNull },
        { "bet node", [](SeatView& s) { s.betLabel = {}; }, false, 0, true, kNull },
        { "chip stack", [](SeatView& s) { s.chipStack = {}; }, false, 0, true, kNull },
        { "chip pool", [](SeatView&) {}, false, 0, false, "System.Collections.Generic.KeyNotFoundException" },
        { "the optional marks",
          [](SeatView& s) {
              s.avatar = {};
              s.extraNode = s.winnerNode = s.winnerBadge = s.cardBacks = s.extraBadge = s.extraNode2 = {};
              s.labelledMarkers[0] = s.labelledMarkers[1] = {};
          },
          false, 5, true, nullptr },
        { "fold: name", [](SeatView& s) { s.nameLabel = {}; }, true, 0, true, kNull },
        { "fold: the optional marks", [](SeatView& s) { s.winnerNode = s.winnerBadge = s.cardBacks = {}; }, true, 0, true, nullptr },
    };
    // A new fixture for each case, so a part dropped in one does not carry over to the next.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SeatFixture f;
        if (c.pool)
            f.MakePool(SeatView::ChipPoolName().c_str());
        Localization::CurrentLanguage = c.language;
        c.drop(*f.seat);
        // Shown beforehand, so finding it hidden later is the work of the reset. The check is
        // needed because one case drops this very node.
        if (f.seat->occupiedMarker)
            f.seat->occupiedMarker->SetActive(true);
        const scriptapitest::Raised raised = scriptapitest::Catch([&] {
            if (c.fold)
                f.seat->ShowFolded();
            else
                f.seat->ResetSeat();
        });
        // No error counts as the empty text, so the comparison also fails when a case that should
        // pass raises something.
        EXPECT_EQ(raised.raised ? raised.className : std::string(), c.raised != nullptr ? std::string(c.raised) : std::string());
        // Only the emptying shows the sit button and hides the player; a fold that raises nothing
        // has no such state to check.
        if (c.raised == nullptr && !c.fold)
        {
            EXPECT_TRUE(f.seat->sitButton->get_activeSelf()) << "the seat is emptied";
            EXPECT_FALSE(f.seat->occupiedMarker->get_activeSelf());
        }
    }
}

TEST(SeatView, FoldedShowsTheFoldLabelAndHidesTheMarks)
{
    SeatFixture f;
    f.seat->winnerNode = f.scope.MakeObject("Winner");
    f.seat->cardBacks = f.scope.MakeObject("Backs");
    f.seat->ShowFolded();
    // The word comes from the fixture's table by its key and is wrapped in the style texts, so
    // this covers both the lookup and the markup.
    EXPECT_EQ(Utf8(f.seat->nameLabel->get_text()), std::string(TCL::LabelStyleFold) + "Fold" + TCL::LabelStyleEnd);
    EXPECT_TRUE(f.seat->hasFolded);
    EXPECT_FALSE(f.seat->winnerNode->get_activeSelf());
    EXPECT_FALSE(f.seat->cardBacks->get_activeSelf());
}

TEST(SeatView, CountdownThresholdRingAndReset)
{
    struct Case
    {
        float seconds;
        float threshold;
    };
    // The threshold depends on the length of the countdown: 10 s and 3 s share one value and 10.5
    // s has the other, so the change falls just past ten seconds.
    const Case cases[] = { { 10.0f, 0.5714f }, { 10.5f, 0.3888f }, { 3.0f, 0.5714f } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.seconds);
        SeatFixture f;
        f.seat->StartCountdown(c.seconds);
        EXPECT_FLOAT_EQ(f.seat->countdownThreshold, c.threshold);
        EXPECT_EQ(f.seat->timerRing->get_fillAmount(), 1.0f);
        EXPECT_TRUE(f.seat->timerRing->get_gameObject()->get_activeSelf());
        // Half way: the fill has run down by about half, the ring turned towards red.
        f.scope.Frames(int(c.seconds * 10.0f / 2.0f), 0.1);
        // For 10 s the line above runs 50 frames of 0.1 s. For 10.5 s the cast drops half a frame,
        // giving 52 frames or 5.2 s, which leaves about 0.505 and is within the tolerance.
        EXPECT_NEAR(f.seat->timerRing->get_fillAmount(), 0.5f, 0.05f);
        EXPECT_GT(f.seat->timerRing->get_color().r, 0.0f);
        EXPECT_LT(f.seat->timerRing->get_color().g, 1.0f);
        f.seat->ResetTimer();
        // The frames after the reset matter: a tween still running would write the fill and the
        // colour again.
        f.scope.Frames(3, 0.1);
        EXPECT_EQ(f.seat->timerRing->get_fillAmount(), 0.0f) << "the reset stops the ring's tweens";
        EXPECT_EQ(f.seat->timerRing->get_color().g, 1.0f);
    }
}

// An emptied seat shows nothing of the player who left: his countdown ring stops and clears, his
// cards hide, his pooled chips go back to the pool; a chip the seat threw itself (a clone, not
// the pool's) is left to land and be released, with no pool warning for it.
TEST(SeatView, AnEmptiedSeatStopsItsRingHidesItsCardsAndReturnsItsPooledChips)
{
    SeatFixture f;
    for (ScriptRef<api::GameObject>& card : f.seat->cards)
    {
        card = f.scope.MakeObject("Card");
        // Switched on explicitly, so that finding the cards hidden at the end proves the reset did
        // it.
        card->SetActive(true);
    }
    f.seat->StartCountdown(10.0f);
    f.scope.Frames(20, 0.1);
    // Makes sure the ring has really started to run down; otherwise the check at the end would say
    // little about stopping it.
    ASSERT_LT(f.seat->timerRing->get_fillAmount(), 1.0f);
    GameKits::SpawnPool* pool = f.MakePool(SeatView::ChipPoolName().c_str());
    api::Transform* stack = f.seat->chipStack->get_transform().Get();
    // One chip from the pool and one clone end up on the same stack, and the reset has to tell
    // them apart.
    ScriptRef<api::Transform> pooled = pool->Spawn(f.seat->chipPrefab->get_transform().Get(), stack);
    f.seat->ThrowChipToPoint(f.seat->chipPrefab.Get(), 40.0f, 50.0f, 0.0f);
    ASSERT_EQ(stack->get_childCount(), 2);
    ScriptRef<api::Transform> thrown = stack->GetChild(1);

    // The capture begins just before the reset, so only messages logged from here on can fail the
    // test.
    LogCapture log;
    f.seat->ResetSeat();
    EXPECT_TRUE(pool->IsDespawned(pooled.Get()));
    EXPECT_TRUE(thrown->get_gameObject()->get_activeSelf()) << "the thrown chip flies on";
    EXPECT_FALSE(log.Contains("is not an instance of this pool"));
    for (const ScriptRef<api::GameObject>& card : f.seat->cards)
        EXPECT_FALSE(card->get_activeSelf());
    // Half a second more, so that a ring tween which survived the reset would have time to show
    // itself.
    f.scope.Frames(5, 0.1);
    EXPECT_EQ(f.seat->timerRing->get_fillAmount(), 0.0f) << "the ring stopped and stays clear";
}

TEST(SeatView, CountdownWarnsOnceOnlyOnTheLocalPlayersSeat)
{
    // The seat below is number 4, so the first run is the player's own seat and the second
    // somebody else's.
    for (const int32_t number : { 4, 1 })
    {
        SCOPED_TRACE(number);
        SeatFixture f;
        LocalPlayerInfo* player = PlayerRegistry::GetInstance()->GetLocalPlayer();
        // The registry is shared beyond this fixture, so the player's number is put back at the
        // end of each run.
        const int32_t before = player->Number;
        player->Number = number;
        f.seat->seatIndex = 4;
        f.seat->StartCountdown(2.0f);
        // The fill is fed in by hand instead of waiting for the tween: 0.9 is still above the
        // warning threshold, 0.5 is below it.
        f.seat->OnCountdownFill(0.9f);
        EXPECT_FALSE(f.seat->countdownWarned);
        f.seat->OnCountdownFill(0.5f);
        EXPECT_EQ(f.seat->countdownWarned, number == 4);
        player->Number = before;
    }
}

TEST(SeatView, PlacedChipsRiseSixAboveTheLastActiveOne)
{
    SeatFixture f;
    // PlaceChip spawns from this pool. With no table scene active ChipPoolName gives the same
    // name, so the later reset finds the chips it has to return.
    f.MakePool(TCL::PoolTableCards);
    for (int i = 0; i < 3; ++i)
        f.seat->PlaceChip(0, 5.0f, 10.0f, 0.0f);
    ScriptRef<api::Transform> stack = f.seat->chipStack->get_transform();
    ASSERT_EQ(stack->get_childCount(), 3);
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(stack->GetChild(i)->get_localPosition().x, 5.0f);
        // Heights of 10, 16 and 22: the first chip lies at the given point and each further one is
        // a step of 6 higher.
        EXPECT_EQ(stack->GetChild(i)->get_localPosition().y, 10.0f + 6.0f * float(i));
        EXPECT_TRUE(stack->GetChild(i)->get_gameObject()->get_activeSelf());
    }
    // An inactive chip on the stack does not count.
    stack->GetChild(2)->get_gameObject()->SetActive(false);
    f.seat->PlaceChip(0, 5.0f, 10.0f, 0.0f);
    // Two active chips remain, so the new one gets 10 + 6 * 2 = 22, the height of the hidden one.
    // Counting the hidden chip would have given 28.
    EXPECT_EQ(stack->GetChild(3)->get_localPosition().y, 22.0f);
    // The reset returns the pooled chips (outside the scenes that keep them).
    f.seat->ResetSeat();
    // The returned chips are still children of the stack, so the loop goes over all four and
    // expects each to be hidden.
    for (int i = 0; i < stack->get_childCount(); ++i)
        EXPECT_FALSE(stack->GetChild(i)->get_gameObject()->get_activeSelf());
}

TEST(SeatView, AThrownChipLandsAtItsPointRaisedByItsHeight)
{
    SeatFixture f;
    f.seat->ThrowChipToPoint(f.seat->chipPrefab.Get(), 40.0f, 50.0f, 0.0f);
    ScriptRef<api::Transform> stack = f.seat->chipStack->get_transform();
    ASSERT_EQ(stack->get_childCount(), 1);
    // Half a second covers the flight of 0.25 s and the landing callback that adds the height.
    f.scope.Frames(5, 0.1);
    const api::Vector3 at = stack->GetChild(0)->get_localPosition();
    EXPECT_FLOAT_EQ(at.x, 40.0f);
    EXPECT_FLOAT_EQ(at.y, 50.0f + 8.0f) << "8 per chip on the stack";
    // Data of another kind is the invalid-cast error.
    EXPECT_THROW(SeatView::OnChipLanded(f.seat->chipPrefab.Get()), ScriptExceptionError);
}

TEST(SeatView, TheBubbleFadesInStaysAndGoes)
{
    SeatFixture f;
    f.seat->ShowAndTweenNode("hello");
    EXPECT_EQ(Utf8(f.seat->chatText->get_text()), "hello");
    EXPECT_TRUE(f.seat->chatBubble->get_gameObject()->get_activeSelf());
    // After 0.3 s the fade-in is complete and the bubble is fully opaque.
    f.scope.Frames(3, 0.1);
    EXPECT_FLOAT_EQ(f.seat->chatBubble->get_color().a, 1.0f);
    f.scope.Frames(60, 0.1);
    EXPECT_LT(f.seat->chatBubble->get_color().a, 1.0f) << "fading after 5 s";
    // About 8.3 s after the bubble appeared the fade is over: the bubble is hidden and its text
    // cleared.
    f.scope.Frames(20, 0.1);
    EXPECT_FALSE(f.seat->chatBubble->get_gameObject()->get_activeSelf());
    EXPECT_EQ(Utf8(f.seat->chatText->get_text()), "");
    // A second bubble stops the first one's fades.
    f.seat->ShowAndTweenNode("one");
    // The second bubble starts 5.5 s into the life of the first. After 3 s more the first would be
    // at 8.5 s and would have hidden the bubble, had its fades not been stopped.
    f.scope.Frames(55, 0.1);
    f.seat->ShowAndTweenNode("two");
    f.scope.Frames(30, 0.1);
    EXPECT_TRUE(f.seat->chatBubble->get_gameObject()->get_activeSelf());
    EXPECT_EQ(Utf8(f.seat->chatText->get_text()), "two");
    // No frame passes before the check, so the bubble has to be hidden by the call itself and not
    // by a tween.
    f.seat->HideBubbleAndStop();
    EXPECT_FALSE(f.seat->chatBubble->get_gameObject()->get_activeSelf());
}

// Adds the info view a seat opens for its player, with its two texts, its picture and the default
// picture.
struct PopupFixture : SeatFixture
{
    TableViewB* view = nullptr;
    // A texture of its own, so comparing references tells whether the view shows the default or
    // the picture it was given.
    ScriptRef<api::Texture> defaultTexture = api::Texture2D::New(2, 2);

    PopupFixture()
    {
        view = scope.AddScript<TableViewB>(GameClass("TableViewB"));
        view->infoNameText = scope.MakeObject("InfoName")->AddComponent<ui::Text>();
        view->infoBalanceText = scope.MakeObject("InfoAmount")->AddComponent<ui::Text>();
        view->infoAvatarImage = scope.MakeObject("InfoPicture")->AddComponent<ui::RawImage>();
        view->defaultAvatarImage = scope.MakeObject("DefaultPicture")->AddComponent<ui::RawImage>();
        view->defaultAvatarImage->set_texture(defaultTexture.Get());
    }
    // The flag is global and one test switches on remote control mode with it, so it goes back to
    // off here.
    ~PopupFixture() { GlobalSettings::inputFlag = false; }
};

// Beyond the emptying's optional marks the seat's parts must be there: the start, the ring's
// reset and the fold, the info view, the bubble's text and a badge that is there but carries no
// text each stop with the null-reference error; only the emptying's own stop of the ring passes
// over a seat drawn without one.
TEST(SeatView, EveryOperationRaisesForAMissingPartItReads)
{
    struct Case
    {
        const char* name;
        // Takes the whole fixture and not just the seat, because one case has to make a new object
        // in the scope.
        void (*drop)(PopupFixture& f);
        void (*run)(SeatView& seat);
        bool raises;
    };
    const Case cases[] = {
        { "start without a chip stack", [](PopupFixture& f) { f.seat->chipStack = {}; }, [](SeatView& s) { s.Start(); }, true },
        { "ring reset without a ring", [](PopupFixture& f) { f.seat->timerRing = {}; }, [](SeatView& s) { s.ResetTimer(); }, true },
        { "fold without a ring", [](PopupFixture& f) { f.seat->timerRing = {}; }, [](SeatView& s) { s.ShowFolded(); }, true },
        { "emptying without a ring", [](PopupFixture& f) { f.seat->timerRing = {}; }, [](SeatView& s) { s.ResetSeat(); }, false },
        { "info without an avatar", [](PopupFixture& f) { f.seat->avatar = {}; }, [](SeatView& s) { s.ShowPlayerInfo(); }, true },
        { "info with an avatar", [](PopupFixture&) {}, [](SeatView& s) { s.ShowPlayerInfo(); }, false },
        { "bubble without its text", [](PopupFixture& f) { f.seat->chatText = {}; }, [](SeatView& s) { s.ShowAndTweenNode("hi"); }, true },
        { "bubble hidden without its text", [](PopupFixture& f) { f.seat->chatText = {}; }, [](SeatView& s) { s.HideBubble(); }, true },
        { "emptying with a badge without text", [](PopupFixture& f) { f.seat->labelledMarkers[1] = f.scope.MakeObject("Badge"); },
          [](SeatView& s) { s.ResetSeat(); }, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PopupFixture f;
        f.MakePool(SeatView::ChipPoolName().c_str());
        // The shared fixture leaves the avatar unset, so it is added here; the cases then differ
        // from a complete seat only by the part they drop.
        f.seat->avatar = f.scope.MakeObject("Avatar")->AddComponent<ui::RawImage>();
        f.seat->infoView = ScriptRef<TableViewB>(f.view);
        f.seat->seatIndex = 2;
        auto player = std::make_shared<PlayerInfo>("erin");
        // The same number as the seat's index, so that the info view finds a player to show for
        // this seat.
        player->Number = 2;
        PlayerRegistry::GetInstance()->AddPlayer(player);
        // Dropped last, after everything is in place, so a raised error can only come from the one
        // part taken away.
        c.drop(f);
        const scriptapitest::Raised raised = scriptapitest::Catch([&] { c.run(*f.seat); });
        // Cleared before the expectation and in each pass, since the registry outlives the fixture
        // and the next case adds its player again.
        PlayerRegistry::GetInstance()->GetPlayers().clear();
        EXPECT_EQ(raised.raised ? raised.className : std::string(), c.raises ? std::string("System.NullReferenceException") : std::string());
    }
}

TEST(SeatView, SeatInfoWithADestroyedTextureShowsTheDefaultPicture)
{
    PopupFixture f;
    ScriptRef<api::Texture> gone = api::Texture2D::New(2, 2);
    // The reference is still set but the object behind it is gone, so a plain check for null would
    // not be enough to choose the default picture.
    api::Object::DestroyImmediate(gone.Get());
    f.view->SetSeatInfo("bob", "1,000", gone.Get());
    EXPECT_EQ(f.view->infoAvatarImage->get_texture().Get(), f.defaultTexture.Get());
    EXPECT_EQ(Utf8(f.view->infoNameText->get_text()), "bob");
    EXPECT_EQ(Utf8(f.view->infoBalanceText->get_text()), "1,000");
    // The second call uses a live texture, to show that the default is a fallback and that the
    // earlier choice does not stick.
    ScriptRef<api::Texture> picture = api::Texture2D::New(2, 2);
    f.view->SetSeatInfo("bob", "1,000", picture.Get());
    EXPECT_EQ(f.view->infoAvatarImage->get_texture().Get(), picture.Get());
}

TEST(SeatView, ThePopupsCloseClearsHidesAndFocusesOnlyInRemoteControlMode)
{
    struct Case
    {
        const char* name;
        bool remote;
        // The seats are named from Seat0, so player number 1 is expected at the second entry of
        // the table's list.
        int32_t number; // the player's seat; -1: stood up
        const char* selected; // the selected control's name after the close
    };
    const Case cases[] = {
        { "touch mode: clear and hide only", false, 1, "<none>" },
        { "remote control, seated player: the seat", true, 1, "Seat1" },
        { "remote control, stood up: nothing", true, -1, "<none>" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PopupFixture f;
        ScriptRef<api::GameObject> events = f.scope.MakeObject("EventSystem");
        events->AddComponent<api::EventSystems::EventSystem>();
        // A frame lets the event system start up before anything asks it for the selected control.
        f.scope.Frame(0.02);
        GlobalSettings::inputFlag = c.remote;
        TableControllerB* table = f.scope.AddScript<TableControllerB>(GameClass("TableControllerB"));
        for (int i = 0; i < 2; ++i)
        {
            SeatView* seat = f.scope.AddScript<SeatView>(GameClass("SeatView"));
            // Each seat needs a button to be something that can be selected, and a name so the
            // result can be compared as text.
            seat->get_gameObject()->AddComponent<ui::Button>();
            seat->get_gameObject()->set_name(ScriptStringNew(("Seat" + std::to_string(i)).c_str()).Get());
            seat->occupiedMarker = f.scope.MakeObject("Player");
            table->seats.emplace_back(seat);
        }
        // Another control that could take the focus is present on purpose: the stood-up case
        // expects nothing selected although this one could be found.
        ScriptRef<api::GameObject> target = f.scope.MakeObject(TCL::ChildFocusTargetB);
        target->AddComponent<ui::Button>();
        auto player = std::make_shared<PlayerInfo>("dora");
        player->Number = c.number;
        PlayerRegistry::GetInstance()->AddPlayer(player);
        // Fills both texts first, so that finding them empty after the close shows that the close
        // cleared them.
        f.view->SetSeatInfo("dora", "5", nullptr);
        f.view->Close();
        EXPECT_EQ(Utf8(f.view->infoNameText->get_text()), "");
        EXPECT_EQ(Utf8(f.view->infoBalanceText->get_text()), "");
        EXPECT_EQ(f.view->infoAvatarImage->get_texture().Get(), f.defaultTexture.Get());
        EXPECT_FALSE(f.view->get_gameObject()->get_activeSelf());
        EXPECT_EQ(SelectedControlName().value_or("<none>"), c.selected);
        PlayerRegistry::GetInstance()->GetPlayers().clear();
    }
}

TEST(SeatView, AmountsBreakIntoDenominationChips)
{
    struct Case
    {
        double amount;
        std::array<int32_t, 5> counts;
    };
    // 999 and 1000 look the same on the table, one 1k chip each, while zero must not be rounded up
    // to a chip. The last case shows a denomination used twice.
    const Case cases[] = {
        { 167500.0, { 1, 1, 1, 1, 3 } }, { 1000.0, { 0, 0, 0, 0, 1 } }, { 999.0, { 0, 0, 0, 0, 1 } },
        { 0.0, { 0, 0, 0, 0, 0 } },      { 250000.0, { 2, 1, 0, 0, 0 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(ChipBreakdown(c.amount), c.counts);
    }
}

TEST(SeatView, OnlyTheBankerSeatThrowsFiveChips)
{
    struct Case
    {
        const char* scene; // null: a scene of no table
        int32_t seat;
        int32_t chips;
    };
    // In SceneTableC the banker is seat 4 and seat 3 throws nothing; elsewhere it is the other way
    // round. Seat 2 and seat 4 outside that scene cover both neighbours.
    const Case cases[] = { { nullptr, 3, 5 }, { nullptr, 2, 0 }, { nullptr, 4, 0 }, { "C", 4, 5 }, { "C", 3, 0 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.scene ? c.scene : "other") << " seat " << c.seat);
        SeatFixture f;
        // Declared after the fixture and so destroyed before it, which ends the named scene while
        // the objects still exist.
        std::unique_ptr<ActiveSceneNamed> scene;
        if (c.scene != nullptr)
            scene = std::make_unique<ActiveSceneNamed>(TCL::SceneTableC);
        // The pool the five-chip throw takes its chips from: the scene's own in SceneTableC, pool
        // B in a scene that is no table.
        GameKits::SpawnPool* pool = f.MakePool(c.scene != nullptr ? TCL::PoolDealtCards : TCL::PoolChipsB);
        if (c.scene == nullptr)
            f.MakePool(TCL::PoolTableCards); // the scene's release pool
        // The seat numbers in the cases are written out for a banker at seat 3, so a change of the
        // constant should stop the test here.
        ASSERT_EQ(RoomController4::BankerSeat, 3);
        f.seat->seatIndex = c.seat;
        f.seat->StartMoveCoroutine(100.0f, 50.0f, 0.0f);
        // Half a second is enough for all five throws and shorter than the flight of 0.75 s, so
        // the children are counted while the chips are in the air.
        f.scope.Frames(10, 0.05);
        EXPECT_EQ(f.seat->chipStack->get_transform()->get_childCount(), c.chips);
        // Each lands at the point and goes back to the pool it came from: in the three-card table
        // the scene's own, elsewhere the chip pool B, though the scene releases into another (a
        // chip left out would lie where it landed for good).
        f.scope.Frames(20, 0.1);
        for (int i = 0; i < f.seat->chipStack->get_transform()->get_childCount(); ++i)
        {
            EXPECT_TRUE(pool->IsDespawned(f.seat->chipStack->get_transform()->GetChild(i).Get())) << i;
            EXPECT_FALSE(f.seat->chipStack->get_transform()->GetChild(i)->get_gameObject()->get_activeSelf()) << i;
        }
    }
}

// A chip sequence is a routine the host may end but not start over: Reset is refused with the
// runtime's not-supported failure and leaves it where it was; Dispose ends it, throwing no more.
TEST(SeatView, AChipSequenceRefusesResetAndEndsWhenDisposed)
{
    SeatFixture f;
    f.MakePool(TCL::PoolChipsB);
    f.MakePool(TCL::PoolTableCards);
    f.seat->seatIndex = RoomController4::BankerSeat;
    // The sequence is turned into an enumerator and not handed to the seat, so no frame advances
    // it and the test takes each step itself.
    ScriptRef<ScriptEnumerator> sequence = f.seat->ThrowFiveChipsSequence(100.0f, 50.0f).ToEnumerator();
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    // Looked up through the interface and then resolved on the object, which is how a host that
    // knows only the interface would reach it.
    ScriptMethod* reset = ScriptObjectGetVirtualMethod(sequence.Get(), ScriptClassGetMethod(c.ienumerator, "Reset", 0));
    ScriptMethod* dispose = ScriptObjectGetVirtualMethod(sequence.Get(), ScriptClassGetMethod(c.idisposable, "Dispose", 0));
    ASSERT_NE(reset, nullptr);
    ASSERT_NE(dispose, nullptr);
    auto chips = [&] { return f.seat->chipStack->get_transform()->get_childCount(); };

    // One step runs up to the first wait, which is after exactly one chip has been thrown.
    ASSERT_TRUE(ScriptEnumeratorMoveNext(sequence.Get()));
    EXPECT_EQ(chips(), 1);
    ScriptRef<ScriptException> failure;
    // The invoke hands the error back through its last argument, so the test can inspect its
    // class.
    ScriptRuntimeInvoke(reset, sequence.Get(), nullptr, &failure);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->m_Class, ScriptClassFromName(ScriptGetCorlib(), "System", "NotSupportedException"));
    ASSERT_TRUE(ScriptEnumeratorMoveNext(sequence.Get())) << "a refused reset leaves the sequence where it was";
    EXPECT_EQ(chips(), 2);

    // Emptied first, so that the check after the dispose does not see the error of the refused
    // reset.
    failure.Reset();
    ScriptRuntimeInvoke(dispose, sequence.Get(), nullptr, &failure);
    EXPECT_FALSE(failure);
    // After the dispose the sequence reports its end and has no current value, where the one
    // before it was still in the middle of its five chips.
    EXPECT_FALSE(ScriptEnumeratorMoveNext(sequence.Get()));
    EXPECT_FALSE(ScriptEnumeratorCurrent(sequence.Get()));
    f.scope.Frames(10, 0.05);
    EXPECT_EQ(chips(), 2) << "a disposed sequence throws no more chips";
}

TEST(SeatView, ValueThrowsSkipMissingTemplatesAndZeroThrowsNothing)
{
    struct Case
    {
        double amount;
        bool withHundredK;
        int32_t chips;
    };
    // 167500 breaks into 1 + 1 + 1 + 1 + 3 = 7 chips. Without the 100k template six are left,
    // because the chips that cannot be made are skipped and not replaced.
    const Case cases[] = { { 0.0, true, 0 }, { 167500.0, true, 7 }, { 167500.0, false, 6 }, { 999.0, true, 1 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.amount << (c.withHundredK ? "" : " without the 100k template"));
        SeatFixture f;
        f.seat->denominationTemplates = f.scope.MakeObject("Denominations");
        for (const char* name : { TCL::ChildChip100k, TCL::ChildChip50k, TCL::ChildChip10k, TCL::ChildChip5k, TCL::ChildChip1k })
        {
            if (!c.withHundredK && std::string(name) == TCL::ChildChip100k)
                continue;
            // The templates are found by name under the denominations object, so the names here
            // have to be the ones the sequence searches for.
            ScriptRef<api::GameObject> chip = f.scope.MakeObject(name);
            chip->get_transform()->SetParent(f.seat->denominationTemplates->get_transform().Get(), false);
        }
        f.seat->StartValueRoutine(c.amount, 10.0f, 10.0f, 0.0f);
        // Thrown 0.02 s apart, each in flight for 0.75 s: all thrown and none landed yet.
        f.scope.Frames(8, 0.05);
        EXPECT_EQ(f.seat->chipStack->get_transform()->get_childCount(), c.chips);
        // Landed, the clones (no pool spawned them) go.
        f.scope.Frames(40, 0.05);
        EXPECT_EQ(f.seat->chipStack->get_transform()->get_childCount(), 0);
    }
}

TEST(SeatView, BetChipsStackAtTheTargetAndReturnChipsHideTheBet)
{
    for (const int32_t many : { 0, 1 })
    {
        SCOPED_TRACE(many);
        SeatFixture f;
        // With no table scene active this one pool serves both for spawning the bet chips and for
        // taking them back.
        f.MakePool(TCL::PoolTableCards);
        f.seat->betLabel = f.scope.MakeObject("Bet");
        // Without a table scene this runs BetChipsSequence, which looks only at the mode, so the
        // 500 has no effect on the number of chips.
        f.seat->MoveChipsTo(many, 20.0f, 30.0f, 0.0f, 500.0);
        f.scope.Frames(30, 0.05);
        ScriptRef<api::Transform> stack = f.seat->chipStack->get_transform();
        ASSERT_EQ(stack->get_childCount(), many != 0 ? 5 : 2);
        for (int i = 0; i < stack->get_childCount(); ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_FLOAT_EQ(stack->GetChild(i)->get_localPosition().x, 20.0f);
            // The first chip lies exactly at the target and each later one 6 higher, in the order
            // of the throws.
            EXPECT_FLOAT_EQ(stack->GetChild(i)->get_localPosition().y, 30.0f + 6.0f * float(i));
        }
        f.seat->StartTweenCoroutine(0.0f, 0.0f, 0.0f, 0.2f);
        // Enough time for up to five chips sent off 0.05 s apart, each 0.2 s in flight, to arrive
        // and be released.
        f.scope.Frames(30, 0.05);
        EXPECT_FALSE(f.seat->betLabel->get_activeSelf());
        for (int i = 0; i < stack->get_childCount(); ++i)
            EXPECT_FALSE(stack->GetChild(i)->get_gameObject()->get_activeSelf()) << "returned to the pool";
    }
    // An empty stack hides the bet at once.
    SeatFixture f;
    f.seat->betLabel = f.scope.MakeObject("Bet");
    f.seat->StartTweenCoroutine(0.0f, 0.0f, 0.0f, 0.2f);
    // No frame has run since the call, so the routine must have got as far as hiding the label in
    // its first step.
    EXPECT_FALSE(f.seat->betLabel->get_activeSelf());
}
// The seat's fields lie in the seat's order, each after the one before, so that whatever walks
// them in declaration order (a copy, the inspector, the reachability pass) meets them so; the
// fields the rooms and tables added come after them.
TEST(SeatView, TheSeatsFieldsLieInTheSeatsOrder)
{
    using V = SeatView;
    using GameKits::ScriptFieldOffset;
    // The texts on the left only name a field in a failure message, and some differ from the
    // member's name. For the arrays, cards and labelledMarkers, the offset is that of the whole
    // member. A new field of the rooms or tables belongs after the last entry.
    const std::pair<const char*, int32_t> fields[] = {
        { "playerName", ScriptFieldOffset(&V::storedName) },
        { "allInMark", ScriptFieldOffset(&V::allInMark) },
        { "joinedMidRound", ScriptFieldOffset(&V::joinedMidRound) },
        { "hasFolded", ScriptFieldOffset(&V::hasFolded) },
        { "hasBet", ScriptFieldOffset(&V::hasBet) },
        { "seatIndex", ScriptFieldOffset(&V::seatIndex) },
        { "nameText", ScriptFieldOffset(&V::nameLabel) },
        { "stackText", ScriptFieldOffset(&V::amountLabel) },
        { "winText", ScriptFieldOffset(&V::winText) },
        { "thirdText", ScriptFieldOffset(&V::thirdText) },
        { "chatText", ScriptFieldOffset(&V::chatText) },
        { "payoutText", ScriptFieldOffset(&V::payoutText) },
        { "avatarImage", ScriptFieldOffset(&V::avatar) },
        { "defaultAvatarImage", ScriptFieldOffset(&V::defaultAvatar) },
        { "timerImage", ScriptFieldOffset(&V::timerRing) },
        { "cardImage1", ScriptFieldOffset(&V::cards) },
        { "scoreBadge", ScriptFieldOffset(&V::labelledMarkers) },
        { "chatBubble", ScriptFieldOffset(&V::chatBubble) },
        { "extraBadge", ScriptFieldOffset(&V::extraBadge) },
        { "foldMarker", ScriptFieldOffset(&V::foldMarker) },
        { "sitButton", ScriptFieldOffset(&V::sitButton) },
        { "playerNode", ScriptFieldOffset(&V::occupiedMarker) },
        { "actionImage", ScriptFieldOffset(&V::actionImage) },
        { "timerNode", ScriptFieldOffset(&V::timerNode) },
        { "winnerNode", ScriptFieldOffset(&V::winnerNode) },
        { "winnerBadge", ScriptFieldOffset(&V::winnerBadge) },
        { "cardBacks", ScriptFieldOffset(&V::cardBacks) },
        { "betNode", ScriptFieldOffset(&V::betLabel) },
        { "extraNode", ScriptFieldOffset(&V::extraNode) },
        { "chipStack", ScriptFieldOffset(&V::chipStack) },
        { "chipPrefab", ScriptFieldOffset(&V::chipPrefab) },
        { "chipSprites", ScriptFieldOffset(&V::chipSprites) },
        { "cardRowA", ScriptFieldOffset(&V::cardRowA) },
        { "cardRowB", ScriptFieldOffset(&V::cardRowB) },
        { "denominationParent", ScriptFieldOffset(&V::denominationParent) },
        { "denominationChips", ScriptFieldOffset(&V::denominationChips) },
        { "extraNode2", ScriptFieldOffset(&V::extraNode2) },
        { "dealerAnchor", ScriptFieldOffset(&V::dealerAnchor) },
        { "chipStackHome", ScriptFieldOffset(&V::chipStackHome) },
        { "bustAnimator", ScriptFieldOffset(&V::bustAnimator) },
        { "total21Animator", ScriptFieldOffset(&V::total21Animator) },
        { "infoPopup", ScriptFieldOffset(&V::infoView) },
        // The first of the added fields.
        { "markers", ScriptFieldOffset(&V::markers) },
    };
    // Starts at the second entry and compares each with the one before, so a failure names the two
    // neighbours that are out of order. Two fields with the same offset fail as well.
    for (size_t i = 1; i < std::size(fields); ++i)
        EXPECT_GT(fields[i].second, fields[i - 1].second) << fields[i].first << " lies after " << fields[i - 1].first;
}
} // namespace seatviewtests
