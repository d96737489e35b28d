// The one program the GLES back end writes itself: a textured triangle covering the viewport
// that copies a texture into the bound framebuffer, optionally converting linear to sRGB.
#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/GLESIncludes.h"

#include <string>

class GfxDeviceGLES;
class GfxBuffer;
struct DeviceDepthState;
struct DeviceBlendState;
struct DeviceRasterState;
struct DeviceStencilState;

class BlitProgramGLES
{
public:
    // Builds the program on the first call; later calls keep the variant built first.
    bool Create(GfxDeviceGLES& device, bool keepAlpha, bool sRGB);
    void Destroy(GfxDeviceGLES& device);
    void Draw(GfxDeviceGLES& device, TextureID texture, const float uvOffsetAndScale[4]);
    void DrawRect(GfxDeviceGLES& device, int textureWidth, int textureHeight, TextureID texture, const RectInt& source, const RectInt& destination);
    bool IsCreated() const { return m_Program != 0 && m_Program != 0xFFFFFFFFu; }

    static std::string VertexSource(int level);
    static std::string FragmentSource(int level, bool keepAlpha, bool sRGB);

private:
    GLuint m_Program = 0;
    GfxBuffer* m_VertexBuffer = nullptr;
    GfxBuffer* m_IndexBuffer = nullptr;
    GLint m_TexLocation = -1;
    GLint m_UVLocation = -1;
    const DeviceDepthState* m_Depth = nullptr;
    const DeviceBlendState* m_Blend = nullptr;
    const DeviceRasterState* m_Raster = nullptr;
    const DeviceStencilState* m_Stencil = nullptr;
    bool m_Tried = false;
};
