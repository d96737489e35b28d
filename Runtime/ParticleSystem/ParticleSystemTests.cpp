// The particle system component: its module set, stored form and loading, module spaces,
// playback control, and the script calls over it.
#include "Runtime/ParticleSystem/ParticleSystem.h"

#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleSystemRuntimeState.h"
#include "Runtime/ParticleSystem/Testing/ParticleTestSupport.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/Testing/ValueTransferTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

ORVEX_TEST_CLASS_REGISTRATION(RegisterRendererClasses);
ORVEX_TEST_CLASS_REGISTRATION(RegisterParticleSystemClasses);

using namespace particletest;

namespace particlesystem_tests
{
// The names of the root's fields, in stored order.
std::vector<std::string> FieldNames(const TypeTree& tree)
{
    // The walk goes from sibling to sibling and never descends, so fields nested inside a module
    // do not appear in the list.
    std::vector<std::string> names;
    for (TypeTreeIterator child = tree.Root().FirstChild(); !child.IsNull(); child = child.NextSibling())
        names.push_back(child.Name());
    return names;
}

// Looks at level 1 only, because nested nodes may carry the same name. The result points into the
// tree's own node array, so a caller can edit the node in place; it is null when no field matches.
TypeTreeNode* FindField(TypeTree& tree, const char* name)
{
    for (TypeTreeNode& node : tree.Nodes())
        if (node.m_Level == 1 && std::strcmp(tree.GetString(node.m_NameStrOffset), name) == 0)
            return &node;
    return nullptr;
}

// A value as the fuzz target reads it: the one field "value" of a holder.
template<class T>
struct ValueHolder
{
    T value;
    static const char* GetTypeString() { return "Holder"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value, "value");
    }
};

// Writes one system and loads the bytes into another. Both sides need the same flags, since a
// streamed read has no names to find its place again. A failed assertion here returns from this
// helper only, and the calling test goes on.
void ReadThrough(ParticleSystem& source, ParticleSystem& target)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(source, data, kSkipOwnerReference));
    ASSERT_TRUE(ReadObjectFromVector(target, data, kSkipOwnerReference));
}
} // namespace particlesystem_tests

using namespace particlesystem_tests;

TEST(ParticleModuleSet, ANewSetHoldsEveryModuleWithItsDefaults)
{
    ParticleModuleSet set;
    EXPECT_TRUE(set.initial.enabled);
    EXPECT_TRUE(set.emission.enabled);
    EXPECT_TRUE(set.shape.enabled);
    // The list is typed by the base class because the modules have different types. Its 19 entries
    // and the three modules checked above make up the 22 that the stored form holds.
    for (const ParticleSystemModule* module : std::initializer_list<const ParticleSystemModule*>{
             &set.size, &set.rotation, &set.color, &set.uv, &set.velocity, &set.inheritVelocity, &set.force, &set.externalForces, &set.clampVelocity,
             &set.noise, &set.sizeBySpeed, &set.rotationBySpeed, &set.colorBySpeed, &set.collision, &set.trail, &set.trigger, &set.sub, &set.lights,
             &set.customData })
        EXPECT_FALSE(module->enabled);
    EXPECT_EQ(set.initial.maxNumParticles, 1000);
    EXPECT_FLOAT_EQ(set.initial.startLifetime.GetScalar(), 5.0f);
    EXPECT_FLOAT_EQ(set.initial.startSpeed.GetScalar(), 5.0f);
    EXPECT_FLOAT_EQ(set.emission.rateOverTime.GetScalar(), 10.0f);
    // No burst is in use in a new set, yet the slots already hold usable values, so raising the
    // burst count later exposes a burst of 30 and not garbage.
    EXPECT_EQ(set.emission.bursts[7].minCount, 30u);
    EXPECT_TRUE(set.trail.dieWithParticles);
    EXPECT_EQ(set.collision.quality, 0);
    EXPECT_EQ(set.shape.arc.value, 360.0f);
    EXPECT_EQ(set.color.gradient.GetMode(), kMinMaxGradientSingleGradient);
    // A generator that was never reseeded has four equal lanes.
    EXPECT_EQ(set.initial.random.x[0], set.initial.random.x[3]);
    EXPECT_EQ(set.force.random.w[1], 1900727103u);
}

TEST(ParticleSystemStoredForm, AFreshSystemWritesItsSettingsAndTwentyTwoModulesInStoredOrder)
{
    Systems scope;
    ParticleSystem* system = scope.Make("stored");
    TypeTree tree;
    GenerateTypeTree(*system, tree, 0);
    // The settings convert data stored at versions up to 1, 3 and 4, so anything written at
    // version 5 takes none of those branches. A layout change needs a higher number here.
    EXPECT_EQ(tree.Root().GetNode().m_Version, 5);
    const std::vector<std::string> names = FieldNames(tree);
    const std::vector<std::string> expected = { "m_GameObject", "lengthInSec", "simulationSpeed", "looping", "prewarm", "playOnAwake", "autoRandomSeed",
                                                "startDelay", "moveWithTransform", "moveWithCustomTransform", "scalingMode", "randomSeed",
                                                "InitialModule", "ShapeModule", "EmissionModule", "SizeModule", "RotationModule", "ColorModule",
                                                "UVModule", "VelocityModule", "InheritVelocityModule", "ForceModule", "ExternalForcesModule",
                                                "ClampVelocityModule", "NoiseModule", "SizeBySpeedModule", "RotationBySpeedModule",
                                                "ColorBySpeedModule", "CollisionModule", "TriggerModule", "SubModule", "LightsModule", "TrailModule",
                                                "CustomDataModule" };
    // Order matters as much as the names: a streamed read takes fields by position, so two swapped
    // entries would silently read each other's bytes in existing data.
    EXPECT_EQ(names, expected);
    // Each module's node is named and typed by its class, and starts with "enabled".
    for (TypeTreeIterator child = tree.Root().FirstChild(); !child.IsNull(); child = child.NextSibling())
        if (std::strstr(child.Name(), "Module") != nullptr)
        {
            EXPECT_STREQ(child.Name(), child.Type());
            EXPECT_STREQ(child.FirstChild().Name(), "enabled");
        }
    // The by-speed modules' speed ranges are two-float nodes written as array entries in text.
    int ranges = 0;
    // Goes down one level from the root, into the fields of each child, and matches on name and
    // type together so that another field called "range" is not taken for a speed range.
    for (TypeTreeIterator child = tree.Root().FirstChild(); !child.IsNull(); child = child.NextSibling())
        for (TypeTreeIterator field = child.FirstChild(); !field.IsNull(); field = field.NextSibling())
            if (std::strcmp(field.Name(), "range") == 0 && std::strcmp(field.Type(), "Vector2f") == 0)
            {
                SCOPED_TRACE(child.Name());
                ++ranges;
                EXPECT_NE(field.GetNode().m_MetaFlag & kTransferAsArrayEntryNameInMetaFiles, 0u);
            }
    // The count keeps the loop honest: if the fields were renamed, no node would match and the
    // flag check above would pass without having run.
    EXPECT_EQ(ranges, 3) << "colour, size and rotation by speed";
}

