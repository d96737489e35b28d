/*
 * Holds an obstacle's shape and decides when its movement is large enough to matter. Transform
 * messages only set change flags; UpdateState later compares the transform with the last snapshot,
 * raises the version on a relevant change and tracks whether the obstacle moves or rests.
 * GetCarveShape turns the local shape into world space for carving. Loading, resetting from the
 * renderer and registering with the manager each request a refresh, which the next UpdateState
 * takes as a change whatever the distance.
 */
#include "Runtime/Navigation/NavMeshObstacle.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Navigation/NavMeshGeometry.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshObstacleShapes.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/RendererBounds.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

ORVEX_DEFINE_OBJECT_CLASS(NavMeshObstacle)

namespace navmeshobstacle_detail
{

// Rounds to the nearest multiple of 0.001, so 0.1234 becomes 0.123. It keeps fitted sizes
// readable.
inline float RoundToThousandth(float v) { return std::floor(v / 0.001f + 0.5f) * 0.001f; }
inline Vector3f Abs(const Vector3f& v) { return Vector3f(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)); }

void OnTransformChangedHandler(void* receiver, int32_t, MessageData& data)
{
    static_cast<NavMeshObstacle*>(receiver)->OnTransformChanged(int32_t(data.data));
}

void OnDidVelocityChangeHandler(void* receiver, int32_t, MessageData& data)
{
    if (const Vector3f* velocity = data.GetPointer<Vector3f>())
        static_cast<NavMeshObstacle*>(receiver)->OnDidVelocityChange(*velocity);
}

float DeltaTime()
{
    const TimeManager* time = GetTimeManagerIfExists();
    // Without a time manager no time passes, so a moving obstacle does not come to rest.
    return time != nullptr ? time->GetDeltaTime() : 0.0f;
}
}

using namespace navmeshobstacle_detail;

NavMeshObstacle::NavMeshObstacle(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    ResetToDefaults();
}

void NavMeshObstacle::ResetToDefaults()
{
    m_Shape = kShapeBox;
    m_Center = Vector3f(0, 0, 0);
    // Extents are half sizes: this is a box 1 wide, 2 high and 1 deep.
    m_Extents = Vector3f(0.5f, 1.0f, 0.5f);
    m_MoveThreshold = 0.1f;
    m_TimeToStationary = 0.5f;
    m_Carve = false;
    m_CarveOnlyStationary = true;
}

void NavMeshObstacle::InitializeClass()
{
    MessageHandler& h = GetMessageHandler();
    const RuntimeTypeInfo* type = GetTypeStatic();
    h.RegisterMessageCallback(type, Messages::kTransformChanged, &OnTransformChangedHandler, Messages::kTransformChanged.parameterType);
    h.RegisterMessageCallback(type, Messages::kDidVelocityChange, &OnDidVelocityChangeHandler, Messages::kDidVelocityChange.parameterType);
}

// One template serves reading and writing, so both walk the fields in the same order. Changing
// that order changes the stored layout.
template<class TransferFunction>
void NavMeshObstacle::Transfer(TransferFunction& transfer)
{
    gameobjecttransfer_detail::TransferComponentFields(*this, transfer);
    Behaviour::Transfer(transfer);
    transfer.Align();
    transfer.SetVersion(3);
    transfer.Transfer(m_Shape, "m_Shape");
    transfer.Transfer(m_Extents, "m_Extents");
    transfer.Transfer(m_MoveThreshold, "m_MoveThreshold");
    transfer.Transfer(m_Carve, "m_Carve");
    transfer.Transfer(m_CarveOnlyStationary, "m_CarveOnlyStationary");
    // The two bools above can end off the alignment boundary; this brings the position back before
    // m_Center.
    transfer.Align();
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_TimeToStationary, "m_TimeToStationary");
    // Only the safe read converts older versions. The branch is discarded for the other transfer
    // types, which therefore need not offer these version queries.
    if constexpr (std::is_same_v<TransferFunction, transfer::SafeRead>)
    {
        if (transfer.StoredVersionIs(1))
        {
            // A capsule standing on its pivot.
            float radius = 0.0f, height = 0.0f;
            transfer.Transfer(radius, "m_Radius");
            // Must be kept now, because the next transfer overwrites the answer.
            const bool hasRadius = transfer.DidReadLastProperty();
            transfer.Transfer(height, "m_Height");
            if (hasRadius || transfer.DidReadLastProperty())
            {
                // Radius 0.5 and height 2 give extents (0.5, 1, 0.5) and a centre raised to y = 1,
                // which leaves the bottom at the pivot.
                m_Extents = Vector3f(radius, height * 0.5f, radius);
                m_Center.y = height * 0.5f;
            }
            m_Shape = kShapeCapsule;
            // Replaces the default of true, so obstacles from old data keep carving while they
            // move. Version 2 below does the same.
            m_CarveOnlyStationary = false;
        }
        else if (transfer.StoredVersionIs(2))
        {
            Vector3f size(0, 0, 0);
            transfer.Transfer(size, "m_Size");
            if (transfer.DidReadLastProperty())
            {
                // A stored size of (1, 2, 1) gives a capsule extents (1, 1, 1) with its centre at
                // y = 1, since only the height is halved. A box gets (0.5, 1, 0.5) and keeps its
                // centre.
                if (m_Shape == kShapeCapsule)
                {
                    m_Extents = Vector3f(size.x, size.y * 0.5f, size.z);
                    m_Center.y = size.y * 0.5f;
                }
                else
                    m_Extents = size * 0.5f;
            }
            m_CarveOnlyStationary = false;
        }
    }
}

