// OrvexEngine.GUIText: its text, its material (the element's own instance, made on first read
// and kept) and its colour in 8 bits a channel. A null or destroyed element raises
// NullReferenceException.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Settings/BuiltinResources.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/GUIText.h"

#include <algorithm>

namespace guitext_bindings
{
GUIText& Self(const ScriptObject* self) { return *RequireNative<GUIText>(self); }

uint8_t ToByte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

void set_text(ScriptObject* self, ScriptString* text)
{
    GUIText& element = Self(self);
    element.SetText(text != nullptr ? core::string(ScriptStringToUtf8(text).c_str()) : core::string());
}

ScriptObject* get_material(ScriptObject* self)
{
    GUIText& element = Self(self);
    Material* material = element.GetMaterial();
    if (material == nullptr)
    {
        // The built-in font material; this content's resources name it after the font (see
        // docs), so the element's drawing material stands in when "Font.mat" is not there.
        BuiltinResourceTable& table = GetBuiltinResources();
        if (table.FindInstanceID(Material::GetTypeStatic(), core::string("Font.mat")) != 0)
            material = dynamic_pptr_cast<Material>(FindBuiltinResource(table, Material::GetTypeStatic(), core::string("Font.mat")));
        Font* font = nullptr;
        if (material == nullptr)
            element.GetFontAndMaterial(font, material);
    }
    Material* instance = Material::GetInstantiatedMaterial(material, element, false);
    if (instance != material)
        element.SetMaterial(instance);
    return instance != nullptr ? ReturnObject(instance) : nullptr;
}

void INTERNAL_set_color(ScriptObject* self, const ColorRGBA* color)
{
    Self(self).SetColor(Color32(ToByte(color->r), ToByte(color->g), ToByte(color->b), ToByte(color->a)));
}
} // namespace guitext_bindings

void RegisterGUITextBindings()
{
    using namespace guitext_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.GUIText::set_text", set_text),
        BINDING("OrvexEngine.GUIText::get_material", get_material),
        BINDING("OrvexEngine.GUIText::INTERNAL_set_color", INTERNAL_set_color),
    };
    RegisterBindingTable(entries);
}
