/*
 * Builds a small shader program as text for the GL level in use and draws one oversized triangle
 * with it to copy a texture into the bound framebuffer. Create makes the program, its two buffers
 * and the pipeline states once; Draw needs them and returns at once if the program is not there.
 * DrawRect wraps Draw, turning pixel rectangles into a UV transform and a viewport. Draw leaves
 * its program, texture and states set, and DrawRect puts back just the viewport and scissor.
 */
#include "Runtime/GfxDevice/opengles/BlitProgramGLES.h"

#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

#include <cstdio>

namespace blitprogram_detail
{
const char* VersionLine(int level)
{
    // GLSL wants #version ahead of other code, so both sources put this text first. Levels that
    // get no line fall to the language's default version.
    if (IsDesktopGLLevel(level))
        return "#version 150";
    if (level >= 2 && level <= 4)
        return "#version 300 es";
    return "";
}
const char* Prelude(int level)
{
    // gl_FragColor is built in and needs no declaration, so DECLARE_FRAG_COLOR is left undefined
    // here and the fragment source skips it by #ifdef.
    if (level == kGLLevelES20)
        return "#define ATTRIBUTE_IN attribute\n#define VARYING_IN varying\n#define VARYING_OUT varying\n#define FRAG_COLOR gl_FragColor\n"
               "#define SAMPLE_TEXTURE_2D texture2D\n";
    return "#define ATTRIBUTE_IN in\n#define VARYING_IN in\n#define VARYING_OUT out\n#define DECLARE_FRAG_COLOR out vec4 fragColor\n"
           "#define FRAG_COLOR fragColor\n#define SAMPLE_TEXTURE_2D texture\n";
}
} // namespace blitprogram_detail

std::string BlitProgramGLES::VertexSource(int level)
{
    // snprintf cuts off what does not fit, so the buffer must grow with the text.
    char text[1024];
    std::snprintf(text, sizeof(text),
                  "%s\n%s\nprecision highp float;\nATTRIBUTE_IN vec4 vertex;\nuniform vec4 uvOffsetAndScale;\nVARYING_OUT vec2 texCoord;\nvoid main()\n{\n"
                  "    gl_Position = vec4(vertex.xy, 0.0, 1.0);\n    texCoord = vertex.zw * uvOffsetAndScale.zw + uvOffsetAndScale.xy;\n}\n",
                  blitprogram_detail::VersionLine(level), blitprogram_detail::Prelude(level));
    return text;
}

std::string BlitProgramGLES::FragmentSource(int level, bool keepAlpha, bool sRGB)
{
    // step picks the branch per channel: 0.002 lies under 0.003130 and gives 0.002 * 12.92 =
    // 0.02584, while 1.0 gives 1.055 - 0.055 = 1.0.
    const char* conversion = sRGB ? "vec3 LinearToSRGB(vec3 c)\n{\n    return mix(c * 12.92, pow(c, vec3(0.41666)) * 1.055 - vec3(0.055), "
                                    "step(vec3(0.003130), c));\n}\n"
                                  : "";
    const char* expression = sRGB ? (keepAlpha ? "vec4(LinearToSRGB(c.rgb), c.a)" : "vec4(LinearToSRGB(c.rgb), 1.0)")
                                  : (keepAlpha ? "c" : "vec4(c.rgb, 1.0)");
    char text[2048];
    std::snprintf(text, sizeof(text),
                  "%s\n%s\nprecision mediump float;\nVARYING_IN vec2 texCoord;\n#ifdef DECLARE_FRAG_COLOR\n    DECLARE_FRAG_COLOR;\n#endif\n"
                  "uniform sampler2D tex;\n%svoid main()\n{\n    vec4 c = SAMPLE_TEXTURE_2D(tex, texCoord);\n    FRAG_COLOR = %s;\n}\n",
                  blitprogram_detail::VersionLine(level), blitprogram_detail::Prelude(level), conversion, expression);
    return text;
}

