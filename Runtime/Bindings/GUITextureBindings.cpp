// OrvexEngine.GUITexture: its tint, texture and pixel inset. Setting the tint or the texture
// rebuilds the element's property sheet; the inset does not. A null or destroyed element raises
// NullReferenceException.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/GUIElements/GUITexture.h"
#include "Runtime/Textures/Texture.h"

namespace guitexture_bindings
{
// Gives script code access to a native GUI texture element. An entry point resolves its script
// object through this helper first, then does its work with one getter or setter of the element,
// taking colours and rectangles by pointer. The registration function at the end ties the script
// method names to these functions, and no state is kept here between calls.
GUITexture& Self(const ScriptObject* self) { return *RequireNative<GUITexture>(self); }

void INTERNAL_get_color(ScriptObject* self, ColorRGBA* result) { *result = Self(self).GetColor(); }
void INTERNAL_set_color(ScriptObject* self, const ColorRGBA* color) { Self(self).SetColor(*color); }
// The element is looked up as required but the texture only as optional, so a call without a
// texture still reaches the element.
void set_texture(ScriptObject* self, ScriptObject* texture) { Self(self).SetTexture(OptionalNative<Texture>(texture)); }
void INTERNAL_get_pixelInset(ScriptObject* self, ScriptRect* result)
{
    // The rectangle is copied member by member because the script side uses its own rectangle
    // type.
    const Rectf& inset = Self(self).GetPixelInset();
    *result = ScriptRect{ inset.x, inset.y, inset.width, inset.height };
}
void INTERNAL_set_pixelInset(ScriptObject* self, const ScriptRect* inset) { Self(self).SetPixelInset(Rectf(inset->x, inset->y, inset->width, inset->height)); }
} // namespace guitexture_bindings

void RegisterGUITextureBindings()
{
    using namespace guitexture_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.GUITexture::INTERNAL_get_color", INTERNAL_get_color),
        BINDING("OrvexEngine.GUITexture::INTERNAL_set_color", INTERNAL_set_color),
        BINDING("OrvexEngine.GUITexture::set_texture", set_texture),
        BINDING("OrvexEngine.GUITexture::INTERNAL_get_pixelInset", INTERNAL_get_pixelInset),
        BINDING("OrvexEngine.GUITexture::INTERNAL_set_pixelInset", INTERNAL_set_pixelInset),
    };
    RegisterBindingTable(entries);
}
