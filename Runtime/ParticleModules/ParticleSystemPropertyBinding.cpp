/*
 * Lets animation curves read and write particle system settings through a hash of the property
 * name. Each module's table registers its properties into one list, which the constructor sorts by
 * hash. Binding a curve stores only the hash and the target; each later read or write searches the
 * list again and passes the entry's index to the table that registered it. The table turns that
 * index into a field address and converts between float and the field's own type. One shared
 * instance is registered with the animation module at initialization and withdrawn at cleanup.
 */
#include "Runtime/ParticleModules/ParticleSystemPropertyBinding.h"

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/AnimationModuleInterface.h"
#include "Runtime/Objects/RuntimeTypeInfo.h"
#include "Runtime/ParticleModules/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>

namespace particlebinding_detail
{
// Null until an initialization finds the animation module, and null again after cleanup.
ParticleSystemPropertyBinding* s_Binding = nullptr;

// Gives null for a null target or an object of another type, which both accessors check before
// use.
ParticleSystem* SystemOf(const BoundCurve& bound) { return dynamic_cast<ParticleSystem*>(bound.targetObject); }

// Compares as signed, exactly as the constructor's sort does: 0x80000000 counts as negative and
// comes before 1. If only one of the two changed, the binary search would miss entries.
bool HashLess(const PropertyBindingEntry& a, uint32_t hash) { return int32_t(a.propertyHash) < int32_t(hash); }
} // namespace particlebinding_detail

uint32_t ParticlePropertyHash(const char* name, size_t length)
{
    // The inner call yields zlib's starting value; the outer one runs over the name's bytes
    // without a terminator. Registration and lookup both hash through here, so they agree by
    // construction.
    return uint32_t(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(name), uInt(length)));
}

bool ParticlePropertyToBool(float value, ParticlePropertyKind kind)
{
    // The two kinds differ near zero: 0.0005 is true for this one and false under the threshold
    // below.
    if (kind == kParticlePropertyNonZeroBool)
        return value != 0.0f; // not a number: true
    // Not a number fails both comparisons and gives false.
    return value > 0.001f || value < -0.001f;
}

uint32_t ParticlePropertyToUnsigned(float value)
{
    // Written as a negated test so that not a number lands here together with zero and negatives.
    if (!(value > 0.0f))
        return 0u;
    // The bound is 2^32 because 4294967295 has no exact float. Converting a float outside the
    // integer's range is undefined, so the limits are handled before the cast, which then
    // truncates: 3.9 becomes 3.
    if (value >= 4294967296.0f)
        return 4294967295u;
    return uint32_t(value);
}

int32_t ParticlePropertyToSigned(float value)
{
    // Only not a number differs from itself.
    if (value != value)
        return 0;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    // 2^31 is the first float past the range; the one below it, 2147483520, still converts
    // exactly.
    if (value >= 2147483648.0f)
        return INT32_MAX;
    return int32_t(value);
}

// ---- Table bindings ------------------------------------------------------------------------------

void ParticleModuleTableBindings::RegisterProperties(dynamic_array<PropertyBindingEntry>& list)
{
    // The loop index is stored in the entry and comes back as the index of ReadProperty and
    // WriteProperty, so a table's count, names and fields must keep the same order.
    for (int32_t i = 0, n = GetPropertyCount(); i < n; ++i)
    {
        const core::string name = GetPropertyName(i);
        // Every setting, switches included, is animated as a float; a switch's setter reads the
        // value as true beyond +-0.001.
        ParticleSystemPropertyBinding::AddEntry(list, ParticlePropertyHash(name.c_str(), name.size()), this, &BuiltinTypes::Float, i);
    }
}

float ParticleModuleTableBindings::ReadProperty(ParticleSystem& system, int32_t index)
{
    if (index < 0 || index >= GetPropertyCount())
        return 0.0f;
    const ParticlePropertyField field = GetField(&system, index);
    // A null address means there is no field to reach for this index; it reads as 0 and a write to
    // it is dropped.
    if (field.address == nullptr)
        return 0.0f;
    switch (field.kind)
    {
        case kParticlePropertyBool:
        case kParticlePropertyNonZeroBool:
            return *static_cast<const bool*>(field.address) ? 1.0f : 0.0f;
        case kParticlePropertyFloat:
            return *static_cast<const float*>(field.address);
        case kParticlePropertyCurveScalar:
            return static_cast<const MinMaxCurve*>(field.address)->GetScalar();
        case kParticlePropertyUnsigned:
            // Floats hold whole numbers exactly only up to 2^24, so 16777217 reads back as
            // 16777216. The signed case below rounds the same way.
            return float(*static_cast<const uint32_t*>(field.address));
        case kParticlePropertySigned:
            return float(*static_cast<const int32_t*>(field.address));
    }
    return 0.0f;
}

