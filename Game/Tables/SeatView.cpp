/*
 * Keeps the visible parts of a seat in step with its state: texts, picture, chips, cards and a
 * countdown ring. StartTimer sets the length, Update drains the ring frame by frame, and
 * ResetTimer, also called by ResetSeat, stops it. The small helpers skip a label or object that is
 * gone, so a seat lacking one still updates the rest. The registration at the end gives the script
 * runtime Update and the two resets by name.
 */
#include "Game/Tables/SeatView.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Tables/RoomController5Literals.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Input/Time.h"

namespace Game
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace FR = GameLiterals::FifthRoom;

// Looks at the first child alone, not deeper. The result is empty for a dead or childless object,
// so callers have to check it.
ScriptRef<ui::Text> FirstChildText(api::GameObject* object)
{
    if (!IsAlive(object))
        return ScriptRef<ui::Text>();
    ScriptRef<api::Transform> transform = object->get_transform();
    if (transform->get_childCount() == 0)
        return ScriptRef<ui::Text>();
    return transform->GetChild(0)->get_gameObject()->GetComponent<ui::Text>();
}

namespace seatview
{
void SeatSetText(ui::Text* text, const std::string& value)
{
    if (IsAlive(text))
        text->set_text(ScriptStringNew(value.c_str()).Get());
}

void SeatShow(api::GameObject* object, bool shown)
{
    if (IsAlive(object))
        object->SetActive(shown);
}
} // namespace seatview
using namespace seatview;

void SeatView::ResetSeat()
{
    storedName.clear();
    SeatSetText(nameLabel.Get(), std::string());
    SeatSetText(amountLabel.Get(), std::string());
    if (IsAlive(avatar.Get()))
        avatar->set_texture(defaultAvatar.Get());
    SeatShow(sitButton.Get(), true);
    SeatShow(occupiedMarker.Get(), false);
    SeatShow(betLabel.Get(), false);
    if (IsAlive(chipStack.Get()))
    {
        GameKits::SpawnPool* pool = GameKits::PoolRegistry::TryGet(FR::kTablePool);
        ScriptRef<api::Transform> stack = chipStack->get_transform();
        for (int32_t i = 0; i < stack->get_childCount(); ++i)
        {
            ScriptRef<api::Transform> chip = stack->GetChild(i);
            // Chips that this pool handed out go back to it. Other children of the stack stay, and
            // so do all of them when there is no pool.
            if (pool != nullptr && pool->IsSpawned(chip.Get()))
                pool->Despawn(chip.Get());
        }
    }
    ResetTimer();
    for (ScriptRef<api::GameObject>& card : cards)
        SeatShow(card.Get(), false);
}

void SeatView::ResetTimer()
{
    // Zeros make Update return early, so the countdown stops even without a ring.
    timerSeconds = 0.0f;
    timerLeft = 0.0f;
    if (IsAlive(timerRing.Get()))
    {
        timerRing->set_fillAmount(0.0f);
        timerRing->set_color(timerColour);
    }
}

void SeatView::StartTimer(float seconds)
{
    // Zero, a negative length and NaN all fail the comparison and give 0, which leaves the ring
    // empty and Update idle.
    timerSeconds = seconds > 0.0f ? seconds : 0.0f;
    timerLeft = timerSeconds;
    if (IsAlive(timerRing.Get()))
        timerRing->set_fillAmount(timerSeconds > 0.0f ? 1.0f : 0.0f);
}

void SeatView::Update()
{
    // The first test also protects the division below from a zero divisor.
    if (timerSeconds <= 0.0f || timerLeft <= 0.0f)
        return;
    timerLeft -= api::Time::get_deltaTime();
    // A long frame can overshoot the end; clamping lets the ring finish at exactly 0.
    if (timerLeft < 0.0f)
        timerLeft = 0.0f;
    // With 10 seconds set and 4 left the ring is filled to 0.4.
    if (IsAlive(timerRing.Get()))
        timerRing->set_fillAmount(timerLeft / timerSeconds);
}

void TableViewB::SetSeatInfo(SeatInfoView* view, const std::string& name, const std::string& amount, api::Texture* texture)
{
    if (!IsAlive(view))
        return;
    SeatSetText(view->nameText.Get(), name);
    SeatSetText(view->amountText.Get(), amount);
    // Without a live texture the view falls back to its own default picture, so the previous
    // player's does not linger.
    if (IsAlive(view->picture.Get()))
        view->picture->set_texture(IsAlive(texture) ? texture : view->defaultPicture.Get());
}

void RegisterSeatViewClasses()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // SeatView stands for both classes here, as they are registered together.
    if (ScriptClassFromName(image, "", "SeatView") != nullptr)
        return;
    ScriptClass* behaviour = api::ScriptClassOf<api::MonoBehaviour>();
    api::RegisterScriptClassOf<SeatInfoView>(image, "", "SeatInfoView", behaviour);
    ScriptClass* seat = api::RegisterScriptClassOf<SeatView>(image, "", "SeatView", behaviour);
    ScriptAddVoidMethod<SeatView, &SeatView::Update>(seat, "Update");
    ScriptAddVoidMethod<SeatView, &SeatView::ResetSeat>(seat, "ResetSeat");
    ScriptAddVoidMethod<SeatView, &SeatView::ResetTimer>(seat, "ResetTimer");
}
} // namespace Game
