/*
 * Keeps a light's render data, its place in the light list and its halo and flare in step while
 * the light is loaded, edited, animated, moved, enabled or removed. An edit makes the record
 * private with UnshareLightData and stores the field; where derived values depend on it, Precalc
 * recomputes them and passes the result on to UpdateHalo and UpdateFlare. Those two reach their
 * managers through the function pointers in s_Managers, and a handle kept on the light tells
 * whether it holds a slot. Animated properties are getter and setter pairs in s_LightBinding,
 * which the class initialisation connects and the clean-up takes down.
 */
#include "Runtime/Lighting/Light.h"

#include "Runtime/Assets/GenericPropertyBinding.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/Serialize/SerializedValueTypes.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Transform/Transform.h"

#include <cmath>
#include <type_traits>

ORVEX_DEFINE_OBJECT_CLASS(Light)

namespace light_detail
{
// The sentinel of a circular list. Its links are null until GetLights first runs, so code has to
// reach the list through GetLights and not through this variable.
BehaviourListNode s_LightList;
LightHaloFlareManagers s_Managers;
LightHaloFlareSettingsQuery s_SettingsQuery = nullptr;

// With no query installed the struct's own defaults apply: halo strength 0.5, flare strength 1 and
// fade speed 3.
LightHaloFlareSettings CurrentSettings() { return s_SettingsQuery != nullptr ? s_SettingsQuery() : LightHaloFlareSettings(); }

template<class TF> inline constexpr bool kLightSafeRead = std::is_same_v<TF, transfer::SafeRead>;
// True for the passes that store into the fields whatever their state. A remapping pass is not
// among them, since it may or may not write; Transfer asks that pass itself.
template<class TF>
inline constexpr bool kLightRead = kLightSafeRead<TF> || std::is_same_v<TF, transfer::StreamedRead> || std::is_same_v<TF, transfer::StreamedReadSwapped>;

// The colour the halo and flare get: the shader colour, in gamma space whatever the project's.
ColorRGBA GammaShaderColor(const SharedLightData& data)
{
    // Only r, g and b are converted, and only when the colour space is 1; alpha is carried over as
    // it stands.
    ColorRGBA c = data.m_ShaderData.color;
    if (GetColorSpace() == 1)
        c = ColorRGBA(LinearToGammaSpace(c.r), LinearToGammaSpace(c.g), LinearToGammaSpace(c.b), c.a);
    return c;
}

// A true result also proves that the game object exists, which is why the halo and flare updates
// may call GetGameObject() after it without a null check.
bool IsLit(const Light& light)
{
    const GameObject* go = light.GetGameObjectPtr();
    return go != nullptr && go->IsActive() && light.GetEnabled();
}

// The cast is unchecked. It holds because InitializeClass registers this callback for the Light
// type, so the receiver has to be a Light pointer.
void OnTransformChangedMessage(void* receiver, int32_t, MessageData&) { static_cast<Light*>(receiver)->OnTransformChanged(); }

// Animated properties.
constexpr int32_t kLightBindingType = 25;
GenericPropertyBinding* s_LightBinding = nullptr;

Light& AsLight(Object& target) { return static_cast<Light&>(target); }
// Curves carry floats, so a bool is anything further than 0.001 from zero: 0.5 and -1 are true,
// 0.0005 is false.
bool AsBool(float value) { return std::fabs(value) > 0.001f; }

// Channels are reached by indexing from r, which relies on r, g, b and a being four consecutive
// floats in that order; 0 to 3 match the names in RegisterBindings.
template<int Channel>
float GetColorChannel(Object& target, const BoundCurve&)
{
    const ColorRGBA c = AsLight(target).GetLightData().m_Color;
    return (&c.r)[Channel];
}
template<int Channel>
void SetColorChannel(Object& target, const BoundCurve&, float value)
{
    Light& light = AsLight(target);
    (&light.GetLightDataForWrite().m_Color.r)[Channel] = value;
    light.Precalc();
}

// A float of the render data, with what a write triggers.
enum class AfterWrite
{
    kNothing,
    kPrecalc,
    kCheckAndPrecalc,
};
template<float SharedLightData::*Field, AfterWrite After>
float GetField(Object& target, const BoundCurve&)
{
    return AsLight(target).GetLightData().*Field;
}
// The check runs before Precalc so that the derived values come from the fields as the check
// leaves them. With kNothing the field is stored and the derived values stay as they were.
template<float SharedLightData::*Field, AfterWrite After>
void SetField(Object& target, const BoundCurve&, float value)
{
    Light& light = AsLight(target);
    light.GetLightDataForWrite().*Field = value;
    if (After == AfterWrite::kCheckAndPrecalc)
        light.GetLightDataForWrite().CheckConsistency();
    if (After != AfterWrite::kNothing)
        light.Precalc();
}
template<float ShadowSettings::*Field>
float GetShadowField(Object& target, const BoundCurve&)
{
    return AsLight(target).GetLightData().m_Shadows.*Field;
}
// Shadow fields are stored without a Precalc, as in SetShadowStrength, so a write here does not
// touch the halo or the flare.
template<float ShadowSettings::*Field>
void SetShadowField(Object& target, const BoundCurve&, float value)
{
    AsLight(target).GetLightDataForWrite().m_Shadows.*Field = value;
}

float GetDrawHalo(Object& target, const BoundCurve&) { return AsLight(target).GetLightData().m_DrawHalo ? 1.0f : 0.0f; }
// The flag decides only whether a halo slot is held, so UpdateHalo alone is enough: it takes a
// slot when the flag turns on and gives it back when it turns off.
void SetDrawHalo(Object& target, const BoundCurve&, float value)
{
    Light& light = AsLight(target);
    light.GetLightDataForWrite().m_DrawHalo = AsBool(value);
    light.UpdateHalo();
}
float GetIntensityProperty(Object& target, const BoundCurve&) { return AsLight(target).GetIntensity(); }
void SetIntensityProperty(Object& target, const BoundCurve&, float value) { AsLight(target).SetIntensity(value); }
float GetRangeProperty(Object& target, const BoundCurve&)
{
    const SharedLightData& data = AsLight(target).GetLightData();
    return data.GetCullingRange();
}
// Anything not above zero, NaN included, is stored as 0, so an animated curve that dips below zero
// cannot leave a negative range.
void SetRangeProperty(Object& target, const BoundCurve&, float value)
{
    Light& light = AsLight(target);
    light.GetLightDataForWrite().m_Range = value > 0.0f ? value : 0.0f;
    light.Precalc();
}

// The strings are the paths that animation curves are matched by, and they follow the field names
// in Transfer. Renaming one here cuts off the curves that use it.
void RegisterBindings(GenericPropertyBinding& binding)
{
    binding.Register("m_Color.r", &BuiltinTypes::Float, &GetColorChannel<0>, &SetColorChannel<0>);
    binding.Register("m_Color.g", &BuiltinTypes::Float, &GetColorChannel<1>, &SetColorChannel<1>);
    binding.Register("m_Color.b", &BuiltinTypes::Float, &GetColorChannel<2>, &SetColorChannel<2>);
    binding.Register("m_Color.a", &BuiltinTypes::Float, &GetColorChannel<3>, &SetColorChannel<3>);
    binding.Register("m_CookieSize", &BuiltinTypes::Float, &GetField<&SharedLightData::m_CookieSize, AfterWrite::kCheckAndPrecalc>,
                     &SetField<&SharedLightData::m_CookieSize, AfterWrite::kCheckAndPrecalc>);
    binding.Register("m_DrawHalo", &BuiltinTypes::Bool, &GetDrawHalo, &SetDrawHalo);
    binding.Register("m_Intensity", &BuiltinTypes::Float, &GetIntensityProperty, &SetIntensityProperty);
    binding.Register("m_Range", &BuiltinTypes::Float, &GetRangeProperty, &SetRangeProperty);
    binding.Register("m_Shadows.m_Strength", &BuiltinTypes::Float, &GetShadowField<&ShadowSettings::m_Strength>, &SetShadowField<&ShadowSettings::m_Strength>);
    binding.Register("m_Shadows.m_Bias", &BuiltinTypes::Float, &GetShadowField<&ShadowSettings::m_Bias>, &SetShadowField<&ShadowSettings::m_Bias>);
    binding.Register("m_Shadows.m_NormalBias", &BuiltinTypes::Float, &GetShadowField<&ShadowSettings::m_NormalBias>,
                     &SetShadowField<&ShadowSettings::m_NormalBias>);
    binding.Register("m_Shadows.m_NearPlane", &BuiltinTypes::Float, &GetShadowField<&ShadowSettings::m_NearPlane>,
                     &SetShadowField<&ShadowSettings::m_NearPlane>);
    binding.Register("m_SpotAngle", &BuiltinTypes::Float, &GetField<&SharedLightData::m_SpotAngle, AfterWrite::kCheckAndPrecalc>,
                     &SetField<&SharedLightData::m_SpotAngle, AfterWrite::kCheckAndPrecalc>);
    binding.Register("m_ColorTemperature", &BuiltinTypes::Float, &GetField<&SharedLightData::m_ColorTemperature, AfterWrite::kNothing>,
                     &SetField<&SharedLightData::m_ColorTemperature, AfterWrite::kNothing>);
}
} // namespace light_detail

