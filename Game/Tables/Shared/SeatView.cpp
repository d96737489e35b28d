/*
 * Drives what a card-table seat shows: its empty and folded looks, the countdown ring, the chat
 * bubble and the player-info popup. Animated parts work by name: a tween is given a method name
 * and calls that method with the current value, so each such name must also be registered in
 * RegisterSeatViewClasses. Two countdowns share the ring, a plain one stepped by Update and a
 * tweened one stepped by callbacks, and ResetTimer ends both. The popup keeps no reference to its
 * player; it finds the player again through the name in its text.
 */
#include "Game/Tables/Shared/SeatView.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Helpers/GameUtility.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Services/Localization.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/SoundController.h"
#include "Game/Tables/OlderClient/TableBSteps.h"
#include "Game/Tables/OlderClient/TableControllerB.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Game/Tables/Effects/TableEases.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Platform/GameKits/Tween/TableTween.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Input/Time.h"
#include "UI/Controls/Selectable.h"

namespace Game
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace TCL = GameLiterals::TableControllers;
namespace Args = GameKits::TableTweenArgs;

ScriptRef<ui::Text> FirstChildText(api::GameObject* object)
{
    if (!IsAlive(object))
        return ScriptRef<ui::Text>();
    ScriptRef<api::Transform> transform = object->get_transform();
    // Index 0 exists only when there is at least one child. Callers get an empty reference for a
    // dead object, a childless one, or a first child without a text.
    if (transform->get_childCount() == 0)
        return ScriptRef<ui::Text>();
    return transform->GetChild(0)->get_gameObject()->GetComponent<ui::Text>();
}

namespace seatview
{
constexpr api::Color kRingGreen{ 0.0f, 1.0f, 0.0f, 1.0f };
constexpr int32_t kSmallFontLanguage = 5;
constexpr int32_t kSmallFontSize = 24;
constexpr int32_t kWarningSound = 0;

// The optional parts' forms: a missing one is passed over.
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

// A value tween on the object whose every step calls the seat's method with the value.
void ValueTween(api::GameObject* object, api::GameObject* seat, float from, float to, float delay, float seconds, const char* method)
{
    GameKits::TweenArgs args;
    args.Set(Args::kFrom, GameKits::BoxFloat(from).Get());
    args.Set(Args::kTo, GameKits::BoxFloat(to).Get());
    args.Set(Args::kDuration, GameKits::BoxFloat(seconds).Get());
    args.Set(Args::kDelay, GameKits::BoxFloat(delay).Get());
    args.Set(Args::kEase, GameKits::BoxEase(TableEase(21)).Get());
    args.Set(Args::kOnUpdate, GameKits::BoxText(method).Get());
    // The tween can run on one object, such as the ring, while the method belongs to the seat, so
    // the receiver is named under its own key.
    args.Set(std::string(Args::kOnUpdate) + Args::kTargetSuffix, seat);
    GameKits::TableTweenValueTo(object, args);
}
} // namespace seatview
using namespace seatview;

void SeatView::Start()
{
    // The home is a local position, so it stays right when the seat itself is moved.
    chipStackHome = tablebsteps::Need(chipStack)->get_transform()->get_localPosition();
}

