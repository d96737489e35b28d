// Where a table's parts lie as its canvas lays them out: a rect transform's rectangle in world
// space, and whether one rectangle lies inside another or clear of it.
#pragma once

#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Input/RectTransform.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tabletest
{
// A rectangle in world space: the smallest and largest corner.
struct Box
{
    float left, bottom, right, top;
};

inline Box WorldBox(OrvexEngine::Transform* transform)
{
    namespace api = OrvexEngine;
    ScriptRef<ScriptArray> corners = ScriptArrayNew(api::ScriptClassOf<api::Vector3>(), 4);
    static_cast<api::RectTransform*>(transform)->GetWorldCorners(corners.Get());
    Box box{ 1e9f, 1e9f, -1e9f, -1e9f };
    for (size_t i = 0; i < 4; ++i)
    {
        const api::Vector3 corner = corners->At<api::Vector3>(i);
        box.left = std::min(box.left, corner.x);
        box.right = std::max(box.right, corner.x);
        box.bottom = std::min(box.bottom, corner.y);
        box.top = std::max(box.top, corner.y);
    }
    return box;
}

inline ::testing::AssertionResult Inside(const Box& inner, const Box& outer)
{
    if (inner.left >= outer.left && inner.right <= outer.right && inner.bottom >= outer.bottom && inner.top <= outer.top)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "[" << inner.left << ", " << inner.right << "] x [" << inner.bottom << ", " << inner.top << "] is not inside ["
                                         << outer.left << ", " << outer.right << "] x [" << outer.bottom << ", " << outer.top << "]";
}

inline ::testing::AssertionResult Apart(const Box& a, const Box& b)
{
    if (a.right <= b.left || b.right <= a.left || a.top <= b.bottom || b.top <= a.bottom)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "[" << a.left << ", " << a.right << "] x [" << a.bottom << ", " << a.top << "] overlaps [" << b.left << ", "
                                         << b.right << "] x [" << b.bottom << ", " << b.top << "]";
}
} // namespace tabletest
