// The screen manager's C interface for the shell: the surface size report, the requested
// resolution and the orientation requests. Plain C types only, so that the shell can include
// it beside its own orientation names.
#pragma once

extern "C" {
int EngineUpdateScreenSize(int width, int height, int orientation);
void EngineGetRequestedResolution(int* width, int* height);
int EngineRequestedOrientation();
bool EngineAutoRotationRequested();
bool EngineOrientationChangeRequested();
void EngineClearOrientationRequest();
bool EngineIsOrientationEnabled(int orientation);
}
