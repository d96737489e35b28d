/*
 * Carries calls on the legacy GUI objects into the engine and keeps no state of its own.
 * Rectangles, colours and points cross by address: a setter passes the address of its by-value
 * parameter, and a getter passes a local that the engine fills before it is returned. Script
 * objects coming back are wrapped by AdoptResult in a typed reference. Registration sets up the
 * base element class before the two classes derived from it.
 */
#include "ScriptApi/Rendering/GUILayer.h"

#include "ScriptApi/Core/InternalCall.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Rendering/Camera.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/Texture.h"

namespace OrvexEngine
{
Rect GUIElement::GetScreenRect(Camera* camera)
{
    // The engine writes the result through the last argument. The camera pointer is passed on
    // unchanged, null included.
    Rect r;
    ORVEX_ICALL("OrvexEngine.GUIElement::INTERNAL_CALL_GetScreenRect(OrvexEngine.GUIElement,OrvexEngine.Camera,OrvexEngine.Rect&)",
                void(ScriptObject*, ScriptObject*, Rect*))(this, camera, &r);
    return r;
}

void GUIText::set_text(ScriptString* value) { ORVEX_ICALL("OrvexEngine.GUIText::set_text(System.String)", void(ScriptObject*, ScriptString*))(this, value); }
ScriptRef<Material> GUIText::get_material()
{
    return AdoptResult<Material>(ORVEX_ICALL("OrvexEngine.GUIText::get_material()", ScriptObject*(ScriptObject*))(this));
}
// The address is that of this function's own copy, so it is valid only until the call returns.
void GUIText::set_color(Color value) { ORVEX_ICALL("OrvexEngine.GUIText::INTERNAL_set_color(OrvexEngine.Color&)", void(ScriptObject*, Color*))(this, &value); }

Color GUITexture::get_color()
{
    Color value;
    ORVEX_ICALL("OrvexEngine.GUITexture::INTERNAL_get_color(OrvexEngine.Color&)", void(ScriptObject*, Color*))(this, &value);
    return value;
}
void GUITexture::set_color(Color value)
{
    ORVEX_ICALL("OrvexEngine.GUITexture::INTERNAL_set_color(OrvexEngine.Color&)", void(ScriptObject*, Color*))(this, &value);
}
void GUITexture::set_texture(Texture* value)
{
    ORVEX_ICALL("OrvexEngine.GUITexture::set_texture(OrvexEngine.Texture)", void(ScriptObject*, ScriptObject*))(this, value);
}
Rect GUITexture::get_pixelInset()
{
    Rect value;
    ORVEX_ICALL("OrvexEngine.GUITexture::INTERNAL_get_pixelInset(OrvexEngine.Rect&)", void(ScriptObject*, Rect*))(this, &value);
    return value;
}
void GUITexture::set_pixelInset(Rect value)
{
    ORVEX_ICALL("OrvexEngine.GUITexture::INTERNAL_set_pixelInset(OrvexEngine.Rect&)", void(ScriptObject*, Rect*))(this, &value);
}

ScriptRef<GUIElement> GUILayer::HitTest(Vector3 screenPosition)
{
    // The signature names the layer as an explicit first parameter, and the point goes by address
    // as a const pointer.
    return AdoptResult<GUIElement>(ORVEX_ICALL("OrvexEngine.GUILayer::INTERNAL_CALL_HitTest(OrvexEngine.GUILayer,OrvexEngine.Vector3&)",
                                               ScriptObject*(ScriptObject*, const Vector3*))(this, &screenPosition));
}

void RegisterGUILayerClasses(ScriptImage* image)
{
    RegisterScriptClassOf<GUIElement>(image, "OrvexEngine", "GUIElement", ScriptClassOf<Behaviour>());
    RegisterScriptClassOf<GUILayer>(image, "OrvexEngine", "GUILayer", ScriptClassOf<Behaviour>());
    // GUIText and GUITexture name GUIElement's class as their parent, so these two lines must stay
    // below its registration.
    RegisterScriptClassOf<GUIText>(image, "OrvexEngine", "GUIText", ScriptClassOf<GUIElement>());
    RegisterScriptClassOf<GUITexture>(image, "OrvexEngine", "GUITexture", ScriptClassOf<GUIElement>());
}
} // namespace OrvexEngine