void NavMeshObstacle::TransferStreamedWrite(transfer::StreamedWrite& t) { Transfer(t); }
void NavMeshObstacle::TransferStreamedRead(transfer::StreamedRead& t) { Transfer(t); }
void NavMeshObstacle::TransferRemapPPtr(transfer::RemapPPtr& t) { Transfer(t); }
void NavMeshObstacle::TransferTypeTree(transfer::TypeTree& t) { Transfer(t); }
void NavMeshObstacle::TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) { Transfer(t); }
void NavMeshObstacle::TransferSafeRead(transfer::SafeRead& t) { Transfer(t); }

void NavMeshObstacle::AwakeAfterLoad(int32_t awakeMode)
{
    Behaviour::AwakeAfterLoad(awakeMode);
    m_ChangeFlags = kRefresh;
}

void NavMeshObstacle::CheckConsistency()
{
    // Any unknown shape value becomes a capsule, so later code can treat shape as a choice of two.
    if (m_Shape != kShapeBox)
        m_Shape = kShapeCapsule;
    // Written so that NaN from a file also becomes the smallest size.
    for (int i = 0; i < 3; ++i)
        if (!(m_Extents[i] >= 0.00001f))
            m_Extents[i] = 0.00001f;
    // The same negated test as above: negative values and NaN both end as 0.
    if (!(m_MoveThreshold > 0.0f))
        m_MoveThreshold = 0.0f;
    if (!(m_TimeToStationary > 0.0f))
        m_TimeToStationary = 0.0f;
}

void NavMeshObstacle::ResetFromContext()
{
    // An unknown shape leaves the fields and the change flags as they were.
    if (m_Shape != kShapeBox && m_Shape != kShapeCapsule)
    {
        ErrorStringObject("Unknown NavMeshObstacle shape", GetInstanceID());
        return;
    }
    Vector3f centre(0, 0, 0), extents(0, 0, 0);
    // The game object is checked first because the bounds query needs one. Without usable bounds,
    // each shape falls back to fixed values.
    const bool bounded = GetGameObjectPtr() != nullptr && GetLocalRendererBounds(GetGameObject(), centre, extents);
    if (m_Shape == kShapeBox)
    {
        m_Center = bounded ? Vector3f(RoundToThousandth(centre.x), RoundToThousandth(centre.y), RoundToThousandth(centre.z)) : Vector3f(0, 0, 0);
        m_Extents = bounded ? Vector3f(RoundToThousandth(extents.x), RoundToThousandth(extents.y), RoundToThousandth(extents.z))
                            : Vector3f(0.5f, 0.5f, 0.5f);
    }
    else if (bounded)
    {
        m_Center = Vector3f(RoundToThousandth(centre.x), RoundToThousandth(centre.y), RoundToThousandth(centre.z));
        // A capsule has one radius, so the wider of the two sides is used: 0.3 and 0.45 give 0.45.
        const float r = RoundToThousandth(std::max(RoundToThousandth(extents.x), RoundToThousandth(extents.z)));
        m_Extents = Vector3f(r, RoundToThousandth(extents.y), r);
    }
    else
    {
        m_Center = Vector3f(0, 0, 0);
        m_Extents = Vector3f(0.5f, 1.0f, 0.5f);
    }
    m_ChangeFlags = kRefresh;
}

