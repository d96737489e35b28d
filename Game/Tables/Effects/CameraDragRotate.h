// CameraDragRotate: turns the main camera while the primary mouse button (one finger on a touch
// screen, as the input layer feeds it) is dragged: vertical moves change the pitch, horizontal
// ones the yaw, by speed degrees per pixel per second. Moves under a pixel add up until a whole
// pixel changes; pitch and yaw are never clamped. Main thread.
#pragma once

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Core/Transform.h"

namespace Game
{
struct CameraDragRotate : OrvexEngine::MonoBehaviour
{
    // ---- Fields, in declaration order ----
    ScriptRef<OrvexEngine::Transform> cameraTransform;
    OrvexEngine::Vector2 lastMousePosition; // meaningful while hasLastMousePosition
    bool hasLastMousePosition;
    float pitch; // degrees about x
    float yaw;   // degrees about y
    float speed; // stored; 4 by default

    void Construct();
    // The main camera's transform; without a main camera the null-reference error.
    void Start();
    // One drag step.
    void Update();
};

void RegisterCameraDragRotateClass();
} // namespace Game
