// The mirror: the eye textures shown on the phone's own screen after the eyes rendered, one eye
// or both side by side, fitted into the screen (letterbox) or filling it (cropped).
#pragma once

#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector.h"

#include <cstdint>

class RenderTexture;
class Texture;
class VREyeTextureManager;
struct VRDeviceRuntime;

struct VRFittedRects
{
    Vector2f sourceMin, sourceMax;           // texture coordinates
    Vector2f destinationMin, destinationMax; // normalized target coordinates
};

// Fits a source rectangle of a texture into a region of the screen, both keeping their centres:
// with letterbox the destination shrinks to the image's proportions, otherwise the source is
// cropped to the region's.
VRFittedRects FitVRRectangles(const Vector2f& textureSize, const Rectf& source, const Vector2f& screenSize, const Rectf& region, bool letterbox);

// Draws the source part of the texture into the destination part of the target (null: the back
// buffer) with the engine's copy material (its array variant for arrays).
void DrawVRTexturedQuad(Texture* texture, const VRFittedRects& rects, RenderTexture* target, bool flipY, bool isArray);

// Modes 1 (left eye), 2 (right eye) and 3 (both side by side) from the manager's current set;
// mode 4 (the distortion mesh) and 0 draw nothing here.
void MirrorVREyes(const VREyeTextureManager& manager, const VRDeviceRuntime& runtime, const Rectf& left, const Rectf& right, RenderTexture* target);