void SeatView::ResetSeat()
{
    namespace Steps = tablebsteps;
    // The seat's own parts must be there (a missing one is the null-reference error); only the
    // marks and badges a table may lack are passed over.
    Steps::SetText(nameLabel.Get(), std::string());
    Steps::SetText(amountLabel.Get(), std::string());
    storedName.clear();
    // The smaller label size applies to this one language; in the others the button keeps the size
    // it has.
    if (Localization::GetLanguage() == kSmallFontLanguage)
        Steps::Need(FirstChildText(Steps::Need(sitButton)).Get())->set_fontSize(kSmallFontSize);
    hasFolded = false;
    if (IsAlive(avatar.Get()))
        avatar->set_texture(defaultAvatar.Get());
    Steps::Show(sitButton.Get(), true);
    // The active state of this marker is also what TableViewB::Close reads to decide whether the
    // seat is taken.
    Steps::Show(occupiedMarker.Get(), false);
    Steps::Show(betLabel.Get(), false);
    for (api::GameObject* hidden : { extraNode.Get(), winnerNode.Get(), winnerBadge.Get(), cardBacks.Get() })
        SeatShow(hidden, false);
    // Only a missing badge is passed over: one that is there must carry its text.
    for (ScriptRef<api::GameObject>& badge : labelledMarkers)
        if (IsAlive(badge.Get()))
        {
            Steps::SetText(FirstChildText(badge.Get()).Get(), std::string());
            badge->SetActive(false);
        }
    SeatShow(extraBadge.Get(), false);
    SeatShow(extraNode2.Get(), false);
    const std::string scene = ActiveSceneText();
    const std::string poolName = ChipPoolName();
    // An empty pool name means the scene does not pool chips. SceneTableF is left out by name, so
    // a reset there leaves the stack's chips where they are.
    if (!poolName.empty() && scene != TCL::SceneTableF)
    {
        GameKits::SpawnPool* pool = GameKits::PoolRegistry::Get(poolName);
        ScriptRef<api::Transform> stack = Steps::Need(chipStack)->get_transform();
        // Only the pool's own chips go back: a chip the seat threw itself (a clone) lands and is
        // released on its own.
        for (int32_t i = 0; i < stack->get_childCount(); ++i)
        {
            ScriptRef<api::Transform> chip = stack->GetChild(i);
            if (pool->IsSpawned(chip.Get()))
                pool->Despawn(chip.Get());
        }
    }
    // The emptying's own stop of the ring: a seat drawn without one is emptied all the same.
    if (IsAlive(timerRing.Get()))
        ResetTimer();
    for (ScriptRef<api::GameObject>& card : cards)
        SeatShow(card.Get(), false);
}

// This form without arguments is the one the runtime can call by name; tables with their own
// wording use the other.
void SeatView::ShowFolded() { ShowFolded(TCL::LocFold); }

void SeatView::ShowFolded(const char* labelKey)
{
    // The label covers the player's name on screen, but storedName is not touched and still holds
    // it.
    tablebsteps::SetText(nameLabel.Get(), std::string(TCL::LabelStyleFold) + Localization::Get(labelKey) + TCL::LabelStyleEnd);
    SeatShow(winnerNode.Get(), false);
    SeatShow(winnerBadge.Get(), false);
    SeatShow(cardBacks.Get(), false);
    // The ring is required here, whereas ResetSeat checks for it first: without one this raises
    // the null-reference error before hasFolded is set.
    ResetTimer();
    hasFolded = true;
}

void SeatView::ResetTimer()
{
    // Zeroing these ends the plain countdown, since Update returns at once on a length of 0. It
    // comes before the ring is needed, so it takes effect even when the ring is missing.
    timerSeconds = 0.0f;
    timerLeft = 0.0f;
    ui::Image* ring = tablebsteps::Need(timerRing);
    // The tweened countdown's three tweens all run on the ring's object, so this one call ends
    // them. It precedes the fill and colour below so that no later step overwrites them.
    GameKits::TableTweenStop(ring->get_gameObject().Get());
    ring->set_fillAmount(0.0f);
    ring->set_color(timerColour);
}

void SeatView::StartTimer(float seconds)
{
    // Zero or negative seconds give a stopped timer and an empty ring.
    timerSeconds = seconds > 0.0f ? seconds : 0.0f;
    timerLeft = timerSeconds;
    if (IsAlive(timerRing.Get()))
        timerRing->set_fillAmount(timerSeconds > 0.0f ? 1.0f : 0.0f);
}

