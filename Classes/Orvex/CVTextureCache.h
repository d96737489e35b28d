// Textures over CoreVideo pixel buffers, for either rendering API: the texture cache of the
// selected API, BGRA pixel buffers, textures made from them (a GL texture name or a Metal
// texture), and a render target backed by a fresh pixel buffer. The display surfaces use them
// for cache-backed targets and the video player for its frames.
//
// The CoreVideo part itself stands beside the media kit (Platform/AVFoundation/CoreVideo.h).
// Main thread, or the thread that presents, with the display context current for OpenGL ES.
#pragma once

#include "Platform/AVFoundation/CoreVideo.h"

#include <cstdint>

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
