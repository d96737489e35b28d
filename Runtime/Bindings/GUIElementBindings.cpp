// OrvexEngine.GUIElement: the element's rectangle on screen for a camera, or for the whole screen
// without one. A null or destroyed element raises NullReferenceException.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/GUIElements/GUIElement.h"
#include "Runtime/Renderers/ScreenManager.h"

namespace guielement_bindings
{
void INTERNAL_CALL_GetScreenRect(ScriptObject* self, ScriptObject* camera, ScriptRect* result)
{
    GUIElement& element = *RequireNative<GUIElement>(self);
    Rectf cameraRect;
    if (Camera* c = OptionalNative<Camera>(camera))
        cameraRect = c->GetPixelRect();
    else
    {
        const ScreenManager* screen = GetScreenManagerPtr();
        cameraRect = Rectf(0, 0, screen != nullptr ? static_cast<float>(screen->GetWidth()) : 0.0f,
                           screen != nullptr ? static_cast<float>(screen->GetHeight()) : 0.0f);
    }
    const Rectf r = element.GetScreenRect(cameraRect);
    *result = ScriptRect{ r.x, r.y, r.width, r.height };
}
} // namespace guielement_bindings

void RegisterGUIElementBindings()
{
    using namespace guielement_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.GUIElement::INTERNAL_CALL_GetScreenRect", INTERNAL_CALL_GetScreenRect),
    };
    RegisterBindingTable(entries);
}