TEST(ParticleSystemStoredForm, LoadingValidatesTheSettingsAndReadsTheOldSpeedName)
{
    Systems scope;
    struct Case
    {
        const char* name;
        float length, speed;
        bool looping, prewarm;
        float expectedLength, expectedSpeed;
        bool expectedPrewarm;
    };
    // Each limit is passed on its own with the other values left ordinary, so a wrong result
    // points at one clamp. The last two rows differ only in looping, which decides whether prewarm
    // survives.
    const Case cases[] = {
        { "speed 250", 5.0f, 250.0f, true, false, 5.0f, 100.0f, false },
        { "negative speed", 5.0f, -1.0f, true, false, 5.0f, 0.0f, false },
        { "length 0", 0.0f, 1.0f, true, false, 0.1f, 1.0f, false },
        { "length 200000", 200000.0f, 1.0f, true, false, 100000.0f, 1.0f, false },
        { "prewarm without looping", 5.0f, 1.0f, false, true, 5.0f, 1.0f, false },
        { "prewarm with looping", 5.0f, 1.0f, true, true, 5.0f, 1.0f, true },
    };
    ParticleSystem* source = scope.Make("source");
    ParticleSystem* target = scope.Make("target");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParticleSystemSettings& s = source->GetSettings();
        s.lengthInSec = c.length;
        s.simulationSpeed = c.speed;
        s.looping = c.looping;
        s.prewarm = c.prewarm;
        // Every case stores a delay of 2. Only the last one loads it as 0, because there prewarm
        // is still on once looping has been checked.
        s.startDelay.Reset(kMinMaxCurveScalar, 2.0f);
        ReadThrough(*source, *target);
        const ParticleSystemSettings& t = target->GetSettings();
        EXPECT_FLOAT_EQ(t.lengthInSec, c.expectedLength);
        EXPECT_FLOAT_EQ(t.simulationSpeed, c.expectedSpeed);
        EXPECT_EQ(t.prewarm, c.expectedPrewarm);
        EXPECT_FLOAT_EQ(t.GetStartDelayScalar(), c.expectedPrewarm ? 0.0f : 2.0f) << "a prewarmed system has no start delay";
        // A load may have changed any setting or module, so the shortcuts of procedural culling
        // and batch prewarm are ruled out until the next restart.
        EXPECT_TRUE(target->GetState().needsFullSimulation);
    }

    // A stored "speed" is the simulation speed.
    source->GetSettings().simulationSpeed = 3.0f;
    dynamic_array<uint8_t> data(kMemTempAlloc);
    // Written with flags 0, and the tree below is generated with flags 0 as well: the tree has to
    // describe exactly these bytes, or the safe read would look for fields at the wrong offsets.
    ASSERT_TRUE(WriteObjectToVector(*source, data, 0));
    TypeTree tree;
    GenerateTypeTree(*source, tree, 0);
    TypeTreeNode* speed = FindField(tree, "simulationSpeed");
    ASSERT_NE(speed, nullptr);
    // Only the name in the tree changes; the stored bytes stay as they were. The target still has
    // speed 1 from the last case, so a 3 afterwards can only have come through the old name.
    tree.SetNodeString(speed->m_NameStrOffset, "speed");
    MemoryCacheReader cache(data);
    ReadObjectSafe(*target, tree, cache, 0, data.size(), kSkipOwnerReference);
    EXPECT_FLOAT_EQ(target->GetSettings().simulationSpeed, 3.0f);

    // A read that changes the scaling mode marks the transform for the next update.
    target->GetState().transformChanged = false;
    // The target holds the default, Local, so Hierarchy is a real change. The second read below
    // brings the same mode again and must leave the flag clear, which is why it is reset by hand
    // in between.
    source->GetSettings().scalingMode = kParticleScalingHierarchy;
    ReadThrough(*source, *target);
    EXPECT_TRUE(target->GetState().transformChanged);
    target->GetState().transformChanged = false;
    ReadThrough(*source, *target);
    EXPECT_FALSE(target->GetState().transformChanged);
}

