// SendMouseEvents: once a frame the engine asks what the pointer is over for every camera, in
// three channels (the GUI layer's elements, a 3D ray and a 2D ray), and the game objects hit
// receive the mouse messages by name: entered, over, exited, pressed, released (on the object
// pressed, wherever the pointer is), released over the object pressed ("as button") and dragged.
// Main thread, inside the player loop.
#pragma once

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Rendering/Camera.h"

#include <cstdint>

namespace OrvexEngine
{
// The message names the hit objects' behaviours receive.
extern const char kMouseEnterMessage[];      // "OnMouseEnter"
extern const char kMouseOverMessage[];       // "OnMouseOver"
extern const char kMouseExitMessage[];       // "OnMouseExit"
extern const char kMouseDownMessage[];       // "OnMouseDown"
extern const char kMouseUpMessage[];         // "OnMouseUp"
extern const char kMouseUpAsButtonMessage[]; // "OnMouseUpAsButton"
extern const char kMouseDragMessage[];       // "OnMouseDrag"

struct SendMouseEvents
{
    // What one channel hit: the game object and the camera that found it. Valid while both are
    // live (engine comparison); the zero record is invalid.
    struct HitInfo
    {
        ScriptRef<GameObject> target;
        ScriptRef<Camera> camera;

        // Valid.
        explicit operator bool() const;
        // The same target and the same camera, by engine comparison (so two records of destroyed
        // objects compare equal).
        static bool Compare(const HitInfo& lhs, const HitInfo& rhs);
        // GameObject.SendMessage on the target with no value, no receiver required; a null target
        // raises NullReferenceException, a destroyed one receives nothing.
        void SendMessage(const char* name) const;
    };

    static constexpr int kGuiChannel = 0;
    static constexpr int k3DChannel = 1;
    static constexpr int k2DChannel = 2;

    // The player loop's call (1: cameras rendering into a texture take no part).
    static void DoSendMouseEvents(int32_t skipRenderTextureCameras);
    // The immediate-mode GUI's call when a handler used the mouse event: this frame hits nothing.
    static void SetMouseMoved();
};

void RegisterSendMouseEventsClass(ScriptImage* engineImage);
} // namespace OrvexEngine
