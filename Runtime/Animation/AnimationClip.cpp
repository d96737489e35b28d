/*
 * Carries a clip through loading, renaming and destruction, answers questions about its motion and
 * time range, and converts its stored curves. Loading ends in AwakeAfterLoad, which refreshes the
 * curve hashes, tells motion users, drops the cached range and calls the hook;
 * CleanupBeforeDestroy calls the hook with null and then empties the state list. Duration, speed
 * and looping come from the baked muscle constant and are zero or false without one, while
 * GetRange merges that constant with the stored curves and events. The hook is a single pointer
 * shared by all clips.
 */
#include "Runtime/Animation/AnimationClip.h"

#include "Runtime/AnimationEvaluation/ClipMuscleConstant.h"
#include "Runtime/AnimationEvaluation/ClipSampling.h"
#include "Runtime/AnimationEvaluation/Crc32.h"
#include "Runtime/AnimationEvaluation/HumanoidCurveNames.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Geometry/Hash.h"
#include "Runtime/Meshes/MeshCompression.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Transform/Transform.h"

#include <cmath>
#include <cstring>
#include <limits>

ORVEX_DEFINE_OBJECT_CLASS(AnimationClip)

uint32_t LegacyBindingHash(const char* path, size_t pathLength, const char* attribute, size_t attributeLength)
{
    // The class ID is the stored one, not the registry's: a hash cached on a curve must not
    // depend on whether the class table has been filled when the clip is read.
    const uint32_t hash = XxHash32(path, pathLength, kXxHash32EngineSeed) ^ XxHash32(attribute, attributeLength, kXxHash32EngineSeed) ^
                          uint32_t(kTransformClassID);
    // Equal path and attribute texts cancel in the XOR and leave Transform's ID, 4. Swapping the
    // two texts gives the same hash.
    return hash < 2 ? 2 : hash;
}

namespace animationclip_detail
{
AnimationClipChangedHook s_ClipChangedHook = nullptr;
// The pair (infinity, -infinity) stands for an empty range here, and in m_CachedRange for one not
// yet computed.
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Channels 0-13 are the motion and root transforms; above them the humanoid body.
constexpr int32_t kLastRootMotionChannel = 13;

// Compares the stored class ID, 95. A curve without a resolved class has a null type and does not
// count.
bool IsAnimatorClass(const RuntimeTypeInfo* type)
{
    return type != nullptr && type->persistentTypeID == kAnimatorClassID;
}

// Starting from the empty range, the first widening takes over the other range: (0, 2) gives (0,
// 2), and a further (1, 3) gives (0, 3).
void Widen(std::pair<float, float>& range, std::pair<float, float> other)
{
    range.first = std::min(range.first, other.first);
    range.second = std::max(range.second, other.second);
}

template<class Curves>
void WidenByCurves(std::pair<float, float>& range, const Curves& curves)
{
    for (const auto& c : curves)
        Widen(range, c.curve.GetRange());
}
} // namespace animationclip_detail

using namespace animationclip_detail;

// Only one hook is held: a second call replaces the first, and null turns the calls off.
void SetAnimationClipChangedHook(AnimationClipChangedHook hook)
{
    s_ClipChangedHook = hook;
}

AnimationClipChangedHook GetAnimationClipChangedHook()
{
    return s_ClipChangedHook;
}

// The result is null when neither reference resolves, so callers must test it.
AnimationClip* AnimationClipOverride::GetEffectiveClip() const
{
    if (AnimationClip* clip = m_OverrideClip)
        return clip;
    return m_OriginalClip;
}

// The muscle constant is placed in m_BlobAllocator and is not deleted on its own; its memory
// belongs to the allocator. The inverted m_CachedRange makes the first GetRange compute.
AnimationClip::AnimationClip(MemLabelIdentifier label, ObjectCreationMode mode)
    : Motion(label, mode), m_BlobAllocator(4096, label), m_RotationCurves(kMemAnimation), m_EulerCurves(kMemAnimation),
      m_PositionCurves(kMemAnimation), m_ScaleCurves(kMemAnimation), m_FloatCurves(kMemAnimation), m_PPtrCurves(kMemAnimation),
      m_Events(kMemAnimation), m_CachedRange(kInfinity, -kInfinity)
{
}

