// The legacy screen-space GUI as the mouse-event sender meets it: GUIElement, the base of the
// elements drawn over a camera, and GUILayer, the camera component that finds the element under a
// screen point. Main thread.
#pragma once

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Math/Vector.h"

namespace OrvexEngine
{
struct GUIElement : Behaviour
{
};

struct GUILayer : Behaviour
{
    // The element under the screen point for this layer's camera, or null.
    ScriptRef<GUIElement> HitTest(Vector3 screenPosition);
};

void RegisterGUILayerClasses(ScriptImage* engineImage);
} // namespace OrvexEngine
