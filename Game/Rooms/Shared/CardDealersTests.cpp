// The card dealers of rooms 1 and 3: the seats each deal serves and in what order, the waits
// between cards, where the laid cards sit and what they are named, the hidden dealer card, the
// slots a landing reveals, the totals and the bust and 21 animations.
#include "Game/Rooms/Room1/Room1CardDealer.h"
#include "Game/Rooms/Room3/Room3CardDealer.h"

#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Literals/SharedLiterals.h"
#include "Game/Rooms/Shared/RoomControllers.h"
#include "Game/Tables/OlderClient/TableControllerB.h"
#include "Game/Tables/Effects/DealSteps.h"
#include "Game/Testing/GameTestSupport.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Runtime/Testing/LogCapture.h"
#include "Platform/GameKits/Tween/Tweens.h"
#include "ScriptApi/Core/Transform.h"
#include "UI/Graphics/Image.h"

#include <gtest/gtest.h>

namespace carddealerstests
{
using namespace Game;
using namespace gametest;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace DE = GameLiterals::DealEffects;
namespace TCL = GameLiterals::TableControllers;

constexpr const char* kSlots[7] = { DE::ChildFirstCardSlot, DE::ChildSecondCardSlot, DE::ChildCardSlot3, DE::ChildCardSlot4,
                                    DE::ChildCardSlot5,     DE::ChildCardSlot6,      DE::ChildCardSlot7 };

// Seats with two empty card rows (a row's slots are its laid cards) and two score badges (the test
// program has no animation module: the seats have no animators, so the bust and 21 animations
// show as the missing animator's error, at the time they run); a card library holding the clubs (codes 0-12), the ace of spades (51)
// and the hidden face; the card prefab with an image.
struct DealerTable
{
    GameScope scope;
    ScriptRef<api::GameObject> faces;
    std::vector<ScriptRef<SeatView>> seats;
    ScriptRef<api::GameObject> prefab;

    ScriptRef<api::GameObject> Child(const std::string& name, api::GameObject* parent)
    {
        ScriptRef<api::GameObject> child = scope.MakeObject(name.c_str());
        if (parent != nullptr)
            child->get_transform()->SetParent(parent->get_transform().Get(), false);
        return child;
    }
    ScriptRef<api::GameObject> Row(const char* name, SeatView* seat)
    {
        ScriptRef<api::GameObject> row = Child(name, seat->get_gameObject().Get());
        row->get_transform()->set_localPosition(api::Vector3(0.0f, 20.0f, 0.0f));
        return row;
    }
    explicit DealerTable(int32_t seatCount)
    {
        GameKits::KillAllTweens();
        faces = Child("Faces", nullptr);
        for (int32_t code : { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 51 })
            Child(dealsteps::DealtFaceName(code), faces.Get())->AddComponent<ui::Image>()->set_sprite(api::NewScriptObject<api::Sprite>().Get());
        Child(DE::ChildHiddenCardFace, faces.Get())->AddComponent<ui::Image>()->set_sprite(api::NewScriptObject<api::Sprite>().Get());
        for (int32_t i = 0; i < seatCount; ++i)
        {
            SeatView* seat = scope.AddScript<SeatView>(GameClass("SeatView"));
            seat->get_transform()->set_localPosition(api::Vector3(100.0f * float(i), -200.0f, 0.0f));
            seat->cardRowA = Row("RowA", seat);
            seat->cardRowB = Row("RowB", seat);
            for (auto& badge : seat->labelledMarkers)
            {
                badge = Child("Badge", nullptr);
                badge->SetActive(false);
                Child("Total", badge.Get())->AddComponent<ui::Text>();
            }
            seats.emplace_back(seat);
        }
        prefab = Child("Card", nullptr);
        prefab->AddComponent<ui::Image>()->set_sprite(api::NewScriptObject<api::Sprite>().Get());
        prefab->SetActive(false);
        Mark();
    }
    ~DealerTable() { GameKits::KillAllTweens(); }

