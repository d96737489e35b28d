// The second room's seat view: its reset, side bets, chat bubble and the three chip sequences
// (the banker's throw, the bet's pile, the collection), moved by the table-driven tween kit.
#include "Game/Rooms/Room1/RoomController1Parts.h"
#include "Game/Rooms/Room2/RoomController2.h"
#include "Game/Rooms/Room2/RoomController2Literals.h"

#include "Game/Helpers/GameUtility.h"
#include "Game/Shared/ResourceUtil.h"
#include "Game/Tables/Effects/TableEases.h"
#include "Game/Tables/Shared/SeatView.h"
#include "Platform/GameKits/Tween/TableTween.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Math/Mathf.h"

namespace Game
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;

namespace arrangeseatview
{
namespace C = roomcontroller1;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace Args = GameKits::TableTweenArgs;

// The completion method is named as text and looked up on the seat, not on the flying chip, so
// data has to carry whatever that method needs to know. The target is a local position: callers
// must first convert a table position into the chip container's space.
void MoveChip(api::GameObject* chip, api::Vector3 target, float seconds, int32_t ease, api::GameObject* seat, const char* method, ScriptObject* data)
{
    GameKits::TweenArgs args;
    args.Set(Args::kLocal, GameKits::BoxBool(true).Get());
    args.Set(Args::kPosition, GameKits::BoxVector3(target).Get());
    args.Set(Args::kDuration, GameKits::BoxFloat(seconds).Get());
    args.Set(Args::kEase, GameKits::BoxEase(TableEase(ease)).Get());
    args.Set(Args::kOnComplete, GameKits::BoxText(method).Get());
    args.Set(Args::kOnCompleteTarget, seat);
    args.Set(Args::kOnCompleteArgument, data);
    GameKits::TableTweenMoveTo(chip, args);
}

// The local position of the chip container's parent (the seat's own place on the table).
api::Vector3 ContainerParentPosition(ArrangeSeatView& seat)
{
    // The callers subtract this position from a table target to get a chip's local target. With
    // the target at x 200, the parent at 150 and a scatter of 10, the chip flies to local x 60.
    // With no living parent the target is used as it stands.
    ScriptRef<api::Transform> parent = C::Need(seat.chipContainer)->get_transform()->get_parent();
    return IsAlive(parent.Get()) ? parent->get_localPosition() : api::Vector3(0.0f, 0.0f, 0.0f);
}

void Hide(api::Component* component) { C::Need(ScriptRef<api::Component>(component))->get_gameObject()->SetActive(false); }
} // namespace arrangeseatview

// Returns the seat to its empty look: texts blank, default avatar, the empty-seat object on, and
// the occupied and bet objects off. Side bets and the chat bubble are not touched here;
// ResetSideBets and StopAndHideBubble take care of those.
void ArrangeSeatView::ResetSeat()
{
    namespace C = roomcontroller1;
    namespace A = arrangeseatview;
    C::SetText(C::Need(nameText), std::string());
    C::SetText(C::Need(amountText), std::string());
    playerName.clear();
    if (IsAlive(avatarImage.Get()))
        avatarImage->set_texture(C::Need(defaultAvatarImage)->get_texture().Get());
    C::Need(emptySeatObject)->SetActive(true);
    C::Need(occupiedObject)->SetActive(false);
    C::Need(betObject)->SetActive(false);
    A::Hide(statusText.Get());
    if (IsAlive(extraObject.Get()))
        extraObject->SetActive(false);
    // ChipPile derives a chip's height from the number of children in this container, so chips
    // left over from one round would lift the next pile.
    ResourceUtil::DestroyChildren(C::Need(chipContainer));
}

// Puts the panel, both offers and both slots back to their hidden state. The parts inside are
// reset as well as their parents, because a parent shown again later would bring back whatever was
// left active in it.
void ArrangeSeatView::ResetSideBets()
{
    namespace C = roomcontroller1;
    namespace A = arrangeseatview;
    C::Need(sideBetPanel)->SetActive(false);
    AmountSendPanel* offers[2] = { C::Need(sideBetOffer1), C::Need(sideBetOffer2) };
    for (AmountSendPanel* offer : offers)
        A::Hide(offer->ConfirmButton.Get());
    for (AmountSendPanel* offer : offers)
    {
        // The ids are replaced by -1 so that an offer opened later does not carry the parties of
        // the previous one.
        offer->PartyIdA = -1;
        offer->PartyIdB = -1;
        offer->get_gameObject()->SetActive(false);
    }
    for (AmountConfirmDialog* slot : { C::Need(sideBetSlot1), C::Need(sideBetSlot2) })
    {
        // Undoes ShowSideBet, which turns the two pending objects off and the amount on. The
        // slot's name and amount keep their old values while hidden; ShowSideBet overwrites both
        // before the slot appears again.
        C::Need(slot->PendingA)->SetActive(true);
        C::Need(slot->PendingB)->SetActive(true);
        A::Hide(slot->AmountText.Get());
        slot->get_gameObject()->SetActive(false);
    }
}

