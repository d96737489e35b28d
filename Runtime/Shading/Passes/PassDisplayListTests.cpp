// A pass's programs and values recorded into a display list on the client in front of the
// OpenGL ES device, and the list called again: every call draws with the values of the sheet it
// is called with, read back from the surface.
#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/Testing/GfxTestContext.h"
#include "Runtime/GfxDevice/Testing/QuadDrawing.h"
#include "Runtime/Images/Image.h"
#include "Runtime/Shading/Passes/PassState.h"
#include "Runtime/Shading/Passes/RuntimeShader.h"
#include "Runtime/Shading/Passes/ShaderProgram.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace passdisplaylisttests
{
constexpr int kSize = 16;
constexpr int32_t kGLSLES3 = 4;

const char* const kColourGLSL = "#version 300 es\n#ifdef VERTEX\nin highp vec4 _glesVertex;\n"
                                "void main() { gl_Position = vec4(_glesVertex.xyz, 1.0); }\n#endif\n"
                                "#ifdef FRAGMENT\nuniform highp vec4 _ListColour;\nuniform highp float _ListScale;\nuniform highp vec4 _ListTint;\n"
                                "out highp vec4 fragColor;\nvoid main() { fragColor = vec4(_ListColour.rgb * _ListScale + _ListTint.rgb, 1.0); }\n#endif\n";

// The colour and scale first, so that sheets made the same way hold them at the same offsets;
// the tint, when given, after them.
ShaderPropertySheet* MakeSheet(const float colour[4], float scale, const float* tint)
{
    ShaderPropertySheet* sheet = ShaderPropertySheet::Create(kMemTempJobAlloc);
    sheet->SetVector(FastPropertyName::IndexOf("_ListColour"), colour);
    sheet->SetFloat(FastPropertyName::IndexOf("_ListScale"), scale);
    if (tint != nullptr)
        sheet->SetVector(FastPropertyName::IndexOf("_ListTint"), tint);
    return sheet;
}

class Quad
{
public:
    explicit Quad(GfxDevice& device) : m_Device(device)
    {
        const float vertices[] = { -1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0 };
        const uint16_t indices[] = { 0, 1, 2, 0, 2, 3 };
        BufferDesc vb;
        vb.size = sizeof(vertices);
        BufferDesc ib;
        ib.size = sizeof(indices);
        ib.target = kGfxBufferTargetIndex;
        m_Vertices = device.CreateBuffer(vb, vertices, 0);
        m_Indices = device.CreateBuffer(ib, indices, 0);
    }
    ~Quad()
    {
        m_Device.DeleteBuffer(m_Vertices);
        m_Device.DeleteBuffer(m_Indices);
    }
    void Draw(uint32_t channelMask)
    {
        VertexLayoutKey key;
        std::memset(&key, 0, sizeof(key));
        key.channels[0] = ChannelInfo{ 0, 0, kChannelFormatFloat, 3 };
        VertexStreamBinding stream;
        stream.buffer = m_Vertices;
        stream.stride = 12;
        DrawRange range;
        range.indexCount = 6;
        range.vertexCount = 4;
        m_Device.DrawBuffers(m_Indices, &stream, 1, &range, 1, m_Device.GetVertexDeclaration(key), channelMask);
    }

private:
    GfxDevice& m_Device;
    GfxBuffer* m_Vertices = nullptr;
    GfxBuffer* m_Indices = nullptr;
};

std::vector<int> CentrePixel(GfxDevice& device)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(kSize) * kSize * 4, 0);
    ImageReference image(kSize, kSize, kSize * 4, kTexFormatRGBA32, pixels.data());
    EXPECT_TRUE(device.ReadPixelsToImage(image, 0, 0, kSize, kSize, 0, 0));
    const uint8_t* p = pixels.data() + (static_cast<size_t>(kSize / 2) * kSize + kSize / 2) * 4;
    return { p[0], p[1], p[2] };
}

bool Near(const std::vector<int>& a, const std::vector<int>& b)
{
    for (size_t i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > 2)
            return false;
    return true;
}
std::string Text(const std::vector<int>& c) { return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]); }
} // namespace passdisplaylisttests

using namespace passdisplaylisttests;

