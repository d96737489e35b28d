// A mesh through a real device, headless on OpenGL ES 3: a vertex-coloured quad set from code
// gets its device buffers only when a draw first asks for them, and drawn with DrawBuffers it
// reads back its colour where it covers the surface and the clear colour elsewhere; a mesh that
// outlives its device draws again on the next one.
#include "Runtime/Meshes/Mesh.h"

#include "Runtime/GfxDevice/Testing/ProgramDrawingGLES.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/Meshes/Testing/MeshTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace meshdrawinggles_detail
{
const char* const kVertexColourShader = "#version 300 es\nuniform highp mat4 orvex_MatrixVP;\n#ifdef VERTEX\nin highp vec4 _glesVertex;\n"
                                        "in lowp vec4 _glesColor;\nout lowp vec4 colour;\n"
                                        "void main() { colour = _glesColor; gl_Position = orvex_MatrixVP * _glesVertex; }\n#endif\n"
                                        "#ifdef FRAGMENT\nin lowp vec4 colour;\nout lowp vec4 fragColor;\n"
                                        "void main() { fragColor = colour; }\n#endif\n";
} // namespace meshdrawinggles_detail

namespace meshdrawinggles_detail
{
// The quad covers the left half of clip space; 8 x 4 pixels: columns 0-3 are the quad's.
const Color32 kQuadColour(51, 102, 204, 255);

void MakeQuad(Mesh& mesh)
{
    const Vector3f positions[4] = { { -1, -1, 0 }, { 0, -1, 0 }, { 0, 1, 0 }, { -1, 1, 0 } };
    const Color32 colours[4] = { kQuadColour, kQuadColour, kQuadColour, kQuadColour };
    const uint16_t indices[6] = { 0, 1, 2, 0, 2, 3 };
    mesh.SetVertices(positions, 4);
    mesh.SetColors32(colours, 4);
    ASSERT_TRUE(mesh.SetIndices(indices, 6, 0, kPrimitiveTriangles, Mesh::kIndices16Bit));
}

void ExpectQuadPixels(const std::vector<uint8_t>& pixels)
{
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
        {
            SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
            const uint8_t* p = pixels.data() + (y * 8 + x) * 4;
            const std::vector<int> expected =
                x < 4 ? std::vector<int>{ kQuadColour.r, kQuadColour.g, kQuadColour.b, kQuadColour.a } : std::vector<int>{ 128, 128, 128, 128 };
            const std::vector<int> actual(p, p + 4);
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(expected[size_t(c)], actual[size_t(c)], 1) << "channel " << c;
        }
}
} // namespace meshdrawinggles_detail

class MeshDrawingGLES : public gfxtest::ProgramDrawingGLES
{
protected:
    // Draws the mesh's first submesh with the vertex colour program; whether it drew.
    bool DrawQuad(Mesh& mesh, std::vector<uint8_t>& pixels)
    {
        bool drew = false;
        pixels = DrawWith(8, 4, meshdrawinggles_detail::kVertexColourShader, 0, [&](uint32_t channelMask) {
            MeshBuffers buffers;
            if (!mesh.GetMeshBuffers(buffers, channelMask, nullptr, false))
                return;
            const DrawRange range = mesh.GetSubMeshDrawRange(0, false);
            m_Device->DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1, buffers.vertexDeclaration, channelMask);
            drew = true;
        });
        return drew;
    }
};

TEST_F(MeshDrawingGLES, AVertexColouredQuadUploadsOnItsFirstDrawAndDrawsItsColour)
{
    meshtest::MeshScope mesh;
    meshdrawinggles_detail::MakeQuad(*mesh);
    EXPECT_EQ(nullptr, mesh->GetRenderingData().vertexFormat); // nothing on the device yet
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(DrawQuad(*mesh, pixels));
    EXPECT_NE(nullptr, mesh->GetRenderingData().indexBuffer);
    meshdrawinggles_detail::ExpectQuadPixels(pixels);
}

// A mesh that outlives the device its buffers were made on (a cached text mesh, an asset across a
// device restart) lets go of them with that device, draws again on the next one, and is then
// destroyed through it without touching the old device's freed buffers.
TEST_F(MeshDrawingGLES, AMeshOutlivingItsDeviceUploadsAgainOnTheNextDevice)
{
    meshtest::MeshScope mesh;
    meshdrawinggles_detail::MakeQuad(*mesh);
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(DrawQuad(*mesh, pixels));
    ASSERT_NE(nullptr, mesh->GetRenderingData().indexBuffer);

    m_Scope.reset();
    EXPECT_EQ(nullptr, mesh->GetRenderingData().indexBuffer) << "the buffers went with their device";
    EXPECT_EQ(nullptr, mesh->GetRenderingData().vertexStreams[0].buffer);

    m_Scope.reset(new gfxtest::DeviceScope(3));
    m_Device = m_Scope->Device();
    ASSERT_NE(m_Device, nullptr);
    ASSERT_TRUE(DrawQuad(*mesh, pixels));
    EXPECT_NE(nullptr, mesh->GetRenderingData().indexBuffer);
    meshdrawinggles_detail::ExpectQuadPixels(pixels);
}
