// The motion-vector loop: for a camera that asks for motion vectors (depth-texture mode bits 0
// and 2), a screen-size texture of per-pixel motion, first the camera's own motion over the
// whole screen from the depth buffer, then the objects that move by themselves with the
// motion-vector pass of the graphics settings' shader (or their own shader's). Published as
// "_CameraMotionVectorsTexture". Main thread; the sort runs as a job, the draws in render jobs
// the device runs, each reading only its slice of the loop's draws.
#pragma once

#include "Runtime/RenderLoops/RenderLoopContext.h"

#include <cstdint>

struct RenderNode;

// The motion-vector modes of a renderer (bits 10-11 of its flags).
enum MotionVectorMode : uint32_t
{
    kMotionVectorCamera = 0,
    kMotionVectorObject = 1,
    kMotionVectorForceNone = 2,
};

// Which objects of the list draw into the motion-vector texture: mode 0 never; otherwise an
// object with last-frame position data, one whose own shader has a "MOTIONVECTORS" pass, one
// that moved (world matrix beyond 1e-5 of the previous one), or one forced to no motion.
struct MotionVectorSelection
{
    uint32_t objectIndex;
    bool ownPass;      // drawn with its own shader's pass
    bool forceNoMotion; // "_ForceNoMotion" 1
    bool lastPositionData;
};
void SelectMotionVectorObjects(const dynamic_array<RenderObjectData>& objects, const RenderNode* nodes, dynamic_array<MotionVectorSelection>& out);
// The first "MOTIONVECTORS" pass of the shader's active subshader, -1 without one.
int32_t FindMotionVectorPass(const Shader* shader);
// The graphics settings' motion-vector shader is set, loaded and supported.
bool IsMotionVectorShaderUsable();

// Renders the texture for the context's camera; returns it, or null when the camera asks for
// none or the shader cannot draw it (the property is then left as it was).
RenderTexture* DoMotionVectorRenderLoop(RenderLoopContext& context);
