// OrvexEngine.LineRenderer: the colours at the two ends of the line's gradient. A null or
// destroyed receiver raises NullReferenceException.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Renderers/LineRenderer.h"

namespace linerenderer_bindings
{
LineRenderer& Self(const ScriptObject* self) { return *RequireNative<LineRenderer>(self); }

void INTERNAL_set_startColor(ScriptObject* self, const ColorRGBA* color) { Self(self).SetStartColor(*color); }
void INTERNAL_set_endColor(ScriptObject* self, const ColorRGBA* color) { Self(self).SetEndColor(*color); }
} // namespace linerenderer_bindings

void RegisterLineRendererBindings()
{
    using namespace linerenderer_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.LineRenderer::INTERNAL_set_startColor", INTERNAL_set_startColor),
        BINDING("OrvexEngine.LineRenderer::INTERNAL_set_endColor", INTERNAL_set_endColor),
    };
    RegisterBindingTable(entries);
}
