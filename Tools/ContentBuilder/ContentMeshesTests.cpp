// The built-in meshes the content builder writes: sizes, shapes, outward clockwise triangles and
// bounds; and the content's textures.
#include "Tools/ContentBuilder/ContentMeshes.h"

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/ContentTextures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

// Makes each shape by name and reads it back through the Mesh, so the checks cover what MakeMesh
// stored and not just the generators' arrays.
TEST(ContentMeshes, EachBuiltinMeshHasItsShape)
{
    StartContentBuilderEngine();
    struct Case
    {
        const char* name;
        uint32_t vertices, triangles;
        float radius; // every vertex this far from the origin; 0: not checked
        Vector3f boundsMin, boundsMax;
        // For the flat quad this is a point behind it, at z = 1, from which its -z front must face
        // away.
        Vector3f inside; // a point inside, for the triangles' orientation
    };
    const float s = 0.5f;
    // The icosahedron's largest coordinate is 1.618 / 1.902, about 0.851. Subdividing pushes the
    // middle of its top edge out to (0, 1, 0), and likewise on the other axes, so the icosphere's
    // bounds reach 1.
    const Case cases[] = {
        { "Cube.fbx", 24, 12, 0, { -s, -s, -s }, { s, s, s }, { 0, 0, 0 } },
        { "Quad.fbx", 4, 2, 0, { -s, -s, 0 }, { s, s, 0 }, { 0, 0, 1 } },
        { "icosahedron.fbx", 12, 20, 1, { -0.851f, -0.851f, -0.851f }, { 0.851f, 0.851f, 0.851f }, { 0, 0, 0 } },
        { "icosphere.fbx", 162, 320, 1, { -1, -1, -1 }, { 1, 1, 1 }, { 0, 0, 0 } },
        { "pyramid.fbx", 5, 6, 0, { -1, -1, 0 }, { 1, 1, 1 }, { 0, 0, 0.75f } },
    };
    // A mesh added to the table fails here, a reminder to give it a case above.
    ASSERT_EQ(5u, GetContentBuiltinMeshes().size());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Mesh* mesh = MakeContentBuiltinMesh(c.name);
        ASSERT_NE(nullptr, mesh);
        EXPECT_STREQ(c.name, mesh->GetName());
        EXPECT_EQ(c.vertices, mesh->GetVertexCount());
        dynamic_array<Vector3f> positions(kMemTempAlloc);
        mesh->GetVertices(positions);
        dynamic_array<int32_t> triangles(kMemTempAlloc);
        mesh->GetTriangles(triangles);
        EXPECT_EQ(c.triangles * 3, triangles.size());
        for (const Vector3f& p : positions)
        {
            if (c.radius > 0)
            {
                EXPECT_NEAR(c.radius, Magnitude(p), 1e-5f);
            }
        }
        // Clockwise from outside: the cross product of the edges points away from the inside.
        for (size_t t = 0; t + 2 < triangles.size(); t += 3)
        {
            const Vector3f& a = positions[size_t(triangles[t])];
            const Vector3f& b = positions[size_t(triangles[t + 1])];
            const Vector3f& cc = positions[size_t(triangles[t + 2])];
            // The comparison is strict, so a triangle without area fails as well as one wound the
            // wrong way.
            EXPECT_GT(Dot(Cross(b - a, cc - a), (a + b + cc) / 3.0f - c.inside), 0.0f) << "triangle " << t / 3;
        }
        const AABB& bounds = mesh->GetBounds();
        const Vector3f min = bounds.GetMin(), max = bounds.GetMax();
        for (int axis = 0; axis < 3; ++axis)
        {
            // The tolerance absorbs the rounding of 0.851 in the table.
            EXPECT_NEAR(c.boundsMin[axis], min[axis], 0.01f) << "axis " << axis;
            EXPECT_NEAR(c.boundsMax[axis], max[axis], 0.01f) << "axis " << axis;
        }
        Object::DestroyAndFree(mesh);
    }
    EXPECT_EQ(nullptr, MakeContentBuiltinMesh("Capsule.fbx"));
}

TEST(ContentTextures, TheCheckerHasItsSquaresAndMips)
{
    StartContentBuilderEngine();
    // The expected name and squares belong to the first entry, so the checker has to stay there.
    const ContentTextureSource& source = GetContentTextureSources().at(0);
    Texture2D* texture = MakeContentTexture(source);
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ(std::string("Checker"), texture->GetName());
    EXPECT_EQ(kTexFormatRGBA32, texture->GetTextureFormat());
    // The 8 x 8 image halves to 4, 2 and 1, which makes four levels.
    EXPECT_EQ(4, texture->GetMipCount());
    Color32 pixels[64];
    ASSERT_TRUE(texture->GetPixels32(0, pixels, 64));
    // Pixel (x, y) is at y * 8 + x and a square is two pixels wide. Index 2 is thus one square
    // along, and 2 * 8 + 2 = 18 is one square along both axes, where the first colour returns.
    EXPECT_TRUE(pixels[0] == source.first);
    EXPECT_TRUE(pixels[2] == source.second);   // the next square along x
    EXPECT_TRUE(pixels[2 * 8] == source.second); // the next square along y
    EXPECT_TRUE(pixels[2 * 8 + 2] == source.first);
    // The 4 x 4 level averages each 2 x 2 square: the squares themselves.
    Color32 level[16];
    ASSERT_TRUE(texture->GetPixels32(1, level, 16));
    EXPECT_TRUE(level[0] == source.first);
    EXPECT_TRUE(level[1] == source.second);
    Object::DestroyAndFree(texture);
}
