// Placement of new particles by the shape module: sampled particles of the even, boxed and
// aligned cases, the shape scale, the running phases and the mesh shapes without a mesh.
#include "Runtime/ParticleModules/ShapeModule.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystemRuntimeState.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"
#include "Runtime/ParticleSystem/ParticleUpdateJob.h"
#include "Runtime/Serialize/Testing/ValueTransferTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Places particles with ShapeModule and compares positions, directions, rotations, phases, bounds
// and stored values with numbers worked out by hand. The placement tests share one path: Births
// builds storage in a known starting state, the test sets up a shape, Place runs it over the
// storage, and the arrays are read back. The stored-form test goes through a type tree and a byte
// buffer instead, with OldShape and ReadOld producing data of earlier versions. The bounds test
// needs no particles at all.
ORVEX_TEST_CLASS_REGISTRATION(RegisterMeshClasses);
ORVEX_TEST_CLASS_REGISTRATION(RegisterMeshRendererClasses);
ORVEX_TEST_CLASS_REGISTRATION(RegisterSkinnedMeshRendererClass);

namespace shapemodule_tests
{
// New particles as the initial module leaves them: at the origin, along (0, 0, 1).
struct Births
{
    // These members are what Place hands to the module, so a test can change one, such as
    // state.shapeScale, between construction and Place.
    ParticleSystemSettings settings;
    ParticleSystemRuntimeState state;
    EmissionState emission;
    ParticleStorage storage{ nullptr };

    explicit Births(size_t count)
    {
        emission.Reset(0);
        storage.Reserve(count);
        storage.Resize(count);
        // The loop runs to the padded count, so the lanes behind the last particle hold defined
        // values too.
        for (size_t i = 0; i < storage.GetPaddedCount(); ++i)
        {
            for (int a = 0; a < 3; ++a)
                storage.position[a][i] = storage.velocity[a][i] = 0.0f;
            storage.velocity[2][i] = 1.0f;
        }
    }
    // Runs the module over all particles from index 0 under an identity matrix, so the results
    // read directly as shape coordinates.
    void Place(ShapeModule& shape) { shape.PlaceNewParticles(settings, state, storage, emission, Matrix4x4f::identity, 0, true, storage.GetCount()); }
    float Degrees(size_t i) const
    {
        // atan2 yields -180 to 180 degrees, so a particle at 270 reads as -90 and gets 360 added.
        // The small threshold keeps a rounding error just below 0 near 0 instead of turning it
        // into almost 360.
        float d = std::atan2(storage.position[1][i], storage.position[0][i]) * 57.29578f;
        return d < -0.01f ? d + 360.0f : d;
    }
};

// Sets the even mode on both arc and radius, as rims are spread by the arc and the line by the
// radius. Everything else keeps its default, including the radius value of 1.
ShapeModule EvenShape(int32_t type, float arc)
{
    ShapeModule shape;
    shape.type = type;
    shape.arc.value = arc;
    shape.arc.mode = ShapeModule::kModeEven;
    shape.radius.mode = ShapeModule::kModeEven;
    return shape;
}

// A shape module stored by version 3 (plain "radius") or 2 (a "randomDirection" switch).
struct OldShape
{
    // Returns the real module's type name, so the generated tree describes this struct as a
    // ShapeModule.
    static const char* GetTypeString() { return "ShapeModule"; }
    bool enabled = true;
    int32_t type = 0;
    float radius = 2.5f;
    bool randomDirection = true;
    bool withRandomDirection = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        transfer.Transfer(type, "type");
        transfer.Transfer(radius, "radius");
        // The switch enters both the tree and the bytes only on request, so one struct covers data
        // with and without it.
        if (withRandomDirection)
            transfer.Transfer(randomDirection, "randomDirection");
        transfer.Align();
    }
};

// Generates the tree and the bytes from the same OldShape, then reads them by name into a module
// whose arc and random direction amount were set beforehand. Those preset values show whether the
// read replaced a field or left it alone.
ShapeModule ReadOld(OldShape& old, int16_t version, float amountBefore)
{
    TypeTree tree;
    transfertest::GenerateTree(old, tree);
    // The version has to be in the root node before ReadSafe runs, because the conversions depend
    // on it.
    tree.Nodes()[0].m_Version = version;
    ShapeModule loaded;
    // 10 is neither the stored form's value nor the expected 360, so a result of 360 proves that
    // the read wrote the arc.
    loaded.arc.value = 10.0f;
    loaded.randomDirectionAmount = amountBefore;
    transfertest::ReadSafe(tree, transfertest::WriteStreamed(old), loaded);
    return loaded;
}
} // namespace shapemodule_tests

