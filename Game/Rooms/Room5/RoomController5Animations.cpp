// The fifth room's pooled animations: the seats' bets sliding into a pot, a seat's cards flying
// to the dealer, and the result banner's fade. Chips and cards come from the table pool and go
// back to it; nothing is made or destroyed per animation.
#include "Game/Rooms/Room5/RoomController5.h"
#include "Game/Tables/Shared/SeatOffsetTables.h"

#include "Game/Helpers/TextHelpers.h"
#include "Game/Helpers/GameUtility.h"
#include "Game/Rooms/Room5/RoomController5Literals.h"
#include "Game/Rooms/Shared/RoomSteps.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Platform/GameKits/Tween/SequenceKit.h"
#include "Platform/GameKits/Tween/TableTween.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Transform.h"

#include <cmath>

namespace Game
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace FR = GameLiterals::FifthRoom;

namespace rc5anim
{
GameKits::SpawnPool* TablePool() { return GameKits::PoolRegistry::Get(FR::kTablePool); }

double ShownAmount(ui::Text* text)
{
    if (!IsAlive(text))
        return 0.0;
    const std::string shown = ScriptStringToUtf8(text->get_text().Get());
    // A label that shows no number yet counts from 0 rather than failing the collection.
    try
    {
        return GameUtility::ParseNumber(shown);
    }
    catch (...)
    {
        return 0.0;
    }
}
} // namespace rc5anim
using namespace rc5anim;

void RoomController5::ReturnSpawnedChips(api::GameObject* object)
{
    if (!IsAlive(object))
        return;
    ScriptRef<api::Transform> stack = object->get_transform();
    GameKits::SpawnPool* pool = nullptr;
    for (int32_t i = 0; i < stack->get_childCount(); ++i)
    {
        ScriptRef<api::Transform> chip = stack->GetChild(i);
        if (pool == nullptr)
            pool = TablePool();
        if (pool->IsSpawned(chip.Get()))
            pool->Despawn(chip.Get());
    }
}

void RoomController5::ClearStack(api::GameObject* object)
{
    if (!IsAlive(object))
        return;
    ScriptRef<api::Transform> stack = object->get_transform();
    // The pool is looked up for the first chip: an empty stack needs none.
    GameKits::SpawnPool* pool = nullptr;
    // Despawning deactivates a chip in place, so the children stay where they are while counted.
    for (int32_t i = 0; i < stack->get_childCount(); ++i)
    {
        ScriptRef<api::Transform> chip = stack->GetChild(i);
        if (pool == nullptr)
            pool = TablePool();
        if (pool->IsDespawned(chip.Get()))
            continue;
        pool->Despawn(chip.Get());
    }
}

GameKits::TweenHandle RoomController5::SlideStack(api::GameObject* object, api::Vector3 target)
{
    if (!IsAlive(object))
        return nullptr;
    ScriptRef<api::GameObject> held(object);
    GameKits::TweenHandle tween = GameKits::TweenLocalMove(object->get_transform().Get(), target, 0.5f, false);
    // ClearStackOnArrival: the stack's chips go back once it reached the pot.
    tween->OnComplete([held] { ClearStack(held.Get()); });
    return tween;
}

GameKits::TweenHandle RoomController5::MoveAndReturn(api::GameObject* object, api::Vector3 target)
{
    if (!IsAlive(object))
        return nullptr;
    ScriptRef<api::GameObject> held(object);
    GameKits::TweenHandle tween = GameKits::TweenMove(object->get_transform().Get(), target, 0.4f, false);
    // ReturnToPool: back under the pool's own transform, where it is, then despawned.
    tween->OnComplete([held] {
        if (!IsAlive(held.Get()))
            return;
        GameKits::SpawnPool* pool = TablePool();
        ScriptRef<api::Transform> transform = held->get_transform();
        transform->SetParent(pool->get_transform().Get(), true);
        pool->Despawn(transform.Get());
    });
    return tween;
}

ScriptCoroutine RoomController5::CollectBets(float delay, ScriptRef<PotView> pot, double amount)
{
    ScriptRef<RoomController5> self(this);
    const uint32_t hand = handsEnded;
    co_yield NewWaitForSeconds(delay);
    if (!IsAlive(self.Get()) || !IsAlive(pot.Get()) || self->handsEnded != hand)
        co_return;
    const api::Vector3 w = pot->get_transform()->get_localPosition();
    for (size_t i = 0; i < self->seats.size(); ++i)
    {
        SeatView* seat = self->seats[i].Get();
        if (!IsAlive(seat))
            continue;
        if (IsAlive(seat->betLabel.Get()))
            seat->betLabel->SetActive(false);
        if (!IsAlive(seat->chipStack.Get()))
            continue;
        ScriptRef<api::Transform> stack = seat->chipStack->get_transform();
        if (stack->get_childCount() < 1)
            continue;
        stack->set_localPosition(api::Vector3(0.0f, 0.0f, 0.0f));
        ScriptRef<api::Transform> anchor = stack->get_parent();
        const api::Vector3 o = ChipRestForSeat(int32_t(i));
        // The pot's place in the stack's own parent (the seat's bet spot under the seat): the pot's
        // local place taken as the stack's, as the seats' and pots' parents differ, sent the chips
        // the seat's own offset past the pot, off the screen from the side seats.
        const api::Vector3 at = anchor ? anchor->InverseTransformPoint(pot->get_transform()->get_position()) : w;
        SlideStack(seat->chipStack.Get(), api::Vector3(at.x - o.x, at.y - o.y, w.z));
    }
    co_yield NewWaitForSeconds(0.5f);
    if (!IsAlive(self.Get()) || !IsAlive(pot.Get()) || self->handsEnded != hand)
        co_return;
    if (IsAlive(pot->amountText.Get()))
        GameUtility::TweenNumber(pot->amountText.Get(), ShownAmount(pot->amountText.Get()), amount);
    pot->get_gameObject()->SetActive(true);
}

