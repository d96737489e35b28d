// A material's pass drawn over a stencil buffer on the OpenGL ES device, directly and behind the
// threaded client: with the global stencil flag set the pass sets its own stencil state; with it
// clear the stencil state in force stays and only the pass's reference (a material value) is
// handed over, so which half of the frame the pass covers follows the material's value.
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Testing/GfxTestContext.h"
#include "Runtime/GfxDevice/Testing/QuadDrawing.h"
#include "Runtime/Images/Image.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/Testing/ShaderTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace passstenciltests
{
constexpr int kFrameSide = 16;
constexpr int32_t kES3ProgramKind = 4; // the OpenGL ES 3 device's program kind

std::string ColourGLSL(const char* colour)
{
    return std::string("#version 300 es\n#ifdef VERTEX\nin highp vec4 _glesVertex;\n"
                       "void main() { gl_Position = vec4(_glesVertex.xyz, 1.0); }\n#endif\n"
                       "#ifdef FRAGMENT\nout highp vec4 fragColor;\nvoid main() { fragColor = ") +
           colour + "; }\n#endif\n";
}

// An opaque pass without depth or culling; its stencil comparison and pass operation serve both
// faces (8 and 0: no stencil test), its reference the given state value.
SerializedPass StencilPass(const char* name, const std::string& glsl, float comparison, float passOperation, SerializedShaderFloatValue reference)
{
    SerializedPass pass = shadertest::NormalPass(name, { shadertest::Variant("", glsl.c_str(), kES3ProgramKind) }, { shadertest::Variant("", glsl.c_str(), kES3ProgramKind) });
    SerializedShaderState& s = pass.m_State;
    s.rtBlend[0].colMask = SerializedShaderFloatValue(15);
    s.rtBlend[0].srcBlend = s.rtBlend[0].srcBlendAlpha = SerializedShaderFloatValue(1);
    s.rtBlend[0].destBlend = s.rtBlend[0].destBlendAlpha = SerializedShaderFloatValue(0);
    s.zWrite = SerializedShaderFloatValue(0);
    s.zTest = SerializedShaderFloatValue(8);
    s.culling = SerializedShaderFloatValue(0);
    s.stencilReadMask = s.stencilWriteMask = SerializedShaderFloatValue(255);
    s.stencilRef = reference;
    for (SerializedStencilOp* op : { &s.stencilOp, &s.stencilOpFront, &s.stencilOpBack })
        op->comp = SerializedShaderFloatValue(8);
    s.stencilOp.comp = SerializedShaderFloatValue(comparison);
    s.stencilOp.pass = SerializedShaderFloatValue(passOperation);
    return pass;
}

// The red channel of a pixel in the left and in the right half, on the middle row.
std::vector<int> Halves(GfxDevice& device)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(kFrameSide) * kFrameSide * 4, 0);
    ImageReference image(kFrameSide, kFrameSide, kFrameSide * 4, kTexFormatRGBA32, pixels.data());
    EXPECT_TRUE(device.ReadPixelsToImage(image, 0, 0, kFrameSide, kFrameSide, 0, 0));
    const uint8_t* row = pixels.data() + static_cast<size_t>(kFrameSide / 2) * kFrameSide * 4;
    return { row[(kFrameSide / 4) * 4 + 1], row[(3 * kFrameSide / 4) * 4 + 1] };
}
} // namespace passstenciltests

using namespace passstenciltests;

