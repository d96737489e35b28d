/*
 * Deals cards to the seats of a room using pooled card objects. Each dealt card becomes two
 * objects: one laid in the seat's row and one that flies there from the dealer. When the flight
 * ends, OnCardLanded reveals the laid card, updates the seat's total and returns the flying card
 * to the pool. DealOpeningCards clears the table and starts the timed two-round deal, while
 * DealCard adds a single card later. Both go through LayAndFly, and the landing record it creates
 * carries the data from the deal to the landing.
 */
#include "Game/Rooms/Room1/Room1CardDealer.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Literals/SharedLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Rooms/Shared/RoomControllers.h"
#include "Game/Tables/OlderClient/TableControllerB.h"
#include "Game/Tables/Effects/DealSteps.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Core/Transform.h"

namespace Game
{
namespace room1carddealer
{
namespace api = OrvexEngine;
namespace DE = GameLiterals::DealEffects;
namespace TCL = GameLiterals::TableControllers;
using namespace dealsteps;

constexpr int32_t kHiddenCard = 52;
constexpr int32_t kTwentyOne = 21;
constexpr float kOpeningStagger = 0.3f;
constexpr float kBustDelay = 0.4f;
constexpr float kCelebrationSeconds = 3.0f;
constexpr float kTargetDrop = 30.0f;

// Looked up at each use and not cached, so code that resumes after a wait gets the room that
// exists then, or the null-reference error if it has gone.
RoomController1& Room()
{
    RoomController1* room = RoomController1::GetInstance();
    if (!IsAlive(room))
        RaiseNullReferenceError();
    return *room;
}

api::GameObject* Row(SeatView& seat, bool rowA) { return Need((rowA ? seat.cardRowA : seat.cardRowB).Get()); }

// The badge showing the hand total of the row (its text on its first child).
api::GameObject* ScoreBadge(SeatView& seat, bool rowA) { return Need(seat.labelledMarkers[rowA ? 0 : 1].Get()); }

void WriteScore(api::GameObject* badge, int32_t value)
{
    ScriptRef<api::UI::Text> text = FirstChildText(badge);
    if (!IsAlive(text.Get()))
        RaiseNullReferenceError();
    text->set_text(ScriptStringNew(std::to_string(value).c_str()).Get());
}

// The room's seat at the index (an index outside the list is its error, an empty entry the
// null-reference error).
SeatView& NeedSeat(SeatView* seat)
{
    if (!IsAlive(seat))
        RaiseNullReferenceError();
    return *seat;
}

SeatView& SeatNumbered(int32_t seatIndex) { return NeedSeat(SeatAt(Room().seats, seatIndex)); }

// Every child the pool does not hold as despawned goes back to it.
void DespawnChildren(GameKits::SpawnPool* pool, api::Transform* parent)
{
    for (int32_t i = 0; i < parent->get_childCount(); ++i)
    {
        ScriptRef<api::Transform> child = parent->GetChild(i);
        // Cards returned earlier can still sit under the parent, so they are passed over and not
        // despawned a second time.
        if (!pool->IsDespawned(child.Get()))
            pool->Despawn(child.Get());
    }
}

ScriptRef<api::Transform> SpawnCard(GameKits::SpawnPool* pool, api::GameObject* prefab)
{
    ScriptRef<api::Transform> card = pool->Spawn(Need(prefab)->get_transform().Get());
    // Checked here so that callers can parent and move the card without a test of their own.
    if (!IsAlive(card.Get()))
        RaiseNullReferenceError();
    return card;
}
} // namespace room1carddealer

void Room1CardDealer::CacheCardBack()
{
    namespace D = room1carddealer;
    // Keeps the prefab's image component, not its sprite; the sprite is read from it when
    // DealOpeningCards turns cards over. Registered as "Start", so it has to have run before a
    // deal that finds cards with images in the rows.
    cardBack = D::Need(cardPrefab.Get())->GetComponent<OrvexEngine::UI::Image>();
}

GameKits::SpawnPool* Room1CardDealer::GetPool()
{
    namespace D = room1carddealer;
    return GameKits::PoolRegistry::Get(poolName.empty() ? std::string(D::TCL::PoolDealtCards) : poolName);
}

void Room1CardDealer::DealOpeningCards(std::vector<int32_t> firstCards, std::vector<int32_t> secondCards, std::vector<int32_t> handValues,
                                       bool useRowA)
{
    namespace D = room1carddealer;
    GameKits::SpawnPool* pool = GetPool();
    // Flying cards are children of the dealer itself, so any still in the air from an earlier deal
    // are cleared here, before the rows.
    D::DespawnChildren(pool, get_transform().Get());
    for (const ScriptRef<SeatView>& entry : D::Room().seats)
    {
        if (!IsAlive(entry.Get()))
            continue;
        // Both rows get the back sprite before either is emptied: pooled cards are reused, and one
        // sent back with its face showing could carry that face into the next deal.
        for (bool rowA : { true, false })
        {
            ScriptRef<D::api::Transform> row = D::Row(*entry, rowA)->get_transform();
            for (int32_t i = 0; i < row->get_childCount(); ++i)
                if (ScriptRef<D::api::UI::Image> image = row->GetChild(i)->get_gameObject()->GetComponent<D::api::UI::Image>())
                {
                    // The back is read only for a card that shows one: a table with empty rows
                    // clears without it.
                    if (!IsAlive(cardBack.Get()))
                        RaiseNullReferenceError();
                    image->set_sprite(cardBack->get_sprite().Get());
                }
        }
        for (bool rowA : { true, false })
            D::DespawnChildren(pool, D::Row(*entry, rowA)->get_transform().Get());
    }
    // The vectors are moved into the coroutine, which goes on using them long after this call has
    // returned.
    StartCoroutine(OpeningDeal(std::move(firstCards), std::move(secondCards), std::move(handValues), useRowA));
}

// Lays the card in its final place at once and sends a second one flying towards the row. The
// spacing and first offset set where the laid card sits, and a null suffix makes the flying card's
// name end in the row's count.
int32_t Room1CardDealer::LayAndFly(SeatView& seat, int32_t seatIndex, OrvexEngine::GameObject* face, bool useRowA, float spacing, float firstOffset,
                                   const char* suffix, int32_t handValue)
{
    namespace D = room1carddealer;
    namespace api = OrvexEngine;
    GameKits::SpawnPool* pool = GetPool();
    api::GameObject* row = D::Row(seat, useRowA);
    ScriptRef<api::Transform> laid = D::SpawnCard(pool, cardPrefab.Get());
    laid->SetParent(row->get_transform().Get(), true);
    // Set after the parenting, because local values are relative to the new parent.
    laid->set_localPosition(api::Vector3(0.0f, 0.0f, 0.0f));
    laid->set_localRotation(api::Quaternion::get_identity());
    laid->set_localScale(api::Vector3(1.0f, 1.0f, 1.0f));
    // Counted after the laid card has joined the row, so the count can include it and the
    // numbering starts at 1.
    const int32_t n = D::ActiveChildCount(row->get_transform().Get());
    D::Rename(laid->get_gameObject().Get(), (std::string(D::DE::NamePlacedCardPrefix) + std::to_string(n)).c_str());
    // With the opening deal's 50 and 100, n = 1 gives x = -50 and n = 2 gives 0. DealCard passes
    // 40 and 80, so a third card goes to 3 * 40 - 80 = 40.
    laid->set_localPosition(laid->get_localPosition() + api::Vector3(float(n) * spacing - firstOffset, 0.0f, 0.0f));
    D::TakeFace(laid->get_gameObject().Get(), face);

    ScriptRef<api::Transform> flying = D::SpawnCard(pool, cardPrefab.Get());
    ScriptRef<api::GameObject> card = flying->get_gameObject();
    D::AppendToName(card.Get(), suffix != nullptr ? std::string(suffix) : std::string(D::DE::NameCountSeparator) + std::to_string(n));
    flying->SetParent(get_transform().Get(), true);
    flying->set_localPosition(api::Vector3(0.0f, 0.0f, 0.0f));
    flying->set_localScale(api::Vector3(1.0f, 1.0f, 1.0f));
    // Adding the two local positions gives the row's place in the space of the seat's parent. The
    // dealer's own local position is subtracted below, which fits only while dealer and seats
    // share that space. For y: seat 100, row 20 and the drop of 30 give 90, and a dealer at 200
    // flies the card by -110.
    api::Vector3 target = seat.get_transform()->get_localPosition() + row->get_transform()->get_localPosition();
    target.y -= D::kTargetDrop;
    D::TurnTowards(flying.Get(), target);
    card->SetActive(true);
    // The landing is handled later and apart from this call, so the record holds all that
    // OnCardLanded needs: the card, the row, the seat index, the total and which row it is.
    ScriptRef<CardDealLanding> landing = CardDealLanding::New(card.Get(), row, seatIndex, handValue, useRowA);
    D::FlyWithLandingMessage(card.Get(), target - get_transform()->get_localPosition(), get_gameObject().Get(), landing.Get());
    D::PlayDealSound();
    return n;
}

void Room1CardDealer::DealCard(int32_t card, int32_t seatIndex, int32_t handValue, bool useRowA, bool busted)
{
    namespace D = room1carddealer;
    RoomController1& room = D::Room();
    OrvexEngine::GameObject* face = D::FindFace(room.cardFaces.Get(), D::DealtFaceName(card));
    // Tested before anything is spawned: a card without a face leaves the table unchanged and
    // starts no bust sequence either.
    if (face == nullptr)
        return;
    LayAndFly(D::SeatNumbered(seatIndex), seatIndex, face, useRowA, 40.0f, 80.0f, nullptr, handValue);
    if (busted)
        StartCoroutine(BustSequence(seatIndex, D::kBustDelay));
}

ScriptCoroutine Room1CardDealer::OpeningDeal(std::vector<int32_t> firstCards, std::vector<int32_t> secondCards, std::vector<int32_t> handValues,
                                             bool useRowA)
{
    namespace D = room1carddealer;
    // Holds a reference to the dealer across the waits; whether it is still alive is tested
    // separately before each card.
    ScriptRef<Room1CardDealer> self(this);
    // These point at the coroutine's own parameters, which live in its frame and so stay valid
    // between yields.
    const std::vector<int32_t>* rounds[2] = { &firstCards, &secondCards };
    const char* suffixes[2] = { D::TCL::NameSuffixFirstCard, D::TCL::NameSuffixSecondCard };
    // The seats and their count are taken once, before the rounds: a seat list the room changes
    // while the cards fly does not change whom this deal serves.
    const std::vector<ScriptRef<SeatView>> seats = D::Room().seats;
    const int32_t count = int32_t(seats.size());
    for (int32_t round = 0; round < 2; ++round)
    {
        // Advanced before use, so with six seats the order is 4, 5, 0, 1, 2, 3. With four seats or
        // fewer it wraps at once and starts at 0. Each index is visited once a round.
        int32_t cursor = 3;
        for (int32_t step = 0; step < count; ++step)
        {
            RoomController1& room = D::Room();
            cursor = cursor + 1 < count ? cursor + 1 : 0;
            SeatView* seat = SeatAt(seats, cursor);
            if (!IsAlive(seat))
                continue;
            const int32_t code = D::ValueAt(*rounds[round], cursor);
            // The hidden-card code selects the special face only at the dealer's seat; at another
            // seat the same code goes through the ordinary face name.
            const std::string name =
                cursor == RoomController1::DealerSeat && code == D::kHiddenCard ? std::string(D::DE::ChildHiddenCardFace) : D::DealtFaceName(code);
            OrvexEngine::GameObject* face = D::FindFace(room.cardFaces.Get(), name);
            // Skipping a seat also skips the wait below, so empty seats and missing faces leave no
            // gap in the rhythm.
            if (face == nullptr)
                continue;
            // The dealer may have been destroyed during the last wait, so this comes before any
            // use of its members.
            if (!IsAlive(self.Get()))
                co_return;
            // Both rounds pass the same total, but a first card's landing does not write it, so
            // the number appears only when the second card lands.
            self->LayAndFly(*seat, cursor, face, useRowA, 50.0f, 100.0f, suffixes[round], D::ValueAt(handValues, cursor));
            co_yield NewWaitForSeconds(D::kOpeningStagger);
        }
    }
    co_yield ScriptRef<ScriptObject>();
}

ScriptCoroutine Room1CardDealer::BustSequence(int32_t seatIndex, float delay)
{
    namespace D = room1carddealer;
    co_yield NewWaitForSeconds(delay);
    // The seat is looked up after the delay, so the animation plays on whatever seat the room then
    // holds at that index.
    D::PlayAnimator(D::SeatNumbered(seatIndex).bustAnimator.Get());
}

// Handles the end of a flight according to the slot the card filled. A second card writes the
// total and shows the badge, a further card only rewrites the number, and a first card touches no
// badge.
void Room1CardDealer::OnCardLanded(ScriptObject* parameters)
{
    namespace D = room1carddealer;
    namespace api = OrvexEngine;
    CardDealLanding& landing = D::ReadLanding(parameters);
    api::GameObject* card = D::Need(landing.card.Get());
    api::GameObject* row = D::Need(landing.row.Get());
    // The seat's entry is taken first (an index outside the list stops the landing there); it is
    // tested for null only where a total is written: a first card's landing shows its slot and
    // goes back to the pool whatever the entry holds.
    SeatView* entry = SeatAt(D::Room().seats, landing.seatIndex);
    const D::DealtSlot slot = D::RevealSlot(card, row);
    if (slot == D::DealtSlot::Second)
    {
        SeatView& seat = D::NeedSeat(entry);
        api::GameObject* badge = D::ScoreBadge(seat, landing.rowA);
        D::WriteScore(badge, landing.handValue);
        badge->SetActive(true);
        // Only a 21 made by the second card in row A is celebrated; one reached with a later card
        // just updates the number. The animator is hidden again after three seconds.
        if (landing.rowA && landing.handValue == D::kTwentyOne)
        {
            D::PlayAnimator(seat.total21Animator.Get());
            StartCoroutine(RoomController1::HideAnimatorAfter(seat.total21Animator, D::kCelebrationSeconds));
        }
    }
    else if (slot == D::DealtSlot::Further)
        D::WriteScore(D::ScoreBadge(D::NeedSeat(entry), landing.rowA), landing.handValue);
    // Drops the suffix that LayAndFly appended, which would otherwise stay on the pooled card and
    // grow with each reuse.
    D::Rename(card, D::TCL::NamePrefixBoardCard);
    GameKits::PoolRegistry::Get(D::TCL::PoolDealtCards)->Despawn(card->get_transform().Get());
}

void RegisterRoom1CardDealerClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // Makes a repeated call harmless: once the class exists, nothing is registered again.
    if (ScriptClassFromName(image, "", "Room1CardDealer") != nullptr)
        return;
    // The landing record's class is set up before the message that delivers such a record is added
    // to the dealer.
    dealsteps::RegisterLandingClass();
    ScriptClass* dealer = api::RegisterScriptClassOf<Room1CardDealer>(image, "", "Room1CardDealer", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddVoidMethod<Room1CardDealer, &Room1CardDealer::CacheCardBack>(dealer, "Start");
    dealsteps::AddLandingMessage<Room1CardDealer, &Room1CardDealer::OnCardLanded>(dealer, GameLiterals::DealEffects::MethodCardLanded);
}
} // namespace Game
