// The module settings' animation binding: identifiers, the kinds' write rules, the burst count
// kept within its slots, the main settings, and unknown names.
#include "Runtime/ParticleModules/ParticleSystemPropertyBinding.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/RuntimeTypeInfo.h"
#include "Runtime/Objects/Testing/RecordingAnimation.h"
#include "Runtime/ParticleSystem/Testing/ParticleTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace particlebinding_tests
{
// Drives the binding the way an animation player would: a name becomes a generic binding holding
// its identifier, that is bound to a system as a BoundCurve, and floats are then written and read
// through the curve. The helper here runs this path by name and keeps only references, so the
// binding and the system must outlive it. The later tests fill a BoundCurve by hand, call a
// module's table and the conversions directly, and swap the process-wide animation module for a
// recording one, which has to be put back afterwards.
struct Bound
{
    const ParticleSystemPropertyBinding& binding;
    ParticleSystem& system;

    // Uses EXPECT because gtest's ASSERT macros return without a value and so cannot stand in a
    // method that returns one. After a failed bind the caller still gets a BoundCurve and the test
    // runs on.
    BoundCurve Bind(const char* name) const
    {
        GenericBinding generic;
        EXPECT_TRUE(binding.GenerateBinding(core::string(name), false, generic)) << name;
        BoundCurve bound;
        EXPECT_NE(binding.BindValue(system, generic, bound), nullptr) << name;
        return bound;
    }
    // Binds anew on every call, so a write and the read after it each look the name up on their
    // own.
    void Write(const char* name, float value) const { binding.SetFloatValue(Bind(name), value); }
    float Read(const char* name) const { return binding.GetFloatValue(Bind(name)); }
};
} // namespace particlebinding_tests

using namespace particlebinding_tests;