// Recorded with red at full scale and no tint; called with green at half scale, then with a
// sheet that also holds the tint the recording's sheet lacked (found by its name), and last
// with the recording's own sheet again. A recording whose values come from the global sheet is
// drawn once and not kept.
TEST(PassDisplayList, ACalledListDrawsThePassWithTheValuesOfEachCallsSheet)
{
    GFX_REQUIRE_EGL();
    SetThreadableShaderPreparer(&ShaderLab::PrepareThreadableShadersOfPass);
    const float red[4] = { 1, 0, 0, 1 }, green[4] = { 0, 1, 0, 1 }, blue[4] = { 0, 0, 1, 0 };
    struct Case
    {
        const char* name;
        uint32_t flags;
    };
    const Case cases[] = { { "render thread", kGfxCreateThreaded }, { "calls passed through", 0 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        gfxtest::ClientScope scope(c.flags);
        GfxDevice* device = scope.Device();
        ASSERT_NE(device, nullptr);
        dynamic_array<uint8_t> code(kMemTempAlloc);
        code.assign(kColourGLSL, kColourGLSL + std::strlen(kColourGLSL));
        ShaderKeywordSet keywords;
        ShaderLab::SubProgram* sub = new ShaderLab::SubProgram("Test/ListColour", kGLSLES3, code, nullptr, keywords);
        sub->CreateGpuProgram();
        ASSERT_NE(sub->GetGpuProgram(), nullptr);
        ShaderPass pass;
        pass.subPrograms[1] = pass.subPrograms[2] = sub;

        RenderSurfaceBase* colour = device->CreateColorSurface(device->CreateTextureID(), kSize, kSize, 1, 1, kTexDim2D, 0, 0);
        RenderTargetBinding binding;
        binding.color[0] = colour;
        binding.colorCount = 1;
        device->SetRenderTargets(binding);
        device->SetViewport(RectInt{ 0, 0, kSize, kSize });
        const float grey[4] = { 0.5f, 0.5f, 0.5f, 1 };
        device->Clear(1, grey, 1.0f, 0);
        gfxtest::SetPlainDrawState(*device, true);
        Quad quad(*device);

        ShaderPropertySheet* recorded = MakeSheet(red, 1.0f, nullptr);
        ShaderPropertySheet* halfGreen = MakeSheet(green, 0.5f, nullptr);
        ShaderPropertySheet* tinted = MakeSheet(green, 0.5f, blue);
        GfxDeviceClient* client = static_cast<GfxDeviceClient*>(device);
        ASSERT_TRUE(client->BeginRecording());
        device->SetShadersMainThread(pass, recorded, nullptr);
        quad.Draw(sub->GetVertexChannelMask());
        GfxDisplayList* list = nullptr;
        ASSERT_TRUE(client->EndRecording(&list, recorded));
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(Near(CentrePixel(*device), { 255, 0, 0 })) << Text(CentrePixel(*device));

        struct Call
        {
            const ShaderPropertySheet* sheet;
            std::vector<int> expected;
        };
        const Call calls[] = { { halfGreen, { 0, 128, 0 } }, { tinted, { 0, 128, 255 } }, { recorded, { 255, 0, 0 } } };
        for (const Call& call : calls)
        {
            list->Call(call.sheet);
            const std::vector<int> seen = CentrePixel(*device);
            EXPECT_TRUE(Near(seen, call.expected)) << Text(seen) << " instead of " << Text(call.expected);
        }
        list->Release(kMemGfxDevice);

        // A value of the global sheet, which a call does not see: no list is kept, and the pass
        // is still drawn the once.
        ShaderPropertySheet* global = ShaderPropertySheet::Create(kMemTempJobAlloc);
        global->SetVector(FastPropertyName::IndexOf("_ListTint"), blue);
        ASSERT_TRUE(client->BeginRecording());
        device->SetShadersMainThread(pass, halfGreen, global);
        quad.Draw(sub->GetVertexChannelMask());
        list = nullptr;
        EXPECT_FALSE(client->EndRecording(&list, halfGreen));
        EXPECT_EQ(list, nullptr);
        EXPECT_TRUE(Near(CentrePixel(*device), { 0, 128, 255 })) << Text(CentrePixel(*device));
        device->Finish();
        global->Release(kMemTempJobAlloc);
        recorded->Release(kMemTempJobAlloc);
        halfGreen->Release(kMemTempJobAlloc);
        tinted->Release(kMemTempJobAlloc);
        delete sub;
        {
            LogCapture log; // destroying the bound target falls back to the back buffer, which is logged
            device->DestroySurface(colour);
            device->Finish();
        }
    }
}
