// The seat view's state: cards dealt into the next face-down slot, shown at a slot or as a set,
// hidden for a new hand, ignored while folded; the name and stack texts, the stack's count, the
// card target and the result.
#include "Game/Tables/PokerScreen/PlayerSeatView.h"

#include "Game/Tables/Shared/NumberText.h"
#include "Game/Literals/TablePokerScreenLiterals.h"
#include "Game/Tables/PokerScreen/Testing/TableViewsTestSupport.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/UIFramework/CardsAndChips/Cards.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Attributes.h"
#include "ScriptApi/Core/EditorMarks.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Input/Time.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include <gtest/gtest.h>

namespace table2seatviewtests
{
namespace api = OrvexEngine;
namespace lit = GameLiterals::TableViews;
using Game::TableViews::CardList;
using Game::TableViews::PlayerSeatView;
using Game::TableViews::PlayingCard;

// A seat with a full card set, its card slots and the name and stack labels. The other references,
// such as cardTarget, resultLabel and dealerAnchor, are left alone here, so a test either sets the
// one it needs or checks what the seat does without it.
struct SeatFixture
{
    // Declared first and so destroyed last: the scope still stands while the destructor below
    // destroys the slots' objects.
    gametest::GameScope scope;
    PlayerSeatView* seat = nullptr;
    std::vector<ScriptRef<api::GameObject>> loose;
    Game::CardSet* set = nullptr;

    explicit SeatFixture(int slots = 2)
    {
        set = scope.AddScript<Game::CardSet>(gametest::GameClass("CardSet"));
        set->entries = ScriptArrayNew(Game::CardEntryClass(), 52);
        // Fills the set suit by suit: suit 1 rank 1 goes to index 0, suit 2 rank 1 to 13, and suit
        // 4 rank 13 to 4 * 13 + 13 - 14 = 51, the last of the 52. These are the set's ranks, in
        // which 13 is the ace, not those of PlayingCard.
        for (int32_t suit = 1; suit <= 4; ++suit)
            for (int32_t rank = 1; rank <= 13; ++rank)
                set->entries->At<Game::CardEntry*>(size_t(suit * 13 + rank - 14)) = Game::CardEntry::New(suit, rank).Detach();
        seat = scope.AddScript<PlayerSeatView>(Game::TableViews::PlayerSeatViewClass());
        seat->cards = tableviewstest::MakeCardSlots(set, slots, loose);
        seat->nameLabel = scope.MakeObject("Name")->AddComponent<api::UI::Text>();
        seat->stackLabel = scope.MakeObject("Stack")->AddComponent<api::UI::Text>();
    }
    ~SeatFixture()
    {
        // A reference can be set while its object is already destroyed, so the engine's own test
        // decides, not the pointer alone.
        for (const auto& go : loose)
            if (api::Object::op_Implicit(go.Get()))
                api::Object::DestroyImmediate(go.Get());
    }
    // Does no range check of its own: callers pass only slots that the fixture made.
    Game::CardView* View(int i) { return seat->cards[size_t(i)].Get(); }
    bool Shown(int i) { return View(i)->get_gameObject()->get_activeSelf(); }
    bool FaceDown(int i) { return View(i)->IsFaceDown(); }
};

// The scene's references are private fields the serializer keeps (a copy of the seat keeps its
// labels), each group's first under its inspector heading.
TEST(Table2PlayerSeatView, TheScenesReferencesArePrivateSavedFieldsUnderTheirHeadings)
{
    namespace api = OrvexEngine;
    SeatFixture f;
    ScriptClass* klass = Game::TableViews::PlayerSeatViewClass();
    ScriptClass* saved = api::SerializeFieldAttributeClass(GetEngineScriptImage());
    const std::vector<std::pair<const char*, const char*>> fields = {
        { "nameLabel", "Player Info" }, { "stackLabel", nullptr },  { "avatarImage", nullptr },      { "defaultAvatar", nullptr },
        { "resultLabel", "Winner" },     { "resultPanel", nullptr }, { "countdownRing", "Timer" },   { "countdownRoot", nullptr },
        { "handNameLabel", "Cards" },    { "cardTarget", nullptr },  { "cards", nullptr },           { "muckPoint", nullptr },
        { "cardBackPrefab", nullptr },   { "poolName", nullptr },    { "chatBalloon", "Bubble Message" }, { "chatLabel", nullptr },
        { "bubble", "Actions" },         { "chipPoint", "Chips" },   { "betPoint", nullptr },        { "chipMover", nullptr },
        { "sticker", "Sticker" },        { "dealerAnchor", nullptr },
    };
    for (const auto& [name, header] : fields)
    {
        // Names the field in a failure's message. The fatal assertions in this loop leave the
        // whole test, so the fields after a failed one are not looked at.
        SCOPED_TRACE(name);
        ScriptField* field = ScriptClassGetField(klass, name);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->flags & kScriptFieldAccessMask, uint32_t(kScriptFieldPrivate));
        EXPECT_TRUE(ScriptFieldHasAttribute(field, saved));
        ScriptRef<ScriptArray> headings = ScriptFieldGetCustomAttributes(field, api::ScriptClassOf<api::HeaderAttribute>());
        const size_t count = headings ? ScriptArrayLength(headings.Get()) : 0;
        // A field without a heading in the table must carry none at all. The fatal form also keeps
        // the read of element 0 below from running on an empty array.
        ASSERT_EQ(count, header != nullptr ? 1u : 0u);
        if (header != nullptr)
        {
            EXPECT_EQ(ScriptStringToUtf8(headings->At<api::HeaderAttribute*>(0)->header.Get()), header);
        }
    }
    // The labels are objects of their own, made apart from the seat, so the copy is expected to
    // refer to the very same labels. That is why the pointers are compared and not the texts.
    ScriptRef<api::Object> copy = api::Object::Instantiate(f.seat->get_gameObject().Get());
    ScriptRef<PlayerSeatView> copied = static_cast<api::GameObject*>(copy.Get())->GetComponent<PlayerSeatView>();
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->nameLabel.Get(), f.seat->nameLabel.Get()) << "the private references are saved with the seat";
    EXPECT_EQ(copied->stackLabel.Get(), f.seat->stackLabel.Get());
    // The copy was made past the scope, so the test destroys it itself.
    api::Object::DestroyImmediate(copy.Get());
}

