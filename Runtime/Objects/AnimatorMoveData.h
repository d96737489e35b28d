// The argument of "OnAnimatorMoveBuiltin", which an animator sends to its game object after
// it evaluated root motion: the motion's delta position and world rotation, the gravity weight
// and the flag the receiver that applied the motion sets. Main thread.
#pragma once

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector.h"

struct AnimatorMoveData
{
    Vector3f deltaPosition = Vector3f(0, 0, 0);
    Quaternionf rotation = Quaternionf::Identity();
    float gravityWeight = 0.0f;
    bool handled = false;
};