AnimationClip::~AnimationClip()
{
    // A state still listed would keep links into this clip.
    while (m_States.IsLinked())
        m_States.next->Unlink();
}

void AnimationClip::CleanupBeforeDestroy()
{
    // The hook has to run before the loop below, which empties the list the hook needs to reach
    // the states.
    if (s_ClipChangedHook != nullptr)
        s_ClipChangedHook(nullptr, m_States);
    // Each Unlink moves the head on to the following node, so the loop ends when the head points
    // at itself again.
    while (m_States.IsLinked())
        m_States.next->Unlink();
    NotifyMotionUsers(*this, Messages::kDidDeleteMotion);
    Motion::CleanupBeforeDestroy();
}

void AnimationClip::AwakeAfterLoad(int32_t awakeMode)
{
    Motion::AwakeAfterLoad(awakeMode);
    // Hashes are refreshed before anyone is told, so users that rebind in response find current
    // ones.
    UpdateCurveHashes();
    NotifyMotionUsers(*this, Messages::kDidModifyMotion);
    // Dropped before the hook runs, so a hook that asks for the range gets it from the loaded
    // data.
    InvalidateRange();
    if (s_ClipChangedHook != nullptr)
        s_ClipChangedHook(this, m_States);
}

// An unchanged name returns early and notifies nobody. The name must not be null, since strcmp
// reads it.
void AnimationClip::SetName(const char* name)
{
    if (std::strcmp(GetName(), name) == 0)
        return;
    NamedObject::SetName(name);
    NotifyMotionUsers(*this, Messages::kDidModifyMotion);
}

float AnimationClip::GetAverageDuration() const
{
    // GetMuscleClip gives null also while the constant's size is 0, so a constant under
    // construction does not show in these queries yet.
    const vudarav::ClipMuscleConstant* muscle = GetMuscleClip();
    return muscle != nullptr ? muscle->m_StopTime - muscle->m_StartTime : 0.0f;
}

float AnimationClip::GetAverageAngularSpeed() const
{
    const vudarav::ClipMuscleConstant* muscle = GetMuscleClip();
    return muscle != nullptr ? muscle->m_AverageAngularSpeed : 0.0f;
}

vudarav::float4 AnimationClip::GetAverageSpeed() const
{
    const vudarav::ClipMuscleConstant* muscle = GetMuscleClip();
    return muscle != nullptr ? vudarav::float4(muscle->m_AverageSpeed.x, muscle->m_AverageSpeed.y, muscle->m_AverageSpeed.z, 0.0f)
                             : vudarav::float4(0.0f, 0.0f, 0.0f, 0.0f);
}

// The length of the average velocity, raised by the square of half the angular speed. A velocity
// of (3, 0, 4) with an angular speed of 2 gives 5 * (1 + 1) = 10; a clip that turns on the spot
// gives 0.
float AnimationClip::GetApparentSpeed() const
{
    const vudarav::float4 speed = GetAverageSpeed();
    const double length = std::sqrt(double(speed.x) * speed.x + double(speed.y) * speed.y + double(speed.z) * speed.z);
    const double turn = double(GetAverageAngularSpeed()) * 0.5;
    return static_cast<float>(length * (1.0 + turn * turn));
}

// A clip is human once one Animator channel lies above 13: channel 13 is still root motion, 14 is
// not. Stored float curves name their channel as text, which is looked up by CRC, while baked
// bindings hold the number in attribute itself and count only when there is a usable muscle
// constant.
bool AnimationClip::IsHumanMotion() const
{
    for (const FloatCurve& curve : m_FloatCurves)
        if (IsAnimatorClass(curve.classID) &&
            vudarav::FindHumanoidCurveIndex(vudarav::ComputeCRC32(curve.attribute.c_str())) > kLastRootMotionChannel)
            return true;
    if (GetMuscleClip() != nullptr)
        for (const GenericBinding& binding : m_ClipBindingConstant.genericBindings)
            if (binding.typeID == kAnimatorClassID && binding.attribute > uint32_t(kLastRootMotionChannel))
                return true;
    return false;
}