    static api::Transform* RowOf(SeatView* seat, bool rowA) { return (rowA ? seat->cardRowA : seat->cardRowB)->get_transform().Get(); }
    // The laid cards of the row, shown or not (room 3 lays them hidden until their flight lands).
    static int32_t LaidCards(SeatView* seat, bool rowA = true)
    {
        int32_t count = 0;
        api::Transform* row = RowOf(seat, rowA);
        for (int32_t i = 0; i < row->get_childCount(); ++i)
            if (Utf8(row->GetChild(i)->get_gameObject()->get_name().Get()).rfind(DE::NamePlacedCardPrefix, 0) == 0)
                ++count;
        return count;
    }
    static api::GameObject* LaidCard(SeatView* seat, int32_t n, bool rowA = true)
    {
        api::Transform* row = RowOf(seat, rowA);
        const std::string name = std::string(DE::NamePlacedCardPrefix) + std::to_string(n);
        for (int32_t i = 0; i < row->get_childCount(); ++i)
            if (Utf8(row->GetChild(i)->get_gameObject()->get_name().Get()) == name)
                return row->GetChild(i)->get_gameObject().Get();
        return nullptr;
    }
    static bool SlotShown(SeatView* seat, int32_t slot, bool rowA = true)
    {
        ScriptRef<api::Transform> card = RowOf(seat, rowA)->Find(ScriptStringNew(kSlots[slot - 1]).Get());
        return card && card->get_gameObject()->get_activeSelf();
    }
    api::Sprite* Face(const char* name) { return faces->get_transform()->Find(ScriptStringNew(name).Get())->get_gameObject()->GetComponent<ui::Image>()->get_sprite().Get(); }
    // The name of the dealer's card in flight (the active one: landed cards stay, despawned).
    static std::string Flying(api::MonoBehaviour* dealer)
    {
        ScriptRef<api::Transform> at = dealer->get_transform();
        for (int32_t i = 0; i < at->get_childCount(); ++i)
            if (at->GetChild(i)->get_gameObject()->get_activeSelf())
                return Utf8(at->GetChild(i)->get_gameObject()->get_name().Get());
        return std::string();
    }
    // A busted third card in flight to the seat: named with the count 3 (after the name a card
    // the pool hands out again kept from its landing), landed by 0.35 s; the bust animation
    // reaches for the seat's animator (the seats have none: its error) at 0.4 s, not before.
    void LandThirdCardAndBust(SeatView* seat, api::MonoBehaviour* dealer)
    {
        const std::string flying = Flying(dealer);
        ASSERT_GE(flying.size(), 6u);
        EXPECT_EQ(flying.substr(flying.size() - 6), std::string(DE::NameCountSeparator) + "3");
        LogCapture log;
        Watch(0.35);
        EXPECT_TRUE(SlotShown(seat, 3));
        EXPECT_FALSE(log.Contains("NullReferenceException")) << "the bust animation not before 0.4 s";
        Watch(0.1);
        EXPECT_TRUE(log.Contains("NullReferenceException")) << "the bust animation reached for the seat's animator";
    }
    static std::string Total(SeatView* seat, int32_t badge) { return Utf8(FirstChildText(seat->labelledMarkers[badge].Get())->get_text().Get()); }

    // The laid cards of every seat now: Watch reports the seats that gained one since.
    void Mark()
    {
        counts.clear();
        for (const ScriptRef<SeatView>& seat : seats)
            counts.push_back(seat ? LaidCards(seat.Get()) + LaidCards(seat.Get(), false) : 0);
    }
    std::vector<int32_t> counts;

    // Reports the seats whose rows gained a laid card since the mark, at once (time 0: the deal's
    // first card is laid when it is called), then stepping 0.05 s frames for the seconds, in
    // order and when.
    std::vector<std::pair<int32_t, double>> Watch(double seconds, double start = 0.0)
    {
        std::vector<std::pair<int32_t, double>> served;
        auto note = [&](double now) {
            for (size_t i = 0; i < seats.size(); ++i)
            {
                if (!seats[i])
                    continue;
                const int32_t count = LaidCards(seats[i].Get()) + LaidCards(seats[i].Get(), false);
                if (count > counts[i])
                    served.emplace_back(int32_t(i), now);
                counts[i] = count;
            }
        };
        note(start);
        double now = start;
        for (int32_t frame = 0; now < start + seconds - 1e-6; ++frame)
        {
            scope.Frame(0.05);
            now += 0.05;
            note(now);
        }
        return served;
    }
};

struct Room1Fixture : DealerTable
{
    RoomController1* room = nullptr;
    Room1CardDealer* dealer = nullptr;
    GameKits::SpawnPool* pool = nullptr;

