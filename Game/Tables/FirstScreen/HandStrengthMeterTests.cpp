// The three-card table's hand strength meter: the hand rules in their order (a case table in
// pips), the points, the empty record, and what the meter shows: the name with the points for an
// ordinary hand, the bar tweened to the rank out of 13 in one second, and no hand emptying both.
#include "Game/Tables/FirstScreen/HandStrengthMeter.h"

#include "Game/Literals/ThreeCardTableLiterals.h"
#include "Game/Services/Localization.h"
#include "Game/Services/LocalizationTable.h"
#include "Game/Testing/GameTestSupport.h"
#include "Platform/GameKits/Tween/Tweens.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include <gtest/gtest.h>

#include <optional>

namespace handstrengthmetertests
{
namespace lit = GameLiterals::ThreeCardTable;

// A card of that many pips (ace 1 ... king 13) in the records' ranks.
ScriptRef<Game::CardEntry> Pips(int32_t pips, int32_t suit = 1)
{
    // The reverse of HandStrengthMeter::Pips: 1 becomes the ace's rank, and 2 to 13 become 1 to
    // 12. It lets the hands below be written in the pips the rules speak of.
    return Game::CardEntry::New(suit, pips == 1 ? int32_t(Game::CardRank::Ace) : pips - 1);
}

Game::ThreeCardHand Hand(std::initializer_list<int32_t> pips)
{
    Game::ThreeCardHand cards;
    // The suit follows the number of cards already in the hand: 1, 2, 3, 4, then 1 again. Three
    // equal cards thus come in three suits, and the rules must match them by pips alone.
    for (const int32_t p : pips)
        cards.push_back(Pips(p, int32_t(cards.size()) % 4 + 1));
    return cards;
}

// The meter with its bar and label, and a text table whose hand names are their keys' ends.
struct MeterFixture
{
    // Declared first and so destroyed last: the bar, the label and the meter made through it live
    // until the destructor's body has run.
    gametest::GameScope scope;
    std::shared_ptr<Game::LocalizationTable> texts = std::make_shared<Game::LocalizationTable>();
    // Table and language are static and shared with other tests. They are saved here, before the
    // constructor's body replaces them, and the destructor puts them back.
    decltype(Game::Localization::CurrentTable) previousTable = Game::Localization::CurrentTable;
    int32_t previousLanguage = Game::Localization::CurrentLanguage;
    Game::HandStrengthMeter* meter = nullptr;

