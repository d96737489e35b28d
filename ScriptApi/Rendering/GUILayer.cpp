#include "ScriptApi/Rendering/GUILayer.h"

#include "ScriptApi/Core/InternalCall.h"
#include "ScriptApi/Core/ScriptBinding.h"

namespace OrvexEngine
{
ScriptRef<GUIElement> GUILayer::HitTest(Vector3 screenPosition)
{
    return AdoptResult<GUIElement>(ORVEX_ICALL("OrvexEngine.GUILayer::INTERNAL_CALL_HitTest(OrvexEngine.GUILayer,OrvexEngine.Vector3&)",
                                               ScriptObject*(ScriptObject*, const Vector3*))(this, &screenPosition));
}

void RegisterGUILayerClasses(ScriptImage* image)
{
    RegisterScriptClassOf<GUIElement>(image, "OrvexEngine", "GUIElement", ScriptClassOf<Behaviour>());
    RegisterScriptClassOf<GUILayer>(image, "OrvexEngine", "GUILayer", ScriptClassOf<Behaviour>());
}
} // namespace OrvexEngine
