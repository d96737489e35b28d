// OrvexEngine.GUILayer: the GUI element under a screen point for the layer's camera, or null. A
// null or destroyed layer raises NullReferenceException.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/GUIElements/GUIElement.h"
#include "Runtime/GUIElements/GUILayer.h"

namespace guilayer_bindings
{
ScriptObject* INTERNAL_CALL_HitTest(ScriptObject* self, const Vector3f* screenPosition)
{
    GUIElement* hit = RequireNative<GUILayer>(self)->HitTest(*screenPosition);
    return hit != nullptr ? ReturnObject(hit) : nullptr;
}
} // namespace guilayer_bindings

void RegisterGUILayerBindings()
{
    using namespace guilayer_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.GUILayer::INTERNAL_CALL_HitTest", INTERNAL_CALL_HitTest),
    };
    RegisterBindingTable(entries);
}
