// The seat's chip throws: the pool by scene, a chip placed on the stack, a chip or a
// denomination chip thrown to a point, and their landing callbacks.
#include "Game/Tables/SeatView.h"

#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/GameLiterals.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Table/Effects/TableEases.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Platform/GameKits/Tween/TableTween.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Math/Mathf.h"

namespace Game
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace TCL = GameLiterals::TableControllers;
namespace Args = GameKits::TableTweenArgs;

namespace seatviewchips
{
constexpr float kChipRise = 6.0f;       // a placed chip's height above the last
constexpr float kThrowSpread = 30.0f;   // a thrown chip starts this far around the stack at most
constexpr float kThrowSeconds = 0.25f;
constexpr float kLandingRise = 8.0f;    // a landed chip's height per chip on the stack

// Children switched off by their own flag don't count, so inactive chips still parented to the
// stack leave no gap under the next placed chip.
int32_t ActiveChildren(api::Transform* parent)
{
    int32_t count = 0;
    for (int32_t i = 0; i < parent->get_childCount(); ++i)
        if (parent->GetChild(i)->get_gameObject()->get_activeSelf())
            ++count;
    return count;
}

// One of the first three chip looks on the chip's image.
void TakeRandomLook(api::GameObject* chip, api::GameObject* sprites)
{
    // The index is 0, 1 or 2, so the sprites object needs at least three children, each carrying
    // an Image.
    const int32_t look = api::Random::Range(0, 3);
    ScriptRef<ui::Image> from = sprites->get_transform()->GetChild(look)->get_gameObject()->GetComponent<ui::Image>();
    chip->GetComponent<ui::Image>()->set_sprite(from->get_sprite().Get());
}

// Starts the flight and returns at once; the landing work runs later, when the tween calls the
// named method on the seat with the data. The target is in the parent's space, so the chip must
// have its final parent before this call. The method travels as text, so renaming a landing method
// means changing its literal too.
void MoveLocal(api::GameObject* chip, api::Vector3 target, api::GameObject* seat, const char* method, ScriptObject* data)
{
    GameKits::TweenArgs args;
    args.Set(Args::kLocal, GameKits::BoxBool(true).Get());
    args.Set(Args::kPosition, GameKits::BoxVector3(target).Get());
    args.Set(Args::kDuration, GameKits::BoxFloat(kThrowSeconds).Get());
    args.Set(Args::kEase, GameKits::BoxEase(TableEase(21)).Get());
    args.Set(Args::kOnComplete, GameKits::BoxText(method).Get());
    args.Set(Args::kOnCompleteTarget, seat);
    args.Set(Args::kOnCompleteArgument, data);
    GameKits::TableTweenMoveTo(chip, args);
}

// Packs what the landing callback needs, since the tween hands over a single argument.
ScriptRef<SeatChipLanding> LandingData(api::GameObject* chip, float height, double amount)
{
    // The landing class must exist before an object of it can be created. This runs on each throw,
    // so the registration has to tolerate repeated calls.
    RegisterSeatViewClasses();
    ScriptRef<SeatChipLanding> data = api::NewScriptObject<SeatChipLanding>();
    data->chip = ScriptRef<api::GameObject>(chip);
    data->height = height;
    data->amount = amount;
    return data;
}

// The landing data's chip (null-reference when it is gone); invalid-cast for data of another kind.
ScriptRef<SeatChipLanding> ReadLanding(ScriptObject* data)
{
    ScriptRef<SeatChipLanding> landing = api::CastResult<SeatChipLanding>(ScriptRef<ScriptObject>(data));
    // The chip can be destroyed while it flies, so its life is tested on landing and not just at
    // the throw. Testing landing first keeps a null argument from being dereferenced.
    if (!landing || !IsAlive(landing->chip.Get()))
        ScriptRaiseNullReference();
    return landing;
}
} // namespace seatviewchips
using namespace seatviewchips;

// Picks the pool from the active scene at the time of the call; a scene not listed gets the
// table-card pool. PlaceChip and ThrowDenominationChip name their pools themselves, so a change
// here does not reach them.
std::string SeatView::ChipPoolName()
{
    const std::string scene = ActiveSceneText();
    if (scene == TCL::SceneTableE)
        return std::string();
    if (scene == TCL::SceneTableA)
        return TCL::PoolChipsA;
    if (scene == TCL::SceneTableB1 || scene == TCL::SceneTableB2)
        return TCL::PoolChipsB;
    if (scene == TCL::SceneTableC)
        return TCL::PoolDealtCards;
    if (scene == TCL::SceneTableD)
        return TCL::PoolChipsD;
    return TCL::PoolTableCards;
}