TEST(ParticleSystemStoredForm, OlderSystemsConvertTheirSettingsAndInheritedVelocity)
{
    Systems scope;
    ParticleSystem* source = scope.Make("old");
    source->GetModules().initial.inheritVelocity = 0.5f;
    source->GetSettings().randomSeed = 0;
    // Stored as false on purpose: if the target ends up with automatic seeding on, the value came
    // from the seed rule and not from the stored bool.
    source->GetSettings().autoRandomSeed = false;
    dynamic_array<uint8_t> data(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(*source, data, 0));
    // Stored as version 3: the seed decides automatic seeding.
    TypeTree tree;
    GenerateTypeTree(*source, tree, 0);
    // Only the root's version number is lowered; the fields keep today's layout. At 3, the
    // settings' branches for versions up to 3 and up to 4 run, and those for version 1 do not.
    tree.Nodes()[0].m_Version = 3;
    ParticleSystem* target = scope.Make("target");
    // A new system has automatic seeding on, so without this line the check below would hold even
    // if the conversion never ran.
    target->GetSettings().autoRandomSeed = false;
    MemoryCacheReader cache(data);
    ReadObjectSafe(*target, tree, cache, 0, data.size(), kSkipOwnerReference);
    EXPECT_TRUE(target->GetSettings().autoRandomSeed) << "seed 0 of version 3 turns automatic seeding on";
    EXPECT_FALSE(target->GetModules().inheritVelocity.enabled) << "only version 1 carries the legacy value";
    // The legacy inherited velocity of version 1 (its fields read unchanged here) enables the module.
    tree.Nodes()[0].m_Version = 1;
    MemoryCacheReader again(data);
    target->GetModules().initial.inheritVelocity = 0.5f; // what the initial module reads from such data
    ReadObjectSafe(*target, tree, again, 0, data.size(), kSkipOwnerReference);
    EXPECT_TRUE(target->GetModules().inheritVelocity.enabled);
    // The old setting was a single number, so it arrives as a constant curve with the same value,
    // 0.5.
    EXPECT_EQ(target->GetModules().inheritVelocity.m_Curve.GetMode(), kMinMaxCurveScalar);
    EXPECT_FLOAT_EQ(target->GetModules().inheritVelocity.m_Curve.GetScalar(), 0.5f);
}

TEST(ParticleSystem, ModuleSpaceConversionCarriesWorldModulesIntoTheSimulationSpace)
{
    Matrix4x4f emitter;
    // The scale of 2 tells an inverse from a transpose, which would agree for a pure rotation:
    // here their entries differ by a factor of four. The three different angles make a row and
    // column mix-up visible.
    emitter.SetTranslationRotationScale(Vector3f(1, 2, 3), EulerToQuaternion(Vector3f(0.3f, 0.2f, 0.1f)), Vector3f(2, 2, 2));
    Matrix4x4f inverse;
    ASSERT_TRUE(Matrix4x4f::InvertAffine(emitter, inverse));
    struct Case
    {
        const char* name;
        bool systemWorld, moduleWorld, converts;
        const Matrix4x4f* first;
        const Matrix4x4f* second;
    };
    // The flag for the system only says world or not, so local and custom space behave alike.
    // Going into the simulation space, a world module takes the inverse emitter matrix and a local
    // module in a world system takes the emitter matrix.
    const Case cases[] = {
        { "world module in a custom-space system", false, true, true, &inverse, &emitter },
        { "local module in a world system", true, false, true, &emitter, &inverse },
        { "local module in a custom-space system", false, false, false, &Matrix4x4f::identity, &Matrix4x4f::identity },
        { "world module in a world system", true, true, false, &Matrix4x4f::identity, &Matrix4x4f::identity },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ModuleSpaceConversion one, first, second;
        EXPECT_EQ(GetModuleSpaceConversion(c.systemWorld, c.moduleWorld, emitter, inverse, one), c.converts);
        // The pair form gives the same conversion first and the way back second. Where nothing
        // needs converting the call returns false but still fills in identities, so the outputs
        // can be used either way.
        EXPECT_EQ(GetModuleSpaceConversionPair(c.systemWorld, c.moduleWorld, emitter, inverse, first, second), c.converts);
        for (int column = 0; column < 3; ++column)
        {
            // Only the 3x3 part is compared: the emitter's translation of (1, 2, 3) is not carried
            // over.
            for (int row = 0; row < 3; ++row)
            {
                EXPECT_FLOAT_EQ(one.columns[column][row], c.first->Get(row, column));
                EXPECT_FLOAT_EQ(first.columns[column][row], c.first->Get(row, column));
                EXPECT_FLOAT_EQ(second.columns[column][row], c.second->Get(row, column));
            }
            // The fourth component of each column has to be 0, not left over from the
            // uninitialised locals above.
            EXPECT_EQ(one.columns[column][3], 0.0f);
        }
    }
}

// A new runtime state's particle box is empty, and a box never measured reads as the emitter's
// own position: a world-space system that has not computed its bounds yet is not placed at the
// world origin.
TEST(ParticleSystem, ABoxNeverMeasuredIsTheEmittersPosition)
{
    ParticleClock clock;
    Systems scope;
    const ParticleSystemRuntimeState fresh;
    // The constructor sets the minimum to plus infinity and the maximum to minus infinity, so
    // minimum above maximum is what marks a box as empty.
    EXPECT_GT(fresh.boundsMin.x, fresh.boundsMax.x) << "an empty box";
    EXPECT_GT(fresh.boundsMin.z, fresh.boundsMax.z);
    for (const bool world : { true, false })
    {
        SCOPED_TRACE(world ? "world space" : "local space");
        ParticleSystem* system = scope.Make("unmeasured");
        system->GetTransformPtr()->SetPosition(Vector3f(3, 4, 5));
        system->GetSettings().moveWithTransform = world ? kParticleSimulationWorld : kParticleSimulationLocal;
        // The position and space are set before this call so that it sees them, and the box is
        // overwritten after it so that nothing it may have measured remains.
        system->PrepareUpdateMainThread();
        ParticleSystemRuntimeState& state = system->GetState();
        state.boundsMin = fresh.boundsMin;
        state.boundsMax = fresh.boundsMax;
        const AABB bounds = system->GetWorldBounds();
        EXPECT_NEAR(3.0f, bounds.m_Center.x, 1e-5f);
        EXPECT_NEAR(4.0f, bounds.m_Center.y, 1e-5f);
        EXPECT_NEAR(5.0f, bounds.m_Center.z, 1e-5f);
        // Working out a centre from the infinite corners directly would add plus and minus
        // infinity and give NaN, which fails these comparisons. The empty box has to be recognised
        // before any arithmetic.
        EXPECT_NEAR(0.0f, Magnitude(bounds.m_Extent), 1e-5f);
    }
}

