/*
 * Deals cards to the seats of the third room. For a card, LayAndFly puts one copy in the seat's
 * row and sends a second copy flying there from the dealer; the landing message then brings both
 * to OnCardLanded, which reveals the laid copy and destroys the flying one. DealCard does this
 * once, while DealOpeningCards clears the table and starts a coroutine that goes round the seats
 * with pauses. Seats and card faces are read from the RoomController3 instance at the time of use,
 * so the room must exist before a deal.
 */
#include "Game/Rooms/Room3/Room3CardDealer.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Literals/SharedLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Shared/ResourceUtil.h"
#include "Game/Rooms/Shared/RoomControllers.h"
#include "Game/Tables/OlderClient/TableControllerB.h"
#include "Game/Tables/Effects/DealSteps.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Core/Transform.h"

namespace Game
{
namespace room3carddealer
{
namespace api = OrvexEngine;
namespace DE = GameLiterals::DealEffects;
namespace TCL = GameLiterals::TableControllers;
using namespace dealsteps;

// The card code for a face-down card. In the opening deal it selects the hidden face when it falls
// to the dealer's seat.
constexpr int32_t kHiddenCard = 52;
constexpr float kOpeningStagger = 0.3f;
constexpr float kBustDelay = 0.4f;
constexpr float kTargetDrop = 30.0f;
constexpr float kOpeningX = -24.0f;
// The deal counts the index down, so with eight seats the cards go to seats 4, 5, 6, 7, 0, 2, 1
// and 3.
constexpr int32_t kOpeningOrder[8] = { 3, 1, 2, 0, 7, 6, 5, 4 };

// Returns the room's own list, not a copy, so changes to the seats between two steps of a running
// deal are seen.
std::vector<ScriptRef<SeatView>>& Seats()
{
    RoomController3* room = RoomController3::GetInstance();
    if (!IsAlive(room))
        RaiseNullReferenceError();
    return room->seats;
}

SeatView& SeatNumbered(int32_t index)
{
    SeatView* seat = SeatAt(Seats(), index);
    if (!IsAlive(seat))
        RaiseNullReferenceError();
    return *seat;
}

} // namespace room3carddealer

// An index outside the table of eight is returned unchanged, which keeps the array access within
// bounds.
int32_t Room3OpeningSeat(int32_t index)
{
    namespace D = room3carddealer;
    return index >= 0 && index < 8 ? D::kOpeningOrder[index] : index;
}

ScriptRef<OrvexEngine::Coroutine> Room3CardDealer::DealOpeningCards(std::vector<int32_t> cards)
{
    namespace D = room3carddealer;
    // Flying cards are children of this object, so this removes those still on their way; the loop
    // then empties the seats' rows and skips empty entries.
    ResourceUtil::DestroyChildren(get_gameObject().Get());
    for (const ScriptRef<SeatView>& entry : D::Seats())
        if (IsAlive(entry.Get()))
            ResourceUtil::DestroyChildren(D::Need(entry->cardRowA.Get()));
    // The list is moved into the coroutine, which needs its own copy because it runs on after this
    // call has returned.
    return StartCoroutine(OpeningDeal(std::move(cards)));
}

void Room3CardDealer::LayAndFly(SeatView& seat, int32_t seatIndex, OrvexEngine::GameObject* face, float perCard, float offset, const char* suffix,
                                int32_t handValue, bool useRowA)
{
    namespace D = room3carddealer;
    namespace api = OrvexEngine;
    api::GameObject* row = D::Need(seat.cardRowA.Get());
    ScriptRef<api::Transform> rowTransform = row->get_transform();
    ScriptRef<api::GameObject> laid = ResourceUtil::InstantiateUnder(rowTransform.Get(), cardPrefab.Get());
    D::Need(laid.Get());
    // The count includes the card just laid, so the first one has n = 1. With DealCard's 60 and
    // -80 the cards are shifted by -20, 40 and 100; the opening deal shifts by -24 whatever the
    // count.
    const int32_t n = rowTransform->get_childCount();
    D::Rename(laid.Get(), (std::string(D::DE::NamePlacedCardPrefix) + std::to_string(n)).c_str());
    ScriptRef<api::Transform> laidTransform = laid->get_transform();
    laidTransform->set_localPosition(laidTransform->get_localPosition() + api::Vector3(perCard * float(n) + offset, 0.0f, 0.0f));
    D::TakeFace(laid.Get(), face);

    ScriptRef<api::GameObject> card = ResourceUtil::InstantiateAtRoot(cardPrefab.Get());
    D::Need(card.Get());
    D::AppendToName(card.Get(), suffix != nullptr ? std::string(suffix) : std::string(D::DE::NameCountSeparator) + std::to_string(n));
    ScriptRef<api::Transform> flying = card->get_transform();
    flying->SetParent(get_transform().Get(), true);
    // SetParent kept the world placement, so position and scale are reset here to start the flight
    // at the dealer's origin in normal size.
    flying->set_localPosition(api::Vector3(0.0f, 0.0f, 0.0f));
    flying->set_localScale(api::Vector3(1.0f, 1.0f, 1.0f));
    flying->set_rotation(rowTransform->get_localRotation());
    api::Vector3 target = seat.get_transform()->get_localPosition() + rowTransform->get_localPosition();
    target.y -= D::kTargetDrop;
    D::TurnTowards(flying.Get(), target);
    card->SetActive(true);
    ScriptRef<CardDealLanding> landing = CardDealLanding::New(card.Get(), row, seatIndex, handValue, useRowA);
    // The flight is given relative to the dealer. With the seat at (200, 100), the row at (0, -40)
    // and the drop of 30, the target is (200, 30); a dealer at (0, 300) sends the card by (200,
    // -270).
    D::FlyWithLandingMessage(card.Get(), target - get_transform()->get_localPosition(), get_gameObject().Get(), landing.Get());
    D::FadeOut(card.Get());
}

void Room3CardDealer::DealCard(int32_t card, int32_t seatIndex, int32_t handValue, bool useRowA, bool busted)
{
    namespace D = room3carddealer;
    // The seat's entry is taken first (an index outside the list is its error), but an empty
    // entry is only an error once a card is laid for it: a card without a face deals nothing.
    SeatView* seat = SeatAt(D::Seats(), seatIndex);
    OrvexEngine::GameObject* face = D::FindFace(RoomController3::GetInstance()->cardFaces.Get(), D::DealtFaceName(card));
    if (face == nullptr)
        return;
    if (!IsAlive(seat))
        RaiseNullReferenceError();
    LayAndFly(*seat, seatIndex, face, 60.0f, -80.0f, nullptr, handValue, useRowA);
    // The delay runs from the laying of the card, not from its landing. A card without a face has
    // returned above, so it starts no bust either.
    if (busted)
        StartCoroutine(BustSequence(seatIndex, D::kBustDelay));
    D::PlayDealSound();
}

ScriptCoroutine Room3CardDealer::OpeningDeal(std::vector<int32_t> cards)
{
    namespace D = room3carddealer;
    // The reference is kept in the coroutine so that IsAlive can still be asked after a pause,
    // when the dealer may have been destroyed.
    ScriptRef<Room3CardDealer> self(this);
    for (int32_t i = int32_t(D::Seats().size()) - 1; i >= 0; --i)
    {
        const int32_t s = Room3OpeningSeat(i);
        if (!IsAlive(SeatAt(D::Seats(), i)))
            continue;
        const int32_t code = D::ValueAt(cards, s);
        const std::string name = s == RoomController3::DealerSeat && code == D::kHiddenCard ? std::string(D::DE::ChildHiddenCardFace) : D::DealtFaceName(code);
        OrvexEngine::GameObject* face = D::FindFace(RoomController3::GetInstance()->cardFaces.Get(), name);
        if (face == nullptr)
            continue;
        if (!IsAlive(self.Get()))
            co_return;
        self->LayAndFly(D::SeatNumbered(s), s, face, 0.0f, D::kOpeningX, D::TCL::NameSuffixFirstCard, 0, true);
        D::PlayDealSound();
        // The pause follows a laid card; skipped entries take no time. Eight laid cards take about
        // 2.4 s.
        co_yield NewWaitForSeconds(D::kOpeningStagger);
    }
    co_yield ScriptRef<ScriptObject>();
}

ScriptCoroutine Room3CardDealer::BustSequence(int32_t seatIndex, float delay)
{
    namespace D = room3carddealer;
    co_yield NewWaitForSeconds(delay);
    // The seat is looked up after the wait, so no reference to it is held while the room may
    // change.
    D::PlayAnimator(D::SeatNumbered(seatIndex).bustAnimator.Get());
}

void Room3CardDealer::OnCardLanded(ScriptObject* parameters)
{
    namespace D = room3carddealer;
    namespace api = OrvexEngine;
    CardDealLanding& landing = D::ReadLanding(parameters);
    api::GameObject* card = D::Need(landing.card.Get());
    api::GameObject* row = D::Need(landing.row.Get());
    // RevealSlot still needs the flying card, so that card is destroyed after it.
    D::RevealSlot(card, row);
    api::Object::Destroy(card);
}

void RegisterRoom3CardDealerClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "Room3CardDealer") != nullptr)
        return;
    // The landing class is registered before the dealer's message, whose parameter is a landing
    // object.
    dealsteps::RegisterLandingClass();
    ScriptClass* dealer = api::RegisterScriptClassOf<Room3CardDealer>(image, "", "Room3CardDealer", api::ScriptClassOf<api::MonoBehaviour>());
    dealsteps::AddLandingMessage<Room3CardDealer, &Room3CardDealer::OnCardLanded>(dealer, GameLiterals::DealEffects::MethodCardLanded);
}
} // namespace Game
