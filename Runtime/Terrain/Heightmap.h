// Heightmap: the heights of a terrain data asset and what is derived from them. Samples are
// signed 16-bit values, sample (x, z) at element x * m_Height + z, standing for the local height
// s / 32766 * m_Scale.y; the map is 16 * 2^m_Levels + 1 samples square once checked. Patches of
// 17 x 17 vertices form a quad tree of m_Levels + 1 levels (0 the finest); the per-patch
// error and minimum/maximum tables are kept with the asset. Also the patch vertices, heights
// and normals sampled across linked neighbour terrains, the physics height field and the list
// of terrain colliders built on it. Main thread.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Vector.h"

#include <cstdint>

class TerrainData;
class TerrainRenderer;

// A terrain collider's place in the heightmap's collider list. The collider fills the rebuild
// hook (the terrain library links no physics); a rebuilt height field calls it for every
// linked collider. A node in no list has null links.
struct HeightmapColliderNode
{
    HeightmapColliderNode* previous = nullptr;
    HeightmapColliderNode* next = nullptr;
    void* collider = nullptr;
    void (*rebuild)(void* collider) = nullptr;

    HeightmapColliderNode() = default;
    HeightmapColliderNode(const HeightmapColliderNode&) = delete;
    HeightmapColliderNode& operator=(const HeightmapColliderNode&) = delete;
    ~HeightmapColliderNode() { Unlink(); }

    bool IsLinked() const { return previous != nullptr; }
    void Unlink();
};

class Heightmap
{
public:
    static constexpr float kMaxHeight = 32766.0f;
    // The level counts a file may hold: 11 gives 32769 samples a side, the largest resolution
    // below the scripts' maximum of 34816.
    static constexpr int32_t kMaxLevels = 11;

    explicit Heightmap(TerrainData* owner);
    ~Heightmap();
    Heightmap(const Heightmap&) = delete;
    Heightmap& operator=(const Heightmap&) = delete;

    static const char* GetTypeString() { return "Heightmap"; }
    static constexpr int kSerializeVersion = 2;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Brings the resolution, the samples and the tables to what m_Levels asks (a level count
    // outside 0-11 logs an error and becomes 0 first).
    void CheckConsistency();
    // Recomputes the error and extremes of every patch touching the sample rectangle.
    void RecomputeRegion(int32_t x0, int32_t z0, int32_t width, int32_t height);

    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    int32_t GetLevels() const { return m_Levels; }
    float GetThickness() const { return m_Thickness; }
    const Vector3f& GetScale() const { return m_Scale; }
    TerrainData* GetOwner() const { return m_Owner; }
    // (scale.x * (width - 1), scale.y, scale.z * (height - 1)).
    Vector3f GetSize() const;

    // Patches per side at a level, and the first table entry of a level.
    int32_t GetPatchCountAtLevel(int32_t level) const { return 1 << (m_Levels - level); }
    static int64_t GetTotalPatchCount(int32_t levels) { return ((int64_t(1) << (2 * (levels + 1))) - 1) / 3; }
    int64_t GetPatchIndex(int32_t x, int32_t z, int32_t level) const;

    // The stored error of a patch times scale.y (world units); its local bounds (y extent at
    // least 0.0001).
    float GetPrecomputedError(int32_t x, int32_t z, int32_t level) const;
    AABB GetPatchBounds(int32_t x, int32_t z, int32_t level) const;

    int16_t GetRawHeight(int32_t x, int32_t z) const { return m_Heights[size_t(x) * size_t(m_Height) + size_t(z)]; }
    // The local height of a sample (clamped into the map).
    float GetHeight(int32_t x, int32_t z) const;
    // At a normalised position (u along x, v along z); cells split along their (x0, z0)-(x1, z1)
    // diagonal as the patch meshes are.
    float GetInterpolatedHeight(float u, float v) const;
    // The local height of a sample, continuing into the neighbour terrains the renderer links.
    float GetHeightAcrossNeighbours(int32_t x, int32_t z, const TerrainRenderer* renderer) const;
    // Sobel normals at a sample: neighbours clamped into the map, or read across the links.
    Vector3f ComputeNormal(int32_t x, int32_t z) const;
    Vector3f ComputeNormalAcrossNeighbours(int32_t x, int32_t z, const TerrainRenderer* renderer) const;
    Vector3f GetInterpolatedNormal(float u, float v) const;

    // The 289 vertices of a patch through strided outputs (positions relative to the terrain,
    // normals across the renderer's links, texture coordinates spanning the whole terrain);
    // a null output is skipped.
    void FillPatchVertices(int32_t x, int32_t z, int32_t level, float* positions, size_t positionStride, float* normals, size_t normalStride,
                           float* uvs, size_t uvStride, const TerrainRenderer* renderer) const;
    void FillPatchPositions(int32_t x, int32_t z, int32_t level, float* positions, size_t positionStride) const;

    // The physics height field (a physics module handle), null until built. Building releases
    // the previous one; without a physics module nothing happens; a buffer that cannot be had
    // logs an error and leaves none.
    void CreatePhysicsHeightField();
    void* GetPhysicsHeightField() const { return m_PhysicsHeightField; }
    void ReleasePhysicsHeightField();
    // The colliders built on the height field: linked at the front; each one's rebuild hook
    // runs after the height field is built again.
    void AddCollider(HeightmapColliderNode& node);
    bool IsFirstCollider(const HeightmapColliderNode& node) const { return m_Colliders.next == &node; }
    void RebuildColliders();
    void UnlinkAllColliders();

    // The buffer allocation the height field build makes; tests replace it to make it fail.
    typedef void* (*PhysicsBufferAllocator)(size_t bytes);
    static void SetPhysicsBufferAllocator(PhysicsBufferAllocator allocator);

    // Direct access for the terrain's own code, tests and tools.
    dynamic_array<int16_t>& GetHeights() { return m_Heights; }
    const dynamic_array<int16_t>& GetHeights() const { return m_Heights; }
    const dynamic_array<float>& GetPrecomputedErrorTable() const { return m_PrecomputedError; }
    const dynamic_array<float>& GetMinMaxPatchHeights() const { return m_MinMaxPatchHeights; }
    // Sets the layout fields as a file would (no check: CheckConsistency repairs).
    void SetResolutionFields(int32_t width, int32_t height, int32_t levels)
    {
        m_Width = width;
        m_Height = height;
        m_Levels = levels;
    }
    void SetScale(const Vector3f& scale) { m_Scale = scale; }
    void SetThickness(float thickness) { m_Thickness = thickness; }

private:
    float ComputePatchError(int32_t x, int32_t z, int32_t level) const;
    void ComputePatchMinMax(int32_t x, int32_t z, int32_t level);
    void ResizeTables();

    TerrainData* m_Owner;
    dynamic_array<int16_t> m_Heights;
    dynamic_array<float> m_PrecomputedError;
    dynamic_array<float> m_MinMaxPatchHeights;
    HeightmapColliderNode m_Colliders; // the list's head: next is the first collider
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Levels = 0;
    float m_Thickness = 1.0f;
    Vector3f m_Scale = Vector3f(1.0f, 1.0f, 1.0f);
    void* m_PhysicsHeightField = nullptr;
};
