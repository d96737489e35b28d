// The animation binding of the particle system's module settings: every animatable setting is
// known by the CRC-32 of its name ("EmissionModule.rateOverTime.scalar", "looping", ...). Each
// module's bindings class registers its properties in index order; the one
// ParticleSystemPropertyBinding keeps them sorted by identifier and forwards each read and write
// to the bindings object and index that registered it. A write of a module setting first
// completes the system's pending update job and the shared render jobs. Main thread.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Objects/AnimationBinding.h"

#include <cstdint>

class ParticleSystem;
class IParticleSystemModulePropertyBindings;

// One registered property.
struct PropertyBindingEntry
{
    uint32_t propertyHash;
    IParticleSystemModulePropertyBindings* bindings;
    const RuntimeTypeInfo* valueType; // "bool" for booleans, "float" for every other property
    int32_t index;
};

class IParticleSystemModulePropertyBindings
{
public:
    virtual void RegisterProperties(dynamic_array<PropertyBindingEntry>& list) = 0;
    virtual float ReadProperty(ParticleSystem& system, int32_t index) = 0;
    virtual void WriteProperty(ParticleSystem& system, int32_t index, float value) = 0;

protected:
    ~IParticleSystemModulePropertyBindings() = default;
};

// How a property's float is stored in its field.
enum ParticlePropertyKind : int32_t
{
    kParticlePropertyBool = 0,        // true beyond +-0.001 (not a number: false)
    kParticlePropertyNonZeroBool = 1, // true for anything but +-0 (not a number: true)
    kParticlePropertyFloat = 2,
    kParticlePropertyCurveScalar = 3, // the scalar, then the curve's fast form rebuilt
    kParticlePropertyUnsigned = 4,    // truncated, saturated to 0 .. 4294967295
    kParticlePropertySigned = 5,      // truncated, saturated to the signed range
};

// A property's field in one system: its address and kind (a curve scalar's address is the
// MinMaxCurve). Null address: no such index.
struct ParticlePropertyField
{
    void* address;
    ParticlePropertyKind kind;
};

// The bindings classes of the modules are tables: the names in index order and the field of
// each index. Reads convert by kind; writes complete the system's jobs, then store.
class ParticleModuleTableBindings : public IParticleSystemModulePropertyBindings
{
public:
    void RegisterProperties(dynamic_array<PropertyBindingEntry>& list) override;
    float ReadProperty(ParticleSystem& system, int32_t index) override;
    void WriteProperty(ParticleSystem& system, int32_t index, float value) override;

    virtual int32_t GetPropertyCount() const = 0;
    virtual core::string GetPropertyName(int32_t index) const = 0;
    // With no system only the kind is given (the address is null).
    virtual ParticlePropertyField GetField(ParticleSystem* system, int32_t index) const = 0;
    // After a stored write (the emission module keeps its burst count within its slots).
    virtual void AfterWrite(ParticleSystem& /*system*/, int32_t /*index*/) const {}

protected:
    ~ParticleModuleTableBindings() = default;
};

// The value conversions of the kinds.
bool ParticlePropertyToBool(float value, ParticlePropertyKind kind);
uint32_t ParticlePropertyToUnsigned(float value);
int32_t ParticlePropertyToSigned(float value);

// The identifier of a property name: the standard CRC-32 of its bytes.
uint32_t ParticlePropertyHash(const char* name, size_t length);

class ParticleSystemPropertyBinding : public IAnimationBinding
{
public:
    static constexpr int32_t kBindingType = 27;

    // Appends one registered property to the list (the registration of every bindings class).
    static void AddEntry(dynamic_array<PropertyBindingEntry>& list, uint32_t propertyHash, IParticleSystemModulePropertyBindings* bindings,
                         const RuntimeTypeInfo* valueType, int32_t index);

    // Registers every bindings class and sorts the entries by identifier (as signed values).
    ParticleSystemPropertyBinding();
    ~ParticleSystemPropertyBinding() override;

    float GetFloatValue(const BoundCurve& bound) const override;
    void SetFloatValue(const BoundCurve& bound, float value) const override;
    void SetPPtrValue(const BoundCurve&, int32_t) const override {}
    int32_t GetPPtrValue(const BoundCurve&) const override { return 0; }
    // The attribute's identifier goes into out.attribute in any case; true when a property has
    // it, whatever the object-reference flag.
    bool GenerateBinding(const core::string& attribute, bool isPPtrCurve, GenericBinding& out) const override;
    // bound.attribute becomes the identifier; the value's type record, null when unknown and for
    // object-reference curves.
    const RuntimeTypeInfo* BindValue(Object& target, const GenericBinding& binding, BoundCurve& out) const override;

    // The entry of an identifier, null when none registered it.
    const PropertyBindingEntry* FindEntry(uint32_t propertyHash) const;
    const dynamic_array<PropertyBindingEntry>& GetEntries() const { return m_Entries; }

private:
    struct Bindings;
    Bindings* m_Bindings;
    dynamic_array<PropertyBindingEntry> m_Entries;
};

// The particle start-up's registration with the animation module (nothing without one), and its
// removal.
void InitializeParticleSystemPropertyBinding();
void CleanupParticleSystemPropertyBinding();

// A module's bindings class: a table of its animatable properties.
#define ORVEX_DECLARE_PARTICLE_MODULE_BINDINGS(Name)                                            \
    class Name : public ParticleModuleTableBindings                                            \
    {                                                                                          \
    public:                                                                                    \
        int32_t GetPropertyCount() const override;                                             \
        core::string GetPropertyName(int32_t index) const override;                            \
        ParticlePropertyField GetField(ParticleSystem* system, int32_t index) const override;  \
    };

// One field of a table's GetField: the address within the modules m (null without them).
#define ORVEX_PARTICLE_FIELD(m, expression, kind) \
    ParticlePropertyField { (m) != nullptr ? static_cast<void*>(&(expression)) : nullptr, kind }
