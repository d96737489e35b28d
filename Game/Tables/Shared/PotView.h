// PotView, the pot display of the older-client tables and rooms: one behaviour per pot, with the
// pot's index on the server (-1 while the view is free), its amount text and the holder of its
// pooled chips. Its move flies the holder with the pot's chips to a point once at a time: a
// second move while one runs changes nothing until the move ends or is stopped. Main thread.
//
// The script class is "PotView".
#pragma once

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/Geometry.h"
#include "Platform/ScriptRuntime/ScriptEnumerator.h"
#include "UI/Graphics/Text.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Game
{
struct PotView : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::GameObject> chipHolder; // its children are the pot's pooled chips
    ScriptRef<OrvexEngine::UI::Text> amountText;
    int32_t potIndex = -1;
    ScriptRef<OrvexEngine::Coroutine> moveRoutine; // the running move, or none
    std::string chipPoolName;                      // the pool its chips come from
    // The holder's local position at rest, taken when the first move starts.
    OrvexEngine::Vector3 chipHolderHome{};
    bool homeKept = false;

    // The move's kinds: a share of the pot (the chips fly and come back for the other winners),
    // or the whole pot (its chips go back to the pool on arrival).
    static constexpr int32_t kMoveShare = 0;
    static constexpr int32_t kMoveWhole = 1;
    // The move's time: the tween kit's default curve and time.
    static constexpr float kMoveSeconds = 1.0f;

    // Starts the move to (x, y, z), a point in the space of the view's parent (where the tables
    // give their seats' positions), unless one is running; its handle goes into moveRoutine.
    void MoveToOnce(int32_t mode, float x, float y, float z);
    // The chips fly to the target; on arrival the whole pot's chips go back to the pool that
    // spawned them and the whole pot's view hides, and the holder returns to its rest position;
    // then moveRoutine is clear.
    ScriptCoroutine MoveSequence(int32_t mode, OrvexEngine::Vector3 target);
    // Stops the running move (the holder stays where it is) and clears moveRoutine.
    void StopMove();
    // The view freed for the next hand: index -1, the zero amount, no chips, hidden.
    void Clear(const char* zeroAmount);
    // Every child of the holder that the chip pool spawned goes back to it.
    void ReturnChips();
};

// The pot views of a table: the behaviour on each child of parent, in child order (a child
// without one gets it, its amount text and chip holder found by the child names given).
void CollectPotViews(OrvexEngine::GameObject* parent, const char* amountChild, const char* chipsChild,
                     std::vector<ScriptRef<PotView>>& views);

void RegisterPotViewClass();
} // namespace Game