void SeatView::Update()
{
    // The length stays set after the time has run out, so the time left must be tested as well.
    if (timerSeconds <= 0.0f || timerLeft <= 0.0f)
        return;
    timerLeft -= api::Time::get_deltaTime();
    // Clamping makes the last fill exactly 0, and the next frame then returns early.
    if (timerLeft < 0.0f)
        timerLeft = 0.0f;
    // The guard above keeps the divisor positive. With 5 s left of 20 the fill is 0.25.
    if (IsAlive(timerRing.Get()))
        timerRing->set_fillAmount(timerLeft / timerSeconds);
}

void SeatView::StartCountdown(float seconds)
{
    countdownWarned = false;
    // The threshold is a share of the ring, not seconds. A 30 s turn warns once the fill is down
    // to 0.3888, while a turn of 10 s or less warns at 0.5714, with more of the ring left.
    countdownThreshold = seconds > 10.0f ? 0.3888f : 0.5714f;
    timerSeconds = 0.0f; // the tweens drive the ring, not Update
    // The colour steps replace one channel at a time and keep the rest, so the ring must start
    // from pure, opaque green.
    timerRing->set_color(kRingGreen);
    ScriptRef<api::GameObject> ring = timerRing->get_gameObject();
    ring->SetActive(true);
    timerRing->set_fillAmount(1.0f);
    // An earlier countdown may have left the animation running, as its green steps turn it on.
    SetRingSpinner(false);
    api::GameObject* self = get_gameObject().Get();
    ValueTween(ring.Get(), self, 1.0f, 0.0f, 0.0f, seconds, TCL::MethodCountdownFill);
    // Green falls while red rises over the same stretch. For 30 s both start at 10 s and last 12
    // s, so the ring is fully red from 22 s until the fill ends at 30 s.
    ValueTween(ring.Get(), self, 1.0f, 0.0f, seconds / 3.0f, seconds / 2.5f, TCL::MethodCountdownGreen);
    ValueTween(ring.Get(), self, 0.0f, 1.0f, seconds / 3.0f, seconds / 2.5f, TCL::MethodCountdownRed);
}

void SeatView::OnCountdownFill(float value)
{
    timerRing->set_fillAmount(value);
    // Every later step also lies below the threshold, so the flag is what keeps the sound to one
    // play. It is set even when there is no sound controller.
    if (!countdownWarned && value <= countdownThreshold && seatIndex == PlayerRegistry::GetInstance()->GetLocalPlayer()->GetNumber())
    {
        if (SoundController::HasInstance())
            SoundController::GetInstance()->PlaySound(kWarningSound, false, 0.0f);
        countdownWarned = true;
    }
    // The comparison is exact: the winner marks go only on a step that carries 0, the tween's end
    // value.
    if (value == 0.0f)
    {
        SeatShow(winnerNode.Get(), false);
        SeatShow(winnerBadge.Get(), false);
    }
}

void SeatView::OnCountdownGreen(float value)
{
    // Red is read back from the ring because OnCountdownRed writes it during the same stretch; the
    // two can run in either order. Halfway, with both values at 0.5, the ring is (0.5, 0.5, 0).
    const api::Color colour = timerRing->get_color();
    timerRing->set_color(api::Color{ colour.r, value, 0.0f, colour.a });
    // The last stretch of the turn: the ring pulses.
    if (value < 0.3f)
        SetRingSpinner(true);
}

void SeatView::SetRingSpinner(bool on)
{
    // The waiting animation is the image's animator, as on a loading avatar.
    ScriptRef<api::Animator> spinner = timerRing->GetComponent<api::Animator>();
    // Only the animator component is switched, so the ring image stays visible when the animation
    // is off.
    if (IsAlive(spinner.Get()))
        spinner->set_enabled(on);
}

void SeatView::OnCountdownRed(float value)
{
    const api::Color colour = timerRing->get_color();
    timerRing->set_color(api::Color{ value, colour.g, 0.0f, colour.a });
}

