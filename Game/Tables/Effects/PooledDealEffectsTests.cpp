// The pooled deal effects of rooms 4 and 5 (room 4's also table A's) and table C: which seats take part and in what order,
// the waits, the targets of the further rounds, what a landing shows on the own seat and on the
// others, and table C's own card backs a second after the last card.
#include "Game/Tables/Effects/PooledDealEffects.h"

#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Literals/SharedLiterals.h"
#include "Game/Lobby/LobbyController.h"
#include "Game/Rooms/Shared/RoomControllers.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Tables/OlderClient/TableControllerA.h"
#include "Game/Tables/OlderClient/TableControllerC.h"
#include "Game/Rooms/Room5/RoomController5.h"
#include "Game/Testing/GameTestSupport.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Platform/GameKits/Tween/Tweens.h"
#include "ScriptApi/Core/Transform.h"
#include "UI/Graphics/Image.h"

#include <gtest/gtest.h>

namespace pooleddealeffectstests
{
using namespace Game;
using namespace gametest;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace DE = GameLiterals::DealEffects;
namespace TCL = GameLiterals::TableControllers;

// Seats 100 apart with four own card images and card backs of three children (child 0 at
// (12, 0, 0)); the three pools; the local player's seat and in-play flag put back after.
struct EffectTable
{
    GameScope scope;
    std::vector<ScriptRef<SeatView>> seats;
    ScriptRef<api::GameObject> prefab;
    LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
    int32_t number = local->Number;
    bool seated = local->seated;
    int32_t kind = LobbyController::currentGameKind;

    ScriptRef<api::GameObject> Child(const char* name, api::GameObject* parent)
    {
        ScriptRef<api::GameObject> child = scope.MakeObject(name);
        if (parent != nullptr)
            child->get_transform()->SetParent(parent->get_transform().Get(), false);
        return child;
    }

    explicit EffectTable(int32_t count)
    {
        GameKits::KillAllTweens();
        for (const char* pool : { TCL::PoolChipsA, TCL::PoolChipsB, TCL::PoolChipsD })
            GameKits::PoolRegistry::Create(scope.MakeObject("Pool").Get(), pool);
        for (int32_t i = 0; i < count; ++i)
        {
            SeatView* seat = scope.AddScript<SeatView>(GameClass("SeatView"));
            seat->seatIndex = i;
            seat->get_transform()->set_localPosition(api::Vector3(100.0f * float(i), -300.0f, 0.0f));
            for (auto& card : seat->cards)
                card = Child("Own", nullptr);
            seat->cardBacks = Child("Backs", nullptr);
            seat->cardBacks->get_transform()->set_localPosition(api::Vector3(0.0f, 40.0f, 0.0f));
            for (int32_t c = 0; c < 3; ++c)
                Child("Back", seat->cardBacks.Get())->get_transform()->set_localPosition(api::Vector3(c == 0 ? 12.0f : 20.0f * float(c), 0.0f, 0.0f));
            seats.emplace_back(seat);
        }
        prefab = Child("Card", nullptr);
        prefab->AddComponent<ui::Image>();
        prefab->SetActive(false);
    }
    ~EffectTable()
    {
        GameKits::KillAllTweens();
        local->Number = number;
        local->seated = seated;
        LobbyController::currentGameKind = kind;
    }

    void Sit(int32_t seat, bool bet = true)
    {
        seats[size_t(seat)]->storedName = "p" + std::to_string(seat);
        seats[size_t(seat)]->hasBet = bet;
    }
    // What the seat shows of round k (1-based): the own image, or the backs and their children.
    bool Back(int32_t seat, int32_t round)
    {
        api::GameObject* backs = seats[size_t(seat)]->cardBacks.Get();
        return (round == 1 ? backs : backs->get_transform()->GetChild(round - 2)->get_gameObject().Get())->get_activeSelf();
    }
    bool Own(int32_t seat, int32_t round) { return seats[size_t(seat)]->cards[size_t(round - 1)]->get_activeSelf(); }

