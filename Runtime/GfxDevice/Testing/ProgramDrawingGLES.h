// The harness of drawing tests on a real device, headless on OpenGL ES 3: a fixture that skips
// without EGL, and a draw over an off-screen surface (cleared to grey) with a program made from
// GLSL text and at most one texture, read back as RGBA32 rows, the bottom row first. A
// full-screen quad whose fragments are an expression sampling the texture is the common case.
// Main thread, with the device current.
#pragma once

#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Testing/GfxTestContext.h"
#include "Runtime/GfxDevice/Testing/QuadDrawing.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gfxtest
{
// A full-screen quad whose fragments are the texture sampled by the given expression of uv.
inline std::string SampleShader(const char* sample)
{
    return std::string("#version 300 es\nuniform highp mat4 orvex_MatrixVP;\n#ifdef VERTEX\nin highp vec4 _glesVertex;\n"
                       "in highp vec4 _glesMultiTexCoord0;\nout highp vec2 uv;\n"
                       "void main() { uv = _glesMultiTexCoord0.xy; gl_Position = orvex_MatrixVP * _glesVertex; }\n#endif\n"
                       "#ifdef FRAGMENT\nuniform highp sampler2D _MainTex;\nin highp vec2 uv;\nout highp vec4 fragColor;\n"
                       "void main() { fragColor = ") +
           sample + "; }\n#endif\n";
}

struct TextureOnly : ParamValueSource
{
    TextureID texture = 0;
    int GetValue(int, const ValueParameter&, const uint8_t**) override { return 0; }
    bool GetTextureSlot(const TextureParameter&, GfxTextureBinding& out) override
    {
        out.textureID = texture;
        return true;
    }
};

class ProgramDrawingGLES : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string reason;
        if (!EAGLIsAvailable(&reason))
            GTEST_SKIP() << "no working EGL on this machine: " << reason;
        m_Scope.reset(new DeviceScope(3));
        if (m_Scope->Device() == nullptr)
            GTEST_SKIP() << "no OpenGL ES 3 context";
        m_Device = m_Scope->Device();
    }
    void TearDown() override { m_Scope.reset(); }

    // Sets the program made from the GLSL text (texture bound to its sampler; the other values
    // from the given source, when there is one), lets draw issue the geometry with the program's
    // channel mask and reads the surface back.
    std::vector<uint8_t> DrawWith(int width, int height, const std::string& glsl, TextureID texture, const std::function<void(uint32_t)>& draw,
                                  ParamValueSource* valueSource = nullptr)
    {
        RenderSurfaceBase* color = m_Device->CreateColorSurface(m_Device->CreateTextureID(), width, height, 1, 1, kTexDim2D, 0, 0);
        RenderSurfaceBase* depth = m_Device->CreateDepthSurface(0, width, height, 1, kTexDim2D, kDepthFormat24, 0);
        RenderTargetBinding binding;
        binding.color[0] = color;
        binding.colorCount = 1;
        binding.depth = depth;
        m_Device->SetRenderTargets(binding);
        const float clear[4] = { 0.5f, 0.5f, 0.5f, 0.5f };
        m_Device->Clear(7, clear, 1.0f, 0);

        GpuProgramSource source;
        source.text = glsl;
        source.name = "Test/Draw";
        CreateGpuProgramOutput output;
        GpuProgram* program = m_Device->CreateGpuProgram(4, source, output);
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        EXPECT_NE(program, nullptr);
        if (program != nullptr)
        {
            TextureOnly values;
            values.texture = texture;
            std::vector<uint8_t> buffer;
            WriteParamValues(static_cast<GlslGpuProgramGLES*>(program)->GetParams(), valueSource != nullptr ? *valueSource : values, buffer);
            GpuProgram* programs[kShaderTypeCount] = { nullptr, program, program, nullptr, nullptr, nullptr };
            const GpuProgramParameters* params[kShaderTypeCount] = {};
            const uint8_t* buffers[kShaderTypeCount] = { nullptr, buffer.data(), nullptr, nullptr, nullptr, nullptr };
            SetPlainDrawState(*m_Device, true);
            m_Device->SetShadersThreadable(programs, params, buffers);
            draw(output.channelMask);

            ImageReference image(width, height, width * 4, kTexFormatRGBA32, pixels.data());
            EXPECT_TRUE(m_Device->ReadPixelsToImage(image, 0, 0, width, height, 0, 0));
            m_Device->DestroyGpuProgram(program);
        }
        LogCapture log; // destroying the bound target falls back to the back buffer, which is logged
        m_Device->DestroySurface(color);
        m_Device->DestroySurface(depth);
        return pixels;
    }

    // The texture over a width x height surface, sampled by the expression.
    std::vector<uint8_t> Draw(TextureID texture, int width, int height, const char* sample)
    {
        return DrawWith(width, height, SampleShader(sample), texture, [this](uint32_t channelMask) { DrawFullScreenQuad(*m_Device, channelMask); });
    }

    std::unique_ptr<DeviceScope> m_Scope;
    GfxDeviceGLES* m_Device = nullptr;
};
} // namespace gfxtest
