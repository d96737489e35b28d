// Particle quads: the corners, normals and texture coordinates the generators write, sorting,
// and the per-camera preparation into one chunk with its shared index list and split draws.
#include "Runtime/ParticleSystem/ParticleGeometry.h"

#include "Runtime/GfxDevice/DrawBatching.h"
#include "Runtime/GfxDevice/Testing/DrawRecordingDevice.h"
#include "Runtime/Lighting/RenderNodeQueue.h"
#include "Runtime/ParticleSystem/Testing/ParticleTestSupport.h"
#include "Runtime/ParticleSystem/ParticleVertexStreams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace particletest;

namespace particlequads_tests
{
// Overlays the raw bytes a generator writes, so the order of the fields is part of the check:
// position at byte 0, normal at 12, colour at 24, coordinates at 28. Reordering them would make
// the tests read the wrong stream without any compile error.
struct QuadVertex
{
    Vector3f position;
    Vector3f normal;
    uint32_t colour;
    float uv[2];
};
// Padding here would shift each vertex after the first, because other tests compute byte positions
// as 36 times the vertex number.
static_assert(sizeof(QuadVertex) == 36, "the default particle vertex");

// One system's particles turned into quads by hand, with an identity camera and no size clamp.
class Quads
{
public:
    // The job only borrows the storage of the system it points to, so the system has to outlive
    // each use of the job. Holding both in one object guarantees that.
    Quads() : m_System(m_Scope.Make("quads")) { m_Job.storage = &m_System->GetStorage(); }
    ParticleStorage& Storage() { return m_System->GetStorage(); }
    ParticleGeometryJob& Job() { return m_Job; }
    ParticleRenderArrays& Arrays() { return m_Arrays; }
    // Runs the job's set-up and the chosen generator; vertexBytes per vertex.
    const uint8_t* Generate(uint32_t vertexBytes = 36)
    {
        // The stride has to be in the job before the frame set-up and the generator run, and it
        // also sizes the buffer below.
        m_Job.vertexStride = vertexBytes;
        PrepareGeometryJobFrame(m_Job, m_Arrays);
        // Room is made for the padded count, since whole groups of four are written: 5 particles
        // pad to 8 and need 32 vertices, 1152 bytes at the default stride. The 0xCD filler keeps
        // an unwritten vertex from looking like a zero one. A second call refills the vector, so
        // pointers from an earlier call must not be kept.
        m_Vertices.assign(static_cast<size_t>(vertexBytes) * 4 * Storage().GetPaddedCount(), 0xCD);
        GenerateParticleQuads(m_Job, m_Arrays, m_Vertices.data());
        return m_Vertices.data();
    }
    // Valid only after Generate with the default 36 bytes. With custom streams the vertices have
    // another size, and the pointer Generate returns has to be used instead.
    const QuadVertex& Vertex(size_t i) const { return reinterpret_cast<const QuadVertex*>(m_Vertices.data())[i]; }

private:
    // Declared before m_System because members are initialised in this order, and the constructor
    // calls Make on it.
    Systems m_Scope;
    ParticleSystem* m_System;
    ParticleGeometryJob m_Job;
    ParticleRenderArrays m_Arrays;
    std::vector<uint8_t> m_Vertices;
};

void ExpectNear(const Vector3f& a, const Vector3f& b, float tolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// The reciprocal square root estimate the quads use: the exact value cut to 12 mantissa bits, the
// same on every processor.
float RsqrtEstimate(float x)
{
    const float exact = 1.0f / std::sqrt(x);
    uint32_t bits;
    // Copying the bits keeps this defined behaviour, which reading a float through an integer
    // pointer would not be.
    std::memcpy(&bits, &exact, 4);
    // Clears the low 11 of the 23 mantissa bits, which leaves 12. For x = 9 the exact 1/3 is
    // 0x3EAAAAAB and becomes 0x3EAAA800, about 0.333313. Bits are only cut and never rounded up,
    // so the result is at most the value it came from.
    bits &= ~0x7FFu;
    float cut;
    std::memcpy(&cut, &bits, 4);
    return cut;
}

// Newton's iteration for 1/sqrt(x), where a step roughly squares the relative error. x must be
// above zero: at zero the estimate is infinite and the first step multiplies zero by infinity,
// giving NaN.
float RsqrtTwoNewtonSteps(float x)
{
    float y = RsqrtEstimate(x);
    // The order of the multiplications matters as much as the formula, because the bent normal
    // test compares the results for exact equality. Regrouping the factors can change the last
    // bit.
    for (int step = 0; step < 2; ++step)
        y = y * (1.5f - 0.5f * x * y * y);
    return y;
}
} // namespace particlequads_tests

using namespace particlequads_tests;

// Corners run clockwise from the top left: top left, top right, bottom right, bottom left. The
// other tests rely on this order when they take corners 0 and 2 as a diagonal or 0 and 3 as one
// end of a stretched quad.
TEST(ParticleQuads, ABillboardOfSizeOneSpansTheCameraPlaneWithItsCornerCoordinates)
{
    struct Case
    {
        const char* name;
        float rotation;
        float age;
        Vector3f corners[4];
    };
    // The dead case still expects four vertices, all on the particle's position. A particle that
    // is not drawn keeps its slot as a quad without area, so the quads after it do not move.
    const Case cases[] = {
        { "upright", 0.0f, 0.0f, { Vector3f(-0.5f, 0.5f, 0), Vector3f(0.5f, 0.5f, 0), Vector3f(0.5f, -0.5f, 0), Vector3f(-0.5f, -0.5f, 0) } },
        // Turned clockwise: the top left corner moves to the top right.
        { "turned +90 degrees", 1.5707964f, 0.0f, { Vector3f(0.5f, 0.5f, 0), Vector3f(0.5f, -0.5f, 0), Vector3f(-0.5f, -0.5f, 0), Vector3f(-0.5f, 0.5f, 0) } },
        { "dead", 0.0f, 100.0f, { Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0) } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Quads q;
        AddParticles(q.Storage(), 1, Vector3f(0, 0, 0), Vector3f(0, 0, 0), 10.0f, c.age);
        // Arrays are indexed by axis first and particle second. Axis 2 is z, the turn within the
        // camera plane.
        q.Storage().rotation[2][0] = c.rotation;
        q.Storage().color[0] = Color32(10, 20, 30, 40);
        q.Generate();
        // v is 1 along the top edge. The coordinates belong to the corner and not to the place on
        // screen, so the turned case expects the same four pairs and the picture turns with the
        // quad.
        const float uvs[4][2] = { { 0, 1 }, { 1, 1 }, { 1, 0 }, { 0, 0 } };
        for (int k = 0; k < 4; ++k)
        {
            SCOPED_TRACE(k);
            ExpectNear(q.Vertex(k).position, c.corners[k], 2e-4f);
            EXPECT_FLOAT_EQ(q.Vertex(k).uv[0], uvs[k][0]);
            EXPECT_FLOAT_EQ(q.Vertex(k).uv[1], uvs[k][1]);
            // Flat normals towards the camera (normal bending 1).
            ExpectNear(q.Vertex(k).normal, Vector3f(0, 0, 1));
            Color32 colour;
            // Reading the packed value back through Color32's own memory layout makes the check
            // independent of the machine's byte order.
            std::memcpy(&colour, &q.Vertex(k).colour, 4);
            EXPECT_EQ(colour.r, 10);
            EXPECT_EQ(colour.a, 40);
        }
    }
}

TEST(ParticleQuads, FlatQuadsLieOnTheirDiagonalsAndStretchedOnesFollowTheVelocity)
{
    {
        SCOPED_TRACE("horizontal");
        Quads q;
        AddParticles(q.Storage(), 1, Vector3f(0, 0, 0), Vector3f(0, 0, 0), 10.0f);
        q.Job().settings.renderMode = ParticleRenderMode::HorizontalBillboard;
        q.Generate();
        // With the corners on the diagonals, the size 1 is the length from corner 0 to corner 2,
        // so an edge is 1 / sqrt(2) = 0.7071. A camera-facing billboard of the same size has edges
        // of 1.
        const float side = Magnitude(q.Vertex(1).position - q.Vertex(0).position);
        EXPECT_NEAR(side, 0.70710677f, 1e-4f);
        EXPECT_NEAR(Magnitude(q.Vertex(2).position - q.Vertex(0).position), 1.0f, 1e-4f) << "the diagonal is the size";
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(q.Vertex(k).position.y, 0.0f, 1e-6f) << "in the XZ plane";
    }
    {
        SCOPED_TRACE("stretched without velocity");
        Quads q;
        AddParticles(q.Storage(), 1, Vector3f(0.25f, 0, -2), Vector3f(0, 0, 0), 10.0f);
        q.Job().settings.renderMode = ParticleRenderMode::Stretch;
        q.Generate();
        // With no velocity there is no direction to stretch along. The four corners then meet at
        // the particle, and the quad vanishes instead of carrying NaN from normalising a zero
        // vector.
        for (int k = 0; k < 4; ++k)
            ExpectNear(q.Vertex(k).position, Vector3f(0.25f, 0, -2));
    }
    {
        SCOPED_TRACE("stretched along x");
        Quads q;
        AddParticles(q.Storage(), 1, Vector3f(0, 0, -2), Vector3f(3, 0, 0), 10.0f);
        q.Job().settings.renderMode = ParticleRenderMode::Stretch;
        q.Job().settings.lengthScale = 2.0f;
        q.Generate();
        // The head at the particle, the tail two sizes behind it; half a size to each side.
        const Vector3f head = (q.Vertex(0).position + q.Vertex(3).position) * 0.5f;
        // Corners 0 and 3 are the two sides of the head, 1 and 2 those of the tail, so averaging a
        // pair cancels the half width and leaves the centre line.
        const Vector3f tail = (q.Vertex(1).position + q.Vertex(2).position) * 0.5f;
        ExpectNear(head, Vector3f(0, 0, -2), 1e-4f);
        EXPECT_NEAR(tail.x, -2.0f, 2e-2f) << "the reciprocal square root is an estimate";
        EXPECT_NEAR(Magnitude(q.Vertex(0).position - q.Vertex(3).position), 1.0f, 1e-3f);
    }
}

// The stretched length uses the bare estimate times 1.0019569, not the exact inverse speed.
TEST(ParticleQuads, TheStretchedInverseSpeedIsTheScaledUnrefinedEstimate)
{
    // Different speeds put different mantissas through the estimate, so the match does not hang on
    // one lucky value.
    const float speeds[] = { 3.0f, 0.7f, 11.0f };
    for (float speed : speeds)
    {
        SCOPED_TRACE(speed);
        Quads q;
        AddParticles(q.Storage(), 1, Vector3f(0, 0, -2), Vector3f(speed, 0, 0), 10.0f);
        q.Job().settings.renderMode = ParticleRenderMode::Stretch;
        q.Job().settings.lengthScale = 2.0f;
        q.Generate();
        const float l2 = speed * speed;
        // Rebuilds the tail position from a given inverse speed. The bare 1.0f stands for the
        // particle size. The length is a factor on the velocity, so it is multiplied by the speed
        // again and carries a minus sign, as the tail trails behind the motion.
        const auto tailX = [&](float inv) {
            const float length = q.Job().settings.velocityScale + q.Job().settings.lengthScale * q.Job().systemScale.x * 1.0f * inv;
            return -speed * length;
        };
        // For speed 3, with a system scale of 1 and no velocity scale, the estimate 0.333313 times
        // 1.0019569 is 0.333965, which puts the tail at -3 * 2 * 0.333965 = -2.00379.
        const float expected = tailX(RsqrtEstimate(l2) * 1.0019569f);
        // Guards the test itself. If the cut value happened to equal the exact one for some speed,
        // the comparison below would pass for either formula. At speed 3 the two tails lie about
        // 1.2e-4 apart.
        ASSERT_GT(std::fabs(expected - tailX(1.0019569f / std::sqrt(l2))), 1e-5f) << "the estimate differs from the exact value here";
        const Vector3f tail = (q.Vertex(1).position + q.Vertex(2).position) * 0.5f;
        // The tolerance is relative and leaves room for float rounding only: about 4e-6 at speed
        // 3, some thirty times smaller than the gap asserted above.
        EXPECT_NEAR(tail.x, expected, 2e-6f * std::fabs(expected));
    }
}

// A stretched particle's sideways pivot moves head and tail by pivot x times size x times the side
// vector, which is half the quad's width long: the offset grows with the size times the half width.
TEST(ParticleQuads, TheStretchedPivotMovesAlongTheSideVectorTimesPivotAndSize)
{
    struct Case
    {
        float size;
        float pivotX;
    };
    // Sizes other than 1 are needed because at size 1 a missing factor of the size would not show.
    // The negative pivot checks the direction of the move as well.
    const Case cases[] = { { 1.0f, 0.5f }, { 3.0f, 0.5f }, { 2.0f, -0.8f } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "size " << c.size << ", pivot x " << c.pivotX);
        Quads q;
        AddParticles(q.Storage(), 1, Vector3f(0, 0, -2), Vector3f(3, 0, 0), 10.0f);
        q.Storage().size[0][0] = c.size;
        q.Job().settings.renderMode = ParticleRenderMode::Stretch;
        q.Job().settings.lengthScale = 2.0f;
        q.Job().settings.pivot = Vector3f(c.pivotX, 0, 0);
        q.Generate();
        // Corners 0 and 3 are head + s and head - s; 1 and 2 the same about the tail.
        const Vector3f side = (q.Vertex(0).position - q.Vertex(3).position) * 0.5f;
        EXPECT_NEAR(Magnitude(side), 0.5f * c.size, 1e-5f) << "the side vector is the half width";
        const Vector3f head = (q.Vertex(0).position + q.Vertex(3).position) * 0.5f;
        const Vector3f tail = (q.Vertex(1).position + q.Vertex(2).position) * 0.5f;
        const Vector3f particle(0, 0, -2);
        ExpectNear(head, particle + side * (c.pivotX * c.size), 1e-5f);
        // The size enters twice, once as a factor and once through the half width. Size 3 with
        // pivot 0.5 moves the quad by 0.5 * 3 * 1.5 = 2.25, while size 1 with the same pivot moves
        // it by only 0.25.
        EXPECT_NEAR(Magnitude(head - particle), std::fabs(c.pivotX) * c.size * 0.5f * c.size, 1e-5f);
        // The tail moves with the head: the quad keeps its length along the velocity.
        EXPECT_NEAR(tail.y, head.y, 1e-5f);
        EXPECT_NEAR(tail.z, head.z, 1e-5f);
    }
}