TEST(Table2PlayerSeatView, DealtCardsFillTheNextFaceDownSlotAndAreCounted)
{
    SeatFixture f;
    f.seat->DealNextCard(std::nullopt);
    EXPECT_TRUE(f.Shown(0));
    EXPECT_TRUE(f.FaceDown(0)) << "no card: its back";
    EXPECT_EQ(f.seat->dealtCount, 1);
    // Slot 0 shows a back at this point, yet the card must go to slot 1: a back that has been
    // dealt takes up its slot. Rank 1 is the ace, which SetRank turns into the view's 13.
    f.seat->DealNextCard(PlayingCard{ 2, 1 });
    EXPECT_TRUE(f.Shown(1));
    EXPECT_FALSE(f.FaceDown(1));
    EXPECT_EQ(f.View(1)->GetRank(), 13) << "the ace";
    EXPECT_EQ(f.seat->dealtCount, 2);
    f.seat->DealNextCard(PlayingCard{ 3, 3 });
    EXPECT_EQ(f.seat->dealtCount, 2) << "no face-down slot left";
    // Hiding must do three things for the next hand: switch the slots off, turn them face down and
    // set the count back to 0. The deal after it shows that slot 0 is then used again.
    f.seat->HideCards(f.seat->cards);
    EXPECT_EQ(f.seat->dealtCount, 0);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_FALSE(f.Shown(i));
        EXPECT_TRUE(f.FaceDown(i));
    }
    f.seat->DealNextCard(std::nullopt);
    EXPECT_TRUE(f.Shown(0)) << "slot 0 again";
    EXPECT_EQ(f.seat->dealtCount, 1);
}