void SeatView::ShowPlayerInfo()
{
    if (ActiveSceneText() == TCL::SceneTableC)
        return;
    // A seat number with no registered player opens nothing.
    PlayerInfo* player = PlayerRegistry::GetInstance()->FindPlayerByNumber(seatIndex);
    if (player == nullptr)
        return;
    // The picture comes from the seat's own avatar image, since the registry has none to give;
    // SetSeatInfo puts the default in place of a dead texture.
    infoView->SetSeatInfo(player->GetName(), GameUtility::FormatNumber(player->GetAmount()), tablebsteps::Need(avatar)->get_texture().Get());
    infoView->get_gameObject()->SetActive(true);
    // Setting the world position puts the popup 30 units above this seat wherever the popup sits
    // in the hierarchy.
    infoView->get_transform()->set_position(get_transform()->get_position() + api::Vector3(0.0f, 30.0f, 0.0f));
}

void SeatView::ShowAndTweenNode(const std::string& text)
{
    api::GameObject* self = get_gameObject().Get();
    // A bubble shown earlier may still have its fade and hide pending. Without this stop, a text
    // shown at 4 s would be hidden at 7 s by the one shown at 0 s.
    GameKits::TableTweenStop(self);
    tablebsteps::SetText(chatText.Get(), text);
    // The bubble is made transparent before it is activated, so it doesn't flash at full strength
    // before the fade-in starts.
    chatBubble->set_color(api::Color{ 1.0f, 1.0f, 1.0f, 0.0f });
    ScriptRef<api::GameObject> bubble = chatBubble->get_gameObject();
    bubble->SetActive(true);
    GameKits::TweenArgs settle;
    settle.Set(Args::kPosition, GameKits::BoxVector3(bubble->get_transform()->get_localPosition()).Get());
    settle.Set(Args::kLocal, GameKits::BoxBool(true).Get());
    settle.Set(Args::kDuration, GameKits::BoxFloat(0.1f).Get());
    settle.Set(Args::kEase, GameKits::BoxEase(TableEase(13)).Get());
    GameKits::TableTweenMoveTo(bubble.Get(), settle);
    // The fades run on the seat itself, so stopping the seat's tweens ends a bubble shown before.
    ValueTween(self, self, 0.0f, 1.0f, 0.0f, 0.15f, TCL::MethodBubbleAlpha);
    // Built by hand because ValueTween has no completion callback. No receiver is named, as this
    // tween runs on the seat, which owns both methods.
    GameKits::TweenArgs fadeOut;
    fadeOut.Set(Args::kFrom, GameKits::BoxFloat(1.0f).Get());
    fadeOut.Set(Args::kTo, GameKits::BoxFloat(0.0f).Get());
    // The delay counts from now, not from the end of the fade-in: the text is fully visible from
    // 0.15 s to 5 s and gone at 7 s.
    fadeOut.Set(Args::kDelay, GameKits::BoxFloat(5.0f).Get());
    fadeOut.Set(Args::kDuration, GameKits::BoxFloat(2.0f).Get());
    fadeOut.Set(Args::kEase, GameKits::BoxEase(TableEase(21)).Get());
    fadeOut.Set(Args::kOnUpdate, GameKits::BoxText(TCL::MethodBubbleAlpha).Get());
    fadeOut.Set(Args::kOnComplete, GameKits::BoxText(TCL::MethodHideBubble).Get());
    GameKits::TableTweenValueTo(self, fadeOut);
}

void SeatView::SetBubbleColour(api::Color colour)
{
    chatBubble->set_color(colour);
}

void SeatView::SetBubbleAlpha(float alpha)
{
    // Each fade step writes white again, so a colour given through SetBubbleColour lasts only
    // until the next step.
    SetBubbleColour(api::Color{ 1.0f, 1.0f, 1.0f, alpha });
}

void SeatView::HideBubble()
{
    tablebsteps::SetText(chatText.Get(), std::string());
    chatBubble->get_gameObject()->SetActive(false);
}

