/*
 * Each function asks for the selected rendering API at the point of use and takes the Metal or the
 * OpenGL ES path, so a cache and its textures have to be used under the API they were made with. A
 * surface's target is built in order: cache, BGRA pixel buffer, then a texture over that buffer's
 * memory. Failures of the cache and texture calls are printed and come back as null.
 */
#include "Classes/Orvex/CVTextureCache.h"

#include "Classes/OrvexAppController+Rendering.h"
#include "Classes/Orvex/DisplayManager.h"
#include "Platform/Metal/Metal.h"

#include <GLES3/gl3.h>

#include <cassert>
#include <cstdio>
#include <cstring>

CVTextureCache* CreateCVTextureCache()
{
    CVTextureCache* cache = nullptr;
    const CVReturn status =
        OrvexSelectedRenderingAPI() == apiMetal ? CVMetalTextureCacheCreate(MetalSystemDevice(), &cache) : CVOpenGLESTextureCacheCreate(MainDisplayEAGLContext(), &cache);
    if (status != kCVReturnSuccess)
    {
        // The platform's text, for either API.
        std::printf("Error at CVOpenGLESTextureCacheCreate: %d\n", status);
        return nullptr;
    }
    return cache;
}

void FlushCVTextureCache(CVTextureCache* cache) { CVTextureCacheFlush(cache, 0); }

CVTexture* CreateTextureFromPixelBuffer(CVTextureCache* cache, CVPixelBuffer* pixelBuffer, uint32_t width, uint32_t height)
{
    CVTexture* texture = nullptr;
    CVReturn status;
    // Both branches describe the same bytes, four per pixel in BGRA order, matching what
    // CreateBGRAPixelBuffer allocates. The 0 after the size or type is the plane index, as the
    // buffer is not planar.
    if (OrvexSelectedRenderingAPI() == apiMetal)
        status = CVMetalTextureCacheCreateTextureFromImage(cache, pixelBuffer, mtl::PixelFormatBGRA8Unorm, width, height, 0, &texture);
    else
        status = CVOpenGLESTextureCacheCreateTextureFromImage(cache, pixelBuffer, GL_TEXTURE_2D, GL_RGBA, static_cast<int32_t>(width),
                                                              static_cast<int32_t>(height), 0x80E1 /* GL_BGRA_EXT */, GL_UNSIGNED_BYTE, 0, &texture);
    if (status != kCVReturnSuccess)
    {
        std::printf("Error at CVOpenGLESTextureCacheCreateTextureFromImage: %d\n", status);
        return nullptr;
    }
    return texture;
}

uint32_t GetGLTextureFromCVTextureCache(CVTexture* texture)
{
    assert(OrvexSelectedRenderingAPI() != apiMetal);
    return CVOpenGLESTextureGetName(texture);
}

mtl::Texture* GetMetalTextureFromCVTextureCache(CVTexture* texture)
{
    assert(OrvexSelectedRenderingAPI() == apiMetal);
    return CVMetalTextureGetTexture(texture);
}

void* TextureFromCVTexture(CVTexture* texture)
{
    if (OrvexSelectedRenderingAPI() == apiMetal)
        return GetMetalTextureFromCVTextureCache(texture);
    // The GL name is widened to pointer size and carried as the pointer's value: name 7 becomes
    // pointer value 7, which must never be dereferenced.
    return reinterpret_cast<void*>(static_cast<uintptr_t>(GetGLTextureFromCVTextureCache(texture)));
}

CVPixelBuffer* CreateBGRAPixelBuffer(uint32_t width, uint32_t height)
{
    CVPixelBufferAttributes attributes;
    attributes.pixelFormat = kCVPixelFormatType_32BGRA;
    attributes.width = width;
    attributes.height = height;
    const bool metal = OrvexSelectedRenderingAPI() == apiMetal;
    attributes.metalCompatible = metal;
    attributes.openGLESCompatible = !metal;
    // CoreVideo's texture caches need a buffer backed by an IOSurface, so this is requested for
    // either API.
    attributes.hasIOSurfaceProperties = true;
    CVPixelBuffer* buffer = nullptr;
    CVPixelBufferCreate(width, height, kCVPixelFormatType_32BGRA, attributes, &buffer);
    return buffer;
}

// The buffer is handed out before the texture is attempted, so the caller has to release it even
// when null is returned.
CVTexture* CreateCacheBackedRenderTexture(CVTextureCache* cache, uint32_t width, uint32_t height, CVPixelBuffer** pixelBuffer)
{
    *pixelBuffer = CreateBGRAPixelBuffer(width, height);
    return CreateTextureFromPixelBuffer(cache, *pixelBuffer, width, height);
}

bool CreateSurfaceCacheTarget(OrvexDisplaySurfaceBase* surface)
{
    surface->textureCache = CreateCVTextureCache();
    // Stops before the buffer and texture fields are written, so they keep their earlier values.
    if (surface->textureCache == nullptr)
        return false;
    surface->textureCacheTexture =
        CreateCacheBackedRenderTexture(surface->textureCache, surface->targetWidth, surface->targetHeight, &surface->pixelBuffer);
    return true;
}

void ReleaseSurfaceCacheTarget(OrvexDisplaySurfaceBase* surface)
{
    CVRelease(surface->textureCacheTexture);
    CVRelease(surface->pixelBuffer);
    CVRelease(surface->textureCache);
    // Cleared so that a second call cannot release the same objects again.
    surface->textureCacheTexture = nullptr;
    surface->pixelBuffer = nullptr;
    surface->textureCache = nullptr;
}