void ParticleModuleTableBindings::WriteProperty(ParticleSystem& system, int32_t index, float value)
{
    // Tested before the sync so that a bad index returns without waiting for a job.
    if (index < 0 || index >= GetPropertyCount())
        return;
    // A running job may read the field (a curve's fast form is rebuilt below).
    system.SyncJob(true);
    // Looked up only after the sync, so the address is taken and used while the job is no longer
    // running.
    const ParticlePropertyField field = GetField(&system, index);
    if (field.address == nullptr)
        return;
    switch (field.kind)
    {
        case kParticlePropertyBool:
        case kParticlePropertyNonZeroBool:
            *static_cast<bool*>(field.address) = ParticlePropertyToBool(value, field.kind);
            break;
        case kParticlePropertyFloat:
            *static_cast<float*>(field.address) = value;
            break;
        case kParticlePropertyCurveScalar:
            static_cast<MinMaxCurve*>(field.address)->SetScalar(value); // rebuilds the fast form
            break;
        case kParticlePropertyUnsigned:
            *static_cast<uint32_t*>(field.address) = ParticlePropertyToUnsigned(value);
            break;
        case kParticlePropertySigned:
            *static_cast<int32_t*>(field.address) = ParticlePropertyToSigned(value);
            break;
    }
    // Reached only once a field address was found; a rejected index or a null address returns
    // earlier and skips this hook.
    AfterWrite(system, index);
}

// ---- The registry --------------------------------------------------------------------------------

void ParticleSystemPropertyBinding::AddEntry(dynamic_array<PropertyBindingEntry>& list, uint32_t propertyHash, IParticleSystemModulePropertyBindings* bindings,
                                             const RuntimeTypeInfo* valueType, int32_t index)
{
    list.push_back(PropertyBindingEntry{ propertyHash, bindings, valueType, index });
}

// Owns one table object per module. The entries keep plain pointers to these members, so this
// struct must stay in place for as long as the entries are used.
struct ParticleSystemPropertyBinding::Bindings
{
    ClampVelocityModulePropertyBindings clampVelocity;
    CollisionModulePropertyBindings collision;
    ColorBySpeedModulePropertyBindings colorBySpeed;
    ColorModulePropertyBindings color;
    CustomDataModulePropertyBindings customData;
    EmissionModulePropertyBindings emission;
    ExternalForcesModulePropertyBindings externalForces;
    ForceModulePropertyBindings force;
    InheritVelocityModulePropertyBindings inheritVelocity;
    InitialModulePropertyBindings initial;
    LightsModulePropertyBindings lights;
    NoiseModulePropertyBindings noise;
    RotationBySpeedModulePropertyBindings rotationBySpeed;
    RotationModulePropertyBindings rotation;
    ShapeModulePropertyBindings shape;
    SizeBySpeedModulePropertyBindings sizeBySpeed;
    SizeModulePropertyBindings size;
    TrailModulePropertyBindings trail;
    TriggerModulePropertyBindings trigger;
    UVModulePropertyBindings uv;
    VelocityModulePropertyBindings velocity;
};

ParticleSystemPropertyBinding::ParticleSystemPropertyBinding() : m_Bindings(new Bindings), m_Entries(kMemAnimation)
{
    // A table takes part only if it is listed here; a new member of Bindings also needs a line in
    // this array, or its properties can't be found.
    IParticleSystemModulePropertyBindings* const all[] = {
        &m_Bindings->clampVelocity,
        &m_Bindings->collision,
        &m_Bindings->colorBySpeed,
        &m_Bindings->color,
        &m_Bindings->customData,
        &m_Bindings->emission,
        &m_Bindings->externalForces,
        &m_Bindings->force,
        &m_Bindings->inheritVelocity,
        &m_Bindings->initial,
        &m_Bindings->lights,
        &m_Bindings->noise,
        &m_Bindings->rotationBySpeed,
        &m_Bindings->rotation,
        &m_Bindings->shape,
        &m_Bindings->sizeBySpeed,
        &m_Bindings->size,
        &m_Bindings->trail,
        &m_Bindings->trigger,
        &m_Bindings->uv,
        &m_Bindings->velocity,
    };
    for (IParticleSystemModulePropertyBindings* bindings : all)
        bindings->RegisterProperties(m_Entries);
    // Must follow the last registration, since FindEntry relies on the order. Names need distinct
    // hashes across all modules: with equal ones the search returns just the first, and std::sort
    // doesn't fix which that is.
    std::sort(m_Entries.begin(), m_Entries.end(),
              [](const PropertyBindingEntry& a, const PropertyBindingEntry& b) { return int32_t(a.propertyHash) < int32_t(b.propertyHash); });
}