void SeatView::HideBubbleAndStop()
{
    // HideBubble alone would leave the pending fade running, and its completion would call
    // HideBubble a second time.
    GameKits::TableTweenStop(get_gameObject().Get());
    HideBubble();
}

void TableViewB::SetSeatInfo(const std::string& name, const std::string& balance, api::Texture* texture)
{
    SeatSetText(infoNameText.Get(), name);
    SeatSetText(infoBalanceText.Get(), balance);
    // The choice goes from the given texture to the default image's texture, and to null when that
    // image is missing too.
    api::Texture* shown = IsAlive(texture) ? texture : (IsAlive(defaultAvatarImage.Get()) ? defaultAvatarImage->get_texture().Get() : nullptr);
    if (IsAlive(infoAvatarImage.Get()))
        infoAvatarImage->set_texture(shown);
}

void TableViewB::ShowPlayerAvatar()
{
    const std::string name = IsAlive(infoNameText.Get()) ? ScriptStringToUtf8(infoNameText->get_text().Get()) : std::string();
    PlayerInfo* player = name.empty() ? nullptr : PlayerRegistry::GetInstance()->GetPlayer(name);
    // The balance is read back from the popup and written unchanged; the null texture is what
    // selects the default avatar.
    SetSeatInfo(player != nullptr ? player->GetName() : name, IsAlive(infoBalanceText.Get()) ? ScriptStringToUtf8(infoBalanceText->get_text().Get()) : std::string(),
                nullptr);
}

void TableViewB::Close()
{
    if (GlobalSettings::inputFlag)
    {
        // The name must be read before the texts are cleared below, as it is the only link to the
        // player.
        const std::string name = IsAlive(infoNameText.Get()) ? ScriptStringToUtf8(infoNameText->get_text().Get()) : std::string();
        PlayerInfo* player = name.empty() ? nullptr : PlayerRegistry::GetInstance()->GetPlayer(name);
        // An unknown player, or one numbered -1, moves the focus nowhere, not even to the fallback
        // target.
        if (player != nullptr && player->GetNumber() != -1)
        {
            // Only a table B in the scene takes the focus back; the popup never makes one.
            ScriptTypeObject* type = ScriptClassGetTypeObject(api::ScriptClassOf<TableControllerB>());
            // The scene search covers a table that is present but not yet registered as the
            // instance. Calling GetInstance without this test could create a table.
            const bool tableShown = TableControllerB::HasInstance() || IsAlive(api::Object::FindObjectOfType(type).Get());
            SeatView* seat = tableShown ? SeatAt(TableControllerB::GetInstance()->seats, player->GetNumber()) : nullptr;
            if (seat != nullptr && IsAlive(seat->occupiedMarker.Get()) && seat->occupiedMarker->get_activeSelf())
            {
                // A taken seat without a selectable control leaves the focus alone, because the
                // fallback below depends on the seat test and not on this one.
                if (ScriptRef<ui::Selectable> control = seat->get_gameObject()->GetComponent<ui::Selectable>())
                    control->Select();
            }
            else if (ScriptRef<api::GameObject> target = api::GameObject::Find(ScriptStringNew(TCL::ChildFocusTargetB).Get()))
            {
                if (ScriptRef<ui::Selectable> control = target->GetComponent<ui::Selectable>())
                    control->Select();
            }
        }
    }
    SeatSetText(infoNameText.Get(), std::string());
    SeatSetText(infoBalanceText.Get(), std::string());
    // Restoring the default picture keeps the last player's avatar from showing at the next
    // opening.
    if (IsAlive(infoAvatarImage.Get()))
        infoAvatarImage->set_texture(IsAlive(defaultAvatarImage.Get()) ? defaultAvatarImage->get_texture().Get() : nullptr);
    get_gameObject()->SetActive(false);
}

