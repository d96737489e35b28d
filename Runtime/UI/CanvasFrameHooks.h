// The canvas module's places in the frame: relayout of the root canvases (player-loop slots 23
// and 70), camera placement and the batch updates before rendering (the two hooks slot 71
// calls), the hand-over of camera and world canvases to the cameras (the two hooks slot 89
// calls, and the camera-cull callback list for a camera rendered on its own), and the overlay
// drawing the render step calls per display after its cameras. The class initialisation of
// UI::Canvas fills them and its cleanup empties them. Main thread.
#pragma once

namespace UI
{
void RelayoutCanvases();
void PlaceCameraCanvases();
// The script-side "will render" call, then UpdateCanvas for every root canvas in root order.
void WillRenderCanvases();

// The script host installs the static call "SendWillRenderCanvases" of the script class
// Canvas; null (the default) calls nothing.
typedef void (*CanvasScriptCall)();
void SetWillRenderCanvasesScriptCall(CanvasScriptCall call);

void FillCanvasFrameHooks();
void ClearCanvasFrameHooks();
} // namespace UI
