// Drawing screen-space overlay canvases straight on the device, once per display after that
// display's cameras: each root overlay canvas of the display in root order, its batches in
// order with nested canvases drawn where their batch stands, under an orthographic projection
// over the display. Also the global switch "orvex_GUIZTestMode" the canvas shaders read as their
// depth test (8 always while overlays draw, 4 less-equal for canvases drawn by cameras).
// Main thread, with the device current.
#pragma once

#include "Runtime/Math/Matrix4x4.h"

#include <cstdint>

class GfxDevice;

namespace UI
{
class Canvas;
struct CanvasBatch;

constexpr float kGUIZTestAlways = 8;
constexpr float kGUIZTestLessEqual = 4;
void SetGUIZTestMode(float mode);

// The render step's hook: every root overlay canvas whose target display is `display`.
void DrawOverlayCanvases(int32_t display);
// Draws the canvas's batches and, in their places, its child canvases.
void DrawCanvas(GfxDevice& device, Canvas& canvas);
// Every pass of the batch's material over each of its sub-batches.
void DrawBatch(GfxDevice& device, Canvas& canvas, const CanvasBatch& batch);
// Orthographic over the canvas's target display, times the root canvas's local-to-world.
Matrix4x4f CanvasOverlayProjection(Canvas& canvas);
} // namespace UI
