#include "ScriptApi/Rendering/Canvas.h"

namespace OrvexEngine
{
void RegisterCanvasClasses(ScriptImage* image)
{
    RegisterScriptClassOf<Canvas>(image, "OrvexEngine", "Canvas", ScriptClassOf<Behaviour>());
}
} // namespace OrvexEngine