namespace seatview
{
// A float step of a value tween (boxed) to a seat method; other kinds are ignored.
template<void (SeatView::*Method)(float)>
void AddFloatMessage(ScriptClass* klass, const char* name)
{
    // The runtime method takes a plain object because the tween passes its value boxed. The seat
    // method is a template argument, so the lambda needs no capture.
    ScriptAddMethod(klass, name, { ScriptTypeOf(ScriptGetCorlibClasses().object) }, ScriptTypeOf(ScriptGetCorlibClasses().voidClass), 0,
                    [](void* target, void** args) {
                        if (const float* value = api::UnboxedExactly<float>(static_cast<ScriptObject*>(args[0])))
                            (static_cast<SeatView*>(target)->*Method)(*value);
                        return ScriptRef<ScriptObject>();
                    });
}

template<void (*Function)(ScriptObject*)>
void AddDataMessage(ScriptClass* klass, const char* name)
{
    ScriptAddMethod(klass, name, { ScriptTypeOf(ScriptGetCorlibClasses().object) }, ScriptTypeOf(ScriptGetCorlibClasses().voidClass), 0,
                    [](void*, void** args) {
                        // The callback is static, so the target is ignored, and the data goes
                        // through unchecked: the callback itself must verify its kind.
                        Function(static_cast<ScriptObject*>(args[0]));
                        return ScriptRef<ScriptObject>();
                    });
}
} // namespace seatview

void RegisterSeatViewClasses()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // SeatView stands for the whole group: the classes are registered together, so finding it
    // means a repeated call has nothing to do.
    if (ScriptClassFromName(image, "", "SeatView") != nullptr)
        return;
    ScriptClass* behaviour = api::ScriptClassOf<api::MonoBehaviour>();
    ScriptClass* popup = api::RegisterScriptClassOf<TableViewB>(image, "", "TableViewB", behaviour);
    ScriptAddVoidMethod<TableViewB, &TableViewB::Close>(popup, "Close");
    // This one has no behaviour base: it is a plain data object handed to the landing callbacks,
    // not a component.
    api::RegisterScriptClassOf<SeatChipLanding>(image, "", "SeatChipLanding", nullptr);
    ScriptClass* seat = api::RegisterScriptClassOf<SeatView>(image, "", "SeatView", behaviour);
    ScriptAddVoidMethod<SeatView, &SeatView::Start>(seat, "Start");
    ScriptAddVoidMethod<SeatView, &SeatView::Update>(seat, "Update");
    ScriptAddVoidMethod<SeatView, &SeatView::ResetSeat>(seat, "ResetSeat");
    ScriptAddVoidMethod<SeatView, &SeatView::ResetTimer>(seat, "ResetTimer");
    ScriptAddVoidMethod<SeatView, &SeatView::ShowFolded>(seat, "ShowFolded");
    ScriptAddVoidMethod<SeatView, &SeatView::HideBubble>(seat, TCL::MethodHideBubble);
    ScriptAddVoidMethod<SeatView, &SeatView::HideBubbleAndStop>(seat, "HideBubbleAndStop");
    // These names come from the same constants the tweens are given. If the two ends differed, the
    // steps would find no method and the ring or bubble would stay still.
    AddFloatMessage<&SeatView::OnCountdownFill>(seat, TCL::MethodCountdownFill);
    AddFloatMessage<&SeatView::OnCountdownGreen>(seat, TCL::MethodCountdownGreen);
    AddFloatMessage<&SeatView::OnCountdownRed>(seat, TCL::MethodCountdownRed);
    AddFloatMessage<&SeatView::SetBubbleAlpha>(seat, TCL::MethodBubbleAlpha);
    AddDataMessage<&SeatView::OnChipLanded>(seat, TCL::MethodChipsArrived);
    api::AddScriptMethod<&SeatView::ReleaseChip>(seat, TCL::MethodChipArrived);
    AddDataMessage<&SeatView::OnDenominationChipLanded>(seat, TCL::MethodDenominationChipLanded);
}
} // namespace Game
