// OrvexEngine.Material: properties by name ID (Shader.PropertyToID), texture transforms,
// copies and keywords. Getters of a property the material lacks answer the neutral value and
// raise nothing. A null or destroyed receiver raises NullReferenceException.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Textures/Texture.h"

namespace material_bindings
{
// Each call below resolves its receiver through here before it touches the material, so a bad
// receiver raises with nothing changed.
Material& Self(const ScriptObject* self) { return *RequireNative<Material>(self); }
// Wraps an ID the script already holds; no text is looked up, so the property calls stay cheap.
FastPropertyName Name(int32_t id) { return FastPropertyName(id); }

void SetFloatImpl(ScriptObject* self, int32_t name, float value) { Self(self).SetFloat(Name(name), value); }
// Integers share the float store, so they are exact only up to 2^24 in magnitude: 16777217 is kept
// as 16777216. GetFloatImpl reads the value back.
void SetIntImpl(ScriptObject* self, int32_t name, int32_t value) { Self(self).SetFloat(Name(name), float(value)); }
void INTERNAL_CALL_SetColorImpl(ScriptObject* self, int32_t name, const ColorRGBA* value) { Self(self).SetColor(Name(name), *value); }
// Vectors share the colours' store.
void INTERNAL_CALL_SetVectorImpl(ScriptObject* self, int32_t name, const ColorRGBA* value) { Self(self).SetColor(Name(name), *value); }
// The receiver is resolved before the texture, so a bad receiver is reported first. The texture
// goes through OptionalNative, not RequireNative, because it is not a required argument.
void SetTextureImpl(ScriptObject* self, int32_t name, ScriptObject* texture)
{
    Material& material = Self(self);
    material.SetTexture(Name(name), OptionalNative<Texture>(texture));
}
float GetFloatImpl(ScriptObject* self, int32_t name) { return Self(self).GetFloat(Name(name)); }
void INTERNAL_CALL_GetColorImpl(ScriptObject* self, int32_t name, ColorRGBA* out) { *out = Self(self).GetColor(Name(name)); }
// Reads the same store as the colour getter, so a value set as a colour can be read as a vector
// and the other way round.
void INTERNAL_CALL_GetVectorImpl(ScriptObject* self, int32_t name, ColorRGBA* out) { *out = Self(self).GetColor(Name(name)); }
ScriptObject* GetTextureImpl(ScriptObject* self, int32_t name) { return ReturnObject(Self(self).GetTexture(Name(name))); }
// The caller must provide room for four floats: scale x, scale y, offset x, offset y, the order
// the two setters below rely on.
void INTERNAL_CALL_GetTextureScaleAndOffsetImpl(ScriptObject* self, int32_t name, float* out) { Self(self).GetTextureScaleAndOffset(Name(name), out); }

// The material sets scale and offset together, so the current pair is read first and its scale
// written back. With scale (2, 2) and offset (0, 0), setting (0.5, 0) leaves scale (2, 2) and
// offset (0.5, 0).
void INTERNAL_CALL_SetTextureOffsetImpl(ScriptObject* self, int32_t name, const Vector2f* offset)
{
    Material& material = Self(self);
    float current[4];
    material.GetTextureScaleAndOffset(Name(name), current);
    material.SetTextureScaleAndOffset(Name(name), Vector2f(current[0], current[1]), *offset);
}

// The mirror of the offset setter: elements 2 and 3, the current offset, are written back beside
// the new scale.
void INTERNAL_CALL_SetTextureScaleImpl(ScriptObject* self, int32_t name, const Vector2f* scale)
{
    Material& material = Self(self);
    float current[4];
    material.GetTextureScaleAndOffset(Name(name), current);
    material.SetTextureScaleAndOffset(Name(name), *scale, Vector2f(current[2], current[3]));
}

int32_t HasProperty(ScriptObject* self, int32_t name) { return ReturnBool(Self(self).HasProperty(Name(name))); }

// The script's new Material(source): a copy of the source bound to the new script object.
void Internal_CreateWithMaterial(ScriptObject* managed, ScriptObject* source)
{
    // Both objects are checked before the copy is made. A raise after that point would leave a new
    // material that no script object refers to.
    Material* original = RequireNative<Material>(source);
    CheckNullReference(managed);
    Material* copy = Material::CreateMaterialFromMaterial(original, 0);
    // Ties the copy to the script object, which from then on resolves to the copy and not to the
    // source.
    BindScriptingWrapper(managed, copy);
}

// Past the keyword table's 256 names the shader runtime logs once and the keyword does nothing.
void EnableKeyword(ScriptObject* self, ScriptString* keyword)
{
    // Resolved before the keyword is converted, so a bad receiver raises first.
    Material& material = Self(self);
    material.EnableKeyword(ScriptingStringToCore(keyword).c_str());
}
void DisableKeyword(ScriptObject* self, ScriptString* keyword)
{
    Material& material = Self(self);
    // The converted string is a temporary that lives until the end of this statement, so its
    // pointer is valid during the call but must not be used later.
    material.DisableKeyword(ScriptingStringToCore(keyword).c_str());
}
} // namespace material_bindings

void RegisterMaterialBindings()
{
    using namespace material_bindings;
    // Functions named INTERNAL_CALL_ take structures by pointer or fill an output through one; the
    // rest pass plain values and script objects. A new entry should keep to that split.
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.Material::SetFloatImpl", SetFloatImpl),
        BINDING("OrvexEngine.Material::SetIntImpl", SetIntImpl),
        BINDING("OrvexEngine.Material::INTERNAL_CALL_SetColorImpl", INTERNAL_CALL_SetColorImpl),
        BINDING("OrvexEngine.Material::INTERNAL_CALL_SetVectorImpl", INTERNAL_CALL_SetVectorImpl),
        BINDING("OrvexEngine.Material::SetTextureImpl", SetTextureImpl),
        BINDING("OrvexEngine.Material::GetFloatImpl", GetFloatImpl),
        BINDING("OrvexEngine.Material::INTERNAL_CALL_GetColorImpl", INTERNAL_CALL_GetColorImpl),
        BINDING("OrvexEngine.Material::INTERNAL_CALL_GetVectorImpl", INTERNAL_CALL_GetVectorImpl),
        BINDING("OrvexEngine.Material::GetTextureImpl", GetTextureImpl),
        BINDING("OrvexEngine.Material::INTERNAL_CALL_GetTextureScaleAndOffsetImpl", INTERNAL_CALL_GetTextureScaleAndOffsetImpl),
        BINDING("OrvexEngine.Material::INTERNAL_CALL_SetTextureOffsetImpl", INTERNAL_CALL_SetTextureOffsetImpl),
        BINDING("OrvexEngine.Material::INTERNAL_CALL_SetTextureScaleImpl", INTERNAL_CALL_SetTextureScaleImpl),
        BINDING("OrvexEngine.Material::HasProperty", HasProperty),
        BINDING("OrvexEngine.Material::Internal_CreateWithMaterial", Internal_CreateWithMaterial),
        BINDING("OrvexEngine.Material::EnableKeyword", EnableKeyword),
        BINDING("OrvexEngine.Material::DisableKeyword", DisableKeyword),
    };
    RegisterBindingTable(entries);
}
