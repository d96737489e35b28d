/*
 * Deals by coroutine, with tween completions doing the reveal. Start clears the seats and launches
 * DealSequence, which calls SendCard for each occupied seat; SendCard places a pooled card and
 * hands it to FlyCardToSeat, whose completion calls OnCardLanded. Between sending and landing, the
 * round travels only in the card's name: the suffix SendCard appends is what OnCardLanded searches
 * for. Stop ends the coroutine alone, so launched flights still complete.
 */
#include "Game/Tables/OlderClient/TableBDealEffect.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SoundController.h"
#include "Game/Tables/OlderClient/TableControllerB.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Platform/GameKits/Tween/SequenceKit.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Core/Transform.h"

#include <algorithm>
#include <cmath>

namespace Game
{
namespace api = OrvexEngine;
namespace TCL = GameLiterals::TableControllers;

namespace tablebdeal
{
constexpr int32_t kDealSound = 11;
// Half the flight time, so the next card leaves while the previous one is still in the air.
constexpr float kStagger = 0.15f;
constexpr float kFlightSeconds = 0.3f;

std::vector<ScriptRef<SeatView>>& TableSeats()
{
    TableControllerB* table = TableControllerB::GetInstance();
    if (!IsAlive(table))
        RaiseNullReferenceError();
    return table->seats;
}

SeatView& NeedSeat(SeatView* seat)
{
    if (!IsAlive(seat))
        RaiseNullReferenceError();
    return *seat;
}

void Hide(api::GameObject* object)
{
    if (!IsAlive(object))
        RaiseNullReferenceError();
    object->SetActive(false);
}

api::GameObject* FirstChild(api::GameObject* object)
{
    if (!IsAlive(object))
        RaiseNullReferenceError();
    return object->get_transform()->GetChild(0)->get_gameObject().Get();
}

// One card of the round sent to the seat: spawned above the dealer, turned towards the seat.
void SendCard(TableBDealEffect& effect, int32_t seatIndex, SeatView& seat, const char* suffix)
{
    GameKits::SpawnPool* pool = GameKits::PoolRegistry::Get(TCL::PoolTableCards);
    if (!IsAlive(effect.cardPrefab.Get()))
        RaiseNullReferenceError();
    ScriptRef<api::Transform> card = pool->Spawn(effect.cardPrefab->get_transform().Get());
    ScriptRef<api::GameObject> object = card->get_gameObject();
    object->set_name(ScriptStringNew((ScriptStringToUtf8(object->get_name().Get()) + suffix).c_str()).Get());
    card->SetParent(effect.get_transform().Get(), true);
    // Set after the parenting, because local position and scale are measured against the new
    // parent.
    card->set_localPosition(api::Vector3(0.0f, 250.0f, 0.0f));
    card->set_localScale(api::Vector3(1.0f, 1.0f, 1.0f));
    if (!IsAlive(seat.cardBacks.Get()))
        RaiseNullReferenceError();
    // Two local positions added, then lowered: a seat at (200, 0) with backs at (0, 10) gives the
    // target (200, -15).
    api::Vector3 target = seat.get_transform()->get_localPosition() + seat.cardBacks->get_transform()->get_localPosition();
    target.y -= 25.0f;
    const api::Vector3 from = card->get_localPosition();
    // Either branch leaves x at zero or below, so the unsigned angle can serve as a
    // counter-clockwise turn. From (0, 250) to (200, 50) the direction is (-200, 200), which is 45
    // degrees.
    const api::Vector3 direction = from.x > target.x ? target - from : from - target;
    const float angle = api::Vector3::Angle(api::Vector3(0.0f, 1.0f, 0.0f), direction);
    card->set_rotation(api::Quaternion::Euler(api::Vector3(0.0f, 0.0f, angle)));
    object->SetActive(true);
    TableBDealEffect::FlyCardToSeat(seatIndex, object.Get(), target);
}
} // namespace tablebdeal
using namespace tablebdeal;

void TableBDealEffect::Start()
{
    for (ScriptRef<SeatView>& entry : TableSeats())
    {
        SeatView& seat = NeedSeat(entry.Get());
        Hide(seat.cards[0].Get());
        Hide(seat.cards[1].Get());
        Hide(seat.cardBacks.Get());
        // The second back is a child of the first, so it needs its own hiding: otherwise the first
        // landing, which activates the parent, would show both.
        Hide(FirstChild(seat.cardBacks.Get()));
    }
    m_Deal = StartCoroutine(DealSequence());
}

void TableBDealEffect::Stop()
{
    if (m_Deal)
        StopCoroutine(m_Deal.Get());
    m_Deal = nullptr;
}

ScriptCoroutine TableBDealEffect::DealSequence()
{
    // Holds the object across the waits; it can still be destroyed meanwhile, hence the IsAlive
    // check before each card.
    ScriptRef<TableBDealEffect> self(this);
    if (SoundController::HasInstance())
        SoundController::GetInstance()->PlaySound(kDealSound, false, 0.0f);
    const int32_t count = int32_t(TableSeats().size());
    // With 9 seats the steps run 3 to 11 and wrap to seats 3..8, 0, 1, 2; with 2 seats they run 0,
    // 1.
    const int32_t startSeat = count < 3 ? 0 : 3;
    for (const char* suffix : { TCL::NameSuffixFirstCard, TCL::NameSuffixSecondCard })
        for (int32_t step = startSeat; step < int32_t(TableSeats().size()) + startSeat; ++step)
        {
            std::vector<ScriptRef<SeatView>>& seats = TableSeats();
            const int32_t total = int32_t(seats.size());
            const int32_t seatIndex = step > total - 1 ? step - total : step;
            SeatView& seat = NeedSeat(SeatAt(seats, seatIndex));
            // Skipped before the wait, so an empty seat adds no pause to the deal.
            if (seat.storedName.empty())
                continue;
            if (!IsAlive(self.Get()))
                co_return;
            SendCard(*self, seatIndex, seat, suffix);
            co_yield NewWaitForSeconds(kStagger);
        }
    co_yield ScriptRef<ScriptObject>();
}

void TableBDealEffect::FlyCardToSeat(int32_t seatIndex, api::GameObject* card, api::Vector3 target)
{
    ScriptRef<api::GameObject> flying(card);
    GameKits::TweenHandle tween = GameKits::TweenLocalMove(card->get_transform().Get(), target, kFlightSeconds, false);
    // The callback captures the seat index and the card, not the effect, so a landing does not
    // depend on the coroutine.
    if (tween)
        tween->OnComplete([seatIndex, flying] { OnCardLanded(seatIndex, flying.Get()); });
}

void TableBDealEffect::OnCardLanded(int32_t seatIndex, api::GameObject* card)
{
    const bool first = ScriptStringToUtf8(card->get_name().Get()).find(TCL::NameSuffixFirstCard) != std::string::npos;
    LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
    const bool own = seatIndex == local->GetNumber() && local->seated;
    SeatView& seat = NeedSeat(SeatAt(TableSeats(), seatIndex));
    api::GameObject* shown = nullptr;
    if (first)
        shown = own ? seat.cards[0].Get() : seat.cardBacks.Get();
    else
        shown = own ? seat.cards[1].Get() : FirstChild(seat.cardBacks.Get());
    if (!IsAlive(shown))
        RaiseNullReferenceError();
    shown->SetActive(true);
    GameKits::SpawnPool* pool = GameKits::PoolRegistry::Get(TCL::PoolTableCards);
    card->get_transform()->SetParent(pool->get_transform().Get(), true);
    // Drops the round suffix. A reused card that kept the first-card suffix would be taken for a
    // first card again in the second round.
    card->set_name(ScriptStringNew(TCL::NameIdleCardB).Get());
    pool->Despawn(card->get_transform().Get());
}

void RegisterTableBDealEffectClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "TableBDealEffect") != nullptr)
        return;
    ScriptClass* effect = api::RegisterScriptClassOf<TableBDealEffect>(image, "", "TableBDealEffect", api::ScriptClassOf<api::MonoBehaviour>());
    // The scene uses these registered names, which differ from the C++ method names.
    ScriptAddVoidMethod<TableBDealEffect, &TableBDealEffect::Start>(effect, "StartDeal");
    ScriptAddVoidMethod<TableBDealEffect, &TableBDealEffect::Stop>(effect, "StopDeal");
}
} // namespace Game
