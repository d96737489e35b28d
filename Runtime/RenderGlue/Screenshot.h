// Screenshots: a pending request (path, super-size factor) is served at the end of a rendered
// frame by TakePendingScreenshot (the CaptureScreenshot player-loop slot, Metal device only).
// The screen is read back; a factor n >= 2 renders the frame n x n times with sub-pixel
// shifted projections (each tile with the canvas steps of a frame around its camera render)
// and interleaves the tiles into one image n times larger each way. One
// writer thread converts the image to 24-bit RGB, encodes PNG and writes the file.
// Capture: main thread. Writing: the writer thread, which owns the image from hand-over.
#pragma once

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/RenderGlue/RenderGlueImage.h"

#include <cstdint>
#include <vector>

namespace renderglue
{
struct ViewportRect
{
    float x, y, width, height;
};

// What capture uses of a camera of the render manager's list.
class ScreenshotCamera
{
public:
    virtual ~ScreenshotCamera() = default;
    virtual ViewportRect GetNormalizedViewportRect() const = 0;
    virtual void SetNormalizedViewportRect(const ViewportRect& rect) = 0;
    virtual ViewportRect GetPixelRect() const = 0;
    virtual void ResetProjectionMatrix() = 0;
    virtual Matrix4x4f GetProjectionMatrix() const = 0;
    virtual void SetCustomProjectionMatrix(const Matrix4x4f& m) = 0;
    virtual bool IsOrthographic() const = 0;
};

// What capture uses of a live texture.
class ScreenshotTexture
{
public:
    virtual ~ScreenshotTexture() = default;
    virtual float GetMipMapBias() const = 0;
    virtual void SetMipMapBias(float bias) = 0;
    virtual bool HasMipMap() const = 0;
    virtual bool Is2D() const = 0;
    virtual void ApplySettings() = 0;
};

// The screen manager, graphics device, render manager and texture registry, as capture sees
// them. Cameras and textures are found again by instance ID: one may die while tiles render.
class ScreenshotServices
{
public:
    virtual ~ScreenshotServices() = default;
    // The screen's rectangle (0, 0, width, height) rounded to whole pixels.
    virtual void GetScreenSize(int32_t& width, int32_t& height) = 0;
    // The current target into an image of its size (format 4).
    virtual bool ReadbackScreen(Image& image) = 0;
    virtual void* GetActiveRenderTarget() = 0;
    virtual void SetActiveRenderTarget(void* target) = 0;
    virtual void GetCameraInstanceIDs(std::vector<int32_t>& ids) = 0;
    virtual ScreenshotCamera* FindCamera(int32_t instanceID) = 0;
    virtual void GetTextureInstanceIDs(std::vector<int32_t>& ids) = 0;
    virtual ScreenshotTexture* FindTexture(int32_t instanceID) = 0;
    virtual void GetAnisoLimits(int32_t& minimum, int32_t& maximum) = 0;
    virtual void SetAnisoLimits(int32_t minimum, int32_t maximum) = 0;
    virtual void RenderCameras() = 0;
};

// Replaces any pending request.
void RequestScreenshot(const char* path, int32_t superSize);
bool IsScreenshotRequested();
// Does nothing without a request. Hands the image to the writer thread.
void TakePendingScreenshot(ScreenshotServices& services);
// Waits for the writer thread (shut-down, and tests).
void WaitForScreenshotWriter();

// Tile (column i, row l) of an n x n super-size capture into the result image: tile pixel
// (k, j) goes to result pixel (i + k n, l + j n). Both images are format 4.
void InterleaveScreenshotTile(const Image& tile, int32_t column, int32_t row, int32_t factor, Image& result);
// The projection of tile (i, l) for a camera whose pixel rectangle is width x height.
Matrix4x4f ShiftProjectionForTile(const Matrix4x4f& projection, bool orthographic, int32_t column, int32_t row, int32_t factor,
    float pixelWidth, float pixelHeight);
// RGB24 PNG bytes of a format-3 image; false when encoding fails.
bool EncodeImageToPNG(const Image& image, std::vector<uint8_t>& bytes);
} // namespace renderglue