void SeatView::PlaceChip(int32_t, float x, float y, float z)
{
    ScriptRef<api::Transform> stack = chipStack->get_transform();
    // Counted before the new chip is parented, so the chip does not count itself: with three
    // active chips below, it sits at y + 18.
    const int32_t below = ActiveChildren(stack.Get());
    ScriptRef<api::Transform> chip = GameKits::PoolRegistry::Get(TCL::PoolTableCards)->Spawn(chipPrefab->get_transform().Get());
    chip->SetParent(stack.Get(), true);
    // Position and scale are relative to the parent, so both are set after SetParent; set earlier,
    // they would be converted to keep the chip's place in the world.
    chip->set_localPosition(api::Vector3(x, y + kChipRise * float(below), z));
    chip->set_localScale(api::Vector3(1.0f, 1.0f, 1.0f));
    TakeRandomLook(chip->get_gameObject().Get(), chipSprites.Get());
    chip->get_gameObject()->SetActive(true);
}

// Unlike the other two chip methods this one instantiates the prefab and takes nothing from a
// pool.
void SeatView::ThrowChipToPoint(api::GameObject* prefab, float x, float y, float z)
{
    ScriptRef<api::GameObject> chip = api::CastResult<api::GameObject>(ScriptRef<ScriptObject>(api::Object::Instantiate(prefab).Get()));
    ScriptRef<api::Transform> stack = chipStack->get_transform();
    ScriptRef<api::Transform> transform = chip->get_transform();
    transform->SetParent(stack.Get(), true);
    transform->set_localPosition(api::Vector3(0.0f, 0.0f, 0.0f));
    const api::Vector3 origin = transform->get_localPosition();
    // The chip starts at a random point up to 30 units from the stack's origin on each axis, so
    // successive throws do not share one path.
    transform->set_localPosition(api::Vector3(api::Random::Range(origin.x - kThrowSpread, origin.x + kThrowSpread),
                                              api::Random::Range(origin.y - kThrowSpread, origin.y + kThrowSpread), 0.0f));
    transform->set_localScale(api::Vector3(1.0f, 1.0f, 1.0f));
    chip->SetActive(true);
    // The chip is already a child here and inactive children count as well: with two children
    // before it, the height is 3 * 8 = 24. OnChipLanded adds it after the flight.
    const float height = kLandingRise * float(stack->get_childCount());
    ScriptRef<SeatChipLanding> data = LandingData(chip.Get(), height, 0.0);
    MoveLocal(chip.Get(), api::Vector3(x, y, z), get_gameObject().Get(), TCL::MethodChipsArrived, data.Get());
}

void SeatView::OnChipLanded(ScriptObject* data)
{
    ScriptRef<SeatChipLanding> landing = ReadLanding(data);
    const std::string scene = ActiveSceneText();
    // On the three scenes named here the chip jumps 110 to the left once it has landed. With a
    // height of 24, a chip arriving at (50, 20) ends at (-60, 44); on other scenes it ends at (50,
    // 44).
    const float shift = scene == TCL::SceneTableB1 || scene == TCL::SceneTableA || scene == TCL::SceneTableD ? -110.0f : 0.0f;
    ScriptRef<api::Transform> transform = landing->chip->get_transform();
    const api::Vector3 at = transform->get_localPosition();
    transform->set_localPosition(api::Vector3(at.x + shift, at.y + landing->height, 0.0f));
}

// The chip starts at the centre of its parent, with no random spread. The landing height is 0
// because OnDenominationChipLanded does not stack; the amount rides along to be written on the
// chip's label.
void SeatView::ThrowDenominationChip(float x, float y, float z, double amount)
{
    ScriptRef<api::Transform> chip = GameKits::PoolRegistry::Get(TCL::PoolDealtCards)->Spawn(denominationChips->get_transform().Get());
    chip->SetParent(denominationParent->get_transform().Get(), true);
    chip->set_localPosition(api::Vector3(0.0f, 0.0f, 0.0f));
    chip->set_localScale(api::Vector3(1.0f, 1.0f, 1.0f));
    TakeRandomLook(chip->get_gameObject().Get(), chipSprites.Get());
    chip->get_gameObject()->SetActive(true);
    ScriptRef<SeatChipLanding> data = LandingData(chip->get_gameObject().Get(), 0.0f, amount);
    MoveLocal(chip->get_gameObject().Get(), api::Vector3(x, y, z), get_gameObject().Get(), TCL::MethodDenominationChipLanded, data.Get());
}

void SeatView::OnDenominationChipLanded(ScriptObject* data)
{
    ScriptRef<SeatChipLanding> landing = ReadLanding(data);
    ScriptRef<api::Transform> transform = landing->chip->get_transform();
    const api::Vector3 at = transform->get_localPosition();
    transform->set_localPosition(api::Vector3(at.x, at.y, 0.0f));
    // Relies on the prefab's layout: the chip's first child is the label object, and that object's
    // first child carries the Text.
    ScriptRef<api::Transform> label = transform->GetChild(0);
    label->get_gameObject()->SetActive(true);
    label->GetChild(0)->get_gameObject()->GetComponent<ui::Text>()->set_text(ScriptStringNew(FormatNumber(landing->amount).c_str()).Get());
}
} // namespace Game
