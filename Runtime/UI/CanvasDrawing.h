// Drawing screen-space overlay canvases straight on the device, once per display after that
// display's cameras: each root overlay canvas of the display in root order, its batches in
// order with nested canvases drawn where their batch stands, under an orthographic projection
// over the display. Camera-space and world-space canvases instead hand each batch to the
// cameras that see them as a one-frame renderer of that camera, drawn and sorted with the
// scene. Also the global switch "orvex_GUIZTestMode" the canvas shaders read as their depth
// test (8 always while overlays draw, 4 less-equal for canvases drawn by cameras).
// Main thread, with the device current.
#pragma once

#include "Runtime/Math/Matrix4x4.h"

#include <cstdint>
#include <vector>

class Camera;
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

// Player-loop slot 89's two hooks: the camera and world canvases to the camera manager's
// off-screen cameras, then to its on-screen ones. A world canvas goes to every camera, a camera
// canvas to its own camera; disabled cameras get nothing.
void EmitCanvasesToOffscreenCameras();
void EmitCanvasesToOnscreenCameras();
// `cameras` are instance IDs; one batch counter runs over the whole list.
void EmitCanvasesToCameras(const std::vector<int32_t>& cameras);
// For a camera rendered on its own (the camera-cull callback list): its canvases, even when the
// camera is disabled.
void EmitCanvasesForCamera(Camera& camera);
// The canvas's batches (and, in their places, its child canvases) to the camera; `counter` is
// raised once per batch and orders the batches. A non-explicit call skips a disabled camera.
void EmitCanvas(Canvas& canvas, Camera& camera, uint16_t& counter, bool explicitRender);
// The 64-bit sorting word of a canvas batch renderer: no sorting group (bits 44-63 set), the
// sorting canvas's layer value and order in the low word, ordered as signed values.
uint64_t CanvasBatchSortKey(int32_t sortingLayerValue, int32_t sortingOrder);
} // namespace UI