TEST(ParticleSystemPropertyBinding, IdentifiersKindsAndLimits)
{
    // 0xCBF43926 is the well-known check value of CRC-32 for these nine digits. The length is
    // given explicitly, so the terminating zero is not hashed.
    EXPECT_EQ(ParticlePropertyHash("123456789", 9), 0xCBF43926u) << "the standard CRC-32";

    const ParticleSystemPropertyBinding binding;
    const dynamic_array<PropertyBindingEntry>& entries = binding.GetEntries();
    // Adding or removing an animatable property changes this total.
    EXPECT_EQ(entries.size(), 228u) << "every module's animatable settings";
    // Compared as signed values: identifiers from 0x80000000 up are negative and come first, so
    // 0xCBF43926 sorts before 0x00000003. The strict comparison also rules out two names sharing
    // an identifier, which would make a lookup ambiguous.
    for (size_t i = 1; i < entries.size(); ++i)
        ASSERT_LT(int32_t(entries[i - 1].propertyHash), int32_t(entries[i].propertyHash)) << "sorted, no two alike";

    GenericBinding unknown;
    EXPECT_FALSE(binding.GenerateBinding(core::string("EmissionModule.nothing"), false, unknown));
    EXPECT_EQ(unknown.attribute, ParticlePropertyHash("EmissionModule.nothing", 22)) << "the identifier is kept";

    particletest::Systems scope;
    ParticleSystem& system = *scope.Make("bound");
    const Bound b{ binding, system };
    ParticleModuleSet& m = system.GetModules();

    struct Case
    {
        const char* name;
        float value;
        float readBack;
    };
    // Cleared first, so that the 1 read back after writing 0.0005 can only come from that write.
    m.noise.damping = false;
    // The rows run in order on one system. Unsigned fields truncate and stop at 0 (3.7 gives 3,
    // -2.5 gives 0), signed ones truncate towards zero (-7.9 gives -7). 0.0005 is within 0.001 and
    // so false for an ordinary switch, but true for damping, where only zero is false. The burst
    // count is held to its 8 slots, and its last row leaves 2 for the check after the loop.
    const Case cases[] = {
        { "EmissionModule.m_Bursts.Array.data[2].cycleCount", 3.7f, 3.0f },
        { "EmissionModule.m_Bursts.Array.data[3].maxCount", 7.9f, 7.0f },
        { "EmissionModule.m_Bursts.Array.data[3].minCount", -2.5f, 0.0f },
        { "EmissionModule.m_Bursts.Array.data[6].time", 1.25f, 1.25f },
        { "EmissionModule.enabled", 0.0005f, 0.0f },
        { "EmissionModule.enabled", -0.0011f, 1.0f },
        { "NoiseModule.damping", 0.0005f, 1.0f },
        { "NoiseModule.damping", -0.0f, 0.0f },
        { "EmissionModule.m_BurstCount", 12.0f, 8.0f },
        { "EmissionModule.m_BurstCount", -3.0f, 0.0f },
        { "EmissionModule.m_BurstCount", 2.0f, 2.0f },
        { "InitialModule.startColor.maxColor.g", 0.25f, 0.25f },
        { "CustomDataModule.color1.minColor.a", 0.5f, 0.5f },
        { "LightsModule.useParticleColor", 0.0f, 0.0f },
        { "simulationSpeed", 2.5f, 2.5f },
        { "looping", 0.0f, 0.0f },
        { "startDelay", 1.5f, 1.5f },
        { "ShapeModule.m_MeshMaterialIndex", -7.9f, -7.0f },
        { "ShapeModule.arc.speed.scalar", 4.0f, 4.0f },
        { "ColorBySpeedModule.range.y", 9.0f, 9.0f },
    };
    for (const Case& c : cases)
    {
        // Some names appear in several rows, so the value is needed to tell which one failed.
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.value));
        b.Write(c.name, c.value);
        EXPECT_EQ(b.Read(c.name), c.readBack);
    }
    // Looks at the field itself, past the binding's read. Slot 6 was written before the count
    // became 2 and keeps its time although it now lies beyond the count.
    EXPECT_EQ(m.emission.bursts[6].time, 1.25f);
    EXPECT_EQ(m.emission.burstCount, 2) << "a slot's write leaves the count";
    EXPECT_FALSE(system.GetSettings().looping);
    EXPECT_EQ(system.GetSettings().startDelay.GetScalar(), 1.5f);

    // A curve scalar named without ".scalar": the curve's scalar, its fast form rebuilt.
    m.clampVelocity.magnitude.SetMode(kMinMaxCurveCurve);
    // In curve mode the scalar multiplies the curve, so at the ramp's end the result is 1 * 3 = 3.
    // The write must leave the mode alone.
    b.Write("ClampVelocityModule.magnitude", 3.0f);
    EXPECT_EQ(m.clampVelocity.magnitude.GetScalar(), 3.0f);
    EXPECT_EQ(m.clampVelocity.magnitude.GetMode(), kMinMaxCurveCurve);
    EXPECT_TRUE(m.clampVelocity.magnitude.IsFastFormBuilt());
    EXPECT_NEAR(m.clampVelocity.magnitude.Evaluate(1.0f, 1.0f), 3.0f, 1e-4f) << "the ramp's end times the new scalar";

    // The value type: "float" for every setting, switches included.
    GenericBinding generic;
    BoundCurve bound;
    ASSERT_TRUE(binding.GenerateBinding(core::string("CollisionModule.collidesWithDynamic"), false, generic));
    // Type records are compared by address: the result has to be this very record.
    EXPECT_EQ(binding.BindValue(system, generic, bound), &BuiltinTypes::Float);
    ASSERT_TRUE(binding.GenerateBinding(core::string("SizeBySpeedModule.enabled"), false, generic));
    EXPECT_EQ(binding.BindValue(system, generic, bound), &BuiltinTypes::Float);
    ASSERT_TRUE(binding.GenerateBinding(core::string("ExternalForcesModule.multiplier"), false, generic));
    EXPECT_EQ(binding.BindValue(system, generic, bound), &BuiltinTypes::Float);

    // Out of range indices read 0 and write nothing.
    EmissionModulePropertyBindings emission;
    // The table is called directly by index, since a name leads only to an index that was
    // registered.
    EXPECT_EQ(emission.ReadProperty(system, 44), 0.0f);
    emission.WriteProperty(system, -1, 5.0f);
    // Converting a float that is not a number or does not fit the integer type is undefined in
    // C++, so these inputs must be caught before the cast: 5e9 lies above 4294967295 and -5e9
    // below -2147483648.
    EXPECT_EQ(ParticlePropertyToUnsigned(std::numeric_limits<float>::quiet_NaN()), 0u);
    EXPECT_EQ(ParticlePropertyToUnsigned(5e9f), 4294967295u);
    EXPECT_EQ(ParticlePropertyToSigned(-5e9f), INT32_MIN);
}

