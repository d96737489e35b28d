// The second room's scene, laid out from the art kit: the felt, four seats (the banker's at the
// top right) with their name plates, three rows of card slots and row labels, status, bet and
// chips, the room's texts, the hidden arrange panel with its thirteen hand cards and slots, and
// the card faces named as the room names them. The room's controller is wired to it. Main thread.
#pragma once

#include "ScriptApi/Core/MonoBehaviour.h"

namespace Game
{
struct RoomController2;

struct Room2Scene : OrvexEngine::MonoBehaviour
{
    // Built at Start, not Awake: a loaded scene's behaviours wake while its transforms are still
    // being tied together.
    void Start();
};

// The room on the canvas: the controller on the root, its seats and panel under the canvas.
RoomController2* BuildRoom2(OrvexEngine::GameObject* root, OrvexEngine::GameObject* canvas);

void RegisterRoom2SceneClass(ScriptImage* image, ScriptClass* behaviour);
} // namespace Game