using namespace shapemodule_tests;

TEST(ShapeModule, EvenArcsLinesAndBoxEdges)
{
    struct Case
    {
        const char* name;
        int32_t type;
        float arc;
        std::vector<float> degrees;
    };
    // A full circle divides by the particle count, since its end meets its start: 360 / 4 = 90. A
    // partial arc puts a particle on both ends and divides by the count less one: 180 / 3 = 60 and
    // 90 / 2 = 45.
    const Case cases[] = {
        { "full disc rim", ShapeModule::kDiscRim, 360.0f, { 0.0f, 90.0f, 180.0f, 270.0f } },
        { "half disc rim", ShapeModule::kDiscRim, 180.0f, { 0.0f, 60.0f, 120.0f, 180.0f } },
        { "cone rim", ShapeModule::kConeBaseRim, 90.0f, { 0.0f, 45.0f, 90.0f } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The list of expected angles also sets the number of particles, and with it the even
        // spacing.
        Births births(c.degrees.size());
        ShapeModule shape = EvenShape(c.type, c.arc);
        births.Place(shape);
        for (size_t i = 0; i < c.degrees.size(); ++i)
        {
            EXPECT_NEAR(births.Degrees(i), c.degrees[i], 1e-3f) << i;
            // Rim particles lie at the full radius, here the default of 1.
            EXPECT_NEAR(std::hypot(births.storage.position[0][i], births.storage.position[1][i]), 1.0f, 1e-5f);
        }
    }

    // The line of radius 2 in five even steps, every direction +y.
    Births line(5);
    ShapeModule lineShape = EvenShape(ShapeModule::kLine, 360.0f);
    lineShape.radius.value = 2.0f;
    line.Place(lineShape);
    for (size_t i = 0; i < 5; ++i)
    {
        // The line runs from -radius to +radius, so five particles leave four gaps of 4 / 4 = 1: x
        // is -2, -1, 0, 1, 2.
        EXPECT_FLOAT_EQ(line.storage.position[0][i], -2.0f + float(i));
        EXPECT_EQ(line.storage.velocity[1][i], 1.0f);
    }
    // The shape scale stretches the offsets only.
    Births scaled(5);
    // The scale comes from the runtime state, not from the shape, so the same lineShape is reused.
    // The x positions become -4, -2, 0, 2, 4, while the directions keep length 1.
    scaled.state.shapeScale = Vector3f(2.0f, 1.0f, 1.0f);
    scaled.Place(lineShape);
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_FLOAT_EQ(scaled.storage.position[0][i], 2.0f * (-2.0f + float(i)));
        EXPECT_EQ(scaled.storage.velocity[1][i], 1.0f);
    }

    // The edges of a 2 x 4 x 6 box: two coordinates on their faces, the third inside.
    Births box(64);
    ShapeModule edges;
    edges.type = ShapeModule::kBoxEdges;
    edges.boxX = 2.0f;
    edges.boxY = 4.0f;
    edges.boxZ = 6.0f;
    edges.Reseed(box.settings);
    box.Place(edges);
    // The box is centred on the origin, so its faces lie at half of each size.
    const float half[3] = { 1.0f, 2.0f, 3.0f };
    int alongZ = 0;
    for (size_t i = 0; i < 64; ++i)
    {
        int onFace = 0;
        for (int a = 0; a < 3; ++a)
        {
            EXPECT_LE(std::fabs(box.storage.position[a][i]), half[a]);
            // The comparison is exact on purpose: a coordinate on a face must equal the half size,
            // not merely come near it.
            onFace += std::fabs(box.storage.position[a][i]) == half[a] ? 1 : 0;
        }
        // At least two rather than exactly two, as a corner point lies on three faces.
        EXPECT_GE(onFace, 2) << i;
        // With z strictly inside, the particle is on an edge running along z, so x and y must be
        // the ones on their faces.
        if (std::fabs(box.storage.position[2][i]) < 3.0f)
        {
            ++alongZ;
            EXPECT_EQ(std::fabs(box.storage.position[0][i]), 1.0f);
            EXPECT_EQ(std::fabs(box.storage.position[1][i]), 2.0f);
        }
        EXPECT_EQ(box.storage.velocity[2][i], 1.0f);
    }
    // Without one particle on a z edge the checks inside the branch above would never have run.
    EXPECT_GT(alongZ, 0);
}

