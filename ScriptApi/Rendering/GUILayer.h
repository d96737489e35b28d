// The legacy screen-space GUI: GUIElement, the base of the elements drawn over a camera (with its
// screen rectangle), GUILayer, the camera component that finds the element under a screen point,
// and the two elements GUIText and GUITexture, thin forwarders to their internal calls.
// Main thread.
#pragma once

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Math/Geometry.h"
#include "ScriptApi/Math/Vector.h"

namespace OrvexEngine
{
struct Camera;
struct Material;
struct Texture;

struct GUIElement : Behaviour
{
    // The element's rectangle in screen pixels for the camera's pixel rectangle (null: the screen).
    Rect GetScreenRect(Camera* camera);
};

struct GUIText : GUIElement
{
    void set_text(ScriptString* value);
    // The element's material, or the built-in font material made for it.
    ScriptRef<Material> get_material();
    void set_color(Color value);
};

struct GUITexture : GUIElement
{
    Color get_color();
    void set_color(Color value);
    void set_texture(Texture* value);
    Rect get_pixelInset();
    void set_pixelInset(Rect value);
};

struct GUILayer : Behaviour
{
    // The element under the screen point for this layer's camera, or null.
    ScriptRef<GUIElement> HitTest(Vector3 screenPosition);
};

void RegisterGUILayerClasses(ScriptImage* engineImage);
} // namespace OrvexEngine