bool AnimationClip::IsLooping() const
{
    const vudarav::ClipMuscleConstant* muscle = GetMuscleClip();
    return muscle != nullptr && muscle->m_LoopTime;
}

dynamic_array<int32_t> AnimationClip::CollectClips() const
{
    dynamic_array<int32_t> clips(kMemAnimation);
    clips.push_back(GetInstanceID());
    return clips;
}

void AnimationClip::InvalidateRange()
{
    m_CachedRange = std::make_pair(kInfinity, -kInfinity);
}

std::pair<float, float> AnimationClip::GetRange()
{
    // One end that differs from the empty range is enough to show that the range has been
    // computed.
    if (m_CachedRange.first != kInfinity || m_CachedRange.second != -kInfinity)
        return m_CachedRange;
    std::pair<float, float> range(kInfinity, -kInfinity);
    // Legacy clips play from their curve lists, so a baked constant they may hold does not count.
    if (!m_Legacy)
        if (const vudarav::ClipMuscleConstant* muscle = GetMuscleClip())
            range = std::make_pair(muscle->m_StartTime, muscle->m_StopTime);
    WidenByCurves(range, m_RotationCurves);
    WidenByCurves(range, m_EulerCurves);
    WidenByCurves(range, m_PositionCurves);
    WidenByCurves(range, m_ScaleCurves);
    WidenByCurves(range, m_FloatCurves);
    // A reference curve holds its last value for one sample.
    for (const PPtrCurve& curve : m_PPtrCurves)
        if (!curve.curve.empty())
            Widen(range, std::make_pair(curve.curve.front().time, curve.curve.back().time + 1.0f / m_SampleRate));
    // Only the first and last events are looked at, which relies on the list being in time order.
    // An infinite or NaN time is left out so that it cannot spoil the range.
    if (!m_Events.empty())
    {
        const float first = m_Events.front().time;
        const float last = m_Events.back().time;
        if (std::isfinite(first))
            range.first = std::min(range.first, first);
        if (std::isfinite(last))
            range.second = std::max(range.second, last);
    }
    // A clip with no content gets (0, 1). This also keeps the empty range out of the cache, where
    // it would mean "not computed".
    if (range.first == kInfinity && range.second == -kInfinity)
        range = std::make_pair(0.0f, 1.0f);
    // The list accessors and setters do not drop this value; code that changes curves, events or
    // the sample rate calls InvalidateRange or awakes the clip.
    m_CachedRange = range;
    return range;
}

// A new constant stays hidden from GetMuscleClip until SetMuscleClipSize is given a size other
// than 0.
vudarav::ClipMuscleConstant& AnimationClip::GetOrCreateMuscleClipConstant()
{
    if (m_MuscleClip == nullptr)
        m_MuscleClip = m_BlobAllocator.Construct<vudarav::ClipMuscleConstant>();
    return *m_MuscleClip;
}

// Must run again after a path or attribute changes, or the cached hashes describe the old texts.
// Object-reference curves have no hash to fill.
void AnimationClip::UpdateCurveHashes()
{
    auto hashOf = [](const core::string& path, const char* attribute, size_t length) {
        return LegacyBindingHash(path.c_str(), path.size(), attribute, length);
    };
    // sizeof counts the terminating zero, hence the minus one: "m_LocalScale" has 12 characters
    // and a sizeof of 13. The length must cover the bare text for the hash to match one made from
    // a string's size.
    for (QuaternionCurve& c : m_RotationCurves)
        c.hash = hashOf(c.path, kLegacyRotationAttribute, sizeof(kLegacyRotationAttribute) - 1);
    for (Vector3Curve& c : m_EulerCurves)
        c.hash = hashOf(c.path, kLegacyEulerAttribute, sizeof(kLegacyEulerAttribute) - 1);
    for (Vector3Curve& c : m_PositionCurves)
        c.hash = hashOf(c.path, kLegacyPositionAttribute, sizeof(kLegacyPositionAttribute) - 1);
    for (Vector3Curve& c : m_ScaleCurves)
        c.hash = hashOf(c.path, kLegacyScaleAttribute, sizeof(kLegacyScaleAttribute) - 1);
    for (FloatCurve& c : m_FloatCurves)
        c.hash = hashOf(c.path, c.attribute.c_str(), c.attribute.size());
}

