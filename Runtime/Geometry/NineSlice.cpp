/*
 * Splits a source rectangle and a target rectangle into three columns and three rows, pairs them
 * into up to nine cells, and works out how often a cell's content repeats. ComputeNineSlices
 * builds the bands per axis, LayOutBands turns them into offsets, and the cells it returns can
 * then go one by one to ComputeSliceTiles.
 */
#include "Runtime/Geometry/NineSlice.h"

#include <algorithm>
#include <cmath>

namespace nineslice_detail
{
struct Band
{
    float sourceSize;
    float targetSize;
};

// Running offsets of three bands; a band with a non-positive size is absent.
void LayOutBands(const Band (&bands)[3], float (&sourceOffset)[3], float (&targetOffset)[3], bool (&present)[3])
{
    float source = 0.0f, target = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        sourceOffset[i] = source;
        targetOffset[i] = target;
        // Even an absent band advances the offsets by its positive size. With borders 2 and 2,
        // source 4 and target 10, the centre has source size 0 and is absent, yet the right band
        // still starts at target 2 + 6 = 8.
        present[i] = bands[i].sourceSize > 0.0f && bands[i].targetSize > 0.0f;
        source += std::max(bands[i].sourceSize, 0.0f);
        target += std::max(bands[i].targetSize, 0.0f);
    }
}
} // namespace nineslice_detail

int32_t ComputeNineSlices(const Vector4f& border, const Vector2f& origin, const Vector2f& T, const Vector2f& S, NineSlice (&out)[9])
{
    using nineslice_detail::Band;
    const float absX = std::fabs(T.x), absY = std::fabs(T.y);
    const float sumX = border.x + border.z, sumY = border.y + border.w;
    // Borders 6 and 4 on a target of 5 give 0.5, so they shrink to 3 and 2. The centre's target
    // size becomes 5 - 10 = -5, which makes it absent and adds nothing to the offsets. Source
    // sizes stay unscaled.
    const float scaleX = sumX > absX && sumX > 0.0f ? absX / sumX : 1.0f;
    const float scaleY = sumY > absY && sumY > 0.0f ? absY / sumY : 1.0f;
    const Band columns[3] = { { border.x, scaleX * border.x }, { S.x - sumX, absX - sumX }, { border.z, scaleX * border.z } };
    const Band rows[3] = { { border.y, scaleY * border.y }, { S.y - sumY, absY - sumY }, { border.w, scaleY * border.w } };
    float columnSource[3], columnTarget[3], rowSource[3], rowTarget[3];
    bool columnPresent[3], rowPresent[3];
    nineslice_detail::LayOutBands(columns, columnSource, columnTarget, columnPresent);
    nineslice_detail::LayOutBands(rows, rowSource, rowTarget, rowPresent);
    int32_t count = 0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
        {
            if (!rowPresent[r] || !columnPresent[c])
                continue;
            // Cells are packed without gaps, so a cell's grid place must be read from index;
            // entries from the returned count on are not written.
            NineSlice& s = out[count++];
            s.index = r * 3 + c;
            s.sourceOffset = Vector2f(columnSource[c], rowSource[r]);
            s.sourceSize = Vector2f(columns[c].sourceSize, rows[r].sourceSize);
            // With T.x = -10 the columns run from origin.x - 10 up to origin.x, still in
            // left-to-right order and with positive sizes.
            s.targetPosition = Vector2f(origin.x + columnTarget[c] + (T.x < 0.0f ? T.x : 0.0f), origin.y + rowTarget[r] + (T.y < 0.0f ? T.y : 0.0f));
            s.targetSize = Vector2f(columns[c].targetSize, rows[r].targetSize);
        }
    return count;
}

void ComputeSliceTiles(int32_t drawMode, bool adaptive, float threshold, const NineSlice& slice, float& countX, float& countY, float& tileX, float& tileY)
{
    if (drawMode != 2)
    {
        countX = countY = 1.0f;
        tileX = slice.targetSize.x;
        tileY = slice.targetSize.y;
        return;
    }
    // Source sizes must be non-zero here, which holds for the cells ComputeNineSlices writes.
    const float ratioX = slice.targetSize.x / slice.sourceSize.x, ratioY = slice.targetSize.y / slice.sourceSize.y;
    if (adaptive)
    {
        // The remainder is weighed against the slice's source size, not the threshold alone.
        auto count = [&](float ratio, float sourceSize) {
            // Target 10 over source 4 gives 2.5: threshold 0.1 sets the limit at 0.4, so 3 tiles;
            // threshold 0.5 sets it at 2, so 2 tiles of size 5. The minimum of 1 keeps the
            // divisions below from dividing by zero when the target is smaller than one tile.
            const float whole = std::floor(ratio);
            return std::max(1.0f, ratio - whole > sourceSize * threshold ? whole + 1.0f : whole);
        };
        countX = count(ratioX, slice.sourceSize.x);
        countY = count(ratioY, slice.sourceSize.y);
        tileX = slice.targetSize.x / countX;
        tileY = slice.targetSize.y / countY;
        return;
    }
    countX = ratioX;
    countY = ratioY;
    tileX = slice.sourceSize.x;
    tileY = slice.sourceSize.y;
}
