/*
 * Builds and clears a small pile of chip images, with coroutines doing the timing and tweens the
 * flights. OnEnable starts Stack, which gives each chip a sprite from the palette and parents it
 * under stackRoot; Gather starts GatherChips, which walks those same children and hands the active
 * ones to MoveAndRelease. The two routine handles are shared state: Gather and the pooled stack
 * start only when their handle is empty, and OnDisable clears both. The active scene's name
 * decides where chips come from and how they are released.
 */
#include "Game/Tables/Shared/ChipPile.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Literals/TablesLiterals.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Network/GameErrors.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Platform/GameKits/Tween/SequenceKit.h"
#include "Platform/GameKits/Tween/TableTween.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Math/Mathf.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

namespace Game
{
namespace api = OrvexEngine;
namespace PileLiterals = GameLiterals::Tables;
using OrvexEngine::Transform;
using OrvexEngine::Vector3;

namespace
{
// The scene is asked anew on each call: OnEnable goes by the scene at enabling, a landing chip by
// the scene at landing.
bool InInstantiateScene() { return ActiveSceneText() == PileLiterals::kChipPileInstantiateScene; }

// Counts direct children by their own active flag, so an inactive ancestor changes nothing and a
// chip switched off under the root is left out.
int32_t ActiveChildren(Transform& root)
{
    int32_t count = 0;
    for (int32_t i = 0; i < root.get_childCount(); ++i)
        count += root.GetChild(i)->get_gameObject()->get_activeSelf() ? 1 : 0;
    return count;
}

// Hands back a plain reference, not a ScriptRef, so the object must stay alive for as long as the
// caller uses it. A null object raises the script null reference error.
Transform& TransformOf(api::GameObject* object)
{
    if (object == nullptr)
        RaiseNullReferenceError();
    return *object->get_transform().Get();
}
} // namespace

// Reads the active scene on each call, so Stack and MoveAndRelease store the result before they
// wait. Scenes 2 and 3 share a pool, and a scene not listed falls through to the default.
std::string ChipPile::PoolName()
{
    const std::string scene = ActiveSceneText();
    if (scene == PileLiterals::kChipPileScene1)
        return PileLiterals::kChipPool1;
    if (scene == PileLiterals::kChipPileScene2 || scene == PileLiterals::kChipPileScene3)
        return PileLiterals::kChipPool2;
    if (scene == PileLiterals::kChipPileScene4)
        return PileLiterals::kChipPool3;
    if (scene == PileLiterals::kChipPileScene5)
        return PileLiterals::kChipPool4;
    return PileLiterals::kChipPoolDefault;
}

void ChipPile::Start()
{
    paletteSize = TransformOf(palette.Get()).get_childCount();
    // The label is optional: without that child, or without a Text on it, the pile still stacks
    // and gathers.
    ScriptRef<Transform> child = get_transform()->Find(ScriptStringNew(PileLiterals::kChipPileLabel).Get());
    if (!api::Object::op_Implicit(child.Get()))
        return;
    label = child->GetComponent<api::UI::Text>();
    if (api::Object::op_Implicit(label.Get()))
        label->set_text(ScriptStringNew(PileLiterals::kBetZeroAmount).Get());
}

void ChipPile::OnEnable()
{
    // Stack counts from 1 to stackSize - 1, so 5 gives four chips, at heights 10, 20, 30 and 40.
    stackSize = 5;
    if (InInstantiateScene())
        StartCoroutine(StackInstantiated());
    else if (!stackRoutine)
        stackRoutine = StartCoroutine(StackPooled());
}

// The handles must be cleared as well as stopped: a leftover stackRoutine would keep the next
// enable from stacking in a pooled scene, and a leftover gatherRoutine would make Gather return at
// once. Flights already launched are tweens and not part of these routines.
void ChipPile::OnDisable()
{
    if (gatherRoutine)
        StopCoroutine(gatherRoutine.Get());
    if (stackRoutine)
        StopCoroutine(stackRoutine.Get());
    gatherRoutine = nullptr;
    stackRoutine = nullptr;
}

void ChipPile::Gather(bool all, float x, float y, float)
{
    if (gatherRoutine)
        return;
    gatherRoutine = StartCoroutine(GatherChips(all, x, y));
}

ScriptCoroutine ChipPile::StackPooled() { return Stack(true); }
ScriptCoroutine ChipPile::StackInstantiated() { return Stack(false); }

ScriptCoroutine ChipPile::Stack(bool pooled)
{
    // Taken once before the first wait, so a scene change between two chips does not mix pools.
    const std::string pool = pooled ? PoolName() : std::string();
    Transform& root = TransformOf(stackRoot.Get());
    for (int32_t i = 1; i < stackSize; ++i)
    {
        if (!chipPrefab)
            RaiseNullReferenceError();
        ScriptRef<Transform> chip;
        if (pooled)
            chip = GameKits::PoolRegistry::Get(pool)->Spawn(chipPrefab->get_transform().Get());
        else
        {
            ScriptRef<api::Object> copy = api::Object::Instantiate(chipPrefab->get_gameObject().Get());
            chip = static_cast<api::GameObject*>(copy.Get())->get_transform();
        }
        // The parent comes first because the local position and scale set below are relative to
        // it.
        chip->SetParent(&root, true);
        chip->set_localPosition(Vector3(0.0f, 0.0f, 0.0f));
        chip->set_localPosition(Vector3(-100.0f, 10.0f * float(i), 0.0f));
        chip->set_localScale(Vector3(1.0f, 1.0f, 1.0f));
        // With a paletteSize of 3 the valid child indices are 0, 1 and 2, so the range's upper
        // bound has to be exclusive. The chosen child must carry an Image.
        const int32_t face = api::Random::Range(0, paletteSize);
        ScriptRef<Transform> faceChild = TransformOf(palette.Get()).GetChild(face);
        ScriptRef<api::UI::Image> source = faceChild->GetComponent<api::UI::Image>();
        ScriptRef<api::UI::Image> image = chip->GetComponent<api::UI::Image>();
        if (!source || !image)
            RaiseNullReferenceError();
        image->set_sprite(source->get_sprite().Get());
        // Switched on last, once the chip is placed and has its face. GatherChips passes over
        // inactive chips.
        chip->get_gameObject()->SetActive(true);
        // The wait follows each chip, so the four appear at about 0, 0.1, 0.2 and 0.3 s.
        co_yield NewWaitForSeconds(0.1f);
    }
    co_yield ScriptRef<ScriptObject>();
}

ScriptCoroutine ChipPile::GatherChips(bool all, float x, float y)
{
    Transform& root = TransformOf(stackRoot.Get());
    // With all set, rounds is one more than the active count, so the walk normally ends with the
    // child list and not at the break. Otherwise half the active chips go, rounded up: six give (1
    // + 6) / 2 = 3, three give 2. A single child leaves rounds at 1.
    int32_t rounds = 1;
    if (all)
        rounds += ActiveChildren(root);
    else if (root.get_childCount() > 1)
        rounds = (rounds + ActiveChildren(root)) / 2;
    int32_t moved = 0;
    // Four chips leave within about 0.2 s, well before the first 1 s flight ends, so no release
    // changes the child list during the walk.
    for (int32_t index = 0; index < root.get_childCount(); ++index)
    {
        ScriptRef<Transform> child = root.GetChild(index);
        if (!child->get_gameObject()->get_activeSelf())
            continue;
        // Taking off the parent's local position shifts the target into the parent's space. With
        // the parent at (100, 50), a target of (500, 300) becomes (400, 250) before the random
        // spread.
        const Vector3 base = root.get_parent() ? root.get_parent()->get_localPosition() : Vector3(0.0f, 0.0f, 0.0f);
        const int32_t rx = api::Random::Range(-30, 30);
        const int32_t ry = api::Random::Range(-30, 30);
        MoveAndRelease(child->get_gameObject().Get(), x - base.x + float(rx), y - base.y + float(ry), 0.0f);
        co_yield NewWaitForSeconds(0.05f);
        // Counted after the 0.05 s wait, so the last chip is already under way when the 1 s pause
        // below starts, and its 1 s flight ends before the pile hides.
        if (++moved == rounds)
            break;
    }
    co_yield NewWaitForSeconds(1.0f);
    if (all || rounds == 1)
        get_gameObject()->SetActive(false);
    co_yield ScriptRef<ScriptObject>();
}

void ChipPile::MoveAndRelease(api::GameObject* chip, float x, float y, float z)
{
    // Fixed at launch: a despawn on landing uses this name, not that of a scene loaded meanwhile.
    const std::string pool = PoolName();
    Transform& transform = TransformOf(chip);
    // Holds the script object for the length of the flight. The engine object can still be
    // destroyed in that time, which the callback checks first.
    ScriptRef<api::GameObject> held(chip);
    GameKits::TweenLocalMove(&transform, Vector3(x, y, z), 1.0f, false)->OnComplete([held, pool] {
        if (!api::Object::op_Implicit(held.Get()))
            return;
        if (InInstantiateScene())
        {
            api::Object::Destroy(held.Get());
            return;
        }
        try
        {
            GameKits::PoolRegistry::Get(pool)->Despawn(held->get_transform().Get());
        }
        catch (...)
        {
            // An unknown pool: the chip stays where it landed.
            LogCurrentFailure();
        }
    });
}

void ChipPile::Release(api::GameObject* chip)
{
    if (ActiveSceneText() != PileLiterals::kChipPileReleaseScene)
    {
        api::Object::Destroy(chip);
        return;
    }
    // The tweens stop before the chip goes back; otherwise one could go on moving a chip that the
    // pool has already handed out again.
    GameKits::TableTweenStop(chip);
    GameKits::PoolRegistry::Get(PileLiterals::kChipPoolDefault)->Despawn(&TransformOf(chip));
}

void RegisterChipPileClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // A class that is already registered is left alone, so a repeated call adds no second set of
    // fields and methods.
    if (ScriptClassFromName(image, "", "ChipPile") != nullptr)
        return;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* pile = api::RegisterScriptClassOf<ChipPile>(image, "", "ChipPile", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptClass* gameObject = api::ScriptClassOf<api::GameObject>();
    // Offsets are taken from the C++ members, so reordering those needs no change here, but the
    // names and types are written by hand and must be kept in step.
    ScriptAddField(pile, "chipPrefab", ScriptTypeOf(api::ScriptClassOf<api::Component>()), kScriptFieldPublic, ScriptFieldOffset(&ChipPile::chipPrefab));
    ScriptAddField(pile, "palette", ScriptTypeOf(gameObject), kScriptFieldPublic, ScriptFieldOffset(&ChipPile::palette));
    ScriptAddField(pile, "stackRoot", ScriptTypeOf(gameObject), kScriptFieldPublic, ScriptFieldOffset(&ChipPile::stackRoot));
    // The label and the two sizes are filled in at run time by Start and OnEnable, so they are not
    // serialized.
    ScriptAddField(pile, "label", ScriptTypeOf(api::ScriptClassOf<api::UI::Text>()), kScriptFieldPrivate | kScriptFieldNotSerialized, ScriptFieldOffset(&ChipPile::label));
    ScriptAddField(pile, "stackSize", ScriptTypeOf(c.int32), kScriptFieldPrivate | kScriptFieldNotSerialized, ScriptFieldOffset(&ChipPile::stackSize));
    ScriptAddField(pile, "paletteSize", ScriptTypeOf(c.int32), kScriptFieldPrivate | kScriptFieldNotSerialized, ScriptFieldOffset(&ChipPile::paletteSize));
    ScriptAddVoidMethod<ChipPile, &ChipPile::Start>(pile, "Start");
    ScriptAddVoidMethod<ChipPile, &ChipPile::OnEnable>(pile, "OnEnable");
    ScriptAddVoidMethod<ChipPile, &ChipPile::OnDisable>(pile, "OnDisable");
    api::AddScriptMethod<&ChipPile::Gather>(pile, "Gather");
    ScriptAddCoroutineMethod<ChipPile, &ChipPile::StackPooled>(pile, "StackPooled");
    ScriptAddCoroutineMethod<ChipPile, &ChipPile::StackInstantiated>(pile, "StackInstantiated");
}
} // namespace Game