void AnimationClip::DecompressRotationCurves(const dynamic_array<CompressedAnimationCurve>& compressed)
{
    m_RotationCurves.resize(compressed.size());
    for (size_t i = 0; i < compressed.size(); ++i)
    {
        compressed[i].DecompressQuatCurve(m_RotationCurves[i].curve);
        m_RotationCurves[i].path = compressed[i].m_Path;
        // Marks the hash as not computed, since an element kept by the resize could still carry
        // that of another path.
        m_RotationCurves[i].hash = 0;
    }
}

void AnimationClip::CompressRotationCurves(dynamic_array<CompressedAnimationCurve>& compressed) const
{
    compressed.resize(m_RotationCurves.size());
    bool reported = false;
    for (size_t i = 0; i < m_RotationCurves.size(); ++i)
    {
        const QuaternionCurve& source = m_RotationCurves[i];
        // Looks at the first key alone, the earliest when keys are in time order. The small
        // tolerance lets rounding noise around 0 pass, and the message appears once per call
        // however many curves are affected. The curve is compressed all the same.
        if (!reported && source.curve.GetKeyCount() > 0 && source.curve.GetKey(0).time < -0.00001f)
        {
            reported = true;
            LogMessage(FormatString("Animation Clip %s contains negative time keys. This may cause your animation to look wrong, as negative "
                                    "time keys are not supported in compressed animation clips!",
                                    GetName())
                           .c_str(),
                       0, "", __LINE__, kLogModeLog, GetInstanceID());
        }
        compressed[i].CompressQuatCurve(source.curve, source.path);
    }
}

void AnimationClip::RenameMotionCurvesToRoot()
{
    struct Rename
    {
        const char* stored;
        const char* current;
    };
    static const Rename kRenames[] = { { "MotionT.x", "RootT.x" }, { "MotionT.y", "RootT.y" }, { "MotionT.z", "RootT.z" },
                                       { "MotionQ.x", "RootQ.x" }, { "MotionQ.y", "RootQ.y" }, { "MotionQ.z", "RootQ.z" },
                                       { "MotionQ.w", "RootQ.w" } };
    // Humanoid clips keep their motion channels apart from the root channels, so the names stay as
    // stored.
    if (IsHumanMotion())
        return;
    for (FloatCurve& curve : m_FloatCurves)
    {
        if (!IsAnimatorClass(curve.classID))
            continue;
        for (const Rename& rename : kRenames)
            if (curve.attribute == rename.stored)
            {
                // The attribute is part of the binding hash, so a hash cached before this point is
                // stale until UpdateCurveHashes runs.
                curve.attribute = rename.current;
                break;
            }
    }
}

void AnimationClip::DropUnsampleableCurves()
{
    // Tests the raw pointer rather than GetMuscleClip, so a constant whose size is 0 is validated
    // too.
    if (m_MuscleClip == nullptr || vudarav::ValidateClipMuscleConstant(*m_MuscleClip))
        return;
    ErrorStringObject(FormatString("The animation clip '%s' holds baked curves that cannot be sampled; it is loaded without them.", GetName()).c_str(),
                      GetInstanceID());
    // Only the curves are cleared; the constant stays in place and m_MuscleClip does not become
    // null.
    vudarav::ClearClipMuscleConstantCurves(*m_MuscleClip);
}

void AnimationClip::InitializeClass()
{
    // The second name is the field in use now: data stored as m_UseCompression is read into
    // m_Compressed.
    RegisterFieldRename("AnimationClip", "m_UseCompression", "m_Compressed");
    RegisterFieldRename("AnimationClip", "m_MuscleClipInfo", "m_AnimationClipSettings");
}