// Bent normals use the corner directions made unit by the estimate and two Newton steps.
TEST(ParticleQuads, BentNormalsUseTheEstimateRefinedByTwoNewtonSteps)
{
    // Eight particles fill two whole groups of four, so there is no padding quad among the
    // vertices read below.
    const float rotations[] = { 0.3f, 1.1f, 2.0f, 2.9f, 4.4f, 5.2f, 0.05f, 3.7f };
    const size_t count = sizeof(rotations) / sizeof(rotations[0]);
    Quads q;
    AddParticles(q.Storage(), count, Vector3f(0, 0, 0), Vector3f(0, 0, 0), 10.0f);
    for (size_t i = 0; i < count; ++i)
    {
        q.Storage().rotation[2][i] = rotations[i];
        // Sizes from 1 to 3.59 vary the squared corner distance, and with it the rounding in the
        // reciprocal square root.
        q.Storage().size[0][i] = 1.0f + 0.37f * static_cast<float>(i);
    }
    q.Job().settings.normalDirection = 0.0f; // fully rounded
    q.Generate();
    // These are read back after Generate, so the expected normals use the factor and base the job
    // holds once the quads are made. A normal is the base plus the unit corner direction times the
    // factor.
    const float k = q.Job().normalFactor;
    const Vector3f b = q.Job().normalBase;
    int unlikeExact = 0;
    for (size_t i = 0; i < count; ++i)
    {
        // Two corners are enough: without a pivot, corners 2 and 3 are the opposites of 0 and 1
        // through the centre and have the same lengths.
        for (int corner = 0; corner < 2; ++corner)
        {
            SCOPED_TRACE(testing::Message() << "particle " << i << " corner " << corner);
            // The centre is the origin: a corner's position is its offset from the centre.
            const Vector3f d = q.Vertex(i * 4 + static_cast<size_t>(corner)).position;
            const float l2 = Dot(d, d);
            const float r = RsqrtTwoNewtonSteps(l2);
            unlikeExact += r != 1.0f / std::sqrt(l2);
            const Vector3f expected(b.x + d.x * r * k, b.y + d.y * r * k, b.z + d.z * r * k);
            const Vector3f& normal = q.Vertex(i * 4 + static_cast<size_t>(corner)).normal;
            // Exact equality is intended. A tolerance wide enough for rounding would also accept
            // an exact reciprocal square root, and that difference is what the test looks for.
            EXPECT_EQ(normal.x, expected.x);
            EXPECT_EQ(normal.y, expected.y);
            EXPECT_EQ(normal.z, expected.z);
        }
    }
    // The additions above count corners where the refined value and the exact one differ. With a
    // count of zero, the equalities would not tell the two methods apart.
    EXPECT_GT(unlikeExact, 0) << "some corner where the refined estimate is not the exact value";
}