// Switches one slot from pending to agreed. Texts and amount are filled in before the slot and the
// area around it become active, so the previous bet's figures are not seen.
void ArrangeSeatView::ShowSideBet(AmountConfirmDialog* slot, const std::string& otherName, double amount)
{
    namespace C = roomcontroller1;
    AmountConfirmDialog* shown = C::Need(ScriptRef<AmountConfirmDialog>(slot));
    C::Need(shown->PendingA)->SetActive(false);
    C::Need(shown->PendingB)->SetActive(false);
    C::SetText(C::Need(shown->OtherNameText), otherName);
    C::SetText(C::Need(shown->AmountText), GameUtility::FormatNumber(amount));
    // The plain number is kept beside the formatted text, so the amount can be read without
    // parsing the label.
    shown->Amount = amount;
    shown->AmountText->get_gameObject()->SetActive(true);
    shown->get_gameObject()->SetActive(true);
    C::Need(sideBetArea)->SetActive(true);
}

// Two sets of tweens run at once: the bubble object rises 140 units in 0.1 seconds, while the seat
// drives the opacity. It fades in until 0.15 seconds, stays until 5, fades out until 7 and is then
// hidden.
void ArrangeSeatView::ShowChatBubble(const std::string& text)
{
    namespace C = roomcontroller1;
    namespace R2 = Room2Literals;
    namespace Args = GameKits::TableTweenArgs;
    api::GameObject* self = get_gameObject().Get();
    // A fade-out still waiting from an earlier bubble would cut the new one short. With bubbles at
    // 0 and 4 seconds, the first one's fade would start at 5 and hide the second at 7, only 3
    // seconds after it appeared.
    GameKits::TableTweenStop(self);
    C::SetText(C::Need(bubbleText), text);
    ScriptRef<api::GameObject> shown = C::Need(bubble)->get_gameObject();
    shown->get_transform()->set_localPosition(api::Vector3(0.0f, 0.0f, 0.0f));
    // Fully transparent before activation, so the bubble does not flash at full strength before
    // the first fade sets its alpha.
    bubble->set_color(api::Color{ 1.0f, 1.0f, 1.0f, 0.0f });
    shown->SetActive(true);
    GameKits::TweenArgs rise;
    rise.Set(Args::kPosition, GameKits::BoxVector3(api::Vector3(0.0f, 140.0f, 0.0f)).Get());
    rise.Set(Args::kLocal, GameKits::BoxBool(true).Get());
    rise.Set(Args::kDuration, GameKits::BoxFloat(0.1f).Get());
    rise.Set(Args::kEase, GameKits::BoxEase(TableEase(13)).Get());
    GameKits::TableTweenMoveTo(shown.Get(), rise);
    // The fades run on the seat itself, so stopping the seat's tweens ends a bubble shown before.
    auto fade = [self](float from, float to, float delay, float seconds, bool last) {
        GameKits::TweenArgs args;
        args.Set(Args::kFrom, GameKits::BoxFloat(from).Get());
        args.Set(Args::kTo, GameKits::BoxFloat(to).Get());
        args.Set(Args::kDelay, GameKits::BoxFloat(delay).Get());
        args.Set(Args::kDuration, GameKits::BoxFloat(seconds).Get());
        args.Set(Args::kEase, GameKits::BoxEase(TableEase(21)).Get());
        args.Set(Args::kOnUpdate, GameKits::BoxText(R2::kBubbleAlphaMethod).Get());
        // Only the closing fade gets the completion method; on the opening one it would hide the
        // bubble after 0.15 seconds.
        if (last)
            args.Set(Args::kOnComplete, GameKits::BoxText(R2::kHideBubbleMethod).Get());
        GameKits::TableTweenValueTo(self, args);
    };
    fade(0.0f, 1.0f, 0.0f, 0.15f, false);
    fade(1.0f, 0.0f, 5.0f, 2.0f, true);
}

void ArrangeSeatView::SetBubbleColour(api::Color colour) { roomcontroller1::Need(bubble)->set_color(colour); }

