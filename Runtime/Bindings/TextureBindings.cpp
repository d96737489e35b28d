// OrvexEngine.Texture: sizes, wrap mode, texel size and the graphics API's handle of any
// texture.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Textures/Texture.h"

namespace texture_bindings
{
// Asks for the base class, so the calls below serve any kind of texture and not just Texture2D.
Texture& Self(const ScriptObject* self) { return *RequireNative<Texture>(self); }

// Width and height are those of the texture's data, not of an upload size that padding may have
// made larger.
int32_t Internal_GetWidth(ScriptObject* texture) { return Self(texture).GetDataWidth(); }
int32_t Internal_GetHeight(ScriptObject* texture) { return Self(texture).GetDataHeight(); }
int32_t get_wrapMode(ScriptObject* self) { return Self(self).GetWrapMode(); }
void INTERNAL_get_texelSize(ScriptObject* self, ScriptVector2* out)
{
    // The receiver is resolved before out is touched, so a call that raises leaves the caller's
    // vector as it was.
    const Texture& texture = Self(self);
    texture.GetTexelSize(out->x, out->y);
}
// The handle goes back through a pointer argument and not as the return value; a script signature
// has to match that.
void INTERNAL_CALL_GetNativeTexturePtr(ScriptObject* self, void** out) { *out = Self(self).GetNativeTexturePtr(); }
} // namespace texture_bindings

void RegisterTextureBindings()
{
    using namespace texture_bindings;
    // The names carry no parameter lists; the script class and method alone pick the function.
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.Texture::Internal_GetWidth", Internal_GetWidth),
        BINDING("OrvexEngine.Texture::Internal_GetHeight", Internal_GetHeight),
        BINDING("OrvexEngine.Texture::get_wrapMode", get_wrapMode),
        BINDING("OrvexEngine.Texture::INTERNAL_get_texelSize", INTERNAL_get_texelSize),
        BINDING("OrvexEngine.Texture::INTERNAL_CALL_GetNativeTexturePtr", INTERNAL_CALL_GetNativeTexturePtr),
    };
    RegisterBindingTable(entries);
}
