// ChipPile, a small pile of chip images on the table: on enable it stacks four chips with random
// faces one after another (0.1 s apart); Gather sends its chips one by one to a point with a
// random spread (0.05 s apart, 1 s flights), releasing each chip as it arrives, and hides the
// pile after the last one when it gathered everything. Chips come from the table scene's chip
// pool (by scene name), except in the instantiate scene, where the pile makes and destroys them.
// Main thread.
#pragma once

#include "Platform/ScriptRuntime/ScriptEnumerator.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"

#include <string>

namespace OrvexEngine::UI
{
struct Text;
}

namespace Game
{
struct ChipPile : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::Component> chipPrefab; // an object with an Image
    ScriptRef<OrvexEngine::GameObject> palette;   // its children's Images carry the chip faces
    ScriptRef<OrvexEngine::GameObject> stackRoot; // its active children are the chips to gather
    ScriptRef<OrvexEngine::UI::Text> label;
    int32_t stackSize;
    int32_t paletteSize;
    ScriptRef<OrvexEngine::Coroutine> gatherRoutine;
    ScriptRef<OrvexEngine::Coroutine> stackRoutine;

    void Start();
    void OnEnable();
    void OnDisable();
    // Ignored while an earlier gather is kept (until the pile is disabled). z is not used.
    void Gather(bool all, float x, float y, float z);

    ScriptCoroutine StackPooled();
    ScriptCoroutine StackInstantiated();
    ScriptCoroutine GatherChips(bool all, float x, float y);

    // Tweens the chip's local position to the target in 1 s, then releases it (destroyed in the
    // instantiate scene, back to the scene's chip pool elsewhere).
    static void MoveAndRelease(OrvexEngine::GameObject* chip, float x, float y, float z);
    // Outside the release scene the chip is destroyed; in it, its table tweens stop and it goes
    // back to the default chip pool.
    static void Release(OrvexEngine::GameObject* chip);
    // The chip pool of the active scene.
    static std::string PoolName();

private:
    ScriptCoroutine Stack(bool pooled);
};

void RegisterChipPileClass();
} // namespace Game
