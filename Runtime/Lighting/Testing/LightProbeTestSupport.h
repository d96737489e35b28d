// Probe data for the light probe tests, benchmark and fuzz corpus: inner tetrahedra with their
// barycentric matrices and neighbours, built from corner positions, and a grid of unit cubes
// cut into six tetrahedra each (faces on the outside of the grid lead back into their own cell).
#pragma once

#include "Runtime/Lighting/LightProbes.h"

#include <algorithm>
#include <array>
#include <map>
#include <vector>

namespace lightprobetest
{
// The left 3 x 3 block: the inverse of the columns (C0 - C3, C1 - C3, C2 - C3).
inline Matrix3x4f BarycentricMatrix(const Vector3f c[4])
{
    const Vector3f a = c[0] - c[3], b = c[1] - c[3], d = c[2] - c[3];
    // Rows of the inverse of [a b d] are the cross products over the determinant.
    const Vector3f r0 = Cross(b, d), r1 = Cross(d, a), r2 = Cross(a, b);
    const float det = Dot(a, r0);
    Matrix3x4f m{};
    const Vector3f rows[3] = { r0, r1, r2 };
    for (int r = 0; r < 3; ++r)
    {
        m.Get(r, 0) = rows[r].x / det;
        m.Get(r, 1) = rows[r].y / det;
        m.Get(r, 2) = rows[r].z / det;
        m.Get(r, 3) = 0.0f;
    }
    return m;
}

// Sets every cell's matrix from its corners and its neighbours from shared faces (itself
// where no other cell shares the face).
inline void FinishInnerCells(LightProbeData& data)
{
    dynamic_array<Tetrahedron>& cells = data.m_Tetrahedralization.m_Tetrahedra;
    std::map<std::array<int32_t, 3>, std::vector<std::pair<int32_t, int>>> faces;
    for (size_t t = 0; t < cells.size(); ++t)
    {
        Vector3f corners[4];
        for (int i = 0; i < 4; ++i)
            corners[i] = data.m_Positions[cells[t].indices[i]];
        cells[t].matrix = BarycentricMatrix(corners);
        for (int opposite = 0; opposite < 4; ++opposite)
        {
            std::array<int32_t, 3> key{};
            int k = 0;
            for (int i = 0; i < 4; ++i)
                if (i != opposite)
                    key[k++] = cells[t].indices[i];
            std::sort(key.begin(), key.end());
            faces[key].push_back(std::make_pair(static_cast<int32_t>(t), opposite));
        }
    }
    for (const auto& entry : faces)
        for (const auto& side : entry.second)
        {
            int32_t other = side.first;
            for (const auto& candidate : entry.second)
                if (candidate.first != side.first)
                    other = candidate.first;
            cells[side.first].neighbors[side.second] = other;
        }
}

// n x n x n unit cubes from the origin, six tetrahedra each around the cube's main diagonal;
// coefficient k of red is the probe's x for k = 0, zero otherwise.
inline void MakeCubeGrid(LightProbes& probes, int n)
{
    LightProbeData& data = probes.GetDataForWrite();
    data = LightProbeData();
    const int side = n + 1;
    for (int z = 0; z < side; ++z)
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                data.m_Positions.push_back(Vector3f(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)));
    auto id = [side](int x, int y, int z) { return static_cast<int32_t>(x + side * (y + side * z)); };
    const int perms[6][3] = { { 0, 1, 2 }, { 0, 2, 1 }, { 1, 0, 2 }, { 1, 2, 0 }, { 2, 0, 1 }, { 2, 1, 0 } };
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                for (const auto& p : perms)
                {
                    int v[3] = { x, y, z };
                    Tetrahedron cell{};
                    cell.indices[0] = id(v[0], v[1], v[2]);
                    for (int step = 0; step < 3; ++step)
                    {
                        ++v[p[step]];
                        cell.indices[step + 1] = id(v[0], v[1], v[2]);
                    }
                    data.m_Tetrahedralization.m_Tetrahedra.push_back(cell);
                }
    FinishInnerCells(data);
    dynamic_array<SphericalHarmonicsL2>& coefficients = probes.GetBakedCoefficientsForWrite();
    coefficients.clear();
    for (const Vector3f& position : data.m_Positions)
    {
        SphericalHarmonicsL2 sh;
        sh.SetZero();
        sh.sh[0] = position.x;
        coefficients.push_back(sh);
    }
}
} // namespace lightprobetest