    explicit Room1Fixture(int32_t seatCount) : DealerTable(seatCount)
    {
        room = scope.AddScript<RoomController1>(GameClass("RoomController1"));
        room->seats = seats;
        room->cardFaces = faces;
        pool = GameKits::PoolRegistry::Create(scope.MakeObject("Pool").Get(), TCL::PoolDealtCards);
        dealer = scope.AddScript<Room1CardDealer>(GameClass("Room1CardDealer"));
        dealer->cardPrefab = prefab;
        scope.Frame(0.02); // the dealer's Start caches the card back
    }
};

TEST(Room1CardDealer, SixSeatsAreServedFromSeatFourRoundToTheDealerInBothRounds)
{
    Room1Fixture f(6);
    ASSERT_TRUE(f.dealer->cardBack);
    std::vector<int32_t> first = { 0, 1, 2, 52, 4, 5 };
    std::vector<int32_t> second = { 6, 7, 8, 9, 10, 11 };
    std::vector<int32_t> values = { 8, 10, 12, 14, 20, 16 };
    f.dealer->DealOpeningCards(first, second, values, true);
    // Frames of 0.05 s: a wait of 0.3 s ends in the frame that passes it.
    std::vector<std::pair<int32_t, double>> served = f.Watch(4.2);
    const int32_t order[12] = { 4, 5, 0, 1, 2, 3, 4, 5, 0, 1, 2, 3 };
    ASSERT_EQ(served.size(), 12u);
    for (size_t i = 0; i < 12; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(served[i].first, order[i]);
        if (i > 0)
        {
            EXPECT_NEAR(served[i].second - served[i - 1].second, 0.3, 0.051) << "each card waits 0.3 s";
        }
    }
    // The dealer's first card is the hidden face; the others their own; laid at -50 then 0.
    EXPECT_EQ(f.LaidCard(f.seats[3].Get(), 1)->GetComponent<ui::Image>()->get_sprite().Get(), f.Face(DE::ChildHiddenCardFace));
    EXPECT_EQ(f.LaidCard(f.seats[0].Get(), 2)->GetComponent<ui::Image>()->get_sprite().Get(), f.Face(dealsteps::DealtFaceName(6).c_str()));
    EXPECT_FLOAT_EQ(f.LaidCard(f.seats[1].Get(), 1)->get_transform()->get_localPosition().x, -50.0f);
    EXPECT_FLOAT_EQ(f.LaidCard(f.seats[1].Get(), 2)->get_transform()->get_localPosition().x, 0.0f);
    // Every flight has landed: both slots shown, the totals written and shown.
    f.Watch(0.5, 4.2);
    for (int32_t seat = 0; seat < 6; ++seat)
    {
        SCOPED_TRACE(seat);
        EXPECT_TRUE(f.SlotShown(f.seats[size_t(seat)].Get(), 1));
        EXPECT_TRUE(f.SlotShown(f.seats[size_t(seat)].Get(), 2));
        EXPECT_EQ(f.Total(f.seats[size_t(seat)].Get(), 0), std::to_string(values[size_t(seat)]));
        EXPECT_TRUE(f.seats[size_t(seat)]->labelledMarkers[0]->get_activeSelf());
    }
    ScriptRef<api::Transform> dealer = f.dealer->get_transform();
    for (int32_t i = 0; i < dealer->get_childCount(); ++i)
        EXPECT_TRUE(f.pool->IsDespawned(dealer->GetChild(i).Get())) << "every flying card is back in the pool";
}

TEST(Room1CardDealer, AMissingSeatOrFaceIsSkippedWithoutAWait)
{
    Room1Fixture f(6);
    f.room->seats[5] = nullptr;
    f.seats[5] = nullptr;
    // Seat 1's first card has no face (a code past the deck).
    f.dealer->DealOpeningCards({ 0, 60, 2, 3, 4, 5 }, { 6, 7, 8, 9, 10, 11 }, { 1, 1, 1, 1, 1, 1 }, true);
    std::vector<std::pair<int32_t, double>> served = f.Watch(1.2);
    ASSERT_GE(served.size(), 4u);
    const int32_t order[4] = { 4, 0, 2, 3 };
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(served[i].first, order[i]);
        if (i > 0)
        {
            EXPECT_NEAR(served[i].second - served[i - 1].second, 0.3, 0.051);
        }
    }
}

