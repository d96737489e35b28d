// OrvexEngine.RenderTexture: the stored size of a render texture.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Renderers/RenderTexture.h"

namespace rendertexture_bindings
{
// Lets scripts read the data width and height from the native render texture, which is looked up
// anew on each call and has to exist; nothing here changes the texture, and both getters are
// entered in one table below.
int32_t Internal_GetWidth(ScriptObject* texture) { return RequireNative<RenderTexture>(texture)->GetDataWidth(); }
int32_t Internal_GetHeight(ScriptObject* texture) { return RequireNative<RenderTexture>(texture)->GetDataHeight(); }
} // namespace rendertexture_bindings

void RegisterRenderTextureBindings()
{
    using namespace rendertexture_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.RenderTexture::Internal_GetWidth", Internal_GetWidth),
        BINDING("OrvexEngine.RenderTexture::Internal_GetHeight", Internal_GetHeight),
    };
    RegisterBindingTable(entries);
}