api::Vector3 RoomController5::ChipTargetForSeat(int32_t seatIndex)
{
    return seatIndex < 0 ? api::Vector3(0.0f, 0.0f, 0.0f) : SeatOffsetTableH::GetOffset(uint32_t(seatIndex));
}

api::Vector3 RoomController5::ChipRestForSeat(int32_t)
{
    // The seat's chip stack stands at its bet spot beside the bet's figure: the chips land on it.
    // The seat offsets' points (ChipTargetForSeat) lay them past the screen's edges from four of
    // the six seats in this room's layout (docs/game-fifth-room.md).
    return api::Vector3(0.0f, 0.0f, 0.0f);
}

ScriptCoroutine RoomController5::MuckCards(int32_t seatIndex)
{
    ScriptRef<RoomController5> self(this);
    if (seatIndex < 0 || size_t(seatIndex) >= seats.size() || !IsAlive(seats[size_t(seatIndex)].Get()) || !IsAlive(cardPrefab.Get()) ||
        !IsAlive(dealerPoint.Get()))
        co_return;
    const api::Vector3 start = dealerPoint->get_transform()->get_position();
    for (int32_t step = 0; step < 4; ++step)
    {
        if (!IsAlive(self.Get()))
            co_return;
        SeatView* seat = self->seats[size_t(seatIndex)].Get();
        if (!IsAlive(seat))
            co_return;
        if (step == 3 && !(IsAlive(seat->cards[3].Get()) && seat->cards[3]->get_activeSelf()))
            break;
        ScriptRef<api::Transform> card = TablePool()->Spawn(self->cardPrefab.Get(), nullptr);
        if (!card)
            co_return;
        if (IsAlive(seat->occupiedMarker.Get()))
            card->SetParent(seat->occupiedMarker->get_transform().Get(), true);
        card->set_localScale(api::Vector3(1.0f, 1.0f, 1.0f));
        const api::Vector3 from = IsAlive(seat->markers[2].Get()) ? seat->markers[2]->get_transform()->get_localPosition() : api::Vector3(0, 0, 0);
        card->set_localPosition(from);
        const api::Vector3 local = card->get_localPosition();
        const api::Vector3 diff = local.x > start.x ? api::Vector3(start.x - local.x, start.y - local.y, start.z - local.z)
                                                    : api::Vector3(local.x - start.x, local.y - start.y, local.z - start.z);
        const float length = std::sqrt(diff.x * diff.x + diff.y * diff.y + diff.z * diff.z);
        float angle = 0.0f;
        if (length > 1e-15f)
            angle = std::acos(std::fmax(-1.0f, std::fmin(1.0f, diff.y / length))) * 57.29578f;
        card->set_rotation(api::Quaternion::Euler(api::Vector3(0.0f, 0.0f, angle)));
        MoveAndReturn(card->get_gameObject().Get(), start);
        co_yield NewWaitForSeconds(0.1f);
    }
    co_yield ScriptRef<ScriptObject>();
}

void RoomController5::ShowBanner(const std::string& text)
{
    if (!IsAlive(resultBanner.Get()))
        return;
    roomsteps::SetBannerLine(resultText.Get(), text);
    ScriptRef<RoomController5> self(this);
    // Readable for four seconds, then gone within one.
    GameUtility::TweenPanel(resultBanner->get_gameObject().Get(), [self](float alpha) {
        if (IsAlive(self.Get()))
            self->FadeBannerStep(alpha);
    }, 4.0f, 1.0f);
}

void RoomController5::FadeBannerStep(float alpha)
{
    if (!IsAlive(resultBanner.Get()))
        return;
    api::Color colour = resultBanner->get_color();
    colour.a = alpha;
    resultBanner->set_color(colour);
    if (IsAlive(resultText.Get()))
    {
        api::Color textColour = resultText->get_color();
        textColour.a = alpha;
        resultText->set_color(textColour);
    }
    if (alpha <= 0.05f)
    {
        ScriptRef<api::GameObject> banner = resultBanner->get_gameObject();
        GameKits::TableTweenStop(banner.Get());
        banner->SetActive(false);
    }
}
} // namespace Game
