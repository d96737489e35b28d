// The GLES back end's records behind engine handles: the texture record the texture ID map
// points to, and the render-surface record (the base surface fields and the GL names).
#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/GLESIncludes.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

struct TextureRecordGLES
{
    GLuint texture = 0;
    uint64_t writeStamp = 0;
    GLenum target = GL_TEXTURE_2D;
    TextureFormat format = 3;
    int32_t width = 1;
    int32_t height = 1;
    int32_t depth = 1;
    int32_t mipCount = 1;
    GLenum internalFormat = 0;
    size_t uploadedBytes = 0; // bytes the last whole upload gave GL, in the stored format
    bool adopted = false; // the GL texture belongs to someone else (a native texture, a borrowed name)
};

struct RenderSurfaceGLES : RenderSurfaceBase
{
    int32_t formatIndex; // GLES format index; 0 for none
    int32_t mipLevel;
    int32_t layer;
    std::atomic<int32_t>* refCount; // shared by clones
    GLuint colorRenderbuffer;       // the colour (or MSAA colour, or depth) renderbuffer
    GLuint stencilRenderbuffer;
    bool systemSurface;
};

inline bool IsPlaceholderSurface(const RenderSurfaceBase* s)
{
    return s == nullptr || (s->flags & kSurfaceCreateNeverUsed) != 0;
}
