/*
 * Lets animation curves drive a renderer: its material slots, the float, vector and colour
 * properties of its materials, and its shadow-receiving flag. GenerateBinding turns a curve's path
 * into a packed 32-bit attribute, BindValue puts that into the form kept in the bound curve, and
 * the getters and setters decode it on each access. Animated property values go to the renderer's
 * own property sheet, so the materials themselves stay unchanged. The binding objects are shared
 * statics, registered with the animation module at initialisation and unregistered before cleanup
 * deletes them.
 */
#include "Runtime/Renderers/RendererAnimationBindings.h"

#include "Runtime/Assets/GenericPropertyBinding.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Shading/Material.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>

namespace rendereranim_detail
{
// A material attribute packs three parts: bits 0 to 27 hold the name (its hash in a clip's
// binding, its registered index once bound), bits 28 and 29 the component, bits 30 and 31 the
// type. The green channel of a colour is component 1 and type 1, so 0x50000000 is combined with
// the name bits.
constexpr uint32_t kNameMask = 0x0FFFFFFFu;
constexpr uint32_t kTypeVector = 0, kTypeColor = 1, kTypeFloat = 2;
constexpr int32_t kRendererBinding = 21, kMaterialBinding = 22, kGenericBinding = 26;

Renderer* RendererOf(const BoundCurve& bound) { return dynamic_pptr_cast<Renderer>(bound.targetObject); }

// The renderer's own sheet, made or copied so that nodes holding the previous one keep it.
ShaderPropertySheet& SheetForWrite(Renderer& renderer)
{
    ShaderPropertySheet* current = renderer.GetRendererData().node.customProperties;
    // A count of one means that only the renderer holds the sheet, so writing in place can't
    // change what a render node reads.
    if (current != nullptr && current->GetRefCount() == 1)
        return *current;
    ShaderPropertySheet* fresh = current != nullptr ? ORVEX_NEW(ShaderPropertySheet, kMemShader)(*current, kMemShader) : ShaderPropertySheet::Create(kMemShader);
    renderer.SetCustomProperties(fresh); // takes its own reference
    // Drops the creating reference, which leaves the renderer's as the only one. Otherwise the
    // count would stay above one and every later write would copy the sheet again.
    fresh->Release(kMemShader);
    return *fresh;
}

float ReceiveShadowsGetter(Object& target, const BoundCurve&)
{
    const Renderer* r = dynamic_pptr_cast<Renderer>(&target);
    return r != nullptr && (r->GetRendererData().node.flags & kRendererReceiveShadows) != 0 ? 1.0f : 0.0f;
}

void ReceiveShadowsSetter(Object& target, const BoundCurve&, float value)
{
    Renderer* r = dynamic_pptr_cast<Renderer>(&target);
    if (r == nullptr)
        return;
    uint32_t& flags = r->GetRendererData().node.flags;
    // The curve value is a float, so anything further than 0.001 from zero counts as on: a blend
    // at 0.5 sets the flag, 0.0005 clears it.
    if (value > 0.001f || value < -0.001f)
        flags |= kRendererReceiveShadows;
    else
        flags &= ~kRendererReceiveShadows;
}

RendererAnimationBinding* s_Renderer = nullptr;
RendererMaterialAnimationBinding* s_Material = nullptr;
GenericPropertyBinding* s_Generic = nullptr;
} // namespace rendereranim_detail

uint32_t AnimationPathCRC(const char* text, size_t length)
{
    return static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(text), static_cast<uInt>(length)));
}

// ---- Material slots ----------------------------------------------------------------------------

bool RendererAnimationBinding::GenerateBinding(const core::string& attribute, bool isPPtrCurve, GenericBinding& out) const
{
    static const char kPrefix[] = "m_Materials.Array.data[";
    const char* path = attribute.c_str();
    if (!isPPtrCurve || std::strncmp(path, kPrefix, sizeof(kPrefix) - 1) != 0)
        return false;
    const char* open = std::strchr(path, '[');
    if (open == nullptr || std::strchr(open, ']') == nullptr)
        return false;
    // "m_Materials.Array.data[2]" gives slot 2. The number isn't compared with a material count
    // here, because no renderer is at hand; the value accessors do that.
    const long slot = std::strtol(open + 1, nullptr, 10);
    if (slot == -1)
        return false;
    out.attribute = static_cast<uint32_t>(slot);
    return true;
}

const RuntimeTypeInfo* RendererAnimationBinding::BindValue(Object&, const GenericBinding& binding, BoundCurve& out) const
{
    out.attribute = binding.attribute;
    return Material::GetTypeStatic();
}

