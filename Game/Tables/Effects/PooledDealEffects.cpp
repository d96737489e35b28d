/*
 * Deals face-down cards for three kinds of table with one shared routine steered by a constant row
 * of settings. An opening call hides what the seats show and starts a coroutine. That coroutine
 * walks the seats round by round, spawns a pooled card for a seat that takes part, sends it off
 * and waits. The flight's end runs the member's own landing code, which finds the round from a
 * marker in the card's name, turns on the matching image and gives the card back to the pool.
 * Seats, bets and banker are read live from the controllers, so a deal in progress follows their
 * changes.
 */
#include "Game/Tables/Effects/PooledDealEffects.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Literals/SharedLiterals.h"
#include "Game/Lobby/LobbyController.h"
#include "Game/Network/GameErrors.h"
#include "Game/Shared/ResourceUtil.h"
#include "Game/Rooms/Shared/RoomControllers.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Tables/OlderClient/TableControllerA.h"
#include "Game/Tables/OlderClient/TableControllerB.h"
#include "Game/Tables/OlderClient/TableControllerC.h"
#include "Game/Tables/Effects/DealSteps.h"
#include "Game/Rooms/Room5/RoomController5.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Core/Transform.h"

namespace Game
{
namespace pooleddealeffects
{
namespace api = OrvexEngine;
namespace DE = GameLiterals::DealEffects;
namespace TCL = GameLiterals::TableControllers;
using namespace dealsteps;

// Picks the controller and the few branches that a row of plain settings cannot express.
enum class Member
{
    Room4,
    Room5,
    TableC,
};

// The family's differences, one row a member.
struct Family
{
    Member member;
    // The same name finds the pool for spawning in SendCard and for giving the card back in
    // ReturnCard, so both ends of a flight must use the same row.
    const char* pool;
    int32_t cardImages;   // the seat's own card images hidden at the start
    int32_t rounds;
    int32_t firstStep;    // a round's steps: firstStep to count + firstStep - 1, wrapped
    // Indexed by round - 1. SendCard appends the marker to the card's name and the landing looks
    // for it, so the name is what carries the round through the flight. Rounds a member does not
    // deal stay null.
    const char* markers[4];
    api::Vector3 start;   // the card's local position when it leaves
    bool childOffset;     // rounds 2 on aim at child k - 2 of the backs
    float drop;           // taken off the target's y
    bool turnSeats0And3;  // rounds 2 on: the child's offset turned for seats 0 and 3
    bool orient;
    bool fade;
    // Where set, the cards of rounds 2 on leave silently.
    bool soundFirstRoundOnly;
    // Seconds after a card is sent. A skipped seat costs no wait.
    float wait;
};

const Family kRoom4{ Member::Room4, TCL::PoolChipsB, 2, 1, 0, { TCL::NameSuffixFirstCard, nullptr, nullptr, nullptr }, { 0.0f, 0.0f, 0.0f }, false,
                     30.0f, false, true, true, false, 0.3f };
// With six seats the steps run 2 to 7, which serves seats 2, 3, 4, 5, 0, 1. The fourth marker
// belongs to the separate fourth-card deal, not to the opening rounds.
const Family kRoom5{ Member::Room5, TCL::PoolChipsA, 4, 3, 2, { TCL::NameSuffixFirstCard, TCL::NameSuffixSecondCard, DE::NameMarkerCard3, DE::NameMarkerCard4 },
                     { 0.0f, 250.0f, 0.0f }, true, 28.0f, true, false, false, true, 0.15f };
const Family kTableC{ Member::TableC, TCL::PoolChipsD, 3, 3, 0, { TCL::NameSuffixFirstCard, TCL::NameSuffixSecondCard, DE::NameMarkerCard3, nullptr },
                      { 0.0f, 250.0f, 0.0f }, true, 30.0f, false, true, true, false, 0.3f };

// Seconds, counted from the landing of the third card, not from its start.
constexpr float kOwnCardsDelay = 1.0f;

// The table room 4's effect deals: table A's when its seat source names table A's controller
// (table A's scene), else room 4's controller.
struct Room4Table
{
    // Points into the controller's own list. The struct is therefore built again for each use and
    // not kept across a wait.
    std::vector<ScriptRef<SeatView>>* seats;
    int32_t bankerSeat;
    api::GameObject* ownCardBacks;
};

Room4Table Room4TableOf(const PooledDealEffect* effect)
{
    // The cast is unchecked, so an effect passed along with Member::Room4 must be a
    // Room4DealEffect or null. Null falls through to room 4's controller.
    const auto* room4 = static_cast<const Room4DealEffect*>(effect);
    if (room4 != nullptr && room4->seatSource)
    {
        ScriptRef<TableControllerA> table = api::CastResult<TableControllerA>(ScriptRef<ScriptObject>(room4->seatSource.Get()));
        if (!IsAlive(table.Get()))
            RaiseNullReferenceError();
        return Room4Table{ &table->seatViews, TableControllerA::bankerSeatIndex, table->ownCardPanel.Get() };
    }
    // Reached only without a seat source, so a deal for table A does not ask for room 4's
    // instance.
    RoomController4* room = RoomController4::GetInstance();
    return Room4Table{ &room->seats, RoomController4::BankerSeat, room->ownCardBacksObject.Get() };
}

// The member's seats; room 4's through its effect (the other members' are fixed).
std::vector<ScriptRef<SeatView>>& SeatsOf(Member member, const PooledDealEffect* effect = nullptr)
{
    switch (member)
    {
    case Member::Room4: return *Room4TableOf(effect).seats;
    case Member::Room5: return RoomController5::GetInstance()->seats;
    // Table C takes the return after the switch, so the function ends in a return on every path.
    case Member::TableC: break;
    }
    return TableControllerC::GetInstance()->seats;
}

// Turns a missing or destroyed seat into the null-reference error, so that callers can go on with
// a plain reference.
SeatView& NeedSeat(SeatView* seat)
{
    if (!IsAlive(seat))
        RaiseNullReferenceError();
    return *seat;
}

// The seat a step serves: wrapped past the end, then seats 3 and 4 exchanged where the member
// does so.
int32_t SeatOfStep(const Family& family, int32_t step, int32_t count)
{
    // One subtraction is enough because steps stop at count + firstStep - 1. With six seats, step
    // 7 gives seat 1.
    int32_t seat = step > count - 1 ? step - count : step;
    const bool swap = family.member == Member::TableC || (family.member == Member::Room4 && LobbyController::currentGameKind == 2);
    // 7 - seat maps 3 to 4 and 4 to 3. It comes after the wrap because it works on a real seat
    // index, not on a step.
    if (swap && (seat == 3 || seat == 4))
        seat = 7 - seat;
    return seat;
}

// Asked again at each step, so a seat that folds between rounds gets no further cards.
bool TakesPart(const Family& family, const SeatView& seat, const PooledDealEffect* effect)
{
    // An empty stored name marks a seat with nobody to deal to, whatever its other flags say.
    if (seat.storedName.empty())
        return false;
    switch (family.member)
    {
    // The banker is dealt without a bet. Which seat that is depends on the effect's table: with
    // table A's banker at 5, seat 3 without a bet is skipped even if it is room 4's banker seat.
    case Member::Room4: return seat.hasBet || seat.seatIndex == Room4TableOf(effect).bankerSeat;
    case Member::Room5: return !seat.hasFolded && !seat.joinedMidRound;
    case Member::TableC: break;
    }
    return seat.hasBet || seat.seatIndex == TableControllerC::BankerSeat;
}

// Has to run before the deal starts, since the landings turn these same objects on one at a time.
void HideSeats(const Family& family, const PooledDealEffect* effect)
{
    for (const ScriptRef<SeatView>& entry : SeatsOf(family.member, effect))
    {
        // Room 4 tolerates gaps in its seat list here; for the other members a missing seat is an
        // error.
        if (family.member == Member::Room4 && !IsAlive(entry.Get()))
            continue;
        SeatView& seat = NeedSeat(entry.Get());
        for (int32_t i = 0; i < family.cardImages; ++i)
            Show(seat.cards[size_t(i)].Get(), false);
        api::GameObject* backs = Need(seat.cardBacks.Get());
        backs->SetActive(false);
        // The children are switched off one by one as well as their parent, because the first
        // landing turns the parent on and would otherwise reveal the backs of later rounds.
        for (int32_t i = 0; i < backs->get_transform()->get_childCount(); ++i)
            Show(ChildAt(backs, i), false);
    }
}

// The number counts only while the player is seated; a matching number alone does not make the
// seat the player's own.
bool OwnSeat(int32_t seatIndex)
{
    LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
    return local->seated && seatIndex == local->GetNumber();
}

// One card of round k (1-based) spawned, aimed at the seat and sent.
void SendCard(PooledDealEffect& effect, const Family& family, int32_t round, int32_t seatIndex, SeatView& seat,
              const std::function<void(int32_t, api::GameObject*, api::Vector3)>& fly)
{
    GameKits::SpawnPool* pool = GameKits::PoolRegistry::Get(family.pool);
    ScriptRef<api::Transform> card = pool->Spawn(Need(effect.cardPrefab.Get())->get_transform().Get());
    if (!IsAlive(card.Get()))
        RaiseNullReferenceError();
    ScriptRef<api::GameObject> object = card->get_gameObject();
    AppendToName(object.Get(), family.markers[round - 1]);
    // The parent comes first, so that the position and scale set next are local to the effect.
    card->SetParent(effect.get_transform().Get(), true);
    card->set_localPosition(family.start);
    card->set_localScale(api::Vector3(1.0f, 1.0f, 1.0f));
    api::GameObject* backs = Need(seat.cardBacks.Get());
    card->set_rotation(backs->get_transform()->get_localRotation());
    // Adds two local positions, so the seat's own rotation and scale do not enter into the target.
    api::Vector3 target = seat.get_transform()->get_localPosition() + backs->get_transform()->get_localPosition();
    if (family.childOffset && round >= 2)
    {
        // Round 2 aims at child 0, round 3 at child 1 and round 4 at child 2, the same children
        // the landings show.
        const api::Vector3 child = ChildAt(backs, round - 2)->get_transform()->get_localPosition();
        target = target + child;
        if (family.turnSeats0And3 && (seatIndex == 0 || seatIndex == 3))
        {
            // Moves the child's x offset over to y. For seat 3 at (300, -300), backs at (0, 40)
            // and child 0 at (12, 0), the target goes from (312, -260) to (300, -248), and the
            // drop of 28 makes it (300, -276).
            target.x -= child.x;
            target.y += child.x;
        }
    }
    target.y -= family.drop;
    // Needs the finished target, so it follows the child offset and the drop.
    if (family.orient)
        TurnTowards(card.Get(), target);
    object->SetActive(true);
    const bool sound = !family.soundFirstRoundOnly || round == 1;
    // Table C starts the fade and the sound ahead of the flight, the others after it. The sound
    // flag is not consulted here, which agrees with table C's row: it sounds in all rounds.
    if (family.member == Member::TableC)
    {
        FadeOut(object.Get());
        PlayDealSound();
        fly(seatIndex, object.Get(), target);
        return;
    }
    fly(seatIndex, object.Get(), target);
    if (family.fade)
        FadeOut(object.Get());
    if (sound)
        PlayDealSound();
}

// Rounds first..last of the member's deal, then the one-frame pause when asked.
ScriptCoroutine DealRounds(ScriptRef<PooledDealEffect> effect, const Family& family, int32_t first, int32_t last, bool pause,
                           std::function<void(int32_t, api::GameObject*, api::Vector3)> fly)
{
    // The callers choose the rounds: 1 to 1 for room 4, 1 to 3 for table C, and 1 to 3 then 4 to 4
    // for room 5. The family is held by reference across the waits, so it must be one of the
    // constants above, not a temporary.
    for (int32_t round = first; round <= last; ++round)
        for (int32_t step = family.firstStep; step < int32_t(SeatsOf(family.member, effect.Get()).size()) + family.firstStep; ++step)
        {
            // Fetched anew at each step, because the list may have changed during the wait.
            // Neither this reference nor the seat is used after the yield.
            std::vector<ScriptRef<SeatView>>& seats = SeatsOf(family.member, effect.Get());
            const int32_t seatIndex = SeatOfStep(family, step, int32_t(seats.size()));
            SeatView& seat = NeedSeat(SeatAt(seats, seatIndex));
            if (!TakesPart(family, seat, effect.Get()))
                continue;
            // The effect can be destroyed during a wait. The deal then ends before spawning, since
            // SendCard needs the effect's prefab and transform.
            if (!IsAlive(effect.Get()))
                co_return;
            SendCard(*effect, family, round, seatIndex, seat, fly);
            co_yield NewWaitForSeconds(family.wait);
        }
    if (pause)
        co_yield ScriptRef<ScriptObject>();
}

// The landing every member shares once its own reveal is done: the card back to the pool.
void ReturnCard(const Family& family, api::GameObject* card)
{
    GameKits::SpawnPool* pool = GameKits::PoolRegistry::Get(family.pool);
    // Table C's next deal destroys the effect's children, so a card left under the effect would be
    // lost to the pool.
    if (family.member == Member::TableC)
        card->get_transform()->SetParent(pool->get_transform().Get(), true);
    // Clears the round marker. Markers are appended, so a reused card would otherwise carry an old
    // one and could land as the wrong round.
    Rename(card, DE::NameIdleDealtCard);
    pool->Despawn(card->get_transform().Get());
}

void LandRoom4(const Room4DealEffect* effect, int32_t seatIndex, api::GameObject* card)
{
    Need(card);
    const Room4Table table = Room4TableOf(effect);
    SeatView& seat = NeedSeat(SeatAt(*table.seats, seatIndex));
    if (NameHas(card, TCL::NameSuffixFirstCard))
    {
        Show(seat.cardBacks.Get(), true);
        Show(ChildAt(seat.cardBacks.Get(), 0), true);
        // The player's own seat gets the large display in addition to the backs at the seat.
        if (OwnSeat(seatIndex))
            Show(table.ownCardBacks, true);
    }
    ReturnCard(kRoom4, card);
}

void LandRoom5(int32_t seatIndex, api::GameObject* card)
{
    Need(card);
    SeatView& seat = NeedSeat(SeatAt(SeatsOf(Member::Room5), seatIndex));
    const bool own = OwnSeat(seatIndex);
    for (int32_t round = 0; round < 4; ++round)
    {
        if (!NameHas(card, kRoom5.markers[round]))
            continue;
        // The round is zero-based here. The third card, index 2, shows image 2 on the player's own
        // seat and child 1 of the backs on another; the first card shows the backs object itself.
        if (own)
            Show(seat.cards[size_t(round)].Get(), true);
        else
            Show(round == 0 ? Need(seat.cardBacks.Get()) : ChildAt(seat.cardBacks.Get(), round - 1), true);
        break;
    }
    ReturnCard(kRoom5, card);
}
} // namespace pooleddealeffects

// ---- Room 4 ----

void Room4DealEffect::DealOpeningCards()
{
    namespace P = pooleddealeffects;
    P::HideSeats(P::kRoom4, this);
    StartCoroutine(DealSequence());
}

ScriptCoroutine Room4DealEffect::DealSequence()
{
    namespace P = pooleddealeffects;
    // Captured by value, because the coroutine calls the lambda long after this function has
    // returned.
    ScriptRef<Room4DealEffect> self(this);
    return P::DealRounds(ScriptRef<PooledDealEffect>(this), P::kRoom4, 1, 1, true,
                         [self](int32_t seatIndex, P::api::GameObject* card, P::api::Vector3 target) {
                             if (IsAlive(self.Get()))
                                 self->FlyCardToSeat(seatIndex, card, target);
                         });
}

void Room4DealEffect::FlyCardToSeat(int32_t seatIndex, OrvexEngine::GameObject* card, OrvexEngine::Vector3 target)
{
    namespace P = pooleddealeffects;
    ScriptRef<OrvexEngine::GameObject> flying(card);
    ScriptRef<Room4DealEffect> self(this);
    // A card lands on its seat even when the effect went meanwhile (its reference stays readable).
    P::FlyWithLandingCall(card, target, [self, seatIndex, flying] { P::LandRoom4(self.Get(), seatIndex, flying.Get()); });
}

// A second way into the same landing, for a caller that sends a message instead of using the
// flight's callback.
void Room4DealEffect::OnCardLanded(ScriptObject* parameters)
{
    namespace P = pooleddealeffects;
    CardDealLanding& landing = P::ReadLanding(parameters);
    P::LandRoom4(this, landing.seatIndex, landing.card.Get());
}

// ---- Room 5 ----

void Room5DealEffect::DealOpeningCards()
{
    namespace P = pooleddealeffects;
    P::HideSeats(P::kRoom5, this);
    StartCoroutine(DealSequence());
}

// Hides nothing first, so the cards of the opening rounds stay in view.
void Room5DealEffect::DealFourthCard() { StartCoroutine(FourthCardSequence()); }

ScriptCoroutine Room5DealEffect::DealSequence()
{
    namespace P = pooleddealeffects;
    return P::DealRounds(ScriptRef<PooledDealEffect>(this), P::kRoom5, 1, 3, true, &Room5DealEffect::FlyCardToSeat);
}

ScriptCoroutine Room5DealEffect::FourthCardSequence()
{
    namespace P = pooleddealeffects;
    // Round 4 alone, with no closing one-frame pause.
    return P::DealRounds(ScriptRef<PooledDealEffect>(this), P::kRoom5, 4, 4, false, &Room5DealEffect::FlyCardToSeat);
}

void Room5DealEffect::FlyCardToSeat(int32_t seatIndex, OrvexEngine::GameObject* card, OrvexEngine::Vector3 target)
{
    namespace P = pooleddealeffects;
    // Keeps a reference to the card until the landing. The effect is not captured, as room 5's
    // landing finds its seats through the controller.
    ScriptRef<OrvexEngine::GameObject> flying(card);
    P::FlyWithLandingCall(card, target, [seatIndex, flying] { P::LandRoom5(seatIndex, flying.Get()); });
}

// ---- Table C ----

void TableCDealEffect::DealOpeningCards()
{
    namespace P = pooleddealeffects;
    // Also removes cards of an earlier deal that are still under the effect; landed ones have
    // already moved to the pool.
    ResourceUtil::DestroyChildren(get_gameObject().Get());
    P::HideSeats(P::kTableC, this);
    StartCoroutine(DealSequence());
}

ScriptCoroutine TableCDealEffect::DealSequence()
{
    namespace P = pooleddealeffects;
    ScriptRef<TableCDealEffect> self(this);
    return P::DealRounds(ScriptRef<PooledDealEffect>(this), P::kTableC, 1, 3, true,
                         [self](int32_t seatIndex, P::api::GameObject* card, P::api::Vector3 target) {
                             if (IsAlive(self.Get()))
                                 self->FlyCardToSeat(seatIndex, card, target);
                         });
}

void TableCDealEffect::FlyCardToSeat(int32_t seatIndex, OrvexEngine::GameObject* card, OrvexEngine::Vector3 target)
{
    namespace P = pooleddealeffects;
    ScriptRef<OrvexEngine::GameObject> flying(card);
    ScriptRef<TableCDealEffect> sender(this);
    P::FlyWithLandingCall(card, target, [seatIndex, flying, sender] {
        P::api::GameObject* landed = P::Need(flying.Get());
        SeatView& seat = P::NeedSeat(SeatAt(P::SeatsOf(P::Member::TableC), seatIndex));
        // A deal that lands after the showdown (the server's clock ran ahead of the frames) puts
        // no backs over the hands it turned face up.
        const bool faceDown = !TableControllerC::GetInstance()->cardsRevealed;
        // The first card sets the backs either way, so after the showdown it switches them off.
        // The later cards then leave their children untouched.
        if (P::NameHas(landed, P::TCL::NameSuffixFirstCard))
            P::Show(seat.cardBacks.Get(), faceDown);
        else if (P::NameHas(landed, P::TCL::NameSuffixSecondCard))
        {
            if (faceDown)
                P::Show(P::ChildAt(seat.cardBacks.Get(), 0), true);
        }
        else if (P::NameHas(landed, P::DE::NameMarkerCard3))
        {
            if (faceDown)
                P::Show(P::ChildAt(seat.cardBacks.Get(), 1), true);
            // The third card needs the effect alive because the delayed display runs as a
            // coroutine on it; the first two do not use it.
            if (!IsAlive(sender.Get()))
                RaiseNullReferenceError();
            // Started for whichever seat the third card reaches. The sequence itself picks out the
            // player's own seat.
            sender->StartCoroutine(sender->OwnCardsSequence(seatIndex));
        }
        P::ReturnCard(P::kTableC, landed);
    });
}

ScriptCoroutine TableCDealEffect::OwnCardsSequence(int32_t seatIndex)
{
    namespace P = pooleddealeffects;
    // The seat and the showdown are checked after this wait, so a change during that second still
    // counts. A third card landing at 1.7 s brings the display at about 2.7 s.
    co_yield NewWaitForSeconds(P::kOwnCardsDelay);
    // The large display's backs go over the own cards only while the hands are face down.
    if (P::OwnSeat(seatIndex) && !TableControllerC::GetInstance()->cardsRevealed)
        P::Show(TableControllerC::GetInstance()->ownCardBacksObject.Get(), true);
}

void RegisterPooledDealEffectClasses()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // Room 4's class stands for all three: once it exists, a repeated call registers nothing.
    if (ScriptClassFromName(image, "", "Room4DealEffect") != nullptr)
        return;
    // Comes before room 4's landing message, whose data is a landing record.
    dealsteps::RegisterLandingClass();
    ScriptClass* behaviour = api::ScriptClassOf<api::MonoBehaviour>();
    ScriptClass* room4 = api::RegisterScriptClassOf<Room4DealEffect>(image, "", "Room4DealEffect", behaviour);
    ScriptAddField(room4, "seatSource", ScriptTypeOf(behaviour), kScriptFieldPublic, ScriptFieldOffset(&Room4DealEffect::seatSource));
    // All three classes expose their opening deal under this one name, so a call by name works for
    // each of them.
    ScriptAddVoidMethod<Room4DealEffect, &Room4DealEffect::DealOpeningCards>(room4, GameLiterals::TableC::MethodDealOpeningCards);
    dealsteps::AddLandingMessage<Room4DealEffect, &Room4DealEffect::OnCardLanded>(room4, GameLiterals::DealEffects::MethodCardLanded);
    ScriptClass* room5 = api::RegisterScriptClassOf<Room5DealEffect>(image, "", "Room5DealEffect", behaviour);
    ScriptAddVoidMethod<Room5DealEffect, &Room5DealEffect::DealOpeningCards>(room5, GameLiterals::TableC::MethodDealOpeningCards);
    ScriptAddVoidMethod<Room5DealEffect, &Room5DealEffect::DealFourthCard>(room5, "DealFourthCard");
    ScriptClass* tableC = api::RegisterScriptClassOf<TableCDealEffect>(image, "", "TableCDealEffect", behaviour);
    ScriptAddVoidMethod<TableCDealEffect, &TableCDealEffect::DealOpeningCards>(tableC, GameLiterals::TableC::MethodDealOpeningCards);
}
} // namespace Game
