// The small device-state routines that blits, cube operations and screen-space drawing share:
// scopes that put the device's world, view and projection matrices and its sRGB write back, and the matrix and
// viewport set-ups for drawing over the unit square, a pixel rectangle or the screen. Main thread.
#pragma once

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"

class GfxDevice;

// Records the device's world, view and projection matrices and the camera's six world clip
// planes ("orvex_CameraWorldClipPlanes0" to 5), and restores them when it ends. The view and
// projection form does not restore the world matrix: the device's view matrix resets it to the
// identity, as any view change does.
class GfxDeviceMatrixScope
{
public:
    enum Matrices
    {
        kWorldViewProjection,
        kViewProjection,
    };
    explicit GfxDeviceMatrixScope(GfxDevice& device, Matrices matrices = kWorldViewProjection);
    ~GfxDeviceMatrixScope();
    GfxDeviceMatrixScope(const GfxDeviceMatrixScope&) = delete;
    GfxDeviceMatrixScope& operator=(const GfxDeviceMatrixScope&) = delete;

private:
    GfxDevice& m_Device;
    Matrices m_Matrices;
    Matrix4x4f m_World, m_View, m_Projection;
    float m_ClipPlanes[6][4];
};

// Turns the device's sRGB write off, and puts it back as it was when the scope ends.
class SRGBWriteScope
{
public:
    explicit SRGBWriteScope(GfxDevice& device);
    ~SRGBWriteScope();
    SRGBWriteScope(const SRGBWriteScope&) = delete;
    SRGBWriteScope& operator=(const SRGBWriteScope&) = delete;

private:
    GfxDevice& m_Device;
    bool m_SRGBWrite;
};

// Whether the device must clear a target's colour even where everything is drawn over: tiled GPUs
// that would otherwise load (or invalidate) the old pixels first.
bool DeviceNeedsColorClears();

// Orthographic projection over 0..1 x 0..1 with the given depth range; identity view and world.
void LoadOrthoMatrices(GfxDevice& device, float zNear, float zFar);
// Orthographic projection over the rectangle (near -1, far 100); identity view when asked.
void LoadPixelMatrix(GfxDevice& device, const Rectf& rect, bool setIdentityView);
// The viewport becomes the rectangle (rounded to pixels).
void SetViewportFromRect(GfxDevice& device, const Rectf& rect);
// The viewport becomes the screen (width x height pixels), with the pixel matrices over it.
void SetScreenViewport(GfxDevice& device, int32_t width, int32_t height);
