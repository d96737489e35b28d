// The matrices one camera render sets the device up with (Camera::SetupRender), kept by the
// render loop context so that the loops set the camera up again with the same ones.
#pragma once

#include "Runtime/Math/Matrix4x4.h"

// The camera's own as they are when it begins (Camera::GetRenderMatrices), or those its caller
// computed for it.
struct CameraRenderMatrices
{
    Matrix4x4f projection;
    Matrix4x4f worldToCamera;
};
