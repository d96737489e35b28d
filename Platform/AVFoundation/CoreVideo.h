// The part of CoreVideo the media kit and the shell use: BGRA pixel buffers in memory, texture
// caches of either rendering API, and textures made from pixel buffers (a GL texture name or a
// Metal texture). The player's video output hands out such buffers, the shell's display surfaces
// and the engine's native video playback turn them into textures.
//
// This machine has no CoreVideo: a pixel buffer is BGRA bytes in memory; a texture made from it
// starts with those bytes, and locking the buffer's base address brings the texture's current
// texels back into them (the platform shares one memory, here the copy is made on lock). Every
// object is reference counted (created +1, CVRelease; the counts are atomic, so a buffer made on
// one thread may be released on another). An OpenGL ES texture is made and deleted on the thread
// whose context is current (the render thread with a threaded device).
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

struct EAGLContext;
namespace mtl
{
class Device;
class Texture;
}

typedef int32_t CVReturn;
enum : CVReturn
{
    kCVReturnSuccess = 0,
    kCVReturnInvalidArgument = -6661,
    kCVReturnAllocationFailed = -6662,
};
enum : uint32_t
{
    kCVPixelFormatType_32BGRA = 0x42475241, // 'BGRA'
};

struct CVObject
{
    virtual ~CVObject() = default;
    std::atomic<int32_t> refCount{ 1 };
};

struct CVTexture;

struct CVPixelBufferAttributes
{
    uint32_t pixelFormat = kCVPixelFormatType_32BGRA;
    uint32_t width = 0, height = 0;
    bool metalCompatible = false;
    bool openGLESCompatible = false;
    bool hasIOSurfaceProperties = false;
};

struct CVPixelBuffer : CVObject
{
    ~CVPixelBuffer() override;
    CVPixelBufferAttributes attributes;
    uint32_t width = 0, height = 0, bytesPerRow = 0;
    std::vector<uint8_t> bytes; // BGRA, rows top first
    CVTexture* texture = nullptr; // the newest texture made over it (not retained)
};

// The rendering API of a texture cache, in the shell's numbering.
enum : int32_t
{
    kCVTextureCacheOpenGLES = 3,
    kCVTextureCacheMetal = 4,
};

struct CVTextureCache : CVObject
{
    int32_t api = 0; // kCVTextureCacheMetal, else OpenGL ES
    EAGLContext* context = nullptr;
    mtl::Device* device = nullptr; // retained
    uint64_t flushes = 0;
    ~CVTextureCache() override;
};

struct CVTexture : CVObject
{
    ~CVTexture() override;
    CVTextureCache* cache = nullptr; // retained
    CVPixelBuffer* pixelBuffer = nullptr; // retained
    uint32_t glName = 0;
    mtl::Texture* metalTexture = nullptr; // retained
};

void CVRetain(CVObject* object);
void CVRelease(CVObject* object);
CVReturn CVPixelBufferCreate(uint32_t width, uint32_t height, uint32_t pixelFormat, const CVPixelBufferAttributes& attributes,
                             CVPixelBuffer** out);
// Brings the texture's texels into the buffer's bytes and returns them.
uint8_t* CVPixelBufferLockBaseAddress(CVPixelBuffer* buffer);
void CVPixelBufferUnlockBaseAddress(CVPixelBuffer* buffer);
CVReturn CVOpenGLESTextureCacheCreate(EAGLContext* context, CVTextureCache** out);
CVReturn CVMetalTextureCacheCreate(mtl::Device* device, CVTextureCache** out);
void CVTextureCacheFlush(CVTextureCache* cache, uint64_t options);
CVReturn CVOpenGLESTextureCacheCreateTextureFromImage(CVTextureCache* cache, CVPixelBuffer* buffer, uint32_t target, int32_t internalFormat,
                                                      int32_t width, int32_t height, uint32_t format, uint32_t type, uint32_t plane,
                                                      CVTexture** out);
CVReturn CVMetalTextureCacheCreateTextureFromImage(CVTextureCache* cache, CVPixelBuffer* buffer, uint32_t pixelFormat, uint32_t width,
                                                   uint32_t height, uint32_t plane, CVTexture** out);
uint32_t CVOpenGLESTextureGetName(const CVTexture* texture);
mtl::Texture* CVMetalTextureGetTexture(const CVTexture* texture);