// The deal takes the room's seats and their count once, at its start: seats the room adds while
// the cards fly are not served, and the six it started with get theirs 0.3 s apart.
TEST(Room1CardDealer, TheOpeningDealServesTheSeatsItStartedWith)
{
    Room1Fixture f(6);
    f.dealer->DealOpeningCards({ 0, 1, 2, 3, 4, 5 }, { 6, 7, 8, 9, 10, 11 }, { 1, 1, 1, 1, 1, 1 }, true);
    std::vector<std::pair<int32_t, double>> served = f.Watch(0.1);
    ASSERT_EQ(served.size(), 1u);
    EXPECT_EQ(served[0].first, 4);
    std::vector<ScriptRef<SeatView>> added;
    for (int32_t i = 0; i < 2; ++i)
    {
        SeatView* seat = f.scope.AddScript<SeatView>(GameClass("SeatView"));
        seat->cardRowA = f.Row("RowA", seat);
        seat->cardRowB = f.Row("RowB", seat);
        f.room->seats.emplace_back(seat);
        added.emplace_back(seat);
    }
    served = f.Watch(4.2, 0.1);
    const int32_t order[11] = { 5, 0, 1, 2, 3, 4, 5, 0, 1, 2, 3 };
    ASSERT_EQ(served.size(), 11u);
    for (size_t i = 0; i < 11; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(served[i].first, order[i]);
        if (i > 0)
        {
            EXPECT_NEAR(served[i].second - served[i - 1].second, 0.3, 0.051) << "no wait for a seat outside the deal";
        }
    }
    for (const ScriptRef<SeatView>& seat : added)
        EXPECT_EQ(f.LaidCards(seat.Get()), 0) << "a seat added during the deal gets no card";
}

// Clearing the table reads the cached card back only for a row's child that shows an image:
// rows with no such child clear without one; the first imaged child met stops the clearing with
// the null-reference error.
TEST(Room1CardDealer, ClearingReadsTheCardBackOnlyForAnImagedChild)
{
    for (const bool imagedChild : { false, true })
    {
        SCOPED_TRACE(imagedChild);
        Room1Fixture f(2);
        f.Child("Slot", f.seats[1]->cardRowB.Get());
        if (imagedChild)
            f.Child("Shown", f.seats[1]->cardRowA.Get())->AddComponent<ui::Image>();
        f.dealer->cardBack = {};
        const scriptapitest::Raised raised = scriptapitest::Catch([&] { f.dealer->DealOpeningCards({ 0, 1 }, { 2, 3 }, { 1, 1 }, true); });
        EXPECT_EQ(raised.raised ? raised.className : std::string(), imagedChild ? std::string("System.NullReferenceException") : std::string());
    }
}