// The slot is checked against the current material count on each access, since the list can be
// resized after binding. A slot out of range reads as 0, the same as an empty one.
int32_t RendererAnimationBinding::GetPPtrValue(const BoundCurve& bound) const
{
    const Renderer* r = rendereranim_detail::RendererOf(bound);
    return r != nullptr && static_cast<int32_t>(bound.attribute) >= 0 && static_cast<int32_t>(bound.attribute) < r->GetMaterialCount()
               ? r->GetMaterial(static_cast<int32_t>(bound.attribute))
               : 0;
}

void RendererAnimationBinding::SetPPtrValue(const BoundCurve& bound, int32_t instanceID) const
{
    Renderer* r = rendereranim_detail::RendererOf(bound);
    // A slot past the end is ignored, so a curve doesn't grow the material list.
    if (r != nullptr && static_cast<int32_t>(bound.attribute) >= 0 && static_cast<int32_t>(bound.attribute) < r->GetMaterialCount())
        r->SetMaterialID(instanceID, static_cast<int32_t>(bound.attribute));
}

// ---- Material properties -------------------------------------------------------------------

bool RendererMaterialAnimationBinding::GenerateBinding(const core::string& attribute, bool isPPtrCurve, GenericBinding& out) const
{
    using namespace rendereranim_detail;
    static const char kPrefix[] = "material.";
    const char* path = attribute.c_str();
    if (isPPtrCurve || std::strncmp(path, kPrefix, sizeof(kPrefix) - 1) != 0)
        return false;
    const core::string rest(path + sizeof(kPrefix) - 1);
    const size_t dot = rest.find('.');
    // "material._Color.g" splits into the name _Color and the suffix g. Without a dot the whole
    // remainder names a float property.
    const core::string name = dot == core::string::npos ? rest : rest.substr(0, dot);
    const uint32_t crc = AnimationPathCRC(name.c_str(), name.size()) & kNameMask;
    // Registered now, so that binding finds the name again by its hash.
    FastPropertyName::IndexOf(name.c_str());
    if (dot == core::string::npos)
    {
        // The top bit alone encodes type 2, float, with component 0.
        out.attribute = 0x80000000u | crc;
        return true;
    }
    const core::string suffix = rest.substr(dot + 1);
    if (suffix.size() != 1)
        return false;
    static const char kColor[] = "rgba", kVector[] = "xyzw";
    const char* c = std::strchr(kColor, suffix[0]);
    const char* v = std::strchr(kVector, suffix[0]);
    // strchr also finds the terminating zero, at index 4, which wouldn't fit the two component
    // bits. The two sets share no letter, so the suffix alone decides between colour and vector.
    if (suffix[0] == '\0' || (c == nullptr && v == nullptr))
        return false;
    const uint32_t component = static_cast<uint32_t>(c != nullptr ? c - kColor : v - kVector);
    out.attribute = crc | (component << 28) | ((c != nullptr ? kTypeColor : kTypeVector) << 30);
    return true;
}

const RuntimeTypeInfo* RendererMaterialAnimationBinding::BindValue(Object&, const GenericBinding& binding, BoundCurve& out) const
{
    using namespace rendereranim_detail;
    // Bindings read from a clip arrive hashed: the name is whichever registered one has the hash.
    const uint32_t index = static_cast<uint32_t>(FindPropertyNameByHash(binding.attribute & kNameMask).index);
    // Replaces the hash with the name's index and keeps the upper four bits, so the value
    // accessors can build the property name without a search.
    out.attribute = (index & kNameMask) | (binding.attribute & ~kNameMask);
    return &BuiltinTypes::Float;
}

// Looks in the renderer's sheet first, because earlier animated writes live there and override the
// materials. Failing that, the first slot whose material has the property supplies the value, and
// with no such slot the result is 0.
float RendererMaterialAnimationBinding::GetFloatValue(const BoundCurve& bound) const
{
    using namespace rendereranim_detail;
    Renderer* r = RendererOf(bound);
    if (r == nullptr)
        return 0.0f;
    const FastPropertyName name(static_cast<int32_t>(bound.attribute & kNameMask));
    const uint32_t component = (bound.attribute >> 28) & 3u, type = bound.attribute >> 30;
    // GenerateBinding produces only types 0 to 2; type 3 reads as 0 here and is ignored on
    // writing.
    if (type == 3)
        return 0.0f;
    if (const ShaderPropertySheet* sheet = r->GetRendererData().node.customProperties)
    {
        const int index = sheet->FindPropertyIndex(name, type == kTypeFloat ? kShaderPropFloat : kShaderPropVector);
        if (index >= 0)
        {
            if (type == kTypeFloat)
                return sheet->GetFloat(index);
            float v[4];
            sheet->GetVector(index, v);
            return v[component];
        }
    }
    for (int32_t slot = 0; slot < r->GetMaterialCount(); ++slot)
    {
        PPtr<Material> reference;
        reference.SetInstanceID(r->GetMaterial(slot));
        Material* material = reference;
        if (material == nullptr || !material->HasProperty(name))
            continue;
        if (type == kTypeFloat)
            return material->GetFloat(name);
        // Vectors are read through the colour call too: x, y, z, w arrive as r, g, b, a, so one
        // component index serves both.
        const ColorRGBA c = material->GetColor(name);
        const float v[4] = { c.r, c.g, c.b, c.a };
        return v[component];
    }
    return 0.0f;
}

