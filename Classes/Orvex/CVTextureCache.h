// Textures over CoreVideo pixel buffers, for either rendering API: the texture cache of the
// selected API, BGRA pixel buffers, textures made from them (a GL texture name or a Metal
// texture), and a render target backed by a fresh pixel buffer. The display surfaces use them
// for cache-backed targets and the video player for its frames.
//
// This machine has no CoreVideo, so the small part of it used here stands beside the helpers:
// a pixel buffer is BGRA bytes in memory; a texture made from it starts with those bytes, and
// locking the buffer's base address brings the texture's current texels back into them (the
// platform shares one memory, here the copy is made on lock). Every object is reference counted
// (created +1, CVRelease). Main thread, or the thread that presents, with the display context
// current for OpenGL ES.
#pragma once

#include <cstdint>
#include <vector>

struct EAGLContext;
namespace mtl
{
class Device;
class Texture;
}

// ---- the CoreVideo part ------------------------------------------------------------------------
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
    int32_t refCount = 1;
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

struct CVTextureCache : CVObject
{
    int32_t api = 0; // 4 Metal, else OpenGL ES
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

// ---- the shell's helpers -----------------------------------------------------------------------
// The cache of the selected API, or null (with the error printed).
CVTextureCache* CreateCVTextureCache();
void FlushCVTextureCache(CVTextureCache* cache);
CVTexture* CreateTextureFromPixelBuffer(CVTextureCache* cache, CVPixelBuffer* pixelBuffer, uint32_t width, uint32_t height);
uint32_t GetGLTextureFromCVTextureCache(CVTexture* texture);
mtl::Texture* GetMetalTextureFromCVTextureCache(CVTexture* texture);
// The GL name (as a pointer-sized value) or the Metal texture, by the selected API.
void* TextureFromCVTexture(CVTexture* texture);
CVPixelBuffer* CreateBGRAPixelBuffer(uint32_t width, uint32_t height);
CVTexture* CreateCacheBackedRenderTexture(CVTextureCache* cache, uint32_t width, uint32_t height, CVPixelBuffer** pixelBuffer);
// A display surface's cache-backed target of its target size: the cache, the pixel buffer and
// the texture over it; false (nothing made) when the selected API has no cache.
struct OrvexDisplaySurfaceBase;
bool CreateSurfaceCacheTarget(OrvexDisplaySurfaceBase* surface);
// Releases the surface's cache, pixel buffer and texture and clears the three.
void ReleaseSurfaceCacheTarget(OrvexDisplaySurfaceBase* surface);