TEST(Room1CardDealer, AFurtherCardLiesAfterTheActiveOnesAndABustShowsFourTenthsLater)
{
    Room1Fixture f(6);
    SeatView* seat = f.seats[2].Get();
    f.dealer->DealCard(0, 2, 5, true, false);
    f.dealer->DealCard(1, 2, 7, true, false);
    f.Watch(0.4);
    ASSERT_EQ(f.LaidCards(seat), 2);
    EXPECT_FLOAT_EQ(f.LaidCard(seat, 1)->get_transform()->get_localPosition().x, -40.0f);
    EXPECT_TRUE(f.SlotShown(seat, 1)) << "a count of 1 is the first card's slot";
    EXPECT_TRUE(f.SlotShown(seat, 2));
    f.dealer->DealCard(12, 2, 25, true, true);
    EXPECT_FLOAT_EQ(f.LaidCard(seat, 3)->get_transform()->get_localPosition().x, 40.0f) << "3 * 40 - 80";
    f.LandThirdCardAndBust(seat, f.dealer);
    EXPECT_EQ(f.Total(seat, 0), "25");
    // A card without a face deals nothing.
    f.dealer->DealCard(60, 2, 25, true, false);
    EXPECT_EQ(f.LaidCards(seat), 3);
}

TEST(Room1CardDealer, ALandingRevealsEveryMarkedSlotAndTwentyOneOnRowBIsNotCelebrated)
{
    Room1Fixture f(6);
    SeatView* seat = f.seats[1].Get();
    struct Case
    {
        const char* name;
        bool rowA;
        int32_t value;
        std::vector<int32_t> slots;
        int32_t badge; // the badge written
        bool badgeShown;
        bool celebrated; // reaches for the 21 animator
    };
    const std::string both = std::string("Card") + DE::NameMarkerCard4 + DE::NameMarkerCard6;
    const std::string second = std::string("Card") + TCL::NameSuffixSecondCard;
    const Case cases[] = {
        { both.c_str(), true, 17, { 4, 6 }, 0, false, false },
        { second.c_str(), false, 21, { 2 }, 1, true, false },
        { second.c_str(), true, 21, { 2 }, 0, true, true },
    };
    for (bool rowA : { true, false })
        for (const char* slot : kSlots)
            f.Child(slot, (rowA ? seat->cardRowA : seat->cardRowB).Get())->SetActive(false);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptRef<api::Transform> card = f.pool->Spawn(f.prefab->get_transform().Get());
        card->get_gameObject()->set_name(ScriptStringNew(c.name).Get());
        ScriptRef<CardDealLanding> landing = CardDealLanding::New(card->get_gameObject().Get(), (c.rowA ? seat->cardRowA : seat->cardRowB).Get(), 1, c.value, c.rowA);
        EXPECT_EQ(scriptapitest::Catch([&] { f.dealer->OnCardLanded(landing.Get()); }).raised, c.celebrated);
        for (int32_t slot = 1; slot <= 7; ++slot)
            EXPECT_EQ(f.SlotShown(seat, slot, c.rowA), std::find(c.slots.begin(), c.slots.end(), slot) != c.slots.end()) << slot;
        EXPECT_EQ(f.Total(seat, c.badge), std::to_string(c.value));
        EXPECT_EQ(seat->labelledMarkers[c.badge]->get_activeSelf(), c.badgeShown);
        if (!c.celebrated)
        {
            EXPECT_TRUE(f.pool->IsDespawned(card.Get()));
            EXPECT_EQ(Utf8(card->get_gameObject()->get_name().Get()), TCL::NamePrefixBoardCard);
        }
        for (bool rowA : { true, false })
            for (const char* slot : kSlots)
                (rowA ? seat->cardRowA : seat->cardRowB)->get_transform()->Find(ScriptStringNew(slot).Get())->get_gameObject()->SetActive(false);
    }
    EXPECT_EQ(scriptapitest::Catch([&] { f.dealer->OnCardLanded(api::NewScriptObject<SeatChipLanding>().Get()); }).className, "System.InvalidCastException");
}