    // Steps 0.05 s frames for the seconds; notes each seat whose first back (round 1) came on.
    std::vector<int32_t> FirstBacksShown(double seconds)
    {
        std::vector<int32_t> order;
        for (double now = 0.0; now < seconds - 1e-6; now += 0.05)
        {
            scope.Frame(0.05);
            for (size_t i = 0; i < seats.size(); ++i)
                if (Back(int32_t(i), 1) && std::find(order.begin(), order.end(), int32_t(i)) == order.end())
                    order.push_back(int32_t(i));
        }
        return order;
    }
};

template<class Controller>
Controller* AddController(EffectTable& table, const char* name)
{
    // The object active, the behaviour off: no start-up of its own.
    Controller* controller = table.scope.AddScript<Controller>(GameClass(name), false);
    controller->set_enabled(false);
    controller->get_gameObject()->SetActive(true);
    controller->seats = table.seats;
    return controller;
}

template<class Effect>
Effect* AddEffect(EffectTable& table, const char* name)
{
    Effect* effect = table.scope.AddScript<Effect>(GameClass(name));
    effect->cardPrefab = table.prefab;
    return effect;
}

TEST(Room5DealEffect, EveryRoundServesFromSeatTwoRoundTheTableFifteenHundredthsApart)
{
    EffectTable f(6);
    AddController<RoomController5>(f, "RoomController5");
    Room5DealEffect* effect = AddEffect<Room5DealEffect>(f, "Room5DealEffect");
    f.Sit(1, false);
    f.Sit(4, false);
    f.Sit(2, false);
    f.seats[2]->hasFolded = true;
    f.Sit(5, false);
    f.seats[5]->joinedMidRound = true;
    f.local->Number = 4;
    f.local->seated = true;
    effect->DealOpeningCards();
    // Frames of 0.05 s: a wait of 0.15 s ends in the frame that passes it, at 0.2 s. Sent at 0,
    // 0.2 (round 1), 0.4, 0.6 (round 2), 0.8, 1.0 (round 3): each lands 0.3 s on.
    f.scope.Frames(7, 0.05);
    EXPECT_TRUE(f.Own(4, 1)) << "the own seat shows its first card";
    EXPECT_FALSE(f.Back(4, 1));
    EXPECT_FALSE(f.Back(1, 1));
    f.scope.Frames(4, 0.05);
    EXPECT_TRUE(f.Back(1, 1));
    EXPECT_FALSE(f.Back(1, 2));
    f.scope.Frames(20, 0.05);
    EXPECT_TRUE(f.Own(4, 2));
    EXPECT_TRUE(f.Own(4, 3));
    EXPECT_TRUE(f.Back(1, 2));
    EXPECT_TRUE(f.Back(1, 3));
    EXPECT_FALSE(f.Own(4, 4)) << "the fourth card waits for its own call";
    for (int32_t seat : { 0, 2, 3, 5 })
        EXPECT_FALSE(f.Back(seat, 1) || f.Own(seat, 1)) << "not dealt: " << seat;
    effect->DealFourthCard();
    f.scope.Frames(12, 0.05);
    EXPECT_TRUE(f.Own(4, 4));
    EXPECT_TRUE(f.Back(1, 4));
}

TEST(Room5DealEffect, TheSecondRoundAimsAtTheBacksChildTurnedForSeatsZeroAndThree)
{
    struct Case
    {
        int32_t seat;
        float dx; // added to x beyond the seat's and the backs' points
        float dy;
    };
    const Case cases[] = {
        { 3, 0.0f, 12.0f - 28.0f },
        { 2, 12.0f, -28.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.seat);
        EffectTable f(6);
        AddController<RoomController5>(f, "RoomController5");
        Room5DealEffect* effect = AddEffect<Room5DealEffect>(f, "Room5DealEffect");
        f.Sit(c.seat, false);
        f.local->seated = false;
        effect->DealOpeningCards();
        f.scope.Frames(4, 0.05); // the second card is in flight
        ScriptRef<api::Transform> second;
        for (int32_t i = 0; i < effect->get_transform()->get_childCount(); ++i)
            if (Utf8(effect->get_transform()->GetChild(i)->get_gameObject()->get_name().Get()).find(TCL::NameSuffixSecondCard) != std::string::npos)
                second = effect->get_transform()->GetChild(i);
        ASSERT_TRUE(second);
        f.scope.Frames(6, 0.05);
        const api::Vector3 at = second->get_localPosition();
        EXPECT_NEAR(at.x, 100.0f * float(c.seat) + c.dx, 0.01f);
        EXPECT_NEAR(at.y, -300.0f + 40.0f + c.dy, 0.01f);
    }
}

TEST(Room4DealEffect, GameKindTwoServesSeatFourBeforeThreeAndASeatWithoutABetIsSkipped)
{
    struct Case
    {
        int32_t kind;
        std::vector<int32_t> order;
    };
    const Case cases[] = {
        { 2, { 0, 4, 3 } },
        { 1, { 0, 3, 4 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        EffectTable f(6);
        RoomController4* room = AddController<RoomController4>(f, "RoomController4");
        room->ownCardBacksObject = f.Child("OwnBacks", nullptr);
        room->ownCardBacksObject->SetActive(false);
        Room4DealEffect* effect = AddEffect<Room4DealEffect>(f, "Room4DealEffect");
        LobbyController::currentGameKind = c.kind;
        f.Sit(0);
        f.Sit(3, false); // the banker's seat is dealt without a bet
        f.Sit(4);
        f.Sit(5, false); // no bet, not the banker: skipped, no wait
        f.local->Number = 0;
        f.local->seated = true;
        effect->DealOpeningCards();
        // Each card is followed by 0.3 s: the three land 0.3 s apart.
        EXPECT_EQ(f.FirstBacksShown(1.0), c.order);
        EXPECT_TRUE(f.Back(0, 2)) << "the first card shows the backs and their first child";
        EXPECT_TRUE(room->ownCardBacksObject->get_activeSelf()) << "the own seat's face-down display";
        EXPECT_FALSE(f.Back(5, 1));
    }
}

TEST(TableCDealEffect, SeatFourBeforeThreeAndTheOwnBacksASecondAfterTheThirdCard)
{
    EffectTable f(6);
    TableControllerC* table = AddController<TableControllerC>(f, "TableControllerC");
    table->ownCardBacksObject = f.Child("OwnBacks", nullptr);
    table->ownCardBacksObject->SetActive(false);
    TableCDealEffect* effect = AddEffect<TableCDealEffect>(f, "TableCDealEffect");
    f.Child("Leftover", effect->get_gameObject().Get());
    f.Sit(3, false);
    f.Sit(4);
    f.Sit(1, false); // no bet: skipped
    f.local->Number = 4;
    f.local->seated = true;
    effect->DealOpeningCards();
    // Frames of 0.05 s: each wait of 0.3 s ends at 0.35 s. Seat 4's third card leaves at 1.4 s
    // and lands at 1.7 s; seat 3's leaves at 1.75 s.
    EXPECT_EQ(f.FirstBacksShown(0.8), (std::vector<int32_t>{ 4, 3 }));
    f.scope.Frames(20, 0.05); // 1.8 s
    EXPECT_TRUE(f.Back(4, 3));
    EXPECT_FALSE(table->ownCardBacksObject->get_activeSelf());
    f.scope.Frames(20, 0.05); // 2.8 s
    EXPECT_TRUE(table->ownCardBacksObject->get_activeSelf());
    EXPECT_FALSE(f.Back(1, 1));
    // The idle cards are back under their pool.
    GameKits::SpawnPool* pool = GameKits::PoolRegistry::Get(TCL::PoolChipsD);
    ASSERT_GT(pool->get_transform()->get_childCount(), 0);
    for (int32_t i = 0; i < pool->get_transform()->get_childCount(); ++i)
        EXPECT_EQ(Utf8(pool->get_transform()->GetChild(i)->get_gameObject()->get_name().Get()), DE::NameIdleDealtCard);
}

// The showdown can come in while the deal still flies (the server's clock runs in real time, the
// deal in the frames' time): the cards that land after it put no backs over the hands it turned
// face up, and the own display stays face up.
TEST(TableCDealEffect, CardsLandingAfterTheShowdownLeaveTheHandsFaceUp)
{
    EffectTable f(6);
    TableControllerC* table = AddController<TableControllerC>(f, "TableControllerC");
    table->ownCardBacksObject = f.Child("OwnBacks", nullptr);
    table->ownCardBacksObject->SetActive(false);
    TableCDealEffect* effect = AddEffect<TableCDealEffect>(f, "TableCDealEffect");
    f.Sit(3, false);
    f.Sit(4);
    f.local->Number = 4;
    f.local->seated = true;
    effect->DealOpeningCards();
    f.scope.Frames(16, 0.05); // 0.8 s: both seats' first cards have landed, no second one
    EXPECT_TRUE(f.Back(4, 1));
    EXPECT_FALSE(f.Back(4, 2));
    // The showdown turns every hand face up.
    table->cardsRevealed = true;
    for (int32_t seat : { 3, 4 })
        f.seats[size_t(seat)]->cardBacks->SetActive(false);
    f.scope.Frames(60, 0.05); // 3.8 s: every card landed, the own display's second gone by
    for (int32_t seat : { 3, 4 })
        for (int32_t round = 1; round <= 3; ++round)
        {
            SCOPED_TRACE(std::to_string(seat) + " card " + std::to_string(round));
            EXPECT_FALSE(f.Back(seat, round));
        }
    EXPECT_FALSE(table->ownCardBacksObject->get_activeSelf());
    table->cardsRevealed = false;
}

// Table A's scene names its controller as the effect's seat source: the deal serves table A's
// seats, its banker seat (not room 4's) and its own card panel, and room 4's controller is never
// made for it.
TEST(Room4DealEffect, ASeatSourceDealsTableAsSeatsWithItsBankerSeatAndOwnCardPanel)
{
    const int32_t bankerA = TableControllerA::bankerSeatIndex;
    const int32_t banker4 = RoomController4::BankerSeat;
    {
        EffectTable f(8);
        TableControllerA* table = f.scope.AddScript<TableControllerA>(GameClass("TableControllerA"), false);
        table->set_enabled(false);
        table->get_gameObject()->SetActive(true);
        table->seatViews = f.seats;
        table->ownCardPanel = f.Child("OwnCards", nullptr);
        table->ownCardPanel->SetActive(false);
        TableControllerA::bankerSeatIndex = 5;
        RoomController4::BankerSeat = 3;
        Room4DealEffect* effect = AddEffect<Room4DealEffect>(f, "Room4DealEffect");
        effect->seatSource = ScriptRef<api::MonoBehaviour>(table);
        LobbyController::currentGameKind = 2; // table A's kind: seat 4 before 3
        f.Sit(1);
        f.Sit(3, false); // room 4's banker seat, no bet: skipped here
        f.Sit(4);
        f.Sit(5, false); // table A's banker seat: dealt without a bet
        f.local->Number = 4;
        f.local->seated = true;
        effect->DealOpeningCards();
        EXPECT_EQ(f.FirstBacksShown(1.2), (std::vector<int32_t>{ 1, 4, 5 }));
        EXPECT_FALSE(f.Back(3, 1));
        EXPECT_TRUE(table->ownCardPanel->get_activeSelf()) << "the own seat's card panel";
        EXPECT_FALSE(RoomController4::HasInstance());
    }
    TableControllerA::bankerSeatIndex = bankerA;
    RoomController4::BankerSeat = banker4;
}
} // namespace pooleddealeffectstests
