// Neighbours and local avoidance for the crowd: the NeighbourGrid (a spatial hash over agents
// and obstacles, rebuilt every update and only read by the crowd's jobs), the five
// AvoidanceParams sets, and the AvoidanceSolver, which samples candidate velocities in one
// agent's local surface frame and scores them by time to impact. One solver per job; it
// allocates nothing.
#pragma once

#include "Runtime/Navigation/CrowdAgent.h"

#include <vector>

// Tuning for SampleVelocity and Penalty; the solver copies it on each sampling call.
struct AvoidanceParams
{
    // Share of the desired velocity where the first pattern is centred; the remainder, times the
    // desired speed, is its radius. At 1 the radius is zero and the pattern collapses to a point.
    float velocityBias = 0.7f;
    float desiredVelocityWeight = 0.2f;
    float currentVelocityWeight = 0.1f;
    float impactTimeWeight = 2.0f;
    // Clamped to 1..7 when used, and rings to 1..3; depth is used as given. One call takes at most
    // depth * (1 + rings * divisions) samples, 66 with these defaults.
    uint8_t divisions = 7;
    uint8_t rings = 3;
    uint8_t depth = 3;
};

constexpr int kCrowdAvoidanceParamCount = 5;

// Init fixes the capacity; each rebuild is then Clear, SetInverseCellSizes and the AddItem calls,
// with queries after that.
class NeighbourGrid
{
public:
    // One entry for each cell an object covers, so one handle may occur in several entries.
    struct Item
    {
        CrowdHandle handle;
        // Index in m_Items of the next entry in the same bucket, or -1 at the end.
        int32_t next;
        int16_t x;
        int16_t z;
    };

    void Init(int capacity);
    void Clear();
    // Takes cells per unit of length: 0.5 means cells 2 wide. Entries already stored keep the
    // cells of the old size.
    void SetInverseCellSizes(float x, float z)
    {
        m_InvCellSizeX = x;
        m_InvCellSizeZ = z;
    }
    void AddItem(CrowdHandle handle, float minX, float minZ, float maxX, float maxZ);
    // Changes no member, so several readers may share a grid as long as nothing is adding to it or
    // clearing it.
    int Query(float minX, float minZ, float maxX, float maxZ, CrowdHandle* out, int max) const;

    int GetCount() const { return m_Count; }
    int GetCapacity() const { return int(m_Items.size()); }
    int GetBucketCount() const { return int(m_Buckets.size()); }
    float GetInvCellSizeX() const { return m_InvCellSizeX; }
    float GetInvCellSizeZ() const { return m_InvCellSizeZ; }

private:
    int Bucket(int x, int z) const;

    int m_Count = 0;
    // Sized once in Init; the first m_Count entries are in use.
    std::vector<Item, LabelledStlAllocator<Item, kMemAI>> m_Items;
    std::vector<int32_t, LabelledStlAllocator<int32_t, kMemAI>> m_Buckets;
    float m_InvCellSizeX = 1.0f;
    float m_InvCellSizeZ = 1.0f;
    int m_MinCellX = 65535;
    int m_MinCellZ = 65535;
    int m_MaxCellX = -65535;
    int m_MaxCellZ = -65535;
};

class AvoidanceSolver
{
public:
    static constexpr int kMaxCircles = 104;
    static constexpr int kMaxSegments = 104;
    static constexpr int kMaxCapsules = 104;

    void Reset(const Vector3f& position, const Quaternionf& surfaceRotation, float radius, float height);
    void AddCircle(const Vector3f& centre, const Vector3f& velocity, float radius, float weight);
    void AddCapsule(const Vector3f& centre, const Vector3f& size, const Vector3f& axis, const Vector3f& velocity);
    void AddBox(const Vector3f& centre, const Vector3f& size, const Vector3f& axisX, const Vector3f& axisY, const Vector3f& axisZ, const Vector3f& velocity);
    void AddBoundarySegment(const Vector3f& start, const Vector3f& end);
    Vector3f SampleVelocity(const Vector3f& velocity, const Vector3f& desiredVelocity, const AvoidanceParams& params, float desiredSpeed, float horizon,
        int* sampleCount = nullptr);

    int GetCircleCount() const { return m_CircleCount; }
    int GetSegmentCount() const { return m_SegmentCount; }
    int GetCapsuleCount() const { return m_CapsuleCount; }

private:
    struct Circle
    {
        Vector2f centre;
        Vector2f velocity;
        // Already includes the agent's radius, as does the one in Capsule.
        float radius;
        // 1 leaves all the avoiding to this agent; smaller values blend in its own current
        // velocity.
        float weight;
    };
    struct Segment
    {
        Vector2f start;
        Vector2f end;
        // Divides the time to impact, so values below 1 make the wall seem further off.
        float factor;
    };
    struct Capsule
    {
        Vector2f start;
        Vector2f end;
        Vector2f velocity;
        // This and the next two are derived from start and end at the beginning of SampleVelocity.
        Vector2f centre;
        Vector2f direction;
        float halfLength;
        float radius;
        float weight;
    };

    Vector2f ToLocalPoint(const Vector3f& p) const;
    Vector2f ToLocalDirection(const Vector3f& d) const;
    void PushCircle(const Vector2f& centre, const Vector2f& velocity, float radius, float weight);
    void AddCapsuleSegment(const Vector2f& a, const Vector2f& b, const Vector2f& velocity, float radius, float weight);
    float Penalty(const Vector2f& candidate, const Vector2f& velocity, const Vector2f& desired) const;

    Circle m_Circles[kMaxCircles];
    Segment m_Segments[kMaxSegments];
    Capsule m_Capsules[kMaxCapsules];
    AvoidanceParams m_Params;
    Vector3f m_Origin{ 0, 0, 0 };
    Quaternionf m_Rotation{ 0, 0, 0, 1 }; // the surface's: local = inverse(rotation) * (world - origin)
    float m_Radius = 0.0f;
    float m_Height = 0.0f;
    // Horizon and inverses are set by each sampling call before Penalty reads them.
    float m_Horizon = 0.0f;
    float m_InvHorizon = 0.0f;
    float m_InvMaxSpeed = 0.0f;
    int m_CircleCount = 0;
    int m_SegmentCount = 0;
    int m_CapsuleCount = 0;
};
