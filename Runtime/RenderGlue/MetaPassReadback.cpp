/*
 * Borrows a target from the pool, saves the device state, draws the objects twice, reads the
 * pixels back and restores what it saved before rotating the pixel bytes. The overload without a
 * device takes it from one process-wide atomic pointer and returns false while that is null.
 * Installing another pointer deletes nothing, so whoever installs one must keep it alive while it
 * can still be used.
 */
#include "Runtime/RenderGlue/MetaPassReadback.h"

#include <atomic>

namespace renderglue
{
namespace metapass_detail
{
std::atomic<MetaPassServices*> s_Services{ nullptr };
} // namespace metapass_detail

void SetMetaPassServices(MetaPassServices* services)
{
    metapass_detail::s_Services.store(services);
}

MetaPassServices* GetMetaPassServices()
{
    return metapass_detail::s_Services.load();
}

bool RenderMetaPassToImage(int32_t mode, const void* objects, uint32_t drawFlags, Image& image, MetaPassServices& device)
{
    const bool albedo = mode == kMetaPassAlbedo;
    const int32_t width = image.width, height = image.height;
    void* target = device.GetTempBuffer(width, height, 0, 0, 0, albedo ? 2 : 1, 2, 1);
    // Leaving before any state is saved or changed means there is nothing to undo, and the image
    // stays as it was.
    if (target == nullptr)
        return false;

    // Only a frame begun here is ended here; a frame the caller already opened stays open.
    const bool beganFrame = !device.IsInsideFrame();
    if (beganFrame)
        device.BeginFrame();
    const bool savedSRGB = device.GetSRGBWrite();
    device.SetSRGBWrite(albedo);
    device.SetActiveRenderTarget(target, 0, -1, 0, 0);
    device.Clear(7, ColorRGBA(0, 0, 0, 0), 1.0f, 0);

    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedProjection = device.GetProjectionMatrix();
    Matrix4x4f ortho;
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 1.0f);
    device.SetInvertProjectionMatrix(false);
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(Matrix4x4f::identity);

    device.RenderMetaPassObjects(drawFlags, objects, mode);
    // A second, wireframe pass covers triangles thinner than a texel.
    const bool savedWireframe = device.GetWireframe();
    device.SetWireframe(true);
    device.RenderMetaPassObjects(drawFlags, objects, mode);
    device.SetWireframe(savedWireframe);

    // Reads the current target, so it has to come before the target is released or replaced.
    const bool result = device.ReadbackImage(image, 0, 0, width, height, 0, 0);

    device.SetSRGBWrite(savedSRGB);
    device.SetProjectionMatrix(savedProjection);
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
    device.ReleaseTempBuffer(target);
    if (beganFrame)
        device.EndFrame();
    // The rotation assumes 4 bytes per pixel; images of other sizes keep their bytes as read.
    if (image.IsValidImage() && GetBytesFromTextureFormat(image.format) == 4)
        RotatePixelBytes(image.pixels, width, height);
    device.SetActiveRenderTarget(nullptr, 0, -1, 0, 0);
    return result;
}

bool RenderMetaPassToImage(int32_t mode, const void* objects, uint32_t drawFlags, Image& image)
{
    MetaPassServices* services = GetMetaPassServices();
    return services != nullptr && RenderMetaPassToImage(mode, objects, drawFlags, image, *services);
}
} // namespace renderglue
