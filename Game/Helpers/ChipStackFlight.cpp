/*
 * Builds a small stack of chips with random faces under the behaviour's object and sends them one
 * by one to points scattered around a target. FlyTo stops any running flight and starts
 * FlyRoutine, which calls BuildStack once, Launch for each child in turn, and then hides the
 * object. The chips are addressed by child index throughout, so the object's children have to be
 * this stack's chips and nothing else.
 */
#include "Game/Helpers/ChipStackFlight.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Literals/HelpersLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Shared/ResourceUtil.h"
#include "Game/Tables/Effects/TableEases.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Platform/GameKits/Common/KitScripts.h"
#include "Platform/GameKits/Tween/TableTween.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Math/Mathf.h"
#include "UI/Graphics/Image.h"

namespace Game
{
namespace chipstackflight
{
// The chip faces: the sprites of the first three children's images.
constexpr int32_t kFaceCount = 3;
// The kit's ease kind of the chips' flight.
constexpr int32_t kFlightEase = 21;
} // namespace chipstackflight

// A finished flight leaves the object inactive and nothing here activates it again, so the caller
// has to do that before the next one.
ScriptRef<OrvexEngine::Coroutine> ChipStackFlight::FlyTo(float x, float y, float z)
{
    // Only one flight at a time: a running one would launch chips of the new stack.
    StopAllCoroutines();
    // The routine runs up to its first wait inside this call, so the new stack is built and its
    // first chip launched by the time FlyTo returns.
    return StartCoroutine(FlyRoutine(OrvexEngine::Vector3(x, y, z)));
}

void ChipStackFlight::DestroyChip(ScriptObject* chip)
{
    // A new flight clears the old stack, so a chip can already be gone when a call for it arrives.
    if (IsAlive(static_cast<OrvexEngine::Object*>(chip)))
        OrvexEngine::Object::Destroy(static_cast<OrvexEngine::Object*>(chip));
}

void ChipStackFlight::BuildStack()
{
    namespace api = OrvexEngine;
    // The old chips are detached at once, which leaves child indices 0 to 4 for the new ones.
    ResourceUtil::DestroyChildren(get_gameObject().Get());
    if (!IsAlive(chipTemplate.Get()) || !IsAlive(chipVariants.Get()))
        RaiseNullReferenceError();
    ScriptRef<api::Transform> stack = get_transform();
    ScriptRef<api::GameObject> model = chipTemplate->get_gameObject();
    for (int32_t i = 0; i < kChipCount; ++i)
    {
        ScriptRef<api::GameObject> chip = api::CastResult<api::GameObject>(ScriptRef<ScriptObject>(api::Object::Instantiate(model.Get()).Get()));
        ScriptRef<api::Transform> place = chip->get_transform();
        // Keeping the world position makes the engine recompute the local position and scale, so
        // both are set explicitly afterwards. The five chips end at local heights 0, 10, 20, 30
        // and 40.
        place->SetParent(stack.Get(), true);
        place->set_localPosition(api::Vector3(0.0f, 0.0f, 0.0f));
        place->set_localPosition(api::Vector3(0.0f, kChipRise * float(i), 0.0f));
        place->set_localScale(api::Vector3(1.0f, 1.0f, 1.0f));
        // The upper bound is exclusive, so the face is 0, 1 or 2. The variants object needs at
        // least three children, each with an image.
        const int32_t face = api::Random::Range(0, chipstackflight::kFaceCount);
        ScriptRef<api::UI::Image> from = chipVariants->get_transform()->GetChild(face)->get_gameObject()->GetComponent<api::UI::Image>();
        chip->GetComponent<api::UI::Image>()->set_sprite(from->get_sprite().Get());
        // A clone copies the active state of its model, and the model may be hidden, as it is in
        // the tests.
        chip->SetActive(true);
    }
}

void ChipStackFlight::Launch(int32_t index, OrvexEngine::Vector3 target)
{
    namespace api = OrvexEngine;
    namespace Args = GameKits::TableTweenArgs;
    ScriptRef<api::GameObject> chip = get_transform()->GetChild(index)->get_gameObject();
    // The target is measured in the same space as the parent's local position, so the behaviour
    // must have a parent. With the parent at (10, 5), a target of (100, 50) becomes (90, 45), and
    // the offsets spread x over 70 to 109 and y over 25 to 64. The result serves as the chip's
    // local position, which fits a stack lying at its parent's origin without rotation or scale.
    const api::Vector3 parent = get_transform()->get_parent()->get_localPosition();
    const int32_t dx = api::Random::Range(kOffsetLow, kOffsetHigh);
    const int32_t dy = api::Random::Range(kOffsetLow, kOffsetHigh);
    const api::Vector3 destination(target.x - parent.x + float(dx), target.y - parent.y + float(dy), 0.0f);
    GameKits::TweenArgs args;
    // The destination was worked out as a local position, so the tween has to move the chip in
    // local space.
    args.Set(Args::kLocal, GameKits::BoxBool(true).Get());
    args.Set(Args::kPosition, GameKits::BoxVector3(destination).Get());
    args.Set(Args::kDuration, GameKits::BoxFloat(kFlightSeconds).Get());
    args.Set(Args::kEase, GameKits::BoxEase(TableEase(chipstackflight::kFlightEase)).Get());
    // The tween reports its end by method name to this game object, with the chip as the argument,
    // so the name in the literal and the script method have to change together.
    args.Set(Args::kOnComplete, GameKits::BoxText(GameLiterals::ChipFlight::kChipArrivedMethod).Get());
    args.Set(Args::kOnCompleteTarget, get_gameObject().Get());
    args.Set(Args::kOnCompleteArgument, chip.Get());
    GameKits::TableTweenMoveTo(chip.Get(), args);
}

// Launches fall at 0, 0.05, 0.10, 0.15 and 0.20 s. The wait after the last one ends at 0.25 s and
// the linger at 1.25 s, each up to a frame later, and then the object is hidden.
ScriptCoroutine ChipStackFlight::FlyRoutine(OrvexEngine::Vector3 target)
{
    // The behaviour can be destroyed during any wait, so this reference is tested after each one
    // before a member is touched.
    ScriptRef<ChipStackFlight> self(this);
    BuildStack();
    // The stack's chips are its only children now: the old ones were detached.
    for (int32_t index = 0; IsAlive(self.Get()) && index < get_transform()->get_childCount(); ++index)
    {
        // The index stays right only while no chip leaves the stack: the first lands at 0.25 s,
        // after the fifth launch at 0.20 s. Keep the flight longer than four launch intervals when
        // changing the timings.
        Launch(index, target);
        co_yield NewWaitForSeconds(kLaunchSeconds);
    }
    if (!IsAlive(self.Get()))
        co_return;
    co_yield NewWaitForSeconds(kLingerSeconds);
    if (!IsAlive(self.Get()))
        co_return;
    get_gameObject()->SetActive(false);
    co_yield nullptr;
}

ScriptClass* ChipStackFlightClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "ChipStackFlight"))
        return existing;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* klass = api::RegisterScriptClassOf<ChipStackFlight>(image, "", "ChipStackFlight", api::ScriptClassOf<api::MonoBehaviour>());
    // Registered at the native member's offset, so script access to the field reads and writes the
    // member itself.
    ScriptAddField(klass, "chipTemplate", ScriptTypeOf(api::ScriptClassOf<api::Component>()), kScriptFieldPublic,
                   GameKits::ScriptFieldOffset(&ChipStackFlight::chipTemplate));
    ScriptAddField(klass, "chipVariants", ScriptTypeOf(api::ScriptClassOf<api::GameObject>()), kScriptFieldPublic,
                   GameKits::ScriptFieldOffset(&ChipStackFlight::chipVariants));
    // The method is static and takes an argument, so a small wrapper ignores the instance, unpacks
    // the chip and returns an empty reference for void.
    ScriptAddMethod(klass, "DestroyChip", { ScriptTypeOf(c.object) }, ScriptTypeOf(c.voidClass), 0, [](void*, void** args) {
        ChipStackFlight::DestroyChip(static_cast<ScriptObject*>(args[0]));
        return ScriptRef<ScriptObject>();
    });
    ScriptAddVoidMethod<ChipStackFlight, &ChipStackFlight::Start>(klass, "Start");
    ScriptAddVoidMethod<ChipStackFlight, &ChipStackFlight::Update>(klass, "Update");
    return klass;
}
} // namespace Game