    MeterFixture()
    {
        // Tweens are global too. One left over from an earlier test would be stepped by this
        // test's frames.
        GameKits::KillAllTweens();
        // The first row names a key column and eight text columns; each row after it fills the
        // first text column, the one language 0 reads. Just three hand names have a text here, so
        // tests that compare the label use hands of those three kinds.
        texts->LoadText(std::string("key,a,b,c,d,e,f,g,h\n") + lit::kLocHandPoints + ",Points,,,,,,,\n" + lit::kLocHandTenPoints + ",Ten,,,,,,,\n" +
                        lit::kLocHandSameFaceTriple + ",Triple,,,,,,,\n");
        Game::Localization::CurrentTable = texts;
        Game::Localization::CurrentLanguage = 0;
        meter = scope.AddScript<Game::HandStrengthMeter>(Game::HandStrengthMeterClass());
        meter->fillImage = scope.MakeObject("Fill")->AddComponent<OrvexEngine::UI::Image>();
        meter->nameLabel = scope.MakeObject("Name")->AddComponent<OrvexEngine::UI::Text>();
    }
    ~MeterFixture()
    {
        // Stopped before the scope goes, so that no fill tween is left to step in a later test.
        GameKits::KillAllTweens();
        Game::Localization::CurrentTable = previousTable;
        Game::Localization::CurrentLanguage = previousLanguage;
    }
    std::string Label() const { return gametest::Utf8(meter->nameLabel->get_text().Get()); }
};

TEST(HandStrengthMeter, TheFirstRuleThatHoldsDecidesTheHand)
{
    gametest::GameScope scope; // the card records are script objects
    struct Case
    {
        const char* name;
        Game::ThreeCardHand cards;
        int32_t rank;
        const char* key;
    };
    // The cases sit at the edges between rules. Three tens miss both face rules, whose lowest card
    // is the jack, and count 30 points, so rank 10. Three nines are equal but no faces: 27 points,
    // rank 7. Two fives add up to ten like the small ten, but two cards are too few for that rule.
    const Case cases[] = {
        { "three kings", Hand({ 13, 13, 13 }), 13, lit::kLocHandSameFaceTriple },
        { "three jacks", Hand({ 11, 11, 11 }), 13, lit::kLocHandSameFaceTriple },
        { "jack, queen, king", Hand({ 11, 12, 13 }), 12, lit::kLocHandThreeFaces },
        { "jack, jack, queen: not all the first's", Hand({ 11, 11, 12 }), 12, lit::kLocHandThreeFaces },
        { "three tens are no faces: thirty points", Hand({ 10, 10, 10 }), 10, lit::kLocHandTenPoints },
        { "2, 3, 5: the small ten", Hand({ 2, 3, 5 }), 11, lit::kLocHandSmallTen },
        { "ace, 4, 5: the small ten", Hand({ 1, 4, 5 }), 11, lit::kLocHandSmallTen },
        { "4, 6, king: twenty points", Hand({ 4, 6, 13 }), 10, lit::kLocHandTenPoints },
        { "9, 9, 9: twenty-seven", Hand({ 9, 9, 9 }), 7, lit::kLocHandPoints },
        { "ace, 2, king: three", Hand({ 1, 2, 13 }), 3, lit::kLocHandPoints },
        { "two fives: under three cards, ten points", Hand({ 5, 5 }), 10, lit::kLocHandTenPoints },
        { "two faces: not three", Hand({ 12, 12 }), 10, lit::kLocHandTenPoints },
        { "one seven", Hand({ 7 }), 7, lit::kLocHandPoints },
        { "no cards: ten points", Hand({}), 10, lit::kLocHandTenPoints },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Game::HandInfo info = Game::HandStrengthMeter::Evaluate(c.cards);
        EXPECT_EQ(info.rank, c.rank);
        EXPECT_EQ(info.nameKey.value_or(""), c.key);
        // Both key fields must carry the same key, as other code may read either.
        EXPECT_EQ(info.nameKeyAgain, info.nameKey);
    }
}

TEST(HandStrengthMeter, PointsAndTheHandInfoOfNoHand)
{
    gametest::GameScope scope; // the card records are script objects
    const Game::ThreeCardHand none;
    const Game::ThreeCardHand nines = Hand({ 9, 9, 9 });
    EXPECT_EQ(Game::HandStrengthMeter::GetPoints(nullptr), 0);
    EXPECT_EQ(Game::HandStrengthMeter::GetPoints(&none), 0);
    // Three nines make 27, and 27 mod 10 is 7.
    EXPECT_EQ(Game::HandStrengthMeter::GetPoints(&nines), 7);
    const Game::ThreeCardHand faces = Hand({ 11, 12, 13 });
    // Thirty points give 0 here although Evaluate ranks the same hand 12, which shows that the
    // points ignore the special hands.
    EXPECT_EQ(Game::HandStrengthMeter::GetPoints(&faces), 0);
    // Null and empty are run separately since they are separate tests in GetHandInfo. The cast
    // gives both list entries one pointer type.
    for (const Game::ThreeCardHand* empty : { static_cast<const Game::ThreeCardHand*>(nullptr), &none })
    {
        const Game::HandInfo info = Game::HandStrengthMeter::GetHandInfo(empty);
        EXPECT_EQ(info.rank, 0);
        // The key must be absent and not merely an empty string: that is how a caller tells an
        // empty record from a valued hand.
        EXPECT_FALSE(info.nameKey.has_value());
        EXPECT_FALSE(info.nameKeyAgain.has_value());
    }
    EXPECT_EQ(Game::HandStrengthMeter::GetHandInfo(&nines).rank, 7);
    // A card outside the records' ranks counts nothing.
    EXPECT_EQ(Game::HandStrengthMeter::PointsOf(Game::CardEntry::New(1, 14).Get()), 0);
    EXPECT_EQ(Game::HandStrengthMeter::PointsOf(nullptr), 0);
}

TEST(HandStrengthMeter, AnOrdinaryHandShowsItsNameAndPointsAndTheBarFillsToTheRankInOneSecond)
{
    MeterFixture f;
    const Game::ThreeCardHand nines = Hand({ 9, 9, 9 });
    f.meter->ShowHand(&nines);
    EXPECT_EQ(f.Label(), std::string("Points") + lit::kTextSeparator + "7");
    // ShowHand sets the bar to 0, and no frame has run yet to step the tween.
    EXPECT_EQ(f.meter->fillImage->get_fillAmount(), 0.0f);
    // Five frames of 0.1 seconds reach the middle of the fill. The checks give just a range, so
    // they hold whatever easing the tween uses.
    for (int i = 0; i < 5; ++i)
        f.scope.Frame(0.1);
    EXPECT_GT(f.meter->fillImage->get_fillAmount(), 0.0f);
    EXPECT_LT(f.meter->fillImage->get_fillAmount(), 7.0f / 13.0f);
    // Seven more frames make 1.2 seconds, past the one-second fill, with room for the rounding of
    // the summed frame times.
    for (int i = 0; i < 7; ++i)
        f.scope.Frame(0.1);
    EXPECT_FLOAT_EQ(f.meter->fillImage->get_fillAmount(), 7.0f / 13.0f);

    // Ranks 10 to 13 show the name only.
    const Game::ThreeCardHand kings = Hand({ 13, 13, 13 });
    // The first fill has ended by now, so this hand's tween is the one that moves the bar.
    f.meter->ShowHand(&kings);
    EXPECT_EQ(f.Label(), "Triple");
    EXPECT_EQ(f.meter->fillImage->get_fillAmount(), 0.0f) << "a new hand's bar starts from empty";
    for (int i = 0; i < 12; ++i)
        f.scope.Frame(0.1);
    EXPECT_FLOAT_EQ(f.meter->fillImage->get_fillAmount(), 1.0f);

    // An empty hand changes nothing; no hand empties the label and the bar.
    const Game::ThreeCardHand none;
    // The empty hand passes ShowHand's null test and is turned away inside ShowRank and ShowName,
    // so the kings stay on show.
    f.meter->ShowHand(&none);
    EXPECT_EQ(f.Label(), "Triple");
    EXPECT_FLOAT_EQ(f.meter->fillImage->get_fillAmount(), 1.0f);
    // Clearing is immediate: both checks hold without a frame being run.
    f.meter->ShowHand(nullptr);
    EXPECT_EQ(f.Label(), "");
    EXPECT_EQ(f.meter->fillImage->get_fillAmount(), 0.0f);
}

TEST(HandStrengthMeter, TheSampleHandShowsTenPointsAndAMeterWithoutPartsStillEvaluates)
{
    MeterFixture f;
    // A 7, a 3 and a jack make 20 points, so the label and the rank of 10 are fixed even though
    // the suits are random.
    f.meter->ShowSampleHand();
    EXPECT_EQ(f.Label(), "Ten");
    for (int i = 0; i < 12; ++i)
        f.scope.Frame(0.1);
    EXPECT_FLOAT_EQ(f.meter->fillImage->get_fillAmount(), 10.0f / 13.0f);

    // With both parts gone there is nothing to read back. The two calls take ShowHand's two
    // branches, and the test passes by getting through them.
    f.meter->fillImage = nullptr;
    f.meter->nameLabel = nullptr;
    const Game::ThreeCardHand nines = Hand({ 9, 9, 9 });
    f.meter->ShowHand(&nines);
    f.meter->ShowHand(nullptr);
}
} // namespace handstrengthmetertests