namespace runtimestate_tests
{
// The runtime state between two stored floats, as a class holding it would transfer it.
struct StateBetweenFloats
{
    static const char* GetTypeString() { return "StateBetweenFloats"; }
    // Both values are exact in binary, so the round trips can be compared without a tolerance.
    float before = 1.5f;
    ParticleSystemRuntimeState state;
    float after = -2.25f;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(before, "before");
        state.Transfer(transfer);
        transfer.Transfer(after, "after");
    }
};

// A state that differs from a new one in every kind of field.
void MarkState(ParticleSystemRuntimeState& state)
{
    state.playState = kParticlePlaying;
    state.needsRestart = false;
    state.loopCount = 7;
    state.playbackTime = 0.25f;
    state.emitterVelocity = Vector3f(1, 2, 3);
    state.emitterMatrix.SetTranslate(Vector3f(4, 5, 6));
    // Three particles in the batch with two from the rate, which leaves one from a burst, so the
    // two counts cannot be confused.
    state.deferredEmissions.push_back(DeferredEmissionBatch{ 0.5f, 0.125f, 0.0f, 0.01f, 3, 2 });
    state.emission.interval = 0.5f;
    state.emission.accumulator = 0.75f;
}

void ExpectMarkedState(const ParticleSystemRuntimeState& state)
{
    EXPECT_EQ(kParticlePlaying, state.playState);
    EXPECT_FALSE(state.needsRestart);
    EXPECT_EQ(7, state.loopCount);
    EXPECT_EQ(0.25f, state.playbackTime);
    EXPECT_EQ(Vector3f(1, 2, 3), state.emitterVelocity);
    EXPECT_EQ(Vector3f(4, 5, 6), state.emitterMatrix.GetPosition());
    // The size is asserted before the first element is read; on an empty array the helper returns
    // here and does not index past the end.
    ASSERT_EQ(1u, state.deferredEmissions.size());
    EXPECT_EQ(3, state.deferredEmissions[0].count);
    EXPECT_EQ(0.5f, state.emission.interval);
    EXPECT_EQ(0.75f, state.emission.accumulator);
}
} // namespace runtimestate_tests

TEST(ParticleSystemRuntimeState, EveryTransferLeavesTheStreamAndTheStateUnchanged)
{
    using namespace runtimestate_tests;
    StateBetweenFloats written;
    // The state is marked before writing, since a transfer that skipped only default values would
    // otherwise look the same as one that stores nothing.
    MarkState(written.state);
    const std::vector<uint8_t> bytes = transfertest::WriteStreamed(written);
    // Two floats of four bytes each. One extra byte from the state would also shift the second
    // float for every streamed reader.
    EXPECT_EQ(8u, bytes.size()) << "only the two floats are written";
    ExpectMarkedState(written.state);

    TypeTree tree;
    transfertest::GenerateTree(written, tree);
    std::vector<std::string> names;
    for (TypeTreeIterator child = tree.Root().FirstChild(); !child.IsNull(); child = child.NextSibling())
        names.push_back(child.Name());
    EXPECT_EQ((std::vector<std::string>{ "before", "after" }), names);
    ExpectMarkedState(written.state);

    // The swapped reader needs input in the opposite byte order, so it gets a stream of its own;
    // given the plain bytes it would return other numbers.
    const std::vector<uint8_t> swapped = transfertest::WriteStreamedSwapped(written);
    ASSERT_EQ(8u, swapped.size());
    struct Case
    {
        const char* backEnd;
        std::function<size_t(StateBetweenFloats&)> read;
    };
    // Each entry returns how many bytes it consumed, so one loop can check all back ends. The
    // remap visits references and has no stream, so its entry supplies the two floats and the
    // count itself and really tests only the state.
    const Case cases[] = {
        { "streamed read", [&](StateBetweenFloats& h) { return transfertest::ReadStreamed<StreamedReadTransfer>(bytes, h); } },
        { "swapped read", [&](StateBetweenFloats& h) { return transfertest::ReadStreamed<StreamedReadSwappedTransfer>(swapped, h); } },
        { "name-checked read", [&](StateBetweenFloats& h) { return transfertest::ReadSafe(tree, bytes, h); } },
        { "reference remap", [&](StateBetweenFloats& h) {
             transfer::RemapPPtr remap(0, true);
             h.Transfer(remap);
             h.before = 1.5f;
             h.after = -2.25f;
             return size_t(8);
         } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.backEnd);
        StateBetweenFloats read;
        // Zeroed so that the expected values must come from the read and not from the member
        // initialisers.
        read.before = read.after = 0.0f;
        // A marked state shows a transfer that resets or clears it; with a new state that damage
        // would go unnoticed.
        MarkState(read.state);
        EXPECT_EQ(8u, c.read(read)) << "the reader ends after the second float";
        EXPECT_EQ(1.5f, read.before);
        EXPECT_EQ(-2.25f, read.after);
        ExpectMarkedState(read.state);
    }
}

