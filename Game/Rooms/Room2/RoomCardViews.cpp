/*
 * Deals and turns card images, with coroutines timing the steps and tweens doing the motion. A
 * deal or play keeps the sprite the image shows as the face, puts the back over it and waits. A
 * board card then flips in place or slides in from above the board; a flip card plays a sound and
 * turns edge-on, and the tween's completion call brings the face in. Some coroutines and
 * completion calls are found by method name, so the registration at the end must use the same
 * literals as the callers. A card may be destroyed during a wait, so the coroutines check for that
 * after each yield.
 */
#include "Game/Rooms/Room2/RoomCardViews.h"

#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Rooms/Room2/RoomController2Literals.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/SoundController.h"
#include "Game/Tables/OlderClient/TableControllerA.h"
#include "Game/Tables/OlderClient/TableControllerA2.h"
#include "Game/Tables/Effects/TableEases.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Platform/GameKits/Tween/SequenceKit.h"
#include "Platform/GameKits/Tween/TableTween.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Math/Mathf.h"

#include <charconv>
#include <functional>

namespace Game
{
namespace roomcardviews
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace Args = GameKits::TableTweenArgs;

// Turns a null or destroyed object into the script runtime's null reference error, so callers can
// use the returned pointer without a check of their own.
template<class T>
T* Need(const ScriptRef<T>& object)
{
    if (!IsAlive(object.Get()))
        RaiseNullReferenceError();
    return object.Get();
}

void ShowSprite(const ScriptRef<ui::Image>& image, api::Sprite* sprite) { Need(image)->set_sprite(sprite); }

// The rotate-to of the flip card: an angle about one axis, over the seconds on the kit's linear
// curve, with the method called on arrival (none: empty).
void RotateTo(api::GameObject* object, const char* axis, float angle, float seconds, bool local, const char* method)
{
    GameKits::TweenArgs args;
    args.Set(axis, GameKits::BoxFloat(angle).Get());
    args.Set(Args::kDuration, GameKits::BoxFloat(seconds).Get());
    args.Set(Args::kEase, GameKits::BoxEase(TableEase(21)).Get());
    if (local)
        args.Set(Args::kLocal, GameKits::BoxBool(true).Get());
    if (method != nullptr)
        args.Set(Args::kOnComplete, GameKits::BoxText(method).Get());
    GameKits::TableTweenRotateTo(object, args);
}
} // namespace roomcardviews

// ---- Board card --------------------------------------------------------------------------------

void BoardCardView::Start()
{
    // The deal reads this cached image through Need, so Start has to run before the first Deal or
    // the deal raises the null reference error.
    cardImage = GetComponent<OrvexEngine::UI::Image>();
    ResetPosition();
}

// Has no effect on a card that flips in place, which keeps the position it was given.
void BoardCardView::ResetPosition()
{
    if (!slides)
        return;
    ScriptRef<OrvexEngine::Transform> at = get_transform();
    at->set_localPosition(OrvexEngine::Vector3(0.0f, 300.0f, 0.0f));
    at->set_localRotation(OrvexEngine::Quaternion::get_identity());
    // The range check guards the table lookup. A slot outside it still moves the card to its
    // waiting place but keeps the old targetX and rotationZ.
    if (slot >= 0 && slot <= 4)
    {
        targetX = RoomCardLiterals::kBoardSlotX[slot];
        rotationZ = 0.0f;
    }
}

void BoardCardView::Deal()
{
    ResetPosition();
    // By name, so that showing the face at once stops every deal still running: a second deal
    // does not stop the first.
    StartCoroutine(ScriptStringNew(RoomCardLiterals::kDealCoroutineName).Get());
}

// Relies on a deal having stored faceSprite already. With two deals running, the later one's face
// is shown, since both write the same field. The coroutines are stopped by name; no tween is
// stopped here.
void BoardCardView::ShowFaceNow()
{
    roomcardviews::ShowSprite(cardImage, faceSprite.Get());
    StopCoroutine(ScriptStringNew(RoomCardLiterals::kDealCoroutineName).Get());
}

void BoardCardView::FlipOut()
{
    GameKits::TweenHandle turn = GameKits::TweenRotate(get_transform().Get(), OrvexEngine::Vector3(0.0f, -90.0f, 0.0f), 0.2f);
    if (!turn)
        return;
    // The callback holds a reference and tests it, because the card may be destroyed during the
    // 0.2 s turn.
    ScriptRef<BoardCardView> self(this);
    turn->OnComplete([self] {
        if (IsAlive(self.Get()))
            self->FlipIn();
    });
}