// Keeps the tint white and varies only the opacity, so the bubble's own picture colours are
// unchanged: 0.5 shows it half transparent.
void ArrangeSeatView::SetBubbleAlpha(float alpha) { SetBubbleColour(api::Color{ 1.0f, 1.0f, 1.0f, alpha }); }

// Clears the text, returns the bubble to its starting place and switches it off. Fades still
// running on the seat are not stopped here; StopAndHideBubble is the call for ending a bubble
// early.
void ArrangeSeatView::HideBubble()
{
    namespace C = roomcontroller1;
    C::SetText(C::Need(bubbleText), std::string());
    ScriptRef<api::GameObject> shown = C::Need(bubble)->get_gameObject();
    shown->get_transform()->set_localPosition(api::Vector3(0.0f, 0.0f, 0.0f));
    shown->SetActive(false);
}

void ArrangeSeatView::StopAndHideBubble()
{
    // Stopped before hiding, so that no remaining fade goes on changing the hidden bubble or ends
    // it a second time.
    GameKits::TableTweenStop(get_gameObject().Get());
    HideBubble();
}

// ---- Chips -------------------------------------------------------------------------------------

void ArrangeSeatView::StartMoveFrom(float x, float y, float)
{
    // Only the dealer's seat throws; for other seats, or while the seat is inactive, the call does
    // nothing. The third coordinate is not used.
    if (get_gameObject()->get_activeInHierarchy() && seatIndex == RoomController2::DealerSeatIndex)
        StartCoroutine(ChipThrow(x, y));
}

void ArrangeSeatView::StartMoveTo(float x, float y, float)
{
    // Any active seat can collect, not just the dealer's. On an inactive seat no chip moves and
    // betObject keeps its state, since ChipCollect is what switches it off.
    if (get_gameObject()->get_activeInHierarchy())
        StartCoroutine(ChipCollect(x, y));
}

void ArrangeSeatView::StartChipTween(int32_t n, float x, float y, float z)
{
    if (get_gameObject()->get_activeInHierarchy())
        StartCoroutine(ChipPile(n, api::Vector3(x, y, z)));
}

ScriptRef<api::GameObject> ArrangeSeatView::SpawnChip(bool jitter)
{
    namespace C = roomcontroller1;
    ScriptRef<api::GameObject> chip = api::CastResult<api::GameObject>(ScriptRef<ScriptObject>(api::Object::Instantiate(C::Need(chipPrefab)).Get()));
    ScriptRef<api::Transform> at = C::Need(chip)->get_transform();
    // Passing true keeps the chip's world placement while it changes parent, which can alter its
    // local position and scale. That is why both are set explicitly below.
    at->SetParent(C::Need(chipContainer)->get_transform().Get(), true);
    at->set_localPosition(api::Vector3(0.0f, 0.0f, 0.0f));
    if (jitter)
    {
        // The local position has just been zeroed, so the jitter spreads chips up to 30 units
        // either way around the container's origin.
        const api::Vector3 p = at->get_localPosition();
        at->set_localPosition(api::Vector3(api::Random::Range(p.x - 30.0f, p.x + 30.0f), api::Random::Range(p.y - 30.0f, p.y + 30.0f), 0.0f));
    }
    at->set_localScale(api::Vector3(1.0f, 1.0f, 1.0f));
    const int32_t look = api::Random::Range(0, 3);
    // A random child of chipFaces lends its sprite, so that object needs children at 0, 1 and 2.
    // If the face or the chip has no Image, the chip keeps the prefab's picture.
    ScriptRef<ui::Image> face = C::Need(chipFaces)->get_transform()->GetChild(look)->get_gameObject()->GetComponent<ui::Image>();
    ScriptRef<ui::Image> image = chip->GetComponent<ui::Image>();
    if (IsAlive(image.Get()) && IsAlive(face.Get()))
        image->set_sprite(face->get_sprite().Get());
    chip->SetActive(true);
    return chip;
}

// Launches five chips 0.02 seconds apart, each flying for 0.75 seconds, so the last leaves while
// the first is still in the air. Each lands at its own random offset of up to 45 units around the
// target.
ScriptCoroutine ArrangeSeatView::ChipThrow(float x, float y)
{
    namespace A = arrangeseatview;
    namespace R2 = Room2Literals;
    ScriptRef<ArrangeSeatView> self(this);
    for (int32_t n = 0; n < 5; ++n)
    {
        // The seat can be destroyed during a wait, so it is tested on every pass before its
        // members are used.
        if (!IsAlive(self.Get()))
            co_return;
        ScriptRef<api::GameObject> chip = self->SpawnChip(false);
        const api::Vector3 from = A::ContainerParentPosition(*self);
        const float dx = float(api::Random::Range(-45, 45));
        const float dy = float(api::Random::Range(-45, 45));
        A::MoveChip(chip.Get(), api::Vector3(x - from.x + dx, y - from.y + dy, 0.0f), 0.75f, 14, self->get_gameObject().Get(), R2::kChipArrivedMethod,
                    chip.Get());
        co_yield NewWaitForSeconds(0.02f);
    }
}