TEST(ParticleSystem, ResetAddsARendererAndDrawsASeedFromTheUpdatersGenerator)
{
    Systems scope;
    ParticleSystem* system = scope.Make("reset");
    ParticleSystemRenderer* renderer = system->GetRenderer();
    ASSERT_NE(renderer, nullptr) << "the system's reset adds its renderer";
    ParticleSystemUpdater* updater = GetParticleSystemUpdater();
    ASSERT_NE(updater, nullptr);
    // A copy taken before the reset. Drawing from the copy predicts the seed without moving the
    // updater's own generator, and it matches only if the reset's draw is the very next one.
    Xorshift128 next = updater->GetGlobalRandom();
    // The length and the emission switch are moved off their defaults so that the reset has
    // something to undo: 9 must go back to 5, and emission must be on again.
    system->GetSettings().lengthInSec = 9.0f;
    system->GetModules().emission.enabled = false;
    system->ResetFromContext();
    EXPECT_EQ(system->GetRandomSeed(), next.NextUInt32());
    EXPECT_FLOAT_EQ(system->GetLengthInSec(), 5.0f);
    EXPECT_TRUE(system->GetEmissionEnabled());
    // The renderer was already there, so a second reset has to find it and not add another.
    EXPECT_EQ(system->GetRenderer(), renderer) << "one renderer";
}

TEST(ParticleSystem, ARendererJobsReferenceKeepsTheParticlesAndModulesPastTheComponent)
{
    Systems scope;
    ParticleSystem* system = scope.Make("held");
    ParticleStorage& storage = system->GetStorage();
    AddParticles(storage, 3, Vector3f(1, 2, 3), Vector3f(0, 0, 0), 1.0f);
    storage.Retain(); // what a geometry job reading the system holds
    // One reference belongs to the component and one to the pretended job.
    EXPECT_EQ(storage.GetRefCount(), 2);
    // From here the system pointer must not be used. The storage reference stays valid only
    // because of the extra count taken above.
    DestroyObjectHighLevel(&system->GetGameObject(), true);
    // The component is gone (its destruction cleared the particles); the job's storage and
    // modules are still there.
    EXPECT_EQ(storage.GetRefCount(), 1);
    EXPECT_EQ(storage.GetCount(), 0u);
    // Clearing sets the count to 0 but frees no memory, so a job that still holds pointers into
    // the arrays does not read released storage.
    EXPECT_GE(storage.GetCapacity(), 3u);
    EXPECT_EQ(storage.GetModules()->initial.maxNumParticles, 1000);
    // Gives back the last reference, so the storage and its modules must not be touched after this
    // line.
    ParticleStorage::Release(&storage); // the job's end frees both
}

// ---- Playback ----------------------------------------------------------------------------------

TEST(ParticleSystemPlayback, StopEmittingLeavesTheSystemAliveUntilItsParticlesAreGone)
{
    ParticleClock clock;
    Systems scope;
    ParticleSystem* system = scope.Make("sparks", true);
    EXPECT_EQ(system->GetState().playState, kParticlePlaying);
    // Without particles a stop that lets them finish stops at once.
    system->Stop(kParticleStopEmitting);
    EXPECT_EQ(system->GetState().playState, kParticleStopped);
    EXPECT_FALSE(system->IsAlive());

    system->Play(true);
    // The particles live 0.05 seconds and the frame below lasts 0.1, so a single update outlives
    // all five.
    AddParticles(system->GetStorage(), 5, Vector3f(0, 0, 0), Vector3f(0, 1, 0), 0.05f);
    system->Stop(kParticleStopEmitting);
    // The system still counts as playing while live particles remain; only emission has ended.
    EXPECT_EQ(system->GetState().playState, kParticlePlaying);
    EXPECT_TRUE(system->IsAlive());
    clock.Frame(0.1);
    // An update is the pair of calls. The results are looked at only after EndUpdate, as the work
    // may still be running in between.
    GetParticleSystemUpdater()->BeginUpdate();
    GetParticleSystemUpdater()->EndUpdate();
    EXPECT_EQ(system->GetParticleCount(), 0u);
    // The update itself finishes the stop once the last particle is gone: the state turns to
    // stopped and the system leaves the active list, where -1 means not listed.
    EXPECT_EQ(system->GetState().playState, kParticleStopped);
    EXPECT_FALSE(system->IsAlive());
    EXPECT_EQ(system->GetActiveListIndex(), -1);

    // Stop and clear empties at once; a plain clear of a playing system keeps it playing.
    system->Play(true);
    AddParticles(system->GetStorage(), 3, Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1.0f);
    system->Clear();
    EXPECT_EQ(system->GetState().playState, kParticlePlaying);
    AddParticles(system->GetStorage(), 3, Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1.0f);
    system->Stop(kParticleStopAndClear);
    EXPECT_EQ(system->GetParticleCount(), 0u);
    EXPECT_FALSE(system->IsAlive());
}

