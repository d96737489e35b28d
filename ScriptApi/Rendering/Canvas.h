// Canvas as the script API names it: the engine component that batches its canvas elements. The
// rect-transform utilities take one; its members arrive with the canvas system's script side.
// Main thread.
#pragma once

#include "ScriptApi/Core/Component.h"

namespace OrvexEngine
{
struct Canvas : Behaviour
{
};

void RegisterCanvasClasses(ScriptImage* engineImage);
} // namespace OrvexEngine