ParticleSystemPropertyBinding::~ParticleSystemPropertyBinding() { delete m_Bindings; }

const PropertyBindingEntry* ParticleSystemPropertyBinding::FindEntry(uint32_t propertyHash) const
{
    // Finds the first entry not below the hash, which may be a different one: with hashes 5 and 9,
    // a search for 7 stops at 9. The equality test below turns that into null.
    const PropertyBindingEntry* it = std::lower_bound(m_Entries.begin(), m_Entries.end(), propertyHash, &particlebinding_detail::HashLess);
    return it != m_Entries.end() && it->propertyHash == propertyHash ? it : nullptr;
}

// The object-reference flag plays no part here: such a curve is refused when it is bound.
bool ParticleSystemPropertyBinding::GenerateBinding(const core::string& attribute, bool /*isPPtrCurve*/, GenericBinding& out) const
{
    // The hash is written even when the name is unknown; the return value tells whether it can be
    // bound.
    out.attribute = ParticlePropertyHash(attribute.c_str(), attribute.size());
    const PropertyBindingEntry* entry = FindEntry(out.attribute);
    return entry != nullptr && entry->valueType != nullptr;
}

const RuntimeTypeInfo* ParticleSystemPropertyBinding::BindValue(Object& target, const GenericBinding& binding, BoundCurve& out) const
{
    // Refuses object-reference curves and targets that aren't particle systems before anything is
    // written to out.
    if (binding.isPPtrCurve != 0 || dynamic_cast<ParticleSystem*>(&target) == nullptr)
        return nullptr;
    // The bound curve keeps the identifier; every read and write finds its entry again.
    out.attribute = binding.attribute;
    // A null result means the binding failed. For an unknown hash, out has already received the
    // attribute but neither target nor binding.
    const PropertyBindingEntry* entry = FindEntry(binding.attribute);
    if (entry == nullptr)
        return nullptr;
    out.customBinding = this;
    out.targetObject = &target;
    out.targetType = kBindingType;
    return entry->valueType;
}

float ParticleSystemPropertyBinding::GetFloatValue(const BoundCurve& bound) const
{
    ParticleSystem* system = particlebinding_detail::SystemOf(bound);
    const PropertyBindingEntry* entry = FindEntry(bound.attribute);
    // A curve whose target or hash can't be resolved reads as 0, and the setter ignores it in the
    // same way.
    if (system == nullptr || entry == nullptr)
        return 0.0f;
    return entry->bindings->ReadProperty(*system, entry->index);
}

void ParticleSystemPropertyBinding::SetFloatValue(const BoundCurve& bound, float value) const
{
    ParticleSystem* system = particlebinding_detail::SystemOf(bound);
    const PropertyBindingEntry* entry = FindEntry(bound.attribute);
    if (system == nullptr || entry == nullptr)
        return;
    entry->bindings->WriteProperty(*system, entry->index, value);
}

void InitializeParticleSystemPropertyBinding()
{
    using namespace particlebinding_detail;
    VudaravAnimation* animation = GetVudaravAnimation();
    if (animation == nullptr)
        return;
    // Created once, so a repeated call registers the same instance again instead of making a
    // second one.
    if (s_Binding == nullptr)
        s_Binding = ORVEX_NEW(ParticleSystemPropertyBinding, kMemParticles)();
    animation->RegisterCustomBinding(ParticleSystem::GetTypeStatic(), ParticleSystemPropertyBinding::kBindingType, s_Binding);
}

void CleanupParticleSystemPropertyBinding()
{
    using namespace particlebinding_detail;
    // Comes before the null check, so it also runs when no instance was ever created.
    RemoveAnimationBindingRegistration(&InitializeParticleSystemPropertyBinding);
    if (s_Binding == nullptr)
        return;
    // The animation module was handed the raw pointer, so it is unregistered before the instance
    // is deleted.
    if (VudaravAnimation* animation = GetVudaravAnimation())
        animation->UnregisterCustomBinding(ParticleSystemPropertyBinding::kBindingType);
    ORVEX_DELETE(s_Binding, kMemParticles);
    // Makes a second cleanup return early and lets a later initialization create a fresh instance.
    s_Binding = nullptr;
}