// Swaps the sprite before turning back. It expects the card to be edge-on; called at another
// angle, the change of sprite would be visible.
void BoardCardView::FlipIn()
{
    roomcardviews::ShowSprite(cardImage, faceSprite.Get());
    GameKits::TweenRotate(get_transform().Get(), OrvexEngine::Vector3(0.0f, 0.0f, 0.0f), 0.2f);
}

ScriptCoroutine BoardCardView::BoardCardDeal()
{
    namespace V = roomcardviews;
    namespace TCL = GameLiterals::TableControllers;
    ScriptRef<BoardCardView> self(this);
    const std::string scene = ActiveSceneText();
    // The two board scenes hold a face-down card until their table opens the gate.
    const bool* gate = scene == TCL::SceneTableA ? &TableControllerA::BoardGate : (scene == TCL::SceneTableB1 ? &TableControllerA2::BoardGate : nullptr);
    // The face is kept before the first back shows: taken after the wait it would be the back.
    const bool held = gate != nullptr && !self->slides && !*gate;
    if (held)
        self->faceSprite = V::Need(self->cardImage)->get_sprite();
    // The gate is read through the pointer on each pass, so the loop sees it open. The back is
    // drawn again each frame because other code may set the sprite meanwhile; yielding an empty
    // reference waits one frame.
    while (gate != nullptr && !self->slides && !*gate)
    {
        V::ShowSprite(self->cardImage, V::Need(self->backImage)->get_sprite().Get());
        co_yield ScriptRef<ScriptObject>();
        if (!IsAlive(self.Get()))
            co_return;
    }
    if (!held)
        self->faceSprite = V::Need(self->cardImage)->get_sprite();
    V::ShowSprite(self->cardImage, V::Need(self->backImage)->get_sprite().Get());
    // The delay starts after the gate loop, so time spent behind a closed gate does not count
    // towards it.
    co_yield NewWaitForSeconds(self->delay);
    if (!IsAlive(self.Get()))
        co_return;
    if (!self->slides)
    {
        self->FlipOut();
        co_return;
    }
    ScriptRef<OrvexEngine::Transform> at = self->get_transform();
    at->set_localRotation(OrvexEngine::Quaternion::Euler(0.0f, 0.0f, self->rotationZ));
    // Read after the delay, so the path follows the stage at the moment the card moves, not the
    // one when Deal was called.
    const int32_t mode = TableControllerA2::BoardStage;
    // A named type: the coroutine's frame keeps it, and a lambda's type has no linkage.
    const std::function<void()> showFace = [self] {
        if (IsAlive(self.Get()))
            V::ShowSprite(self->cardImage, self->faceSprite.Get());
    };
    bool shortPath = false;
    if (mode == 1 || mode == 2)
    {
        // The short path once the first board card already shows a face.
        ScriptRef<OrvexEngine::Transform> parent = at->get_parent();
        ScriptRef<OrvexEngine::UI::Image> first;
        if (IsAlive(parent.Get()) && parent->get_childCount() > 0)
            first = parent->GetChild(0)->get_gameObject()->GetComponent<OrvexEngine::UI::Image>();
        // Sprites are compared by pointer, so the first card counts as face up as soon as it shows
        // something other than this card's back sprite. The first card itself, still showing its
        // back, fails the test and takes the long path.
        shortPath = IsAlive(first.Get()) && first->get_sprite().Get() != V::Need(self->backImage)->get_sprite().Get();
    }
    // Stages outside 0 to 3 end the deal here, with a sliding card still at its waiting place and
    // showing its back.
    if (mode < 0 || mode > 3)
        co_return;
    GameKits::SequenceHandle sequence = GameKits::NewSequence();
    if (shortPath)
    {
        sequence->Append(GameKits::TweenLocalMove(at.Get(), OrvexEngine::Vector3(self->targetX, 50.0f, 0.0f), 0.3f));
        sequence->AppendCallback(showFace);
        co_return;
    }
    // The long path reaches the first slot at 0.3 s, shows the face there and arrives at targetX
    // after another 0.4 s, 0.7 s in all. The short path above takes 0.3 s and shows the face on
    // arrival.
    sequence->Append(GameKits::TweenLocalMove(at.Get(), OrvexEngine::Vector3(-380.0f, 50.0f, 0.0f), 0.3f));
    sequence->AppendCallback(showFace);
    sequence->Append(GameKits::TweenLocalMove(at.Get(), OrvexEngine::Vector3(self->targetX, 50.0f, 0.0f), 0.4f));
}

// ---- Flip card ---------------------------------------------------------------------------------

int32_t CardSoundNumber(const std::string& name)
{
    const std::string prefix = RoomCardLiterals::kCardSoundPrefix;
    if (name.compare(0, prefix.size(), prefix) != 0 || name.size() == prefix.size())
        return -1;
    int32_t number = -1;
    const char* end = name.data() + name.size();
    // The whole rest of the name must be digits of an int32_t: "Sound4" gives 4, while "Sound4x"
    // stops before the end and a number too large sets the error, both giving -1.
    const auto [at, error] = std::from_chars(name.data() + prefix.size(), end, number);
    return error == std::errc() && at == end && number >= 0 ? number : -1;
}

