// Placement of new particles by the shape module: sampled particles of the even, boxed and
// aligned cases, the shape scale, the running phases and the mesh shapes without a mesh.
#include "Runtime/ParticleModules/ShapeModule.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystemRuntimeState.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"
#include "Runtime/ParticleSystem/ParticleUpdateJob.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace shapemodule_tests
{
// New particles as the initial module leaves them: at the origin, along (0, 0, 1).
struct Births
{
    ParticleSystemSettings settings;
    ParticleSystemRuntimeState state;
    EmissionState emission;
    ParticleStorage storage{ nullptr };

    explicit Births(size_t count)
    {
        emission.Reset(0);
        storage.Reserve(count);
        storage.Resize(count);
        for (size_t i = 0; i < storage.GetPaddedCount(); ++i)
        {
            for (int a = 0; a < 3; ++a)
                storage.position[a][i] = storage.velocity[a][i] = 0.0f;
            storage.velocity[2][i] = 1.0f;
        }
    }
    void Place(ShapeModule& shape) { shape.PlaceNewParticles(settings, state, storage, emission, Matrix4x4f::identity, 0, true, storage.GetCount()); }
    float Degrees(size_t i) const
    {
        float d = std::atan2(storage.position[1][i], storage.position[0][i]) * 57.29578f;
        return d < -0.01f ? d + 360.0f : d;
    }
};

ShapeModule EvenShape(int32_t type, float arc)
{
    ShapeModule shape;
    shape.type = type;
    shape.arc.value = arc;
    shape.arc.mode = ShapeModule::kModeEven;
    shape.radius.mode = ShapeModule::kModeEven;
    return shape;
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
    const Case cases[] = {
        { "full disc rim", ShapeModule::kDiscRim, 360.0f, { 0.0f, 90.0f, 180.0f, 270.0f } },
        { "half disc rim", ShapeModule::kDiscRim, 180.0f, { 0.0f, 60.0f, 120.0f, 180.0f } },
        { "cone rim", ShapeModule::kConeBaseRim, 90.0f, { 0.0f, 45.0f, 90.0f } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Births births(c.degrees.size());
        ShapeModule shape = EvenShape(c.type, c.arc);
        births.Place(shape);
        for (size_t i = 0; i < c.degrees.size(); ++i)
        {
            EXPECT_NEAR(births.Degrees(i), c.degrees[i], 1e-3f) << i;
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
        EXPECT_FLOAT_EQ(line.storage.position[0][i], -2.0f + float(i));
        EXPECT_EQ(line.storage.velocity[1][i], 1.0f);
    }
    // The shape scale stretches the offsets only.
    Births scaled(5);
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
    const float half[3] = { 1.0f, 2.0f, 3.0f };
    int alongZ = 0;
    for (size_t i = 0; i < 64; ++i)
    {
        int onFace = 0;
        for (int a = 0; a < 3; ++a)
        {
            EXPECT_LE(std::fabs(box.storage.position[a][i]), half[a]);
            onFace += std::fabs(box.storage.position[a][i]) == half[a] ? 1 : 0;
        }
        EXPECT_GE(onFace, 2) << i;
        if (std::fabs(box.storage.position[2][i]) < 3.0f)
        {
            ++alongZ;
            EXPECT_EQ(std::fabs(box.storage.position[0][i]), 1.0f);
            EXPECT_EQ(std::fabs(box.storage.position[1][i]), 2.0f);
        }
        EXPECT_EQ(box.storage.velocity[2][i], 1.0f);
    }
    EXPECT_GT(alongZ, 0);
}

TEST(ShapeModule, AlignmentPhasesAndMeshShapesWithoutAMesh)
{
    // Aligned to d = (0, 0, 1): the y rotation gains pi.
    Births aligned(4);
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
    ParticleUpdateJob job{};
    job.settings = &settings;
    job.state = &state;
    cone.AdvancePhases(job, 0.25f);
    EXPECT_FLOAT_EQ(cone.arcPhase, 0.5f);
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
    EXPECT_TRUE(fresh.enabled);
    fresh.Reseed(defaults.settings);
    defaults.Place(fresh);
    for (size_t i = 0; i < 32; ++i)
    {
        const float r = std::hypot(defaults.storage.position[0][i], defaults.storage.position[1][i]);
        EXPECT_GE(r, 0.07f);
        EXPECT_LE(r, 1.0f + 1e-5f);
        EXPECT_GE(defaults.storage.velocity[2][i], std::cos(25.0f / 57.29578f) - 1e-4f);
    }
}