TEST(ParticleQuads, ClampsFlipsAndSheetsChangeSizesAndCoordinates)
{
    {
        SCOPED_TRACE("a maximum size of 0.5 halves a size-1 quad");
        Quads q;
        AddParticles(q.Storage(), 1, Vector3f(0, 0, 0), Vector3f(0, 0, 0), 10.0f);
        // Entry 3 of the clamp is the upper limit on the size and entry 2, used in the next block,
        // the lower one.
        q.Job().clamp[3] = 0.5f;
        q.Generate();
        EXPECT_NEAR(q.Vertex(1).position.x - q.Vertex(0).position.x, 0.5f, 1e-5f);
    }
    {
        SCOPED_TRACE("a negative minimum collapses the quad");
        Quads q;
        AddParticles(q.Storage(), 1, Vector3f(0, 0, 0), Vector3f(0, 0, 0), 10.0f);
        // A negative lower limit does not mean "no limit": corners 0 and 2, the ends of a
        // diagonal, are expected to coincide.
        q.Job().clamp[2] = -1.0f;
        q.Generate();
        ExpectNear(q.Vertex(0).position, q.Vertex(2).position);
    }
    {
        SCOPED_TRACE("flipping u on a 1 x 1 sheet");
        Quads q;
        AddParticles(q.Storage(), 3, Vector3f(0, 0, 0), Vector3f(0, 0, 0), 10.0f);
        q.Job().flags |= kParticleJobFlips;
        // A flip chance of 1 flips each particle and 0 flips none, so the expected coordinates do
        // not depend on the random seeds.
        q.Job().flipU = 1.0f;
        q.Job().flipV = 0.0f;
        q.Generate();
        // Only u changes sides: the top left corner goes from (0, 1) to (1, 1) while v stays as it
        // was.
        const float uvs[4][2] = { { 1, 1 }, { 0, 1 }, { 0, 0 }, { 1, 0 } };
        for (int v = 0; v < 12; ++v)
        {
            EXPECT_FLOAT_EQ(q.Vertex(v).uv[0], uvs[v % 4][0]) << v;
            EXPECT_FLOAT_EQ(q.Vertex(v).uv[1], uvs[v % 4][1]) << v;
        }
    }
}

