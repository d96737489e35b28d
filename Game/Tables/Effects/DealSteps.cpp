/*
 * Carries a dealt card from its face lookup through its flight to the slot it uncovers. A card
 * code becomes a face name, the name finds a face in the library, and that face's sprite is copied
 * onto the card. A flight then ends either in a script message carrying a CardDealLanding record,
 * which ReadLanding unpacks, or in a plain callback. RevealSlot goes by the card's name, so the
 * name must hold its marker before the landing is handled.
 */
#include "Game/Tables/Effects/DealSteps.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Literals/SharedLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Services/SoundController.h"
#include "Game/Tables/OlderClient/TableControllerB.h"
#include "Game/Tables/Effects/TableEases.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Platform/GameKits/Tween/SequenceKit.h"
#include "Platform/GameKits/Tween/TableTween.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "UI/Graphics/Image.h"

namespace Game
{
namespace dealstepsimpl
{
namespace api = OrvexEngine;
namespace Args = GameKits::TableTweenArgs;
constexpr int32_t kFlightEase = 13;
} // namespace dealstepsimpl

// The record holds references to the card and row while the tween carries it, but checks neither,
// so a missing object is first noticed where it is used.
ScriptRef<CardDealLanding> CardDealLanding::New(OrvexEngine::GameObject* card, OrvexEngine::GameObject* row, int32_t seatIndex, int32_t handValue,
                                                bool rowA)
{
    // The runtime must know the class before an object of it can be made.
    dealsteps::RegisterLandingClass();
    ScriptRef<CardDealLanding> landing = OrvexEngine::NewScriptObject<CardDealLanding>();
    landing->card = ScriptRef<OrvexEngine::GameObject>(card);
    landing->row = ScriptRef<OrvexEngine::GameObject>(row);
    landing->seatIndex = seatIndex;
    landing->handValue = handValue;
    landing->rowA = rowA;
    return landing;
}

namespace dealsteps
{
namespace api = OrvexEngine;

api::GameObject* Need(api::GameObject* object)
{
    if (!IsAlive(object))
        RaiseNullReferenceError();
    return object;
}

void Show(api::GameObject* object, bool shown) { Need(object)->SetActive(shown); }

api::GameObject* ChildAt(api::GameObject* object, int32_t index)
{
    return Need(object)->get_transform()->GetChild(index)->get_gameObject().Get();
}

api::GameObject* NamedChild(api::GameObject* object, const char* name)
{
    ScriptRef<api::Transform> child = Need(object)->get_transform()->Find(ScriptStringNew(name).Get());
    if (!IsAlive(child.Get()))
        RaiseNullReferenceError();
    return child->get_gameObject().Get();
}

// Counts direct children by their own active flag, so switching off the parent or anything above
// it does not change the result. The parent must not be null.
int32_t ActiveChildCount(api::Transform* parent)
{
    int32_t count = 0;
    for (int32_t i = 0; i < parent->get_childCount(); ++i)
        if (parent->GetChild(i)->get_gameObject()->get_activeSelf())
            ++count;
    return count;
}

bool NameHas(api::GameObject* object, const char* part)
{
    return ScriptStringToUtf8(Need(object)->get_name().Get()).find(part) != std::string::npos;
}

void AppendToName(api::GameObject* object, const std::string& suffix)
{
    object->set_name(ScriptStringNew((ScriptStringToUtf8(object->get_name().Get()) + suffix).c_str()).Get());
}

void Rename(api::GameObject* object, const char* name) { object->set_name(ScriptStringNew(name).Get()); }

int32_t ValueAt(const std::vector<int32_t>& values, int32_t index)
{
    // An index equal to the size is already out: three values allow 0 to 2.
    if (index < 0 || size_t(index) >= values.size())
        RaiseIndexError();
    return values[size_t(index)];
}

void PlayAnimator(api::Animator* animator)
{
    if (!IsAlive(animator))
        RaiseNullReferenceError();
    // The object is switched on before the trigger is set, so that the trigger goes to an active
    // animator.
    animator->get_gameObject()->SetActive(true);
    animator->SetTrigger(ScriptStringNew(GameLiterals::DealEffects::TriggerPlay).Get());
}

// Code 27, for example, gives rank 27 % 13 + 1 = 2 and suit 27 / 13 + 1 = 3.
std::string DealtFaceName(int32_t code)
{
    // The enumerations count rank and suit from 1 (0 is their none); a code past the deck names
    // a suit without a member, whose text is its number, so no face carries that name.
    return CardFaceName(code % 13 + 1, code / 13 + 1);
}

// Moves the kit's ace from the end of its suit to the front. Suit 2 with rank 13 gives 13 + 0 =
// 13, hence rank 1 of suit 2; rank 12 gives 25, hence rank 13 of suit 2.
std::string KitCardDealtName(int32_t kitSuit, int32_t kitRank) { return DealtFaceName((kitSuit - 1) * 13 + (kitRank == 13 ? 0 : kitRank)); }

// Unlike NamedChild, answers a missing child with null; passing that null on to TakeFace raises
// the error there.
api::GameObject* FindFace(api::GameObject* library, const std::string& name)
{
    ScriptRef<api::Transform> face = Need(library)->get_transform()->Find(ScriptStringNew(name.c_str()).Get());
    return IsAlive(face.Get()) ? face->get_gameObject().Get() : nullptr;
}

void TakeFace(api::GameObject* card, api::GameObject* face)
{
    ScriptRef<OrvexEngine::UI::Image> from = Need(face)->GetComponent<OrvexEngine::UI::Image>();
    ScriptRef<OrvexEngine::UI::Image> to = Need(card)->GetComponent<OrvexEngine::UI::Image>();
    if (!IsAlive(from.Get()) || !IsAlive(to.Get()))
        RaiseNullReferenceError();
    to->set_sprite(from->get_sprite().Get());
}

void TurnTowards(api::Transform* card, api::Vector3 target)
{
    const api::Vector3 from = card->get_localPosition();
    // Whichever way is taken, the direction's x is never positive, so the unsigned angle of 0 to
    // 180 degrees is enough to describe the turn. From (0, 0) to (100, 100) the direction is
    // (-100, -100), which gives 135 degrees. The target must be in the same local space as the
    // card's position.
    const api::Vector3 direction = from.x > target.x ? target - from : from - target;
    const float angle = api::Vector3::Angle(api::Vector3(0.0f, 1.0f, 0.0f), direction);
    card->set_rotation(api::Quaternion::Euler(api::Vector3(0.0f, 0.0f, angle)));
}

void PlayDealSound()
{
    if (SoundController::HasInstance())
        SoundController::GetInstance()->PlaySound(kDealSound, false, 0.0f);
}

// Both tweens start together. The receiver's class needs the landing method, which
// AddLandingMessage can register, and the record arrives as its one argument. The turn lasts
// longer than the move, so the card can still be turning when the message is sent.
void FlyWithLandingMessage(api::GameObject* card, api::Vector3 target, api::GameObject* receiver, CardDealLanding* landing)
{
    namespace I = dealstepsimpl;
    GameKits::TweenArgs move;
    move.Set(I::Args::kLocal, GameKits::BoxBool(true).Get());
    move.Set(I::Args::kPosition, GameKits::BoxVector3(target).Get());
    move.Set(I::Args::kDuration, GameKits::BoxFloat(kFlightSeconds).Get());
    move.Set(I::Args::kEase, GameKits::BoxEase(TableEase(I::kFlightEase)).Get());
    move.Set(I::Args::kOnComplete, GameKits::BoxText(GameLiterals::DealEffects::MethodCardLanded).Get());
    move.Set(I::Args::kOnCompleteTarget, receiver);
    move.Set(I::Args::kOnCompleteArgument, landing);
    GameKits::TableTweenMoveTo(card, move);
    GameKits::TweenArgs turn;
    turn.Set(I::Args::kLocal, GameKits::BoxBool(true).Get());
    turn.Set(I::Args::kRotation, GameKits::BoxVector3(api::Vector3(0.0f, 0.0f, 0.0f)).Get());
    turn.Set(I::Args::kDuration, GameKits::BoxFloat(kTableDefaultSeconds).Get());
    turn.Set(I::Args::kEase, GameKits::BoxEase(TableEase(kTableDefaultEase)).Get());
    GameKits::TableTweenRotateTo(card, turn);
}

// The callback is moved into the tween and runs on completion, so whatever it captures must stay
// valid for the whole flight.
void FlyWithLandingCall(api::GameObject* card, api::Vector3 target, std::function<void()> landed)
{
    GameKits::TweenHandle tween = GameKits::TweenLocalMove(card->get_transform().Get(), target, kFlightSeconds, false);
    if (tween)
        tween->OnComplete(std::move(landed));
}

void FadeOut(api::GameObject* card)
{
    ScriptRef<OrvexEngine::UI::Image> image = Need(card)->GetComponent<OrvexEngine::UI::Image>();
    if (!IsAlive(image.Get()))
        RaiseNullReferenceError();
    // The lambda holds its own reference to the image and tests it at each step, since the card
    // may be destroyed before the fade ends. Setting the whole colour also replaces any tint the
    // image had.
    GameKits::TweenHandle tween = GameKits::TweenFloatFromTo(1.0f, 0.0f, [image](float alpha) {
        if (IsAlive(image.Get()))
            image->set_color(api::Color(1.0f, 1.0f, 1.0f, alpha));
    }, kFadeSeconds);
    if (tween)
        tween->SetTarget(card);
}

DealtSlot RevealSlot(api::GameObject* card, api::GameObject* row)
{
    namespace DE = GameLiterals::DealEffects;
    namespace TCL = GameLiterals::TableControllers;
    if (NameHas(card, TCL::NameSuffixFirstCard))
    {
        Show(NamedChild(row, DE::ChildFirstCardSlot), true);
        return DealtSlot::First;
    }
    if (NameHas(card, TCL::NameSuffixSecondCard))
    {
        Show(NamedChild(row, DE::ChildSecondCardSlot), true);
        return DealtSlot::Second;
    }
    const char* markers[5] = { DE::NameMarkerCard3, DE::NameMarkerCard4, DE::NameMarkerCard5, DE::NameMarkerCard6, DE::NameMarkerCard7 };
    const char* slots[5] = { DE::ChildCardSlot3, DE::ChildCardSlot4, DE::ChildCardSlot5, DE::ChildCardSlot6, DE::ChildCardSlot7 };
    // The loop has no early exit: a name with several markers shows several slots, and one with
    // none shows nothing. Further is returned either way.
    for (int32_t i = 0; i < 5; ++i)
        if (NameHas(card, markers[i]))
            Show(NamedChild(row, slots[i]), true);
    return DealtSlot::Further;
}

// The result refers to the object the message carried, so use it while handling the message rather
// than keeping it.
CardDealLanding& ReadLanding(ScriptObject* parameters)
{
    RegisterLandingClass();
    ScriptRef<CardDealLanding> landing = api::CastResult<CardDealLanding>(ScriptRef<ScriptObject>(parameters));
    if (!landing)
        RaiseNullReferenceError();
    return *landing;
}

void RegisterLandingClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // The lookup by name makes repeated calls harmless, so New and ReadLanding can both register
    // without knowing which runs first.
    if (ScriptClassFromName(image, "", "CardDealLanding") == nullptr)
        api::RegisterScriptClassOf<CardDealLanding>(image, "", "CardDealLanding", nullptr);
}
} // namespace dealsteps
} // namespace Game
