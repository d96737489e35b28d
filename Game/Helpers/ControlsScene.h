// ControlsScene: the controls scene's one behaviour. It lays a picker box of the controls' item
// captions on its canvas, 180 by 40 pixels above the centre, its main button and rows drawn with a
// plain sprite of the content's button colour, and selects the first item; below, a line of text
// with the kit's coin and star inside it (a TextPic). Main thread.
#pragma once

#include "ScriptApi/Core/MonoBehaviour.h"

namespace Game
{
struct PickerBox;
struct TextPic;

struct ControlsScene : OrvexEngine::MonoBehaviour
{
    float buttonRed, buttonGreen, buttonBlue; // the main button's colour, 0..1
    ScriptRef<PickerBox> picker;
    ScriptRef<TextPic> line;

    void Start();
};

ScriptClass* ControlsSceneClass();
} // namespace Game