// Wrap and bounce place a particle by its phase modulo the parameter's extent: an arc of 0 has
// the one place at its start, in every mode, and never a position that is not a number.
TEST(ShapeModule, AnEmptyArcPlacesEveryParticleAtItsStartInEveryMode)
{
    for (const int32_t mode : { ShapeModule::kModeRandom, ShapeModule::kModeWrap, ShapeModule::kModeBounce, ShapeModule::kModeEven })
    {
        SCOPED_TRACE(mode);
        Births births(8);
        ShapeModule shape = EvenShape(ShapeModule::kDiscRim, 0.0f);
        // Replaces the even mode set by EvenShape; the radius parameter stays even throughout.
        shape.arc.mode = mode;
        shape.Reseed(births.settings);
        births.Place(shape);
        for (size_t i = 0; i < 8; ++i)
        {
            // Angle 0 on a rim of radius 1 is the point (1, 0). A NaN fails here too, since it
            // compares unequal to everything.
            EXPECT_FLOAT_EQ(births.storage.position[0][i], 1.0f) << i;
            EXPECT_FLOAT_EQ(births.storage.position[1][i], 0.0f) << i;
        }
    }
}

TEST(ShapeModule, AlignmentPhasesAndMeshShapesWithoutAMesh)
{
    // Aligned to d = (0, 0, 1): the y rotation gains pi.
    Births aligned(4);
    // Three-axis rotation is switched on before placement because the checks read the x and y
    // rotations separately.
    aligned.storage.Set3DRotation(true);
    ShapeModule box;
    box.type = ShapeModule::kSolidBox;
    box.alignToDirection = true;
    aligned.Place(box);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(aligned.storage.rotation[1][i], 3.1415927f, 1e-5f);
        EXPECT_NEAR(aligned.storage.rotation[0][i], 0.0f, 1e-6f);
    }

    // "arc".speed 2 over a step of 0.25 s moves the arc phase by half a turn.
    ShapeModule cone;
    cone.arc.speed.Reset(kMinMaxCurveScalar, 2.0f);
    ParticleSystemSettings settings;
    ParticleSystemRuntimeState state;
    // Value initialisation zeroes the remaining fields; the phases are advanced with only settings
    // and state supplied.
    ParticleUpdateJob job{};
    job.settings = &settings;
    job.state = &state;
    cone.AdvancePhases(job, 0.25f);
    EXPECT_FLOAT_EQ(cone.arcPhase, 0.5f);
    // The previous phase keeps the value from before the step, so the pair spans the step: 0 to 0
    // + 2 * 0.25 = 0.5.
    EXPECT_FLOAT_EQ(cone.arcPhasePrev, 0.0f);

    // A mesh shape without a mesh leaves the particles at the origin along the forward axis.
    Births mesh(4);
    ShapeModule meshShape;
    meshShape.type = ShapeModule::kMeshAsset;
    mesh.Place(meshShape);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(mesh.storage.position[0][i], 0.0f);
        EXPECT_EQ(mesh.storage.velocity[2][i], 1.0f);
    }

    // The defaults: a cone base of radius 1 and 25 degrees, every direction within the cone.
    Births defaults(32);
    ShapeModule fresh;
    // Unlike the size modules, a new shape module starts enabled.
    EXPECT_TRUE(fresh.enabled);
    fresh.Reseed(defaults.settings);
    defaults.Place(fresh);
    for (size_t i = 0; i < 32; ++i)
    {
        // The distance from the z axis, which is the cone's axis.
        const float r = std::hypot(defaults.storage.position[0][i], defaults.storage.position[1][i]);
        EXPECT_GE(r, 0.07f);
        EXPECT_LE(r, 1.0f + 1e-5f);
        // For a direction of length 1 the z component is the cosine of its angle to the axis, so
        // staying within 25 degrees means z of at least about 0.906. The subtracted term allows
        // for rounding.
        EXPECT_GE(defaults.storage.velocity[2][i], std::cos(25.0f / 57.29578f) - 1e-4f);
    }
}