// The landing takes the seat's entry first: an index outside the list stops it before any slot
// shows, whatever the card. The entry is tested for null only for the totals: a first card
// landing for a seat whose entry is empty still shows its slot and goes back to the pool; a
// second or further card, which writes the seat's total, stops with the null-reference error.
TEST(Room1CardDealer, ALandingReadsTheSeatOnlyForTheTotals)
{
    struct Case
    {
        std::string name; // the flying card's
        int32_t seat;
        const char* raised;
        int32_t slot; // shown after the landing (when the index is in the list)
    };
    constexpr const char* kIndex = "System.IndexOutOfRangeException";
    const Case cases[] = {
        { std::string("Card") + TCL::NameSuffixFirstCard, 1, nullptr, 1 },
        { std::string("Card") + TCL::NameSuffixSecondCard, 1, "System.NullReferenceException", 2 },
        { std::string("Card") + DE::NameMarkerCard3, 1, "System.NullReferenceException", 3 },
        { std::string("Card") + TCL::NameSuffixFirstCard, 4, kIndex, 1 },
        { std::string("Card") + TCL::NameSuffixFirstCard, -1, kIndex, 1 },
        { std::string("Card") + TCL::NameSuffixSecondCard, 4, kIndex, 2 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Room1Fixture f(4);
        ScriptRef<api::GameObject> row = f.Child("Row", nullptr);
        for (const char* slot : kSlots)
            f.Child(slot, row.Get())->SetActive(false);
        f.room->seats[1] = nullptr;
        ScriptRef<api::Transform> card = f.pool->Spawn(f.prefab->get_transform().Get());
        card->get_gameObject()->set_name(ScriptStringNew(c.name.c_str()).Get());
        ScriptRef<CardDealLanding> landing = CardDealLanding::New(card->get_gameObject().Get(), row.Get(), c.seat, 11, true);
        const scriptapitest::Raised raised = scriptapitest::Catch([&] { f.dealer->OnCardLanded(landing.Get()); });
        EXPECT_EQ(raised.raised ? raised.className : std::string(), c.raised != nullptr ? std::string(c.raised) : std::string());
        const bool inList = c.raised == nullptr || std::string(c.raised) != kIndex;
        ScriptRef<api::Transform> shown = row->get_transform()->Find(ScriptStringNew(kSlots[c.slot - 1]).Get());
        EXPECT_EQ(shown->get_gameObject()->get_activeSelf(), inList) << "the slot is shown after the entry is taken, before its null test";
        EXPECT_EQ(f.pool->IsDespawned(card.Get()), c.raised == nullptr);
    }
}

struct Room3Fixture : DealerTable
{
    RoomController3* room = nullptr;
    Room3CardDealer* dealer = nullptr;

    explicit Room3Fixture(int32_t seatCount) : DealerTable(seatCount)
    {
        room = RoomController3::GetInstance();
        room->seats = seats;
        room->cardFaces = faces;
        dealer = scope.AddScript<Room3CardDealer>(GameClass("Room3CardDealer"));
        dealer->cardPrefab = prefab;
    }
    ~Room3Fixture()
    {
        // The room is kept across scenes: it goes with the fixture, so that no later test's
        // frames run its update.
        api::Object::DestroyImmediate(room->get_gameObject().Get());
    }
};

TEST(Room3CardDealer, TheOpeningDealFollowsTheRoomsOrderWithSeatsPastEightFirst)
{
    struct Case
    {
        int32_t seats;
        std::vector<int32_t> order;
    };
    const Case cases[] = {
        { 8, { 4, 5, 6, 7, 0, 2, 1, 3 } },
        { 9, { 8, 4, 5, 6, 7, 0, 2, 1, 3 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.seats);
        Room3Fixture f(c.seats);
        std::vector<int32_t> cards(size_t(c.seats), 5);
        cards[3] = 52;
        f.dealer->DealOpeningCards(cards);
        std::vector<std::pair<int32_t, double>> served = f.Watch(0.3 * c.seats + 0.1);
        ASSERT_EQ(served.size(), c.order.size());
        for (size_t i = 0; i < served.size(); ++i)
        {
            EXPECT_EQ(served[i].first, c.order[i]) << i;
            if (i > 0)
            {
                EXPECT_NEAR(served[i].second - served[i - 1].second, 0.3, 0.051);
            }
        }
        EXPECT_EQ(f.LaidCard(f.seats[3].Get(), 1)->GetComponent<ui::Image>()->get_sprite().Get(), f.Face(DE::ChildHiddenCardFace)) << "the dealer's hidden card";
        EXPECT_FLOAT_EQ(f.LaidCard(f.seats[0].Get(), 1)->get_transform()->get_localPosition().x, -24.0f);
        f.Watch(0.5);
        EXPECT_TRUE(f.SlotShown(f.seats[0].Get(), 1));
        EXPECT_EQ(f.dealer->get_transform()->get_childCount(), 0) << "the flying cards are destroyed on landing";
    }
}

TEST(Room3CardDealer, CodeFiftyTwoOffTheDealerSeatAndAMissingSeatAreSkippedWithoutAWait)
{
    Room3Fixture f(8);
    // Index 6 (seat 5's turn) has no seat; seat 6 holds 52 off the dealer's seat: the face of
    // 52, which the library lacks.
    f.room->seats[6] = nullptr;
    f.seats[6] = nullptr;
    std::vector<int32_t> cards(8, 1);
    cards[6] = 52;
    f.dealer->DealOpeningCards(cards);
    std::vector<std::pair<int32_t, double>> served = f.Watch(2.0);
    const int32_t order[5] = { 4, 7, 0, 2, 1 };
    ASSERT_GE(served.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(served[i].first, order[i]) << i;
        if (i > 0)
        {
            EXPECT_NEAR(served[i].second - served[i - 1].second, 0.3, 0.051) << i;
        }
    }
}

TEST(Room3CardDealer, AFurtherCardIsTheRowsNextChildAndABustShowsFourTenthsLater)
{
    Room3Fixture f(4);
    SeatView* seat = f.seats[2].Get();
    f.dealer->DealCard(0, 2, 2, true, false);
    f.dealer->DealCard(1, 2, 5, true, false);
    EXPECT_FLOAT_EQ(f.LaidCard(seat, 1)->get_transform()->get_localPosition().x, -20.0f);
    EXPECT_FALSE(f.LaidCard(seat, 1)->get_activeSelf()) << "laid as the prefab is, hidden until its flight lands";
    f.Watch(0.4);
    EXPECT_TRUE(f.SlotShown(seat, 1));
    EXPECT_TRUE(f.SlotShown(seat, 2));
    // The row holds two children: the third lies at 60 * 3 - 80.
    f.dealer->DealCard(4, 2, 19, true, true);
    ScriptRef<api::GameObject> laid(f.LaidCard(seat, 3));
    ASSERT_TRUE(laid);
    EXPECT_FLOAT_EQ(laid->get_transform()->get_localPosition().x, 100.0f);
    f.LandThirdCardAndBust(seat, f.dealer);
    f.dealer->DealCard(60, 2, 19, true, false);
    EXPECT_EQ(f.LaidCard(seat, 4), nullptr) << "no face, no card";
}
// One card looks its face up before it reads the seat: a card without a face deals nothing, even
// to an empty seat entry, while one with a face stops there with the null-reference error; an
// index outside the seats is the index error either way.
TEST(Room3CardDealer, OneCardLooksItsFaceUpBeforeItReadsTheSeat)
{
    struct Case
    {
        const char* name;
        int32_t card;
        int32_t seat;
        const char* raised;
    };
    const Case cases[] = {
        { "no face, empty entry", 60, 1, nullptr },
        { "a face, empty entry", 4, 1, "System.NullReferenceException" },
        { "no face, past the seats", 60, 4, "System.IndexOutOfRangeException" },
        { "no face, before the seats", 60, -1, "System.IndexOutOfRangeException" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Room3Fixture f(4);
        f.room->seats[1] = nullptr;
        const scriptapitest::Raised raised = scriptapitest::Catch([&] { f.dealer->DealCard(c.card, c.seat, 9, true, false); });
        EXPECT_EQ(raised.raised ? raised.className : std::string(), c.raised != nullptr ? std::string(c.raised) : std::string());
        EXPECT_EQ(f.dealer->get_transform()->get_childCount(), 0) << "no card flies";
        for (int32_t s : { 0, 2, 3 })
            EXPECT_EQ(f.LaidCards(f.seats[size_t(s)].Get()), 0) << s;
    }
}
} // namespace carddealerstests