uint32_t NavMeshObstacle::ComputeMessageMask() const
{
    return Messages::kTransformChanged.IsMasked() ? Messages::kTransformChanged.GetMaskBit() : 0;
}

void NavMeshObstacle::AddToManager()
{
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->RegisterObstacle(*this, m_ManagerHandle);
    // Set even without a manager, so the first UpdateState takes a snapshot of the current
    // transform instead of comparing with an old one.
    m_ChangeFlags = kRefresh;
}

void NavMeshObstacle::RemoveFromManager()
{
    // The test for -1 makes a second removal harmless. The handle is reset below even when the
    // manager is already gone.
    if (NavMeshManager* manager = GetNavMeshManager(); manager != nullptr && m_ManagerHandle != -1)
        manager->UnregisterObstacle(m_ManagerHandle);
    m_ManagerHandle = -1;
}

void NavMeshObstacle::OnTransformChanged(int32_t mask)
{
    // Flags add up until SnapshotTransform clears them, so several messages between two updates
    // cost one comparison. Other bits of the mask are ignored.
    if (mask & 1)
        m_ChangeFlags |= kMoved;
    if (mask & 2)
        m_ChangeFlags |= kRotated;
    if (mask & 8)
        m_ChangeFlags |= kScaled;
}

Vector3f NavMeshObstacle::GetWorldExtents() const
{
    // Absolute values, because a mirrored object has a negative scale and extents must stay
    // positive.
    const Vector3f s = GetGameObjectPtr() != nullptr ? Abs(GetGameObject().GetTransform().GetLossyScale()) : Vector3f(1, 1, 1);
    if (m_Shape == kShapeCapsule)
    {
        // The larger horizontal scale keeps the capsule round: scale (2, 1, 3) with extents (0.5,
        // 1, 0.5) gives (1.5, 1, 1.5).
        const float r = std::max(s.x, s.z) * m_Extents.x;
        return Vector3f(r, s.y * m_Extents.y, r);
    }
    return Vector3f(s.x * m_Extents.x, s.y * m_Extents.y, s.z * m_Extents.z);
}

void NavMeshObstacle::GetWorldCenterAndAxes(Vector3f& centre, Vector3f& xAxis, Vector3f& yAxis, Vector3f& zAxis) const
{
    if (GetGameObjectPtr() == nullptr)
    {
        centre = m_Center;
        xAxis = Vector3f(1, 0, 0);
        yAxis = Vector3f(0, 1, 0);
        zAxis = Vector3f(0, 0, 1);
        return;
    }
    const Transform& transform = GetGameObject().GetTransform();
    // The centre takes the full transform, scale included. The axes below are only rotated and
    // keep length 1, because the scale is already part of the world extents.
    centre = transform.TransformPoint(m_Center);
    const Quaternionf rotation = transform.GetRotation();
    xAxis = NavRotate(rotation, Vector3f(1, 0, 0));
    yAxis = NavRotate(rotation, Vector3f(0, 1, 0));
    zAxis = NavRotate(rotation, Vector3f(0, 0, 1));
}

void NavMeshObstacle::GetCarveShape(NavMeshCarveShape& shape) const
{
    shape.shape = m_Shape;
    shape.extents = GetWorldExtents();
    GetWorldCenterAndAxes(shape.center, shape.xAxis, shape.yAxis, shape.zAxis);
    // Half size of the axis-aligned box around the turned shape. It needs the extents and axes
    // filled in above. For a capsule the y axis is enough, as turning around it changes nothing.
    const Vector3f reach = m_Shape == kShapeCapsule ? GetCapsuleExtents(shape.extents, shape.yAxis)
                                                     : GetBoxExtents(shape.extents, shape.xAxis, shape.yAxis, shape.zAxis);
    shape.bounds = MinMaxAABB(shape.center - reach, shape.center + reach);
}