TEST(ParticleQuads, CustomStreamsCarryTheCornerIndexAndTheRecord)
{
    Quads q;
    AddParticles(q.Storage(), 2, Vector3f(1, 2, 3), Vector3f(0, 0, 0), 10.0f);
    // Only the second particle changes size, so the last float below also shows that each quad
    // takes the value of its own particle.
    q.Storage().size[0][1] = 2.0f;
    ParticleRenderSettings& s = q.Job().settings;
    const uint8_t list[4] = { ParticleVertexStream::Position, ParticleVertexStream::UV0, ParticleVertexStream::CornerIndex, ParticleVertexStream::SizeX };
    // The whole list is filled with the end marker first, so whatever follows the four copied
    // entries ends the list.
    std::memset(s.appliedStreams, ParticleVertexStream::StreamListEnd, sizeof(s.appliedStreams));
    std::memcpy(s.appliedStreams, list, 4);
    s.useCustomVertexStreams = true;
    // The bytes after the position: 8 for the coordinates, 4 for the corner index and 4 for the
    // size. With the 12 of the position they make the stride of 28 passed to Generate.
    s.extraBytes = 16;
    const uint8_t* v = q.Generate(28);
    for (int p = 0; p < 2; ++p)
        for (int k = 0; k < 4; ++k)
        {
            SCOPED_TRACE(testing::Message() << "particle " << p << " corner " << k);
            // As floats, the position is 0 to 2, the coordinates 3 and 4, the corner index 5 and
            // the size 6. Corner 2 of particle 1 starts at byte 28 * 6 = 168.
            const float* f = reinterpret_cast<const float*>(v + 28 * (4 * p + k));
            EXPECT_FLOAT_EQ(f[3], k == 1 || k == 2 ? 1.0f : 0.0f) << "u";
            EXPECT_FLOAT_EQ(f[5], static_cast<float>(k)) << "corner index";
            EXPECT_FLOAT_EQ(f[6], p == 0 ? 1.0f : 2.0f) << "size x";
        }
}

