// Short and full amount texts, typed amounts read back, and the hand rank view's descriptions,
// bar and caption.
#include "Game/Tables/Shared/HandRankView.h"
#include "Game/Tables/Shared/NumberText.h"

#include "Game/Literals/SharedLiterals.h"
#include "Game/Literals/TableScreenLiterals.h"
#include "Game/Services/Localization.h"
#include "Game/Testing/GameTestSupport.h"
#include "Platform/GameKits/Tween/Tweens.h"
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include <gtest/gtest.h>

#include <cmath>

namespace numbertexttests
{
namespace lit = GameLiterals::TablePresenterTexts;
using Game::CardEntry;

TEST(NumberText, AbbreviateKeepsSmallAmountsAndShortensThousandsAndMillions)
{
    struct Case
    {
        double value;
        std::string text;
    };
    // The range follows the value, not the shortened text: 999999 stays in thousands as 999.999.
    // Negatives fail the "at least 1000" test, so -5000 is plain. 999.9999999999999 has sixteen
    // digits; rounded to fifteen it becomes 1000 before the range is chosen, hence "1K". 1e-7 is
    // the digit 1 with its point six zeros to the left, written without an exponent.
    const Case cases[] = {
        { 999, "999" },       { 1000, "1K" },       { 999999, "999.999K" }, { 1000000, "1M" },
        { 25000000, "25M" },  { -5000, "-5000" },   { 1500, "1.5K" },       { 0.5, "0.5" },
        // Amounts with a fraction: the quotient is decimal (1234.56 / 1000 is 1.23456 exactly),
        // and a sum's binary noise is gone at the double's fifteen digits.
        { 1234.56, "1.23456K" },      { 1234567.891, "1.234567891M" }, { 0.1 + 0.2, "0.3" },
        { 999.9999999999999, "1K" },  { 1e-7, "0.0000001" },          { -1234.56, "-1234.56" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Game::NumberText::Abbreviate(c.value), c.text) << c.value;
    // The nearest float is about 1234.56006; rounded to seven digits it is 1234.560, and shifted
    // by three 1.23456.
    EXPECT_EQ(Game::NumberText::Abbreviate(1234.56f, "{0}K", "{0}M", "{0}B"), "1.23456K") << "a float at its seven digits";
    // This is 2^53 + 1, which no double can hold: taken through one it would end in 992. The
    // integer overload builds its digits from the integer itself and only moves the decimal point.
    EXPECT_EQ(Game::NumberText::Abbreviate(int64_t(9007199254740993), "{0}K", "{0}M", "{0}B"), "9007199254.740993M")
        << "a 64-bit integer keeps every digit";
    EXPECT_EQ(Game::NumberText::Abbreviate(int32_t(-999), "{0}K", "{0}M", "{0}B"), "-999");
    // The int32_t overload goes through the 64-bit one and the float overload through seven-digit
    // text; both must arrive at the same quotient, 1.5.
    EXPECT_EQ(Game::NumberText::Abbreviate(int32_t(1500), "{0}K", "{0}M", "{0}B"), Game::NumberText::Abbreviate(1500.0f, "{0}K", "{0}M", "{0}B"));
    EXPECT_EQ(Game::NumberText::Abbreviate(int64_t(-5000), "{0}K", "{0}M", "{0}B"), "-5000");
    // The format alone would give "2 K ": the blank inside goes as well as the one at the end.
    EXPECT_EQ(Game::NumberText::Abbreviate(2000.0, "{0} K ", "{0}M", ""), "2K") << "every trimmed text goes";
}

TEST(NumberText, AbbreviateFormatsTheQuotientWithTheFormatsOwnPattern)
{
    struct Case
    {
        double value;
        const char* thousands;
        const char* millions;
        std::string text;
    };
    // Rounding by a pattern comes after the range is chosen, so 999999 with "{0:N0}K" reads
    // "1,000K" and does not move up to millions. In "{{{0}}}K" the doubled braces are literal ones
    // around the 2. "{0,4}" pads the 3 to four characters, and the trimming then takes the padding
    // out again.
    const Case cases[] = {
        { 1500, "{0:N1}K", "{0}M", "1.5K" },          { 1234567, "{0}K", "{0:N2}M", "1.23M" },    { 999999, "{0:N0}K", "{0}M", "1,000K" },
        { 12500, "{0:F2}K", "{0}M", "12.50K" },       { 2000, "{{{0}}}K", "{0}M", "{2}K" },       { 3000, "[{0,4}]", "{0}M", "[3]" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Game::NumberText::Abbreviate(c.value, c.thousands, c.millions, "{0}B"), c.text) << c.value << " " << c.thousands;
    // The amount has to be 1000 or more: below that the plain text is returned and no format is
    // read, so the bad index would raise nothing.
    const auto raised = bindingstest::Catch([] { Game::NumberText::Abbreviate(5000.0, "{1}K", "{0}M", "{0}B"); });
    EXPECT_EQ(raised.className, "System.FormatException") << "an index past the one argument";
}

TEST(NumberText, AnAmountThatIsNotANumberShowsZeroAndIsLogged)
{
    gametest::GameScope scope;
    const double values[] = { std::nan(""), HUGE_VAL, -HUGE_VAL };
    for (const double value : values)
    {
        SCOPED_TRACE(value);
        // A new capture for each value, so the four messages expected below are one from each of
        // the four calls on that value.
        LogCapture logs;
        // The sign is lost too: minus infinity gives "0", not "-0".
        EXPECT_EQ(Game::NumberText::Abbreviate(value), "0");
        EXPECT_EQ(Game::NumberText::Abbreviate(float(value), "{0}K", "{0}M", "{0}B"), "0");
        EXPECT_EQ(Game::NumberText::FormatNumber(value), "0");
        EXPECT_EQ(Game::NumberText::FormatAmount(value), "0");
        EXPECT_EQ(logs.Count(GameLiterals::NumberTexts::kAmountNotFiniteLog), 4u);
    }
}

TEST(NumberText, FullAmountsAndTypedAmounts)
{
    EXPECT_EQ(Game::NumberText::FormatNumber(1234567.6), "1,234,568");
    EXPECT_EQ(Game::NumberText::FormatAmount(1234.5), "1,234.5");
    EXPECT_EQ(Game::NumberText::FormatAmount(-12), "-12");
    // ParseNumber strips display characters, "$" among them, where TryParseAmount refuses "$500"
    // in the test after this one.
    EXPECT_EQ(Game::NumberText::ParseNumber(" $1,250.5 "), 1250.5);
    // Letters are not display characters, so they stay in the text and the whole of it is refused;
    // the leading 12 is not taken as a partial result.
    const auto raised = bindingstest::Catch([] { Game::NumberText::ParseNumber("12abc"); });
    EXPECT_EQ(raised.className, "System.FormatException");
}

TEST(NumberText, ATypedAmountReadsInAnyNumberStyle)
{
    struct Case
    {
        const char* text;
        bool ok;
        double value;
    };
    // The currency sign is written as its two UTF-8 bytes, and the literal is split after them
    // because a hex escape takes in every hex digit that follows: joined, the 500 would become
    // part of the escape. "1e999" is well formed but too large for a double, so it fails the
    // finite check.
    const Case cases[] = {
        { " 1,250.5 ", true, 1250.5 },
        { "(500)", true, -500.0 },
        { "500-", true, -500.0 },
        { "\xC2\xA4" "500", true, 500.0 },
        { "+1.5e3", true, 1500.0 },
        { "$500", false, 0.0 }, // not the game culture's currency sign
        { "(500", false, 0.0 },
        { "0x10", false, 0.0 },
        { "Infinity", false, 0.0 },
        { "1e999", false, 0.0 },
        { "", false, 0.0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // 7 is the result of none of the cases, so finding it afterwards shows that a refused text
        // did not write to the output.
        double value = 7.0;
        EXPECT_EQ(Game::NumberText::TryParseAmount(c.text, value), c.ok);
        EXPECT_EQ(value, c.ok ? c.value : 7.0);
    }
}

// The plain view is found by name, is a view of the messaging framework and adds no field to it.
TEST(HandRankView, ThePlainViewIsAViewThatAddsNothing)
{
    gametest::GameScope scope;
    ScriptClass* plain = gametest::GameClass("PlainView");
    // Stops the test here on a null class, as the checks below read through the pointer.
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain, Game::PlainViewClass());
    EXPECT_EQ(plain->parent, Game::MessagingBehaviourClass());
    EXPECT_TRUE(plain->fields.empty());
    auto* view = scope.AddScript<Game::PlainView>(plain);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->get_enabled());
}

TEST(HandRankView, DescriptionsNameTheDecidingRanks)
{
    gametest::GameScope scope;
    const auto rank = [](Game::CardRank r) { return int32_t(r); };
    // Two Aces, two Kings and a Five, with equal ranks side by side. The cases take the first few
    // of these, so four cards are the two pairs without the fifth card.
    const std::vector<ScriptRef<CardEntry>> five = { CardEntry::New(1, rank(Game::CardRank::Ace)), CardEntry::New(2, rank(Game::CardRank::Ace)),
                                                     CardEntry::New(3, rank(Game::CardRank::King)), CardEntry::New(1, rank(Game::CardRank::King)),
                                                     CardEntry::New(4, rank(Game::CardRank::Five)) };
    struct Case
    {
        int32_t rank;
        size_t cards;
        std::string key;
        std::string detail;
    };
    // The rank is taken as given and not worked out from the cards: the same five read "Aces and
    // Kings" under rank 2 and "Aces over Kings" under rank 6. With four cards rank 2 keeps its
    // name but has no detail. Rank 9 needs no cards, its detail being its own key. 11 and -1 have
    // no name, yet handRank still returns them unchanged.
    const Case cases[] = {
        { 1, 5, lit::kHandKey1, "Aces" },
        { 2, 5, lit::kHandKey2, "Aces and Kings" },
        { 2, 4, lit::kHandKey2, "" },
        { 6, 5, lit::kHandKey6, "Aces over Kings" },
        { 0, 0, lit::kHandKey0, "" },
        { 9, 0, lit::kHandKey9, lit::kHandKey9 },
        { 11, 5, "", "" },
        { -1, 5, "", "" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rank);
        const Game::HandDescription d = Game::HandRankView::Describe(c.rank, { five.begin(), five.begin() + long(c.cards) });
        EXPECT_EQ(d.nameKey, c.key);
        EXPECT_EQ(d.detailText, c.detail);
        EXPECT_EQ(d.handRank, c.rank);
    }
    // A number that stands for no card rank gives an empty name and no error.
    EXPECT_EQ(Game::HandRankView::RankName(0), "");
    EXPECT_EQ(Game::HandRankView::RankName(14), "");
    EXPECT_EQ(Game::HandRankView::RankName(int32_t(Game::CardRank::Queen)), "Queen");
    EXPECT_EQ(Game::HandRankView::RankName(int32_t(Game::CardRank::Two)), "Two");
    EXPECT_EQ(Game::HandRankView::RankName(int32_t(Game::CardRank::Ace)), "Ace");
}

// Every card rank in every one-rank hand: a pair, three or four of a kind names the set's rank in
// its plural; a high card, straight or flush names its top card "high".
TEST(HandRankView, OneRankHandsNameEveryRankAsAPlayerReadsIt)
{
    gametest::GameScope scope;
    struct Rank
    {
        Game::CardRank rank;
        const char* plural;
    };
    // The plurals are written out because they are not all the name with an "s": Six becomes
    // "Sixes". The "high" texts below can be built from RankName, as they use the name unchanged.
    const Rank ranks[] = {
        { Game::CardRank::Two, "Twos" },     { Game::CardRank::Three, "Threes" }, { Game::CardRank::Four, "Fours" },
        { Game::CardRank::Five, "Fives" },   { Game::CardRank::Six, "Sixes" },    { Game::CardRank::Seven, "Sevens" },
        { Game::CardRank::Eight, "Eights" }, { Game::CardRank::Nine, "Nines" },   { Game::CardRank::Ten, "Tens" },
        { Game::CardRank::Jack, "Jacks" },   { Game::CardRank::Queen, "Queens" }, { Game::CardRank::King, "Kings" },
        { Game::CardRank::Ace, "Aces" },
    };
    for (const Rank& r : ranks)
    {
        const std::string name = Game::HandRankView::RankName(int32_t(r.rank));
        SCOPED_TRACE(name);
        // Two equal cards serve all six hand ranks, even those such a hand could not really have,
        // because Describe is told the hand rank and only reads card ranks.
        const std::vector<ScriptRef<CardEntry>> cards = { CardEntry::New(1, int32_t(r.rank)), CardEntry::New(2, int32_t(r.rank)) };
        for (int32_t set : { 1, 3, 7 })
            EXPECT_EQ(Game::HandRankView::Describe(set, cards).detailText, r.plural) << "hand rank " << set;
        for (int32_t high : { 0, 4, 5 })
            EXPECT_EQ(Game::HandRankView::Describe(high, cards).detailText, name + " high") << "hand rank " << high;
    }
}

TEST(HandRankView, RankFiveFillsTheBarToHalfInOneSecondAndNoHandClearsIt)
{
    gametest::GameScope scope;
    // Tweens are shared by the whole process, so any left running from another test are ended
    // before frames are advanced here.
    GameKits::KillAllTweens();
    auto* view = scope.AddScript<Game::HandRankView>(Game::HandRankViewClass());
    view->bar = scope.MakeObject("Bar")->AddComponent<OrvexEngine::UI::Image>();
    view->captionLabel = scope.MakeObject("Caption")->AddComponent<OrvexEngine::UI::Text>();
    view->Show(5, {});
    // The bar is still empty right after Show: the fill only grows as frames pass. The caption is
    // set at once, also with no cards.
    EXPECT_EQ(view->bar->get_fillAmount(), 0.0f);
    EXPECT_EQ(gametest::Utf8(view->captionLabel->get_text().Get()), Game::Localization::Get(lit::kHandKey5));
    // Six frames of 0.1 reach 0.6 of the one second, so the fill must be strictly between empty
    // and a half.
    for (int i = 0; i < 6; ++i)
        scope.Frame(0.1);
    EXPECT_GT(view->bar->get_fillAmount(), 0.0f);
    EXPECT_LT(view->bar->get_fillAmount(), 0.5f);
    // Six more reach 1.2 seconds, past the end, and the fill must stop at exactly a half and not
    // run on.
    for (int i = 0; i < 6; ++i)
        scope.Frame(0.1);
    EXPECT_FLOAT_EQ(view->bar->get_fillAmount(), 0.5f);
    // Called twice because clearing a view that is already clear must give the same empty bar and
    // caption.
    view->Show(-999, {});
    view->Show(-999, {});
    EXPECT_EQ(view->bar->get_fillAmount(), 0.0f);
    EXPECT_EQ(gametest::Utf8(view->captionLabel->get_text().Get()), "");
    // Ended before the scope goes out of use, so that no tween is left running on the bar.
    GameKits::KillAllTweens();
}
} // namespace numbertexttests