// The animation system's side: a name is bindable whatever its curve kind, an object-reference
// curve is refused when bound, and a bound curve carries the identifier it reads and writes by.
TEST(ParticleSystemPropertyBinding, CurveKindsAndBoundIdentifiers)
{
    const ParticleSystemPropertyBinding binding;
    particletest::Systems scope;
    ParticleSystem& system = *scope.Make("bound kinds");
    // Starts false so that the write of 1 further down shows.
    system.GetModules().clampVelocity.enabled = false;
    const char* const name = "ClampVelocityModule.enabled";
    const uint32_t hash = ParticlePropertyHash(name, std::strlen(name));

    struct Case
    {
        bool reference;
        bool bindsValue;
    };
    for (const Case& c : { Case{ false, true }, Case{ true, false } })
    {
        SCOPED_TRACE(c.reference ? "object-reference curve" : "float curve");
        GenericBinding generic;
        EXPECT_TRUE(binding.GenerateBinding(core::string(name), c.reference, generic));
        EXPECT_EQ(generic.attribute, hash);
        // Set by hand, so the refusal is tested on the flag in the generic binding, whatever
        // GenerateBinding stored there.
        generic.isPPtrCurve = c.reference ? 1 : 0;
        BoundCurve bound;
        EXPECT_EQ(binding.BindValue(system, generic, bound) != nullptr, c.bindsValue);
        if (c.bindsValue)
        {
            EXPECT_EQ(bound.attribute, hash) << "the bound curve keeps the identifier";
        }
    }

    // Filled without GenerateBinding or BindValue: the target and the identifier are enough for a
    // read and a write.
    BoundCurve bound;
    bound.targetObject = &system;
    bound.attribute = hash;
    binding.SetFloatValue(bound, 1.0f);
    EXPECT_TRUE(system.GetModules().clampVelocity.enabled) << "a write found by the identifier";
    EXPECT_EQ(binding.GetFloatValue(bound), 1.0f);
    // A small number that is no property's identifier.
    bound.attribute = 3;
    // 3 would be a valid position among the entries, but it is looked up as an identifier and
    // finds none, so the read gives 0.
    EXPECT_EQ(binding.GetFloatValue(bound), 0.0f);
    // Writes 0 because the switch is now true: a write that reached it would clear it.
    binding.SetFloatValue(bound, 0.0f);
    EXPECT_TRUE(system.GetModules().clampVelocity.enabled) << "an unknown identifier writes nothing";
}

// The binding the particle module hands the animation module lives for the process under the
// particle system's memory label, where the memory reports count it.
TEST(ParticleSystemPropertyBinding, TheRegisteredBindingLivesUnderTheParticleLabel)
{
    CleanupParticleSystemPropertyBinding(); // whatever the module's start made
    RecordingAnimation animation;
    VudaravAnimation* previous = GetVudaravAnimation();
    // Must precede the registration, which goes to whichever animation module is current.
    SetVudaravAnimation(&animation);
    RunAnimationBindingRegistrations();
    InitializeParticleSystemPropertyBinding();
    // Checked before the lookup by key below, which on a map would insert an empty entry for a
    // missing type.
    ASSERT_EQ(animation.bindings.count(ParticleSystemPropertyBinding::kBindingType), 1u);
    MemoryManager& memory = GetMemoryManager();
    EXPECT_EQ(memory.GetAllocatorContainingPtr(animation.bindings[ParticleSystemPropertyBinding::kBindingType]), memory.GetAllocator(kMemParticles));
    // Runs while the recording module is still current, so the removal reaches it and can be
    // counted.
    CleanupParticleSystemPropertyBinding();
    EXPECT_EQ(animation.bindings.count(ParticleSystemPropertyBinding::kBindingType), 0u);
    // The recording module is a local, so the global pointer must leave it before the test
    // returns. The same registration steps then run again for the earlier module; if there was
    // none, the last call registers nothing.
    SetVudaravAnimation(previous);
    RunAnimationBindingRegistrations();
    InitializeParticleSystemPropertyBinding();
}