TEST(ParticleSystemPlayback, ARestartDrawsTheStartDelayAndTheSameSeedGivesTheSameSystem)
{
    ParticleClock clock;
    Systems scope;
    ParticleSystem* system = scope.Make("delay");
    // Reset puts both ends of the range at 1 and SetScalar then raises the upper one to 3, so the
    // delay is drawn between 1 and 3.
    system->GetSettings().startDelay.Reset(kMinMaxCurveTwoScalars, 1.0f);
    system->GetSettings().startDelay.SetScalar(3.0f);
    system->SetRandomSeed(42);
    system->Play(true);
    // The lower end plus the width times the random value for this seed: a draw of 0.25 would give
    // 1 + 2 * 0.25 = 1.5 seconds.
    EXPECT_FLOAT_EQ(system->GetState().startDelayLeft, 1.0f + 2.0f * ParticleRandom01(42, 0));
    EXPECT_FLOAT_EQ(system->GetStartDelayScalar(), 3.0f) << "the scalar, not an evaluation";
    // A copy, not a reference, so it keeps the values of the first start while the system goes on.
    const ParticleSystemRuntimeState first = system->GetState();
    // Three frames of 0.25 make 0.75 seconds, less than the shortest possible delay of 1. Nothing
    // can have been emitted, which is why the particle count is still 0 further down.
    for (int i = 0; i < 3; ++i)
    {
        clock.Frame(0.25);
        GetParticleSystemUpdater()->BeginUpdate();
        GetParticleSystemUpdater()->EndUpdate();
    }
    const ParticleSystemRuntimeState played = system->GetState();
    // A second play of the same seed starts and runs the same.
    system->Stop(kParticleStopAndClear);
    system->Play(true);
    EXPECT_EQ(system->GetRandomSeed(), 42u);
    EXPECT_EQ(system->GetState().startDelayLeft, first.startDelayLeft);
    // The bytes include the generator's state, so equality means that both runs would draw the
    // same random numbers from here on, not merely that they carry the same fraction.
    EXPECT_EQ(std::memcmp(&system->GetState().emission, &first.emission, sizeof(EmissionState)), 0);
    for (int i = 0; i < 3; ++i)
    {
        clock.Frame(0.25);
        GetParticleSystemUpdater()->BeginUpdate();
        GetParticleSystemUpdater()->EndUpdate();
    }
    EXPECT_EQ(system->GetState().startDelayLeft, played.startDelayLeft);
    EXPECT_EQ(system->GetState().playbackTime, played.playbackTime);
    EXPECT_EQ(system->GetParticleCount(), 0u);

    // Until Simulate, every play of a system started from Stopped restarts its cycle: a new
    // automatic seed each time, the live particles kept.
    system->GetSettings().autoRandomSeed = true;
    system->Stop(kParticleStopAndClear);
    system->Play(true);
    const uint32_t drawn = system->GetRandomSeed();
    AddParticles(system->GetStorage(), 2, Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1.0f);
    // Moved by hand so that the 0 expected below proves a restart; without it the time would be 0
    // anyway.
    system->GetState().playbackTime = 1.5f;
    system->Play(true);
    EXPECT_NE(system->GetRandomSeed(), drawn);
    EXPECT_EQ(system->GetState().playbackTime, 0.0f);
    EXPECT_EQ(system->GetParticleCount(), 2u);
    // After Simulate a play continues the cycle.
    system->GetSettings().startDelay.Reset(kMinMaxCurveScalar, 0.0f);
    // No restart flag is passed. Although automatic seeding is on, the play that follows keeps the
    // seed and the 0.25 seconds, because Simulate has ended the restarting.
    system->Simulate(0, 0.25f);
    const uint32_t kept = system->GetRandomSeed();
    system->Play(true);
    EXPECT_EQ(system->GetRandomSeed(), kept);
    EXPECT_NEAR(system->GetState().playbackTime, 0.25f, 1e-5f);
}

