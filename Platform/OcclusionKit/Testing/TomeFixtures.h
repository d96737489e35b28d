// Tomes the occlusion tests share: a corridor of three cells along +z with a door between the
// first two, and the world-to-clip matrix of a camera looking along +z. Header only.
//
//   cell A: z in [-10, 0)   object 0 (user ID 10) at z -5    sees objects 0 and 1 (1 through gate 0)
//   cell B: z in [0, 10)    object 1 (user ID 11) at z 5     sees objects 1 and 2, cells A and C
//   cell C: z in [10, 20]   object 2 (user ID 12) at z 15    sees object 2 and cell B
// Cells span x and y in [-10, 10]. From A, cell B is seen through gate 0 (user ID 30) and C not
// at all.
#pragma once

#include "Platform/OcclusionKit/OcclusionKit.h"

#include <cmath>
#include <vector>

namespace occlusionkittest
{
inline void Box(float cx, float cy, float cz, float half, float minimum[3], float maximum[3])
{
    const float c[3] = { cx, cy, cz };
    for (int axis = 0; axis < 3; ++axis)
    {
        minimum[axis] = c[axis] - half;
        maximum[axis] = c[axis] + half;
    }
}

inline OcclusionKit::TomeBuilder CorridorBuilder()
{
    OcclusionKit::TomeBuilder builder;
    float lo[3], hi[3];
    for (int i = 0; i < 3; ++i)
    {
        Box(0.0f, 0.0f, -5.0f + 10.0f * static_cast<float>(i), 1.0f, lo, hi);
        builder.AddObject(10 + i, lo, hi);
    }
    Box(0.0f, 0.0f, 0.0f, 1.0f, lo, hi);
    builder.AddGate(30, lo, hi);
    const float cells[3][2][3] = { { { -10, -10, -10 }, { 10, 10, 0 } }, { { -10, -10, 0 }, { 10, 10, 10 } }, { { -10, -10, 10 }, { 10, 10, 20 } } };
    for (const auto& cell : cells)
        builder.AddCell(cell[0], cell[1]);
    builder.AddVisibleObject(0, 0);
    builder.AddVisibleObject(0, 1, 0);
    builder.AddVisibleCell(0, 1, 0);
    builder.AddVisibleObject(1, 1);
    builder.AddVisibleObject(1, 2);
    builder.AddVisibleCell(1, 0);
    builder.AddVisibleCell(1, 2);
    builder.AddVisibleObject(2, 2);
    builder.AddVisibleCell(2, 1);
    return builder;
}

inline std::vector<uint8_t> CorridorTome() { return CorridorBuilder().Build(); }

// Column-major world-to-clip of a camera at position looking along +z: a symmetric perspective of
// 90 degrees, near 0.1, far farClip, clip depth from -w to w.
inline void LookAlongZ(const float position[3], float farClip, float matrix[16])
{
    const float n = 0.1f, f = farClip;
    for (int i = 0; i < 16; ++i)
        matrix[i] = 0.0f;
    // view: camera space = world - position, with z negated (the camera looks down its -z).
    // clip = P * V; P for x, y: identity scale (90 degrees), z: ((f + n) / (n - f), 2fn / (n - f)).
    const float a = (f + n) / (n - f), b = 2.0f * f * n / (n - f);
    // Row 0: x - px; row 1: y - py; row 2: a * (-(z - pz)) + b; row 3: (z - pz).
    matrix[0] = 1.0f;
    matrix[12] = -position[0];
    matrix[5] = 1.0f;
    matrix[13] = -position[1];
    matrix[10] = -a;
    matrix[14] = a * position[2] + b;
    matrix[11] = 1.0f;
    matrix[15] = -position[2];
}

inline OcclusionKit::Camera CameraAt(float x, float y, float z, float farClip = 100.0f)
{
    OcclusionKit::Camera camera{};
    camera.position[0] = x;
    camera.position[1] = y;
    camera.position[2] = z;
    LookAlongZ(camera.position, farClip, camera.cullingMatrix);
    return camera;
}
} // namespace occlusionkittest
