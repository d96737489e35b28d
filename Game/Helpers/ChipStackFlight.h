// ChipStackFlight: a stack of five chips with random faces, built under the behaviour's object,
// flown one after another to a point of the table (each a little off it), then hidden. The
// tables call it with the local position of one of their objects as the target. Main thread.
#pragma once

#include "Platform/ScriptRuntime/ScriptEnumerator.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/Vector.h"

namespace Game
{
struct ChipStackFlight : OrvexEngine::MonoBehaviour
{
    static constexpr int32_t kChipCount = 5;
    static constexpr float kChipRise = 10.0f;        // local height of chip i: i × kChipRise
    static constexpr float kFlightSeconds = 0.25f;   // one chip's flight
    static constexpr float kLaunchSeconds = 0.05f;   // between two launches
    static constexpr float kLingerSeconds = 1.0f;    // after the last launch's wait, then hidden
    static constexpr int32_t kOffsetLow = -20;       // a chip's offset from the target, -20 to 19
    static constexpr int32_t kOffsetHigh = 20;       // (exclusive)

    ScriptRef<OrvexEngine::Component> chipTemplate; // its game object is cloned for every chip
    ScriptRef<OrvexEngine::GameObject> chipVariants; // its first three children's images: the faces

    // Starts a flight to (x, y) in the parent's space (z is not used: chips fly in the plane);
    // a flight that runs is cut short, its chips removed.
    ScriptRef<OrvexEngine::Coroutine> FlyTo(float x, float y, float z);
    // Destroys the chip at the end of the frame (nothing for a chip already gone).
    static void DestroyChip(ScriptObject* chip);
    // The start and per-frame messages: the flight is driven by FlyTo alone, so both do nothing.
    void Start() {}
    void Update() {}

private:
    ScriptCoroutine FlyRoutine(OrvexEngine::Vector3 target);
    void BuildStack();
    void Launch(int32_t index, OrvexEngine::Vector3 target);
};

ScriptClass* ChipStackFlightClass();
} // namespace Game
