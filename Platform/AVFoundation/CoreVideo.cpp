/*
 * Implements pixel buffers and texture caches over OpenGL ES and Metal, with the buffer's bytes
 * held as BGRA. Creating a texture copies those bytes into a new GPU texture, and locking the
 * buffer copies the newest texture's content back, so the two sides meet through copies and not
 * shared memory. Objects are reference counted: a texture retains its buffer and its cache, while
 * the buffer only points back at its newest texture.
 */
#include "Platform/AVFoundation/CoreVideo.h"

#include "Platform/EAGL/EAGL.h"
#include "Platform/Metal/Metal.h"

#include <GLES3/gl3.h>

#include <utility>

namespace corevideo_detail
{
// GL's texel order is RGBA; the buffer's is BGRA: the same swap both ways.
void SwapRedBlue(uint8_t* texels, size_t count)
{
    // The count is in texels, not bytes. Four bytes 10, 20, 30, 40 become 30, 20, 10, 40; green
    // and alpha stay in place.
    for (size_t i = 0; i < count; ++i)
        std::swap(texels[i * 4], texels[i * 4 + 2]);
}

// OpenGL ES has no call that reads a texture directly, so the texture is attached to a temporary
// framebuffer and read from there. Without a current context or a complete framebuffer the buffer
// keeps the bytes it had.
void ReadBackGL(CVPixelBuffer* buffer, uint32_t name)
{
    if (EAGLGetCurrentContext() == nullptr)
        return;
    GLint previousRead = 0, previousDraw = 0;
    // The caller's framebuffer bindings are saved here and put back below, so locking a buffer
    // between draws leaves its render target as it was.
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousDraw);
    GLuint fb = 0;
    glGenFramebuffers(1, &fb);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fb);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
    if (glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
    {
        // Rows are width * 4 bytes, already a multiple of 4, so this alignment adds no padding and
        // the pixels fill the buffer exactly.
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, static_cast<GLsizei>(buffer->width), static_cast<GLsizei>(buffer->height), GL_RGBA, GL_UNSIGNED_BYTE, buffer->bytes.data());
        SwapRedBlue(buffer->bytes.data(), static_cast<size_t>(buffer->width) * buffer->height);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previousDraw));
    glDeleteFramebuffers(1, &fb);
}
// A texture over the buffer, holding it and its cache; the buffer's newest texture.
CVTexture* NewTexture(CVTextureCache* cache, CVPixelBuffer* buffer)
{
    CVTexture* t = new CVTexture();
    t->cache = cache;
    CVRetain(cache);
    t->pixelBuffer = buffer;
    CVRetain(buffer);
    // Not retained: the texture already retains the buffer, and a reference back would form a
    // cycle that never reaches zero. A later texture over the same buffer takes this place, and
    // the earlier one is then no longer read back.
    buffer->texture = t;
    return t;
}
} // namespace corevideo_detail

CVPixelBuffer::~CVPixelBuffer() = default;

// Balances the reference taken in CVMetalTextureCacheCreate.
CVTextureCache::~CVTextureCache() { mtl::SafeRelease(device); }

CVTexture::~CVTexture()
{
    if (glName != 0 && EAGLGetCurrentContext() != nullptr)
        glDeleteTextures(1, &glName);
    mtl::SafeRelease(metalTexture);
    // Clears the back pointer only if it is still this texture. With A and then B made over one
    // buffer, destroying A must leave the pointer to B.
    if (pixelBuffer != nullptr && pixelBuffer->texture == this)
        pixelBuffer->texture = nullptr;
    // Has to follow the check above, which reads the buffer, because this may drop its last
    // reference.
    CVRelease(pixelBuffer);
    CVRelease(cache);
}

void CVRetain(CVObject* object)
{
    if (object != nullptr)
        ++object->refCount;
}

// When the last reference to a texture goes, its destructor calls this again for the buffer and
// the cache, so one call can free three objects.
void CVRelease(CVObject* object)
{
    if (object != nullptr && --object->refCount == 0)
        delete object;
}

CVReturn CVPixelBufferCreate(uint32_t width, uint32_t height, uint32_t pixelFormat, const CVPixelBufferAttributes& attributes,
                             CVPixelBuffer** out)
{
    *out = nullptr;
    // The size limit bounds the arithmetic below: at 16384 by 16384 a row is 65536 bytes and the
    // whole buffer 1 GiB.
    if (width == 0 || height == 0 || pixelFormat != kCVPixelFormatType_32BGRA || width > 16384 || height > 16384)
        return kCVReturnInvalidArgument;
    CVPixelBuffer* b = new CVPixelBuffer();
    b->attributes = attributes;
    b->width = width;
    b->height = height;
    b->bytesPerRow = width * 4;
    b->bytes.assign(static_cast<size_t>(b->bytesPerRow) * height, 0);
    *out = b;
    return kCVReturnSuccess;
}

