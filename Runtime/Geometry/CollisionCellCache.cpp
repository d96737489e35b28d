#include "Runtime/Geometry/CollisionCellCache.h"

#include "Runtime/Geometry/Hash.h"

#include <climits>
#include <cmath>
#include <cstdint>

uint64_t CollisionCellCache::DeletedKey()
{
    static const uint64_t key = [] {
        const int32_t zeros[3] = { 0, 0, 0 };
        return CityHash64(zeros, sizeof(zeros));
    }();
    return key;
}

namespace collisioncellcache_detail
{
// Far-away or non-finite positions clamp to the outermost cells instead of overflowing.
int32_t CellCoordinate(float v)
{
    const float f = std::floor(v);
    if (!(f == f))
        return 0;
    if (f >= 2147483520.0f)
        return INT32_MAX;
    if (f <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(f);
}
} // namespace collisioncellcache_detail

uint64_t CollisionCellCache::ComputeKey(const Vector3f& p, const Vector3f& d, float s)
{
    using collisioncellcache_detail::CellCoordinate;
    const int32_t cell[3] = { CellCoordinate(p.x / s), CellCoordinate(p.y / (4.0f * s)), CellCoordinate(p.z / s) };
    const uint64_t h = CityHash64(cell, sizeof(cell));
    const float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    uint64_t code;
    if (ax >= ay && ax >= az)
        code = d.x > 0.0f ? 0 : 1;
    else if (ay >= az)
        code = d.y > 0.0f ? 2 : 3;
    else
        code = d.z > 0.0f ? 4 : 5;
    uint64_t key = h ^ code;
    // The origin cell travelling +x hashes to the deleted key itself (the hash of twelve zero
    // bytes), and the map cannot hold its reserved keys: move such keys off them.
    if (key == DeletedKey() || key == kEmptyKey)
        key ^= 0x8;
    return key;
}

CollisionCellCache::CollisionCellCache()
    : m_Map(32)
{
    m_Map.set_empty_key(kEmptyKey);
    m_Map.set_deleted_key(DeletedKey());
}

bool CollisionCellCache::Store(const Vector3f& position, const Vector3f& direction, const Vector3f& point,
    const Vector3f& normal, int32_t valueA, int32_t valueB, float cellSize)
{
    m_Map[ComputeKey(position, direction, cellSize)] = Entry{ point, normal, valueA, valueB };
    return true;
}

bool CollisionCellCache::Find(const Vector3f& position, const Vector3f& direction, Vector3f& point, Vector3f& normal,
    int32_t& valueA, int32_t& valueB, float cellSize) const
{
    const auto it = m_Map.find(ComputeKey(position, direction, cellSize));
    if (it == m_Map.end())
        return false;
    point = it->second.point;
    normal = it->second.normal;
    valueA = it->second.valueA;
    valueB = it->second.valueB;
    return true;
}
