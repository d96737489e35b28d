// A mesh through a real device, headless on OpenGL ES 3: a vertex-coloured quad set from code
// gets its device buffers only when a draw first asks for them, and drawn with DrawBuffers it
// reads back its colour where it covers the surface and the clear colour elsewhere.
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

using MeshDrawingGLES = gfxtest::ProgramDrawingGLES;

TEST_F(MeshDrawingGLES, AVertexColouredQuadUploadsOnItsFirstDrawAndDrawsItsColour)
{
    // The quad covers the left half of clip space; 8 x 4 pixels: columns 0-3 are the quad's.
    const Vector3f positions[4] = { { -1, -1, 0 }, { 0, -1, 0 }, { 0, 1, 0 }, { -1, 1, 0 } };
    const Color32 colour(51, 102, 204, 255);
    const Color32 colours[4] = { colour, colour, colour, colour };
    const uint16_t indices[6] = { 0, 1, 2, 0, 2, 3 };
    meshtest::MeshScope mesh;
    mesh->SetVertices(positions, 4);
    mesh->SetColors32(colours, 4);
    ASSERT_TRUE(mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles, Mesh::kIndices16Bit));
    EXPECT_EQ(nullptr, mesh->GetRenderingData().vertexFormat); // nothing on the device yet

    bool drew = false;
    const std::vector<uint8_t> pixels =
        DrawWith(8, 4, meshdrawinggles_detail::kVertexColourShader, 0, [&](uint32_t channelMask) {
            MeshBuffers buffers;
            if (!mesh->GetMeshBuffers(buffers, channelMask, nullptr, false))
                return;
            const DrawRange range = mesh->GetSubMeshDrawRange(0, false);
            m_Device->DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1, buffers.vertexDeclaration, channelMask);
            drew = true;
        });
    ASSERT_TRUE(drew);
    EXPECT_NE(nullptr, mesh->GetRenderingData().indexBuffer);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
        {
            SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
            const uint8_t* p = pixels.data() + (y * 8 + x) * 4;
            const std::vector<int> expected = x < 4 ? std::vector<int>{ colour.r, colour.g, colour.b, colour.a } : std::vector<int>{ 128, 128, 128, 128 };
            const std::vector<int> actual(p, p + 4);
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(expected[size_t(c)], actual[size_t(c)], 1) << "channel " << c;
        }
}