// Refreshes the bytes from the newest texture, if one is alive, before returning them. The
// texture's content therefore replaces whatever the CPU wrote to the buffer after that texture was
// made.
uint8_t* CVPixelBufferLockBaseAddress(CVPixelBuffer* buffer)
{
    if (buffer == nullptr)
        return nullptr;
    if (const CVTexture* t = buffer->texture)
    {
        if (t->metalTexture != nullptr)
            t->metalTexture->GetBytes(buffer->bytes.data(), buffer->bytesPerRow, mtl::MakeRegion(0, 0, buffer->width, buffer->height), 0);
        else if (t->glName != 0)
            corevideo_detail::ReadBackGL(buffer, t->glName);
    }
    return buffer->bytes.data();
}

// Nothing is uploaded here. CPU writes reach the GPU when a texture is next created from the
// buffer.
void CVPixelBufferUnlockBaseAddress(CVPixelBuffer*) {}

CVReturn CVOpenGLESTextureCacheCreate(EAGLContext* context, CVTextureCache** out)
{
    *out = nullptr;
    if (context == nullptr)
        return kCVReturnInvalidArgument;
    CVTextureCache* c = new CVTextureCache();
    c->api = kCVTextureCacheOpenGLES;
    c->context = context;
    *out = c;
    return kCVReturnSuccess;
}

CVReturn CVMetalTextureCacheCreate(mtl::Device* device, CVTextureCache** out)
{
    *out = nullptr;
    if (device == nullptr)
        return kCVReturnInvalidArgument;
    CVTextureCache* c = new CVTextureCache();
    c->api = kCVTextureCacheMetal;
    c->device = mtl::Retained(device);
    *out = c;
    return kCVReturnSuccess;
}

// The create functions build a new texture on each call and store none in the cache, so there is
// nothing to evict and a flush is only counted.
void CVTextureCacheFlush(CVTextureCache* cache, uint64_t)
{
    if (cache != nullptr)
        ++cache->flushes;
}

// The unnamed parameters are ignored; the upload uses the same RGBA byte format whatever the
// caller passes for them.
CVReturn CVOpenGLESTextureCacheCreateTextureFromImage(CVTextureCache* cache, CVPixelBuffer* buffer, uint32_t target, int32_t, int32_t width,
                                                      int32_t height, uint32_t, uint32_t, uint32_t plane, CVTexture** out)
{
    *out = nullptr;
    if (cache == nullptr || cache->api == kCVTextureCacheMetal || buffer == nullptr || target != GL_TEXTURE_2D || plane != 0 || width <= 0 ||
        height <= 0 || static_cast<uint32_t>(width) != buffer->width || static_cast<uint32_t>(height) != buffer->height)
        return kCVReturnInvalidArgument;
    if (EAGLGetCurrentContext() == nullptr)
        return kCVReturnInvalidArgument;
    // The swap is done on a copy, so the buffer itself stays BGRA.
    std::vector<uint8_t> rgba = buffer->bytes;
    corevideo_detail::SwapRedBlue(rgba.data(), static_cast<size_t>(width) * height);
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // Only level 0 exists, and the default minifying filter expects mipmaps; without this the
    // texture would be incomplete and could not be sampled properly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    // Checked before NewTexture, so a failed upload leaves the reference counts and the buffer's
    // texture pointer untouched.
    if (glGetError() != GL_NO_ERROR)
    {
        glDeleteTextures(1, &name);
        return kCVReturnAllocationFailed;
    }
    *out = corevideo_detail::NewTexture(cache, buffer);
    (*out)->glName = name;
    return kCVReturnSuccess;
}

CVReturn CVMetalTextureCacheCreateTextureFromImage(CVTextureCache* cache, CVPixelBuffer* buffer, uint32_t pixelFormat, uint32_t width,
                                                   uint32_t height, uint32_t plane, CVTexture** out)
{
    *out = nullptr;
    if (cache == nullptr || cache->api != kCVTextureCacheMetal || cache->device == nullptr || buffer == nullptr || plane != 0 ||
        pixelFormat != mtl::PixelFormatBGRA8Unorm || width == 0 || height == 0 || width != buffer->width || height != buffer->height)
        return kCVReturnInvalidArgument;
    mtl::TextureDescriptor d;
    d.textureType = mtl::TextureType2D;
    d.pixelFormat = mtl::PixelFormatBGRA8Unorm;
    d.width = width;
    d.height = height;
    // Shader writes and rendering let the GPU change the texture, and a later lock brings those
    // changes back into the buffer.
    d.usage = mtl::TextureUsageShaderRead | mtl::TextureUsageShaderWrite | mtl::TextureUsageRenderTarget;
    mtl::Texture* texture = cache->device->NewTextureWithDescriptor(d);
    if (texture == nullptr)
        return kCVReturnAllocationFailed;
    // Both sides are BGRA, so the bytes go up without the swap that the OpenGL ES path needs.
    texture->ReplaceRegion(mtl::MakeRegion(0, 0, width, height), 0, buffer->bytes.data(), buffer->bytesPerRow);
    *out = corevideo_detail::NewTexture(cache, buffer);
    (*out)->metalTexture = texture;
    return kCVReturnSuccess;
}

uint32_t CVOpenGLESTextureGetName(const CVTexture* texture) { return texture != nullptr ? texture->glName : 0; }
// The pointer is returned without a retain, and the CVTexture releases its reference when
// destroyed, so a caller that needs the Metal texture longer must retain it.
mtl::Texture* CVMetalTextureGetTexture(const CVTexture* texture) { return texture != nullptr ? texture->metalTexture : nullptr; }
