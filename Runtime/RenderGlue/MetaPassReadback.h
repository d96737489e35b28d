// Meta-pass readback for the real-time global illumination: renders the meta pass (albedo or
// emission) of a list of objects into a temporary render texture of the image's size with a
// fixed state, reads it back into the caller's image and restores every state it touched.
// Main thread only: it drives the main-thread graphics device and the temporary texture pool.
#pragma once

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/RenderGlue/RenderGlueImage.h"

#include <cstdint>

namespace renderglue
{
enum MetaPassMode : int32_t
{
    kMetaPassAlbedo = 0,
    kMetaPassEmission = 1,
};

// What the readback uses of the graphics device, the temporary render texture pool, render
// textures and the global illumination's meta-pass draw. Render textures are opaque handles.
class MetaPassServices
{
public:
    virtual ~MetaPassServices() = default;
    // readWrite: 2 sRGB, 1 linear. Null when the pool has none.
    virtual void* GetTempBuffer(int32_t width, int32_t height, int32_t depthBits, int32_t colorFormat, int32_t flags,
        int32_t readWrite, int32_t dimension, int32_t samples) = 0;
    virtual void ReleaseTempBuffer(void* renderTexture) = 0;
    // Null makes the back buffer current.
    virtual void SetActiveRenderTarget(void* renderTexture, int32_t mipLevel, int32_t cubeFace, int32_t depthSlice, uint32_t flags) = 0;

    virtual bool IsInsideFrame() const = 0;
    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
    virtual bool GetSRGBWrite() const = 0;
    virtual void SetSRGBWrite(bool enable) = 0;
    virtual void Clear(uint32_t clearFlags, const ColorRGBA& color, float depth, uint32_t stencil) = 0;
    virtual Matrix4x4f GetWorldMatrix() const = 0;
    virtual Matrix4x4f GetViewMatrix() const = 0;
    virtual Matrix4x4f GetProjectionMatrix() const = 0;
    virtual void SetWorldMatrix(const Matrix4x4f& m) = 0;
    virtual void SetViewMatrix(const Matrix4x4f& m) = 0;
    virtual void SetProjectionMatrix(const Matrix4x4f& m) = 0;
    virtual void SetInvertProjectionMatrix(bool invert) = 0;
    virtual bool GetWireframe() const = 0;
    virtual void SetWireframe(bool enable) = 0;
    // The rectangle (x, y, width, height) of the current target into the image at (destX, destY).
    virtual bool ReadbackImage(Image& image, int32_t x, int32_t y, int32_t width, int32_t height, int32_t destX, int32_t destY) = 0;
    virtual void RenderMetaPassObjects(uint32_t drawFlags, const void* objects, int32_t mode) = 0;
};

// The services installed by the graphics start-up; null before.
void SetMetaPassServices(MetaPassServices* services);
MetaPassServices* GetMetaPassServices();

// True when the readback succeeded. The image keeps its size and format; its pixels are
// overwritten, each rotated by one byte (the device reads them back in the other order).
bool RenderMetaPassToImage(int32_t mode, const void* objects, uint32_t drawFlags, Image& image, MetaPassServices& services);
bool RenderMetaPassToImage(int32_t mode, const void* objects, uint32_t drawFlags, Image& image);
} // namespace renderglue