TEST(ShapeModule, StoredFormOlderVersionsAndValidation)
{
    EnsureObjectModel(); // the mesh classes, for the reference type names
    // Version 3: plain numbers become parameters of the random mode at constant speed.
    OldShape v3;
    // 0.5 goes in as the amount before the read and must come out unchanged.
    const ShapeModule three = ReadOld(v3, 3, 0.5f);
    EXPECT_EQ(three.radius.value, 2.5f);
    EXPECT_EQ(three.radius.mode, ShapeModule::kModeRandom);
    EXPECT_EQ(three.radius.spread, 0.0f);
    EXPECT_EQ(three.radius.speed.GetMode(), kMinMaxCurveScalar);
    EXPECT_EQ(three.radius.speed.GetScalar(), 1.0f);
    EXPECT_EQ(three.arc.value, 360.0f) << "an absent arc is the whole circle";
    EXPECT_EQ(three.randomDirectionAmount, 0.5f) << "version 3 has no switch to convert";

    // "stored" tells whether the switch is in the data at all, "value" what it holds there.
    struct Case
    {
        bool stored;
        bool value;
        int16_t version;
        float expected;
    };
    // In version 2 the switch becomes an amount of 1 or 0, and a missing switch also gives 0
    // instead of keeping the preset 0.3. Version 4 data is not converted, so 0.3 survives even
    // with a switch present.
    for (const Case& c : { Case{ true, true, 2, 1.0f }, Case{ true, false, 2, 0.0f }, Case{ false, false, 2, 0.0f }, Case{ true, true, 4, 0.3f } })
    {
        // Packs the case into one number for the failure message: version 2 with a stored true
        // gives 20 + 2 + 1 = 23.
        SCOPED_TRACE(c.version * 10 + int(c.stored) * 2 + int(c.value));
        OldShape old;
        old.withRandomDirection = c.stored;
        old.randomDirection = c.value;
        EXPECT_EQ(ReadOld(old, c.version, 0.3f).randomDirectionAmount, c.expected);
    }

    // The whole form read back in the streamed and the by-name readers.
    ShapeModule source;
    source.type = ShapeModule::kBoxEdges;
    source.radius.value = 3.0f;
    source.radius.mode = ShapeModule::kModeBounce;
    source.arc.spread = 0.25f;
    source.meshScale = 2.0f;
    source.meshMaterialIndex = 2;
    source.useMeshColors = false;
    source.alignToDirection = true;
    source.sphericalDirectionAmount = 0.75f;
    TypeTree tree;
    transfertest::GenerateTree(source, tree);
    // Marks the tree as current, so the by-name pass does not treat the data as an older form.
    tree.Nodes()[0].m_Version = ShapeModule::kSerializeVersion;
    EXPECT_STREQ(tree.Root().FindByPath("m_SkinnedMeshRenderer").Type(), "PPtr<SkinnedMeshRenderer>");
    EXPECT_STREQ(tree.Root().FindByPath("radius").Type(), "MultiModeParameter");
    const std::vector<uint8_t> bytes = transfertest::WriteStreamed(source);
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass);
        // Each pass reads into a fresh module, so a field that the reader skips shows its default,
        // such as radius 1 instead of 3.
        ShapeModule loaded;
        // Consuming exactly the written size shows that reading and writing agree on the layout,
        // with no bytes left over.
        if (pass == 0)
            EXPECT_EQ(transfertest::ReadStreamed<StreamedReadTransfer>(bytes, loaded), bytes.size());
        else
            transfertest::ReadSafe(tree, bytes, loaded);
        EXPECT_EQ(loaded.type, ShapeModule::kBoxEdges);
        EXPECT_EQ(loaded.radius.value, 3.0f);
        EXPECT_EQ(loaded.radius.mode, ShapeModule::kModeBounce);
        EXPECT_EQ(loaded.arc.spread, 0.25f);
        EXPECT_EQ(loaded.meshScale, 2.0f);
        EXPECT_EQ(loaded.meshMaterialIndex, 2);
        EXPECT_FALSE(loaded.useMeshColors);
        EXPECT_TRUE(loaded.alignToDirection);
        EXPECT_EQ(loaded.sphericalDirectionAmount, 0.75f);
    }

    // Every field set here lies outside its range, and one Validate call must bring each back: a
    // radius of 0 rises to 0.01, an arc of 720 drops to 360, and a spread of 3 drops to 1.
    ShapeModule v;
    v.angle = -5.0f;
    v.radius.value = 0.0f;
    v.arc.value = 720.0f;
    v.type = 20;
    v.placementMode = -1;
    v.radius.spread = 3.0f;
    v.Validate();
    EXPECT_EQ(v.angle, 0.0f);
    EXPECT_EQ(v.radius.value, 0.01f);
    EXPECT_EQ(v.arc.value, 360.0f);
    EXPECT_EQ(v.type, ShapeModule::kBoxEdges);
    EXPECT_EQ(v.placementMode, 0);
    EXPECT_EQ(v.radius.spread, 1.0f);
    // The lower limit of the angle was tested above; the upper one needs a second call.
    v.angle = 120.0f;
    v.Validate();
    EXPECT_EQ(v.angle, 90.0f);
}