TEST(ParticleSystemPlayback, CapacityIsReservedForTheEmissionOfOneLifetime)
{
    EnsureObjectModel();
    struct Case
    {
        const char* name;
        float lifetime, rate;
        int bursts;
        int32_t maxParticles;
        size_t capacity;
    };
    // Capacities are rounded up to a multiple of 32. Two bursts of 30 within one lifetime give 60,
    // so 64; 10 * 5 gives 50, also 64; a limit of 20 gives 32; and 100000 * 10 is cut to 50000,
    // which becomes 50016.
    const Case cases[] = {
        { "two bursts of 30 half a second apart", 1.0f, 0.0f, 2, 1000, 64 },
        { "ten a second for five seconds", 5.0f, 10.0f, 0, 1000, 64 },
        { "at most maxNumParticles", 5.0f, 10.0f, 0, 20, 32 },
        { "at most 50000", 10.0f, 100000.0f, 0, 1000000, 50016 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Made without a game object, so no scope cleans it up and the loop has to destroy each
        // system itself.
        ParticleSystem* system = Object::Produce<ParticleSystem>();
        ParticleModuleSet& m = system->GetModules();
        m.initial.startLifetime.Reset(kMinMaxCurveScalar, c.lifetime);
        m.initial.maxNumParticles = c.maxParticles;
        m.emission.rateOverTime.Reset(kMinMaxCurveScalar, c.rate);
        m.emission.burstCount = c.bursts;
        // Puts the second burst inside the one-second lifetime, so the particles of both are alive
        // together. In the rows with no bursts the slot is unused and the time has no effect.
        m.emission.bursts[1].time = 0.5f;
        system->ReserveCapacity();
        EXPECT_EQ(system->GetStorage().GetCapacity(), c.capacity);
        Object::DestroyAndFree(system);
    }
}

TEST(ParticleSystemPlayback, APrewarmThatLosesPrecisionIsReportedAndThePlayStartsEmpty)
{
    ParticleClock clock;
    Systems scope;
    ParticleSystem* system = scope.Make("long");
    system->GetSettings().prewarm = true;
    // Near 1e8 neighbouring floats are 8 apart, so taking a fraction of a second off such a time
    // changes nothing and stepping through it would never advance.
    system->GetModules().initial.startLifetime.Reset(kMinMaxCurveScalar, 1e8f);
    // Has to exist before Play, as the message is logged during that call.
    LogCapture log;
    system->Play(true);
    EXPECT_TRUE(log.Contains("Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' is likely a too large value."));
    EXPECT_EQ(system->GetState().playState, kParticlePlaying);
    // The failed prewarm is given up without failing the play: the system runs, has no particles
    // and is still allowed to emit.
    EXPECT_EQ(system->GetParticleCount(), 0u);
    EXPECT_FALSE(system->GetState().stopEmitting);

    // A prewarm that can run leaves the system playing, off by the replayed window.
    system->GetModules().initial.startLifetime.Reset(kMinMaxCurveScalar, 1.0f);
    // Stopping first makes the next Play restart the cycle, and prewarm belongs to the start of a
    // cycle.
    system->Stop(kParticleStopAndClear);
    system->Play(true);
    EXPECT_EQ(system->GetState().playState, kParticlePlaying);
    EXPECT_NE(system->GetActiveListIndex(), -1);
    // A restart sets the accumulator to 0, so a value above it shows that emission steps ran
    // inside Play, before any frame passed.
    EXPECT_GT(system->GetState().emission.accumulator, 0.0f);
}

TEST(ParticleSystemPlayback, SimulateLeavesTheSystemPausedAndANonLoopingOneBeyondItsLifeCleared)
{
    ParticleClock clock;
    Systems scope;
    ParticleSystem* system = scope.Make("simulated", true);
    AddParticles(system->GetStorage(), 4, Vector3f(0, 0, 0), Vector3f(1, 0, 0), 10.0f);
    // With a speed of 1 along x, half a second moves the particles from 0 to 0.5. The position is
    // indexed by axis first and particle second.
    system->Simulate(0, 0.5f);
    EXPECT_EQ(system->GetState().playState, kParticlePaused);
    // A paused system is off the active list, so later frames leave the simulated moment as it is.
    EXPECT_EQ(system->GetActiveListIndex(), -1);
    EXPECT_NEAR(system->GetStorage().position[0][0], 0.5f, 1e-4f);
    EXPECT_NEAR(system->GetState().playbackTime, 0.5f, 1e-5f);

    system->SetLooping(false);
    system->GetModules().initial.startLifetime.Reset(kMinMaxCurveScalar, 1.0f);
    // One cycle of 5 seconds plus a lifetime of 1 ends at 6, far short of 100, so nothing could
    // still be alive. The result is a stopped and empty system, not a paused one.
    system->Simulate(kParticleSimulateRestart, 100.0f);
    EXPECT_EQ(system->GetParticleCount(), 0u);
    EXPECT_EQ(system->GetState().playState, kParticleStopped);
    EXPECT_FALSE(system->IsAlive());
}

TEST(ParticleSystemPlayback, PlayOnAnInactiveObjectDoesNothing)
{
    ParticleClock clock;
    Systems scope;
    ParticleSystem* system = scope.Make("inactive");
    system->GetGameObject().Deactivate();
    system->Play(true);
    EXPECT_EQ(system->GetState().playState, kParticleStopped);
    system->GetGameObject().Activate();
    // The same call now works, so the refused play left nothing behind that would block a later
    // one.
    system->Play(true);
    EXPECT_EQ(system->GetState().playState, kParticlePlaying);
}

// ---- Script calls ------------------------------------------------------------------------------

TEST(ParticleSystemBindings, TheScriptCallsDriveTheSystemAndRefuseMissingOnes)
{
    using namespace bindingstest;
    BindingsScope host;
    // The calls are looked up by their full signature, and script booleans travel as int32_t. The
    // function type given here has to agree with the bound function, since the text lookup cannot
    // compare the two.
    auto play = Resolve<int32_t(ScriptObject*)>("OrvexEngine.ParticleSystem::Internal_Play(OrvexEngine.ParticleSystem)");
    auto stop = Resolve<int32_t(ScriptObject*, int32_t)>("OrvexEngine.ParticleSystem::Internal_Stop(OrvexEngine.ParticleSystem,OrvexEngine.ParticleSystemStopBehavior)");
    auto clear = Resolve<int32_t(ScriptObject*)>("OrvexEngine.ParticleSystem::Internal_Clear(OrvexEngine.ParticleSystem)");
    auto alive = Resolve<int32_t(ScriptObject*)>("OrvexEngine.ParticleSystem::Internal_IsAlive(OrvexEngine.ParticleSystem)");
    auto loop = Resolve<int32_t(ScriptObject*)>("OrvexEngine.ParticleSystem::get_loop()");
    auto startDelay = Resolve<float(ScriptObject*)>("OrvexEngine.ParticleSystem::get_startDelay()");
    auto setEmission = Resolve<void(ScriptObject*, int32_t)>("OrvexEngine.ParticleSystem/EmissionModule::SetEnabled(OrvexEngine.ParticleSystem,System.Boolean)");
    // Checked together before the first use, because calling an unresolved entry would crash the
    // whole test program.
    ASSERT_TRUE(play && stop && clear && alive && loop && startDelay && setEmission);

    ParticleSystem* system = static_cast<ParticleSystem*>(AddComponent(*host.Make("chips"), ParticleSystem::GetTypeStatic()));
    // Play on awake is on by default, so the system is first brought to a known stopped and empty
    // state.
    system->Stop(kParticleStopAndClear);
    // Held by a reference: destroying the system below must not let the wrapper itself go.
    ScriptRef<ScriptObject> wrapper(Managed(system));
    ScriptObject* self = wrapper.Get();
    ASSERT_NE(self, nullptr);
    system->GetSettings().startDelay.Reset(kMinMaxCurveTwoScalars, 1.0f);
    system->SetStartDelayScalar(3.0f);
    // The getter returns the upper scalar, 3, and not a value drawn between 1 and 3, so a script
    // reads back exactly what it set.
    EXPECT_FLOAT_EQ(startDelay(self), 3.0f);
    EXPECT_EQ(loop(self), 1);
    EXPECT_EQ(play(self), 0);
    EXPECT_EQ(alive(self), 1);
    AddParticles(system->GetStorage(), 4, Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1.0f);
    // A behaviour other than 0 and 1 stops emitting.
    EXPECT_EQ(stop(self, 7), 0);
    // The four particles survive, so an unknown behaviour falls to the milder choice and does not
    // wipe the system. Value 0, used next, clears it and ends its life at once.
    EXPECT_EQ(system->GetParticleCount(), 4u);
    EXPECT_EQ(alive(self), 1);
    EXPECT_EQ(stop(self, 0), 0);
    EXPECT_EQ(alive(self), 0);
    setEmission(self, 0);
    EXPECT_FALSE(system->GetEmissionEnabled());
    // Switching a module from script changes how the system evolves, so from then on it has to be
    // simulated in full.
    EXPECT_TRUE(system->GetState().needsFullSimulation);
    EXPECT_EQ(clear(self), 0);

    // A module call receives the owning system, and null there means that the script built the
    // module itself. That case has a message of its own, unlike the empty one for a destroyed
    // system below.
    const auto moduleWithoutSystem = Catch([&] { setEmission(nullptr, 1); });
    EXPECT_EQ(moduleWithoutSystem.className, "System.NullReferenceException");
    EXPECT_EQ(moduleWithoutSystem.message, "Do not create your own module instances, get them from a ParticleSystem instance");
    // Only the native object goes. The wrapper is still a valid script object, so the calls below
    // must notice that nothing stands behind it and throw, not follow a stale pointer.
    DestroyObjectHighLevel(system, true);
    for (const auto& call : { std::function<void()>([&] { play(self); }), std::function<void()>([&] { alive(self); }),
                              std::function<void()>([&] { startDelay(self); }) })
    {
        const auto caught = Catch(call);
        EXPECT_EQ(caught.className, "System.NullReferenceException");
        EXPECT_EQ(caught.message, "");
    }
}

// Writes the fuzz target's seed corpus (ORVEX_PARTICLE_FUZZ_CORPUS_DIR: the corpus folder): a
// first byte of reader and target, then the stored form.
TEST(ParticleSystemStoredForm, SeedCorpusGenerator)
{
    const char* dir = std::getenv("ORVEX_PARTICLE_FUZZ_CORPUS_DIR");
    // Without the variable the test reports itself as skipped, so an ordinary run writes no files.
    if (dir == nullptr)
        GTEST_SKIP() << "ORVEX_PARTICLE_FUZZ_CORPUS_DIR not set";
    // The assertion returns from this lambda only: a file that cannot be opened is reported as a
    // failure, and the remaining ones are still attempted.
    auto save = [dir](const std::string& name, uint8_t first, const std::vector<uint8_t>& bytes) {
        FILE* f = std::fopen((std::string(dir) + "/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputc(first, f);
        // The bytes go out unchanged after the selector, so the stored form starts at offset 1 of
        // each file.
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    };
    Systems scope;
    ParticleSystem* system = scope.Make("corpus");
    // Settings and modules are moved off their defaults so that the corpus holds the longer stored
    // forms, such as whole curves, and not just constants.
    system->GetSettings().startDelay.Reset(kMinMaxCurveCurve, 2.0f);
    system->GetSettings().prewarm = true;
    system->GetModules().sub.enabled = true;
    system->GetModules().trail.enabled = true;
    // Module fields the mutations reach: bursts, curves of each mode, ranges, the sheet.
    ParticleModuleSet& m = system->GetModules();
    m.emission.SetBurstCount(3);
    m.initial.startColor.Reset(kMinMaxGradientTwoColors);
    m.initial.startSize.Reset(kMinMaxCurveTwoScalars, 2.0f);
    m.velocity.enabled = true;
    m.velocity.x.Reset(kMinMaxCurveTwoCurves, 1.0f);
    m.clampVelocity.enabled = true;
    m.colorBySpeed.enabled = true;
    m.sizeBySpeed.range = Vector2f(1.0f, 4.0f);
    m.uv.enabled = true;
    m.uv.tilesX = m.uv.tilesY = 4;
    dynamic_array<uint8_t> data(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(*system, data, 0));
    const std::vector<uint8_t> bytes(data.begin(), data.end());
    save("system-streamed", 0, bytes);
    // The same bytes as the file before; only the first byte differs, so one stored form reaches
    // both the streamed and the named reader. The curve, gradient and renderer pairs below work
    // the same way.
    save("system-named", 2, bytes);

    ValueHolder<MinMaxCurve> curve;
    curve.value.Reset(kMinMaxCurveTwoCurves, 3.0f);
    const Keyframe keys[4] = { Keyframe(0.0f, 0.0f, 0.0f, 1.0f), Keyframe(0.2f, 1.0f, 0.0f, 0.0f), Keyframe(0.7f, -1.0f, 0.0f, 0.0f),
                               Keyframe(1.0f, 0.5f, 0.0f, 0.0f) };
    // The range is half open, so keys + 4 is one past the last of the four keyframes.
    curve.value.GetOrCreateMaxCurve().Assign(keys, keys + 4);
    save("curve-streamed", 4, transfertest::WriteStreamed(curve));
    save("curve-named", 6, transfertest::WriteStreamed(curve));

    ValueHolder<MinMaxGradient> gradient;
    gradient.value.Reset(kMinMaxGradientTwoGradients);
    gradient.value.GetOrCreateMaxGradient().m_Mode = 1;
    save("gradient-streamed", 8, transfertest::WriteStreamed(gradient));
    save("gradient-named", 10, transfertest::WriteStreamed(gradient));

    // The renderer: custom streams of every packing, sorted, stretched.
    ParticleSystemRenderer* renderer = system->GetRenderer();
    const uint8_t streams[8] = { 0, 1, 3, 4, 5, 12, 26, 19 };
    // The second argument has to match the length of the array above. Setting the list does not by
    // itself put it to use here; the flag on the next line is set as well.
    renderer->SetVertexStreams(streams, 8);
    renderer->m_Settings.useCustomVertexStreams = true;
    renderer->m_Settings.sortMode = 1;
    renderer->m_Settings.renderMode = 1;
    dynamic_array<uint8_t> rendererData(kMemTempAlloc);
    // The renderer is a separate component with its own stored form, so it is written into a
    // buffer of its own and not taken from the system's bytes.
    ASSERT_TRUE(WriteObjectToVector(*renderer, rendererData, 0));
    const std::vector<uint8_t> rendererBytes(rendererData.begin(), rendererData.end());
    save("renderer-streamed", 12, rendererBytes);
    save("renderer-named", 14, rendererBytes);
}