bool NavMeshObstacle::HasMoved(float threshold) const
{
    const int32_t flags = m_ChangeFlags;
    // An obstacle that received no message returns here without reading its transform.
    if (flags == 0)
        return false;
    if (flags & kRefresh)
        return true;
    if (GetGameObjectPtr() == nullptr)
        return false;
    const Transform& transform = GetGameObject().GetTransform();
    const float t2 = threshold * threshold;
    // Measured from the last snapshot, not from the last update, so slow movement adds up: at
    // threshold 0.1, steps of 0.02 count once their sum exceeds 0.1.
    if ((flags & kMoved) && SqrMagnitude(transform.GetPosition() - m_LastPosition) > t2)
        return true;
    if (flags & kRotated)
    {
        const Quaternionf q = transform.GetRotation();
        // q and -q are the same rotation, hence the absolute value. The limit of 1 below keeps a
        // rounding error from making acos return NaN.
        const float dot = std::fabs(q.x * m_LastRotation.x + q.y * m_LastRotation.y + q.z * m_LastRotation.z + q.w * m_LastRotation.w);
        const float angle = 2.0f * std::acos(std::min(dot, 1.0f));
        // Turns the angle into a distance that grows with size. A turn of 0.1 radians with extents
        // (0.5, 1, 0.5) and scale 1 gives 0.01 * 1.5 * 3 = 0.045, above the 0.01 of a 0.1
        // threshold.
        if (angle * angle * m_LastSizeSq * SqrMagnitude(m_LastScale) > t2)
            return true;
    }
    // Scale change weighted by size: going from (1, 1, 1) to (1.1, 1, 1) with the same extents
    // gives 0.01 * 1.5 = 0.015, which also counts.
    if ((flags & kScaled) && m_LastSizeSq * SqrMagnitude(m_LastScale - transform.GetLossyScale()) > t2)
        return true;
    return false;
}

void NavMeshObstacle::SnapshotTransform()
{
    if (GetGameObjectPtr() != nullptr)
    {
        const Transform& transform = GetGameObject().GetTransform();
        m_LastPosition = transform.GetPosition();
        m_LastRotation = transform.GetRotation();
        m_LastScale = transform.GetLossyScale();
    }
    // Updated together with the transform, so HasMoved weighs turns and scaling by the size the
    // obstacle had at the snapshot.
    m_LastSizeSq = SqrMagnitude(GetWorldExtents());
    m_ChangeFlags = 0;
}

void NavMeshObstacle::UpdateState()
{
    // Handled first: the snapshot clears the flags, so HasMoved below answers false and the
    // version rises only once in this call.
    if (m_ChangeFlags & kRefresh)
    {
        ++m_Version;
        SnapshotTransform();
    }
    // The lower limit keeps tiny rounding differences from counting as movement when the threshold
    // is 0.
    const float threshold = std::max(m_MoveThreshold, 0.00001f);
    if (m_CarveOnlyStationary)
    {
        if (m_Moving)
        {
            // While moving, a tenth of the threshold is enough to restart the clock, so an
            // obstacle that creeps along is not taken as resting.
            if (HasMoved(std::max(m_MoveThreshold * 0.1f, 0.00001f)))
            {
                m_StationaryTime = 0.0f;
                SnapshotTransform();
            }
            else
            {
                m_StationaryTime += DeltaTime();
                // Strictly greater: with 0.5 to wait and updates of 0.25, the sums 0.25 and 0.5
                // are not enough and the third update brings it to rest.
                if (m_StationaryTime > m_TimeToStationary)
                {
                    m_Moving = 0;
                    // The version rises once when movement starts and once here when it ends;
                    // movement in between leaves it alone.
                    ++m_Version;
                }
            }
        }
        else if (HasMoved(threshold))
        {
            m_Moving = 1;
            m_StationaryTime = 0.0f;
            ++m_Version;
            SnapshotTransform();
        }
    }
    else
    {
        if (HasMoved(threshold))
        {
            // Without the stationary rule, each move beyond the threshold counts as a change of
            // its own.
            ++m_Version;
            SnapshotTransform();
        }
        // Cleared so that switching to stationary-only carving later starts from rest with a fresh
        // clock.
        m_Moving = 0;
        m_StationaryTime = 0.0f;
    }
}