TEST(ShapeModule, BoundsOfTheShapeAndTheTravel)
{
    struct Case
    {
        const char* name;
        int32_t type;
        float randomDirection;
        float nearTravel, farTravel;
        Vector3f expectedMin, expectedMax;
    };
    // Sphere: radius 2 plus travel 5 gives 7 on every side. Box: half sizes 1, 2, 3, with the
    // travel added along +z only, 3 + 3 = 6. With random direction the farther travel, 3 rather
    // than 2, counts on all sides: 1 + 3 = 4, 2 + 3 = 5, 3 + 3 = 6. The line travels along +y, so
    // only its upper y grows, from 0.1 to 2.1.
    const Case cases[] = {
        { "sphere", ShapeModule::kSolidSphere, 0.0f, 0.0f, 5.0f, Vector3f(-7, -7, -7), Vector3f(7, 7, 7) },
        { "box", ShapeModule::kSolidBox, 0.0f, 0.0f, 3.0f, Vector3f(-1, -2, -3), Vector3f(1, 2, 6) },
        { "line", ShapeModule::kLine, 0.0f, 0.0f, 2.0f, Vector3f(-2, -0.1f, -0.1f), Vector3f(2, 2.1f, 0.1f) },
        { "cone base, angle 0", ShapeModule::kConeBase, 0.0f, 0.0f, 4.0f, Vector3f(-2, -2, 0), Vector3f(2, 2, 4) },
        { "box, random direction", ShapeModule::kSolidBox, 0.5f, -2.0f, 3.0f, Vector3f(-4, -5, -6), Vector3f(4, 5, 6) },
        { "unresolved mesh", ShapeModule::kMeshAsset, 0.0f, 0.0f, 0.0f, Vector3f(0, 0, 0), Vector3f(0, 0, 0) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ShapeModule shape;
        shape.type = c.type;
        shape.radius.value = 2.0f;
        // At angle 0 the cone does not widen, so its x and y bounds stay at the radius.
        shape.angle = 0.0f;
        shape.boxX = 2.0f;
        shape.boxY = 4.0f;
        shape.boxZ = 6.0f;
        shape.randomDirectionAmount = c.randomDirection;
        // Starts at 9, which no case expects, so bounds left unwritten fail, including for the
        // unresolved mesh that must give zeros.
        Vector3f lo(9, 9, 9), hi(9, 9, 9);
        const float travel[2] = { c.nearTravel, c.farTravel };
        shape.ComputeBounds(lo, hi, Vector3f(1, 1, 1), travel);
        for (int a = 0; a < 3; ++a)
        {
            EXPECT_NEAR(lo[a], c.expectedMin[a], 1e-5f) << a;
            EXPECT_NEAR(hi[a], c.expectedMax[a], 1e-5f) << a;
        }
    }
    // The shape scale applies to the shape, not to the travel.
    ShapeModule sphere;
    sphere.type = ShapeModule::kSolidSphere;
    sphere.radius.value = 1.0f;
    Vector3f lo, hi;
    const float travel[2] = { 0.0f, 1.0f };
    sphere.ComputeBounds(lo, hi, Vector3f(3, 1, 1), travel);
    // x is 1 * 3 + 1 = 4; scaling the travel as well would give 6.
    EXPECT_FLOAT_EQ(hi.x, 4.0f);
    EXPECT_FLOAT_EQ(hi.y, 2.0f);
}