void FlipCardView::Start() { cardImage = GetComponent<OrvexEngine::UI::Image>(); }

void FlipCardView::Play() { StartCoroutine(FlipCardSequence()); }

void FlipCardView::ShowFace() { roomcardviews::ShowSprite(cardImage, faceSprite.Get()); }

// The tween calls the completion method by name, which reaches TurnFaceIn because that method is
// registered under kFlipInMethod.
void FlipCardView::TurnEdgeOn()
{
    roomcardviews::RotateTo(get_gameObject().Get(), GameKits::TableTweenArgs::kY, -90.0f, 0.2f, false, RoomCardLiterals::kFlipInMethod);
}

void FlipCardView::TurnFaceIn()
{
    ShowFace();
    roomcardviews::RotateTo(get_gameObject().Get(), GameKits::TableTweenArgs::kY, 0.0f, 0.2f, false, nullptr);
}

void FlipCardView::Settle()
{
    roomcardviews::RotateTo(get_gameObject().Get(), GameKits::TableTweenArgs::kZ, 0.0f, 0.1f, true, RoomCardLiterals::kSettledMethod);
}

ScriptCoroutine FlipCardView::FlipCardSequence()
{
    namespace V = roomcardviews;
    // Runs up to the yield within Play, so the back shows at once. The face must be read before
    // the back replaces it.
    ScriptRef<FlipCardView> self(this);
    self->faceSprite = V::Need(self->cardImage)->get_sprite();
    V::ShowSprite(self->cardImage, V::Need(self->backImage)->get_sprite().Get());
    co_yield NewWaitForSeconds(self->delay);
    if (!IsAlive(self.Get()))
        co_return;
    // The integer Range leaves out its upper bound, so k is 2, 3, 4 or 5.
    const int32_t k = OrvexEngine::Random::Range(2, 6);
    const int32_t sound = CardSoundNumber(RoomCardLiterals::kCardSoundPrefix + std::to_string(k));
    if (sound < 0)
        RaiseInvalidCastError("Requested value was not found."); // the card stays face down
    SoundController* sounds = SoundController::GetInstance();
    if (sounds == nullptr)
        RaiseNullReferenceError();
    sounds->PlaySound(sound, false, 0.0f);
    self->TurnEdgeOn();
}

void RegisterRoomCardViewClasses(ScriptImage* image, ScriptClass* behaviour)
{
    namespace api = OrvexEngine;
    ScriptClass* board = api::RegisterScriptClassOf<BoardCardView>(image, "", "BoardCardView", behaviour);
    ScriptAddVoidMethod<BoardCardView, &BoardCardView::Start>(board, "Start");
    ScriptAddVoidMethod<BoardCardView, &BoardCardView::Deal>(board, "Deal");
    ScriptAddVoidMethod<BoardCardView, &BoardCardView::ResetPosition>(board, "ResetPosition");
    ScriptAddVoidMethod<BoardCardView, &BoardCardView::ShowFaceNow>(board, "ShowFaceNow");
    ScriptAddVoidMethod<BoardCardView, &BoardCardView::FlipOut>(board, "FlipOut");
    ScriptAddVoidMethod<BoardCardView, &BoardCardView::FlipIn>(board, "FlipIn");
    // Deal and ShowFaceNow look the coroutine up by this literal; registered under another name,
    // it could be neither started nor stopped by them.
    ScriptAddCoroutineMethod<BoardCardView, &BoardCardView::BoardCardDeal>(board, RoomCardLiterals::kDealCoroutineName);
    ScriptClass* flip = api::RegisterScriptClassOf<FlipCardView>(image, "", "FlipCardView", behaviour);
    ScriptAddVoidMethod<FlipCardView, &FlipCardView::Start>(flip, "Start");
    ScriptAddVoidMethod<FlipCardView, &FlipCardView::Play>(flip, "Play");
    ScriptAddVoidMethod<FlipCardView, &FlipCardView::ShowFace>(flip, "ShowFace");
    ScriptAddVoidMethod<FlipCardView, &FlipCardView::TurnEdgeOn>(flip, "TurnEdgeOn");
    ScriptAddVoidMethod<FlipCardView, &FlipCardView::TurnFaceIn>(flip, RoomCardLiterals::kFlipInMethod);
    ScriptAddVoidMethod<FlipCardView, &FlipCardView::Settle>(flip, RoomCardLiterals::kSettledMethod);
}
} // namespace Game
