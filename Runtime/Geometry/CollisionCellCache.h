// CollisionCellCache: one remembered collision result per small cell of space and dominant
// travel direction, so the particle collision module can reuse a result for particles arriving
// at the same place from the same direction. A DenseHashMap keyed by a 64-bit hash of the
// quantised position XOR the direction code. One thread at a time.
#pragma once

#include "Runtime/Core/DenseHashMap.h"
#include "Runtime/Math/Vector.h"

#include <cstdint>

class CollisionCellCache
{
public:
    CollisionCellCache();

    // Inserts or overwrites the cell's entry. Always true.
    bool Store(const Vector3f& position, const Vector3f& direction, const Vector3f& point, const Vector3f& normal,
        int32_t valueA, int32_t valueB, float cellSize);
    bool Find(const Vector3f& position, const Vector3f& direction, Vector3f& point, Vector3f& normal, int32_t& valueA,
        int32_t& valueB, float cellSize) const;

    size_t Size() const { return m_Map.size(); }
    // Forgets every cell.
    void Clear() { m_Map.clear(); }

    // Cells are cellSize wide in x and z and four times as tall in y.
    static uint64_t ComputeKey(const Vector3f& position, const Vector3f& direction, float cellSize);
    static uint64_t DeletedKey();
    static constexpr uint64_t kEmptyKey = 0xFFFFFFFFFFFFFFFFull;

private:
    struct Entry
    {
        Vector3f point;
        Vector3f normal;
        int32_t valueA;
        int32_t valueB;
    };
    // The key is already a hash: its upper half is used as is.
    struct KeyHash
    {
        size_t operator()(uint64_t key) const { return static_cast<size_t>(key >> 32); }
    };
    DenseHashMap<uint64_t, Entry, KeyHash> m_Map;
};
