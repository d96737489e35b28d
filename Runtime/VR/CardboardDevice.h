// The engine's own device implementation: "cardboard", a phone in a viewer headset. Its
// Initialize loads the viewer library through the integration class found by name
// (Platform/VRViewer), fills the runtime record with its eye-texture configuration and callbacks,
// and then drives the viewer from the device events: head-pose prediction, the swap chain and
// frame submission on the render thread, per-eye field of view and projection, eye poses for the
// tracking manager, distortion-mesh coordinates for the mirror and device information.
// Works with the OpenGL ES device only: on Metal its render-thread work is skipped and the
// engine makes the eye textures itself. Main thread, except the render-thread event callback
// and the eye-surface callback (the thread that executes graphics commands).
#pragma once

#include "Runtime/VR/VRDeviceContract.h"

// The definition RegisterBuiltinDevices registers.
VRDeviceDefinition MakeCardboardDefinition();

bool CardboardInitialize(VRDeviceRuntime* runtime, bool enable);

// The undistorted point whose distortion is the target, by a secant search per coordinate
// (tolerance on the distance).
void CardboardInverseDistort(int32_t eye, const float target[2], float tolerance, float out[2]);

// True while a cardboard state exists (between a successful Initialize and the shutdown event).
bool CardboardStateExists();