TEST(ParticleQuads, SortingByDistanceDrawsAParticleBehindTheCameraLast)
{
    struct Case
    {
        const char* name;
        int mode;
        std::vector<float> z, age;
        std::vector<uint32_t> order;
    };
    // The order runs from drawn first to drawn last, and what is drawn last ends up on top.
    // "Oldest in front" with ages 10, 90 and 50 therefore gives 0, 2, 1. Three particles pad to
    // four entries, and the extra one repeats the last index. By distance, the depth keeps its
    // sign: z = 1 comes after z = -1 although both are one unit away.
    const Case cases[] = {
        // The camera looks down -z from the origin: z = 1 is behind it.
        { "by distance", ParticleSortMode::ByDistance, { -1, 1, -5, -3 }, { 0, 0, 0, 0 }, { 2, 3, 0, 1 } },
        { "oldest in front", ParticleSortMode::OldestInFront, { 0, 0, 0 }, { 10, 90, 50 }, { 0, 2, 1, 1 } },
        { "youngest in front", ParticleSortMode::YoungestInFront, { 0, 0, 0 }, { 10, 90, 50 }, { 1, 2, 0, 0 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Quads q;
        for (size_t i = 0; i < c.z.size(); ++i)
            AddParticles(q.Storage(), 1, Vector3f(0, 0, c.z[i]), Vector3f(0, 0, 0), 10.0f, c.age[i]);
        SortParticles(q.Job(), q.Storage(), c.mode, q.Arrays());
        // The size includes the padding entries, so it can be larger than the number of particles.
        ASSERT_EQ(q.Arrays().order.size(), c.order.size());
        for (size_t i = 0; i < c.order.size(); ++i)
            EXPECT_EQ(q.Arrays().order[i].index, c.order[i]) << i;
    }
}

TEST(ParticleQuads, CountsNotAMultipleOfFourWriteWholeGroupsAndNothingPastThem)
{
    struct Case
    {
        size_t count;
        int sortMode;
        uint32_t reservedVertices; // 0: none given, the padded count's
    };
    // The counts cover each remainder modulo four except zero, with and without sorting. In the
    // last two cases the reservation wins over the storage: 16 vertices leave room for four of the
    // nine particles, and 4 vertices for one of the seven.
    const Case cases[] = { { 1, ParticleSortMode::None, 0 },        { 3, ParticleSortMode::None, 0 },    { 5, ParticleSortMode::ByDistance, 0 },
                           { 6, ParticleSortMode::YoungestInFront, 0 }, { 7, ParticleSortMode::None, 0 }, { 9, ParticleSortMode::ByDistance, 0 },
                           // A reservation made for fewer particles than the storage now holds.
                           { 9, ParticleSortMode::None, 16 },       { 7, ParticleSortMode::ByDistance, 4 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.count << " particles, sort " << c.sortMode << ", reserved " << c.reservedVertices);
        Quads q;
        AddParticles(q.Storage(), c.count, Vector3f(0, 0, -3), Vector3f(0, 0, 0), 10.0f);
        // x is set to the particle's own index, so the centre of a quad tells which particle it
        // came from, whatever slot it was written to.
        for (size_t i = 0; i < c.count; ++i)
            q.Storage().position[0][i] = float(i);
        q.Job().settings.sortMode = c.sortMode;
        q.Job().vertexCount = c.reservedVertices;
        PrepareGeometryJobFrame(q.Job(), q.Arrays());
        const size_t padded = q.Storage().GetPaddedCount();
        // A reservation is an upper bound that must hold even when the storage has grown past it.
        // Writing beyond it would run into vertices that belong to another renderer.
        const size_t written = c.reservedVertices != 0 ? c.reservedVertices : 4 * padded;
        constexpr uint8_t kCanary = 0xA5;
        // Four vertices more than the padded count. One particle pads to 16 vertices, so the
        // buffer holds 20, and bytes 576 to 719 must keep the canary.
        std::vector<uint8_t> buffer(36 * (4 * padded + 4), kCanary);
        GenerateParticleQuads(q.Job(), q.Arrays(), buffer.data());
        for (size_t b = 36 * written; b < buffer.size(); ++b)
            ASSERT_EQ(buffer[b], kCanary) << "byte " << b << " past the " << written << " vertices";
        const QuadVertex* v = reinterpret_cast<const QuadVertex*>(buffer.data());
        // Every particle drawn once; the padding quads have no area.
        std::vector<int> seen(c.count, 0);
        for (size_t quad = 0; quad < written / 4; ++quad)
        {
            const Vector3f& a = v[4 * quad].position;
            const Vector3f& b = v[4 * quad + 2].position;
            // Corners 0 and 2 coincide only in a quad without area, which is what a padding slot
            // holds. Counting it would credit its particle with a second quad.
            if (Magnitude(a - b) < 1e-6f)
                continue;
            // The middle of the diagonal is the centre of the quad, and rounding it gives the
            // index stored in x.
            const int particle = int(std::lround((a.x + b.x) * 0.5f));
            ASSERT_GE(particle, 0);
            ASSERT_LT(particle, int(c.count));
            ++seen[size_t(particle)];
        }
        const size_t drawn = std::min(c.count, written / 4);
        for (size_t i = 0; i < c.count; ++i)
        {
            // Unsorted, quad i belongs to particle i, so exactly the first `drawn` particles must
            // appear. In sorted cases the slots follow the sort order, and there the canary and
            // the index range are what is asserted.
            if (c.sortMode == ParticleSortMode::None && i < drawn)
            {
                EXPECT_EQ(seen[i], 1) << "particle " << i;
            }
        }
    }
}

// A group of four is turned into quads four at a time, a shortened reservation's tail one by
// one: the same particles give the same bytes either way.
TEST(ParticleQuads, GroupsOfFourWriteTheBytesOneParticleAtATimeWrites)
{
    struct Case
    {
        const char* name;
        Vector3f pivot;
    };
    const Case cases[] = { { "no pivot", Vector3f(0, 0, 0) }, { "pivot", Vector3f(0.3f, -0.7f, 0.45f) } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Quads q;
        // Particles 4-6 repeat 0-2; a reservation of 7 quads writes 4-6 one by one.
        AddParticles(q.Storage(), 7, Vector3f(0, 0, 0), Vector3f(0, 0, 0), 10.0f);
        for (size_t i = 0; i < 7; ++i)
        {
            // The recipe depends on i modulo 4, so slots 4, 5 and 6 get the values of 0, 1 and 2.
            const float n = static_cast<float>(i % 4);
            q.Storage().position[0][i] = 0.37f * n - 1.1f;
            q.Storage().position[1][i] = 2.3f - 0.61f * n;
            q.Storage().position[2][i] = -3.0f - 0.17f * n;
            q.Storage().rotation[2][i] = 0.7f + 1.3f * n;
            q.Storage().size[0][i] = 0.8f + 0.29f * n;
        }
        q.Job().settings.pivot = c.pivot;
        q.Job().settings.normalDirection = 0.4f;
        // Seven quads are not a multiple of four, which forces the last three out of the group
        // path. With the padded count of 8, both halves would go through it.
        q.Job().vertexCount = 7 * 4;
        q.Generate();
        // Slot 3 has no copy among the last three, so it is not compared.
        for (size_t i = 0; i < 3; ++i)
        {
            for (size_t k = 0; k < 4; ++k)
            {
                SCOPED_TRACE(testing::Message() << "particle " << i << " corner " << k);
                const QuadVertex& inGroup = q.Vertex(i * 4 + k);
                const QuadVertex& alone = q.Vertex((i + 4) * 4 + k);
                // Comparing bytes is stricter than comparing floats: it tells 0 from -0 and
                // catches a difference in the last bit.
                EXPECT_EQ(std::memcmp(&inGroup, &alone, sizeof(QuadVertex)), 0);
                // Two quads of zeros would be equal as well, so this makes sure that something was
                // computed.
                EXPECT_NE(inGroup.position.x, 0.0f);
            }
        }
    }
}

namespace particlequads_tests
{
// A render mode, alignment, rotation kind and pivot form, i.e. one generator of the family.
struct QuadGenerator
{
    const char* name;
    uint16_t mode;
    int32_t alignment;
    bool rotation3D;
    bool pivot; // a pivot and per-axis sizes
};

// A vertex layout: the default one (no list) or a custom stream list.
struct QuadLayout
{
    const char* name;
    std::vector<uint8_t> streams;
};

// Recipe n of a varied set of particles (n = 5 has no velocity, n = 6 is dead).
void SetParticle(ParticleStorage& st, size_t i, size_t n)
{
    const float f = static_cast<float>(n);
    const float position[3] = { 0.37f * f - 1.1f, 2.3f - 0.61f * f, -3.0f - 0.17f * f };
    // Recipe 5 zeroes the animated velocity below as well, so neither part of its motion gives a
    // stretched quad a direction.
    const float velocity[3] = { n == 5 ? 0.0f : 0.5f - 0.3f * f, n == 5 ? 0.0f : 0.2f * f + 0.1f, n == 5 ? 0.0f : -0.4f + 0.1f * f };
    const float animated[3] = { n == 5 ? 0.0f : 0.1f, n == 5 ? 0.0f : -0.05f * f, 0.0f };
    for (int d = 0; d < 3; ++d)
    {
        st.position[d][i] = position[d];
        st.velocity[d][i] = velocity[d];
        st.animatedVelocity[d][i] = animated[d];
    }
    st.rotation[2][i] = 0.7f + 1.3f * f;
    // The x and y angles are written only if the storage was switched to 3D rotation, so the
    // switch has to come before this call. The same goes for the y and z sizes.
    if (st.Has3DRotation())
    {
        st.rotation[0][i] = 0.2f * f - 0.5f;
        st.rotation[1][i] = 1.1f - 0.3f * f;
    }
    st.size[0][i] = 0.8f + 0.29f * f;
    if (st.Has3DSize())
    {
        st.size[1][i] = 0.6f + 0.1f * f;
        st.size[2][i] = 1.0f;
    }
    st.age[i] = n == 6 ? 100.0f : 10.0f * f;
    // The seed follows the recipe and not the slot. A particle repeated in the tail then makes the
    // same random choices, such as flips, as its twin in the group.
    st.randomSeed[i] = 12345u + 7919u * static_cast<uint32_t>(n);
    st.color[i] = Color32(uint8_t(10 + n), uint8_t(20 + n), uint8_t(30 + n), 255);
}

// Seven particles, the first four from recipes first .. first + 3 and the last three repeating
// slots tail .. tail + 2, through one generator with a reservation of seven quads: the group of
// four goes through the lanes, the last three one particle at a time. Returns the vertices.
std::vector<uint8_t> GroupAndTail(const QuadGenerator& g, const QuadLayout& layout, size_t first, size_t tail, uint32_t& stride)
{
    Quads q;
    ParticleStorage& st = q.Storage();
    st.Set3DRotation(g.rotation3D);
    st.Set3DSize(g.pivot);
    AddParticles(st, 7, Vector3f(0, 0, 0), Vector3f(0, 0, 0), 10.0f);
    for (size_t i = 0; i < 4; ++i)
        SetParticle(st, i, first + i);
    // With first = 4 and tail = 1, slots 4, 5 and 6 take recipes 5, 6 and 7, the same as slots 1,
    // 2 and 3.
    for (size_t i = 4; i < 7; ++i)
        SetParticle(st, i, first + tail + (i - 4));
    ParticleGeometryJob& job = q.Job();
    ParticleRenderSettings& s = job.settings;
    s.renderMode = g.mode;
    s.renderAlignment = g.alignment;
    s.pivot = g.pivot ? Vector3f(0.3f, -0.7f, 0.45f) : Vector3f(0, 0, 0);
    s.normalDirection = 0.4f;
    s.lengthScale = 1.7f;
    s.velocityScale = 0.3f;
    s.cameraVelocityScale = 0.5f;
    job.cameraVelocity = Vector3f(0.2f, -0.1f, 0.05f);
    job.view.SetIdentity();
    job.inverseView.SetIdentity();
    job.alignment.SetIdentity();
    // With an identity view, world and view space are the same, so both matrices must carry the
    // same translation.
    job.simulationToWorld.SetTranslate(Vector3f(0.5f, -1.0f, 0.25f));
    job.simulationToView.SetTranslate(Vector3f(0.5f, -1.0f, 0.25f));
    job.systemScale = Vector3f(1.0f, 1.25f, 0.8f);
    // A 3 x 2 sheet into UV0 and UV1 with random flips of either axis.
    job.flags = 3u | (2u << kParticleJobTilesYShift) | (3u << kParticleJobUVMaskShift) | kParticleJobHasFrames | kParticleJobFlips;
    // A chance of one half lets the seeds decide, so flipped and unflipped particles can meet in
    // one group.
    job.flipU = 0.5f;
    job.flipV = 0.5f;
    stride = 36;
    if (!layout.streams.empty())
    {
        std::vector<uint8_t> list = layout.streams;
        // The end marker fills the list to its full length, because the copy below reads
        // kParticleStreamListSize bytes whatever the number of streams.
        list.resize(kParticleStreamListSize, ParticleVertexStream::StreamListEnd);
        ParticleVertexLayout built;
        BuildParticleVertexLayout(list.data(), built);
        std::memcpy(s.appliedStreams, list.data(), kParticleStreamListSize);
        s.useCustomVertexStreams = true;
        // The extra bytes and the stride come from the same built layout, so the settings, the job
        // and the buffer size agree for each stream list.
        s.extraBytes = built.extraBytes;
        stride = built.stride;
    }
    job.vertexStride = stride;
    job.vertexCount = 7 * 4;
    PrepareGeometryJobFrame(job, q.Arrays());
    dynamic_array<float>& frames = q.Arrays().data.sheetPositions;
    // One frame per padded slot, not per particle: seven particles need eight entries, and the
    // spare one stays at zero. The frames are put in by hand after the set-up and before the
    // generator reads them.
    frames.resize_initialized(st.GetPaddedCount(), 0.0f);
    for (size_t i = 0; i < 4; ++i)
        frames[i] = 0.13f * static_cast<float>(first + i) + 0.05f;
    // Copied from the matching slot of the group, since a different frame would give the twins
    // different coordinates.
    for (size_t i = 4; i < 7; ++i)
        frames[i] = frames[tail + (i - 4)];
    std::vector<uint8_t> vertices(static_cast<size_t>(stride) * 4 * st.GetPaddedCount(), 0xCD);
    GenerateParticleQuads(job, q.Arrays(), vertices.data());
    return vertices;
}
} // namespace particlequads_tests

// Every generator makes a group of four particles' quads four at a time and a shortened
// reservation's tail one particle at a time: the same particle gives the same bytes either way,
// in the default layout and in custom ones, with sheet frames and flips animating both texture
// coordinates.
TEST(ParticleQuads, EveryGeneratorWritesAGroupOfFourAsItsParticlesOneAtATime)
{
    using M = ParticleRenderMode;
    using A = ParticleRenderAlignment;
    const QuadGenerator generators[] = {
        { "view billboard", M::Billboard, A::View, false, false },
        { "view billboard with pivot", M::Billboard, A::View, false, true },
        { "world billboard, 3D rotation", M::Billboard, A::World, true, false },
        { "3D billboard with pivot", M::Billboard, A::View, true, true },
        { "facing", M::Billboard, A::Facing, false, false },
        { "facing, 3D rotation", M::Billboard, A::Facing, true, true },
        { "stretched", M::Stretch, A::View, false, false },
        { "stretched with pivot", M::Stretch, A::View, false, true },
        { "horizontal", M::HorizontalBillboard, A::View, false, false },
        { "horizontal with pivot", M::HorizontalBillboard, A::View, false, true },
        { "vertical", M::VerticalBillboard, A::View, false, false },
        { "vertical with pivot", M::VerticalBillboard, A::View, false, true },
    };
    using S = ParticleVertexStream;
    const QuadLayout layouts[] = {
        { "default layout", {} },
        { "every per-corner stream",
          { S::Position, S::Normal, S::Color, S::UV0, S::UV1, S::UV2, S::Center, S::CornerIndex, S::Velocity, S::Speed, S::SizeXY, S::Rotation,
            S::Tangent } },
        { "position, coordinates and tangent", { S::Position, S::UV0, S::Tangent } },
        { "position and tangent, no record", { S::Position, S::Tangent } },
    };
    for (const QuadGenerator& g : generators)
    {
        for (const QuadLayout& layout : layouts)
        {
            SCOPED_TRACE(testing::Message() << g.name << ", " << layout.name);
            // Starting at 0 gives recipes 0 to 3 in the group, starting at 4 gives 4 to 7, which
            // brings in the particle without velocity and the dead one.
            for (size_t first : { size_t(0), size_t(4) })
            {
                // A tail of 0 compares slots 0 to 2 of the group and a tail of 1 slots 1 to 3, so
                // between them all four lanes are checked.
                for (size_t tail : { size_t(0), size_t(1) })
                {
                    uint32_t stride = 0;
                    const std::vector<uint8_t> v = GroupAndTail(g, layout, first, tail, stride);
                    for (size_t t = 0; t < 3; ++t)
                    {
                        const size_t inGroup = tail + t, alone = 4 + t;
                        SCOPED_TRACE(testing::Message() << "recipe " << first + inGroup);
                        // The whole quad is compared, four vertices at the stride the layout gave.
                        // For tail = 1 and t = 2 that is slot 3 against slot 6.
                        EXPECT_EQ(std::memcmp(&v[inGroup * 4 * stride], &v[alone * 4 * stride], 4 * stride), 0);
                        float x;
                        // Each layout starts with the position, so the first four bytes of a quad
                        // are its x.
                        std::memcpy(&x, &v[inGroup * 4 * stride], 4);
                        // Two quads of identical NaN bytes would pass the comparison above. This
                        // rules that out for x, which matters most for the stretched particle
                        // without velocity.
                        EXPECT_TRUE(std::isfinite(x));
                    }
                }
            }
        }
    }
}

namespace particlequads_tests
{
// The systems belong to the fixture and the recording device to the test body, so a test's systems
// are still alive when its device goes away.
class ParticlePreparation : public testing::Test
{
protected:
    ParticleSystem* MakeSystem(size_t particles)
    {
        ParticleSystem* system = m_Scope.Make("prepared");
        AddParticles(system->GetStorage(), particles, Vector3f(0, 0, -2), Vector3f(0, 0, 0), 10.0f);
        return system;
    }
    void Prepare(std::vector<BaseRenderer*> list)
    {
        // An identity view looks down -z from the origin, which puts the particles at z = -2 in
        // front of the camera.
        Matrix4x4f view;
        view.SetIdentity();
        ParticleSystemRenderer::PrepareParticleRenderers(list.data(), static_cast<uint32_t>(list.size()), nullptr, view);
        // With graphics jobs on, the geometry jobs run on the workers: what they wrote is read
        // only once they are done.
        if (ParticleSystemUpdater* updater = GetParticleSystemUpdater())
            updater->WaitRenderJobs();
    }
    Systems m_Scope;
};
} // namespace particlequads_tests

TEST_F(ParticlePreparation, OneChunkHoldsEveryRendererAndOneSharedIndexList)
{
    // Opened before Prepare, so that the chunk the preparation takes lands in the recording buffer
    // inspected below.
    gfxtest::MainDeviceScope<> device;
    ParticleSystem* five = MakeSystem(5);
    ParticleSystem* three = MakeSystem(3);
    ParticleSystem* none = MakeSystem(0);
    // The empty renderer stands between the other two on purpose: the offsets below show that it
    // takes no room in the chunk.
    Prepare({ five->GetRenderer(), none->GetRenderer(), three->GetRenderer() });
    gfxtest::ChunkRecordingVBO& vbo = device.device.VBO();
    ASSERT_EQ(vbo.chunks.size(), 1u);
    const gfxtest::ChunkRecordingVBO::Chunk& chunk = *vbo.chunks[0];
    EXPECT_EQ(chunk.maxVertices, 32u + 16u) << "5 particles reserve 32 vertices, 3 reserve 16";
    EXPECT_EQ(chunk.maxIndices, 48u) << "six indices for each of the largest renderer's 8 quads";
    // Two triangles per quad share the diagonal from corner 0 to corner 2, and the next quad adds
    // 4 to each index. The list does not depend on the renderer, which is why one can serve them
    // all.
    const uint16_t firstQuads[12] = { 0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7 };
    EXPECT_EQ(std::memcmp(chunk.indices.data(), firstQuads, sizeof(firstQuads)), 0);
    EXPECT_EQ(five->GetRenderer()->GetNodeData().vertexOffset, 0u);
    // This offset is in bytes: 1152 is where the 32 vertices of the first renderer end. The draw
    // range further down gives the same place in vertices, as 32.
    EXPECT_EQ(three->GetRenderer()->GetNodeData().vertexOffset, 32u * 36u);
    EXPECT_EQ(none->GetRenderer()->GetNodeData().particleCount, 0u);
    // The jobs gave back their holds on the storages.
    EXPECT_EQ(five->GetStorage().GetRefCount(), 1);
    // The quads are in the chunk: the first particle's top-left corner.
    float corner[3];
    std::memcpy(corner, chunk.vertices.data(), 12);
    EXPECT_NEAR(corner[0], -0.5f, 1e-5f);
    EXPECT_NEAR(corner[2], -2.0f, 1e-5f);

    // The nodes: a renderer without particles has none; both others draw in one call.
    std::vector<BaseRenderer*> list = { five->GetRenderer(), none->GetRenderer(), three->GetRenderer() };
    RenderNodeQueue queue(kMemDefault);
    queue.AddVisibleRenderers(list.data(), nullptr, list.size());
    ASSERT_EQ(queue.GetNodeCount(), 2u);
    BatchRunContext context;
    context.device = &device.device;
    context.nodes = queue.GetNodes();
    // Each pair names a node and a material index. Index 0 is the part that draws the quads.
    const BatchPair pairs[2] = { { 0, 0 }, { 1, 0 } };
    BatchRun run;
    run.pairs = pairs;
    run.count = 2;
    DrawParticleQuadNodes(context, run, 0x0F);
    ASSERT_EQ(vbo.draws.size(), 1u);
    ASSERT_EQ(vbo.draws[0].ranges.size(), 2u);
    EXPECT_EQ(vbo.draws[0].ranges[1].firstVertex, 32u);
    // Six indices for each of the three real particles. The fourth quad reserved for padding is
    // not drawn.
    EXPECT_EQ(vbo.draws[0].ranges[1].indexCount, 18u);
}

TEST_F(ParticlePreparation, ManyParticlesDrawInRunsTheIndexListAddresses)
{
    gfxtest::MainDeviceScope<> device;
    ParticleSystem* system = MakeSystem(20000);
    Prepare({ system->GetRenderer() });
    gfxtest::ChunkRecordingVBO& vbo = device.device.VBO();
    ASSERT_EQ(vbo.chunks.size(), 1u);
    // A 16-bit index reaches 65536 vertices, which is 16384 quads. The list stops growing there,
    // however many particles a renderer has.
    EXPECT_EQ(vbo.chunks[0]->maxIndices, 16384u * 6u);
    BaseRenderer* list[1] = { system->GetRenderer() };
    RenderNodeQueue queue(kMemDefault);
    queue.AddVisibleRenderers(list, nullptr, 1);
    ASSERT_EQ(queue.GetNodeCount(), 1u);
    BatchRunContext context;
    context.device = &device.device;
    context.nodes = queue.GetNodes();
    DrawParticleQuadNode(context, 0, 0x0F, 0);
    ASSERT_EQ(vbo.draws.size(), 1u);
    const std::vector<DynamicVBODrawRange>& ranges = vbo.draws[0].ranges;
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0].vertexCount, 4u * 16384u);
    // The remainder of the split: 20000 - 16384 = 3616 quads.
    EXPECT_EQ(ranges[1].vertexCount, 4u * 3616u);
    // The second run moves its first vertex instead of using larger indices, so index 0 then means
    // vertex 65536.
    EXPECT_EQ(ranges[1].firstVertex, 4u * 16384u);
    EXPECT_EQ(ranges[1].firstIndex, 0u) << "every run starts the shared list again";
    // The trail part of the node (material index 1) draws nothing here.
    DrawParticleQuadNode(context, 0, 0x0F, 1);
    // The count is still the one from the call before, so nothing was added.
    EXPECT_EQ(vbo.draws.size(), 1u);
}

TEST_F(ParticlePreparation, ARendererOfModeNoneOrWithoutAMeshTakesNoGeometry)
{
    gfxtest::MainDeviceScope<> device;
    ParticleSystem* none = MakeSystem(4);
    // Set before Prepare, which decides from the render mode whether a renderer gets geometry at
    // all.
    none->GetRenderer()->m_Settings.renderMode = ParticleRenderMode::None;
    ParticleSystem* meshless = MakeSystem(4);
    meshless->GetRenderer()->m_Settings.renderMode = ParticleRenderMode::Mesh;
    Prepare({ none->GetRenderer(), meshless->GetRenderer() });
    // No chunk is taken at all, not even an empty one, when no renderer in the list needs
    // vertices.
    EXPECT_TRUE(device.device.VBO().chunks.empty());
    // A renderer that is skipped must not keep a hold on its storage, as there is no job that
    // would give it back.
    EXPECT_EQ(none->GetStorage().GetRefCount(), 1) << "no reference held";
    EXPECT_EQ(meshless->GetStorage().GetRefCount(), 1);
    EXPECT_EQ(none->GetRenderer()->GetNodeData().particleCount, 0u);
}