TEST(Table2PlayerSeatView, WhileFoldedTheCardOperationsChangeNothingUntilTheSeatIsReset)
{
    SeatFixture f;
    // Set directly on the field, so the test depends on no fold call. Each of the three calls that
    // follow would show slot 0 if it were not ignored, so one check of that slot covers them all.
    f.seat->folded = true;
    f.seat->DealNextCard(PlayingCard{ 1, 5 });
    f.seat->ShowCardAt(0, PlayingCard{ 1, 5 });
    f.seat->ShowCards(f.seat->cards, { PlayingCard{ 1, 5 } });
    EXPECT_FALSE(f.Shown(0));
    EXPECT_EQ(f.seat->dealtCount, 0);
    f.seat->ResetSeat();
    EXPECT_FALSE(f.seat->folded);
    f.seat->DealNextCard(PlayingCard{ 1, 5 });
    EXPECT_TRUE(f.Shown(0));
}

TEST(Table2PlayerSeatView, ASlotShowsItsCardOrItsBackWithoutBeingCounted)
{
    struct Case
    {
        int32_t slot;
        bool card;
        const char* warning; // null: shown
    };
    // The fixture has two slots, so 2 is the first index past the end and -1 the one before the
    // start. Slot 1 is shown while slot 0 is still empty: a slot given by number need not be the
    // next one.
    const Case cases[] = { { 1, true, nullptr }, { 0, false, nullptr }, { 2, true, lit::kSeatNoSuchSlot }, { -1, true, lit::kSeatNoSuchSlot } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "slot " << c.slot);
        SeatFixture f;
        LogCapture log;
        // The cast gives both arms of the conditional a common type, which a plain PlayingCard and
        // nullopt do not have.
        f.seat->ShowCardAt(c.slot, c.card ? Game::TableViews::OptionalCard(PlayingCard{ 4, 9 }) : std::nullopt);
        EXPECT_EQ(f.seat->dealtCount, 0);
        if (c.warning != nullptr)
        {
            EXPECT_EQ(log.Count(c.warning), 1u);
            // Leaves before the checks below, which would index the array with a slot it does not
            // have.
            continue;
        }
        EXPECT_TRUE(f.Shown(c.slot));
        EXPECT_EQ(f.FaceDown(c.slot), !c.card);
    }
    SeatFixture none;
    // Takes the array itself away, which differs from an array of length 0. Each of the two calls
    // must warn, hence the count of 2.
    none.seat->cards.array = nullptr;
    LogCapture log;
    none.seat->ShowCardAt(0, std::nullopt);
    none.seat->DealNextCard(std::nullopt);
    EXPECT_EQ(log.Count(lit::kSeatNoCards), 2u);
}

// An empty card array is no missing one: a deal finds no face-down view without a warning, and a
// slot is out of its range.
TEST(Table2PlayerSeatView, AnEmptyCardArrayDealsNothingWithoutTheMissingArraysWarning)
{
    SeatFixture empty;
    empty.seat->cards = std::vector<ScriptRef<Game::CardView>>{};
    LogCapture emptyLog;
    // Silent on an empty array; the one warning about a slot comes from ShowCardAt on the next
    // line.
    empty.seat->DealNextCard(std::nullopt);
    empty.seat->ShowCardAt(0, std::nullopt);
    EXPECT_EQ(emptyLog.Count(lit::kSeatNoCards), 0u);
    EXPECT_EQ(emptyLog.Count(lit::kSeatNoSuchSlot), 1u);
    EXPECT_EQ(empty.seat->dealtCount, 0);
}

TEST(Table2PlayerSeatView, AShownSetTurnsItsValuesFaceUpAndHidesTheRest)
{
    SeatFixture f(3);
    // Three deals put a back on every slot first. Without them the slots would be off from the
    // start, and the checks that 1 and 2 are hidden would prove nothing.
    f.seat->DealNextCard(std::nullopt);
    f.seat->DealNextCard(std::nullopt);
    f.seat->DealNextCard(std::nullopt);
    f.seat->ShowCards(f.seat->cards, CardList{ PlayingCard{ 1, 10 }, std::nullopt });
    EXPECT_TRUE(f.Shown(0));
    EXPECT_FALSE(f.FaceDown(0));
    EXPECT_FALSE(f.Shown(1)) << "no value there";
    EXPECT_FALSE(f.Shown(2)) << "beyond the values";
}