using namespace light_detail;

// Links the sentinel to itself on first use. An empty list is therefore a head whose neighbours
// are both the head, and AddToManager can insert without a special case.
BehaviourListNode& GetLights()
{
    if (s_LightList.next == nullptr)
        s_LightList.next = s_LightList.previous = &s_LightList;
    return s_LightList;
}

size_t CountLights()
{
    size_t count = 0;
    ForEachLight([&count](Light&) { ++count; });
    return count;
}

LightHaloFlareManagers& GetLightHaloFlareManagers() { return s_Managers; }
void SetLightHaloFlareSettingsQuery(LightHaloFlareSettingsQuery query) { s_SettingsQuery = query; }

// The light starts as the holder of a fresh record. That reference is given back in
// CleanupBeforeDestroy, not in the destructor.
Light::Light(MemLabelIdentifier label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_ListNode(this), m_LightData(ORVEX_NEW(SharedLightData, label)(label))
{
}

Light::~Light() = default;

// The base clean-up runs while the record still exists. Afterwards the pointer is null, and
// accessors such as GetLightData dereference it unchecked, so the light's data must not be read
// again. The null test lets a second call pass without a second release.
void Light::CleanupBeforeDestroy()
{
    Behaviour::CleanupBeforeDestroy();
    if (m_LightData != nullptr)
    {
        m_LightData->ReleaseCommandBuffers();
        m_LightData->Release();
        m_LightData = nullptr;
    }
}

// The copy is taken before the release: once this light gives up its reference another holder may
// drop the last one, and the source would be gone. Afterwards the old record stays unchanged for
// whoever still holds it, and references obtained earlier from GetLightData may no longer point at
// this light's data.
void Light::UnshareLightData()
{
    if (m_LightData->GetRefCount() == 1)
        return;
    SharedLightData* copy = ORVEX_NEW(SharedLightData, GetMemoryLabel())(GetMemoryLabel(), *m_LightData);
    m_LightData->Release();
    m_LightData = copy;
}

void Light::CheckConsistency()
{
    UnshareLightData();
    m_LightData->CheckConsistency();
}

void Light::ResetToDefaults()
{
    UnshareLightData();
    m_LightData->Reset();
}

// One function serves reading, writing and remapping, so the order of the fields and the Align
// calls are the stored layout. A field that is added, moved or retyped needs a new version number
// and, for old data, a conversion in the safe-read branches.
template<class TransferFunction>
void Light::Transfer(TransferFunction& transfer)
{
    // Only a pass that stores into the record writes it: a remapping pass that only collects
    // the references leaves render data that others hold shared.
    bool writes = kLightRead<TransferFunction>;
    if constexpr (std::is_same_v<TransferFunction, transfer::RemapPPtr>)
        writes = transfer.WritesBack();
    if (writes)
        UnshareLightData();
    SharedLightData& d = *m_LightData;
    transfer.SetVersion(8);
    gameobjecttransfer_detail::TransferComponentFields(*this, transfer);
    Behaviour::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(d.m_Type, "m_Type");
    transfer.Transfer(d.m_Color, "m_Color");
    transfer.Transfer(d.m_Intensity, "m_Intensity");
    transfer.Transfer(d.m_Range, "m_Range");
    transfer.Transfer(d.m_SpotAngle, "m_SpotAngle");
    transfer.Transfer(d.m_CookieSize, "m_CookieSize");
    transfer.Transfer(d.m_Shadows, "m_Shadows");
    transfer.Transfer(d.m_Cookie, "m_Cookie");
    transfer.Transfer(d.m_DrawHalo, "m_DrawHalo");
    transfer.Align();
    transfer.Transfer(d.m_BakingOutput, "m_BakingOutput");
    if constexpr (kLightSafeRead<TransferFunction>)
    {
        // Up to version 6 a single flag stood in place of the baking output. The whole struct is
        // reset first, so that besides the mask only default values remain: a true flag gives
        // 0x20002, a false one 0.
        if (transfer.StoredVersionAtMost(6))
        {
            bool lightmapped = d.m_BakingOutput.lightmappingMask != 0;
            transfer.Transfer(lightmapped, "m_ActuallyLightmapped");
            d.m_BakingOutput = LightBakingOutput();
            d.m_BakingOutput.lightmappingMask = lightmapped ? 0x20002 : 0;
        }
    }
    transfer.Transfer(m_Flare, "m_Flare");
    transfer.Transfer(d.m_RenderMode, "m_RenderMode");
    // The mask travels through a local BitField, which gives it that stored type while the record
    // keeps a plain integer.
    BitField mask{ d.m_CullingMask };
    transfer.Transfer(mask, "m_CullingMask");
    if (d.m_CullingMask != mask.m_Bits) // never a store into a record a pass did not unshare
        d.m_CullingMask = mask.m_Bits;
    transfer.Transfer(d.m_Lightmapping, "m_Lightmapping");
    transfer.Transfer(d.m_AreaSize, "m_AreaSize", 0x200000);
    transfer.Transfer(d.m_BounceIntensity, "m_BounceIntensity");
    transfer.Transfer(d.m_ColorTemperature, "m_ColorTemperature");
    transfer.Transfer(d.m_UseColorTemperature, "m_UseColorTemperature");
    transfer.Align();
    if constexpr (kLightSafeRead<TransferFunction>)
    {
        // The conversions below run after all fields are read, since they combine them: a spot
        // angle of 30 gives a cookie size of 60.
        if (transfer.StoredVersionAtMost(2))
            d.m_CookieSize = 2.0f * d.m_SpotAngle;
        if (transfer.StoredVersionAtMost(5))
        {
            // Doubling comes before the colour space conversion, and the two cannot be swapped
            // because the gamma curve is not linear. A stored 0.5 becomes 1.0, which is then
            // converted only in colour space 1.
            d.m_Intensity *= 2.0f;
            if (GetColorSpace() == 1)
                d.m_Intensity = LinearToGammaSpace(d.m_Intensity);
        }
        if (transfer.StoredVersionAtMost(7))
        {
            d.m_ColorTemperature = 6570.0f;
            d.m_UseColorTemperature = false;
        }
    }
}
ORVEX_DEFINE_BINARY_TRANSFERS(Light)

void Light::AwakeAfterLoad(int32_t awakeMode)
{
    Behaviour::AwakeAfterLoad(awakeMode);
    UnshareLightData();
    m_LightData->m_OwnerInstanceID = GetInstanceID();
    // A light that is not lit at this point gets its transform in AddToManager instead.
    if ((awakeMode & 1) == 0 && IsLit(*this))
        m_LightData->SetTransform(GetGameObject().GetTransform());
    Precalc();
    m_LightData->RefreshCookieInfo();
}

// The transform is taken afresh because OnTransformChanged ignores moves made while the light was
// out of the manager. It has to be in the record before the halo and flare updates, which read the
// position from it.
void Light::AddToManager()
{
    UnshareLightData();
    if (Transform* transform = GetTransformPtr())
        m_LightData->SetTransform(*transform);
    // Unlinking first keeps a light that is already listed from being linked twice. Inserting
    // before the sentinel means adding at the tail, which gives the enabling order.
    m_ListNode.Unlink();
    BehaviourListNode& head = GetLights();
    m_ListNode.previous = head.previous;
    m_ListNode.next = &head;
    head.previous->next = &m_ListNode;
    head.previous = &m_ListNode;
    UpdateHalo();
    UpdateFlare();
}

// Each handle goes back to its empty value, 0 for the halo and -1 for the flare, even when the
// manager's hook is absent, so the next enable asks for a new slot and does not reuse a stale one.
void Light::RemoveFromManager()
{
    m_ListNode.Unlink();
    if (m_HaloHandle != 0)
    {
        if (s_Managers.removeHalo != nullptr)
            s_Managers.removeHalo(m_HaloHandle);
        m_HaloHandle = 0;
    }
    if (m_FlareHandle != -1)
    {
        if (s_Managers.freeFlare != nullptr)
            s_Managers.freeFlare(m_FlareHandle);
        m_FlareHandle = -1;
    }
}

void Light::OnTransformChanged()
{
    if (!IsAddedToManager())
        return;
    UnshareLightData();
    if (Transform* transform = GetTransformPtr())
        m_LightData->SetTransform(*transform);
    Precalc();
}

// The record is recomputed before the halo and flare updates because both take their colour from
// the derived shader colour. Calling them first would show the previous one.
void Light::Precalc()
{
    UnshareLightData();
    // The cookie reference is resolved here into a plain flag, which the culling copies into its
    // records without touching the texture.
    m_LightData->m_HasCookie = static_cast<Texture*>(m_LightData->m_Cookie) != nullptr;
    m_LightData->Precalc();
    UpdateHalo();
    UpdateFlare();
}

void Light::SetColor(const ColorRGBA& color)
{
    UnshareLightData();
    m_LightData->m_Color = color;
    Precalc();
}

// Negative intensities are stored as 0. The animated property comes through here too, so it gets
// the same clamp and Precalc.
void Light::SetIntensity(float intensity)
{
    UnshareLightData();
    m_LightData->m_Intensity = intensity < 0.0f ? 0.0f : intensity;
    Precalc();
}

void Light::SetShadowStrength(float strength)
{
    UnshareLightData();
    m_LightData->m_Shadows.m_Strength = strength;
}

// Brings the halo slot in line with the light's state: takes one when it is needed, refreshes it
// when held, and frees it once the light is unlit or the halo is switched off. With the add or
// update hook missing it leaves without taking a slot.
void Light::UpdateHalo()
{
    const SharedLightData& d = *m_LightData;
    if (d.m_DrawHalo && IsLit(*this))
    {
        if (s_Managers.addHalo == nullptr || s_Managers.updateHalo == nullptr)
            return;
        const float s = CurrentSettings().haloStrength;
        if (m_HaloHandle == 0)
        {
            // Handle 0 means that no record was given; the member then stays 0 and the next update
            // tries again.
            m_HaloHandle = s_Managers.addHalo();
            if (m_HaloHandle == 0)
                return;
        }
        const float strength = LinearToGammaSpace(s);
        ColorRGBA c = GammaShaderColor(d);
        c = ColorRGBA(c.r * strength, c.g * strength, c.b * strength, c.a * strength);
        // An area light is measured by its longer side, other types by their range. With a halo
        // strength of 0.5 and a range of 10 the size passed on is 5.
        const float extent = d.m_Type == kLightArea ? std::max(d.m_AreaSize.x, d.m_AreaSize.y) : d.m_Range;
        s_Managers.updateHalo(m_HaloHandle, d.GetWorldPosition(), ToColor32(c), GetGameObject().GetLayerMask(), s * extent);
    }
    else if (m_HaloHandle != 0)
    {
        if (s_Managers.removeHalo != nullptr)
            s_Managers.removeHalo(m_HaloHandle);
        m_HaloHandle = 0;
    }
}

// Works like UpdateHalo, but the empty handle is -1, so 0 is a usable flare handle. It also needs
// a flare reference that is set and valid.
void Light::UpdateFlare()
{
    const SharedLightData& d = *m_LightData;
    if (!m_Flare.IsNull() && m_Flare.IsValid() && IsLit(*this))
    {
        if (s_Managers.addFlare == nullptr || s_Managers.updateFlare == nullptr)
            return;
        const bool directional = d.m_Type == kLightDirectional;
        // A directional light has no meaningful position, so its forward axis goes in the same
        // argument and the flag tells the manager which of the two it got.
        const Vector3f where = directional ? d.GetForward() : d.GetWorldPosition();
        if (m_FlareHandle == -1)
            m_FlareHandle = s_Managers.addFlare();
        const LightHaloFlareSettings settings = CurrentSettings();
        s_Managers.updateFlare(m_FlareHandle, m_Flare.GetInstanceID(), where, directional, GammaShaderColor(d), GetGameObject().GetLayerMask(), 6,
                               settings.flareStrength, settings.flareFadeSpeed);
    }
    else if (m_FlareHandle != -1)
    {
        if (s_Managers.freeFlare != nullptr)
            s_Managers.freeFlare(m_FlareHandle);
        m_FlareHandle = -1;
    }
}

// The result indexes the array passed in. A white light of intensity 1 with shadows scores 16, so
// it beats a white one of intensity 10 without shadows but loses to one of 17.
int32_t ChooseMainLight(const SharedLightData* const* lights, size_t count)
{
    int32_t chosen = -1;
    // Starting below zero lets a light that scores exactly 0, such as a black one, still be chosen
    // when nothing better exists.
    float best = -1.0f;
    for (size_t i = 0; i < count; ++i)
    {
        const SharedLightData& d = *lights[i];
        if (d.m_RenderMode == kLightRenderModeNotImportant)
            continue;
        float score = d.m_Intensity * (0.3f * d.m_Color.r + 0.59f * d.m_Color.g + 0.11f * d.m_Color.b);
        if (d.m_Shadows.m_Type != 0)
            score *= 16.0f;
        if (score > best)
        {
            best = score;
            chosen = static_cast<int32_t>(i);
        }
    }
    return chosen;
}

// The two vectors are filled in step, so the index chosen from the data also finds the light. The
// data pointers are borrowed without a reference and are valid only while no light is written to.
Light* FindMainDirectionalLight(bool visibleOnly)
{
    std::vector<Light*> candidates;
    std::vector<const SharedLightData*> data;
    ForEachLight(
        [&](Light& light)
        {
            const SharedLightData& d = light.GetLightData();
            if (d.m_Type != kLightDirectional || (visibleOnly && !IsLightVisible(d, 0xFFFFFFFFu)))
                return;
            candidates.push_back(&light);
            data.push_back(&d);
        });
    const int32_t chosen = ChooseMainLight(data.data(), data.size());
    return chosen >= 0 ? candidates[static_cast<size_t>(chosen)] : nullptr;
}

std::vector<Light*> GetLightsOfTypeInLayer(int32_t type, int32_t layer)
{
    std::vector<Light*> out;
    ForEachLight(
        [&](Light& light)
        {
            const SharedLightData& d = light.GetLightData();
            // The layer is range-checked before the shift, since shifting a 32-bit value by 32 or
            // more, or by a negative count, is undefined. A layer outside 0 to 31 gives an empty
            // result.
            if (d.m_Type == type && layer >= 0 && layer < 32 && (d.m_CullingMask & (1u << layer)) != 0)
                out.push_back(&light);
        });
    return out;
}

namespace light_detail
{
// Every light, enabled or not: a disabled one keeps its final colour for when it comes back.
void RecalculateAllLightColors()
{
    dynamic_array<Object*> lights(kMemTempAlloc);
    Object::FindObjectsOfType(Light::GetTypeStatic(), lights);
    for (Object* light : lights)
        static_cast<Light*>(light)->Precalc();
}
} // namespace light_detail

void Light::InitializeClass()
{
    SetRecalculateLightColorsFunction(&light_detail::RecalculateAllLightColors);
    GetMessageHandler().RegisterMessageCallback(GetTypeStatic(), Messages::kTransformChanged, &OnTransformChangedMessage, &BuiltinTypes::Int);
    RegisterFieldRename("Light", "m_IndirectIntensity", "m_BounceIntensity");
    AddAnimationBindingRegistration(&InitializeLightAnimationBindings);
}

void Light::CleanupClass()
{
    SetRecalculateLightColorsFunction(nullptr);
    CleanupLightAnimationBindings();
}

// May run more than once: the binding is built the first time and registered again as it is later.
// Without an animation module nothing is allocated.
void InitializeLightAnimationBindings()
{
    VudaravAnimation* animation = GetVudaravAnimation();
    if (animation == nullptr)
        return;
    if (s_LightBinding == nullptr)
    {
        s_LightBinding = ORVEX_NEW(GenericPropertyBinding, kMemAnimation)();
        RegisterBindings(*s_LightBinding);
    }
    animation->RegisterCustomBinding(Light::GetTypeStatic(), kLightBindingType, s_LightBinding);
}

// The registration callback goes first, so it cannot bring the binding back. The module is then
// told to drop the binding before it is deleted, since it was handed the bare pointer.
void CleanupLightAnimationBindings()
{
    RemoveAnimationBindingRegistration(&InitializeLightAnimationBindings);
    if (s_LightBinding != nullptr)
    {
        if (VudaravAnimation* animation = GetVudaravAnimation())
            animation->UnregisterCustomBinding(kLightBindingType);
        ORVEX_DELETE(s_LightBinding, kMemAnimation);
        s_LightBinding = nullptr;
    }
}

void RegisterLightClasses()
{
    RegisterObjectClass<Light>("Light", Light::kClassID, ObjectClassOptions{ .initializeClass = &Light::InitializeClass, .cleanupClass = &Light::CleanupClass });
}