// Writes one component per call into the renderer's unshared sheet, so an animated colour is built
// up over several calls.
void RendererMaterialAnimationBinding::SetFloatValue(const BoundCurve& bound, float value) const
{
    using namespace rendereranim_detail;
    Renderer* r = RendererOf(bound);
    if (r == nullptr)
        return;
    const uint32_t component = (bound.attribute >> 28) & 3u, type = bound.attribute >> 30;
    if (type == 3)
        return;
    const FastPropertyName name(static_cast<int32_t>(bound.attribute & kNameMask));
    ShaderPropertySheet& sheet = SheetForWrite(*r);
    // A property the sheet lacks starts from zero in its other components, not from the material.
    static const float kZero[4] = { 0, 0, 0, 0 };
    if (type == kTypeFloat)
        sheet.SetFloat(name, value);
    else
        sheet.SetVectorComponent(name, static_cast<int>(component), value, kZero, type == kTypeColor ? kSheetGammaColor : 0u);
    // The hash must follow the contents: Renderer::SetPropertyBlock skips its copy when the hashes
    // match, so a stale one could make it keep the wrong values.
    sheet.ComputeHash();

    // An animated emission colour reaches the realtime GI once per colour: a clip writes the
    // channels red, green, blue in order, so the blue write carries the finished colour.
    if (component != 2 || r->GetRendererData().node.dynamicLightmapIndex > 0xFFFD)
        return;
    static const FastPropertyName s_EmissionColor("_EmissionColor");
    if (name.index != s_EmissionColor.index)
        return;
    IEnlighten* gi = GetGIRuntimeManager();
    const int index = sheet.FindPropertyIndex(name, kShaderPropVector);
    if (gi == nullptr || index < 0)
        return;
    float v[4];
    sheet.GetVector(index, v);
    gi->UpdateEmissiveColor(r, ColorRGBA(v[0], v[1], v[2], v[3]));
}

void ClearAnimatedMaterialProperties(Renderer& renderer)
{
    // Drops the whole sheet, so properties set through SetPropertyBlock go along with the animated
    // ones.
    renderer.ClearPropertyBlock();
}

// ---- Registration ----------------------------------------------------------------------------------

void InitializeRendererAnimationBindings()
{
    using namespace rendereranim_detail;
    VudaravAnimation* animation = GetVudaravAnimation();
    if (animation == nullptr)
        return;
    // This one pointer stands for all three objects: they are made and deleted together. A
    // repeated call reuses them and only registers again, which also avoids adding the shadow
    // property twice.
    if (s_Renderer == nullptr)
    {
        s_Renderer = ORVEX_NEW(RendererAnimationBinding, kMemAnimation)();
        s_Material = ORVEX_NEW(RendererMaterialAnimationBinding, kMemAnimation)();
        s_Generic = ORVEX_NEW(GenericPropertyBinding, kMemAnimation)();
        s_Generic->Register("m_ReceiveShadows", &BuiltinTypes::Bool, &ReceiveShadowsGetter, &ReceiveShadowsSetter);
    }
    animation->RegisterCustomBinding(Renderer::GetTypeStatic(), kRendererBinding, s_Renderer);
    animation->RegisterCustomBinding(Renderer::GetTypeStatic(), kMaterialBinding, s_Material);
    animation->RegisterCustomBinding(Renderer::GetTypeStatic(), kGenericBinding, s_Generic);
}

void CleanupRendererAnimationBindings()
{
    using namespace rendereranim_detail;
    if (s_Renderer == nullptr)
        return;
    // Unregistering comes before deletion because the animation module was given these raw
    // pointers. If the module is already gone, the objects are still deleted.
    if (VudaravAnimation* animation = GetVudaravAnimation())
    {
        animation->UnregisterCustomBinding(kRendererBinding);
        animation->UnregisterCustomBinding(kMaterialBinding);
        animation->UnregisterCustomBinding(kGenericBinding);
    }
    ORVEX_DELETE(s_Renderer, kMemAnimation);
    ORVEX_DELETE(s_Material, kMemAnimation);
    ORVEX_DELETE(s_Generic, kMemAnimation);
    // Null pointers let a later initialisation create the bindings afresh and make a second
    // cleanup return early.
    s_Renderer = nullptr;
    s_Material = nullptr;
    s_Generic = nullptr;
}
