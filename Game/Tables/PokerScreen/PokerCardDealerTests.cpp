// The second table's card dealer: the two-round hole-card deal into slots 0 and 1, its refusal
// while one runs, a deal that ends early freeing the dealer again, seats outside the table, the
// deal of every seat's cards round by round, and the card's lean along its flight.
#include "Game/Tables/PokerScreen/PokerCardDealer.h"

#include "Game/Literals/TablePokerScreenLiterals.h"
#include "Game/Tables/PokerScreen/Testing/TableViewsTestSupport.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

namespace table2dealertests
{
namespace api = OrvexEngine;
namespace lit = GameLiterals::TableViews;
using Game::TableViews::DealAllTable;
using Game::TableViews::DealRound;
using Game::TableViews::PlayingCard;

// A dealer with everything a deal needs: a table screen, a dealer point, a card prefab and a pool.
// Tests take single parts away to see how a deal ends.
struct DealerFixture
{
    // Declared first, so it is destroyed after the destructor's body has removed the pool from the
    // registry.
    tableviewstest::Table2Screen table;
    Game::TableViews::PokerCardDealer* dealer = nullptr;
    GameKits::SpawnPool* pool = nullptr;

    DealerFixture()
    {
        dealer = table.scope.AddScript<Game::TableViews::PokerCardDealer>(Game::TableViews::PokerCardDealerClass());
        dealer->dealerPoint = table.scope.MakeObject("DealerPoint")->get_transform();
        dealer->cardPrefab = table.scope.MakeObject("FlyingCard");
        // The template itself stays switched off; FlyCard switches each flying card on.
        dealer->cardPrefab->SetActive(false);
        // Must be the name the pool is created with on the next line, since the dealer finds its
        // pool by name alone.
        dealer->poolName = ScriptStringNew("table2DealtCards");
        pool = GameKits::PoolRegistry::Create(table.scope.MakeObject("Pool").Get(), "table2DealtCards");
    }
    ~DealerFixture() { GameKits::PoolRegistry::Remove(pool); }
    // A copy would remove the same pool a second time when destroyed.
    DealerFixture(const DealerFixture&) = delete;
    DealerFixture& operator=(const DealerFixture&) = delete;
};

std::shared_ptr<const DealRound> Round(DealRound round)
{
    return std::make_shared<const DealRound>(std::move(round));
}

TEST(Table2CardDealer, TheHoleCardDealFillsSlotZeroThenOneAndFreesTheDealer)
{
    DealerFixture f;
    // No cards are given, so the slots show backs: "down" is a shown back, "off" a hidden slot.
    // Seat 2 is left out to show that it stays untouched.
    const auto round = Round({ { 1, std::nullopt }, { 3, std::nullopt } });
    int done = 0;
    f.dealer->DealHoleCards({ round, round }, [&] { ++done; });
    EXPECT_TRUE(f.dealer->busy);
    {
        LogCapture log;
        // The refused deal's callback would add 10, so the final count of 1 shows both that the
        // first deal finished once and that the second never ran.
        f.dealer->DealHoleCards({ round, round }, [&] { done += 10; });
        ASSERT_EQ(log.Entries().size(), 1u) << "the busy warning";
        EXPECT_NE(log.Entries()[0].message.find(lit::kDealerBusy), std::string::npos);
    }
    // The first round's cards land before the second round's start.
    f.table.scope.Frames(25, 0.02);
    EXPECT_EQ(f.table.Slots(1), (std::vector<std::string>{ "down", "off" }));
    EXPECT_EQ(f.table.Slots(3), (std::vector<std::string>{ "down", "off" }));
    // Two more seconds cover the second round and the wait at its end, after which busy is
    // cleared.
    f.table.scope.Frames(100, 0.02);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(f.dealer->busy);
    for (int32_t seat : { 1, 3 })
        EXPECT_EQ(f.table.Slots(seat), (std::vector<std::string>{ "down", "down" })) << "seat " << seat;
    EXPECT_EQ(f.table.Slots(2), (std::vector<std::string>{ "off", "off" }));
    EXPECT_EQ(f.table.Seat(1)->dealtCount, 0) << "a slot shown by number is not counted";
}

TEST(Table2CardDealer, FewerThanTwoRoundsDealNothing)
{
    DealerFixture f;
    LogCapture log;
    // One round is one too few. The callback fails the test if it runs, and the 0.8 s that follow
    // give a wrongly started flight time to land.
    f.dealer->DealHoleCards({ Round({ { 1, PlayingCard{ 1, 5 } } }) }, [] { FAIL() << "no deal"; });
    f.table.scope.Frames(40, 0.02);
    EXPECT_FALSE(f.dealer->busy);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(f.table.Slots(1), (std::vector<std::string>{ "off", "off" }));
}

TEST(Table2CardDealer, AHoleCardDealThatEndsEarlyLetsTheNextOneRun)
{
    struct Case
    {
        const char* name;
        void (*breakIt)(DealerFixture&);
        const char* warning;
        // A destroyed screen cannot be put back, so that case ends after the first deal.
        bool mended; // the part can be given back for a second deal
    };
    const Case cases[] = {
        { "no dealer point", [](DealerFixture& f) { f.dealer->dealerPoint = nullptr; }, lit::kDealerNoPoint, true },
        { "no card prefab", [](DealerFixture& f) { f.dealer->cardPrefab = nullptr; }, lit::kDealerNoPoint, true },
        { "no screen", [](DealerFixture& f) { api::Object::DestroyImmediate(f.table.screen); }, lit::kDealerNoSeats, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DealerFixture f;
        // Taken before breakIt clears the fields, so that the same parts can be given back for the
        // second deal.
        ScriptRef<api::Transform> point = f.dealer->dealerPoint;
        ScriptRef<api::GameObject> prefab = f.dealer->cardPrefab;
        const auto round = Round({ { 2, PlayingCard{ 1, 9 } } });
        int done = 0;
        {
            LogCapture log;
            c.breakIt(f);
            f.dealer->DealHoleCards({ round, round }, [&] { done += 10; });
            f.table.scope.Frames(5, 0.02);
            // Exactly one warning: the first round stops and the second is not started, as it
            // would log another.
            ASSERT_EQ(log.Entries().size(), 1u);
            EXPECT_NE(log.Entries()[0].message.find(c.warning), std::string::npos) << "the warning stays";
        }
        EXPECT_EQ(done, 0);
        EXPECT_FALSE(f.dealer->busy) << "an early end no longer blocks every later deal";
        if (!c.mended)
            continue;
        f.dealer->dealerPoint = point;
        f.dealer->cardPrefab = prefab;
        // The second deal must pass the busy test and fill both slots. The views show the set's
        // ranks: 9 becomes 8, and the ace, rank 1, becomes 13.
        f.dealer->DealHoleCards({ round, Round({ { 2, PlayingCard{ 2, 1 } } }) }, [&] { ++done; });
        f.table.scope.Frames(120, 0.02);
        EXPECT_EQ(done, 1);
        EXPECT_EQ(f.table.Slots(2), (std::vector<std::string>{ "8", "13" })) << "nine, then the ace";
    }
}

TEST(Table2CardDealer, SeatsOutsideTheTableAreSkippedAndTheOthersDealt)
{
    DealerFixture f;
    std::vector<int32_t> landed;
    f.dealer->StartDealRound(
        Round({ { 0, std::nullopt }, { 2, std::nullopt }, { 7, std::nullopt }, { 6, std::nullopt } }),
        [&](const Game::TableViews::DealtCard& card) { landed.push_back(card.seat); }, nullptr);
    f.table.scope.Frames(60, 0.02);
    EXPECT_EQ(landed, (std::vector<int32_t>{ 2, 6 }));
}

TEST(Table2CardDealer, StoppingTheRoundsReturnedRoutineDealsNoFurtherCard)
{
    DealerFixture f;
    std::vector<int32_t> landed;
    ScriptRef<OrvexEngine::Coroutine> deal = f.dealer->StartDealRound(
        Round({ { 2, std::nullopt }, { 6, std::nullopt } }), [&](const Game::TableViews::DealtCard& card) { landed.push_back(card.seat); }, nullptr);
    ASSERT_TRUE(deal);
    // Stopped before any frame has run. The sequence waits a frame ahead of its first card, so
    // nothing is in the air yet.
    f.dealer->StopCoroutine(deal.Get());
    f.table.scope.Frames(60, 0.02);
    EXPECT_TRUE(landed.empty()) << "the deal stopped before its first card";
}

TEST(Table2CardDealer, DealingAllCardsGivesEachSeatItsCardsRoundByRound)
{
    DealerFixture f;
    auto cards = std::make_shared<DealAllTable>();
    cards->push_back({ 2, Game::TableViews::CardList{ PlayingCard{ 1, 2 }, PlayingCard{ 1, 3 } } });
    // A seat listed without a hand differs from one with an empty hand: it is passed over in each
    // round and takes no time.
    cards->push_back({ 4, std::nullopt });
    cards->push_back({ 5, Game::TableViews::CardList{ PlayingCard{ 1, 4 }, PlayingCard{ 1, 5 } } });
    bool done = false;
    f.dealer->StartDealAll(cards, [&] { done = true; });
    // Round 0: seat 2 then seat 5, 0.1 s apart; their cards land 0.3 s after each start.
    f.table.scope.Frames(23, 0.02);
    // The card views take the set's ranks: the two is 1.
    EXPECT_EQ(f.table.Slots(2), (std::vector<std::string>{ "1", "off" }));
    EXPECT_EQ(f.table.Slots(5), (std::vector<std::string>{ "3", "off" }));
    f.table.scope.Frames(80, 0.02);
    EXPECT_TRUE(done);
    EXPECT_EQ(f.table.Slots(2), (std::vector<std::string>{ "1", "2" }));
    EXPECT_EQ(f.table.Slots(5), (std::vector<std::string>{ "3", "4" }));
    EXPECT_EQ(f.table.Slots(4), (std::vector<std::string>{ "off", "off" })) << "no cards: skipped";
    // This deal goes through DealNextCard, which counts, unlike the hole-card deal, which leaves
    // the count at 0.
    EXPECT_EQ(f.table.Seat(2)->dealtCount, 2);
}

TEST(Table2CardDealer, AnEmptyDealEndsWithoutItsCallback)
{
    DealerFixture f;
    bool done = false;
    // The table is there but has no seats, which ends the sequence before done.
    f.dealer->StartDealAll(std::make_shared<DealAllTable>(), [&] { done = true; });
    f.table.scope.Frames(30, 0.02);
    EXPECT_FALSE(done);
}

TEST(Table2CardDealer, ACardFlownLeftStartsLeaningAndStraightensAsItFlies)
{
    DealerFixture f;
    ScriptRef<api::Transform> card = f.table.scope.MakeObject("Card")->get_transform();
    ScriptRef<api::Transform> target = f.table.scope.MakeObject("Target")->get_transform();
    // The way is (-5, 0, 0), at a right angle to up, so the lean is 90 degrees. It is checked
    // before any frame runs, because the turn starts to undo it at once.
    card->set_position(api::Vector3(5.0f, 0.0f, 0.0f));
    target->set_position(api::Vector3(0.0f, 0.0f, 0.0f));
    bool arrived = false;
    Game::TableViews::PokerCardDealer::FlyCard(card.Get(), target.Get(), [&] { arrived = true; }, 0.3f);
    EXPECT_NEAR(card->get_eulerAngles().z, 90.0f, 0.01f);
    EXPECT_TRUE(card->get_gameObject()->get_activeSelf());
    // 0.4 s, a little more than the flight's 0.3 s.
    f.table.scope.Frames(20, 0.02);
    EXPECT_TRUE(arrived);
    EXPECT_NEAR(card->get_position().x, 0.0f, 0.001f);
    const float z = card->get_eulerAngles().z;
    // An upright card may read as just above 0 or just below 360 degrees after rounding, so both
    // are accepted.
    EXPECT_TRUE(std::abs(z) < 0.01f || std::abs(z - 360.0f) < 0.01f) << z;
}
} // namespace table2dealertests
