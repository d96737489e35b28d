// What the render loop takes from each outermost sorting group for its members' nodes: the
// manager rebuilds one entry per group each frame and every camera's shared scene keeps a copy.
#pragma once

#include "Runtime/Math/Vector.h"

#include <cstdint>

struct SortingGroupSortData
{
    Vector3f center; // the group transform's world position
    Vector3f extent; // always (1, 1, 1)
    uint32_t sortingKey;
};
