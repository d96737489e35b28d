// OrvexEngine.TrailRenderer: the lifetime of its points and the widths at its two ends. A null
// or destroyed receiver raises NullReferenceException.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Renderers/TrailRenderer.h"

namespace trailrenderer_bindings
{
// Every accessor below goes through here, so the receiver is checked before the renderer is read
// or changed.
TrailRenderer& Self(const ScriptObject* self) { return *RequireNative<TrailRenderer>(self); }

// The namespace keeps this apart from the get_time of the time bindings, which answers the frame
// clock.
float get_time(ScriptObject* self) { return Self(self).GetTime(); }
void set_time(ScriptObject* self, float value) { Self(self).SetTime(value); }
float get_startWidth(ScriptObject* self) { return Self(self).GetStartWidth(); }
void set_startWidth(ScriptObject* self, float value) { Self(self).SetStartWidth(value); }
float get_endWidth(ScriptObject* self) { return Self(self).GetEndWidth(); }
// The two widths are set one at a time, and scripts count on the other staying put: after a start
// of 0.4 and an end of 0.1, a new start of 0.6 leaves the end at 0.1.
void set_endWidth(ScriptObject* self, float value) { Self(self).SetEndWidth(value); }
} // namespace trailrenderer_bindings

void RegisterTrailRendererBindings()
{
    using namespace trailrenderer_bindings;
    // The names stand without parameter lists, while a lookup may add them, as in
    // set_time(System.Single).
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.TrailRenderer::get_time", get_time),
        BINDING("OrvexEngine.TrailRenderer::set_time", set_time),
        BINDING("OrvexEngine.TrailRenderer::get_startWidth", get_startWidth),
        BINDING("OrvexEngine.TrailRenderer::set_startWidth", set_startWidth),
        BINDING("OrvexEngine.TrailRenderer::get_endWidth", get_endWidth),
        BINDING("OrvexEngine.TrailRenderer::set_endWidth", set_endWidth),
    };
    RegisterBindingTable(entries);
}
