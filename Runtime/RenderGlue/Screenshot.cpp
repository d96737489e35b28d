/*
 * Holds one pending screenshot request under a mutex, serves it by reading the screen, and passes
 * the image to a writer thread that encodes and stores it. With a factor of 2 or more, the capture
 * first changes the texture and filtering settings, renders each tile with its own projection,
 * spreads the tiles over the result and then puts the settings back. The image moves with the job:
 * a failed capture deletes it at once, otherwise the writer does.
 */
#include "Runtime/RenderGlue/Screenshot.h"

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/FileUtilities.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Images/ImageEncoder.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <new>

namespace renderglue
{
namespace screenshot_detail
{
// Both fields are read and changed with the mutex held. The path alone marks a request as pending;
// superSize means nothing without it.
struct PendingRequest
{
    Mutex mutex;
    char* path = nullptr; // heap copy; null when nothing is pending
    int32_t superSize = 0;
};

PendingRequest& Pending()
{
    // Built on first use, so a request does not depend on the order in which globals are
    // initialised.
    static PendingRequest request;
    return request;
}

// Allocated by the capture and deleted by the writer thread. It has its own string because the
// request's path is freed right after the hand-over.
struct WriterJob
{
    core::string path;
    Image* image;
};

// One writer thread for the process, reused for every screenshot.
Thread& Writer()
{
    // Never deleted, so no destructor of the thread object runs at process exit.
    static Thread* thread = [] {
        Thread* t = new Thread();
        t->SetName("ScreenshotWriter");
        return t;
    }();
    return *thread;
}

// The caller must hold the request's mutex. Setting the path to null after freeing it lets this
// run again without a second free.
void ClearPending(PendingRequest& request)
{
    if (request.path)
        FreeMemory(request.path, kMemString);
    request.path = nullptr;
    request.superSize = 0;
}

// Converting, encoding and writing each run only if the step before succeeded. Whichever fails, a
// single message names the path, and the image and job are deleted either way.
void* WriteScreenshotThread(void* userData)
{
    WriterJob* job = static_cast<WriterJob*>(userData);
    std::vector<uint8_t> bytes;
    // Alpha dropped: the file is 24-bit RGB.
    job->image->ReformatImage(job->image->width, job->image->height, kImageFormatRGB24);
    const bool converted = job->image->IsValidImage();
    if (!converted || !EncodeImageToPNG(*job->image, bytes) || !WriteBytesToFile(bytes.data(), bytes.size(), job->path))
        ErrorString(FormatString("Failed to store screen shot (%s)", job->path.c_str()).c_str());
    delete job->image;
    delete job;
    return nullptr;
}


struct SavedCamera
{
    int32_t id;
    ViewportRect viewport;
};
struct SavedTexture
{
    int32_t id;
    float bias;
};

// A tile is a frame of its own: the canvases lay out, batch and hand their batches to the
// cameras first (the player loop's hooks before rendering), and the overlays of the main
// display draw over the cameras as the render step draws them.
void RenderTile(ScreenshotServices& services)
{
    const PlayerLoopCallbacks& hooks = GetPlayerLoopCallbacks();
    hooks.CallHook(kPlayerLoopCanvasPreRenderHookFirst);
    hooks.CallHook(kPlayerLoopCanvasPreRenderHookSecond);
    hooks.CallHook(kPlayerLoopCanvasRenderHookFirst);
    hooks.CallHook(kPlayerLoopCanvasRenderHookSecond);
    services.RenderCameras();
    hooks.CallIndexedHook(kPlayerLoopCanvasDisplayRenderHook, 0);
}

// The early exits come before any camera, texture or filtering setting is changed, so they have
// nothing to undo. Once the tiles start, a failure only ends the loops and still passes through
// the restore.
bool CaptureSuperSized(ScreenshotServices& services, int32_t width, int32_t height, int32_t n, Image& result)
{
    // The factor comes from scripts: a result whose sides do not fit an int, or that cannot be
    // allocated, fails the capture before any tile renders.
    const int64_t resultWidth = int64_t(width) * n, resultHeight = int64_t(height) * n;
    // The products are 64-bit: a width of 1920 with a factor of 1200000 gives 2304000000, which is
    // above INT32_MAX and is refused instead of overflowing.
    if (resultWidth > INT32_MAX || resultHeight > INT32_MAX)
        return false;
    ResetImage(result, int32_t(resultWidth), int32_t(resultHeight), kImageFormatRGBA32);
    Image tile;
    ResetImage(tile, width, height, kImageFormatRGBA32);
    if (!result.IsValidImage() || !tile.IsValidImage())
        return false;
    void* target = services.GetActiveRenderTarget();

    std::vector<int32_t> ids;
    services.GetCameraInstanceIDs(ids);
    std::vector<SavedCamera> cameras;
    for (int32_t id : ids)
        if (ScreenshotCamera* camera = services.FindCamera(id))
            cameras.push_back({ id, camera->GetNormalizedViewportRect() });

    ids.clear();
    services.GetTextureInstanceIDs(ids);
    std::vector<SavedTexture> textures;
    // Sharper mips for the finer sampling: one level per doubling, plus one.
    const float biasDrop = 1.0f + std::log2(static_cast<float>(n));
    for (int32_t id : ids)
    {
        ScreenshotTexture* texture = services.FindTexture(id);
        if (texture == nullptr)
            continue;
        // Saved before the change and for each texture found, so the restore can treat them all
        // alike.
        textures.push_back({ id, texture->GetMipMapBias() });
        if (texture->HasMipMap() && texture->Is2D())
            texture->SetMipMapBias(texture->GetMipMapBias() - biasDrop);
        texture->ApplySettings();
    }
    int32_t anisoMin, anisoMax;
    services.GetAnisoLimits(anisoMin, anisoMax);
    services.SetAnisoLimits(16, 16);

    bool ok = true;
    for (int32_t l = 0; l < n && ok; ++l)
    {
        for (int32_t i = 0; i < n && ok; ++i)
        {
            for (const SavedCamera& saved : cameras)
            {
                ScreenshotCamera* camera = services.FindCamera(saved.id);
                if (camera == nullptr)
                    continue;
                // Drops the previous tile's matrix first; otherwise each shift would be added to
                // an already shifted projection.
                camera->ResetProjectionMatrix();
                const ViewportRect pixels = camera->GetPixelRect();
                camera->SetCustomProjectionMatrix(ShiftProjectionForTile(camera->GetProjectionMatrix(), camera->IsOrthographic(), i, l, n,
                    pixels.width, pixels.height));
            }
            RenderTile(services);
            ok = services.ReadbackScreen(tile);
            if (ok)
                InterleaveScreenshotTile(tile, i, l, n, result);
        }
    }

    // Restored whether or not every tile came back.
    for (const SavedTexture& saved : textures)
        if (ScreenshotTexture* texture = services.FindTexture(saved.id))
        {
            texture->SetMipMapBias(saved.bias);
            texture->ApplySettings();
        }
    services.SetAnisoLimits(anisoMin, anisoMax);
    for (const SavedCamera& saved : cameras)
        if (ScreenshotCamera* camera = services.FindCamera(saved.id))
        {
            camera->SetNormalizedViewportRect(saved.viewport);
            camera->ResetProjectionMatrix();
        }
    services.SetActiveRenderTarget(target);
    return ok;
}
} // namespace screenshot_detail

// A null path cancels whatever was pending. The path is copied with its terminator, so the
// caller's string is not needed afterwards. If the allocation fails, no request is left, since the
// old one has already been cleared.
void RequestScreenshot(const char* path, int32_t superSize)
{
    screenshot_detail::PendingRequest& request = screenshot_detail::Pending();
    Mutex::AutoLock lock(request.mutex);
    screenshot_detail::ClearPending(request);
    if (path == nullptr)
        return;
    const size_t length = std::strlen(path);
    request.path = static_cast<char*>(AllocateMemory(length + 1, 16, kMemString, 0, __FILE__, __LINE__));
    if (request.path == nullptr)
        return;
    std::memcpy(request.path, path, length + 1);
    request.superSize = superSize;
}

bool IsScreenshotRequested()
{
    screenshot_detail::PendingRequest& request = screenshot_detail::Pending();
    Mutex::AutoLock lock(request.mutex);
    return request.path != nullptr;
}

// Each tile supplies every n-th column and row, so the n x n tiles fill the result without
// overlapping. With n = 2, pixel (3, 2) of the tile at column 1, row 0 lands at x = 1 + 3 * 2 = 7,
// y = 0 + 2 * 2 = 4.
void InterleaveScreenshotTile(const Image& tile, int32_t column, int32_t row, int32_t n, Image& result)
{
    if (!tile.IsValidImage() || !result.IsValidImage())
        return;
    const int32_t w = tile.width, h = tile.height;
    for (int32_t j = 0; j < h; ++j)
        for (int32_t k = 0; k < w; ++k)
        {
            const int32_t x = column + k * n, y = row + j * n;
            // Drops pixels beyond the right or last edge, so a tile larger than its share of the
            // result does not write past it.
            if (x >= result.width || y >= result.height)
                continue;
            std::memcpy(result.GetRowPtr(y) + static_cast<size_t>(x) * 4, tile.GetRowPtr(j) + static_cast<size_t>(k) * 4, 4);
        }
}

Matrix4x4f ShiftProjectionForTile(const Matrix4x4f& projection, bool orthographic, int32_t i, int32_t l, int32_t n, float pixelWidth,
    float pixelHeight)
{
    // Clip space is 2 units wide, so one pixel is 1 / (pixelWidth * 0.5). With n = 2 and a width
    // of 100, column 0 gives -0.5 / 50 = -0.01, half a pixel, and column 1 gives 0. The cast keeps
    // i / n from being an integer division.
    const float x = (static_cast<float>(i) / n - 0.5f) / (pixelWidth * 0.5f);
    const float y = (static_cast<float>(l) / n - 0.5f) / (pixelHeight * 0.5f);
    Matrix4x4f m = projection;
    if (orthographic)
    {
        m.Get(0, 3) -= x;
        m.Get(1, 3) -= y;
    }
    else
    {
        // The third column is multiplied by view-space z, and the perspective divide is by -z, so
        // an added x comes out as -x. That is the same direction as the subtraction in the
        // orthographic branch.
        m.Get(0, 2) += x;
        m.Get(1, 2) += y;
    }
    return m;
}

bool EncodeImageToPNG(const Image& image, std::vector<uint8_t>& bytes)
{
    // Cleared before the checks, so a failed call leaves the output empty and not with older
    // bytes.
    bytes.clear();
    if (image.format != kImageFormatRGB24 || !image.IsValidImage())
        return false;
    // The encoder writes its last row first (texture rows run bottom-up); this image's row 0 is
    // the picture's top, so it goes in as its bottom-up view.
    const ImageReference view = FlippedView(image);
    ImageByteBuffer png(kMemTempAlloc);
    if (!EncodePNG(view.pixels, view.width, view.height, view.rowBytes, kImageFormatRGB24, png, &AppendBytes) || png.empty())
        return false;
    bytes.assign(png.begin(), png.end());
    return true;
}

// The lock is held until the request is cleared, so the path and factor cannot change during the
// capture.
void TakePendingScreenshot(ScreenshotServices& services)
{
    using namespace screenshot_detail;
    PendingRequest& request = Pending();
    Mutex::AutoLock lock(request.mutex);
    if (request.path == nullptr)
        return;
    int32_t width = 0, height = 0;
    services.GetScreenSize(width, height);
    width = width > 0 ? width : 0;
    height = height > 0 ? height : 0;

    Image* image = new Image();
    bool ok;
    // Factors below 2, zero and negative ones included, mean a single plain readback.
    if (request.superSize < 2)
    {
        ResetImage(*image, width, height, kImageFormatRGBA32);
        ok = services.ReadbackScreen(*image);
    }
    else
    {
        ok = CaptureSuperSized(services, width, height, request.superSize, *image);
    }
    if (!ok)
    {
        delete image;
        ErrorString("Failed to capture screen shot");
        // A failed request is dropped too; left pending, it would be tried again on the next call.
        ClearPending(request);
        return;
    }
    WriterJob* job = new WriterJob{ core::string(request.path, kMemString), image };
    Thread& writer = Writer();
    // The single thread object is reused, so its last run must have ended before Run. This blocks
    // the capture until the earlier file is done.
    writer.WaitForExit(); // a previous screenshot may still be writing
    writer.Run(&WriteScreenshotThread, job);
    ClearPending(request);
}

// On return, the last job handed over has either stored its file or reported its failure.
void WaitForScreenshotWriter()
{
    screenshot_detail::Writer().WaitForExit();
}
} // namespace renderglue