// The left half is marked 1 in the stencil buffer by a pass that writes its constant reference;
// the frame's owner then sets an "equal" test with reference 0. A green pass whose own stencil
// state tests nothing and whose reference is the material's "_Ref" covers, with the flag clear,
// the half whose mark equals the material's value; with the flag set it puts its own (untested)
// state in force and covers both halves.
TEST(PassStencil, WithTheStencilFlagClearAPassHandsTheDeviceOnlyItsReference)
{
    GFX_REQUIRE_EGL();
    SerializedShaderFloatValue materialRef;
    materialRef.name = FastPropertyName::IndexOf("_Ref");
    SerializedShader parsed = shadertest::ShaderWith(
        "Test/StencilReference", { { StencilPass("mark", ColourGLSL("vec4(0.0, 0.0, 1.0, 1.0)"), 8.0f, 2.0f, SerializedShaderFloatValue(1.0f)),
                                     StencilPass("green", ColourGLSL("vec4(0.0, 1.0, 0.0, 1.0)"), 8.0f, 0.0f, materialRef) } });
    shadertest::AddProperty(parsed, "_Ref", kSerializedPropertyFloat, 0);

    struct Device
    {
        const char* name;
        bool client;
        uint32_t flags;
    };
    const Device devices[] = { { "direct", false, 0 }, { "client passing calls through", true, 0 }, { "client with a render thread", true, kGfxCreateThreaded } };
    struct Case
    {
        bool stencilFlag;
        float materialRef;
        int left, right; // green seen
    };
    const Case cases[] = { { false, 1.0f, 255, 0 }, { false, 0.0f, 0, 255 }, { true, 1.0f, 255, 255 } };
    for (const Device& d : devices)
    {
        std::unique_ptr<gfxtest::DeviceScope> direct;
        std::unique_ptr<gfxtest::ClientScope> client;
        GfxDevice* device = nullptr;
        if (d.client)
        {
            client.reset(new gfxtest::ClientScope(d.flags));
            device = client->Device();
        }
        else
        {
            direct.reset(new gfxtest::DeviceScope(3));
            device = direct->Device();
        }
        ASSERT_NE(device, nullptr) << d.name;
        shadertest::Objects objects; // destroyed before the device: its programs are the device's
        Shader* shader = objects.MakeShader(parsed);
        Material* material = objects.MakeMaterial(shader);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << d.name << ", flag " << c.stencilFlag << ", _Ref " << c.materialRef);
            RenderSurfaceBase* colour = device->CreateColorSurface(device->CreateTextureID(), kFrameSide, kFrameSide, 1, 1, kTexDim2D, 0, 0);
            RenderSurfaceBase* depth = device->CreateDepthSurface(0, kFrameSide, kFrameSide, 1, kTexDim2D, kDepthFormat24, 0);
            RenderTargetBinding binding;
            binding.color[0] = colour;
            binding.colorCount = 1;
            binding.depth = depth;
            device->SetRenderTargets(binding);
            device->SetViewport(RectInt{ 0, 0, kFrameSide, kFrameSide });
            const float black[4] = { 0, 0, 0, 1 };
            device->Clear(7, black, 1.0f, 0);
            gfxtest::SetPlainDrawState(*device, true);

            GlobalShaderContext context;
            GetGlobalShaderContext().CopyTo(context);
            context.stencilEnabled = true;
            device->SetScissorRect(RectInt{ 0, 0, kFrameSide / 2, kFrameSide });
            gfxtest::DrawFullScreenQuad(*device, static_cast<uint32_t>(material->SetPass(0, context, 0)));
            device->DisableScissor();

            StencilStateDesc equal;
            equal.stencilEnable = 1;
            equal.stencilFuncFront = equal.stencilFuncBack = 3;
            device->SetStencilState(device->CreateStencilState(equal), 0);

            material->SetFloat(FastPropertyName::IndexOf("_Ref"), c.materialRef);
            context.stencilEnabled = c.stencilFlag;
            gfxtest::DrawFullScreenQuad(*device, static_cast<uint32_t>(material->SetPass(1, context, 0)));
            const std::vector<int> seen = Halves(*device);
            EXPECT_EQ(seen[0], c.left) << "left half, marked 1";
            EXPECT_EQ(seen[1], c.right) << "right half, marked 0";

            LogCapture log; // destroying the bound target falls back to the back buffer, which is logged
            device->DestroySurface(colour);
            device->DestroySurface(depth);
            device->Finish();
        }
    }
}
