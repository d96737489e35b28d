// OrvexEngine.Light: colour, intensity and shadow strength. Each write makes the light's shared
// data its own first, so lights that shared it keep their values. A null or destroyed receiver
// raises NullReferenceException.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Lighting/Light.h"

#include <cmath>

namespace light_bindings
{
Light& Self(const ScriptObject* self) { return *RequireNative<Light>(self); }

void INTERNAL_get_color(ScriptObject* self, ColorRGBA* out) { *out = Self(self).GetColor(); }
void INTERNAL_set_color(ScriptObject* self, const ColorRGBA* color) { Self(self).SetColor(*color); }
float get_intensity(ScriptObject* self) { return Self(self).GetIntensity(); }
void set_intensity(ScriptObject* self, float intensity) { Self(self).SetIntensity(intensity); }
float get_shadowStrength(ScriptObject* self) { return Self(self).GetShadowStrength(); }

// Clamped to 0..1 (NaN: 1); a value that had to change is reported against the light.
void set_shadowStrength(ScriptObject* self, float strength)
{
    Light& light = Self(self);
    float clamped = strength < 0.0f ? 0.0f : std::fmin(strength, 1.0f);
    if (std::isnan(strength))
        clamped = 1.0f;
    if (!(clamped == strength))
        BINDING_WARNING(FormatString("Shadow strength %f was clamped to 0..1 range.", double(strength)).c_str(), light.GetInstanceID());
    light.SetShadowStrength(clamped);
}
} // namespace light_bindings

void RegisterLightBindings()
{
    using namespace light_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.Light::INTERNAL_get_color", INTERNAL_get_color),
        BINDING("OrvexEngine.Light::INTERNAL_set_color", INTERNAL_set_color),
        BINDING("OrvexEngine.Light::get_intensity", get_intensity),
        BINDING("OrvexEngine.Light::set_intensity", set_intensity),
        BINDING("OrvexEngine.Light::get_shadowStrength", get_shadowStrength),
        BINDING("OrvexEngine.Light::set_shadowStrength", set_shadowStrength),
    };
    RegisterBindingTable(entries);
}