ScriptCoroutine ArrangeSeatView::ChipPile(int32_t manyChips, api::Vector3 target)
{
    namespace A = arrangeseatview;
    namespace R2 = Room2Literals;
    ScriptRef<ArrangeSeatView> self(this);
    // The argument acts only as a switch between a large and a small pile: 0 gives three chips,
    // anything else five.
    const int32_t count = manyChips != 0 ? 5 : 3;
    for (int32_t n = 0; n < count; ++n)
    {
        if (!IsAlive(self.Get()))
            co_return;
        // Spawning comes before the height is taken, so the chip counts itself. In an empty
        // container the first chip gets height 6, the second 12 and the third 18.
        ScriptRef<api::GameObject> chip = self->SpawnChip(true);
        RegisterSeatViewClasses();
        // Each chip needs its own record: flights last 0.25 seconds but launches are 0.05 apart,
        // so a shared one would be overwritten before the first chip landed.
        ScriptRef<SeatChipLanding> landing = api::NewScriptObject<SeatChipLanding>();
        landing->chip = chip;
        // The height the chip takes on arrival: 6 for every chip the pile holds at its launch.
        landing->height = float(self->chipContainer->get_transform()->get_childCount()) * 6.0f;
        landing->amount = 0.0;
        A::MoveChip(chip.Get(), target, 0.25f, 21, self->get_gameObject().Get(), R2::kChipPiledMethod, landing.Get());
        co_yield NewWaitForSeconds(0.05f);
    }
    co_yield ScriptRef<ScriptObject>();
}

ScriptCoroutine ArrangeSeatView::ChipCollect(float x, float y)
{
    namespace A = arrangeseatview;
    namespace C = roomcontroller1;
    namespace R2 = Room2Literals;
    ScriptRef<ArrangeSeatView> self(this);
    // Runs from the last child down, because launched chips may disappear while later ones are
    // still leaving. Removing a higher index does not shift the lower ones, whereas an upward loop
    // would skip chips.
    for (int32_t i = C::Need(chipContainer)->get_transform()->get_childCount() - 1; i >= 0; --i)
    {
        if (!IsAlive(self.Get()))
            co_return;
        ScriptRef<api::Transform> container = C::Need(self->chipContainer)->get_transform();
        if (i >= container->get_childCount())
            continue; // a chip that went meanwhile
        ScriptRef<api::GameObject> chip = container->GetChild(i)->get_gameObject();
        const api::Vector3 from = A::ContainerParentPosition(*self);
        const float dx = float(api::Random::Range(-30, 30));
        const float dy = float(api::Random::Range(-30, 30));
        A::MoveChip(chip.Get(), api::Vector3(x - from.x + dx, y - from.y + dy, 0.0f), 0.35f, 21, self->get_gameObject().Get(), R2::kChipArrivedMethod,
                    chip.Get());
        co_yield NewWaitForSeconds(0.05f);
    }
    // Switched off 0.05 seconds after the last launch, not when the last chip lands; with an empty
    // container it happens at once.
    if (IsAlive(self.Get()))
        C::Need(self->betObject)->SetActive(false);
}

void ArrangeSeatView::DestroyChip(api::GameObject* chip)
{
    // ResetSeat may already have destroyed the chip during its flight, so a chip that is gone is
    // ignored.
    if (IsAlive(chip))
        api::Object::Destroy(chip);
}

void ArrangeSeatView::PlaceChipOnPile(ScriptObject* arguments)
{
    ScriptRef<SeatChipLanding> landing = api::CastResult<SeatChipLanding>(ScriptRef<ScriptObject>(arguments));
    // The argument must be the record ChipPile attached to the chip's tween; anything else, or a
    // chip that is already gone, raises a null reference error.
    if (!landing || !IsAlive(landing->chip.Get()))
        RaiseNullReferenceError();
    ScriptRef<api::Transform> at = landing->chip->get_transform();
    const api::Vector3 p = at->get_localPosition();
    // The tween brings every chip to the same target, and the stacking happens only here. A chip
    // landing at y 40 with height 18 ends at 58.
    at->set_localPosition(api::Vector3(p.x, p.y + landing->height, 0.0f));
}
} // namespace Game