bool BlitProgramGLES::Create(GfxDeviceGLES& device, bool keepAlpha, bool sRGB)
{
    if (m_Tried)
        return IsCreated();
    // Set before building, so a failed build is not tried again until Destroy resets the object.
    m_Tried = true;
    GLInterfaceGLES& gl = device.GetGL();
    const std::string vs = VertexSource(gl.m_Level), fs = FragmentSource(gl.m_Level, keepAlpha, sRGB);
    GLuint v = gl.CreateShader(0, vs.c_str());
    GLuint f = gl.CreateShader(4, fs.c_str());
    m_Program = gl.CreateProgram(v, f);
    // An attribute binding takes effect at the next link, so it must come before LinkProgram; Draw
    // feeds the vertices through location 0.
    gl.gl.glBindAttribLocation(m_Program, 0, "vertex");
    gl.LinkProgram(m_Program);
    gl.DeleteShader(v);
    gl.DeleteShader(f);
    m_TexLocation = gl.gl.glGetUniformLocation(m_Program, "tex");
    m_UVLocation = gl.gl.glGetUniformLocation(m_Program, "uvOffsetAndScale");
    if (m_Program != 0)
    {
        // Each vertex is x, y, u, v. The triangle reaches to 3 in clip space, so it covers the
        // square from -1 to 1; at the square's corner (1, 1) the interpolated UV is (1, 1).
        const float vertices[12] = { -1, 3, 0, 2, -1, -1, 0, 0, 3, -1, 2, 0 };
        const uint16_t indices[3] = { 0, 1, 2 };
        BufferDesc vb;
        vb.size = sizeof(vertices);
        vb.target = kGfxBufferTargetVertex;
        m_VertexBuffer = device.CreateBuffer(vb, vertices, 0);
        BufferDesc ib;
        ib.size = sizeof(indices);
        ib.target = kGfxBufferTargetIndex;
        m_IndexBuffer = device.CreateBuffer(ib, indices, 0);
    }
    DepthStateDesc depth;
    depth.depthWrite = 0;
    depth.depthFunc = 0;
    m_Depth = device.CreateDepthState(depth);
    m_Blend = device.CreateBlendState(BlendStateDesc());
    RasterStateDesc raster;
    raster.cullMode = kCullOff;
    m_Raster = device.CreateRasterState(raster);
    m_Stencil = device.CreateStencilState(StencilStateDesc());
    return IsCreated();
}

void BlitProgramGLES::Destroy(GfxDeviceGLES& device)
{
    device.GetGL().DeleteProgram(m_Program);
    if (m_VertexBuffer != nullptr)
        device.DeleteBuffer(m_VertexBuffer);
    if (m_IndexBuffer != nullptr)
        device.DeleteBuffer(m_IndexBuffer);
    *this = BlitProgramGLES();
}

void BlitProgramGLES::Draw(GfxDeviceGLES& device, TextureID texture, const float uvOffsetAndScale[4])
{
    if (!IsCreated())
        return;
    GLInterfaceGLES& gl = device.GetGL();
    gl.SetProgram(m_Program, false, 0, 0);
    const GLuint vb = static_cast<GLuint>(reinterpret_cast<uintptr_t>(device.GetNativeVertexBuffer(m_VertexBuffer)));
    const GLuint ib = static_cast<GLuint>(reinterpret_cast<uintptr_t>(device.GetNativeIndexBuffer(m_IndexBuffer)));
    gl.SetVertexAttrib(0, vb, 0, 4, 0, 0, 0);
    gl.BindElementArrayBuffer(ib);
    const TextureRecordGLES* r = QueryTextureRecordAs<TextureRecordGLES>(texture);
    // Without a record, texture name 0 is passed, so an unknown ID does not stop the draw.
    device.SetTexture(r != nullptr ? r->texture : 0, r != nullptr ? r->target : GL_TEXTURE_2D, 0, 4);
    gl.gl.glUniform1i(m_TexLocation, 0);
    gl.gl.glUniform4fv(m_UVLocation, 1, uvOffsetAndScale);
    device.SetDepthState(m_Depth);
    device.SetBlendState(m_Blend);
    device.SetRasterState(m_Raster);
    device.SetStencilState(m_Stencil, 0);
    gl.DrawElements(kPrimitiveTriangles, 0, 3, 0, 1);
    gl.BindElementArrayBuffer(0);
}

void BlitProgramGLES::DrawRect(GfxDeviceGLES& device, int w, int h, TextureID texture, const RectInt& s, const RectInt& d)
{
    // For a 256x128 texture and source {64, 32, 128, 64} this is offset 0.25, 0.25 and scale 0.5,
    // 0.5. The sizes are divisors and must not be 0.
    const float uv[4] = { static_cast<float>(s.x) / w, static_cast<float>(s.y) / h, static_cast<float>(s.width) / w, static_cast<float>(s.height) / h };
    const RectInt oldViewport = device.GetViewport();
    const bool scissor = device.IsScissorEnabled();
    const RectInt oldScissor = device.GetScissorRect();
    device.SetViewport(d);
    // A scissor left on would cut the copy to the old rectangle.
    device.DisableScissor();
    Draw(device, texture, uv);
    device.SetViewport(oldViewport);
    if (scissor)
        device.SetScissorRect(oldScissor);
}