TEST(Table2PlayerSeatView, NameAndStackTextsStopAtTheFirstMissingLabel)
{
    SeatFixture f;
    f.seat->SetNameAndStackText("erin", "1,200");
    EXPECT_EQ(f.seat->GetNameText(), "erin");
    EXPECT_EQ(f.seat->GetStackText(), "1,200");
    // The value is read back from the label's text, so the thousands comma has to be understood:
    // "1,200" gives 1200.
    EXPECT_EQ(f.seat->ReadStackValue(), 1200.0);
    // The name is written first, and a missing name label ends the call there. The "50" therefore
    // never reaches the stack label, although that label is still present.
    f.seat->nameLabel = nullptr;
    LogCapture log;
    f.seat->SetNameAndStackText("dana", "50");
    EXPECT_EQ(log.Count(lit::kSeatNoNameLabel), 1u);
    EXPECT_EQ(f.seat->GetStackText(), "1,200") << "the stack stays";
    EXPECT_EQ(f.seat->GetNameText(), "");
}

TEST(Table2PlayerSeatView, TheStackCountsToItsNewValueInThreeTenths)
{
    SeatFixture f;
    // Without animation the text is there at once, with no frame run. No formatter is given, so
    // the amount takes the form of FormatAmountText.
    f.seat->SetStack(false, nullptr, 1000);
    EXPECT_EQ(f.seat->GetStackText(), Game::NumberText::FormatAmountText(1000));
    f.seat->SetStack(true, nullptr, 2000);
    // After 0.16 s the count must be under way but not finished, so the value lies strictly
    // between 1000 and 2000. The ten frames of 0.05 s below bring the time to 0.66 s, well past
    // the three tenths.
    f.scope.Frame(0.15f);
    f.scope.Frame(0.01f);
    const double midway = f.seat->ReadStackValue();
    EXPECT_GT(midway, 1000.0);
    EXPECT_LT(midway, 2000.0);
    for (int i = 0; i < 10; ++i)
        f.scope.Frame(0.05f);
    EXPECT_EQ(f.seat->GetStackText(), Game::NumberText::FormatAmountText(2000));
    f.seat->SetStackText("lots");
    // Checked before any frame runs: the animated count writes its starting text at once. The
    // formatter passed here cuts to a whole number and is used to the end, where it gives "30".
    f.seat->SetStack(true, [](double v) { return std::to_string(int(v)); }, 30);
    EXPECT_EQ(f.seat->GetStackText(), lit::kSeatStackFallback) << "a text that is no number restarts from the fallback";
    for (int i = 0; i < 10; ++i)
        f.scope.Frame(0.05f);
    EXPECT_EQ(f.seat->GetStackText(), "30");
}

TEST(Table2PlayerSeatView, WithoutACardTargetEachCallWarnsAndGivesTheSeatItself)
{
    SeatFixture f;
    LogCapture log;
    // The call is made twice on purpose: the warning is logged for each call, not just for the
    // first.
    EXPECT_EQ(f.seat->GetCardTarget(), f.seat->get_transform().Get());
    EXPECT_EQ(f.seat->GetCardTarget(), f.seat->get_transform().Get());
    EXPECT_EQ(log.Count(lit::kSeatNoCardTarget), 2u);
    EXPECT_EQ(f.seat->GetDealerAnchorPosition().x, 0.0f);
}

TEST(Table2PlayerSeatView, AResultShowsBothAmountsAndTheCards)
{
    SeatFixture f;
    // The fixture makes no result label, so this test adds one. The amounts are passed as the win,
    // then the stack.
    f.seat->resultLabel = f.scope.MakeObject("Result")->AddComponent<api::UI::Text>();
    f.seat->ShowResult({ PlayingCard{ 1, 1 }, PlayingCard{ 1, 13 } }, 1500, 250);
    // Each figure named, the win over the stack: bare, "1,500 / 250" read as a fraction.
    EXPECT_EQ(ScriptStringToUtf8(f.seat->resultLabel->get_text().Get()), "1,500 won\n250 chips");
    EXPECT_TRUE(f.Shown(0));
    EXPECT_TRUE(f.Shown(1));
    EXPECT_FALSE(f.FaceDown(1));
}
} // namespace table2seatviewtests
