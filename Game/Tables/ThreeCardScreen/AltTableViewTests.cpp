// The three-card table's view, seat views and model: the lookups, texts and pre-action items of
// the view, the folded seat's cards and the sticker's restart, and the model's pots and my-seat
// queries.
#include "Game/Tables/ThreeCardScreen/AltTableView.h"

#include "Game/Helpers/TextHelpers.h"
#include "Game/Tables/FirstScreen/TableView.h"
#include "Game/Literals/ThreeCardTableLiterals.h"
#include "Game/Tables/ThreeCardScreen/Testing/AltTableScreenTestSupport.h"
#include "Game/Tables/ThreeCardScreen/StickerPanel2.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Testing/LogCapture.h"
#include "ScriptApi/Rendering/Texture.h"
#include "UI/Controls/Selectable.h"
#include "UI/Core/Button.h"
#include "UI/Graphics/MeshEffects.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

namespace alttableviewtests
{
using altscreentest::AltScreen;
using altscreentest::Card;
namespace lit = GameLiterals::ThreeCardTable;

// Reads the first Text at or below the node. The true argument takes in inactive children, so a
// caption can be compared even when its button is hidden in that case.
std::string TextOf(OrvexEngine::Component* node)
{
    ScriptRef<OrvexEngine::UI::Text> text = node->GetComponentInChildren<OrvexEngine::UI::Text>(true);
    return gametest::Utf8(text->get_text().Get());
}

// Builds an expected caption from the localisation key instead of a literal, so a changed
// translation does not break the cases that use it.
std::string Upper(const char* key)
{
    return Game::UpperCaseRoot(Game::Localization::Get(key));
}

// Seat and pot numbers start at 1. With three seats, 3 is the last valid number (element 2), while
// 0 and 4 fall just outside and must give null instead of raising.
TEST(AltTableView, LookupsOutsideTheTableGiveNothing)
{
    AltScreen s(3);
    EXPECT_EQ(s.view->GetSeatView(0), nullptr);
    EXPECT_EQ(s.view->GetSeatView(4), nullptr);
    EXPECT_EQ(s.view->GetSeatView(3), s.Seat(3));
    EXPECT_EQ(s.view->GetPotNode(0), nullptr);
    EXPECT_EQ(s.view->GetPotNode(4), nullptr);
    EXPECT_NE(s.view->GetPotNode(1), nullptr);
}

// An array the scene left unset is a fault the array operations raise, not an empty table.
TEST(AltTableView, AnUnsetArrayRaisesTheNullReferenceErrorInTheArrayOperations)
{
    // Each case keeps breaking the view apart from calling it, so the same call can run once on
    // the intact scene and once with the array unset.
    struct Case
    {
        const char* what;
        std::function<void(Game::AltTableView&)> unset;
        std::function<void(Game::AltTableView&)> call;
    };
    // The label case needs a real list here, because null amounts return before the toggles are
    // touched. The lambda captures it by reference, so it must outlive the cases.
    const std::vector<double> amounts{ 100.0 };
    const Case cases[] = {
        { "seat view", [](Game::AltTableView& v) { v.seatViews.array = nullptr; }, [](Game::AltTableView& v) { v.GetSeatView(1); } },
        { "pot node", [](Game::AltTableView& v) { v.potNodes.array = nullptr; }, [](Game::AltTableView& v) { v.GetPotNode(1); } },
        { "has pre-action", [](Game::AltTableView& v) { v.preActionItems.array = nullptr; }, [](Game::AltTableView& v) { v.HasSelectedPreAction(); } },
        { "pre-action command", [](Game::AltTableView& v) { v.preActionItems.array = nullptr; },
          [](Game::AltTableView& v) { v.GetSelectedPreActionCommand(); } },
        { "deselect pre-actions", [](Game::AltTableView& v) { v.preActionItems.array = nullptr; }, [](Game::AltTableView& v) { v.DeselectAllPreActions(); } },
        { "checked auto-rebuy", [](Game::AltTableView& v) { v.autoRebuyToggles.array = nullptr; },
          [](Game::AltTableView& v) { v.GetCheckedAutoRebuyNumber(); } },
        { "has auto-rebuy", [](Game::AltTableView& v) { v.autoRebuyToggles.array = nullptr; }, [](Game::AltTableView& v) { v.HasCheckedAutoRebuy(); } },
        { "set auto-rebuy", [](Game::AltTableView& v) { v.autoRebuyToggles.array = nullptr; }, [](Game::AltTableView& v) { v.SetAllAutoRebuy(true); } },
        { "auto-rebuy labels", [](Game::AltTableView& v) { v.autoRebuyToggles.array = nullptr; },
          [&amounts](Game::AltTableView& v) { v.SetAutoRebuyLabels(&amounts, nullptr); } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new screen for each case, since unset leaves the view broken for whatever runs next.
        AltScreen s;
        EXPECT_EQ(altscreentest::FailureOf([&] { c.call(*s.view); }), "") << "the scene's array answers";
        c.unset(*s.view);
        // rfind with position 0 is a starts-with test: only the error's type name is fixed, and
        // the message after it may vary. An empty string, meaning no failure, does not match.
        EXPECT_EQ(altscreentest::FailureOf([&] { c.call(*s.view); }).rfind("NullReferenceException", 0), 0u);
    }
    AltScreen s;
    // The array is unset and the amounts are null at once. No error here shows that the amounts
    // are tested before the array, so that order has to stay.
    s.view->autoRebuyToggles.array = nullptr;
    EXPECT_EQ(altscreentest::FailureOf([&] { s.view->SetAutoRebuyLabels(nullptr, nullptr); }), "") << "no amounts change nothing";
}

// The note label is written without a test: a destroyed label raises as an unset one does.
TEST(AltTableView, TheNoteTextRaisesTheNullReferenceErrorForADeadLabel)
{
    struct Case
    {
        const char* what;
        std::function<void(Game::AltTableView&)> kill;
    };
    // Two kinds of dead label: a reference that still points at a destroyed object, and a
    // reference that points at nothing. The op_Implicit check below confirms that both count as
    // dead before the second write.
    const Case cases[] = {
        { "destroyed", [](Game::AltTableView& v) { OrvexEngine::Object::DestroyImmediate(v.noteLabel.Get()); } },
        { "unset", [](Game::AltTableView& v) { v.noteLabel.Reset(); } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AltScreen s;
        // The first write must succeed, so that the later error can only come from killing the
        // label.
        EXPECT_EQ(altscreentest::FailureOf([&] { s.view->SetNoteText("Wait"); }), "");
        EXPECT_EQ(gametest::Utf8(s.view->noteLabel->get_text().Get()), "Wait");
        c.kill(*s.view);
        EXPECT_FALSE(OrvexEngine::Object::op_Implicit(s.view->noteLabel.Get()));
        const std::string failure = altscreentest::FailureOf([&] { s.view->SetNoteText("Again"); });
        EXPECT_EQ(failure.rfind("NullReferenceException", 0), 0u) << failure;
    }
}

TEST(AltTableView, TheCallAmountLabelIsEmptyForNothingToCall)
{
    struct Case
    {
        double amount;
        std::string text;
    };
    // NaN compares false with everything, so a plain "amount <= 0" test would let it through to
    // the formatter. The last case is built with FormatTableAmount because that is what a null
    // formatter must fall back to.
    const Case cases[] = {
        { 0.0, "" },
        { -5.0, "" },
        { std::numeric_limits<double>::quiet_NaN(), "" }, // unreadable chips: no "NaN" to call
        { 12.0, Game::FormatComposite(lit::kCallAmountFormat, { Game::Localization::Get(lit::kLocCallAmount), Game::FormatTableAmount(12.0) }) },
    };
    AltScreen s;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.amount);
        // Puts a real amount in the label first. Otherwise an empty label could be left over from
        // the scene and not the result of the call under test.
        s.view->SetCallAmountText(nullptr, 100.0);
        s.view->SetCallAmountText(nullptr, c.amount);
        EXPECT_EQ(gametest::Utf8(s.view->callAmountLabel->get_text().Get()), c.text);
    }
}

// The felt's count-up figure: reset, it reads the formatted 0 whatever the amount; counted from an
// unreadable text, it first reads the formatted 0, and a readable one stays until the count runs.
TEST(AltTableView, TheCountUpFigureResetsToZeroAndCountsFromZeroOverAnUnreadableText)
{
    AltScreen s;
    const std::string zero = Game::FormatTableAmount(0.0);
    // A readable figure other than zero, so the reset has something to overwrite. The 500 passed
    // with instant set must not show.
    s.view->countingAmountLabel->set_text(ScriptStringNew("120").Get());
    s.view->SetCountingAmount(nullptr, true, 500.0);
    EXPECT_EQ(gametest::Utf8(s.view->countingAmountLabel->get_text().Get()), zero);
    // "pot" cannot be read as a number, so the count has no start value and the label must show
    // the formatted 0 at once.
    s.view->countingAmountLabel->set_text(ScriptStringNew("pot").Get());
    s.view->SetCountingAmount(nullptr, false, 500.0);
    EXPECT_EQ(gametest::Utf8(s.view->countingAmountLabel->get_text().Get()), zero);
    s.view->countingAmountLabel->set_text(ScriptStringNew("120").Get());
    // No frame runs after this call, so the label still reads its start value of 120. The steps
    // towards 500 need later frames.
    s.view->SetCountingAmount(nullptr, false, 500.0);
    EXPECT_EQ(gametest::Utf8(s.view->countingAmountLabel->get_text().Get()), "120");
}

TEST(AltTableView, ThePreActionItemsFollowWhatIsToCall)
{
    struct Case
    {
        // checkShown and callShown are the active flags of the two items. callAny and fold are
        // captions, because those two items change their text with the situation.
        const char* name;
        bool raised;
        double toCall, chips;
        bool checkShown, callShown;
        std::string callAny, fold;
        bool callStaysOn;
    };
    // When the amount to call takes the whole stack, the call-any item names the all-in and its
    // amount. With 300 to call and 300 chips, both the check and the call item are hidden.
    const std::string allIn300 = Upper(lit::kLocAllIn) + lit::kTextSeparator + "300";
    const Case cases[] = {
        { "all in", false, 300.0, 300.0, false, false, allIn300, Upper(lit::kLocFold), true },
        { "to call", false, 50.0, 300.0, false, true, Upper(lit::kLocCallAny), Upper(lit::kLocFold), true },
        { "raised", true, 50.0, 300.0, false, true, Upper(lit::kLocCallAny), Upper(lit::kLocFold), false },
        { "nothing to call", false, 0.0, 300.0, true, false, Upper(lit::kLocCallAny), Upper(lit::kLocCheckFold), true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AltScreen s;
        // The call item is switched on beforehand to see which updates clear it. Of these cases
        // only the raised one does, since the amount the player agreed to call no longer holds. In
        // the all-in case the item is hidden and yet stays on.
        s.view->callItem->SetOn(true);
        s.view->UpdatePreActions(c.raised, c.toCall, c.chips);
        EXPECT_EQ(s.view->checkItem->get_gameObject()->get_activeSelf(), c.checkShown);
        EXPECT_EQ(s.view->callItem->get_gameObject()->get_activeSelf(), c.callShown);
        EXPECT_EQ(TextOf(s.view->callAnyItem.Get()), c.callAny);
        EXPECT_EQ(TextOf(s.view->foldItem.Get()), c.fold);
        EXPECT_EQ(s.view->callItem->IsOn(), c.callStaysOn);
    }
}

TEST(AltTableView, TheCheckedAutoRebuyNumberIsTheFirstToggleOn)
{
    struct Case
    {
        std::vector<bool> on;
        int32_t number;
    };
    // The number is the 1-based place of the first toggle that is on, and 0 means none. For {
    // false, true, true } the second toggle wins and the third is ignored, giving 2.
    const Case cases[] = { { { false, false, false }, 0 }, { { false, false, true }, 3 }, { { false, true, true }, 2 }, { { true, false, false }, 1 } };
    for (const Case& c : cases)
    {
        AltScreen s;
        // The screen must have at least as many toggles as the case has entries, because each
        // entry sets the toggle at the same index.
        for (size_t i = 0; i < c.on.size(); ++i)
            s.view->autoRebuyToggles[i]->set_isOn(c.on[i]);
        EXPECT_EQ(s.view->GetCheckedAutoRebuyNumber(), c.number);
        EXPECT_EQ(s.view->HasCheckedAutoRebuy(), c.number > 0);
    }
}

TEST(AltTableView, TheActionBarShowsEachOptionType)
{
    struct Case
    {
        int32_t type;
        double toCall, minRaise;
        std::string first;
        bool second;
    };
    // For type 7 the second button depends on the minimum raise: hidden at 0, shown at 20. Type 8
    // shows the amount to call as given: 1500 reads "1.5K" although the stack passed below is only
    // 1000. Type 11 offers the all-in alone.
    const Case cases[] = {
        { 7, 0.0, 0.0, Upper(lit::kLocCheck), false },
        { 7, 0.0, 20.0, Upper(lit::kLocCheck), true },
        { 8, 1500.0, 20.0, Upper(lit::kLocCall) + lit::kTextSeparator + "1.5K", false },
        { 9, 0.0, 20.0, Upper(lit::kLocCheck), true },
        { 11, 0.0, 20.0, Upper(lit::kLocAllIn), false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        AltScreen s;
        s.view->ShowActionOptions(c.type, 1000.0, c.toCall, c.minRaise, 900.0, 50.0);
        EXPECT_EQ(TextOf(s.view->firstActionButton.Get()), c.first);
        EXPECT_EQ(s.view->secondActionButton->get_gameObject()->get_activeSelf(), c.second);
    }
}

TEST(AltSeatView, AFoldedSeatShowsNoCardUntilTheFoldIsCleared)
{
    AltScreen s;
    Game::AltSeatView* seat = s.Seat(1);
    // While the fold stands, ShowCard must leave the slot inactive. The same call after ClearFold
    // shows the card, so the fold state alone makes the difference.
    seat->StartFold();
    seat->ShowCard(2, Card(2, 7).Get());
    EXPECT_FALSE(seat->cardSlots[2]->get_gameObject()->get_activeSelf());
    seat->ClearFold();
    seat->ShowCard(2, Card(2, 7).Get());
    EXPECT_TRUE(seat->cardSlots[2]->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(seat->cardSlots[2]->IsFaceDown());
    EXPECT_EQ(seat->cardSlots[2]->GetRank(), 7);
    {
        // The capture lives in its own block, so it sees only the warning from this call. Slot 5
        // is past the three slots, and the rank check after the block shows that the card already
        // dealt is left alone.
        LogCapture log;
        seat->ShowCard(5, Card(2, 9).Get());
        EXPECT_TRUE(log.Contains(lit::kLogCardSlotMissing));
    }
    EXPECT_EQ(seat->cardSlots[2]->GetRank(), 7);
    // Two cards on three slots: the third slot hidden.
    const Game::AltCardList two{ Card(1, 3), Card(1, 4) };
    // List position i fills slot i. Two cards use slots 0 and 1, and slot 2, which showed the 7
    // until now, must be switched off and not keep its old card.
    seat->ShowCards(seat->GetCardSlots(), &two);
    EXPECT_TRUE(seat->cardSlots[1]->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(seat->cardSlots[2]->get_gameObject()->get_activeSelf());
}

// A slot past the end is only warned of; a negative slot and a seat word without its node or
// text are faults of the caller or the scene and raise.
TEST(AltSeatView, ANegativeSlotAndAWordWithoutItsTextRaise)
{
    AltScreen s;
    Game::AltSeatView* seat = s.Seat(1);
    const std::string negative = altscreentest::FailureOf([&] { seat->ShowCard(-1, Card(2, 9).Get()); });
    EXPECT_EQ(negative.rfind("IndexOutOfRangeException", 0), 0u) << negative;

    // The text is looked up with inactive children included, because the word's node may be hidden
    // at this point.
    OrvexEngine::UI::Text* word = seat->actionLabelNode->GetComponentInChildren<OrvexEngine::UI::Text>(true).Get();
    ASSERT_NE(word, nullptr);
    // The text goes first while its node stays alive. Destroying the node would take the text with
    // it, and the case of a live node without a text could not be tested.
    OrvexEngine::Object::DestroyImmediate(word);
    const std::string noText = altscreentest::FailureOf([&] { seat->ShowCallLabel(); });
    EXPECT_EQ(noText.rfind("NullReferenceException", 0), 0u) << noText;

    OrvexEngine::Object::DestroyImmediate(seat->actionLabelNode->get_gameObject().Get());
    const std::string noNode = altscreentest::FailureOf([&] { seat->ShowFoldLabel(); });
    EXPECT_EQ(noNode.rfind("NullReferenceException", 0), 0u) << noNode;
}

TEST(AltSeatView, ASecondStickerWithinFiveSecondsStartsAgainFromTransparent)
{
    AltScreen s;
    Game::AltSeatView* seat = s.Seat(1);
    seat->ShowSticker("wave");
    // 0.3 s is enough for the fade-in to reach full opacity.
    s.Frames(0.3);
    EXPECT_FLOAT_EQ(seat->stickerImage->get_color().a, 1.0f);
    // Brings the first sticker to 4.7 s, just before its five seconds are over, so its pending
    // hide is still due when the second one starts.
    s.Frames(4.4);
    seat->ShowSticker("smile");
    EXPECT_FLOAT_EQ(seat->stickerImage->get_color().a, 0.0f);
    EXPECT_EQ(gametest::Utf8(seat->stickerLabel->get_text().Get()), "smile");
    // Now 6.7 s after the first sticker and 2.0 s after the second. The image is still shown, so
    // the first sticker's hide was cancelled and did not cut the second one short.
    s.Frames(2.0); // past the first sticker's end
    EXPECT_TRUE(seat->stickerImage->get_gameObject()->get_activeSelf());
    EXPECT_FLOAT_EQ(seat->stickerImage->get_color().a, 1.0f);
    // 7.0 s into the second sticker, past its own five seconds, so its own hide has run.
    s.Frames(5.0);
    EXPECT_FALSE(seat->stickerImage->get_gameObject()->get_activeSelf());
}

// The seated button and its outline go off and on together; an outline that is gone is skipped.
TEST(AltTableView, TheSeatedButtonsOutlineFollowsItsInteractableFlag)
{
    namespace ui = OrvexEngine::UI;
    AltScreen s;
    ScriptRef<OrvexEngine::GameObject> button = s.Object("Seated Button");
    // The button and its outline are built by hand on one object, because the outline is looked
    // for beside the button.
    button->AddComponent<ui::Image>();
    s.view->seatedButton = ScriptRef<ui::Selectable>(button->AddComponent<ui::Button>().Get());
    ScriptRef<ui::Outline> outline = button->AddComponent<ui::Outline>();
    // Both components start enabled, so the first false proves a real change. Going on to true and
    // back to false proves that the switch works in both directions.
    for (bool enabled : { false, true, false })
    {
        SCOPED_TRACE(enabled);
        s.view->SetSeatedButtonEnabled(enabled);
        EXPECT_EQ(s.view->seatedButton->get_interactable(), enabled);
        EXPECT_EQ(outline->get_enabled(), enabled);
    }
    // The loop ended with the button disabled. Enabling it now shows that the flag still changes,
    // and that no error is raised, once the outline is destroyed.
    OrvexEngine::Object::DestroyImmediate(outline.Get());
    s.view->SetSeatedButtonEnabled(true);
    EXPECT_TRUE(s.view->seatedButton->get_interactable());
}

// A received sticker shows on its seat with the picture the panel names for it: a sprite
// replaces the seat's picture; no entry, an entry without a visual or a visual that is no
// sprite keeps it; a seat outside the table shows nothing.
TEST(AltTableView, ASeatsStickerShowsThePanelsPictureForItsName)
{
    namespace api = OrvexEngine;
    AltScreen s;
    // Two separate sprites, so comparing pointers tells whether the seat kept its old picture or
    // took the panel's.
    ScriptRef<api::Sprite> before = api::Sprite::Create(api::Texture2D::New(2, 2).Get(), api::Rect(0, 0, 2, 2), api::Vector2(0.5f, 0.5f), 100.0f);
    ScriptRef<api::Sprite> smile = api::Sprite::Create(api::Texture2D::New(4, 4).Get(), api::Rect(0, 0, 4, 4), api::Vector2(0.5f, 0.5f), 100.0f);
    ScriptRef<api::GameObject> holder = s.Object("Stickers");
    // The holder stays inactive throughout: the panel is only asked for a visual, so a received
    // sticker must show without the picker being open.
    holder->SetActive(false);
    ScriptRef<Game::ThreeCard::StickerPanel> panel = holder->AddComponent<Game::ThreeCard::StickerPanel>();
    // The middle member, the picker's picture, is left empty because the seat lookup does not read
    // it. The three entries have a sprite, no visual, and a game object that is no sprite.
    panel->stickers = {
        Game::ThreeCard::StickerDefinition{ std::string("smile"), {}, ScriptRef<api::Object>(smile.Get()) },
        Game::ThreeCard::StickerDefinition{ std::string("wink"), {}, {} },
        Game::ThreeCard::StickerDefinition{ std::string("wave"), {}, ScriptRef<api::Object>(holder.Get()) },
    };
    s.view->stickerPanel = panel;
    struct Case
    {
        int32_t seat;
        const char* name;
        bool shown;
        api::Sprite* picture;
    };
    // "frown" has no entry at all, yet the sticker still shows with the old picture. For seats 0
    // and 4 the loop looks at seat 2, which must stay hidden and unchanged.
    const Case cases[] = {
        { 2, "smile", true, smile.Get() }, { 2, "wink", true, before.Get() }, { 2, "wave", true, before.Get() },
        { 2, "frown", true, before.Get() }, { 0, "smile", false, before.Get() }, { 4, "smile", false, before.Get() },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.seat) + " " + c.name);
        // One screen serves all the cases, so every seat is first hidden and given the old picture
        // again. Otherwise the smile from the first case would carry over into the next.
        for (int32_t n = 1; n <= 3; ++n)
        {
            s.Seat(n)->HideSticker();
            static_cast<api::UI::Image*>(s.Seat(n)->stickerImage.Get())->set_sprite(before.Get());
        }
        s.view->ShowSeatSticker(c.seat, c.name);
        Game::AltSeatView* seat = s.Seat(2);
        EXPECT_EQ(seat->stickerImage->get_gameObject()->get_activeSelf(), c.shown);
        EXPECT_EQ(static_cast<api::UI::Image*>(seat->stickerImage.Get())->get_sprite().Get(), c.picture);
        // The label is compared only for a shown sticker, since a hidden seat may still hold the
        // name from an earlier case.
        if (c.shown)
        {
            EXPECT_EQ(gametest::Utf8(seat->stickerLabel->get_text().Get()), c.name);
        }
    }
}

TEST(AltTableView, NoHandEmptiesTheHandStrengthMeter)
{
    AltScreen s;
    const Game::AltCardList hand{ Card(1, 12), Card(2, 12), Card(3, 12) };
    s.view->ShowHandStrength(&hand);
    // Lets the meter fill, so that the zero checked later is the effect of the null hand and not
    // the meter's starting state.
    s.Frames(1.2);
    EXPECT_GT(s.view->handStrength->fillImage->get_fillAmount(), 0.0f);
    s.view->ShowHandStrength(nullptr);
    s.Frames(0.1);
    EXPECT_EQ(gametest::Utf8(s.view->handStrength->nameLabel->get_text().Get()), "");
    EXPECT_EQ(s.view->handStrength->fillImage->get_fillAmount(), 0.0f);
}

TEST(AltTableSeatModel, PotsAndMySeatQueries)
{
    AltScreen s;
    Game::AltTableSeatModel& m = *s.model;
    // Pot numbers start at 1. Number 0, a pot not yet there and the last pot of an empty list all
    // read as 0 instead of raising.
    EXPECT_EQ(m.GetPot(0), 0.0);
    EXPECT_EQ(m.GetPot(1), 0.0);
    EXPECT_EQ(m.LastPot(), 0.0);
    // Makes three pots of the same amount, with a negative amount stored as 0.
    m.SetPots(3, -5.0);
    EXPECT_EQ(m.pots, (std::vector<double>{ 0.0, 0.0, 0.0 }));
    m.pots = { 50.0 };
    // The amount goes to each of the first two pots, and the list grows as needed: { 50 } becomes
    // { 150, 100 }.
    m.AddToPots(2, 100.0);
    EXPECT_EQ(m.pots, (std::vector<double>{ 150.0, 100.0 }));
    EXPECT_EQ(m.GetPot(3), 0.0);
    EXPECT_EQ(m.LastPot(), 100.0);
    // Two seats carry the player's own name. The lower seat wins, so the chips are seat 2's 300
    // and not seat 3's 700.
    s.Sit(2, "dana", 300.0);
    s.Sit(3, "dana", 700.0);
    // seats is indexed from 0, so element 1 is seat 2, the one the queries are expected to pick.
    m.seats[1]->state = 9;
    EXPECT_TRUE(m.HasMySeat());
    EXPECT_EQ(m.MyChips(), 300.0);
    EXPECT_EQ(m.MyState(), 9);
    // Seat 2 now holds "Dana", which no longer matches, so the search goes on to seat 3 and its
    // 700 chips.
    s.Sit(2, "Dana");
    EXPECT_EQ(m.MyChips(), 700.0) << "the name compares with its letter case";
}
} // namespace alttableviewtests
